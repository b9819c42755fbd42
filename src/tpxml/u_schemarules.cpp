/*
 * Character scans for the per-point schema checks: IsDecimal splits at the first point and needs
 * the integer part and the fraction each to be a non-empty run of ASCII digits.
 */
#include "tpxml/u_schemarules.h"

namespace vardel::tpxml {

namespace {

bool AllDigits(std::string_view text)
{
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Digits, then optionally a point and at most (or, with `exact`, exactly) `fraction` digits.
bool IsDecimal(std::string_view text, size_t fraction, bool exact)
{
    const auto point = text.find('.');
    // So "12" passes as a radius but not as a distance, and ".5" or "5." fail both.
    if (point == std::string_view::npos) return !exact && AllDigits(text);
    const std::string_view decimals = text.substr(point + 1);
    return AllDigits(text.substr(0, point)) && AllDigits(decimals) &&
           (exact ? decimals.size() == fraction : decimals.size() <= fraction);
}

} // namespace

bool IsPositiveInteger22(std::string_view text)
{
    // AllDigits runs first, so front() is never reached on an empty text.
    return text.size() <= 22 && AllDigits(text) && text.front() != '0';
}

bool IsRadius(std::string_view text)
{
    return IsDecimal(text, 2, false);
}

bool IsDistance(std::string_view text)
{
    return IsDecimal(text, 2, true);
}

bool HasHundredths(std::string_view text)
{
    // Tries each point in turn: "x3.14" matches at the point after "3".
    for (size_t point = text.find('.'); point != std::string_view::npos; point = text.find('.', point + 1))
        if (point > 0 && AllDigits(text.substr(point - 1, 1)) && point + 2 < text.size() &&
            AllDigits(text.substr(point + 1, 2)))
            return true;
    return false;
}

} // namespace vardel::tpxml
