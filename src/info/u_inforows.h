#pragma once

#include "common/u_rowtexts.h"
#include "platform/db/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vardel {


// Rows of the project that other rows point to by key, and the columns that point to them.
enum class TSharedRow { srLocation, srDocument, srCultural };

// Where a row of that kind is referred to, as "Table.Column" texts (for messages and tests).
std::vector<std::string> ReferringColumns(TSharedRow kind);

// Deletes the row `id` of that kind (Locations, Documents, Culturals) unless some row still refers to
// it; an empty key does nothing. Answers whether it was deleted. Runs inside the caller's transaction.
bool DeleteIfUnreferenced(db::TDatabase& db, TSharedRow kind, const db::TValue& id);

} // namespace vardel
