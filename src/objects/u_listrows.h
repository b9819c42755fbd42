#pragma once

#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Grid.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vardel {

class TDatasetGridSource;

// The row actions the editors' lists share: a list is an open dataset of one table (its rows carry
// their key in "ID"), shown in a grid whose marked rows a user picks.

// The rows of one list of a window and the source its grid shows them through.
struct TListRows {
    TListRows();
    ~TListRows();
    TListRows(TListRows&&) noexcept;
    TListRows& operator=(TListRows&&) noexcept;

    // Opens `sql` (again) with the parent key as :ID, on the row `key` when it is given, and shows the rows
    // in `grid`.
    void Open(db::TDatabase& db, const std::string& sql, std::int64_t parent, ui::TGrid& grid, std::int64_t key = 0);
    // Unbinds the grid and closes the rows.
    void Close(ui::TGrid& grid);

    std::unique_ptr<db::TDataset> Rows;
    std::unique_ptr<TDatasetGridSource> Source;
};

// The key of the current row; 0 for an empty or closed list.
std::int64_t CurrentRowKey(db::TDataset* rows);
// The keys of the marked rows, or of the current one when none is marked.
std::vector<std::int64_t> MarkedRowKeys(db::TDataset& rows, const ui::TGrid& grid);
// Deletes the rows `keys` of `table` in one transaction.
void DeleteTableRows(db::TDatabase& db, const std::string& table, const std::vector<std::int64_t>& keys);
// Moves each marked row (or the current one) a place up (-1) or down (+1) by its Nn; a row at the end,
// or behind one that could not move, stays. Answers the rows' new places, to be marked again.
std::set<int> MoveMarkedRows(db::TDatabase& db, const std::string& table, db::TDataset& rows, const ui::TGrid& grid,
                             int step);

} // namespace vardel
