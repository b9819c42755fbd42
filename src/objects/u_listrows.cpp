/*
 * Shared list actions over an open dataset shown in a grid: opening and closing a list, reading
 * the keys of the current or marked rows, deleting by key, and moving marked rows one place. Grid
 * rows count from 0 while the dataset's record numbers count from 1. Moves leave the table change
 * to MoveListRow and keep their own copy of the new order.
 */
#include "objects/u_listrows.h"

#include "common/u_gridsource.h"
#include "info/u_inforows.h"

#include <algorithm>

namespace vardel {

namespace {

std::set<int> MarkedRows(const ui::TGrid& grid)
{
    // Marked rows come first; with none marked, the current row is used alone, and an empty grid
    // (current row -1) gives no rows.
    if (!grid.MarkedRows.empty()) return grid.MarkedRows;
    if (grid.CurrentRow() >= 0) return {grid.CurrentRow()};
    return {};
}

} // namespace

TListRows::TListRows() = default;
TListRows::~TListRows() = default;
TListRows::TListRows(TListRows&&) noexcept = default;
TListRows& TListRows::operator=(TListRows&&) noexcept = default;

void TListRows::Open(db::TDatabase& db, const std::string& sql, std::int64_t parent, ui::TGrid& grid,
                     std::int64_t key)
{
    // The first open creates the dataset and its grid source; later opens reopen the same dataset,
    // so the existing source keeps pointing at it.
    if (!Rows) {
        Rows = std::make_unique<db::TDataset>(db, sql, db::TParams {{"ID", db::TValue(parent)}});
        Source = std::make_unique<TDatasetGridSource>(*Rows);
    } else {
        Rows->Open(sql, {{"ID", db::TValue(parent)}});
    }
    if (key != 0) Rows->Locate("ID", db::TValue(key));
    grid.Bind(Source.get());
}

void TListRows::Close(ui::TGrid& grid)
{
    // The grid is unbound before the source is destroyed, so it does not keep a pointer to a freed
    // source.
    grid.Bind(nullptr);
    Source.reset();
    Rows.reset();
}

std::int64_t CurrentRowKey(db::TDataset* rows)
{
    if (!rows || !rows->Active() || rows->IsEmpty()) return 0;
    return rows->FieldByName("ID").AsInteger();
}

std::vector<std::int64_t> MarkedRowKeys(db::TDataset& rows, const ui::TGrid& grid)
{
    std::vector<std::int64_t> keys;
    for (const int row : MarkedRows(grid)) {
        // Positions beyond the record count are skipped; SetRecNo counts from 1, so grid row 0 is
        // record 1.
        if (row < 0 || row >= rows.RecordCount()) continue;
        rows.SetRecNo(row + 1);
        keys.push_back(rows.FieldByName("ID").AsInteger());
    }
    return keys;
}

void DeleteTableRows(db::TDatabase& db, const std::string& table, const std::vector<std::int64_t>& keys)
{
    db::TTransaction transaction(db);
    // The commit comes only after every key's delete has run.
    for (const auto key : keys) db.Execute("Delete From " + table + " Where ID = :ID", {{"ID", db::TValue(key)}});
    transaction.Commit();
}

std::set<int> MoveMarkedRows(db::TDatabase& db, const std::string& table, db::TDataset& rows, const ui::TGrid& grid,
                             int step)
{
    const std::set<int> marked = MarkedRows(grid);   // before the walk below moves the current row
    std::vector<std::int64_t> ids;
    for (rows.First(); !rows.Eof(); rows.Next()) ids.push_back(rows.FieldByName("ID").AsInteger());
    std::vector<int> order(marked.begin(), marked.end());
    // Moving down, the lowest rows are handled first. With 4 rows, rows 2 and 3 marked and step
    // +1, row 3 cannot go to 4 and stays; row 2 then finds 3 taken and stays too.
    if (step > 0) std::reverse(order.begin(), order.end());
    const int count = static_cast<int>(ids.size());
    std::set<int> placed;
    for (const int row : order) {
        const int target = row + step;
        // A row stays in place when it or its target is out of range, when its target is already
        // taken, or when MoveListRow answers false. The row's own place is then reported.
        const bool free = row >= 0 && row < count && target >= 0 && target < count && !placed.contains(target);
        if (!free || !MoveListRow(db, table, ids, ids[static_cast<size_t>(row)], step)) {
            placed.insert(row);
            continue;
        }
        // Keeps ids in the new order, so the moves of the rows handled next see the swapped
        // neighbours.
        std::swap(ids[static_cast<size_t>(row)], ids[static_cast<size_t>(target)]);
        placed.insert(target);
    }
    return placed;
}

} // namespace vardel
