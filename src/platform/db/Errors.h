#pragma once

#include "platform/db/SqlTranslator.h"
#include "platform/os/Error.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::db {

// The failures of the data layer that recur, each with its own constructor below.
enum class TDbFailure {
    dfConnectionString, // a connection string that cannot be read
    dfProvider,         // a provider other than kProviderName
    dfFileMissing,
    dfNotAFile,
    dfNotSqlite,
    dfCannotOpen,
    dfFileExists,
    dfCannotCreate,
    dfConversion,       // a database of an earlier version could not be brought up to date
    dfNotConnected,
    dfStatement,        // SQLite refused or failed a statement
    dfEmptyStatement,
    dfSeveralStatements,
    dfParameterMissing,
    dfNothingInserted,
    dfDatasetClosed,
    dfDatasetEmpty,
    dfNoSuchRow,
    dfNoSuchFieldIndex,
    dfFieldNotFound,
    dfFieldValue,       // a field's value is not of the kind asked for
    dfFieldReadOnly,
    dfNotEditing,
    dfNotEditable,
    dfNoInsert,
    dfNoDelete,
};

// A short name of the failure, for logs and test reports.
std::string_view FailureName(TDbFailure failure);

// A TError of the data layer that keeps what it is about: Object() is the field, table,
// parameter, file or statement the text names. Callers that catch TError see the same texts as
// ever: each text begins as it always has, details come after.
class TDbError : public TError {
public:
    TDbFailure Kind() const { return kind_; }
    const std::string& Object() const { return object_; }

    // ---- connections
    static TDbError ConnectionString(std::string_view what, std::string_view connection);
    static TDbError Provider(std::string_view provider, std::string_view connection);
    static TDbError FileMissing(const std::filesystem::path& file);
    static TDbError NotAFile(const std::filesystem::path& file);
    static TDbError NotSqlite(const std::filesystem::path& file);
    static TDbError CannotOpen(const std::filesystem::path& file, std::string_view reason);
    static TDbError FileExists(const std::filesystem::path& file);
    static TDbError CannotCreate(const std::filesystem::path& file, std::string_view reason);
    // `reason` is SQLite's message; the file is left as it was.
    static TDbError Conversion(const std::filesystem::path& file, std::string_view reason);
    static TDbError NotConnected(std::string_view sql = {});

    // ---- statements
    static TDbError Statement(std::string_view reason, std::string_view sql);
    static TDbError EmptyStatement(std::string_view sql);
    static TDbError SeveralStatements(std::string_view sql);
    // `where` is "Запрос" or "Фильтр": the text the parameter belongs to.
    static TDbError ParameterMissing(std::string_view parameter, std::string_view where, std::string_view sql);
    static TDbError NothingInserted(std::string_view sql);

    // ---- datasets
    static TDbError DatasetClosed();
    static TDbError DatasetEmpty(std::string_view sql);
    static TDbError NoSuchRow(int recNo, int count, std::string_view sql);
    static TDbError NoSuchFieldIndex(int index, int count, std::string_view sql);
    static TDbError FieldNotFound(std::string_view field, const std::vector<std::string>& fields, std::string_view sql);
    static TDbError FieldValue(std::string_view field, std::string_view reason);
    static TDbError FieldReadOnly(std::string_view field, std::string_view table, std::string_view sql);
    static TDbError NotEditing(std::string_view sql);
    static TDbError NotEditable(TRowIdLack why, std::string_view table, std::string_view sql);
    static TDbError NoInsert(TRowIdLack why, std::string_view sql);
    static TDbError NoDelete(TRowIdLack why, std::string_view table, std::string_view sql);

private:
    TDbError(TDbFailure kind, std::string object, const std::string& text)
        : TError(text), kind_(kind), object_(std::move(object))
    {
    }

    TDbFailure kind_;
    std::string object_;
};

} // namespace vardel::db
