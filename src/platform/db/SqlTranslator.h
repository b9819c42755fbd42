#pragma once

#include "platform/os/Text.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vardel::db {

// A table or column name as SQLite reads it whatever it holds: in double quotes, inner ones doubled.
inline std::string SqlName(std::string_view name) { return os::Quoted(name, '"'); }

// The module's collation for text: compares and sorts without regard to case (Cyrillic
// included) in Unicode order (Latin before Cyrillic). Every connection registers it
// (SqlFunctions), and only statements use it: the translation adds it to the comparisons and
// sort terms that involve text. Table and index definitions never name it, so that any SQLite
// program (the shell, Python, DB Browser) can open the module's databases; databases whose
// definitions still name it are rebuilt without it when opened (SchemaUpgrade).
inline constexpr const char* kTextCollation = "RU_NOCASE";

// True for a declared column type that SQLite gives text affinity: one naming CHAR, CLOB or TEXT
// (TEXT(50), LONGTEXT, VARCHAR, ...).
bool IsTextType(std::string_view declared);

// What a column holds, as far as comparing it goes.
enum class TColumnKind {
    ckUnknown, // no such column
    ckText,
    ckOther,   // numbers, dates, binary data
};
std::string_view ColumnKindName(TColumnKind kind);

// The columns of a database's tables and views by kind, names compared without regard to case
// (Cyrillic included): what the translation needs to give text comparisons the collation and
// to leave the others to their indexes.
class TColumnKinds {
public:
    void Add(std::string_view table, std::string_view column, bool text);
    void Clear();
    bool HasTable(std::string_view table) const;
    // The kind of `column` in `table`.
    TColumnKind Kind(std::string_view table, std::string_view column) const;
    // The kind of `column` in any table: text when it is text in one of them.
    TColumnKind Kind(std::string_view column) const;

private:
    struct TTable {
        std::unordered_set<std::string> Text;
        std::unordered_set<std::string> Other;
    };
    std::unordered_map<std::string, TTable> tables_; // by folded table name
    TTable all_;
};

// Why the rows of a SELECT cannot be traced back to rows of one table, so cannot be changed.
enum class TRowIdLack {
    rlNone,
    rlNoBaseTable, // not a SELECT, or the first item of its From is not a table
    rlGrouped,     // Group By
    rlDistinct,
    rlCompound,    // Union, Intersect or Except
    rlNoRowId,     // the first table is a view or a table without row identifiers
};
std::string_view RowIdLackText(TRowIdLack lack);

// A statement in the Access SQL of the system, turned into SQLite.
struct TTranslation {
    std::string Sql;        // the SQLite text
    std::string FirstTable; // table of the first FROM item of a plain SELECT (empty otherwise)
    // The same SELECT with the row identifier of `firstTable` as one more column named
    // kRowIdColumn at the end, when the statement allows it (single SELECT without grouping);
    // empty otherwise.
    std::string SqlWithRowId;
    TRowIdLack RowIdLack = TRowIdLack::rlNone; // why sqlWithRowId is empty
};

inline constexpr const char* kRowIdColumn = "__vardel_rowid";

// Translates the Access SQL forms that the system writes: Top N (also in sub-queries),
// double-quoted string literals, "&" concatenation with Null as empty text, IsNull, Mid/Mid$,
// Len, UCase/LCase, band/bor, Mod, True/False, bracketed names, the column name Desc, "/" as real
// division, and the Access type names of table definitions (COUNTER, MEMO, TEXT(n)). What
// SQLite already reads the same way (IIf, Trim, Round, Like with % and _, :named parameters)
// passes unchanged. Throws TError on an unterminated literal or unbalanced parentheses.
//
// Definitions (Create, Alter) come out in plain SQLite that any SQLite program can open: no
// collation of the module (a "COLLATE RU_NOCASE" written in one is dropped) and no function of
// the module ("&" joins with ifnull(x, '') || ..., UCase and LCase become upper and lower).
//
// Text compares without regard to case at query time. Given the column kinds of the database,
// the statements that read or change rows (Select, Insert, Update, Delete) get
// "COLLATE RU_NOCASE" after the left operand of every comparison (=, <>, !=, <, >, <=, >=, In,
// Between; the left operand's collation is the one SQLite uses, and the only one In uses) that
// has a text column or a text literal next to the operator, unless the other operand is a
// column that holds no text or either operand already names a collation; and after every
// Order By and Group By term that is a text column (also by its alias or number). A column is
// looked up as SQLite resolves it: in the tables that its own level of the statement names in
// From, Join, Update or Into, then in those of the levels around it (t.Name in the table of t);
// in all tables when none of them has it. Comparisons and sort terms of other columns stay
// without the collation: it would keep SQLite from their indexes. Like is the module's own
// function and ignores case by itself; Set assignments are not comparisons. Without column
// kinds (a dataset's filter) no collation is added.
TTranslation TranslateSql(std::string_view accessSql, const TColumnKinds* kinds = nullptr);

// TranslateSql without column kinds, through a module-wide cache of recent statements.
TTranslation TranslateSqlCached(const std::string& accessSql);

} // namespace vardel::db
