#pragma once

#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Grid.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vardel {

// The row actions the editors' lists share: a list is an open dataset of one table (its rows carry
// their key in "ID"), shown in a grid whose marked rows a user picks.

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
