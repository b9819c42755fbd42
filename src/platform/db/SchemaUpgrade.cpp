/*
 * Removes the collation named kTextCollation from the stored definitions of a SQLite database, and
 * copies a connection into memory. A small lexer splits definition text into blanks, words, quoted
 * names, literals and other bytes; WithoutModuleCollation uses it to cut each COLLATE clause that
 * names that collation. DropModuleCollation turns foreign keys off, opens an immediate transaction
 * and runs Convert. Convert drops triggers and views, rebuilds the affected tables under a scratch
 * name, and then replays indexes, triggers and views from their revised text. Any failure,
 * including a change in foreign key violations, rolls the whole conversion back.
 */
#include "platform/db/SchemaUpgrade.h"

#include "platform/db/SqlTranslator.h"
#include "platform/db/Statement.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <vector>

namespace vardel::db {

namespace {

// ---- the text of a stored definition -----------------------------------------------------

enum class TTokenKind { tkBlank, tkWord, tkQuotedName, tkLiteral, tkOther };

// Begin and End are byte offsets into the scanned text; End is one past the last byte.
struct TToken {
    TTokenKind Kind;
    size_t Begin;
    size_t End;
};

// Digits count as word bytes, so numbers also come out as tkWord tokens. Bytes of 0x80 and above
// keep UTF-8 names whole.
bool IsWordByte(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Where the quoted text that opens at `pos` with `close` ends (a doubled quote stays inside).
size_t QuotedEnd(std::string_view sql, size_t pos, char close)
{
    // Returns one past the closing quote. For 'a''b' at position 0, the doubled quote at positions
    // 2 and 3 is skipped and 6 is returned. A ']' has no doubled form, and an unclosed quote runs
    // to the end of the text.
    for (size_t i = pos + 1; i < sql.size(); ++i) {
        if (sql[i] != close) continue;
        if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return sql.size();
}

// SQLite's own lexical rules, as far as finding names and keywords needs them.
std::vector<TToken> Scan(std::string_view sql)
{
    std::vector<TToken> tokens;
    // Every byte ends up in exactly one token, so the tokens cover the text end to end and their
    // offsets can be used to splice it. An unrecognised byte becomes a one-byte tkOther token.
    for (size_t pos = 0; pos < sql.size();) {
        const auto c = static_cast<unsigned char>(sql[pos]);
        size_t end = pos + 1;
        TTokenKind kind = TTokenKind::tkOther;
        if (std::isspace(c)) {
            while (end < sql.size() && std::isspace(static_cast<unsigned char>(sql[end]))) ++end;
            kind = TTokenKind::tkBlank;
        } else if (sql.substr(pos, 2) == "--") {
            // A line comment stops before its newline, which then becomes a blank of its own. With
            // no newline, min clamps npos to the end of the text.
            end = std::min(sql.find('\n', pos), sql.size());
            kind = TTokenKind::tkBlank;
        } else if (sql.substr(pos, 2) == "/*") {
            const size_t close = sql.find("*/", pos + 2);
            end = close == std::string_view::npos ? sql.size() : close + 2;
            kind = TTokenKind::tkBlank;
        } else if (c == '\'') {
            end = QuotedEnd(sql, pos, '\'');
            kind = TTokenKind::tkLiteral;
        } else if (c == '"' || c == '`' || c == '[') {
            end = QuotedEnd(sql, pos, c == '[' ? ']' : static_cast<char>(c));
            kind = TTokenKind::tkQuotedName;
        } else if (IsWordByte(c)) {
            while (end < sql.size() && IsWordByte(static_cast<unsigned char>(sql[end]))) ++end;
            kind = TTokenKind::tkWord;
        }
        tokens.push_back({kind, pos, end});
        pos = end;
    }
    return tokens;
}

// The name a word or quoted-name token stands for.
std::string NameOf(std::string_view sql, const TToken& token)
{
    const std::string_view text = sql.substr(token.Begin, token.End - token.Begin);
    if (token.Kind != TTokenKind::tkQuotedName || text.size() < 2) return std::string(text);
    const char quote = text.front() == '[' ? ']' : text.front();
    std::string name;
    // Strips the outer quotes and collapses each doubled quote, so "a""b" gives a"b. Word tokens
    // come back unchanged.
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        name += text[i];
        if (text[i] == quote && i + 2 < text.size() && text[i + 1] == quote) ++i;
    }
    return name;
}

bool SameAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsName(const TToken& token) { return token.Kind == TTokenKind::tkWord || token.Kind == TTokenKind::tkQuotedName; }

// The index of the next token after `i` that is not blank; tokens.size() when none.
size_t NextSolid(const std::vector<TToken>& tokens, size_t i)
{
    // Starting from static_cast<size_t>(-1), the increment wraps to 0; TableNameToken relies on
    // this to find the first solid token.
    for (++i; i < tokens.size() && tokens[i].Kind == TTokenKind::tkBlank; ++i) {
    }
    return i;
}

// The token of the name that "CREATE TABLE" is followed by in a stored definition.
TToken TableNameToken(std::string_view sql)
{
    const std::vector<TToken> tokens = Scan(sql);
    size_t i = NextSolid(tokens, static_cast<size_t>(-1)); // CREATE
    i = NextSolid(tokens, i);                               // TABLE
    // The third solid token is taken as the name. Anything else in that place throws, which stops
    // the conversion.
    i = NextSolid(tokens, i);
    if (i >= tokens.size() || !IsName(tokens[i]))
        throw TError("Не удалось прочитать имя таблицы в описании: " + std::string(sql));
    return tokens[i];
}

// ---- statements on the raw connection ----------------------------------------------------

using TRow = std::vector<std::string>;

std::vector<TRow> Rows(sqlite3* db, const std::string& sql, const std::vector<TValue>& params = {})
{
    // Parameters bind to ?1, ?2 and onward in order. Every column is read back through AsString,
    // so each row holds plain text.
    TStatement statement(db, sql, sql);
    for (size_t i = 0; i < params.size(); ++i) statement.BindValue(static_cast<int>(i + 1), params[i]);
    std::vector<TRow> rows;
    while (statement.Step()) {
        TRow row;
        for (int c = 0; c < statement.ColumnCount(); ++c) row.push_back(statement.Column(c).AsString());
        rows.push_back(std::move(row));
    }
    return rows;
}

void Run(sqlite3* db, const std::string& sql, const std::vector<TValue>& params = {}) { Rows(db, sql, params); }

bool Prepares(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    // Used only as a probe: the statement is never stepped. A failed prepare leaves `statement`
    // null, which sqlite3_finalize accepts.
    sqlite3_finalize(statement);
    return rc == SQLITE_OK;
}

struct TDefinition {
    std::string Type;
    std::string Name;
    std::string Table;
    std::string Sql;
};

std::vector<TDefinition> Definitions(sqlite3* db)
{
    std::vector<TDefinition> definitions;
    // Internal sqlite_ objects and entries without SQL text are skipped. ORDER BY rowid keeps the
    // order in which the definitions were stored, and the replay in Convert follows that order.
    for (TRow& row : Rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                              "substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid"))
        definitions.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2]), std::move(row[3])});
    return definitions;
}

bool NamesCollation(const std::string& sql) { return WithoutModuleCollation(sql) != sql; }

// A table of rows of its own; a virtual table keeps its rows elsewhere and has no column types.
bool IsOrdinaryTable(const TDefinition& d)
{
    return d.Type == "table" && os::UpperCase(d.Sql.substr(0, 14)) != "CREATE VIRTUAL";
}

std::vector<TRow> BrokenLinks(sqlite3* db)
{
    std::vector<TRow> rows = Rows(db, "PRAGMA foreign_key_check");
    // Sorted so that the lists taken before and after the conversion compare equal whatever order
    // SQLite reports them in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Foreign keys off for the conversion, as they were afterwards. SQLite ignores the pragma inside
// a transaction, so this comes before BEGIN and goes after COMMIT or ROLLBACK.
class TForeignKeysOff {
public:
    explicit TForeignKeysOff(sqlite3* db) : db_(db)
    {
        const std::vector<TRow> rows = Rows(db_, "PRAGMA foreign_keys");
        wasOn_ = !rows.empty() && rows.front().front() == "1";
        if (wasOn_) Run(db_, "PRAGMA foreign_keys = OFF");
    }
    ~TForeignKeysOff()
    {
        // The result is ignored because a destructor must not throw.
        if (wasOn_) sqlite3_exec(db_, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    }
    TForeignKeysOff(const TForeignKeysOff&) = delete;
    TForeignKeysOff& operator=(const TForeignKeysOff&) = delete;

private:
    sqlite3* db_;
    bool wasOn_ = false;
};

// The name under which the row identifier of `table` can be selected; "" for a table without
// row identifiers.
std::string RowIdName(sqlite3* db, const std::string& table, const std::vector<std::string>& columns)
{
    // A column named rowid, _rowid_ or oid hides that alias, so the next alias is tried. A table
    // whose three prepares all fail gets an empty name.
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        const bool shadowed =
            std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return SameAscii(c, name); });
        if (!shadowed && Prepares(db, std::string("SELECT ") + name + " FROM " + SqlName(table))) return name;
    }
    return {};
}

void RebuildTable(sqlite3* db, const TDefinition& table)
{
    static const std::string kRebuilt = "__vardel_rebuilt";
    const std::string revised = WithoutModuleCollation(table.Sql);
    const TToken name = TableNameToken(revised);
    // The revised definition is run with only its name token replaced by the scratch name, so
    // constraints and defaults are kept as written.
    Run(db, revised.substr(0, name.Begin) + SqlName(kRebuilt) + revised.substr(name.End));

    // Ordinary columns only: generated ones are computed again by the new table.
    std::vector<std::string> columns;
    for (const TRow& row : Rows(db, "SELECT name FROM pragma_table_xinfo(?1) WHERE hidden = 0", {TValue(table.Name)}))
        columns.push_back(row[0]);
    // When there is a row identifier, it leads the list so that rows keep their keys. For columns
    // a and b the list is rowid followed by a and b, each written by SqlName.
    std::string list = RowIdName(db, table.Name, columns);
    for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + SqlName(column);
    Run(db, "INSERT INTO " + SqlName(kRebuilt) + " (" + list + ") SELECT " + list + " FROM " + SqlName(table.Name));

    // Dropping the table drops its AUTOINCREMENT sequence, which may be past the largest key.
    const bool sequences = !Rows(db, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'").empty();
    const std::vector<TRow> sequence =
        sequences ? Rows(db, "SELECT seq FROM sqlite_sequence WHERE name = ?1", {TValue(table.Name)})
                  : std::vector<TRow>();
    Run(db, "DROP TABLE " + SqlName(table.Name));
    Run(db, "ALTER TABLE " + SqlName(kRebuilt) + " RENAME TO " + SqlName(table.Name));
    if (sequence.empty()) return;
    // The saved value was read back as text, so it is parsed before being written again as an
    // integer.
    const TValue seq(static_cast<long long>(std::stoll(sequence.front().front())));
    // Deleting first leaves exactly one row for the table, whatever the copy and the rename put
    // there.
    Run(db, "DELETE FROM sqlite_sequence WHERE name = ?1", {TValue(table.Name)});
    Run(db, "INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)", {TValue(table.Name), seq});
}

void Convert(sqlite3* db)
{
    // Violations present before the conversion are recorded, so only new ones count as a failure.
    const std::vector<TRow> brokenBefore = BrokenLinks(db);
    const std::vector<TDefinition> definitions = Definitions(db);
    std::unordered_set<std::string> rebuilt; // folded names of the tables made again
    for (const TDefinition& d : definitions)
        if (IsOrdinaryTable(d) && NamesCollation(d.Sql)) rebuilt.insert(os::FoldCase(d.Name));
    const auto ofRebuilt = [&](const TDefinition& d) { return rebuilt.count(os::FoldCase(d.Table)) > 0; };

    // Renaming a table checks every trigger and view against the tables: they go first and
    // come back last, as they were written.
    for (auto it = definitions.rbegin(); it != definitions.rend(); ++it)
        if (it->Type == "trigger" || it->Type == "view")
            Run(db, "DROP " + os::UpperCase(it->Type) + " " + SqlName(it->Name));
    // Indexes of rebuilt tables disappear with DROP TABLE. Other indexes that name the collation
    // are dropped here so they can be made again.
    for (const TDefinition& d : definitions)
        if (d.Type == "index" && !ofRebuilt(d) && NamesCollation(d.Sql)) Run(db, "DROP INDEX " + SqlName(d.Name));
    for (const TDefinition& d : definitions)
        if (IsOrdinaryTable(d) && rebuilt.count(os::FoldCase(d.Name))) RebuildTable(db, d);
    // Recreated from the revised text once every table is back, both for rebuilt tables and for
    // any other index that named the collation.
    for (const TDefinition& d : definitions)
        if (d.Type == "index" && (ofRebuilt(d) || NamesCollation(d.Sql))) Run(db, WithoutModuleCollation(d.Sql));
    for (const TDefinition& d : definitions)
        if (d.Type == "trigger" || d.Type == "view") Run(db, WithoutModuleCollation(d.Sql));

    // The throw reaches DropModuleCollation, which rolls everything back.
    if (BrokenLinks(db) != brokenBefore)
        throw TError("после перестройки таблиц нарушены связи между ними (PRAGMA foreign_key_check).");
}

} // namespace

// Cuts each COLLATE keyword whose next solid token names kTextCollation, ignoring ASCII case. The
// blanks and comments before the keyword and between it and the name go too. For a TEXT COLLATE
// followed by that name and then ", b", the result is a TEXT, b. Other collations stay.
std::string WithoutModuleCollation(std::string_view sql)
{
    const std::vector<TToken> tokens = Scan(sql);
    std::string out;
    size_t copied = 0;
    size_t lastSolidEnd = 0; // where the text before "COLLATE" ends, its blanks not included
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TToken& token = tokens[i];
        if (token.Kind == TTokenKind::tkBlank) continue;
        const size_t next = NextSolid(tokens, i);
        const bool collate =
            token.Kind == TTokenKind::tkWord && SameAscii(sql.substr(token.Begin, token.End - token.Begin), "collate");
        if (collate && next < tokens.size() && IsName(tokens[next]) &&
            SameAscii(NameOf(sql, tokens[next]), kTextCollation)) {
            // Copies up to the end of the last solid token before COLLATE, then resumes right
            // after the collation name.
            out.append(sql.substr(copied, lastSolidEnd - copied));
            copied = tokens[next].End;
            i = next;
            lastSolidEnd = copied;
            continue;
        }
        lastSolidEnd = token.End;
    }
    out.append(sql.substr(copied));
    return out;
}

bool NamesModuleCollation(sqlite3* db)
{
    // instr over upper(sql) selects candidate rows. NamesCollation then decides on tokens, so the
    // name inside a literal or a comment does not count.
    for (const TRow& row : Rows(db, "SELECT sql FROM sqlite_master WHERE instr(upper(sql), ?1) > 0",
                                {TValue(std::string(kTextCollation))}))
        if (NamesCollation(row.front())) return true;
    return false;
}

void DropModuleCollation(sqlite3* db)
{
    // Declared before BEGIN, so its destructor turns foreign keys back on only after COMMIT or
    // ROLLBACK has run.
    TForeignKeysOff foreignKeys(db);
    // IMMEDIATE takes the write lock at the start, so no other writer can get in between the reads
    // and the rebuild.
    Run(db, "BEGIN IMMEDIATE");
    try {
        Convert(db);
        Run(db, "COMMIT");
    } catch (...) {
        // ROLLBACK runs through sqlite3_exec with its result ignored, so the exception that is
        // rethrown is the one that caused the failure.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

sqlite3* CopyToMemory(sqlite3* db)
{
    sqlite3_int64 size = 0;
    // With no flags, sqlite3_serialize returns a newly allocated buffer holding the main database,
    // or null on failure.
    unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
    if (!data) throw TError(std::string("не удалось прочитать базу данных в память: ") + sqlite3_errmsg(db));
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(":memory:", &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // With FREEONCLOSE the in-memory connection takes over the buffer; if opening fails, the
    // buffer is freed here instead. The caller owns the returned connection and must close it.
    if (rc == SQLITE_OK)
        rc = sqlite3_deserialize(copy, "main", data, size, size,
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    else
        sqlite3_free(data);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, so that handle's message is
        // preferred and the handle is then closed. sqlite3_close_v2 accepts null.
        const std::string message = copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc);
        sqlite3_close_v2(copy);
        throw TError("не удалось прочитать базу данных в память: " + message);
    }
    return copy;
}

} // namespace vardel::db
