// The engine interface is the only way OpenSSL 3.0 reaches the GOST engine of the system.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "platform/sign/OpenSsl.h"

#include "platform/os/Error.h"

#include <openssl/engine.h>
#include <openssl/err.h>

#include <climits>
#include <mutex>

namespace vardel::sign {

// BIO_new_mem_buf takes an int length, so larger content is refused before any BIO is made.
TBioPtr MemoryReader(std::string_view bytes)
{
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw TError("Файл слишком велик для подписи");
    TBioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!bio)
        ThrowOpenSsl("Недостаточно памяти");
    return bio;
}

TBioPtr MemoryWriter()
{
    TBioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        ThrowOpenSsl("Недостаточно памяти");
    return bio;
}

std::string MemoryContent(BIO* bio)
{
    char* data = nullptr;
    // The pointer refers to the BIO's own buffer, so the bytes are copied out while the BIO still
    // lives.
    long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string TakeOpenSslErrors()
{
    std::string text;
    // Takes errors oldest first until the queue is empty; the buffer cuts each one to 255
    // characters.
    while (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text;
}

void ThrowOpenSsl(const std::string& what)
{
    std::string errors = TakeOpenSslErrors();
    throw TError(errors.empty() ? what : what + ": " + errors);
}

namespace {

struct TGostState {
    std::once_flag Once;
    bool Loaded = false;
    std::string Error;
};

TGostState& GostState()
{
    static TGostState state;
    return state;
}

void DoLoadGost(TGostState& state)
{
    // ENGINE_by_id gives a structural reference and ENGINE_init a functional one; each failure
    // path releases what it had taken.
    ENGINE* engine = ENGINE_by_id("gost");
    if (!engine) {
        state.Error = "Модуль алгоритмов ГОСТ (engine gost) не найден: " + TakeOpenSslErrors();
        return;
    }
    if (!ENGINE_init(engine)) {
        state.Error = "Модуль алгоритмов ГОСТ не запускается: " + TakeOpenSslErrors();
        ENGINE_free(engine);
        return;
    }
    if (!ENGINE_set_default(engine, ENGINE_METHOD_ALL)) {
        state.Error = "Модуль алгоритмов ГОСТ не подключается: " + TakeOpenSslErrors();
        ENGINE_finish(engine);
        ENGINE_free(engine);
        return;
    }
    // The engine stays loaded for the life of the process: keys made with it refer to it.
    ENGINE_free(engine);
    state.Loaded = true;
}

} // namespace

bool LoadGostEngine()
{
    TGostState& state = GostState();
    // std::call_once runs the attempt once per process, so a failure is final and every later call
    // answers false with the same error.
    std::call_once(state.Once, [&state] { DoLoadGost(state); });
    return state.Loaded;
}

std::string GostEngineError()
{
    // Forces the load attempt first, so Error is filled in when the engine failed.
    LoadGostEngine();
    return GostState().Error;
}

} // namespace vardel::sign
