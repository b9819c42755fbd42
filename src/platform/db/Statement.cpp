/*
 * Wraps one prepared SQLite statement and reports every failure as a TDbError that shows the
 * caller's text, not the SQLite text. The constructor compiles the text and rejects empty or
 * multi-statement input. Bind fills parameters by name or position, Step walks the rows and Column
 * reads the current row into TValue. Columns caches result column details until SQLite recompiles
 * the statement. Reset clears both the position and the bindings, so Bind must run again before
 * the next Step.
 */
#include "platform/db/Statement.h"

#include "platform/db/Errors.h"
#include "platform/os/Text.h"

#include <sqlite3.h>

#include <cctype>

namespace vardel::db {

void ThrowDbError(sqlite3* db, const std::string& shownText)
{
    // Without a connection there is no SQLite message to ask for, so fixed text stands in.
    throw TDbError::Statement(db ? sqlite3_errmsg(db) : "нет соединения", shownText);
}

TStatement::TStatement(sqlite3* db, const std::string& sqliteText, std::string shownText)
    : db_(db), native_(sqliteText), shown_(std::move(shownText))
{
    if (!db_) throw TDbError::NotConnected(shown_);
    const char* tail = nullptr;
    // prepare_v2 compiles only the first statement; tail points just past it.
    if (sqlite3_prepare_v2(db_, sqliteText.c_str(), static_cast<int>(sqliteText.size()), &stmt_, &tail) != SQLITE_OK)
        Fail();
    // A successful prepare leaves stmt_ null when the text holds only whitespace or comments.
    if (!stmt_) throw TDbError::EmptyStatement(shown_);
    // Only semicolons and whitespace may follow the first statement; anything else, including a
    // trailing comment, counts as a second statement.
    for (; tail && *tail; ++tail) {
        if (*tail == ';' || std::isspace(static_cast<unsigned char>(*tail))) continue;
        sqlite3_finalize(stmt_); // the destructor does not run for a constructor that throws
        throw TDbError::SeveralStatements(shown_);
    }
}

TStatement::~TStatement() { sqlite3_finalize(stmt_); }

void TStatement::Fail() const { ThrowDbError(db_, shown_); }

void TStatement::BindValue(int index, const TValue& value)
{
    struct TVisitor {
        sqlite3_stmt* Stmt;
        int Index;
        int operator()(std::monostate) const { return sqlite3_bind_null(Stmt, Index); }
        int operator()(std::int64_t v) const { return sqlite3_bind_int64(Stmt, Index, v); }
        int operator()(double v) const { return sqlite3_bind_double(Stmt, Index, v); }
        int operator()(const std::string& v) const
        {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so `v` may go away after the call.
            return sqlite3_bind_text64(Stmt, Index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        int operator()(const TBlob& v) const
        {
            // An empty blob is bound as a zero-length blob so that it stays distinct from Null.
            return v.empty() ? sqlite3_bind_zeroblob(Stmt, Index, 0)
                             : sqlite3_bind_blob64(Stmt, Index, v.data(), v.size(), SQLITE_TRANSIENT);
        }
    };
    if (std::visit(TVisitor {stmt_, index}, value.Data()) != SQLITE_OK) Fail();
}

void TStatement::Bind(const TParams& params)
{
    // Named parameters are matched by name without regard to case, and the first match wins.
    // Nameless ones (? and ?NNN) take params by position, so the third slot takes params[2].
    const int count = ParameterCount();
    for (int i = 1; i <= count; ++i) {
        const std::string name = ParameterName(i);
        const TParam* found = nullptr;
        if (name.empty()) {
            if (static_cast<size_t>(i) <= params.size()) found = &params[static_cast<size_t>(i - 1)];
        } else {
            for (const TParam& param : params)
                if (os::SameText(param.Name, name)) {
                    found = &param;
                    break;
                }
        }
        if (!found) throw TDbError::ParameterMissing(name.empty() ? std::to_string(i) : name, "Запрос", shown_);
        BindValue(i, found->Value);
    }
}

bool TStatement::Step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Fail always throws, so control never leaves without a value.
    Fail();
}

void TStatement::Reset()
{
    // reset keeps the bound values; clear_bindings sets them all to Null.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int TStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

TValue TStatement::Column(int index) const
{
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return TValue(static_cast<long long>(sqlite3_column_int64(stmt_, index)));
    case SQLITE_FLOAT: return TValue(sqlite3_column_double(stmt_, index));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return TValue(std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, index))));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
        return TValue(TBlob(data, data + sqlite3_column_bytes(stmt_, index)));
    }
    default: return TValue();
    }
}

namespace {
std::string OrEmpty(const char* text) { return text ? text : ""; }
} // namespace

TResultColumns TStatement::Columns()
{
    // This counter grows each time SQLite recompiles the statement after a schema change, which
    // can change names and types, so a changed count rebuilds the cache.
    const int preparation = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (columns_ && preparation == columnsPreparation_) return columns_;
    auto columns = std::make_shared<std::vector<TResultColumn>>(static_cast<size_t>(ColumnCount()));
    for (int i = 0; i < ColumnCount(); ++i) {
        TResultColumn& column = (*columns)[static_cast<size_t>(i)];
        column.Name = OrEmpty(sqlite3_column_name(stmt_, i));
        column.Folded = os::FoldCase(column.Name);
        column.Table = OrEmpty(sqlite3_column_table_name(stmt_, i));
        column.Origin = OrEmpty(sqlite3_column_origin_name(stmt_, i));
        column.DeclType = OrEmpty(sqlite3_column_decltype(stmt_, i));
    }
    columns_ = std::move(columns);
    columnsPreparation_ = preparation;
    return columns_;
}

int TStatement::ParameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

std::string TStatement::ParameterName(int index) const
{
    const char* name = sqlite3_bind_parameter_name(stmt_, index);
    // SQLite returns the name with its prefix (":a"), so the first character is dropped; "?NNN"
    // names count as nameless.
    if (!name || name[0] == '?') return {};
    return name + 1;
}

} // namespace vardel::db
