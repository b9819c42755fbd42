/*
 * Helpers for cleaning typed text and checking it against patterns. ReplaceChars backs both
 * cleaners, and CheckPattern compiles each pattern once through a shared cache and reports a
 * mismatch through FormatWith.
 */
#include "common/u_text.h"

#include "common/u_messages.h"
#include "platform/os/Regex.h"
#include "platform/os/Text.h"

#include <map>
#include <mutex>

namespace vardel {

namespace {

constexpr std::string_view kEnDash = "\xE2\x80\x93";

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string ReplaceChars(std::string_view text, std::string_view replacement, bool forFileName)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto code = static_cast<unsigned char>(c);
        // Code 0 lies outside the range and is kept; LF and CR stay so multi-line text stays
        // multi-line. E.g. CleanFileName("a/b\t", "_") gives "a_b_".
        const bool control = code >= 1 && code <= 31 && c != '\n' && c != '\r';
        const bool banned = forFileName && (c == '"' || c == '/' || c == '\\');
        if (control || banned)
            out.append(replacement);
        else
            out.push_back(c);
    }
    return os::Trim(out);
}

// Compiled patterns, kept: the export checks the same few patterns thousands of times.
const os::TRegex& CompiledPattern(std::string_view pattern)
{
    static std::mutex mutex;
    // std::less<> lets find take the string_view without building a string; map nodes do not move,
    // so the references handed out stay valid as the cache grows.
    static std::map<std::string, os::TRegex, std::less<>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(pattern);
    if (it == cache.end()) it = cache.emplace(std::string(pattern), os::TRegex(pattern)).first;
    return it->second;
}

} // namespace

std::string CleanControlChars(std::string_view text, std::string_view replacement)
{
    return ReplaceChars(text, replacement, false);
}

std::string CleanFileName(std::string_view text, std::string_view replacement)
{
    return ReplaceChars(text, replacement, true);
}

std::string NormalizeBlanks(std::string_view text)
{
    const std::string trimmed = os::Trim(text);
    std::string out;
    out.reserve(trimmed.size());
    // A dash opening the text ("– 5 этаж") is as much a typed en dash as one inside it.
    for (size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed.compare(i, kEnDash.size(), kEnDash) == 0) {
            out.push_back('-');
            // Skips the rest of the three-byte sequence; the loop's ++i then moves past its last
            // byte.
            i += kEnDash.size() - 1;
            continue;
        }
        const char c = trimmed[i];
        // The test looks at the input, not the output, so the first character of a run is kept
        // whatever it is: "a\t b" gives "a\tb".
        if (i > 0 && IsBlank(c) && IsBlank(trimmed[i - 1])) continue;
        out.push_back(c);
    }
    return out;
}

std::string QuoteMI(std::string_view text) { return os::Quoted(os::OneLine(text)); }

std::string RepeatStr(std::string_view base, std::string_view piece, int count, bool atEnd)
{
    std::string pieces;
    // A count of zero or less adds nothing and answers `base`.
    for (int i = 0; i < count; ++i) pieces.append(piece);
    return atEnd ? std::string(base) + pieces : pieces + std::string(base);
}

std::string FormatWith(std::string_view message, std::string_view value)
{
    std::string out;
    bool substituted = false;
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '%' && i + 1 < message.size()) {
            if (message[i + 1] == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
            // Only the first "%s" is replaced, later ones stay as text, and a '%' at the very end
            // is copied: FormatWith("%s: 100%%", "x") gives "x: 100%".
            if (message[i + 1] == 's' && !substituted) {
                out.append(value);
                substituted = true;
                ++i;
                continue;
            }
        }
        out.push_back(message[i]);
    }
    return out;
}

bool CheckPattern(ui::TWindowHandle owner, std::string_view pattern, bool& ok, std::string_view text,
                  std::string_view message)
{
    if (CompiledPattern(pattern).HasNonEmptyMatch(text)) return true;
    // `ok` is only cleared here, never set, so a caller can run several checks and test it once at
    // the end.
    ok = false;
    if (!message.empty()) ShowMessage(owner, FormatWith(message, text), kCaptionError);
    return false;
}

} // namespace vardel
