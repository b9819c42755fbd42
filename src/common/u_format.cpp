/*
 * Formats numbers and typed argument lists into text, in the manner of printf. FormatStr scans the
 * format, parses each specification (optional "index:", "-", width, ".precision", type letter),
 * has Convert render the chosen argument by type and Pad widen it to the width. FormatGeneral
 * chooses plain or exponent notation for a given number of significant digits and drops trailing
 * zeros. Every malformed specification, missing argument or type mismatch throws TError through
 * Bad, quoting the whole format.
 */
#include "common/u_format.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace vardel {

namespace {

// "%.*e" of the C library is locale-independent only under the C locale, which the module never
// changes; to_chars is locale-free by definition and used wherever it can be.
std::string Fixed(double value, int decimals)
{
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string TrimZeros(std::string text)
{
    // Zeros are stripped only after a decimal point, so "100" stays, "1.500" becomes "1.5" and
    // "2.000" becomes "2".
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

struct TSpec {
    // Index -1 means the next argument in sequence; Precision -1 means none was given.
    int Index = -1;
    bool Left = false;
    int Width = 0;
    int Precision = -1;
    char Type = 0;
};

std::string Pad(std::string text, const TSpec& spec)
{
    // Width 0 never pads, and text longer than the width is never cut.
    if (static_cast<int>(text.size()) >= spec.Width) return text;
    const std::string fill(static_cast<size_t>(spec.Width) - text.size(), ' ');
    return spec.Left ? text + fill : fill + text;
}

[[noreturn]] void Bad(std::string_view format, const std::string& why)
{
    throw TError("Неверный формат \"" + std::string(format) + "\": " + why);
}

double AsReal(const TFormatArg& arg, std::string_view format)
{
    if (const auto* real = std::get_if<double>(&arg)) return *real;
    // Integers are accepted wherever a real is expected.
    if (const auto* integer = std::get_if<std::int64_t>(&arg)) return static_cast<double>(*integer);
    Bad(format, "ожидается число");
}

std::string Convert(const TSpec& spec, const TFormatArg& arg, std::string_view format)
{
    switch (spec.Type) {
    case 's':
        if (const auto* text = std::get_if<std::string>(&arg)) {
            return spec.Precision >= 0 ? text->substr(0, static_cast<size_t>(spec.Precision)) : *text;
        }
        Bad(format, "ожидается текст");
    case 'q':
        if (const auto* text = std::get_if<std::string>(&arg)) return os::DoubleQuotes(os::OneLine(*text));
        Bad(format, "ожидается текст");
    case 'd': {
        const auto* integer = std::get_if<std::int64_t>(&arg);
        if (!integer) Bad(format, "ожидается целое число");
        std::string digits = std::to_string(*integer < 0 ? -*integer : *integer);
        // Precision pads the digits, not the sign: "%.3d" of -7 gives "-007".
        if (spec.Precision > static_cast<int>(digits.size()))
            digits.insert(0, static_cast<size_t>(spec.Precision) - digits.size(), '0');
        return (*integer < 0 ? "-" : "") + digits;
    }
    case 'x': {
        const auto* integer = std::get_if<std::int64_t>(&arg);
        if (!integer) Bad(format, "ожидается целое число");
        char buffer[32];
        // A negative value prints as its 64-bit two's-complement pattern, -1 giving
        // FFFFFFFFFFFFFFFF.
        std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(*integer));
        return buffer;
    }
    case 'f':
        // Two decimals when no precision is given.
        return Fixed(AsReal(arg, format), spec.Precision >= 0 ? spec.Precision : 2);
    case 'g':
        // Precision 0 or none means 15 significant digits.
        return FormatGeneral(AsReal(arg, format), spec.Precision > 0 ? spec.Precision : 15);
    default:
        Bad(format, std::string("неизвестное преобразование %") + spec.Type);
    }
}

} // namespace

std::string FormatGeneral(double value, int precision)
{
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    if (value == 0) return "0";
    const double magnitude = std::fabs(value);
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // The short path needs a value whose integer part fits in `precision` digits and is not tiny;
    // the bounds on precision also keep the kPowers index in range.
    if (precision >= 1 && precision <= 15 && magnitude >= 0.00001 && magnitude < kPowers[precision])
        if (auto shortest = os::ShortDecimal(value, precision)) return *std::move(shortest);
    // Round to the significant digits first: 999999999999999.9 has 16 integer digits after rounding.
    char buffer[64];
    const auto sci = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    const std::string scientific(buffer, sci.ptr);
    const auto e = scientific.find('e');
    // The exponent comes from the rounded text, so 999999999999999.9 at precision 15 reads as
    // 1.00000000000000e+15, exponent 15, and yields "1E15".
    const int exponent = std::stoi(scientific.substr(e + 1));
    if (exponent >= precision || magnitude < 0.00001) {
        // The trimmed mantissa turns "1.50000e+20" into "1.5E20".
        std::string mantissa = TrimZeros(scientific.substr(0, e));
        return mantissa + "E" + std::to_string(exponent);
    }
    // Decimals chosen so the digits total `precision`: 0.5 at precision 3 has exponent -1, gives
    // "0.500", then "0.5".
    const int decimals = std::max(0, precision - 1 - exponent);
    return TrimZeros(Fixed(value, decimals));
}

std::string FormatStr(std::string_view format, const std::vector<TFormatArg>& args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        // A "%" at the very end of the format has no conversion.
        if (++i >= format.size()) Bad(format, "\"%\" в конце");
        if (format[i] == '%') {
            out.push_back('%');
            continue;
        }
        TSpec spec;
        // Reads digits from `i`, advancing it; with no digits it returns 0 and leaves `i` in
        // place.
        const auto number = [&]() {
            int value = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') value = value * 10 + (format[i++] - '0');
            return value;
        };
        // Digits followed by ":" are an argument index; otherwise `i` rewinds so the same digits
        // are read again as the width ("%1:5d" against "%5d").
        const size_t start = i;
        int first = number();
        if (i < format.size() && format[i] == ':') {
            spec.Index = first;
            ++i;
        } else {
            i = start;
        }
        if (i < format.size() && format[i] == '-') {
            spec.Left = true;
            ++i;
        }
        spec.Width = number();
        if (i < format.size() && format[i] == '.') {
            ++i;
            spec.Precision = number();
        }
        if (i >= format.size()) Bad(format, "нет преобразования");
        // The type letter is case-insensitive.
        spec.Type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        // An explicit index also moves the sequence: "%1:s %s" uses arguments 1 and then 2.
        if (spec.Index >= 0) next = static_cast<size_t>(spec.Index);
        if (next >= args.size()) Bad(format, "не хватает аргументов");
        // Padding follows conversion, so the width applies to the whole rendered text, sign and
        // quotes included.
        out += Pad(Convert(spec, args[next++], format), spec);
    }
    return out;
}

} // namespace vardel
