#pragma once

#include "platform/db/Database.h"
#include "platform/db/Dataset.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vardel {

// The date a field holds (a "yyyy-mm-dd[ hh:nn:ss]" or "dd.mm.yyyy" text, or a day number counted
// from 1899-12-30); nullopt when it is empty or not a date.
std::optional<std::chrono::year_month_day> FieldDate(const db::TField& field);

// A text as a stored value: trimmed, and Null when nothing is left.
db::TValue TextOrNull(const std::string& text);

// The value a user's `text` gives the column of `field`: Null for a blank text, a number for a numeric
// column (an integer column takes a whole number, a real one "." or "," as the separator), the trimmed
// text otherwise. A text a numeric column cannot take is refused naming `label` and the text.
db::TValue TypedValue(const db::TField& field, const std::string& text, const std::string& label);

// One greater than the largest `Nn` of the program's table `table`: 1 for an empty table (Max of no
// rows is Null, counted as 0).
std::int64_t NextNn(db::TDatabase& db, const std::string& table);

// Moves the row `id` of a list one place up (`step` -1) or down (+1). `ids` are the keys of the list's
// rows of `table` in the order they are shown. The list is first numbered 1..n in that order (Nn may
// have gaps or repeats after imports and deletions), then the row trades places with its neighbour;
// all in one transaction. False, and nothing written, at either end or for a key the list lacks.
bool MoveListRow(db::TDatabase& db, const std::string& table, const std::vector<std::int64_t>& ids, std::int64_t id,
                 int step);

// A date as the project stores it ("yyyy-mm-dd"), Null for none: what FieldDate reads back.
db::TValue StoredDate(const std::optional<std::chrono::year_month_day>& date);

// Until the location editor is installed an address is kept as its text: a new "Locations" row whose
// free description is `text`, in the Russian Federation and the plan's subject (`SRF` of the TP row),
// which the registry's address needs. Answers the row's key.
std::int64_t InsertAddressText(db::TDatabase& prj, const std::string& text);

// The one-line text of the address "Locations" row `locationId` of the project ("" when there is
// none): its free description when it has one, otherwise its elements from the country down,
// separated by ", " (region names from "dRegionSRF" of the reference database).
std::string LocationText(db::TDatabase& prj, db::TDatabase& ref, const std::string& locationId);

} // namespace vardel
