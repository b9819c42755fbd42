#pragma once

#include "platform/mapengine/CoordSys.h"
#include "platform/mapengine/Object.h"
#include "platform/mapengine/SpatialIndex.h"
#include "platform/mapengine/Value.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vardel::mapengine {

// Column type codes as ColumnInfo(…, 3) answers them.
enum TColumnType { ctChar = 1, ctDecimal = 2, ctFloat = 3, ctInteger = 4, ctSmallInt = 5, ctDate = 6, ctLogical = 7 };

struct TColumn {
    std::string Name;
    TColumnType Type = ctChar;
    int Width = 0;      // Char width in characters, Decimal width
    int Decimals = 0;   // Decimal places
};

struct TRow {
    std::vector<TValue> Values;
    TObjectPtr Object;
    bool Deleted = false;
};

// An open table. A base table holds its rows (RowID = position + 1, stable until the table is
// closed); a query table is either a view of base rows (BaseRows, with the base's columns
// picked by ColumnMap) or holds rows it computed itself (a grouped or calculated result).
class TTable {
public:
    std::string Name;
    std::filesystem::path File;   // the .tab file of a base table
    std::vector<TColumn> Columns;
    std::shared_ptr<const TCoordSys> Crs;   // set when the table is mappable
    std::vector<std::pair<std::string, std::string>> Metadata;
    bool ReadOnly = false;
    bool Edited = false;

    std::vector<TRow> Rows;                // base rows, or the computed rows of a query
    std::shared_ptr<TTable> Base;          // the base table of a query
    std::vector<int> BaseRows;             // per query row: the base RowID it stands for
    std::vector<int> ColumnMap;            // per query column: the base column (views only)
    bool IsQuery = false;
    bool IsView = false;                   // a query whose rows and columns are the base's

    int Cursor = 0;                        // current row, 1-based; 0 before the first

    bool Mappable() const { return Crs != nullptr; }
    int RowCount() const { return static_cast<int>(IsView ? BaseRows.size() : Rows.size()); }
    bool IsDeleted(int row) const;         // 1-based
    TValue Cell(int row, int column) const;
    TObjectPtr ObjectAt(int row) const;
    int FindColumn(std::string_view name) const;   // -1 when absent

    // Where a row of this table lives for editing: the base table and its RowID (-1 row when
    // a computed row stands for none).
    std::pair<TTable*, int> EditTarget(int row);

    const TSpatialIndex& Index();          // built on first use after a change
    void Changed()
    {
        indexValid_ = false;
        valueIndexes_.clear();
    }
    void ValuesChanged() { valueIndexes_.clear(); }   // cells written: the column look-ups go

    // The rows of a base table whose value in `column` may equal `value` under CompareValues
    // (ascending RowIDs, deleted rows among them), through an index of the column built on first
    // use. Empty when the column cannot answer that way: a query table, a value of another kind
    // than the column's values, a column of logical values or of mixed kinds.
    std::optional<std::vector<int>> EqualRows(int column, const TValue& value);

private:
    struct TValueIndex {
        bool Usable = false;
        int Rows = 0;                    // the row count it was built for
        std::unordered_map<std::string, std::vector<int>> Texts;   // by folded text
        std::map<double, std::vector<int>> Numbers;
    };

    TSpatialIndex index_;
    bool indexValid_ = false;
    std::map<int, TValueIndex> valueIndexes_;   // by column

    TValueIndex BuildValueIndex(int column) const;
};

// Converts a value to what a column of the type keeps (Char cut to its width, Integer
// rounded, Decimal rounded to its places). Throws TError when it cannot be converted.
TValue ConvertForColumn(const TValue& value, const TColumn& column);

// The column declaration text: "Char(20)", "Integer", "Decimal(20,2)", ...
std::string ColumnTypeText(const TColumn& column);

} // namespace vardel::mapengine
