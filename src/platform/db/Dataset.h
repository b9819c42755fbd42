#pragma once

#include "platform/db/SqlTranslator.h"
#include "platform/db/Statement.h"
#include "platform/db/Value.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::db {

class TDatabase;
class TDataset;

enum class TDatasetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// One column of an open dataset; reads and writes the current row.
class TField {
public:
    const std::string& Name() const { return info_->Name; }
    int Index() const { return index_; }
    // The table and column the value comes from (empty for computed columns) and the declared
    // type of that column.
    const std::string& TableName() const { return info_->Table; }
    const std::string& ColumnName() const { return info_->Origin; }
    const std::string& DeclaredType() const { return info_->DeclType; }
    // A field can be written when its column belongs to the first table of the statement.
    bool CanModify() const { return writable_; }

    const TValue& Value() const;
    bool IsNull() const { return Value().IsNull(); }
    std::string AsString() const { return Value().AsString(); }
    std::int64_t AsInteger() const;
    double AsFloat() const;
    bool AsBool() const { return Value().AsBool(); }
    TBlob AsBlob() const { return Value().AsBlob(); }

    // Writing needs the dataset in edit or insert state.
    void SetValue(TValue value);
    void Clear() { SetValue(TValue()); }

    // Binary content from a file, and back into a file (a Null field gives an empty file).
    void LoadFromFile(const std::filesystem::path& path);
    void SaveToFile(const std::filesystem::path& path) const;

private:
    friend class TDataset;
    TDataset* owner_ = nullptr;
    int index_ = 0;
    const TResultColumn* info_ = nullptr;   // held by the dataset
    bool writable_ = false;
};

struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false; // the field's text begins with the value
};

// The rows of one statement, held in memory, with a current row: navigation, fields by name
// (case ignored, Cyrillic included) or by index, editing of the first table of the statement,
// a filter and locate. Navigation from an edited row posts it first.
class TDataset {
public:
    explicit TDataset(TDatabase& db);
    TDataset(TDatabase& db, const std::string& sql, const TParams& params = {});
    TDataset(const TDataset&) = delete;
    TDataset& operator=(const TDataset&) = delete;

    void Open(const std::string& sql, const TParams& params = {});
    // Runs the same statement again with the same parameters; the filter stays.
    void Requery();
    void Close();
    bool Active() const { return state_ != TDatasetState::dsInactive; }
    TDatasetState State() const { return state_; }
    const std::string& Sql() const { return sql_; }
    // The table that Edit, Insert and Delete change; empty when the statement allows none.
    const std::string& TableName() const { return translation_.FirstTable; }

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return visible_.empty(); }
    int RecordCount() const { return static_cast<int>(visible_.size()); }
    // 1-based position of the current row; 0 when there is none.
    int RecNo() const;
    void SetRecNo(int recNo);

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Field(int index);
    const TField& Field(int index) const;
    // Throws TError naming the field when there is no such field.
    TField& FieldByName(std::string_view name);
    TField* FindField(std::string_view name);

    void Edit();
    void Insert();
    // Writes the edited or inserted row; returns the key (row identifier) of the row, for an
    // insert the key the database gave the new row.
    std::int64_t Post();
    void Cancel();
    void Delete();

    // Keeps only the rows for which `expression` (the system's SQL over the field names; named
    // :parameters from `params`) is true. An empty expression shows every row again.
    void SetFilter(const std::string& expression, const TParams& params = {});
    const std::string& Filter() const { return filter_; }

    // Moves to the first row whose field equals `value`; false (and the row unchanged) when none.
    bool Locate(std::string_view fieldName, const TValue& value, TLocateOptions options = {});

private:
    friend class TField;
    const TValue& CurrentValue(int index) const;
    void SetCurrentValue(int index, TValue value);
    void CheckActive() const;
    void CheckBrowse();
    void CheckCurrentRow() const;
    void ApplyFilter();
    void RefreshInserted(std::int64_t rowId);
    void MoveTo(size_t position);

    TDatabase& db_;
    std::string sql_;
    TParams params_;
    TTranslation translation_;
    bool hasRowId_ = false;
    TDatasetState state_ = TDatasetState::dsInactive;
    TResultColumns columns_;
    std::vector<TField> fields_;
    std::vector<std::vector<TValue>> rows_;
    std::vector<std::int64_t> rowIds_;
    std::vector<size_t> visible_; // indexes into rows_ that pass the filter
    size_t cursor_ = 0;           // index into visible_
    bool bof_ = true;
    bool eof_ = true;
    std::vector<TValue> buffer_;  // the row being edited or inserted
    std::vector<bool> modified_;
    std::string filter_;
    TParams filterParams_;
};

} // namespace vardel::db
