#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace vardel::db {

// Databases written before text comparison moved to query time declare their text columns (and
// indexes made on them with an explicit collation) "COLLATE RU_NOCASE": a collation that only
// this module registers, so the SQLite shell, Python or DB Browser refuse to read those tables
// ("no such collation sequence"). These functions bring such a database up to date.

// True when a definition in the schema of `db` names kTextCollation.
bool NamesModuleCollation(sqlite3* db);

// Rebuilds every table whose definition names the collation without it, by SQLite's documented
// procedure for table changes: with foreign keys off and in one transaction, a new table of the
// revised definition takes every row (row identifiers, BLOBs and the AUTOINCREMENT sequence
// kept), the old table is dropped and the new one takes its name; the indexes, triggers and
// views are made again from their definitions, also without the collation, and
// foreign_key_check must find nothing it did not find before. `db` needs the collation
// registered. Throws TError with the reason; the database is unchanged then.
void DropModuleCollation(sqlite3* db);

// A copy of the main database of `db` in memory, writable, with nothing registered on it: for a
// read-only file that must be converted. Throws TError when SQLite cannot copy it.
sqlite3* CopyToMemory(sqlite3* db);

// `sql` (a definition as SQLite stores it) without "COLLATE RU_NOCASE" wherever it is written
// outside literals, quoted names and comments; the rest of the text is kept as it stands.
std::string WithoutModuleCollation(std::string_view sql);

} // namespace vardel::db
