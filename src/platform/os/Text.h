#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vardel::os {

// Removes leading and trailing characters of code 32 or less (blanks and control characters).
std::string Trim(std::string_view text);
std::string_view TrimView(std::string_view text);   // the same, as a view into `text`

// Unicode case operations on UTF-8 text (Cyrillic included).
std::string FoldCase(std::string_view text);   // for comparing without regard to case
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

// True for a non-empty name of letters (any alphabet), digits and "_" only.
bool IsIdentifier(std::string_view name);

// `text` on one line: each line break (CR LF, CR or LF) becomes one blank; nothing else changes.
std::string OneLine(std::string_view text);

// `text` with every `quote` doubled: the escape of a MapBasic string literal ("), of an SQL literal (')
// and of an SQL quoted name (").
std::string DoubleQuotes(std::string_view text, char quote = '"');
// The same between two `quote`s: a whole literal or quoted name.
std::string Quoted(std::string_view text, char quote = '"');

// `text` read whole as a number of type T: decimal digits with an optional leading "-", and for reals
// a "." fraction and an exponent. Nothing when the text is empty, has anything else (blanks included:
// trim first where they are allowed) or the value does not fit T.
template <typename T>
std::optional<T> ParseNumber(std::string_view text)
{
    T value {};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// A real number as a user types it: blanks around it allowed, "." or "," as the separator. Nothing
// for anything else.
std::optional<double> ParseTypedNumber(std::string_view text);

// Number of Unicode characters in UTF-8 text.
size_t CharCount(std::string_view text);

// The longest prefix of `text` that is at most `bytes` long and ends at a character boundary.
std::string_view CutAtCharBoundary(std::string_view text, size_t bytes);

// `value` in plain decimal notation ("." separator, no exponent) rounded to `digits` significant
// digits (at most 15), trailing zeros dropped - when its shortest exact form has that many digits
// or fewer, which is then the answer (a decimal of 15 digits or fewer survives the trip through a
// double). Otherwise nothing: the caller rounds the long way.
std::optional<std::string> ShortDecimal(double value, int digits = 15);

} // namespace vardel::os
