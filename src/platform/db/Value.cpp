/*
 * Converts a TValue, a variant of Null, integer, real, text or blob, into each of the forms
 * callers read it as. Numbers are parsed from trimmed text through os::ParseNumber, and text that
 * cannot be read as a number raises TError from the integer and real readers, while the boolean
 * reader treats it as false.
 */
#include "platform/db/Value.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <charconv>
#include <cmath>

namespace vardel::db {

namespace {

std::string FormatFloat(double value)
{
    char text[64];
    // std::to_chars with no format gives the shortest text that reads back as the same double, for
    // example 0.1 gives "0.1" and not "0.10000000000000001"; 64 characters hold any such result.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool ParseInteger(std::string_view text, std::int64_t& out)
{
    const auto value = os::ParseNumber<std::int64_t>(text);
    if (value) out = *value;
    return value.has_value();
}

bool ParseFloat(std::string_view text, double& out)
{
    const auto value = os::ParseNumber<double>(text);
    if (value) out = *value;
    return value.has_value();
}

[[noreturn]] void NotANumber(const std::string& text)
{
    throw TError("Значение \"" + text + "\" не является числом.");
}

} // namespace

std::string TValue::AsString() const
{
    struct TVisitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return FormatFloat(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const TBlob& v) const { return std::string(v.begin(), v.end()); }
    };
    return std::visit(TVisitor {}, data_);
}

std::int64_t TValue::AsInteger() const
{
    if (IsNull()) return 0;
    if (IsInteger()) return std::get<std::int64_t>(data_);
    // llround rounds halves away from zero, so 2.5 reads as 3 and -2.5 as -3.
    if (IsFloat()) return static_cast<std::int64_t>(std::llround(std::get<double>(data_)));
    const std::string text = os::Trim(AsString());
    if (text.empty()) return 0;
    std::int64_t value = 0;
    // Integer syntax is tried first so that large integers keep full precision; only then is the
    // text read as a real and rounded, so " 3.6 " gives 4.
    if (ParseInteger(text, value)) return value;
    double real = 0;
    // Infinite and NaN texts are refused here rather than rounded.
    if (ParseFloat(text, real) && std::isfinite(real)) return static_cast<std::int64_t>(std::llround(real));
    NotANumber(text);
}

double TValue::AsFloat() const
{
    if (IsNull()) return 0;
    if (IsInteger()) return static_cast<double>(std::get<std::int64_t>(data_));
    if (IsFloat()) return std::get<double>(data_);
    const std::string text = os::Trim(AsString());
    if (text.empty()) return 0;
    double value = 0;
    if (ParseFloat(text, value)) return value;
    NotANumber(text);
}

bool TValue::AsBool() const
{
    if (IsNull()) return false;
    if (IsInteger()) return std::get<std::int64_t>(data_) != 0;
    if (IsFloat()) return std::get<double>(data_) != 0;
    const std::string text = os::Trim(AsString());
    if (os::SameText(text, "true") || os::SameText(text, "да")) return true;
    double value = 0;
    // Text that is neither word nor a number gives false instead of throwing, and so does an empty
    // or Null value.
    return ParseFloat(text, value) && value != 0;
}

TBlob TValue::AsBlob() const
{
    if (IsBlob()) return std::get<TBlob>(data_);
    // Any non-blob value is turned into the bytes of its text form, so Null gives an empty blob.
    const std::string text = AsString();
    return TBlob(text.begin(), text.end());
}

} // namespace vardel::db
