#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vardel {

// One argument of FormatStr: an integer, a real or a text.
using TFormatArg = std::variant<std::int64_t, double, std::string>;

// The format strings of the system: "%s" text, "%q" text with every double quote doubled and each
// line break one blank (the inside of a string literal the format quotes itself:
// "Where Тип = \"%q\""), "%d" integer, "%g" real with 15 significant digits, "%f" real with two
// decimals, "%x" hexadecimal, "%%" a percent sign; an optional index "%2:s" selects an argument
// (later ones follow it), an optional "-", width and ".precision" as usual.
// Reals are always written with "." whatever the locale. A conversion that does not fit its
// argument, or a missing argument, throws TError: format strings are the program's own.
std::string FormatStr(std::string_view format, const std::vector<TFormatArg>& args);

// A real as "%g" writes it: up to `precision` significant digits, trailing zeros and a bare point
// removed, fixed notation unless the value has more integer digits than `precision` or is non-zero
// and below 0.00001 in magnitude (then "1.5E-6", "1E20").
std::string FormatGeneral(double value, int precision = 15);

} // namespace vardel
