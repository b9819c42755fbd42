/*
 * Loads the whole result of a translated query into memory, as rows with their row identifiers and
 * a field for each column, and browses them through `visible_`, the list of row positions that the
 * filter lets through. Fields read through CurrentValue, which gives the edit buffer while editing
 * or inserting and the row under the cursor otherwise. Edit and Insert fill `buffer_`, and Post
 * writes the changed columns back to the query's first table by UPDATE or INSERT. Delete removes
 * the row from the database and from memory. Every move first posts a pending edit through
 * CheckBrowse, so navigation can write and can throw.
 */
#include "platform/db/Dataset.h"

#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/Statement.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace vardel::db {

namespace {

// Returned by reference when there is no current row, so it must outlive every caller.
const TValue kNull;
// Prefix of the named parameters that stand for a row's columns in a filter; the number after it
// is the field index, so ":__f2" is the third field. Any parameter whose name starts with it is
// read as a column slot and not looked up among the filter's parameters.
constexpr std::string_view kFilterSlot = "__f";

bool IsNumber(const TValue& value) { return value.IsInteger() || value.IsFloat(); }

// Without options, Null matches only Null, two numbers compare as doubles (3 matches 3.0), and
// anything else compares as text. With options both sides compare as text, folded when
// CaseInsensitive; PartialKey matches a prefix, so "Smith" matches the key "Sm".
bool SameValue(const TValue& stored, const TValue& wanted, TLocateOptions options)
{
    if (!options.CaseInsensitive && !options.PartialKey) {
        if (wanted.IsNull() || stored.IsNull()) return wanted.IsNull() && stored.IsNull();
        if (IsNumber(stored) && IsNumber(wanted)) return stored.AsFloat() == wanted.AsFloat();
        return stored.AsString() == wanted.AsString();
    }
    std::string text = stored.AsString();
    std::string key = wanted.AsString();
    if (options.CaseInsensitive) {
        text = os::FoldCase(text);
        key = os::FoldCase(key);
    }
    // When the text is shorter than the key, the compared part differs from the key, so there is
    // no match; an empty key matches any value.
    return options.PartialKey ? text.compare(0, key.size(), key) == 0 : text == key;
}

} // namespace

// ---- TField ------------------------------------------------------------------------------

const TValue& TField::Value() const { return owner_->CurrentValue(index_); }

// Conversion errors are thrown again with the field's name, for this method and for AsFloat.
std::int64_t TField::AsInteger() const
{
    try {
        return Value().AsInteger();
    } catch (const TError& e) {
        throw TDbError::FieldValue(Name(), e.what());
    }
}

double TField::AsFloat() const
{
    try {
        return Value().AsFloat();
    } catch (const TError& e) {
        throw TDbError::FieldValue(Name(), e.what());
    }
}

// The owner refuses the value outside edit or insert, or for a read-only field.
void TField::SetValue(TValue value) { owner_->SetCurrentValue(index_, std::move(value)); }

// Reads the whole file and stores its bytes as a blob in the edit buffer.
void TField::LoadFromFile(const std::filesystem::path& path)
{
    const std::string content = os::ReadFile(path);
    SetValue(TValue(TBlob(content.begin(), content.end())));
}

void TField::SaveToFile(const std::filesystem::path& path) const
{
    const TBlob data = AsBlob();
    os::WriteFileReplacing(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// ---- TDataset ----------------------------------------------------------------------------

TDataset::TDataset(TDatabase& db) : db_(db) {}

TDataset::TDataset(TDatabase& db, const std::string& sql, const TParams& params) : db_(db) { Open(sql, params); }

void TDataset::Open(const std::string& sql, const TParams& params)
{
    Close();
    // A copy of the cached translation, so that RowIdLack can be changed here without touching the
    // connection's cache.
    TTranslation translation = db_.Translate(sql);
    std::optional<TCachedStatement> statement;
    bool hasRowId = false;
    // The variant with the row identifier as an extra last column is tried first; preparing it
    // fails for a view or a table without row identifiers.
    if (!translation.SqlWithRowId.empty()) {
        try {
            statement.emplace(db_, translation.SqlWithRowId, sql);
            hasRowId = true;
        } catch (const TError&) {
            // a view or a table without row identifiers: the rows can be read, not changed
            translation.RowIdLack = TRowIdLack::rlNoRowId;
        }
    }
    // Falls back to the plain text, whose rows can be read but not edited or deleted.
    if (!statement) statement.emplace(db_, translation.Sql, sql);
    TStatement& query = **statement;
    query.Bind(params);

    // The first step comes before the columns are described: it prepares the statement again
    // when the schema changed since its last run.
    bool more = query.Step();
    TResultColumns infos = query.Columns();
    // The trailing row identifier column is not a field: 4 result columns with the row identifier
    // give 3 fields.
    const int columns = static_cast<int>(infos->size()) - (hasRowId ? 1 : 0);
    // A view gives Null for the row identifier instead of refusing it: no table stands behind it.
    const bool rowsOfTable = hasRowId && !infos->back().Table.empty();
    if (hasRowId && !rowsOfTable) translation.RowIdLack = TRowIdLack::rlNoRowId;
    std::vector<TField> fields(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        TField& field = fields[static_cast<size_t>(i)];
        field.owner_ = this;
        field.index_ = i;
        field.info_ = &(*infos)[static_cast<size_t>(i)];
        // Only a column taken straight from a table (Origin not empty) of the query's first table,
        // matched without regard to case, can be written; expressions and joined tables are
        // read-only.
        field.writable_ = !translation.FirstTable.empty() && !field.info_->Origin.empty() &&
                          os::SameText(field.info_->Table, translation.FirstTable);
    }
    std::vector<std::vector<TValue>> rows;
    std::vector<std::int64_t> rowIds;
    for (; more; more = query.Step()) {
        std::vector<TValue> row;
        row.reserve(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i) row.push_back(query.Column(i));
        rows.push_back(std::move(row));
        // A 0 is stored when there is no row identifier, so that rowIds_ stays parallel to rows_.
        rowIds.push_back(hasRowId ? query.Column(columns).AsInteger() : 0);
    }

    // The members are set only after every row has been read, so an exception while reading leaves
    // the dataset closed by the Close above.
    sql_ = sql;
    params_ = params;
    translation_ = std::move(translation);
    hasRowId_ = rowsOfTable;
    columns_ = std::move(infos);
    fields_ = std::move(fields);
    rows_ = std::move(rows);
    rowIds_ = std::move(rowIds);
    state_ = TDatasetState::dsBrowse;
    // Close keeps filter_, so a filter set earlier applies to the new rows too.
    ApplyFilter();
    First();
}

void TDataset::Requery()
{
    CheckActive();
    // Copies, so that Open is not handed references to the very members it assigns.
    const std::string sql = sql_;
    const TParams params = params_;
    Open(sql, params);
}

// Keeps sql_, filter_ and filterParams_; only the rows, the fields and the cursor go.
void TDataset::Close()
{
    state_ = TDatasetState::dsInactive;
    fields_.clear();
    columns_.reset();
    rows_.clear();
    rowIds_.clear();
    visible_.clear();
    buffer_.clear();
    modified_.clear();
    cursor_ = 0;
    bof_ = eof_ = true;
}

void TDataset::CheckActive() const
{
    if (state_ == TDatasetState::dsInactive) throw TDbError::DatasetClosed();
}

// Posts a pending edit or insert, so any move commits it and can throw the database's error.
void TDataset::CheckBrowse()
{
    CheckActive();
    if (state_ == TDatasetState::dsEdit || state_ == TDatasetState::dsInsert) Post();
}

void TDataset::CheckCurrentRow() const
{
    CheckActive();
    if (visible_.empty()) throw TDbError::DatasetEmpty(sql_);
}

// Any real move clears both bof_ and eof_.
void TDataset::MoveTo(size_t position)
{
    cursor_ = position;
    bof_ = eof_ = false;
}

// BOF is set on the first row; EOF only when no row is visible.
void TDataset::First()
{
    CheckBrowse();
    cursor_ = 0;
    bof_ = true;
    eof_ = visible_.empty();
}

// EOF is set on the last row; BOF only when no row is visible.
void TDataset::Last()
{
    CheckBrowse();
    cursor_ = visible_.empty() ? 0 : visible_.size() - 1;
    eof_ = true;
    bof_ = visible_.empty();
}

void TDataset::Next()
{
    CheckBrowse();
    // At the last row the cursor stays where it is and only eof_ is set.
    if (cursor_ + 1 < visible_.size()) MoveTo(cursor_ + 1);
    else eof_ = true;
}

void TDataset::Prior()
{
    CheckBrowse();
    if (cursor_ > 0 && !visible_.empty()) MoveTo(cursor_ - 1);
    else bof_ = true;
}

// A 1-based position among the visible rows, with 0 when none is visible.
int TDataset::RecNo() const { return visible_.empty() ? 0 : static_cast<int>(cursor_) + 1; }

void TDataset::SetRecNo(int recNo)
{
    CheckBrowse();
    if (recNo < 1 || static_cast<size_t>(recNo) > visible_.size())
        throw TDbError::NoSuchRow(recNo, RecordCount(), sql_);
    MoveTo(static_cast<size_t>(recNo - 1));
}

TField& TDataset::Field(int index)
{
    if (index < 0 || index >= FieldCount())
        throw TDbError::NoSuchFieldIndex(index, FieldCount(), sql_);
    return fields_[static_cast<size_t>(index)];
}

// Reuses the non-const overload to keep a single range check.
const TField& TDataset::Field(int index) const { return const_cast<TDataset*>(this)->Field(index); }

TField* TDataset::FindField(std::string_view name)
{
    const std::string folded = os::FoldCase(name);
    // With duplicate names the first field in column order wins.
    for (TField& field : fields_)
        if (field.info_->Folded == folded) return &field;
    return nullptr;
}

TField& TDataset::FieldByName(std::string_view name)
{
    TField* field = FindField(name);
    if (field) return *field;
    std::vector<std::string> names;
    for (const TField& known : fields_) names.push_back(known.Name());
    throw TDbError::FieldNotFound(name, names, sql_);
}

const TValue& TDataset::CurrentValue(int index) const
{
    const size_t at = static_cast<size_t>(index);
    // During edit or insert the buffer is what every field reads, including fields not yet set.
    if (state_ == TDatasetState::dsEdit || state_ == TDatasetState::dsInsert) return buffer_[at];
    if (state_ == TDatasetState::dsInactive || visible_.empty()) return kNull;
    return rows_[visible_[cursor_]][at];
}

void TDataset::SetCurrentValue(int index, TValue value)
{
    if (state_ != TDatasetState::dsEdit && state_ != TDatasetState::dsInsert)
        throw TDbError::NotEditing(sql_);
    const TField& field = fields_[static_cast<size_t>(index)];
    if (!field.writable_) throw TDbError::FieldReadOnly(field.Name(), translation_.FirstTable, sql_);
    buffer_[static_cast<size_t>(index)] = std::move(value);
    // Post writes only the columns marked here.
    modified_[static_cast<size_t>(index)] = true;
}

void TDataset::Edit()
{
    CheckActive();
    // Calling it while already editing or inserting does nothing and keeps the buffer.
    if (state_ != TDatasetState::dsBrowse) return;
    CheckCurrentRow();
    if (!hasRowId_) throw TDbError::NotEditable(translation_.RowIdLack, translation_.FirstTable, sql_);
    buffer_ = rows_[visible_[cursor_]];
    modified_.assign(fields_.size(), false);
    state_ = TDatasetState::dsEdit;
}

// Posts any pending change first, and needs a first table; the buffer starts with every value
// Null.
void TDataset::Insert()
{
    CheckBrowse();
    if (translation_.FirstTable.empty()) throw TDbError::NoInsert(translation_.RowIdLack, sql_);
    buffer_.assign(fields_.size(), TValue());
    modified_.assign(fields_.size(), false);
    state_ = TDatasetState::dsInsert;
}

std::int64_t TDataset::Post()
{
    CheckActive();
    // In browse it only reports the current row's identifier, or 0 when no row is visible.
    if (state_ == TDatasetState::dsBrowse) return visible_.empty() ? 0 : rowIds_[visible_[cursor_]];

    // The changed columns, each once (the last field naming a column wins).
    std::vector<size_t> changed;
    // When two fields name the same column, only the later one is kept: if fields 1 and 4 both
    // name "Name", field 4's value is written.
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!modified_[i]) continue;
        std::erase_if(changed,
                      [&](size_t k) { return os::SameText(fields_[k].ColumnName(), fields_[i].ColumnName()); });
        changed.push_back(i);
    }
    sqlite3* handle = db_.Handle();
    const std::string table = SqlName(translation_.FirstTable);

    if (state_ == TDatasetState::dsEdit) {
        const size_t row = visible_[cursor_];
        if (!changed.empty()) {
            std::string sql = "UPDATE " + table + " SET ";
            for (size_t k = 0; k < changed.size(); ++k)
                sql += (k ? ", " : "") + SqlName(fields_[changed[k]].ColumnName()) + " = ?";
            sql += " WHERE rowid = ?";
            // Built statements go straight to SQLite, bypassing the translator and the statement
            // cache; names are quoted by SqlName.
            TStatement statement(handle, sql, sql);
            int slot = 1;
            for (size_t i : changed) statement.BindValue(slot++, buffer_[i]);
            statement.BindValue(slot, TValue(static_cast<long long>(rowIds_[row])));
            statement.Step();
        }
        // The row takes the buffer as posted, even with no change, and is not read back from the
        // database.
        rows_[row] = std::move(buffer_);
        buffer_.clear();
        state_ = TDatasetState::dsBrowse;
        return rowIds_[row];
    }

    std::string sql = "INSERT INTO " + table;
    if (changed.empty()) {
        // With no value set the table fills every column by its defaults.
        sql += " DEFAULT VALUES";
    } else {
        std::string names;
        std::string slots;
        for (size_t k = 0; k < changed.size(); ++k) {
            names += (k ? ", " : "") + SqlName(fields_[changed[k]].ColumnName());
            slots += k ? ", ?" : "?";
        }
        sql += " (" + names + ") VALUES (" + slots + ")";
    }
    TStatement statement(handle, sql, sql);
    int slot = 1;
    for (size_t i : changed) statement.BindValue(slot++, buffer_[i]);
    statement.Step();
    // Read right after Step, before any other statement on the connection can change it.
    const std::int64_t rowId = sqlite3_last_insert_rowid(handle);
    // Called while the buffer still exists; it is moved into rows_ just below.
    RefreshInserted(rowId);
    rows_.push_back(std::move(buffer_));
    rowIds_.push_back(rowId);
    buffer_.clear();
    state_ = TDatasetState::dsBrowse;
    ApplyFilter();
    // The new row is the last in rows_; the cursor moves onto it when the filter shows it,
    // otherwise to the first row.
    const auto found = std::find(visible_.begin(), visible_.end(), rows_.size() - 1);
    if (found != visible_.end()) MoveTo(static_cast<size_t>(found - visible_.begin()));
    else First();
    return rowId;
}

// Reads back what the database put into the new row: its key, defaults.
void TDataset::RefreshInserted(std::int64_t rowId)
{
    // Only the writable fields are read back; the other fields keep their buffer value, which is
    // Null unless set.
    std::vector<size_t> own;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].writable_) own.push_back(i);
    if (own.empty()) return;
    std::string sql = "SELECT ";
    for (size_t k = 0; k < own.size(); ++k) sql += (k ? ", " : "") + SqlName(fields_[own[k]].ColumnName());
    sql += " FROM " + SqlName(translation_.FirstTable) + " WHERE rowid = ?";
    TStatement statement(db_.Handle(), sql, sql);
    statement.BindValue(1, TValue(static_cast<long long>(rowId)));
    // When no row is found the buffer keeps the posted values.
    if (!statement.Step()) return;
    for (size_t k = 0; k < own.size(); ++k) buffer_[own[k]] = statement.Column(static_cast<int>(k));
}

void TDataset::Cancel()
{
    CheckActive();
    if (state_ == TDatasetState::dsBrowse) return;
    buffer_.clear();
    modified_.clear();
    state_ = TDatasetState::dsBrowse;
}

void TDataset::Delete()
{
    CheckActive();
    // During insert, Delete only drops the new row; during edit, the edit is discarded and the row
    // is deleted.
    if (state_ == TDatasetState::dsInsert) return Cancel();
    Cancel();
    CheckCurrentRow();
    if (!hasRowId_) throw TDbError::NoDelete(translation_.RowIdLack, translation_.FirstTable, sql_);
    const size_t row = visible_[cursor_];
    const std::string sql = "DELETE FROM " + SqlName(translation_.FirstTable) + " WHERE rowid = ?";
    TStatement statement(db_.Handle(), sql, sql);
    statement.BindValue(1, TValue(static_cast<long long>(rowIds_[row])));
    statement.Step();
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
    rowIds_.erase(rowIds_.begin() + static_cast<std::ptrdiff_t>(row));
    visible_.erase(visible_.begin() + static_cast<std::ptrdiff_t>(cursor_));
    // Positions after the removed row move down by one: deleting rows_[2] turns visible {0, 2, 5}
    // into {0, 4}.
    for (size_t& index : visible_)
        if (index > row) --index;
    if (visible_.empty()) {
        cursor_ = 0;
        bof_ = eof_ = true;
    } else {
        // The cursor keeps its position, which now holds the next row, or the last row when the
        // deleted row was last.
        MoveTo(std::min(cursor_, visible_.size() - 1));
    }
}

void TDataset::SetFilter(const std::string& expression, const TParams& params)
{
    CheckBrowse();
    std::string previous = std::exchange(filter_, expression);
    TParams previousParams = std::exchange(filterParams_, params);
    try {
        // A failure restores the previous filter and its parameters and applies them again before
        // rethrowing.
        ApplyFilter();
    } catch (...) {
        // a filter that cannot be evaluated leaves the rows as they were shown
        filter_ = std::move(previous);
        filterParams_ = std::move(previousParams);
        ApplyFilter();
        throw;
    }
    First();
}

void TDataset::ApplyFilter()
{
    visible_.clear();
    // A blank filter, or a dataset with no fields, shows every row.
    if (os::Trim(filter_).empty() || fields_.empty()) {
        for (size_t i = 0; i < rows_.size(); ++i) visible_.push_back(i);
        return;
    }
    // The expression is evaluated by SQLite over one row of values at a time.
    std::string sql = "SELECT 1 FROM (SELECT ";
    for (size_t i = 0; i < fields_.size(); ++i)
        sql += (i ? ", :" : ":") + std::string(kFilterSlot) + std::to_string(i) + " AS " + SqlName(fields_[i].Name());
    sql += ") WHERE " + TranslateSqlCached(filter_).Sql;
    TStatement statement(db_.Handle(), sql, filter_);
    std::vector<std::pair<int, const TValue*>> fixed;
    std::vector<std::pair<int, size_t>> slots;
    // Each parameter is either a column slot or a named filter parameter; a name found among
    // neither throws.
    for (int p = 1; p <= statement.ParameterCount(); ++p) {
        const std::string name = statement.ParameterName(p);
        if (name.rfind(kFilterSlot, 0) == 0) {
            // The digits after the prefix give the field index.
            slots.emplace_back(p, std::stoul(name.substr(kFilterSlot.size())));
            continue;
        }
        const auto found = std::find_if(filterParams_.begin(), filterParams_.end(),
                                        [&](const TParam& param) { return os::SameText(param.Name, name); });
        if (found == filterParams_.end()) throw TDbError::ParameterMissing(name, "Фильтр", filter_);
        fixed.emplace_back(p, &found->Value);
    }
    for (size_t row = 0; row < rows_.size(); ++row) {
        // Reset comes before each row's binding; the fixed parameters are bound again each time.
        statement.Reset();
        for (const auto& [slot, value] : fixed) statement.BindValue(slot, *value);
        for (const auto& [slot, column] : slots) statement.BindValue(slot, rows_[row][column]);
        // A row is shown when the filter yields any result row for it.
        if (statement.Step()) visible_.push_back(row);
    }
}

bool TDataset::Locate(std::string_view fieldName, const TValue& value, TLocateOptions options)
{
    CheckBrowse();
    const TField& field = FieldByName(fieldName);
    // The search starts at the top of the visible rows; when nothing matches, false is returned
    // and the cursor stays where it was.
    for (size_t position = 0; position < visible_.size(); ++position) {
        if (!SameValue(rows_[visible_[position]][static_cast<size_t>(field.index_)], value, options)) continue;
        MoveTo(position);
        return true;
    }
    return false;
}

} // namespace vardel::db
