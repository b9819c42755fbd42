/*
 * Wraps one SQLite connection: a connection string is parsed into provider, file and mode, then
 * the file is checked and opened. Every SQL text passes through a translator, and both its results
 * and the prepared statements built from them are cached per connection. Translation needs the
 * column kinds of the schema, which are read when the file opens and again after any statement
 * that may change tables, as Forget detects before Execute runs it. Close drops all cached state
 * together with the handle, and Recycle refuses statements prepared on another handle.
 * TTransaction begins on construction and rolls back on destruction unless Commit ran.
 */
#include "platform/db/Database.h"

#include "platform/db/Errors.h"
#include "platform/db/SchemaUpgrade.h"
#include "platform/db/SqlFunctions.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/Statement.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>
#include <vector>

namespace vardel::db {

namespace {

// A value of a connection string: up to ";", or enclosed in quotes (a doubled quote inside stands for one).
std::string ReadValue(std::string_view text, size_t& pos)
{
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // A quoted value runs to its matching quote, with a doubled quote read as one: "a""b.db" gives
    // a"b.db. Anything after the closing quote, up to the next ';', is skipped.
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        const char quote = text[pos];
        std::string value;
        size_t at = pos + 1;
        for (;; ++at) {
            // A quote that is never closed throws rather than reading on to the end.
            if (at >= text.size()) throw TDbError::ConnectionString("Незакрытая кавычка в строке подключения: ", text);
            if (text[at] != quote) {
                value += text[at];
            } else if (at + 1 < text.size() && text[at + 1] == quote) {
                value += quote;
                ++at;
            } else {
                break;
            }
        }
        pos = text.find(';', at);
        pos = pos == std::string_view::npos ? text.size() : pos + 1;
        return value;
    }
    // An unquoted value runs to the next ';' or to the end and is trimmed; pos then lands past the
    // ';', or one past the end, which ends ParseConnectionString's loop.
    const size_t end = std::min(text.find(';', pos), text.size());
    std::string value = os::Trim(text.substr(pos, end - pos));
    pos = end + 1;
    return value;
}

std::string AccessTypeName(const std::string& declared, bool primaryKey, bool autoIncrement)
{
    // Case-insensitive, so "integer" and "LongText" map as well; any other type is answered as
    // declared.
    const std::string upper = os::UpperCase(declared);
    if (primaryKey && autoIncrement && upper == "INTEGER") return "COUNTER";
    if (upper == "LONGTEXT") return "MEMO";
    return declared;
}

// A connection being opened: closed again unless it is handed over.
class TOpening {
public:
    TOpening() = default;
    // sqlite3_close_v2 accepts null, so an empty or released TOpening closes nothing, while any
    // throw in OpenFile closes a handle that sqlite3_open_v2 left behind, even after a failed
    // open.
    ~TOpening() { sqlite3_close_v2(handle_); }
    TOpening(const TOpening&) = delete;
    TOpening& operator=(const TOpening&) = delete;
    sqlite3* Get() const { return handle_; }
    sqlite3** Out() { return &handle_; }
    void Reset(sqlite3* handle)
    {
        // The old handle is closed only after the caller has made its replacement from it, which
        // is how the memory copy replaces the file.
        sqlite3_close_v2(handle_);
        handle_ = handle;
    }
    // After Release, the caller owns the handle and the destructor leaves it open.
    sqlite3* Release() { return std::exchange(handle_, nullptr); }

private:
    sqlite3* handle_ = nullptr;
};

std::vector<std::string> Column0(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> values;
    TStatement statement(db, sql, sql);
    while (statement.Step()) values.push_back(statement.Column(0).AsString());
    return values;
}

// The kinds of the columns of every table and view; a view that no longer reads (its table is
// gone) adds nothing.
TColumnKinds ReadColumnKinds(sqlite3* db)
{
    TColumnKinds kinds;
    for (const std::string& table : Column0(
             db,
             "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND substr(name, 1, 7) <> 'sqlite_'")) {
        // A table or view whose info cannot be prepared is skipped rather than thrown, so one
        // broken view does not stop the file from opening.
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, ("PRAGMA table_info(" + SqlName(table) + ")").c_str(), -1, &statement, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(statement);
            continue;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
            // A column with no declared type is passed to IsTextType as an empty string.
            if (name) kinds.Add(table, name, IsTextType(type ? type : ""));
        }
        sqlite3_finalize(statement);
    }
    return kinds;
}

// Statements after which the tables may be other than they were: definitions, and a rollback
// that may take one back.
bool ChangesTables(const std::string& native)
{
    // The first eight characters are checked after trimming, case-insensitively, so both "rollback
    // to x" and "ROLLBACK" count.
    return ChangesNames(native) || os::UpperCase(os::Trim(native).substr(0, 8)).rfind("ROLLBACK", 0) == 0;
}

} // namespace

std::string_view OpenModeName(TOpenMode mode)
{
    switch (mode) {
    case TOpenMode::omReadWrite: return "ReadWrite";
    case TOpenMode::omReadOnly: return "Read";
    }
    // Covers a value outside the enum.
    return "ReadWrite";
}

TConnectionParams ParseConnectionString(std::string_view text)
{
    TConnectionParams params;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t equal = text.find('=', pos);
        // Text without '=' ends parsing, so "Provider=x;Data Source=a.db;junk" ignores "junk".
        if (equal == std::string_view::npos) break;
        const std::string key = os::Trim(text.substr(pos, equal - pos));
        pos = equal + 1;
        std::string value = ReadValue(text, pos);
        // Keys are compared case-insensitively and unknown keys are skipped; Mode switches to
        // read-only only for "Read", and any other value keeps read-write.
        if (os::SameText(key, "Provider")) params.Provider = std::move(value);
        else if (os::SameText(key, "Data Source")) params.DataSource = std::move(value);
        else if (os::SameText(key, "Mode") && os::SameText(value, OpenModeName(TOpenMode::omReadOnly)))
            params.Mode = TOpenMode::omReadOnly;
    }
    return params;
}

TDatabase::TDatabase(const std::string& connectionString) { Open(connectionString); }

TDatabase::~TDatabase() { Close(); }

void TDatabase::Open(const std::string& connectionString)
{
    const TConnectionParams params = ParseConnectionString(connectionString);
    // Provider and file name are checked before any disk access.
    if (!os::SameText(params.Provider, kProviderName))
        throw TDbError::Provider(params.Provider, connectionString);
    if (params.DataSource.empty())
        throw TDbError::ConnectionString("В строке подключения не указан файл базы данных: ", connectionString);
    OpenFile(params.DataSource, params.Mode);
}

void TDatabase::OpenFile(const std::filesystem::path& path, TOpenMode mode)
{
    // Any open connection is closed first, so a new file that then fails leaves the object closed.
    Close();
    std::error_code error;
    // The error_code overloads do not throw, so a path that cannot be checked reads as missing.
    if (!std::filesystem::exists(path, error)) throw TDbError::FileMissing(path);
    if (!std::filesystem::is_regular_file(path, error)) throw TDbError::NotAFile(path);
    TOpening opening;
    const int flags = mode == TOpenMode::omReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(path.c_str(), opening.Out(), flags, nullptr);
    if (rc != SQLITE_OK)
        throw TDbError::CannotOpen(path, opening.Get() ? sqlite3_errmsg(opening.Get()) : sqlite3_errstr(rc));
    // The header is read only by the first statement: that is where a foreign file shows.
    const int check = sqlite3_exec(opening.Get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (check == SQLITE_NOTADB) throw TDbError::NotSqlite(path);
    if (check != SQLITE_OK) throw TDbError::CannotOpen(path, sqlite3_errmsg(opening.Get()));
    // Waits up to five seconds for another connection's lock before reporting busy.
    sqlite3_busy_timeout(opening.Get(), 5000);
    RegisterTextFunctions(opening.Get());
    try {
        // When the schema names the module's collation, the definitions are changed in place on a
        // writable file; a read-only file is copied to memory and changed there, and query_only
        // keeps the copy as read-only as the file.
        if (NamesModuleCollation(opening.Get())) {
            if (sqlite3_db_readonly(opening.Get(), "main") == 1) {
                // The file cannot take the new definitions: a copy in memory does, and is read
                // as the file would be, read-only.
                opening.Reset(CopyToMemory(opening.Get()));
                // Functions belong to one connection, and the memory copy is a new one.
                RegisterTextFunctions(opening.Get());
                DropModuleCollation(opening.Get());
                TStatement(opening.Get(), "PRAGMA query_only = ON", "PRAGMA query_only = ON").Step();
            } else {
                DropModuleCollation(opening.Get());
            }
        }
    } catch (const TError& e) {
        // Any TError during conversion is reported as a conversion failure of this file, and
        // TOpening closes the handle.
        throw TDbError::Conversion(path, e.what());
    }
    // The handle passes to the object only after every check has passed, so a throw above leaves
    // handle_ null and file_ empty.
    kinds_ = ReadColumnKinds(opening.Get());
    kindsLoaded_ = true;
    handle_ = opening.Release();
    file_ = path;
}

void TDatabase::CreateFile(const std::filesystem::path& path)
{
    std::error_code error;
    // An existing path is refused, so no file is overwritten.
    if (std::filesystem::exists(path, error)) throw TDbError::FileExists(path);
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Writing the header makes the file a database for every reader, not only for SQLite.
    if (rc == SQLITE_OK) rc = sqlite3_exec(handle, "PRAGMA user_version = 0; VACUUM", nullptr, nullptr, nullptr);
    // The message is taken before closing, because the handle carries it; a null handle means no
    // connection was allocated, so the code's own text is used.
    const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    if (rc != SQLITE_OK) throw TDbError::CannotCreate(path, message);
}

void TDatabase::Close()
{
    // A second call does nothing, and the caches tied to the connection are emptied before the
    // handle is closed.
    if (!handle_) return;
    spelling_.Invalidate();
    kinds_.Clear();
    kindsLoaded_ = false;
    translations_.clear();
    prepared_.clear();
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
    file_.clear();
}

sqlite3* TDatabase::Handle() const
{
    // Reached through Translate and Prepare, so a closed database throws NotConnected rather than
    // handing null to SQLite.
    if (!handle_) throw TDbError::NotConnected();
    return handle_;
}

std::string TDatabase::SpellNames(const std::string& translated) { return spelling_.Apply(Handle(), translated); }

const TColumnKinds& TDatabase::Kinds()
{
    // Loaded lazily again after Forget clears kindsLoaded_.
    if (!kindsLoaded_) {
        kinds_ = ReadColumnKinds(Handle());
        kindsLoaded_ = true;
    }
    return kinds_;
}

const TTranslation& TDatabase::Translate(const std::string& sql)
{
    // The system runs a few hundred distinct texts; the cache is emptied when full.
    constexpr size_t kCachedLimit = 4096;
    // Keyed on the text as given, and the names in the result are respelt by SpellNames. The cache
    // is emptied as a whole when full, so a returned reference stays valid only until the next
    // Translate or Forget.
    if (const auto found = translations_.find(sql); found != translations_.end()) return found->second;
    TTranslation translation = TranslateSql(sql, &Kinds());
    translation.Sql = SpellNames(translation.Sql);
    if (!translation.SqlWithRowId.empty()) translation.SqlWithRowId = SpellNames(translation.SqlWithRowId);
    if (!translation.FirstTable.empty()) translation.FirstTable = SpellNames(translation.FirstTable);
    if (translations_.size() >= kCachedLimit) translations_.clear();
    return translations_.emplace(sql, std::move(translation)).first->second;
}

void TDatabase::Forget(const std::string& native)
{
    // Only statements that may change tables clear the translations and kinds; the prepared
    // statements are kept.
    if (!ChangesTables(native)) return;
    spelling_.Invalidate();
    kindsLoaded_ = false;
    translations_.clear();
}

std::string TDatabase::Native(const std::string& sql) { return Translate(sql).Sql; }

std::unique_ptr<TStatement> TDatabase::Prepare(const std::string& native, const std::string& shown)
{
    // A cached statement is taken out while in use, so two users of the same text never share one;
    // Recycle puts it back.
    if (const auto found = prepared_.find(native); found != prepared_.end() && found->second) {
        std::unique_ptr<TStatement> statement = std::move(found->second);
        prepared_.erase(found);
        statement->SetShown(shown);
        return statement;
    }
    return std::make_unique<TStatement>(Handle(), native, shown);
}

void TDatabase::Recycle(std::unique_ptr<TStatement> statement) noexcept
{
    // Statements of a connection closed or reopened since are dropped; so is a second copy
    // of a text already cached. The cache is emptied when full: the system runs a few hundred
    // distinct texts, each a great many times.
    constexpr size_t kCachedLimit = 512;
    if (!statement || !handle_ || statement->Connection() != handle_) return;
    statement->Reset();
    try {
        if (prepared_.size() >= kCachedLimit) prepared_.clear();
        // try_emplace keeps the copy already cached and lets this one be finalised with its
        // pointer.
        prepared_.try_emplace(statement->Native(), std::move(statement));
    } catch (...) {
        // not cached: it is finalised with the pointer
    }
}

std::int64_t TDatabase::Execute(const std::string& sql, const TParams& params)
{
    const std::string native = Native(sql);
    // Runs before the statement, so old translations are dropped even if the statement then fails;
    // the loop below steps every row so that row-returning statements finish.
    Forget(native);
    TCachedStatement statement(*this, native, sql);
    statement->Bind(params);
    while (statement->Step()) {
    }
    // For a statement that is not an insert, update or delete, sqlite3_changes64 still reports the
    // count of the last one that was.
    return sqlite3_changes64(handle_);
}

std::int64_t TDatabase::ExecuteInsert(const std::string& sql, const TParams& params)
{
    // Unlike Execute, this does not call Forget.
    TCachedStatement statement(*this, Native(sql), sql);
    statement->Bind(params);
    while (statement->Step()) {
    }
    // An insert that added no row, for example an INSERT … SELECT that found nothing, throws
    // instead of answering an old rowid.
    if (sqlite3_changes64(handle_) == 0) throw TDbError::NothingInserted(sql);
    return sqlite3_last_insert_rowid(handle_);
}

TValue TDatabase::Scalar(const std::string& sql, const TParams& params)
{
    TCachedStatement statement(*this, Native(sql), sql);
    statement->Bind(params);
    // No row, or no column, gives a Null TValue, which callers cannot tell apart from a Null first
    // column.
    if (!statement->Step() || statement->ColumnCount() == 0) return TValue();
    return statement->Column(0);
}

// These go through Execute, so ROLLBACK also clears the caches via ChangesTables.
void TDatabase::BeginTrans() { Execute("BEGIN"); }
void TDatabase::CommitTrans() { Execute("COMMIT"); }
void TDatabase::RollbackTrans() { Execute("ROLLBACK"); }
// Autocommit off means a BEGIN is open; a closed database answers false.
bool TDatabase::InTransaction() const { return handle_ && sqlite3_get_autocommit(handle_) == 0; }

bool TDatabase::TableExists(const std::string& table)
{
    // The name is compared under kTextCollation, the same comparison TableColumns uses.
    return Scalar("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view') AND name = :Name COLLATE " +
                      std::string(kTextCollation),
                  {{"Name", table}})
               .AsInteger() > 0;
}

std::vector<TColumnInfo> TDatabase::TableColumns(const std::string& table)
{
    TStatement lookup(Handle(),
                      "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE " +
                          std::string(kTextCollation),
                      "PRAGMA table_info(" + table + ")");
    lookup.BindValue(1, TValue(table));
    if (!lookup.Step()) return {};
    const std::string stored = lookup.Column(0).AsString();
    // The whole CREATE text is searched, so AUTOINCREMENT anywhere in it marks the table's INTEGER
    // primary key as COUNTER.
    const bool autoIncrement = os::UpperCase(lookup.Column(1).AsString()).find("AUTOINCREMENT") != std::string::npos;
    const std::string sql = "PRAGMA table_info(" + SqlName(stored) + ")";
    TStatement statement(Handle(), sql, sql);
    std::vector<TColumnInfo> columns;
    while (statement.Step()) {
        TColumnInfo column;
        // table_info columns 1, 2, 3 and 5 are the name, declared type, notnull flag and
        // primary-key position.
        column.Name = statement.Column(1).AsString();
        column.NotNull = statement.Column(3).AsInteger() != 0;
        column.PrimaryKey = statement.Column(5).AsInteger() != 0;
        column.Type = AccessTypeName(statement.Column(2).AsString(), column.PrimaryKey, autoIncrement);
        columns.push_back(std::move(column));
    }
    return columns;
}

// A BEGIN that fails throws from the constructor, so no destructor runs and nothing is rolled
// back.
TTransaction::TTransaction(TDatabase& db) : db_(db) { db_.BeginTrans(); }

TTransaction::~TTransaction()
{
    // After Commit, open_ is false and the destructor does nothing.
    if (!open_) return;
    try {
        db_.RollbackTrans();
    } catch (...) {
        // the connection is going away with its transaction; nothing was committed
    }
}

void TTransaction::Commit()
{
    db_.CommitTrans();
    // Cleared only after COMMIT succeeds, so a failed commit is still rolled back by the
    // destructor.
    open_ = false;
}

} // namespace vardel::db
