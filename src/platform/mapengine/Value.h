#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vardel::mapengine {

struct TObject;
using TObjectPtr = std::shared_ptr<const TObject>;

enum TValueKind { vkNull, vkNumber, vkString, vkLogical, vkObject };

// One value of an expression, a variable or a table cell.
struct TValue {
    TValueKind Kind = vkNull;
    double Number = 0;
    std::string Text;
    TObjectPtr Object;

    static TValue Num(double n) { TValue v; v.Kind = vkNumber; v.Number = n; return v; }
    static TValue Str(std::string s) { TValue v; v.Kind = vkString; v.Text = std::move(s); return v; }
    static TValue Bool(bool b) { TValue v; v.Kind = vkLogical; v.Number = b ? 1 : 0; return v; }
    static TValue Obj(TObjectPtr o) { TValue v; v.Kind = o ? vkObject : vkNull; v.Object = std::move(o); return v; }

    bool IsTrue() const;          // logical value; a number is true when not zero
    double AsNumber() const;      // a text is read as Val() reads it
    std::string AsText() const;   // the text the application prints for the value
};

// Order of two values: texts without regard to case, anything else as numbers. Throws TError
// for objects.
int CompareValues(const TValue& a, const TValue& b);

// A real as the application prints it: "." separator, up to 15 significant digits, no
// trailing zeros; scientific notation only for huge or tiny magnitudes.
std::string FormatNumber(double value);

// The value as it reads back from its printed text: ParseNumber(FormatNumber(value)).
double PrintedValue(double value);

// A number where the language takes an integer (a table, row, node or style number, a width), its
// fraction cut off; a number outside the range of int (or not a number) throws TError naming it.
int IntegerOf(double number);

// The leading number of a text, as Val() reads it (0 when there is none).
double ParseNumber(std::string_view text);

// Key for comparing names and texts without regard to case (Cyrillic included).
std::string FoldKey(std::string_view text);

// Whether two names are the same without regard to case: FoldKey(a) == FoldKey(b).
bool SameName(std::string_view a, std::string_view b);

} // namespace vardel::mapengine
