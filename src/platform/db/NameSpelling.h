#pragma once

#include <string>
#include <unordered_map>

struct sqlite3;

namespace vardel::db {

// SQLite matches table and column names without regard to case for Latin letters only; the
// system's statements write Cyrillic names in whatever case (КИ_Организация_адрес for the column
// КИ_Организация_Адрес). This keeps the stored spelling of a database's non-Latin names and
// respells the names of a statement to it.
class TNameSpelling {
public:
    // `sql` (SQLite text) with every non-Latin name that matches a stored one without regard to case
    // spelled as stored. Literals and parameters are left alone.
    std::string Apply(sqlite3* db, const std::string& sql);
    // The stored names changed (a table was made, altered or dropped).
    void Invalidate() { loaded_ = false; }

private:
    void Load(sqlite3* db);
    void Add(const std::string& name);

    bool loaded_ = false;
    std::unordered_map<std::string, std::string> names_;   // folded -> stored; "" when ambiguous
};

// True for statements that change the stored names (CREATE, ALTER, DROP).
bool ChangesNames(const std::string& sql);

} // namespace vardel::db
