/*
 * Keeps a map from case-folded non-Latin table and column names to their stored spelling, and
 * rewrites statements to match it. The map is filled on the first statement that contains
 * non-ASCII bytes and stays until Invalidate; ChangesNames tells the caller when a statement calls
 * for that. Apply walks the text once. It copies literals and parameters as written and respells
 * bare and double-quoted names.
 */
#include "platform/db/NameSpelling.h"
#include "platform/db/SqlTranslator.h"

#include "platform/os/Text.h"

#include <sqlite3.h>
#include <vector>

namespace vardel::db {

namespace {

// Every byte of 0x80 or above counts as a name byte, so a UTF-8 Cyrillic letter is never split out
// of a name.
bool IsNameByte(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }

bool HasNonAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return true;
    return false;
}

std::vector<std::string> Column0(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return values;
    while (sqlite3_step(statement) == SQLITE_ROW)
        if (const auto* text = sqlite3_column_text(statement, 0))
            values.emplace_back(reinterpret_cast<const char*>(text));
    sqlite3_finalize(statement);
    return values;
}

} // namespace

bool ChangesNames(const std::string& sql)
{
    // Only the first six bytes after trimming are upper-cased and checked, so a statement that
    // opens with a comment does not count.
    const std::string head = os::UpperCase(os::Trim(sql).substr(0, 6));
    return head.rfind("CREATE", 0) == 0 || head.rfind("ALTER", 0) == 0 || head.rfind("DROP", 0) == 0;
}

void TNameSpelling::Add(const std::string& name)
{
    // Latin-only names are left out, because SQLite already matches them without regard to case.
    if (!HasNonAscii(name)) return;
    const auto [it, added] = names_.emplace(os::FoldCase(name), name);
    // Once cleared, an entry stays empty, since no later spelling equals the empty string.
    if (!added && it->second != name) it->second.clear();   // two spellings: leave statements as written
}

void TNameSpelling::Load(sqlite3* db)
{
    names_.clear();
    for (const auto& table : Column0(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')")) {
        Add(table);
        for (const auto& column : Column0(db, "SELECT name FROM pragma_table_info(" + SqlName(table) + ")"))
            Add(column);
    }
    loaded_ = true;
}

std::string TNameSpelling::Apply(sqlite3* db, const std::string& sql)
{
    // A statement of pure ASCII is returned at once, without loading the names.
    if (!HasNonAscii(sql)) return sql;
    if (!loaded_) Load(db);
    if (names_.empty()) return sql;
    const auto respell = [this](const std::string& name) {
        if (!HasNonAscii(name)) return name;
        const auto it = names_.find(os::FoldCase(name));
        return it == names_.end() || it->second.empty() ? name : it->second;
    };
    std::string out;
    out.reserve(sql.size());
    for (size_t i = 0; i < sql.size();) {
        const auto c = static_cast<unsigned char>(sql[i]);
        if (c == '\'') {   // a literal, '' inside
            size_t end = i + 1;
            // A doubled quote is stepped over two bytes at a time. An unclosed literal runs to the
            // end of the text and is copied whole.
            while (end < sql.size() && !(sql[end] == '\'' && (end + 1 >= sql.size() || sql[end + 1] != '\'')))
                end += sql[end] == '\'' ? 2 : 1;
            out.append(sql, i, end + 1 - i);
            i = end + 1;
        } else if (c == '"') {   // a quoted name, "" inside
            size_t end = i + 1;
            std::string name;
            while (end < sql.size() && !(sql[end] == '"' && (end + 1 >= sql.size() || sql[end + 1] != '"'))) {
                name.push_back(sql[end]);
                // A doubled quote adds one quote to `name` and skips both bytes, so `name` holds
                // the bare name before SqlName writes it back.
                end += sql[end] == '"' ? 2 : 1;
            }
            out += SqlName(respell(name));
            i = end + 1;
        } else if (c == ':' || c == '@' || c == '$') {   // a parameter
            size_t end = i + 1;
            while (end < sql.size() && IsNameByte(static_cast<unsigned char>(sql[end]))) ++end;
            out.append(sql, i, end - i);
            i = end;
        } else if (IsNameByte(c)) {
            size_t end = i;
            while (end < sql.size() && IsNameByte(static_cast<unsigned char>(sql[end]))) ++end;
            out += respell(sql.substr(i, end - i));
            i = end;
        } else {
            out.push_back(sql[i++]);
        }
    }
    return out;
}

} // namespace vardel::db
