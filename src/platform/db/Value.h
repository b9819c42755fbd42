#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vardel::db {

using TBlob = std::vector<std::uint8_t>;

// One value of a field or a parameter: Null, integer, real, text (UTF-8) or binary data.
// Reading converts as the data grids of the system expect: Null reads as "" or 0.
class TValue {
public:
    TValue() = default;
    TValue(std::nullptr_t) {}
    TValue(int value) : data_(std::int64_t(value)) {}
    TValue(long value) : data_(std::int64_t(value)) {}
    TValue(long long value) : data_(std::int64_t(value)) {}
    TValue(unsigned value) : data_(std::int64_t(value)) {}
    TValue(unsigned long value) : data_(static_cast<std::int64_t>(value)) {}
    TValue(bool value) : data_(std::int64_t(value ? 1 : 0)) {}
    TValue(double value) : data_(value) {}
    TValue(std::string value) : data_(std::move(value)) {}
    TValue(std::string_view value) : data_(std::string(value)) {}
    TValue(const char* value) : data_(std::string(value ? value : "")) {}
    TValue(TBlob value) : data_(std::move(value)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(data_); }
    bool IsInteger() const { return std::holds_alternative<std::int64_t>(data_); }
    bool IsFloat() const { return std::holds_alternative<double>(data_); }
    bool IsText() const { return std::holds_alternative<std::string>(data_); }
    bool IsBlob() const { return std::holds_alternative<TBlob>(data_); }

    // Text form: "" for Null, decimal digits for numbers ("." as separator, shortest form that
    // reads back the same), the bytes themselves for binary data.
    std::string AsString() const;
    // Throw TError when a text is not a number.
    std::int64_t AsInteger() const;
    double AsFloat() const;
    // Numbers: not zero; texts: "true"/"да" or a non-zero number.
    bool AsBool() const;
    TBlob AsBlob() const;

    bool operator==(const TValue& other) const { return data_ == other.data_; }

    const auto& Data() const { return data_; }

private:
    std::variant<std::monostate, std::int64_t, double, std::string, TBlob> data_;
};

// Named parameter of a statement; the name is given without the colon and compares without
// regard to case.
struct TParam {
    std::string Name;
    TValue Value;
};
using TParams = std::vector<TParam>;

} // namespace vardel::db
