#pragma once

#include "platform/db/NameSpelling.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/Statement.h"
#include "platform/db/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace vardel::db {

// The provider that connection strings name on this platform.
inline constexpr const char* kProviderName = "SQLite3";

// How a connection may use its file.
enum class TOpenMode { omReadWrite, omReadOnly };
// The value of the key "Mode" of a connection string that asks for the mode, as ADO writes it.
std::string_view OpenModeName(TOpenMode mode);

// "Provider=...;Data Source=...": the two keys a connection string needs; "Mode=Read" opens the
// file read-only (any other mode reads and writes). Keys compare without regard to case; a value
// may be enclosed in double or single quotes (then it may hold ";").
struct TConnectionParams {
    std::string Provider;
    std::string DataSource;
    TOpenMode Mode = TOpenMode::omReadWrite;
};
TConnectionParams ParseConnectionString(std::string_view text);

// A column of a table with its type under the Access name it was declared with (COUNTER, MEMO,
// TEXT(n), YESNO, ...).
struct TColumnInfo {
    std::string Name;
    std::string Type;
    bool NotNull = false;
    bool PrimaryKey = false;
};

// One connection to a database file. Every statement text goes through the Access SQL
// translator; errors are TError with the database's message and the statement text.
class TDatabase {
public:
    TDatabase() = default;
    // Opens at once; see Open.
    explicit TDatabase(const std::string& connectionString);
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Opens the file that the connection string names. Never creates a file: a missing file, a
    // folder or a file that is not a SQLite database gives a TError naming the file, as does a
    // provider other than kProviderName.
    // A database written by an earlier version, whose definitions name the module's collation,
    // is rebuilt without it first (SchemaUpgrade); when that fails the file stays as it was and
    // the TError names it. A database opened read-only (by its mode or because the file cannot
    // be written) that needs it is converted as a copy in memory, which stays read-only: the
    // connection reads it as it would read the file, and the file is not touched.
    void Open(const std::string& connectionString);
    void OpenFile(const std::filesystem::path& path, TOpenMode mode = TOpenMode::omReadWrite);
    // Makes a new, empty database file (for the schema builder and tests); an existing file is
    // an error.
    static void CreateFile(const std::filesystem::path& path);
    void Close();
    bool Connected() const { return handle_ != nullptr; }
    const std::filesystem::path& FileName() const { return file_; }

    // Runs one statement; returns the number of rows it changed.
    std::int64_t Execute(const std::string& sql, const TParams& params = {});
    // Runs one INSERT and returns the key (row identifier) of the row it inserted.
    std::int64_t ExecuteInsert(const std::string& sql, const TParams& params = {});
    // First column of the first row; Null when there is no row.
    TValue Scalar(const std::string& sql, const TParams& params = {});

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    bool TableExists(const std::string& table);
    std::vector<TColumnInfo> TableColumns(const std::string& table);

    // For the data layer's own classes.
    sqlite3* Handle() const;
    // A translated statement with its names spelled as this database stores them.
    std::string SpellNames(const std::string& translated);
    // A statement of the system translated for this database (its column kinds decide the
    // comparisons that ignore case) with its names spelled as stored; cached per connection
    // until a definition changes the tables.
    const TTranslation& Translate(const std::string& sql);

    // A statement of SQLite text `native`, prepared once per connection: the cached one when it is
    // free, else a new one. Recycle gives it back, reset and unbound, once its rows are read.
    std::unique_ptr<TStatement> Prepare(const std::string& native, const std::string& shown);
    void Recycle(std::unique_ptr<TStatement> statement) noexcept;

private:
    // The SQLite text of a statement of the system.
    std::string Native(const std::string& sql);
    // What the tables are changes with `native`: the names, the column kinds and the
    // translations made from them are read again before the next statement.
    void Forget(const std::string& native);
    const TColumnKinds& Kinds();

    sqlite3* handle_ = nullptr;
    TNameSpelling spelling_;
    TColumnKinds kinds_;
    bool kindsLoaded_ = false;
    std::unordered_map<std::string, TTranslation> translations_;
    std::unordered_map<std::string, std::unique_ptr<TStatement>> prepared_;
    std::filesystem::path file_;
};

// A statement taken from the connection's cache for one run, given back however the run ends.
class TCachedStatement {
public:
    TCachedStatement(TDatabase& db, const std::string& native, const std::string& shown)
        : db_(db), statement_(db.Prepare(native, shown))
    {
    }
    ~TCachedStatement() { db_.Recycle(std::move(statement_)); }
    TCachedStatement(const TCachedStatement&) = delete;
    TCachedStatement& operator=(const TCachedStatement&) = delete;
    TStatement* operator->() const { return statement_.get(); }
    TStatement& operator*() const { return *statement_; }

private:
    TDatabase& db_;
    std::unique_ptr<TStatement> statement_;
};

// Begins a transaction and rolls it back unless Commit was called.
class TTransaction {
public:
    explicit TTransaction(TDatabase& db);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    void Commit();

private:
    TDatabase& db_;
    bool open_ = true;
};

} // namespace vardel::db
