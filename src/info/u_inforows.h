#pragma once

#include "platform/db/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vardel {

// Moves the row `id` of a list one place up (`step` -1) or down (+1). `ids` are the keys of the list's
// rows of `table` in the order they are shown. The list is first numbered 1..n in that order (Nn may
// have gaps or repeats after imports and deletions), then the row trades places with its neighbour;
// all in one transaction. False, and nothing written, at either end or for a key the list lacks.
bool MoveListRow(db::TDatabase& db, const std::string& table, const std::vector<std::int64_t>& ids, std::int64_t id,
                 int step);

// Rows of the project that other rows point to by key, and the columns that point to them.
enum class TSharedRow { srLocation, srDocument, srCultural };

// Where a row of that kind is referred to, as "Table.Column" texts (for messages and tests).
std::vector<std::string> ReferringColumns(TSharedRow kind);

// Deletes the row `id` of that kind (Locations, Documents, Culturals) unless some row still refers to
// it; an empty key does nothing. Answers whether it was deleted. Runs inside the caller's transaction.
bool DeleteIfUnreferenced(db::TDatabase& db, TSharedRow kind, const db::TValue& id);

} // namespace vardel
