#pragma once

#include <string>
#include <string_view>

namespace vardel::db {

// Collation that the translated table definitions give to text columns: text compares and
// sorts without regard to case (Cyrillic included) in Unicode order (Latin before Cyrillic).
inline constexpr const char* kTextCollation = "RU_NOCASE";

// A statement in the Access SQL of the system, turned into SQLite.
struct TTranslation {
    std::string sql;        // the SQLite text
    std::string firstTable; // table of the first FROM item of a plain SELECT (empty otherwise)
    // The same SELECT with the row identifier of `firstTable` as one more column named
    // kRowIdColumn at the end, when the statement allows it (single SELECT without grouping);
    // empty otherwise.
    std::string sqlWithRowId;
};

inline constexpr const char* kRowIdColumn = "__vardel_rowid";

// Translates the Access SQL forms that the system writes: Top N (also in sub-queries),
// double-quoted string literals, "&" concatenation with Null as empty text, IsNull, Mid/Mid$,
// Len, UCase/LCase, band/bor, Mod, True/False, bracketed names, the column name Desc, "/" as real
// division, and the Access type names of table definitions (COUNTER, MEMO, TEXT(n)). What
// SQLite already reads the same way (IIf, Trim, Round, Like with % and _, :named parameters)
// passes unchanged. Throws TError on an unterminated literal or unbalanced parentheses.
TTranslation TranslateSql(std::string_view accessSql);

// TranslateSql through a module-wide cache of recent statements.
TTranslation TranslateSqlCached(const std::string& accessSql);

} // namespace vardel::db
