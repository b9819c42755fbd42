/*
 * Converts text between UTF-8 and a configurable 8-bit code page through iconv, and between any
 * two iconv encodings. The code page name is cached in a mutex-guarded global, filled lazily from
 * the environment or set explicitly. ToAnsi and FromAnsi run a TIconv in steps; at each stop they
 * substitute one character and resume, so bad input does not end them. Convert throws at the first
 * stop.
 */
#include "platform/os/Encoding.h"

#include "platform/os/Error.h"

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <mutex>

namespace vardel::os {

namespace {

std::mutex gCodePageMutex;
std::string gCodePage;

// Owns one iconv conversion descriptor.
class TIconv {
public:
    TIconv(const char* from, const char* to) : cd_(::iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw TError(std::string("Кодировка не поддерживается: ") + from + " -> " + to);
    }
    ~TIconv() { ::iconv_close(cd_); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // Converts as much of `in` as possible, appending to `out`. Returns errno of the stop
    // (0 when everything was converted); `in` is advanced past what was consumed.
    int Step(std::string_view& in, std::string& out)
    {
        char buffer[4096];
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        int error = 0;
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t rc = ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            // E2BIG only means the 4096-byte buffer filled, so the loop drains it and goes on; any
            // other error stops the loop with src at the offending byte.
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                error = errno;
                break;
            }
        }
        // Advances `in` by what iconv consumed, so after a stop the caller finds the bad character
        // at in[0].
        in.remove_prefix(in.size() - srcLeft);
        return error;
    }

private:
    iconv_t cd_;
};

// Length of a UTF-8 sequence from its lead byte; a continuation byte or an invalid lead counts as
// 1, so a stray byte is skipped alone.
size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

} // namespace

std::string AnsiCodePage()
{
    std::lock_guard lock(gCodePageMutex);
    if (gCodePage.empty()) {
        const char* env = std::getenv("VARDEL_ANSI_CODEPAGE");
        // An unset or empty variable falls back to CP1251, and the chosen name stays cached for
        // later calls.
        gCodePage = env && *env ? env : "CP1251";
    }
    return gCodePage;
}

void SetAnsiCodePage(std::string name)
{
    std::lock_guard lock(gCodePageMutex);
    gCodePage = std::move(name);
}

std::string ToAnsi(std::string_view utf8)
{
    const std::string codePage = AnsiCodePage();
    TIconv conv("UTF-8", codePage.c_str());
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        if (conv.Step(utf8, out) == 0) break;
        // Skip one unconvertible (or malformed) character.
        const auto lead = static_cast<unsigned char>(utf8[0]);
        // Clamped so that a sequence cut short at the end does not reach past the view.
        size_t length = std::min(Utf8SequenceLength(lead), utf8.size());
        const auto second = length == 2 ? static_cast<unsigned char>(utf8[1]) : 0;
        // Example: U+0085 is C2 85 in UTF-8 and becomes the byte 0x85 instead of '?'.
        if (lead == 0xC2 && second >= 0x80 && second <= 0x9F)
            out.push_back(static_cast<char>(second));   // U+0080..U+009F
        else
            out.push_back('?');
        utf8.remove_prefix(length);
    }
    return out;
}

std::string FromAnsi(std::string_view ansi)
{
    const std::string codePage = AnsiCodePage();
    TIconv conv(codePage.c_str(), "UTF-8");
    std::string out;
    out.reserve(ansi.size() * 2);
    while (!ansi.empty()) {
        if (conv.Step(ansi, out) == 0) break;
        const auto byte = static_cast<unsigned char>(ansi[0]);
        // Emits the byte as a two-byte UTF-8 code point. For 0x98: 0xC0|2 gives C2, and 0x80|0x18
        // gives 98, so the result is U+0098.
        out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
        out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        ansi.remove_prefix(1);
    }
    return out;
}

std::string Convert(std::string_view text, const char* from, const char* to)
{
    TIconv conv(from, to);
    std::string out;
    if (conv.Step(text, out) != 0)
        throw TError(std::string("Текст не может быть перекодирован из ") + from + " в " + to);
    return out;
}

} // namespace vardel::os
