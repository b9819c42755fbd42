// The functions of the expression language.
#include "platform/mapengine/Functions.h"

#include "platform/mapengine/Errors.h"
#include "platform/mapengine/ProjectionChooser.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace vardel::mapengine {

namespace {

// Characters `first`..`first + count - 1` (1-based) of UTF-8 text.
std::string Substring(const std::string& text, size_t first, size_t count)
{
    // Walks the text one character at a time, where a character is a lead byte plus the
    // continuation bytes (10xxxxxx) after it, counted 1-based in `index`. Only characters in
    // [first, first + count) are copied. "абв" with first 2 and count 5 gives "бв", and a first
    // past the end gives an empty text.
    std::string out;
    size_t index = 0;
    for (size_t i = 0; i < text.size();) {
        size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++index;
        if (index >= first && index < first + count) out.append(text, i, end - i);
        i = end;
    }
    return out;
}

TValue Box(const TBox& box, int corner)   // 0..3: MinX, MinY, MaxX, MaxY
{
    // `corner` indexes the array without a check. Every caller derives a value in 0..3 from its
    // own code.
    const double values[] = {box.MinX, box.MinY, box.MaxX, box.MaxY};
    return TValue::Num(values[corner]);
}

} // namespace

namespace functions {

namespace {

// ---- tables and columns ----

TValue NumTables(const TFunctionCall& call) { return TValue::Num(static_cast<double>(call.Tables().size())); }

TValue NumCols(const TFunctionCall& call) { return TValue::Num(static_cast<double>(call.Table(0)->Columns.size())); }

TValue Eot(const TFunctionCall& call)
{
    const auto table = call.Table(0);
    // True when the table has no rows, or once its cursor has moved past the last row: with 5
    // rows, a cursor of 6 reports the end of the table.
    return TValue::Bool(table->RowCount() == 0 || table->Cursor > table->RowCount());
}

// The box of a table's objects in the session's system (zeros when it has none).
TBox ObjectsBounds(const TFunctionCall& call, const TTable& table)
{
    // Deleted rows and rows with no object are skipped. Each remaining object is converted to the
    // session's system before its box joins the union, so tables in different systems still give
    // one consistent box. The first box found replaces the zero box, so those zeros never enter
    // the union.
    TBox box {};
    bool any = false;
    for (int row = 1; row <= table.RowCount(); ++row) {
        if (table.IsDeleted(row) || !table.ObjectAt(row)) continue;
        const TBox b = Bounds(*call.InSession(table.ObjectAt(row)));
        if (!any) box = b, any = true;
        box = {std::min(box.MinX, b.MinX), std::min(box.MinY, b.MinY), std::max(box.MaxX, b.MaxX),
               std::max(box.MaxY, b.MaxY)};
    }
    return box;
}

double TableNumber(const TFunctionCall& call, const std::shared_ptr<TTable>& table)
{
    // Gives the table's 1-based position in the list the call reports, or 0 when the table is not
    // in that list.
    const auto& tables = call.Tables();
    const auto found = std::find(tables.begin(), tables.end(), table);
    return found == tables.end() ? 0 : static_cast<double>(found - tables.begin() + 1);
}

TValue TableInfo(const TFunctionCall& call)
{
    const auto table = call.Table(0);
    const int code = call.Integer(1);
    // Codes 9, 12 and 19 describe the base: a query answers them with its base table's edit state,
    // name and file. All other codes describe the table itself.
    const TTable& base = table->Base ? *table->Base : *table;
    switch (code) {
    case 1: return TValue::Str(table->Name);
    case 2: return TValue::Num(TableNumber(call, table));
    case 3: return TValue::Num(table->IsQuery ? 2 : 1);
    case 4: return TValue::Num(static_cast<double>(table->Columns.size()));
    case 5: return TValue::Bool(table->Mappable());
    case 6: return TValue::Bool(table->ReadOnly || table->IsQuery);
    case 7: return TValue::Bool(table->IsQuery);
    case 8: return TValue::Num(table->RowCount());
    case 9: return TValue::Bool(base.Edited);
    case 12: return TValue::Str(base.Name);
    case 19: return TValue::Str(base.File.string());
    // Codes 20..23 map to corners 0..3 of the objects' box, so code 22 yields MaxX. Codes 25..28
    // do the same for the system's bounds and give 0 when the table has no system or the system
    // has no bounds.
    case 20: case 21: case 22: case 23: return Box(ObjectsBounds(call, *table), code - 20);
    case 25: case 26: case 27: case 28:
        if (!table->Crs || !table->Crs->Bounds()) return TValue::Num(0);
        return Box(*table->Crs->Bounds(), code - 25);
    case 29: return TValue::Str(table->Crs ? table->Crs->Clause() : std::string());
    case 37: return TValue::Str(table->Crs ? table->Crs->ClauseWithoutBounds() : std::string());
    default: throw TError("Неизвестный код TableInfo: " + std::to_string(code));
    }
}

TValue ColumnInfo(const TFunctionCall& call)
{
    const auto table = call.Table(0);
    // the column as a bare name (ColumnInfo(t, Col2, 1)) or as a text
    const std::string column = call.Expr(1).Kind == ekName ? call.Expr(1).Name : call.Text(1);
    int index = -1;
    // Three letters "col" followed only by digits give a 1-based column number, so "Col2" becomes
    // index 1; any other text is looked up by name. "Col0", or a number past the last column,
    // falls outside the columns and is refused with a list of the table's columns.
    if (column.size() > 3 && SameWord(column.substr(0, 3), "col") &&
        column.find_first_not_of("0123456789", 3) == std::string::npos)
        index = std::atoi(column.c_str() + 3) - 1;
    else
        index = table->FindColumn(column);
    if (index < 0 || index >= static_cast<int>(table->Columns.size())) throw ColumnNotFound(column, *table);
    const TColumn& info = table->Columns[index];
    switch (call.Integer(2)) {
    case 1: return TValue::Str(info.Name);
    case 2: return TValue::Num(index + 1);
    case 3: return TValue::Num(info.Type);
    case 4: return TValue::Num(info.Width);
    case 5: return TValue::Num(info.Decimals);
    case 6: return TValue::Bool(false);
    case 7: return TValue::Bool(!table->IsQuery || table->IsView);
    default: throw TError("Неизвестный код ColumnInfo: " + call.Text(2));
    }
}

TValue SelectionInfo(const TFunctionCall& call)
{
    const auto& selection = call.Selection();
    switch (call.Integer(0)) {
    // Code 1 names the base table of a selection that is a query, and code 2 names the selection
    // itself. With no selection, both give an empty text and code 3 gives 0.
    case 1: return TValue::Str(selection ? (selection->Base ? selection->Base->Name : selection->Name) : std::string());
    case 2: return TValue::Str(selection ? selection->Name : std::string());
    case 3: return TValue::Num(selection ? selection->RowCount() : 0);
    default: throw TError("Неизвестный код SelectionInfo: " + call.Text(0));
    }
}

TValue GetMetadata(const TFunctionCall& call)
{
    const auto table = call.Table(0);
    const std::string key = call.Text(1);
    // A query reads its base table's metadata. Keys are compared with SameName, and a key that is
    // not found yields an empty text, not an error.
    for (const auto& [k, v] : (table->Base ? table->Base : table)->Metadata)
        if (SameName(k, key)) return TValue::Str(v);
    return TValue::Str({});
}

// Count, Min, Max, Sum and Avg are computed by Select over the rows of a group.
TValue SelectOnly(const TFunctionCall& call)
{
    throw TError("Функция " + call.Name() + " допустима только в списке Select");
}

// ---- text and numbers ----

TValue Str(const TFunctionCall& call) { return TValue::Str(call.Text(0)); }

TValue Val(const TFunctionCall& call) { return TValue::Num(ParseNumber(call.Text(0))); }

TValue Round(const TFunctionCall& call)
{
    const double value = call.Number(0), step = call.Number(1);
    // A step of 0 returns the value unchanged instead of dividing by zero. Otherwise the value
    // goes to the nearest multiple of the step: Round(7, 2) computes 7 / 2 = 3.5, which rounds
    // away from zero to 4, and 4 times 2 gives 8.
    if (step == 0) return TValue::Num(value);
    // the quotient as printed, so that 2.345 / 0.01 counts as 234.5, not 234.4999...
    const double rounded = std::round(PrintedValue(value / step)) * step;
    return TValue::Num(PrintedValue(rounded));
}

TValue Int(const TFunctionCall& call) { return TValue::Num(std::floor(call.Number(0))); }

TValue Fix(const TFunctionCall& call) { return TValue::Num(std::trunc(call.Number(0))); }

TValue Abs(const TFunctionCall& call) { return TValue::Num(std::fabs(call.Number(0))); }

TValue Sqr(const TFunctionCall& call)
{
    const double value = call.Number(0);
    if (value < 0) throw TError("Корень из отрицательного числа");
    return TValue::Num(std::sqrt(value));
}

TValue Len(const TFunctionCall& call) { return TValue::Num(static_cast<double>(os::CharCount(call.Text(0)))); }

TValue UCase(const TFunctionCall& call) { return TValue::Str(os::UpperCase(call.Text(0))); }

TValue LCase(const TFunctionCall& call) { return TValue::Str(os::LowerCase(call.Text(0))); }

TValue LTrim(const TFunctionCall& call)
{
    std::string value = call.Text(0);
    // Only spaces are trimmed, not tabs. An all-space text becomes empty, because
    // find_first_not_of returns npos and erase(0, npos) removes everything.
    value.erase(0, value.find_first_not_of(' '));
    return TValue::Str(value);
}

TValue RTrim(const TFunctionCall& call)
{
    std::string value = call.Text(0);
    // For an all-space text, find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // text is erased.
    value.erase(value.find_last_not_of(' ') + 1);
    return TValue::Str(value);
}

TValue Left(const TFunctionCall& call)
{
    const std::string value = call.Text(0);
    // A negative count is clamped to 0, which gives an empty text.
    return TValue::Str(Substring(value, 1, std::max(0, call.Integer(1))));
}

TValue Right(const TFunctionCall& call)
{
    const std::string value = call.Text(0);
    // The start is counted back from the length in characters. "abcde" with count 2 starts at 4
    // and gives "de". A count longer than the text starts at 1 and returns the whole text.
    const size_t count = std::max(0, call.Integer(1));
    const size_t length = os::CharCount(value);
    return TValue::Str(Substring(value, length >= count ? length - count + 1 : 1, count));
}

TValue Mid(const TFunctionCall& call)
{
    const std::string value = call.Text(0);
    // A start below 1 is moved to 1, and a negative count becomes 0, which gives an empty text.
    const int first = std::max(1, call.Integer(1));
    return TValue::Str(Substring(value, first, std::max(0, call.Integer(2))));
}

TValue Chr(const TFunctionCall& call)
{
    const int code = call.Integer(0);
    // Only codes 1..127 are accepted. Each is a single byte and is also a complete UTF-8
    // character.
    if (code < 1 || code > 127) throw TError("Неверный код символа: " + std::to_string(code));
    return TValue::Str(std::string(1, static_cast<char>(code)));
}

// ---- styles ----

// "Keyword (a,b,c)" of the arguments as they print; `quoted` marks those written as strings.
TValue StyleOf(const TFunctionCall& call, const char* keyword, std::initializer_list<bool> quoted)
{
    // Each argument prints as the call's text for it, quoted when its flag is set, and the length
    // of the flag list fixes how many arguments are read. MakePen(1, 2, 0) gives "Pen (1,2,0)",
    // while MakeFontSymbol quotes only its fourth argument.
    std::string text = std::string(keyword) + " (";
    size_t i = 0;
    for (const bool asString : quoted) {
        if (i > 0) text += ",";
        text += asString ? os::Quoted(call.Text(i)) : call.Text(i);
        ++i;
    }
    return TValue::Str(text + ")");
}

TValue MakePen(const TFunctionCall& call) { return StyleOf(call, "Pen", {false, false, false}); }
TValue MakeBrush(const TFunctionCall& call) { return StyleOf(call, "Brush", {false, false, false}); }
TValue MakeSymbol(const TFunctionCall& call) { return StyleOf(call, "Symbol", {false, false, false}); }
TValue MakeFontSymbol(const TFunctionCall& call)
{
    return StyleOf(call, "Symbol", {false, false, false, true, false, false});
}
TValue MakeFont(const TFunctionCall& call) { return StyleOf(call, "Font", {true, false, false, false, false}); }

// The arguments of a style clause "Kind (a, "b", c)", trimmed, quotes dropped.
std::vector<std::string> StyleArguments(const std::string& style, size_t open, size_t close)
{
    std::vector<std::string> args;
    std::string current;
    bool quoted = false;
    // A double quote toggles `quoted` and is itself dropped, so a comma inside quotes stays in its
    // argument: Font ("A, B",0,9) splits into "A, B", "0" and "9". The last argument is pushed
    // after the loop, because no comma ends it.
    for (size_t i = open + 1; i < close; ++i) {
        if (style[i] == '"') quoted = !quoted;
        else if (style[i] == ',' && !quoted) args.push_back(os::Trim(current)), current.clear();
        else current += style[i];
    }
    args.push_back(os::Trim(current));
    return args;
}

TValue StyleAttr(const TFunctionCall& call)
{
    const std::string style = call.Text(0);
    const int code = call.Integer(1);
    // The arguments lie between the first "(" and the last ")". A style without both, or with them
    // in the wrong order, is refused.
    const size_t open = style.find('('), close = style.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        throw TError("Неверный стиль: " + style);
    const std::string kind = FoldKey(os::Trim(style.substr(0, open)));
    const std::vector<std::string> args = StyleArguments(style, open, close);
    int index = -1;
    // Each kind maps the code to an argument position. For a pen, codes 1, 2 and 4 read positions
    // 0, 1 and 2, and code 3 is refused. For a brush or a font, code n reads position n - 1.
    if (kind == "pen") index = code == 1 ? 0 : code == 2 ? 1 : code == 4 ? 2 : -1;
    else if (kind == "brush" || kind == "font") index = code - 1;
    else if (kind == "symbol") {
        // Six or more arguments mark a font symbol, whose codes 1..6 read positions 0, 1, 2, 5, 3,
        // 4; a vector symbol takes codes 1..3 only. Code 7 answers the symbol's kind without
        // reading any argument: 2 for a font symbol, 1 otherwise.
        const bool fontSymbol = args.size() >= 6;
        if (code == 7) return TValue::Num(fontSymbol ? 2 : 1);
        static const int vector[] = {0, 1, 2};
        static const int font[] = {0, 1, 2, 5, 3, 4};
        if (code >= 1 && code <= (fontSymbol ? 6 : 3)) index = fontSymbol ? font[code - 1] : vector[code - 1];
    }
    // A code that maps past the style's arguments is refused as well, for example code 3 of a
    // brush written with two arguments.
    if (index < 0 || index >= static_cast<int>(args.size()))
        throw TError("Неверный код StyleAttr для стиля " + style + ": " + std::to_string(code));
    const std::string& value = args[index];
    // The font's name and a font symbol's font name come back as text. Every other attribute is
    // parsed from its text as a number.
    if ((kind == "font" && index == 0) || (kind == "symbol" && index == 3)) return TValue::Str(value);
    return TValue::Num(ParseNumber(value));
}

// ---- application ----

TValue Timer(const TFunctionCall&)
{
    // Gives whole seconds since the system clock's epoch, with the fraction dropped.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return TValue::Num(static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}

TValue ChooseProjection(const TFunctionCall& call)
{
    // A nonzero second argument makes the dialog offer systems with their bounds.
    return TValue::Str(call.ChooseProjection(call.Text(0), call.Number(1) != 0));
}

TValue SystemInfo(const TFunctionCall& call)
{
    // Answers fixed values for the codes listed here, except code 7, which reports the owner
    // window set by Set Application Window. Any other code is refused.
    switch (call.Integer(0)) {
    case 1: return TValue::Num(5);          // a Windows-like platform
    case 2: case 3: return TValue::Num(1600);
    case 5: return TValue::Str("WindowsCyrillic");
    case 7: return TValue::Num(static_cast<double>(call.ApplicationWindow()));
    case 9: case 15: return TValue::Num(0);
    case 14: return TValue::Num(3);         // 64-bit
    default: throw TError("Неизвестный код SystemInfo: " + call.Text(0));
    }
}

// ---- objects ----

TValue ObjectInfo(const TFunctionCall& call)
{
    const TObjectPtr object = call.Object(0);
    const int code = call.Integer(1);
    // Codes 1, 2, 3 and 20 apply to every object. Code 2 gives the object's main style: the symbol
    // for points and multipoints, the font for text, the pen otherwise. Code 3 gives a text
    // object's text, or any other object's brush.
    if (code == 1) return TValue::Num(ObjectTypeCode(*object));
    if (code == 2)
        return TValue::Str(object->Kind == okPoint || object->Kind == okMultiPoint ? object->Symbol
                           : object->Kind == okText                                ? object->Font
                                                                                   : object->Pen);
    if (code == 3) return TValue::Str(object->Kind == okText ? object->Text : object->Brush);
    if (code == 20) return TValue::Num(static_cast<double>(NodeCount(*object)));
    if (object->Kind == okRegion || object->Kind == okPolyline || object->Kind == okLine ||
        object->Kind == okMultiPoint) {
        // For these kinds, code 21 counts the parts and code 21 + k counts the nodes of part k,
        // numbered from 1, so code 23 reads Parts[1]. Other kinds, and codes past the last part,
        // are refused.
        if (code == 21) return TValue::Num(static_cast<double>(object->Parts.size()));
        if (code > 21 && code - 21 <= static_cast<int>(object->Parts.size()))
            return TValue::Num(static_cast<double>(object->Parts[code - 22].size()));
    }
    throw TError("Неверный код ObjectInfo для объекта " + ObjectTypeName(*object) + ": " + std::to_string(code));
}

TXY ObjectNode(const TFunctionCall& call)
{
    // The object is first brought into the session's system, so the returned node's coordinates
    // are in that system. Part and node numbers are 1-based and checked against its parts.
    const TObjectPtr object = call.SessionObject(0);
    const int part = call.Integer(1), node = call.Integer(2);
    if (part < 1 || part > static_cast<int>(object->Parts.size()) || node < 1 ||
        node > static_cast<int>(object->Parts[part - 1].size()))
        throw TError("Неверный номер узла объекта: " + std::to_string(part) + ", " + std::to_string(node));
    return object->Parts[part - 1][node - 1];
}

TValue ObjectNodeX(const TFunctionCall& call) { return TValue::Num(ObjectNode(call).X); }

TValue ObjectNodeY(const TFunctionCall& call) { return TValue::Num(ObjectNode(call).Y); }

TValue ObjectGeography(const TFunctionCall& call)
{
    const TObjectPtr object = call.SessionObject(0);
    const int code = call.Integer(1);
    if (code < 1 || code > 4) throw TError("Неверный код ObjectGeography: " + std::to_string(code));
    if (object->Kind == okPoint || object->Kind == okText) {
        // A point is its own bounding box: codes 3 and 4 repeat its x and y.
        const TXY& p = object->Parts.front().front();
        // Odd codes give x and even codes give y.
        return TValue::Num(code % 2 == 1 ? p.X : p.Y);
    }
    if (object->Kind == okLine) {
        // For a line, codes 1 and 2 give its first node and codes 3 and 4 its last, so the four
        // codes describe start and end points rather than a box.
        const TXY& p = code <= 2 ? object->Parts.front().front() : object->Parts.front().back();
        return TValue::Num(code % 2 == 1 ? p.X : p.Y);
    }
    // Any other object answers with its bounding box, codes 1..4 giving MinX, MinY, MaxX, MaxY.
    return Box(Bounds(*object), code - 1);
}

TValue CentroidX(const TFunctionCall& call) { return TValue::Num(Centroid(*call.SessionObject(0)).X); }

TValue CentroidY(const TFunctionCall& call) { return TValue::Num(Centroid(*call.SessionObject(0)).Y); }

TValue Area(const TFunctionCall& call)
{
    const TObjectPtr object = call.SessionObject(0);
    // DistanceFactor("m") converts coordinate units to metres, so its square turns the area into
    // square metres before dividing by the factor of the requested area unit. Area and
    // CartesianArea share this handler.
    const double factor = call.DistanceFactor("m");
    return TValue::Num(mapengine::Area(*object) * factor * factor / AreaUnitFactor(call.Text(1)));
}

// The perimeter of a region or the length of a line; each is 0 for the other kind.
TValue Perimeter(const TFunctionCall& call, bool length)
{
    const TObjectPtr object = call.SessionObject(0);
    // `length` selects which kinds are measured. A region asked for its length, or a line asked
    // for its perimeter, yields 0.
    if (length != (object->Kind == okPolyline || object->Kind == okLine)) return TValue::Num(0);
    return TValue::Num(mapengine::Perimeter(*object) * call.DistanceFactor(call.Text(1)));
}

TValue Perimeter(const TFunctionCall& call) { return Perimeter(call, false); }

TValue ObjectLen(const TFunctionCall& call) { return Perimeter(call, true); }

TValue Distance(const TFunctionCall& call)
{
    // Planar distance from (x1, y1) to (x2, y2) in coordinate units, times the factor to the
    // requested unit. The points (0, 0) and (3, 4) are 5 units apart before that conversion.
    return TValue::Num(std::hypot(call.Number(2) - call.Number(0), call.Number(3) - call.Number(1)) *
                       call.DistanceFactor(call.Text(4)));
}

TValue ExtractNodes(const TFunctionCall& call)
{
    const TObjectPtr object = call.Object(0);
    const int part = call.Integer(1), first = call.Integer(2), last = call.Integer(3);
    return TValue::Obj(mapengine::ExtractNodes(*object, part, first, last, call.Arg(4).IsTrue()));
}

TValue ConvertToRegion(const TFunctionCall& call) { return TValue::Obj(mapengine::ConvertToRegion(*call.Object(0))); }

TValue ConvertToPLine(const TFunctionCall& call) { return TValue::Obj(ConvertToPolyline(*call.Object(0))); }

TValue CreatePoint(const TFunctionCall& call)
{
    // The new point is placed in the session's system and gets a fixed default symbol.
    auto object = std::make_shared<TObject>();
    object->Kind = okPoint;
    const double x = call.Number(0), y = call.Number(1);
    object->Parts.push_back({{x, y}});
    object->Symbol = "Symbol (35,0,12)";
    object->Crs = call.Session();
    return TValue::Obj(std::move(object));
}

TValue Buffer(const TFunctionCall& call)
{
    const TObjectPtr object = call.SessionObject(0);
    // The width arrives in the given distance unit. Dividing it by the factor from coordinate
    // units to that unit expresses it in coordinate units for MakeBuffer. The result is marked as
    // being in the session's system, where its input was brought.
    const double width = call.Number(2) / call.DistanceFactor(call.Text(3));
    auto result = MakeBuffer(*object, width, call.Integer(1));
    result->Crs = call.Session();
    return TValue::Obj(std::move(result));
}

// ---- the table ----

constexpr size_t kAny = std::numeric_limits<size_t>::max();

// Names by length first, then by their bytes: most names of a look-up differ in length.
constexpr bool Before(std::string_view a, std::string_view b)
{
    // Names sort by length first, so "eot" comes before "numcols". Equal lengths compare bytes, so
    // "abs" comes before "int". FindFunction must search with this same order.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

template <size_t N>
constexpr std::array<TFunction, N> Sorted(std::array<TFunction, N> table)
{
    // std::sort is constexpr since C++20, so the table is sorted once, at compile time.
    std::sort(table.begin(), table.end(),
              [](const TFunction& a, const TFunction& b) { return Before(a.Name, b.Name); });
    return table;
}

// Every function of the language: folded name, least and most arguments, handler.
constexpr auto kFunctions = Sorted(std::to_array<TFunction>({
    // tables and columns
    {"numtables", 0, 0, NumTables},
    {"numcols", 1, 1, NumCols},
    {"eot", 1, 1, Eot},
    {"tableinfo", 2, 2, TableInfo},
    {"columninfo", 3, 3, ColumnInfo},
    {"selectioninfo", 1, 1, SelectionInfo},
    {"getmetadata$", 2, 2, GetMetadata},
    {"count", 0, kAny, SelectOnly},
    {"min", 0, kAny, SelectOnly},
    {"max", 0, kAny, SelectOnly},
    {"sum", 0, kAny, SelectOnly},
    {"avg", 0, kAny, SelectOnly},
    // text and numbers
    {"str$", 1, 1, Str},
    {"val", 1, 1, Val},
    {"round", 2, 2, Round},
    {"int", 1, 1, Int},
    {"fix", 1, 1, Fix},
    {"abs", 1, 1, Abs},
    {"sqr", 1, 1, Sqr},
    {"len", 1, 1, Len},
    {"ucase$", 1, 1, UCase},
    {"lcase$", 1, 1, LCase},
    {"ltrim$", 1, 1, LTrim},
    {"rtrim$", 1, 1, RTrim},
    {"left$", 2, 2, Left},
    {"right$", 2, 2, Right},
    {"mid$", 3, 3, Mid},
    {"chr$", 1, 1, Chr},
    // styles
    {"makepen", 3, 3, MakePen},
    {"makebrush", 3, 3, MakeBrush},
    {"makesymbol", 3, 3, MakeSymbol},
    {"makefontsymbol", 6, 6, MakeFontSymbol},
    {"makefont", 5, 5, MakeFont},
    {"styleattr", 2, 2, StyleAttr},
    // application
    {"timer", 0, 0, Timer},
    {"chooseprojection$", 2, 2, ChooseProjection},
    {"systeminfo", 1, 1, SystemInfo},
    // objects
    {"objectinfo", 2, 2, ObjectInfo},
    {"objectnodex", 3, 3, ObjectNodeX},
    {"objectnodey", 3, 3, ObjectNodeY},
    {"objectgeography", 2, 2, ObjectGeography},
    {"centroidx", 1, 1, CentroidX},
    {"centroidy", 1, 1, CentroidY},
    {"area", 2, 2, Area},
    {"cartesianarea", 2, 2, Area},
    {"perimeter", 2, 2, Perimeter},
    {"cartesianperimeter", 2, 2, Perimeter},
    {"objectlen", 2, 2, ObjectLen},
    {"cartesianobjectlen", 2, 2, ObjectLen},
    {"distance", 5, 5, Distance},
    {"cartesiandistance", 5, 5, Distance},
    {"extractnodes", 5, 5, ExtractNodes},
    {"converttoregion", 1, 1, ConvertToRegion},
    {"converttopline", 1, 1, ConvertToPLine},
    {"createpoint", 2, 2, CreatePoint},
    {"buffer", 4, 4, Buffer},
    // map windows
    {"numwindows", 0, 0, NumWindows},
    {"frontwindow", 0, 0, FrontWindow},
    {"windowid", 1, 1, WindowId},
    {"windowinfo", 2, 2, WindowInfo},
    {"mapperinfo", 2, 2, MapperInfo},
    {"layerinfo", 3, 3, LayerInfo},
}));

constexpr bool Folded(std::string_view name)
{
    // Only ASCII capitals are checked. These are the letters that folding would change in the
    // names below.
    return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Checked at compile time: every name is lower-case, as FindFunction only receives folded names,
// and no entry takes more arguments at least than at most.
static_assert(std::all_of(kFunctions.begin(), kFunctions.end(),
                          [](const TFunction& f) { return Folded(f.Name) && f.Least <= f.Most; }),
              "names are looked up folded");
// In the sorted table, equal names would sit next to each other, so adjacent_find catches any
// duplicate.
static_assert(std::adjacent_find(kFunctions.begin(), kFunctions.end(),
                                 [](const TFunction& a, const TFunction& b) { return a.Name == b.Name; }) ==
                  kFunctions.end(),
              "each name once");

} // namespace

} // namespace functions

const TFunction* FindFunction(std::string_view folded)
{
    using functions::kFunctions;
    // Binary search in the Before order. lower_bound stops at the first name not ordered before
    // `folded`, and that entry is the function only when its name matches exactly; an unknown name
    // gives nullptr.
    const auto found =
        std::lower_bound(kFunctions.begin(), kFunctions.end(), folded,
                         [](const TFunction& f, std::string_view name) { return functions::Before(f.Name, name); });
    return found != kFunctions.end() && found->Name == folded ? &*found : nullptr;
}

std::span<const TFunction> Functions() { return functions::kFunctions; }

// The systems the engine knows: the one given, those of the open tables, the session's when no
// table has it, then the standard ones.
std::string TMapEngine::ChooseProjectionDialog(const std::string& initial, bool withBounds)
{
    // Choices are offered in order: the given clause, then the systems of base tables, then the
    // session's system, then the standard ones.
    std::vector<TProjectionChoice> choices;
    auto offer = [&choices](const std::string& name, const TCoordSys& system) {
        choices.push_back({name, system.ClauseWithoutBounds(), system.Clause()});
    };
    int selected = -1;
    // A blank initial clause adds nothing and leaves no entry selected. A readable one becomes
    // entry 0 and is preselected, with its label cut to 80 bytes at a character boundary.
    if (!os::Trim(initial).empty()) {
        try {
            offer("Заданная: " + std::string(os::CutAtCharBoundary(initial, 80)), *TCoordSys::Parse(initial));
            selected = 0;
        } catch (const TError&) {
            // a clause the engine cannot read is not offered; the list starts unselected
        }
    }
    // Queries are not offered. Each base table with a system adds an entry of its own, even when
    // two tables share one system.
    for (const auto& table : tables_)
        if (table->Crs && !table->IsQuery) offer("Таблица " + table->Name, *table->Crs);
    // The session's system is added only when no earlier entry has the same clause with bounds, so
    // it is never listed twice under different labels.
    if (std::none_of(choices.begin(), choices.end(),
                     [this](const auto& c) { return c.ClauseWithBounds == coordSys_->Clause(); }))
        offer("Проекция сеанса", *coordSys_);
    for (auto& standard : StandardProjections()) choices.push_back(std::move(standard));
    // The chosen clause is returned as text to the handler, and the application window set earlier
    // owns the dialog.
    return ChooseProjection(choices, selected, withBounds, static_cast<ui::TWindowHandle>(applicationWindow_));
}

TValue TMapEngine::CallFunction(const TExpr& expr, const TScope& scope)
{
    // The name is folded before lookup, so NumTables and numtables find the same entry. The
    // argument count is checked against the entry's range before the handler runs, so each handler
    // reads arguments below its least count without checking. Aggregates accept any count here,
    // and SelectOnly then refuses them outside Select.
    const TFunction* function = FindFunction(FoldKey(expr.Name));
    if (!function) throw TError("Неизвестная функция: " + expr.Name);
    if (expr.Args.size() < function->Least || expr.Args.size() > function->Most)
        throw WrongArgumentCount(expr.Name, function->Least, function->Most, expr.Args.size());
    return function->Handler(TFunctionCall(*this, expr, scope));
}

} // namespace vardel::mapengine
