#include "platform/mapengine/Value.h"

#include "platform/mapengine/Object.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vardel::mapengine {

bool TValue::IsTrue() const
{
    switch (Kind) {
    case vkLogical:
    case vkNumber: return Number != 0;
    case vkString: return Text == "T" || Text == "t";
    case vkObject: return true;
    case vkNull: return false;
    }
    return false;
}

double TValue::AsNumber() const
{
    switch (Kind) {
    case vkNumber:
    case vkLogical: return Number;
    case vkString: return ParseNumber(Text);
    default: return 0;
    }
}

std::string TValue::AsText() const
{
    switch (Kind) {
    case vkNumber: return FormatNumber(Number);
    case vkString: return Text;
    case vkLogical: return Number != 0 ? "T" : "F";
    case vkObject: return ObjectTypeName(*Object);
    case vkNull: return {};
    }
    return {};
}

int CompareValues(const TValue& a, const TValue& b)
{
    if (a.Kind == vkString && b.Kind == vkString) {
        const std::string x = FoldKey(a.Text), y = FoldKey(b.Text);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.Kind == vkObject || b.Kind == vkObject) throw TError("Объекты нельзя сравнивать");
    const double x = a.AsNumber(), y = b.AsNumber();
    return x < y ? -1 : x > y ? 1 : 0;
}

std::string FormatNumber(double value)
{
    if (value == 0 || !std::isfinite(value)) return "0";
    char buf[64];
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e15 || magnitude < 1e-5) {
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
        std::string text(buf, end);
        const size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
        std::string exponent = text.substr(e + 1);
        return mantissa + "E" + exponent;
    }
    if (auto shortest = os::ShortDecimal(value)) return *std::move(shortest);
    const int integerDigits = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    const int decimals = std::max(0, 15 - integerDigits);
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text(buf, end);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") return "0";
    return text;
}

double PrintedValue(double value)
{
    // A shortest exact form of 15 digits or fewer is what gets printed, and reads back as the
    // value itself.
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-5 && magnitude < 1e15 && os::ShortDecimal(value)) return value;
    return ParseNumber(FormatNumber(value));
}

int IntegerOf(double number)
{
    // the comparison is false for NaN too
    if (!(number > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
          number < static_cast<double>(std::numeric_limits<int>::max()) + 1.0))
        throw TError("Число вне допустимого диапазона целых: " + FormatNumber(number));
    return static_cast<int>(number);
}

double ParseNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc()) return 0;
    return negative ? -value : value;
}

namespace {

// Folds the character at text[i] when it is a Latin or Russian letter or any other ASCII
// character (U+0400..U+040F -> U+0450..U+045F, U+0410..U+042F -> U+0430..U+044F, as the Unicode
// case folding does) into `out` and moves i past it; false for any other character, which
// needs the full folding.
bool FoldFast(std::string_view text, size_t& i, char out[2], int& length)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        out[0] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        length = 1;
        ++i;
        return true;
    }
    if ((c != 0xD0 && c != 0xD1) || i + 1 >= text.size()) return false;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next < 0x80 || next > 0xBF) return false;
    unsigned code = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
    if (code >= 0x460) return false;
    if (code < 0x410) code += 0x50;
    else if (code < 0x430) code += 0x20;
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    length = 2;
    i += 2;
    return true;
}

} // namespace

std::string FoldKey(std::string_view text)
{
    // Latin and Russian letters, the whole of the names and most values the system uses, fold
    // here; any other character sends the text through the full folding.
    std::string key;
    key.reserve(text.size());
    char folded[2];
    int length = 0;
    for (size_t i = 0; i < text.size();) {
        if (!FoldFast(text, i, folded, length)) return os::FoldCase(text);
        key.append(folded, static_cast<size_t>(length));
    }
    return key;
}

bool SameName(std::string_view a, std::string_view b)
{
    // Names are looked up on every evaluation: compare in place, folding nothing into memory.
    // Case folding works character by character and never folds a character to nothing, so
    // the first difference between two folded characters decides.
    char x[2], y[2];
    int lx = 0, ly = 0;
    size_t i = 0, j = 0;
    for (; i < a.size() && j < b.size();) {
        if (!FoldFast(a, i, x, lx) || !FoldFast(b, j, y, ly)) return FoldKey(a) == FoldKey(b);
        if (lx != ly || x[0] != y[0] || (lx == 2 && x[1] != y[1])) return false;
    }
    return i == a.size() && j == b.size();
}

} // namespace vardel::mapengine
