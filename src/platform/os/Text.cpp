/*
 * Small UTF-8 text helpers built on ICU and <charconv>. Case operations convert to ICU's UTF-16
 * strings and back. Lower and upper case use a Russian locale, while folding is locale-free. The
 * byte-level helpers rely on the fact that every UTF-8 continuation byte has the form 10xxxxxx.
 */
#include "platform/os/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/unistr.h>

namespace vardel::os {

namespace {

// Malformed UTF-8 is replaced by ICU during conversion instead of failing.
icu::UnicodeString ToUnicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string ToUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A function-local static builds the locale once, on first use.
const icu::Locale& Russian()
{
    static const icu::Locale locale("ru", "RU");
    return locale;
}

// A continuation byte is 0x80 to 0xBF, so its top two bits are 10.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::string_view TrimView(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so only ASCII blanks and
    // control characters are cut.
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::optional<double> ParseTypedNumber(std::string_view text)
{
    std::string value(TrimView(text));
    // " 3,5 " is trimmed to "3,5", becomes "3.5", and parses as 3.5. Text with both "," and "."
    // turns into two dots and fails.
    std::replace(value.begin(), value.end(), ',', '.');
    return ParseNumber<double>(value);
}

std::string FoldCase(std::string_view text)
{
    // Plain ASCII, most names and keys, folds to its lower case without ICU.
    std::string folded(text);
    for (char& c : folded) {
        // At the first non-ASCII byte the partly lowered copy is dropped, and the whole original
        // text is folded by ICU.
        if (static_cast<unsigned char>(c) >= 0x80) return ToUtf8(ToUnicode(text).foldCase());
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}
// The locale matters only where rules differ by language. Cyrillic maps the same way in any
// locale.
std::string LowerCase(std::string_view text) { return ToUtf8(ToUnicode(text).toLower(Russian())); }
std::string UpperCase(std::string_view text) { return ToUtf8(ToUnicode(text).toUpper(Russian())); }

// Byte-equal strings skip the folding entirely.
bool SameText(std::string_view a, std::string_view b) { return a == b || FoldCase(a) == FoldCase(b); }

bool IsIdentifier(std::string_view name)
{
    if (name.empty()) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(name.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative code for a malformed sequence, so broken UTF-8 is never an
        // identifier. u_isalnum accepts letters and digits of any script.
        if (c < 0 || !(u_isalnum(c) || c == '_')) return false;
    }
    return true;
}

size_t CharCount(std::string_view text)
{
    size_t count = 0;
    // Each character has exactly one lead byte. "Да" is 4 bytes and counts as 2.
    for (char c : text) count += IsContinuation(c) ? 0 : 1;
    return count;
}

std::string_view CutAtCharBoundary(std::string_view text, size_t bytes)
{
    if (text.size() <= bytes) return text;
    while (bytes > 0 && IsContinuation(text[bytes])) --bytes;
    // text[bytes] is the first byte left out. While it is a continuation byte, the cut moves back.
    // For "Да" (D0 94 D0 B0) and bytes 3, text[3] is B0, so the result is "Д".
    return text.substr(0, bytes);
}

std::optional<std::string> ShortDecimal(double value, int digits)
{
    if (digits > 15 || !std::isfinite(value)) return std::nullopt;
    // to_chars with a format and no precision writes the shortest form that reads back as the same
    // double. The smallest subnormal needs about 330 characters, and the error check still guards
    // the size.
    char buffer[400];   // the longest fixed form of a double
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return std::nullopt;
    int significant = 0;
    bool leading = true;
    for (const char* c = buffer; c != end; ++c) {
        // Leading zeros, the sign and the point are not counted, but zeros after the first
        // non-zero digit are. So 0.125 counts 3 and 1e20 counts 21.
        if (*c < '0' || *c > '9' || (leading && *c == '0')) continue;
        leading = false;
        ++significant;
    }
    // No rounding is done here. A value whose shortest form is too long gets nothing.
    if (significant > digits) return std::nullopt;
    return std::string(buffer, end);
}

std::string OneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // A CR directly followed by LF is skipped as one break, so "a\r\nb" becomes "a b", not
            // "a  b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            line.push_back(' ');
        } else {
            line.push_back(text[i]);
        }
    }
    return line;
}

std::string DoubleQuotes(std::string_view text, char quote)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (const char c : text) {
        // For example, O'Brien with quote ' becomes O''Brien.
        if (c == quote) out.push_back(quote);
        out.push_back(c);
    }
    return out;
}

std::string Quoted(std::string_view text, char quote) { return quote + DoubleQuotes(text, quote) + quote; }

} // namespace vardel::os
