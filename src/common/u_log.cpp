/*
 * Writes time-stamped lines to per-program log files and passes each written line to one optional
 * listener. CreateLog and WriteLog turn the program code into a path with LogFilePath, stamp the
 * line in local time and hand it to PutLine, which opens, writes and closes the file on each call.
 * The listener lives in a function-local static guarded by one mutex, which SetLogListener and
 * PutLine both take.
 */
#include "common/u_log.h"

#include "platform/os/Encoding.h"
#include "platform/os/Error.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

namespace vardel {

namespace {

struct TFileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string FormatStamp(std::chrono::system_clock::time_point when, bool withMs)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local {};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%y.%m.%d %H:%M:%S", &local);
    std::string stamp = text;
    if (withMs) {
        // Milliseconds come from the epoch count: 1234567 ms gives 567, and 5 ms is printed as "
        // 005".
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
        std::snprintf(text, sizeof text, " %03d", static_cast<int>(ms));
        stamp += text;
    }
    return stamp;
}

std::mutex listenerMutex;
TLogListener& Listener()
{
    static TLogListener listener;
    return listener;
}

void PutLine(const std::filesystem::path& path, const char* mode, const std::string& stamp, const std::string& text)
{
    const std::string shown = "[" + stamp + "] " + text;
    // The file gets the ANSI-converted line with CR LF, while the listener later gets `shown`, the
    // UTF-8 text without a line break.
    const std::string line = os::ToAnsi(shown) + "\r\n";
    std::unique_ptr<std::FILE, TFileClose> file(std::fopen(path.c_str(), mode));
    if (!file) throw TError("Ошибка записи в журнал \"" + path.string() + "\": " + SystemErrorText(errno));
    const bool written = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
    // errno is saved right after fwrite because the fclose that follows may overwrite it.
    const int error = errno;
    // release hands the handle to fclose, so the unique_ptr does not close it a second time.
    if (!written || std::fclose(file.release()) != 0)
        throw TError("Ошибка записи в журнал \"" + path.string() + "\": " + SystemErrorText(written ? errno : error));
    std::lock_guard lock(listenerMutex);
    // A line reaches the listener only after it is on disk. The listener is called under the
    // mutex, so SetLogListener waits for it to return.
    if (Listener()) Listener()(shown);
}

} // namespace

std::filesystem::path LogFilePath(const std::string& folder, int progType)
{
    if (folder.empty()) return {};
    const char* name = nullptr;
    switch (progType) {
    case 2: name = "log_vardel.txt"; break;
    case 1:
    case 4:
    case 8: name = "log_borvik.txt"; break;
    case 16: name = "log_quorel.txt"; break;
    default: return {};
    }
    return std::filesystem::path(folder) / name;
}

void SetLogListener(TLogListener listener)
{
    std::lock_guard lock(listenerMutex);
    Listener() = std::move(listener);
}

std::string LogStamp(std::chrono::system_clock::time_point when) { return FormatStamp(when, false); }
std::string LogStampMs(std::chrono::system_clock::time_point when) { return FormatStamp(when, true); }

void CreateLog(const std::string& folder, int progType, const std::string& text)
{
    const auto path = LogFilePath(folder, progType);
    if (path.empty()) return;
    PutLine(path, "wb", LogStamp(std::chrono::system_clock::now()), text);
}

void WriteLog(const std::string& folder, int progType, const std::string& text)
{
    const auto path = LogFilePath(folder, progType);
    if (path.empty()) return;
    PutLine(path, "ab", LogStampMs(std::chrono::system_clock::now()), text);
}

bool TryWriteLog(const std::string& folder, int progType, const std::string& text) noexcept
{
    try {
        WriteLog(folder, progType, text);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace vardel
