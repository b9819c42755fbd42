/*
 * Reads rows, cells and objects of base and query tables: a view routes each row through BaseRows
 * to Base and each column through ColumnMap, while a base or computed query uses its own Rows. Two
 * lazy caches sit on top of this. The spatial index is rebuilt after Changed clears indexValid_.
 * The per-column equality indexes are rebuilt when cleared by Changed or ValuesChanged, or when
 * the row count moves. ConvertForColumn and ColumnTypeText turn a column's declared type into
 * stored values and declaration text.
 */
#include "platform/mapengine/Table.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <cmath>

namespace vardel::mapengine {

bool TTable::IsDeleted(int row) const
{
    // Out-of-range RowIDs count as deleted, so callers need no separate range check before reading
    // a row.
    if (row < 1 || row > RowCount()) return true;
    if (IsView) {
        const int id = BaseRows[row - 1];
        return id < 1 || Base->IsDeleted(id);   // the base may be a query of its own
    }
    // A computed query row that still names a base row is hidden once that base row is deleted; an
    // id below 1 falls through to the row's own flag.
    if (IsQuery && !BaseRows.empty()) {
        const int id = BaseRows[row - 1];
        if (Base && id >= 1 && Base->IsDeleted(id)) return true;
    }
    return Rows[row - 1].Deleted;
}

TValue TTable::Cell(int row, int column) const
{
    // No range check: row must be 1..RowCount and column a valid index of this table, which a view
    // translates into the base's column.
    if (IsView) return Base->Cell(BaseRows[row - 1], ColumnMap[column]);
    return Rows[row - 1].Values[column];
}

TObjectPtr TTable::ObjectAt(int row) const
{
    if (IsView) return Base->ObjectAt(BaseRows[row - 1]);
    return Rows[row - 1].Object;
}

int TTable::FindColumn(std::string_view name) const
{
    // Callers mostly spell a column as it was made; the names are unique regardless of case.
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Name == name) return static_cast<int>(i);
    // The case-insensitive pass runs only when no exact spelling matched, so an exact name always
    // wins.
    for (size_t i = 0; i < Columns.size(); ++i)
        if (SameName(Columns[i].Name, name)) return static_cast<int>(i);
    return -1;
}

std::pair<TTable*, int> TTable::EditTarget(int row)
{
    if (!IsQuery) return {this, row};
    // Recurses through queries of queries until a non-query table answers, e.g. query row 3 with
    // BaseRows[2] == 7 over a base gives {base, 7}.
    if (Base && !BaseRows.empty()) return Base->EditTarget(BaseRows[row - 1]);
    return {nullptr, -1};
}

const TSpatialIndex& TTable::Index()
{
    if (!indexValid_) {
        const int count = RowCount();
        std::vector<TBox> boxes(count);
        std::vector<bool> present(count, false);
        for (int row = 1; row <= count; ++row) {
            // Deleted rows and objects without parts stay absent from the index; their boxes are
            // left default and unused.
            if (IsDeleted(row)) continue;
            const auto object = ObjectAt(row);
            if (!object || object->Parts.empty()) continue;
            boxes[row - 1] = Bounds(*object);
            present[row - 1] = true;
        }
        index_.Build(boxes, present);
        indexValid_ = true;
    }
    return index_;
}

TTable::TValueIndex TTable::BuildValueIndex(int column) const
{
    TValueIndex index;
    index.Rows = RowCount();
    const TColumnType type = Columns[column].Type;
    const bool text = type == ctChar;
    // Views have no Rows of their own, and logical and date columns are never indexed, so these
    // return an index with Usable false.
    if (IsQuery || type == ctLogical || type == ctDate) return index;
    for (int row = 1; row <= index.Rows; ++row) {
        const TValue& value = Rows[row - 1].Values[column];
        // Rows are visited in order, so each list is in ascending RowIDs; deleted rows are
        // included and left to the caller.
        if (text && value.Kind == vkString) index.Texts[FoldKey(value.Text)].push_back(row);
        else if (!text && value.Kind == vkNumber && !std::isnan(value.Number))
            index.Numbers[value.Number].push_back(row);
        else return index;   // a value the look-up would compare otherwise: scan instead
    }
    index.Usable = true;
    return index;
}

std::optional<std::vector<int>> TTable::EqualRows(int column, const TValue& value)
{
    // nullopt tells the caller to scan; an empty vector means the index was usable and no row
    // matched.
    if (IsQuery || column < 0 || column >= static_cast<int>(Columns.size())) return std::nullopt;
    auto found = valueIndexes_.find(column);
    // A changed row count forces a rebuild, but edited cells do not: writers must call
    // ValuesChanged or Changed to drop a stale index.
    if (found == valueIndexes_.end() || found->second.Rows != RowCount())
        found = valueIndexes_.insert_or_assign(column, BuildValueIndex(column)).first;
    const TValueIndex& index = found->second;
    if (!index.Usable) return std::nullopt;
    if (Columns[column].Type == ctChar) {
        if (value.Kind != vkString) return std::nullopt;
        const auto rows = index.Texts.find(FoldKey(value.Text));
        return rows == index.Texts.end() ? std::vector<int> {} : rows->second;
    }
    // A text or NaN sought in a numeric column gives nullopt, so the caller compares by scanning.
    if (value.Kind != vkNumber || std::isnan(value.Number)) return std::nullopt;
    const auto rows = index.Numbers.find(value.Number);
    return rows == index.Numbers.end() ? std::vector<int> {} : rows->second;
}

TValue ConvertForColumn(const TValue& value, const TColumn& column)
{
    if (value.Kind == vkObject) throw TError("Объект нельзя записать в колонку " + column.Name);
    switch (column.Type) {
    case ctChar: {
        // A null becomes an empty string rather than a conversion error.
        std::string text = value.Kind == vkNull ? std::string() : value.AsText();
        if (column.Width > 0 && os::CharCount(text) > static_cast<size_t>(column.Width)) {
            size_t chars = 0, i = 0;
            // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx) after each lead
            // byte, e.g. width 3 on six two-byte characters stops at i = 6, keeping three whole
            // characters.
            while (i < text.size() && chars < static_cast<size_t>(column.Width)) {
                ++i;
                while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
                ++chars;
            }
            text.resize(i);
        }
        return TValue::Str(std::move(text));
    }
    case ctInteger:
    case ctSmallInt: {
        // std::round rounds halves away from zero, e.g. 2.5 gives 3 and -2.5 gives -3, before the
        // SmallInt range check.
        const double n = std::round(value.AsNumber());
        if (column.Type == ctSmallInt && (n < -32768 || n > 32767))
            throw TError("Значение " + FormatNumber(n) + " не помещается в колонку " + column.Name);
        return TValue::Num(n);
    }
    case ctDecimal: {
        // With Decimals = 2, 3.14159 becomes round(314.159) / 100 = 3.14; the width is not
        // enforced here.
        const double scale = std::pow(10.0, column.Decimals);
        return TValue::Num(std::round(value.AsNumber() * scale) / scale);
    }
    case ctFloat: return TValue::Num(value.AsNumber());
    case ctLogical: return TValue::Bool(value.IsTrue());
    case ctDate: return TValue::Str(value.AsText());
    }
    // Reached only for a type code outside the enumeration; the value is returned unchanged.
    return value;
}

std::string ColumnTypeText(const TColumn& column)
{
    switch (column.Type) {
    case ctChar: return "Char(" + std::to_string(column.Width) + ")";
    case ctDecimal: return "Decimal(" + std::to_string(column.Width) + "," + std::to_string(column.Decimals) + ")";
    case ctFloat: return "Float";
    case ctInteger: return "Integer";
    case ctSmallInt: return "SmallInt";
    case ctDate: return "Date";
    case ctLogical: return "Logical";
    }
    return {};
}

} // namespace vardel::mapengine
