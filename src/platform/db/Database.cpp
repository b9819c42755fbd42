#include "platform/db/Database.h"

#include "platform/db/SqlFunctions.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/Statement.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <sqlite3.h>

#include <system_error>

namespace vardel::db {

namespace {

std::string Quoted(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + '"';
}

// A value of a connection string: up to ";", or enclosed in quotes.
std::string ReadValue(std::string_view text, size_t& pos)
{
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        const char quote = text[pos];
        const size_t close = text.find(quote, pos + 1);
        if (close == std::string_view::npos)
            throw TError("Незакрытая кавычка в строке подключения: " + std::string(text));
        std::string value(text.substr(pos + 1, close - pos - 1));
        pos = text.find(';', close);
        pos = pos == std::string_view::npos ? text.size() : pos + 1;
        return value;
    }
    const size_t end = std::min(text.find(';', pos), text.size());
    std::string value = os::Trim(text.substr(pos, end - pos));
    pos = end + 1;
    return value;
}

std::string AccessTypeName(const std::string& declared, bool primaryKey, bool autoIncrement)
{
    const std::string upper = os::UpperCase(declared);
    if (primaryKey && autoIncrement && upper == "INTEGER") return "COUNTER";
    if (upper == "LONGTEXT") return "MEMO";
    return declared;
}

} // namespace

TConnectionParams ParseConnectionString(std::string_view text)
{
    TConnectionParams params;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t equal = text.find('=', pos);
        if (equal == std::string_view::npos) break;
        const std::string key = os::Trim(text.substr(pos, equal - pos));
        pos = equal + 1;
        std::string value = ReadValue(text, pos);
        if (os::SameText(key, "Provider")) params.provider = std::move(value);
        else if (os::SameText(key, "Data Source")) params.dataSource = std::move(value);
    }
    return params;
}

TDatabase::TDatabase(const std::string& connectionString) { Open(connectionString); }

TDatabase::~TDatabase() { Close(); }

void TDatabase::Open(const std::string& connectionString)
{
    const TConnectionParams params = ParseConnectionString(connectionString);
    if (!os::SameText(params.provider, kProviderName))
        throw TError("Поставщик данных \"" + params.provider + "\" не поддерживается (строка подключения: " +
                     connectionString + ").");
    if (params.dataSource.empty())
        throw TError("В строке подключения не указан файл базы данных: " + connectionString);
    OpenFile(params.dataSource);
}

void TDatabase::OpenFile(const std::filesystem::path& path)
{
    Close();
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw TError("Файл базы данных \"" + path.string() + "\" не найден.");
    if (!std::filesystem::is_regular_file(path, error))
        throw TError("\"" + path.string() + "\" не является файлом базы данных.");
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close_v2(handle);
        throw TError("Не удалось открыть базу данных \"" + path.string() + "\": " + message);
    }
    // The header is read only by the first statement: that is where a foreign file shows.
    const int check = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(handle);
        sqlite3_close_v2(handle);
        if (check == SQLITE_NOTADB) throw TError("Файл \"" + path.string() + "\" не является базой данных SQLite.");
        throw TError("Не удалось открыть базу данных \"" + path.string() + "\": " + message);
    }
    sqlite3_busy_timeout(handle, 5000);
    try {
        RegisterTextFunctions(handle);
    } catch (...) {
        sqlite3_close_v2(handle);
        throw;
    }
    handle_ = handle;
    file_ = path;
}

void TDatabase::CreateFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::exists(path, error)) throw TError("Файл \"" + path.string() + "\" уже существует.");
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Writing the header makes the file a database for every reader, not only for SQLite.
    if (rc == SQLITE_OK) rc = sqlite3_exec(handle, "PRAGMA user_version = 0; VACUUM", nullptr, nullptr, nullptr);
    const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    if (rc != SQLITE_OK) throw TError("Не удалось создать базу данных \"" + path.string() + "\": " + message);
}

void TDatabase::Close()
{
    if (!handle_) return;
    spelling_.Invalidate();
    prepared_.clear();
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
    file_.clear();
}

sqlite3* TDatabase::Handle() const
{
    if (!handle_) throw TError("Соединение с базой данных не открыто.");
    return handle_;
}

std::string TDatabase::SpellNames(const std::string& translated) { return spelling_.Apply(Handle(), translated); }

std::string TDatabase::Native(const std::string& sql) { return SpellNames(TranslateSqlCached(sql).sql); }

std::unique_ptr<TStatement> TDatabase::Prepare(const std::string& native, const std::string& shown)
{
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
        prepared_.try_emplace(statement->Native(), std::move(statement));
    } catch (...) {
        // not cached: it is finalised with the pointer
    }
}

std::int64_t TDatabase::Execute(const std::string& sql, const TParams& params)
{
    const std::string native = Native(sql);
    if (ChangesNames(native)) spelling_.Invalidate();
    TCachedStatement statement(*this, native, sql);
    statement->Bind(params);
    while (statement->Step()) {
    }
    return sqlite3_changes64(handle_);
}

std::int64_t TDatabase::ExecuteInsert(const std::string& sql, const TParams& params)
{
    TCachedStatement statement(*this, Native(sql), sql);
    statement->Bind(params);
    while (statement->Step()) {
    }
    if (sqlite3_changes64(handle_) == 0) throw TError("Запрос не добавил ни одной строки.\nЗапрос: " + sql);
    return sqlite3_last_insert_rowid(handle_);
}

TValue TDatabase::Scalar(const std::string& sql, const TParams& params)
{
    TCachedStatement statement(*this, Native(sql), sql);
    statement->Bind(params);
    if (!statement->Step() || statement->ColumnCount() == 0) return TValue();
    return statement->Column(0);
}

void TDatabase::BeginTrans() { Execute("BEGIN"); }
void TDatabase::CommitTrans() { Execute("COMMIT"); }
void TDatabase::RollbackTrans() { Execute("ROLLBACK"); }
bool TDatabase::InTransaction() const { return handle_ && sqlite3_get_autocommit(handle_) == 0; }

bool TDatabase::TableExists(const std::string& table)
{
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
    const bool autoIncrement = os::UpperCase(lookup.Column(1).AsString()).find("AUTOINCREMENT") != std::string::npos;
    const std::string sql = "PRAGMA table_info(" + Quoted(stored) + ")";
    TStatement statement(Handle(), sql, sql);
    std::vector<TColumnInfo> columns;
    while (statement.Step()) {
        TColumnInfo column;
        column.name = statement.Column(1).AsString();
        column.notNull = statement.Column(3).AsInteger() != 0;
        column.primaryKey = statement.Column(5).AsInteger() != 0;
        column.type = AccessTypeName(statement.Column(2).AsString(), column.primaryKey, autoIncrement);
        columns.push_back(std::move(column));
    }
    return columns;
}

TTransaction::TTransaction(TDatabase& db) : db_(db) { db_.BeginTrans(); }

TTransaction::~TTransaction()
{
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
    open_ = false;
}

} // namespace vardel::db
