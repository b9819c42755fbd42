#pragma once

#include "platform/db/Value.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vardel::db {

// A prepared SQLite statement, finalised with the object. `shownText` is the statement as the
// caller wrote it; it goes into every error message.
// A result column: its name, the table and column it comes from (empty for a computed column)
// and that column's declared type.
struct TResultColumn {
    std::string Name;
    std::string Folded;   // the name folded for look-up
    std::string Table;
    std::string Origin;
    std::string DeclType;
};
using TResultColumns = std::shared_ptr<const std::vector<TResultColumn>>;

class TStatement {
public:
    TStatement(sqlite3* db, const std::string& sqliteText, std::string shownText);
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    // Binds every parameter of the statement: a named one (":ID") from the parameter of the same
    // name (case ignored), a "?" from the parameter at its position. A parameter without a
    // value is an error.
    void Bind(const TParams& params);
    void BindValue(int index, const TValue& value);
    // Steps once: true while there is a row.
    bool Step();
    // Makes the statement ready to run again; the bindings are cleared.
    void Reset();

    int ColumnCount() const;
    TValue Column(int index) const;
    // The result columns, described once per preparation: SQLite prepares a statement again
    // at its first step after the schema changed, so they are asked for after a step.
    TResultColumns Columns();
    int ParameterCount() const;
    std::string ParameterName(int index) const; // 1-based, without the colon; "" for "?"

    [[noreturn]] void Fail() const;

    sqlite3* Connection() const { return db_; }
    // The SQLite text it was prepared from, and the caller's text for its error messages.
    const std::string& Native() const { return native_; }
    void SetShown(std::string shownText) { shown_ = std::move(shownText); }

private:
    sqlite3* db_;
    std::string native_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string shown_;
    TResultColumns columns_;
    int columnsPreparation_ = -1;   // the count of re-preparations they were read at
};

// The TError for the connection's last error on statement `shownText`.
[[noreturn]] void ThrowDbError(sqlite3* db, const std::string& shownText);

} // namespace vardel::db
