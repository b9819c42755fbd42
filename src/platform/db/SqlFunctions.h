#pragma once

struct sqlite3;

namespace vardel::db {

// Gives a connection what the system's SQL expects of text beyond SQLite's ASCII rules:
// the collation kTextCollation (Unicode order, case ignored), LIKE with "%" and "_" that ignores
// case in every alphabet, the case functions UCase, LCase, upper and lower over all of
// Unicode, and as_text (the operand of Access "&"). Throws TError when SQLite refuses a registration.
void RegisterTextFunctions(sqlite3* db);

} // namespace vardel::db
