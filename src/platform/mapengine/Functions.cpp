// The functions of the expression language.
#include "platform/mapengine/Engine.h"
#include "platform/mapengine/ProjectionChooser.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vardel::mapengine {

namespace {

void Arity(const TExpr& call, size_t least, size_t most)
{
    if (call.Args.size() < least || call.Args.size() > most)
        throw TError("Неверное число аргументов функции " + call.Name);
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Characters `first`..`first + count - 1` (1-based) of UTF-8 text.
std::string Substring(const std::string& text, size_t first, size_t count)
{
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

} // namespace

// The systems the engine knows: the one given, those of the open tables, the session's when no
// table has it, then the standard ones.
std::string TMapEngine::ChooseProjectionDialog(const std::string& initial, bool withBounds)
{
    std::vector<TProjectionChoice> choices;
    auto offer = [&choices](const std::string& name, const TCoordSys& system) {
        choices.push_back({name, system.ClauseWithoutBounds(), system.Clause()});
    };
    int selected = -1;
    if (!os::Trim(initial).empty()) {
        try {
            offer("Заданная: " + std::string(os::CutAtCharBoundary(initial, 80)), *TCoordSys::Parse(initial));
            selected = 0;
        } catch (const TError&) {
            // a clause the engine cannot read is not offered; the list starts unselected
        }
    }
    for (const auto& table : tables_)
        if (table->Crs && !table->IsQuery) offer("Таблица " + table->Name, *table->Crs);
    if (std::none_of(choices.begin(), choices.end(), [this](const auto& c) { return c.ClauseWithBounds == coordSys_->Clause(); }))
        offer("Проекция сеанса", *coordSys_);
    for (auto& standard : StandardProjections()) choices.push_back(std::move(standard));
    return ChooseProjection(choices, selected, withBounds, static_cast<ui::TWindowHandle>(applicationWindow_));
}

TValue TMapEngine::CallFunction(const TExpr& expr, const TScope& scope)
{
    const std::string folded = FoldKey(expr.Name);
    const std::string_view name = folded;   // compared by length first down the list below
    auto arg = [&](size_t i) { return Evaluate(*expr.Args[i], scope); };
    auto number = [&](size_t i) { return arg(i).AsNumber(); };
    auto text = [&](size_t i) { return arg(i).AsText(); };
    auto integer = [&](size_t i) { return static_cast<int>(std::lround(number(i))); };

    if (IsAggregateName(name)) throw TError("Функция " + expr.Name + " допустима только в списке Select");

    // tables and columns
    if (name == "numtables") {
        Arity(expr, 0, 0);
        return TValue::Num(static_cast<double>(tables_.size()));
    }
    if (name == "numcols") {
        Arity(expr, 1, 1);
        return TValue::Num(static_cast<double>(TableArgument(*expr.Args[0], scope)->Columns.size()));
    }
    if (name == "eot") {
        Arity(expr, 1, 1);
        const auto table = TableArgument(*expr.Args[0], scope);
        return TValue::Bool(table->RowCount() == 0 || table->Cursor > table->RowCount());
    }
    if (name == "tableinfo") {
        Arity(expr, 2, 2);
        const auto table = TableArgument(*expr.Args[0], scope);
        const int code = integer(1);
        const TTable& base = table->Base ? *table->Base : *table;
        switch (code) {
        case 1: return TValue::Str(table->Name);
        case 2: {
            for (size_t i = 0; i < tables_.size(); ++i)
                if (tables_[i] == table) return TValue::Num(static_cast<double>(i + 1));
            return TValue::Num(0);
        }
        case 3: return TValue::Num(table->IsQuery ? 2 : 1);
        case 4: return TValue::Num(static_cast<double>(table->Columns.size()));
        case 5: return TValue::Bool(table->Mappable());
        case 6: return TValue::Bool(table->ReadOnly || table->IsQuery);
        case 7: return TValue::Bool(table->IsQuery);
        case 8: return TValue::Num(table->RowCount());
        case 9: return TValue::Bool(base.Edited);
        case 12: return TValue::Str(base.Name);
        case 19: return TValue::Str(base.File.string());
        case 20: case 21: case 22: case 23: {
            TBox box {};
            bool any = false;
            for (int row = 1; row <= table->RowCount(); ++row) {
                if (table->IsDeleted(row) || !table->ObjectAt(row)) continue;
                const TBox b = Bounds(*InSession(table->ObjectAt(row)));
                if (!any) box = b, any = true;
                box = {std::min(box.MinX, b.MinX), std::min(box.MinY, b.MinY), std::max(box.MaxX, b.MaxX), std::max(box.MaxY, b.MaxY)};
            }
            const double values[] = {box.MinX, box.MinY, box.MaxX, box.MaxY};
            return TValue::Num(values[code - 20]);
        }
        case 25: case 26: case 27: case 28: {
            if (!table->Crs || !table->Crs->Bounds()) return TValue::Num(0);
            const TBox& b = *table->Crs->Bounds();
            const double values[] = {b.MinX, b.MinY, b.MaxX, b.MaxY};
            return TValue::Num(values[code - 25]);
        }
        case 29: return TValue::Str(table->Crs ? table->Crs->Clause() : std::string());
        case 37: return TValue::Str(table->Crs ? table->Crs->ClauseWithoutBounds() : std::string());
        default: throw TError("Неизвестный код TableInfo: " + std::to_string(code));
        }
    }
    if (name == "columninfo") {
        Arity(expr, 3, 3);
        const auto table = TableArgument(*expr.Args[0], scope);
        const TExpr& columnArg = *expr.Args[1];
        const std::string columnName = columnArg.Kind == ekName ? columnArg.Name : text(1);
        int index = -1;
        if (columnName.size() > 3 && SameWord(columnName.substr(0, 3), "col") &&
            columnName.find_first_not_of("0123456789", 3) == std::string::npos)
            index = std::atoi(columnName.c_str() + 3) - 1;
        else
            index = table->FindColumn(columnName);
        if (index < 0 || index >= static_cast<int>(table->Columns.size()))
            throw TError("Колонка " + columnName + " не найдена в таблице " + table->Name);
        const TColumn& column = table->Columns[index];
        switch (integer(2)) {
        case 1: return TValue::Str(column.Name);
        case 2: return TValue::Num(index + 1);
        case 3: return TValue::Num(column.Type);
        case 4: return TValue::Num(column.Width);
        case 5: return TValue::Num(column.Decimals);
        case 6: return TValue::Bool(false);
        case 7: return TValue::Bool(!table->IsQuery || table->IsView);
        default: throw TError("Неизвестный код ColumnInfo: " + text(2));
        }
    }
    if (name == "selectioninfo") {
        Arity(expr, 1, 1);
        switch (integer(0)) {
        case 1: return TValue::Str(selection_ ? (selection_->Base ? selection_->Base->Name : selection_->Name) : std::string());
        case 2: return TValue::Str(selection_ ? selection_->Name : std::string());
        case 3: return TValue::Num(selection_ ? selection_->RowCount() : 0);
        default: throw TError("Неизвестный код SelectionInfo: " + text(0));
        }
    }
    if (name == "getmetadata$") {
        Arity(expr, 2, 2);
        const auto table = TableArgument(*expr.Args[0], scope);
        const std::string key = text(1);
        for (const auto& [k, v] : (table->Base ? table->Base : table)->Metadata)
            if (SameName(k, key)) return TValue::Str(v);
        return TValue::Str({});
    }

    // text and numbers
    if (name == "str$") {
        Arity(expr, 1, 1);
        return TValue::Str(arg(0).AsText());
    }
    if (name == "val") {
        Arity(expr, 1, 1);
        return TValue::Num(ParseNumber(text(0)));
    }
    if (name == "round") {
        Arity(expr, 2, 2);
        const double value = number(0), step = number(1);
        if (step == 0) return TValue::Num(value);
        // the quotient as printed, so that 2.345 / 0.01 counts as 234.5, not 234.4999...
        const double rounded = std::round(PrintedValue(value / step)) * step;
        return TValue::Num(PrintedValue(rounded));
    }
    if (name == "int" || name == "fix") {
        Arity(expr, 1, 1);
        return TValue::Num(name == "int" ? std::floor(number(0)) : std::trunc(number(0)));
    }
    if (name == "abs") {
        Arity(expr, 1, 1);
        return TValue::Num(std::fabs(number(0)));
    }
    if (name == "sqr") {
        Arity(expr, 1, 1);
        const double value = number(0);
        if (value < 0) throw TError("Корень из отрицательного числа");
        return TValue::Num(std::sqrt(value));
    }
    if (name == "len") {
        Arity(expr, 1, 1);
        return TValue::Num(static_cast<double>(os::CharCount(text(0))));
    }
    if (name == "ucase$" || name == "lcase$") {
        Arity(expr, 1, 1);
        return TValue::Str(name == "ucase$" ? os::UpperCase(text(0)) : os::LowerCase(text(0)));
    }
    if (name == "ltrim$" || name == "rtrim$") {
        Arity(expr, 1, 1);
        std::string value = text(0);
        if (name == "ltrim$") value.erase(0, value.find_first_not_of(' '));
        else value.erase(value.find_last_not_of(' ') + 1);
        return TValue::Str(value);
    }
    if (name == "left$" || name == "right$") {
        Arity(expr, 2, 2);
        const std::string value = text(0);
        const int count = std::max(0, integer(1));
        const size_t length = os::CharCount(value);
        if (name == "left$") return TValue::Str(Substring(value, 1, count));
        return TValue::Str(Substring(value, length >= static_cast<size_t>(count) ? length - count + 1 : 1, count));
    }
    if (name == "mid$") {
        Arity(expr, 3, 3);
        return TValue::Str(Substring(text(0), std::max(1, integer(1)), std::max(0, integer(2))));
    }
    if (name == "chr$") {
        Arity(expr, 1, 1);
        const int code = integer(0);
        if (code < 1 || code > 127) throw TError("Неверный код символа: " + std::to_string(code));
        return TValue::Str(std::string(1, static_cast<char>(code)));
    }

    // styles
    if (name == "makepen") {
        Arity(expr, 3, 3);
        return TValue::Str("Pen (" + text(0) + "," + text(1) + "," + text(2) + ")");
    }
    if (name == "makebrush") {
        Arity(expr, 3, 3);
        return TValue::Str("Brush (" + text(0) + "," + text(1) + "," + text(2) + ")");
    }
    if (name == "makesymbol") {
        Arity(expr, 3, 3);
        return TValue::Str("Symbol (" + text(0) + "," + text(1) + "," + text(2) + ")");
    }
    if (name == "makefontsymbol") {
        Arity(expr, 6, 6);
        return TValue::Str("Symbol (" + text(0) + "," + text(1) + "," + text(2) + "," + Quoted(text(3)) + "," + text(4) + "," + text(5) + ")");
    }
    if (name == "makefont") {
        Arity(expr, 5, 5);
        return TValue::Str("Font (" + Quoted(text(0)) + "," + text(1) + "," + text(2) + "," + text(3) + "," + text(4) + ")");
    }

    if (name == "styleattr") {
        Arity(expr, 2, 2);
        const std::string style = text(0);
        const int code = integer(1);
        const size_t open = style.find('('), close = style.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) throw TError("Неверный стиль: " + style);
        const std::string kind = FoldKey(os::Trim(style.substr(0, open)));
        std::vector<std::string> args;
        std::string current;
        bool quoted = false;
        for (size_t i = open + 1; i < close; ++i) {
            if (style[i] == '"') quoted = !quoted;
            else if (style[i] == ',' && !quoted) args.push_back(os::Trim(current)), current.clear();
            else current += style[i];
        }
        args.push_back(os::Trim(current));
        int index = -1;
        if (kind == "pen") index = code == 1 ? 0 : code == 2 ? 1 : code == 4 ? 2 : -1;
        else if (kind == "brush" || kind == "font") index = code - 1;
        else if (kind == "symbol") {
            const bool fontSymbol = args.size() >= 6;
            if (code == 7) return TValue::Num(fontSymbol ? 2 : 1);
            static const int vector[] = {0, 1, 2};
            static const int font[] = {0, 1, 2, 5, 3, 4};
            if (code >= 1 && code <= (fontSymbol ? 6 : 3)) index = fontSymbol ? font[code - 1] : vector[code - 1];
        }
        if (index < 0 || index >= static_cast<int>(args.size()))
            throw TError("Неверный код StyleAttr для стиля " + style + ": " + std::to_string(code));
        const std::string& value = args[index];
        if ((kind == "font" && index == 0) || (kind == "symbol" && index == 3)) return TValue::Str(value);
        return TValue::Num(ParseNumber(value));
    }

    // application
    if (name == "timer") {
        Arity(expr, 0, 0);
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return TValue::Num(static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
    }
    if (name == "chooseprojection$") {
        Arity(expr, 2, 2);
        return TValue::Str(ChooseProjectionDialog(text(0), number(1) != 0));
    }
    if (name == "systeminfo") {
        Arity(expr, 1, 1);
        switch (integer(0)) {
        case 1: return TValue::Num(5);          // a Windows-like platform
        case 2: case 3: return TValue::Num(1600);
        case 5: return TValue::Str("WindowsCyrillic");
        case 7: return TValue::Num(static_cast<double>(applicationWindow_));
        case 9: case 15: return TValue::Num(0);
        case 14: return TValue::Num(3);         // 64-bit
        default: throw TError("Неизвестный код SystemInfo: " + text(0));
        }
    }

    // objects
    if (name == "objectinfo") {
        Arity(expr, 2, 2);
        const TObjectPtr object = ObjectArg(*expr.Args[0], scope);
        const int code = integer(1);
        if (code == 1) return TValue::Num(ObjectTypeCode(*object));
        if (code == 2) return TValue::Str(object->Kind == okPoint || object->Kind == okMultiPoint ? object->Symbol : object->Kind == okText ? object->Font : object->Pen);
        if (code == 3) return TValue::Str(object->Kind == okText ? object->Text : object->Brush);
        if (code == 20) return TValue::Num(static_cast<double>(NodeCount(*object)));
        if (object->Kind == okRegion || object->Kind == okPolyline || object->Kind == okLine || object->Kind == okMultiPoint) {
            if (code == 21) return TValue::Num(static_cast<double>(object->Parts.size()));
            if (code > 21 && code - 21 <= static_cast<int>(object->Parts.size()))
                return TValue::Num(static_cast<double>(object->Parts[code - 22].size()));
        }
        throw TError("Неверный код ObjectInfo для объекта " + ObjectTypeName(*object) + ": " + std::to_string(code));
    }
    if (name == "objectnodex" || name == "objectnodey") {
        Arity(expr, 3, 3);
        const TObjectPtr object = InSession(ObjectArg(*expr.Args[0], scope));
        const int part = integer(1), node = integer(2);
        if (part < 1 || part > static_cast<int>(object->Parts.size()) || node < 1 ||
            node > static_cast<int>(object->Parts[part - 1].size()))
            throw TError("Неверный номер узла объекта: " + std::to_string(part) + ", " + std::to_string(node));
        const TXY& p = object->Parts[part - 1][node - 1];
        return TValue::Num(name == "objectnodex" ? p.X : p.Y);
    }
    if (name == "objectgeography") {
        Arity(expr, 2, 2);
        const TObjectPtr object = InSession(ObjectArg(*expr.Args[0], scope));
        const int code = integer(1);
        if (code < 1 || code > 4) throw TError("Неверный код ObjectGeography: " + std::to_string(code));
        if (object->Kind == okPoint || object->Kind == okText) {
            // A point is its own bounding box: codes 3 and 4 repeat its x and y.
            const TXY& p = object->Parts.front().front();
            return TValue::Num(code % 2 == 1 ? p.X : p.Y);
        }
        if (object->Kind == okLine) {
            const TXY& p = code <= 2 ? object->Parts.front().front() : object->Parts.front().back();
            return TValue::Num(code % 2 == 1 ? p.X : p.Y);
        }
        const TBox box = Bounds(*object);
        const double values[] = {box.MinX, box.MinY, box.MaxX, box.MaxY};
        return TValue::Num(values[code - 1]);
    }
    if (name == "centroidx" || name == "centroidy") {
        Arity(expr, 1, 1);
        const TObjectPtr object = InSession(ObjectArg(*expr.Args[0], scope));
        const TXY c = Centroid(*object);
        return TValue::Num(name == "centroidx" ? c.X : c.Y);
    }
    if (name == "area" || name == "cartesianarea") {
        Arity(expr, 2, 2);
        const TObjectPtr object = InSession(ObjectArg(*expr.Args[0], scope));
        const double factor = DistanceFactor("m");
        return TValue::Num(Area(*object) * factor * factor / AreaUnitFactor(text(1)));
    }
    if (name == "perimeter" || name == "cartesianperimeter" || name == "objectlen" || name == "cartesianobjectlen") {
        Arity(expr, 2, 2);
        const TObjectPtr object = InSession(ObjectArg(*expr.Args[0], scope));
        const bool isLength = name == "objectlen" || name == "cartesianobjectlen";
        if (isLength != (object->Kind == okPolyline || object->Kind == okLine)) return TValue::Num(0);
        return TValue::Num(Perimeter(*object) * DistanceFactor(text(1)));
    }
    if (name == "cartesiandistance" || name == "distance") {
        Arity(expr, 5, 5);
        return TValue::Num(std::hypot(number(2) - number(0), number(3) - number(1)) * DistanceFactor(text(4)));
    }
    if (name == "extractnodes") {
        Arity(expr, 5, 5);
        auto object = ExtractNodes(*ObjectArg(*expr.Args[0], scope), integer(1), integer(2), integer(3), arg(4).IsTrue());
        return TValue::Obj(std::move(object));
    }
    if (name == "converttoregion") {
        Arity(expr, 1, 1);
        return TValue::Obj(ConvertToRegion(*ObjectArg(*expr.Args[0], scope)));
    }
    if (name == "converttopline") {
        Arity(expr, 1, 1);
        return TValue::Obj(ConvertToPolyline(*ObjectArg(*expr.Args[0], scope)));
    }
    if (name == "createpoint") {
        Arity(expr, 2, 2);
        auto object = std::make_shared<TObject>();
        object->Kind = okPoint;
        object->Parts.push_back({{number(0), number(1)}});
        object->Symbol = "Symbol (35,0,12)";
        object->Crs = coordSys_;
        return TValue::Obj(std::move(object));
    }
    if (name == "buffer") {
        Arity(expr, 4, 4);
        const TObjectPtr object = InSession(ObjectArg(*expr.Args[0], scope));
        const double width = number(2) / DistanceFactor(text(3));
        auto result = MakeBuffer(*object, width, integer(1));
        result->Crs = coordSys_;
        return TValue::Obj(std::move(result));
    }
    if (auto value = WindowFunction(folded, expr, scope)) return *value;
    throw TError("Неизвестная функция: " + expr.Name);
}

} // namespace vardel::mapengine
