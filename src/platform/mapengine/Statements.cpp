// The statements of the map application's language.
#include "platform/mapengine/Engine.h"

#include "platform/mapengine/Errors.h"
#include "platform/mapengine/Style.h"
#include "platform/mapengine/TabFile.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"

#include <ogr_geometry.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

namespace vardel::mapengine {

namespace fs = std::filesystem;

namespace {

// Reads a clause such as a pen followed by its parenthesised numbers. The keyword is taken with
// Peek before ExpectClause consumes the clause, and the text is kept from its first parenthesis
// on.
std::string StyleText(TTokenStream& tokens)
{
    const std::string keyword = tokens.Peek().Text;
    const std::string_view text = tokens.ExpectClause();
    // one blank between the keyword and its parenthesis, as the application prints styles
    return keyword + " " + std::string(text.substr(text.find('(')));
}

} // namespace

// ---- tables ----

void TMapEngine::OpenTable(TTokenStream& tokens)
{
    tokens.Expect("table");
    fs::path file = ResolvePath(tokens.ExpectString());
    // A path with no extension gets .tab, so "roads" opens roads.tab.
    if (!file.has_extension()) file += ".tab";
    std::string name = UniqueTableName(file);
    bool readOnly = false;
    // As renames the table. Hide and Interactive are read and ignored, and any other word fails
    // the statement.
    while (!tokens.AtEnd()) {
        if (tokens.Accept("as")) name = tokens.ExpectName();
        else if (tokens.Accept("hide") || tokens.Accept("interactive")) continue;
        else if (tokens.Accept("readonly")) readOnly = true;
        else tokens.Fail("неизвестный параметр Open Table");
    }
    std::error_code ec;
    for (const auto& table : tables_)
        if (!table->IsQuery && fs::equivalent(table->File, file, ec)) return;   // already open
    // The name check comes after the already-open check, so opening the same file again never
    // fails on its own name.
    if (const auto holder = FindTable(name)) throw TableNameTaken(name, *holder);
    auto table = ReadTable(file, name);
    // The flag is kept on the table; Insert, Update, Delete, Commit and Drop refuse a read-only
    // table.
    table->ReadOnly = readOnly;
    AddTable(std::move(table));
}

void TMapEngine::CloseStatement(TTokenStream& tokens)
{
    // Close All clears windows, every table, found_ and the selection in one step, without calling
    // CloseTable for each table.
    if (tokens.Accept("all")) {
        tokens.Accept("interactive");
        tokens.ExpectEnd();
        windows_.Clear();
        tables_.clear();
        found_.clear();
        selection_.reset();
        return;
    }
    // The rest of the tokens go to CloseWindow.
    if (tokens.Accept("window")) return CloseWindow(tokens);
    if (!tokens.Accept("table")) throw TError("Неизвестная команда: Close " + tokens.Peek().Text);
    auto table = RequireTable(tokens.ExpectName());
    tokens.Accept("interactive");
    tokens.ExpectEnd();
    CloseTable(table);
}

void TMapEngine::CreateStatement(TTokenStream& tokens)
{
    // The word is case-folded, so the lower-case comparisons below match any spelling.
    const std::string what = FoldKey(tokens.ExpectName());
    if (what == "table") return CreateTable(tokens);
    if (what == "map") return CreateMap(tokens);
    if (what == "object") return CreateBuffer(tokens);
    // Only checks that each named column exists; an unknown name throws ColumnNotFound and nothing
    // is created.
    if (what == "index") {
        tokens.Expect("on");
        auto table = RequireTable(tokens.ExpectName());
        tokens.ExpectSymbol("(");
        do {
            const std::string column = tokens.ExpectName();
            if (table->FindColumn(column) < 0) throw ColumnNotFound(column, *table);
        } while (tokens.AcceptSymbol(","));
        tokens.ExpectSymbol(")");
        tokens.ExpectEnd();
        return;   // look-ups by column need no index of their own here
    }
    // CreateObject gets the folded word and compares it against these same spellings.
    if (what == "point" || what == "rect" || what == "region" || what == "pline" || what == "line" ||
        what == "multipoint" || what == "text")
        return CreateObject(tokens, what);
    throw TError("Неизвестная команда: Create " + what);
}

void TMapEngine::CreateTable(TTokenStream& tokens)
{
    const std::string name = tokens.ExpectName();
    auto table = std::make_shared<TTable>();
    table->Name = name;
    tokens.ExpectSymbol("(");
    // Each column is a name and a type. Char takes (width) in 1..254, and Decimal takes (width,
    // decimals).
    do {
        TColumn column;
        column.Name = tokens.ExpectName();
        const std::string type = FoldKey(tokens.ExpectName());
        if (type == "char") {
            tokens.ExpectSymbol("(");
            column.Type = ctChar;
            column.Width = IntegerOf(tokens.ExpectNumber());
            tokens.ExpectSymbol(")");
            if (column.Width < 1 || column.Width > 254) throw TError("Неверная ширина колонки " + column.Name);
        } else if (type == "decimal") {
            tokens.ExpectSymbol("(");
            column.Type = ctDecimal;
            column.Width = IntegerOf(tokens.ExpectNumber());
            tokens.ExpectSymbol(",");
            column.Decimals = IntegerOf(tokens.ExpectNumber());
            tokens.ExpectSymbol(")");
        } else if (type == "integer") column.Type = ctInteger;
        else if (type == "smallint") column.Type = ctSmallInt;
        else if (type == "float") column.Type = ctFloat;
        else if (type == "logical") column.Type = ctLogical;
        else if (type == "date") column.Type = ctDate;
        else throw TError("Неизвестный тип колонки " + column.Name + ": " + type);
        // A column name that repeats one already declared in this statement is refused, because
        // FindColumn sees the columns added so far.
        if (table->FindColumn(column.Name) >= 0) throw TError("Колонка " + column.Name + " объявлена дважды");
        table->Columns.push_back(std::move(column));
    } while (tokens.AcceptSymbol(","));
    tokens.ExpectSymbol(")");
    // The default file is the table name with .tab. File overrides it, and Type and Charset are
    // read and ignored.
    fs::path file = ResolvePath(name + ".tab");
    while (!tokens.AtEnd()) {
        if (tokens.Accept("file")) file = ResolvePath(tokens.ExpectString());
        else if (tokens.Accept("type")) tokens.ExpectName();
        else if (tokens.Accept("charset")) tokens.ExpectString();
        else tokens.Fail("неизвестный параметр Create Table");
    }
    // Both checks run before WriteTable, so a taken name or existing files leave the disk
    // untouched.
    if (const auto holder = FindTable(name)) throw TableNameTaken(name, *holder);
    if (TableFilesExist(file)) throw TError("Таблица \"" + file.string() + "\" уже существует");
    table->File = file;
    // Written with no coordinate system, so the new table is not mappable until Create Map gives
    // it one.
    WriteTable(*table, file, nullptr);
    AddTable(std::move(table));
}

std::shared_ptr<const TCoordSys> TMapEngine::ParseCoordSysClause(TTokenStream& tokens)
{
    // The cursor must be on the CoordSys word itself.
    if (!tokens.IsWord("coordsys")) tokens.Fail("ожидается CoordSys");
    // CoordSys Table t reuses t's coordinate system through the shared pointer; a table with none
    // throws NotMappable.
    if (tokens.IsWord("table", 1)) {
        tokens.Next();
        tokens.Next();
        auto table = RequireTable(tokens.ExpectName());
        if (!table->Crs) throw NotMappable(*table);
        return table->Crs;
    }
    // Any other form hands the whole rest of the statement source, from the CoordSys token on, to
    // TCoordSys::Parse. It then consumes the tokens so the caller is at the end, which means a
    // CoordSys clause can only come last in its statement.
    const std::string clause = tokens.Source().substr(tokens.Peek().Offset);
    while (!tokens.AtEnd()) tokens.Next();
    return TCoordSys::Parse(clause);
}

void TMapEngine::CreateMap(TTokenStream& tokens)
{
    tokens.Expect("for");
    auto table = RequireTable(tokens.ExpectName());
    // With no clause, the session coordinate system set by Set CoordSys is used.
    auto crs = tokens.AtEnd() ? coordSys_ : ParseCoordSysClause(tokens);
    tokens.ExpectEnd();
    // Only a base table that is not yet mappable can be made mappable.
    if (table->IsQuery) throw NotBaseTable(*table);
    if (table->Mappable()) throw TError("Таблица " + table->Name + " уже картографическая");
    // The file is written before Crs is set, so a failing write leaves the table in memory as it
    // was.
    WriteTable(*table, table->File, crs);
    table->Crs = crs;
    table->Edited = false;
}

void TMapEngine::CommitTable(TTokenStream& tokens)
{
    tokens.Expect("table");
    auto table = RequireTable(tokens.ExpectName());
    // A comma after the first name makes this a commit of several tables together.
    if (tokens.IsSymbol(",")) return CommitTables(table, tokens);
    std::optional<fs::path> copy;
    auto crs = table->Crs;
    while (!tokens.AtEnd()) {
        if (tokens.Accept("as")) copy = ResolvePath(tokens.ExpectString());
        else if (tokens.IsWord("coordsys")) crs = ParseCoordSysClause(tokens);
        else if (tokens.Accept("type")) tokens.ExpectName();
        else if (tokens.Accept("charset")) tokens.ExpectString();
        else tokens.Fail("неизвестный параметр Commit Table");
    }
    // Commit As writes a copy and leaves the table's file, Crs and Edited flag as they were. This
    // also works for query and read-only tables, but a file held by another open base table is
    // refused.
    if (copy) {
        std::error_code ec;
        for (const auto& other : tables_)
            if (other != table && !other->IsQuery && fs::equivalent(other->File, *copy, ec))
                throw TError("Файл \"" + copy->string() + "\" занят открытой таблицей " + other->Name);
        WriteTable(*table, *copy, crs);
        return;
    }
    // A plain commit rewrites the table's own file, possibly in a new CoordSys, and adopts that
    // system.
    if (table->IsQuery) throw NotBaseTable(*table);
    if (table->ReadOnly) throw TableNotEditable(*table, TEditRefusal::ReadOnly);
    WriteTable(*table, table->File, crs);
    table->Crs = crs;
    table->Edited = false;
}

void TMapEngine::CommitTables(std::shared_ptr<TTable> first, TTokenStream& tokens)
{
    // "Commit Table a, b, c": the tables are saved together, all of them or none.
    std::vector<std::shared_ptr<TTable>> tables {std::move(first)};
    while (tokens.AcceptSymbol(",")) {
        auto table = RequireTable(tokens.ExpectName());
        // Naming the same table twice is refused.
        if (std::find(tables.begin(), tables.end(), table) != tables.end())
            throw TError("Таблица " + table->Name + " указана для сохранения дважды");
        tables.push_back(std::move(table));
    }
    tokens.ExpectEnd();
    std::vector<TTableWrite> writes;
    // Every table is checked before WriteTables runs, so one query or read-only table stops the
    // commit before anything is written. Each table keeps its own file and Crs.
    for (const auto& table : tables) {
        if (table->IsQuery) throw NotBaseTable(*table);
        if (table->ReadOnly) throw TableNotEditable(*table, TEditRefusal::ReadOnly);
        writes.push_back({table.get(), table->File, table->Crs});
    }
    WriteTables(writes);
    // Edited is cleared only after WriteTables returns.
    for (const auto& table : tables) table->Edited = false;
}

void TMapEngine::Rollback(TTokenStream& tokens)
{
    tokens.Expect("table");
    auto table = RequireTable(tokens.ExpectName());
    tokens.ExpectEnd();
    if (table->IsQuery) throw NotBaseTable(*table);
    // The file is read before anything changes, so a failed read leaves the table and its queries
    // intact.
    auto fresh = ReadTable(table->File, table->Name);
    // Query tables based on this one are gathered first and closed in a second loop, so tables_ is
    // not being iterated while CloseTable runs.
    std::vector<std::shared_ptr<TTable>> dependent;
    for (const auto& other : tables_)
        if (other->Base == table) dependent.push_back(other);
    for (const auto& other : dependent) CloseTable(other);
    // The fresh contents move into the existing TTable object, so every shared pointer to it now
    // sees the rolled-back rows.
    table->Columns = std::move(fresh->Columns);
    table->Rows = std::move(fresh->Rows);
    table->Crs = fresh->Crs;
    table->Metadata = std::move(fresh->Metadata);
    table->Edited = false;
    // The cursor goes back to 0, before the first row.
    table->Cursor = 0;
    table->Changed();
}

void TMapEngine::DropTable(TTokenStream& tokens)
{
    tokens.Expect("table");
    auto table = RequireTable(tokens.ExpectName());
    tokens.ExpectEnd();
    if (table->IsQuery) throw NotBaseTable(*table);
    if (table->ReadOnly) throw TableNotEditable(*table, TEditRefusal::ReadOnly);
    // The table is closed before its files are removed.
    CloseTable(table);
    RemoveTableFiles(table->File);
}

void TMapEngine::MetaData(TTokenStream& tokens)
{
    tokens.Expect("table");
    auto table = RequireTable(tokens.ExpectName());
    if (table->IsQuery) throw NotBaseTable(*table);
    // SetKey compares keys with SameName. A key that differs only in case overwrites the value and
    // keeps the stored spelling of the key.
    if (tokens.Accept("setkey")) {
        const std::string key = tokens.ExpectString();
        tokens.Expect("to");
        const std::string value = tokens.ExpectString();
        tokens.ExpectEnd();
        auto found = std::find_if(table->Metadata.begin(), table->Metadata.end(),
                                  [&](const auto& entry) { return SameName(entry.first, key); });
        if (found != table->Metadata.end()) found->second = value;
        else table->Metadata.emplace_back(key, value);
    } else if (tokens.Accept("dropkey")) {
        // DropKey removes the key and every key beneath it: dropping "\a" also drops "\a\b" but
        // not "\ab". Hierarchical is accepted, but the drop is hierarchical either way.
        const std::string key = tokens.ExpectString();
        tokens.Accept("hierarchical");
        tokens.ExpectEnd();
        std::erase_if(table->Metadata, [&](const auto& entry) {
            const std::string k = FoldKey(entry.first), wanted = FoldKey(key);
            return k == wanted || k.rfind(wanted + "\\", 0) == 0;
        });
    } else {
        tokens.Fail("ожидается SetKey или DropKey");
    }
    // The application writes metadata into the table file at once, edits or not.
    std::string text = os::FromAnsi(os::ReadFile(table->File));
    const size_t begin = text.find("begin_metadata");
    if (begin != std::string::npos) text.erase(begin);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    text += "\r\n";
    text += MetadataBlock(*table);
    os::WriteFileReplacing(table->File, os::ToAnsi(text));
}

void TMapEngine::Import(TTokenStream& tokens)
{
    const fs::path source = ResolvePath(tokens.ExpectString());
    tokens.Expect("type");
    const std::string type = tokens.ExpectString();
    // a drawing names no coordinate system: its coordinates are in the one the statement gives, or
    // in the session's
    const bool drawing = SameWord(type, "DXF");
    // Only MIF and DXF are accepted; the type is compared without regard to case.
    if (!SameWord(type, "MIF") && !drawing) throw TError("Неподдерживаемый тип импорта: " + type + " (MIF, DXF)");
    fs::path target = source;
    // By default the table is written beside the source, with .tab in place of its extension.
    target.replace_extension(".tab");
    bool overwrite = false;
    // Starts from the session system; only a DXF import may replace it with a CoordSys clause.
    std::shared_ptr<const TCoordSys> drawingCrs = coordSys_;
    while (!tokens.AtEnd()) {
        if (tokens.Accept("into")) target = ResolvePath(tokens.ExpectString());
        else if (tokens.Accept("overwrite")) overwrite = true;
        else if (drawing && tokens.IsWord("coordsys")) drawingCrs = ParseCoordSysClause(tokens);
        else tokens.Fail("неизвестный параметр Import");
    }
    const std::string name = UniqueTableName(target);
    std::error_code ec;
    // The open-table check runs only for a target that exists, because equivalent can't compare a
    // missing file.
    if (fs::exists(target, ec))   // a file not there yet is no open table's
        for (const auto& table : tables_)
            if (!table->IsQuery && fs::equivalent(table->File, target, ec))
                throw TError("Таблица " + table->Name + " открыта");
    if (const auto holder = FindTable(name)) throw TableNameTaken(name, *holder);
    // Overwrite lifts only the existing-files check; an open target or a taken name still fails.
    if (TableFilesExist(target) && !overwrite) throw TError("Таблица \"" + target.string() + "\" уже существует");
    auto imported = drawing ? ReadDrawing(source, name, drawingCrs) : ReadTable(source, name);
    // Every imported object is given the table's coordinate system, or the default one when it has
    // none, by casting away const on the shared objects.
    auto crs = imported->Crs ? imported->Crs : TCoordSys::Default();
    for (auto& row : imported->Rows)
        if (row.Object) std::const_pointer_cast<TObject>(row.Object)->Crs = crs;
    // The table is written to the target and then opened again from that file, so the open table
    // holds what went to disk.
    WriteTable(*imported, target, crs, wmScratch);
    AddTable(ReadTable(target, name));
}

// ---- rows ----

void TMapEngine::WriteRow(TTable& table, int row, const std::vector<int>& columns, const std::vector<TValue>& values,
                          const TObjectPtr* object)
{
    // Row is 1-based. Columns and values run in parallel: values[i], converted to its column's
    // type, goes into column columns[i].
    TRow& target = table.Rows[row - 1];
    // ValuesChanged runs before the loop, so it has already run if a conversion throws partway
    // through.
    if (!columns.empty()) table.ValuesChanged();   // before a write that may stop half-way
    for (size_t i = 0; i < columns.size(); ++i)
        target.Values[columns[i]] = ConvertForColumn(values[i], table.Columns[columns[i]]);
    // A null pointer leaves the object alone, and a pointer to an empty object clears it. A real
    // object needs a mappable table and is stored in the table's coordinate system.
    if (object) {
        if (*object && !table.Mappable()) throw NotMappable(table);
        target.Object = *object ? Transformed(*object, table.Crs) : nullptr;
        table.Changed();
    }
    table.Edited = true;
}

void TMapEngine::Insert(TTokenStream& tokens)
{
    tokens.Expect("into");
    auto table = RequireTable(tokens.ExpectName());
    if (table->IsQuery) throw TableNotEditable(*table, TEditRefusal::QueryRows);
    if (table->ReadOnly) throw TableNotEditable(*table, TEditRefusal::ReadOnly);
    // With no column list, every column is used in order and, for a mappable table, obj comes
    // last.
    std::vector<std::string> names;
    if (tokens.AcceptSymbol("(")) {
        do names.push_back(tokens.ExpectName());
        while (tokens.AcceptSymbol(","));
        tokens.ExpectSymbol(")");
    } else {
        for (const auto& column : table->Columns) names.push_back(column.Name);
        if (table->Mappable()) names.push_back("obj");
    }
    std::vector<int> columns;
    int objectAt = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        // The position of obj in the list is remembered rather than mapped to a column.
        if (IsObjectName(names[i])) {
            objectAt = static_cast<int>(i);
            continue;
        }
        // COLn means column n, so COL2 is index 1; other names are looked up in the table.
        const int index = ColNumber(names[i]) > 0 ? ColNumber(names[i]) - 1 : table->FindColumn(names[i]);
        if (index < 0 || index >= static_cast<int>(table->Columns.size()))
            throw ColumnNotFound(names[i], *table);
        columns.push_back(index);
    }
    std::vector<std::vector<TValue>> rows;
    if (tokens.Accept("values")) {
        tokens.ExpectSymbol("(");
        std::vector<TValue> values;
        // Values expressions are evaluated with an empty scope, so they see no row.
        do values.push_back(Evaluate(*ParseExpression(tokens), {}));
        while (tokens.AcceptSymbol(","));
        tokens.ExpectSymbol(")");
        tokens.ExpectEnd();
        rows.push_back(std::move(values));
    } else if (tokens.Accept("select")) {
        // The Select runs without registering its result as a table or as the selection.
        auto result = RunSelect(tokens, false);
        for (int row = 1; row <= result->RowCount(); ++row) {
            if (result->IsDeleted(row)) continue;
            std::vector<TValue> values;
            for (size_t c = 0; c < result->Columns.size(); ++c)
                values.push_back(result->Cell(row, static_cast<int>(c)));
            // the object of a selected row goes where the column list names obj
            if (objectAt >= 0 && values.size() + 1 == names.size())
                values.insert(values.begin() + objectAt, TValue::Obj(result->ObjectAt(row)));
            rows.push_back(std::move(values));
        }
    } else {
        tokens.Fail("ожидается Values или Select");
    }
    for (auto& values : rows) {
        if (values.size() != names.size())
            throw TError("Число значений не совпадает с числом колонок таблицы " + table->Name);
        // Each new row starts from converted blanks: an empty string for Char and Date columns and
        // 0 for the rest, so columns not listed get typed defaults.
        TRow fresh;
        for (const auto& column : table->Columns)
            fresh.Values.push_back(ConvertForColumn(
                column.Type == ctChar || column.Type == ctDate ? TValue::Str({}) : TValue::Num(0), column));
        // The row is appended first because WriteRow addresses it by number.
        table->Rows.push_back(std::move(fresh));
        const int row = table->RowCount();
        try {
            std::vector<TValue> plain;
            TObjectPtr object;
            for (size_t i = 0; i < values.size(); ++i) {
                if (static_cast<int>(i) == objectAt) {
                    if (values[i].Kind != vkObject && values[i].Kind != vkNull)
                        throw TError("В колонку obj записывается только объект");
                    object = values[i].Object;
                } else {
                    plain.push_back(values[i]);
                }
            }
            WriteRow(*table, row, columns, plain, objectAt >= 0 ? &object : nullptr);
        } catch (...) {
            // A failed row is popped so that no half-written row stays. Rows inserted before it in
            // the same statement remain.
            table->Rows.pop_back();
            throw;
        }
    }
    // Changed runs once, after all rows are in.
    table->Changed();
}

std::vector<int> TMapEngine::MatchingRows(TTable& table, TExpr* where)
{
    std::vector<int> rows;
    const int count = table.RowCount();
    // With no condition, every live row is returned in ascending order.
    if (!where) {
        for (int row = 1; row <= count; ++row)
            if (!table.IsDeleted(row)) rows.push_back(row);
        return rows;
    }
    // Where RowID = n: the one row
    if (where->Kind == ekBinary && where->Name == "=" && where->Args[0]->IsName("rowid") &&
        where->Args[1]->Kind == ekLiteral) {
        // Only the exact form RowID = literal takes this path, without binding or scanning. A
        // number outside 1..count, or a deleted row, gives an empty result.
        const int row = IntegerOf(where->Args[1]->Literal.AsNumber());
        if (row >= 1 && row <= count && !table.IsDeleted(row)) rows.push_back(row);
        return rows;
    }
    // Otherwise the condition is bound to the table as source 0 and every live row is tested.
    TScope scope {{&table, 0}};
    Bind(*where, scope);
    for (int row = 1; row <= count; ++row) {
        if (table.IsDeleted(row)) continue;
        scope[0].Row = row;
        if (Evaluate(*where, scope).IsTrue()) rows.push_back(row);
    }
    return rows;
}

void TMapEngine::Update(TTokenStream& tokens)
{
    auto table = RequireTable(tokens.ExpectName());
    tokens.Expect("set");
    std::vector<std::pair<std::string, TExprPtr>> assignments;
    do {
        const std::string column = tokens.ExpectName();
        tokens.ExpectSymbol("=");
        assignments.emplace_back(column, ParseExpression(tokens));
    } while (tokens.AcceptSymbol(","));
    TExprPtr where;
    if (tokens.Accept("where")) where = ParseExpression(tokens);
    tokens.ExpectEnd();

    // Resolve the columns in the table's terms and in its base table's.
    struct TTarget {
        int Column = -1;   // in the base; -1 for the object
    };
    std::vector<TTarget> targets;
    // All target columns are resolved before any row is touched, so an unknown column fails with
    // nothing written.
    for (const auto& [name, expr] : assignments) {
        TTarget target;
        if (!IsObjectName(name)) {
            const int index = ColNumber(name) > 0 ? ColNumber(name) - 1 : table->FindColumn(name);
            if (index < 0 || index >= static_cast<int>(table->Columns.size()))
                throw ColumnNotFound(name, *table);
            // A computed query table refuses column assignments. A view writes through ColumnMap
            // to the base column: if the view shows base columns 3 and 5, its COL2 maps to 5.
            // Assignments to obj are allowed on any table.
            if (table->IsQuery && !table->IsView) throw TableNotEditable(*table, TEditRefusal::ComputedColumns);
            target.Column = table->IsView ? table->ColumnMap[index] : index;
        }
        targets.push_back(target);
    }
    // The rows are chosen before any write. Each row's values are all evaluated before its writes,
    // so Set a = b, b = a swaps the two within a row.
    const auto rows = MatchingRows(*table, where.get());
    TScope scope {{table.get(), 0}};
    for (auto& [name, expr] : assignments) Bind(*expr, scope);
    for (const int row : rows) {
        scope[0].Row = row;
        std::vector<TValue> values;
        for (auto& [name, expr] : assignments) values.push_back(Evaluate(*expr, scope));
        // EditTarget gives the base table and row behind this row. A row with none stops the
        // update, and rows already written stay changed.
        auto [base, baseRow] = table->EditTarget(row);
        if (!base || baseRow < 1) throw RowNotEditable(*table, row, TRowEdit::Update);
        if (base->ReadOnly) throw TableNotEditable(*base, TEditRefusal::ReadOnly);
        for (size_t i = 0; i < targets.size(); ++i) {
            if (targets[i].Column >= 0) {
                // Each assignment is one WriteRow call, so the conversion checks run column by
                // column.
                WriteRow(*base, baseRow, {targets[i].Column}, {values[i]}, nullptr);
            } else {
                if (values[i].Kind != vkObject && values[i].Kind != vkNull)
                    throw TError("В колонку obj записывается только объект");
                const TObjectPtr object = values[i].Object;
                WriteRow(*base, baseRow, {}, {}, &object);
            }
        }
    }
}

void TMapEngine::Delete(TTokenStream& tokens)
{
    tokens.Expect("from");
    auto table = RequireTable(tokens.ExpectName());
    TExprPtr where;
    if (tokens.Accept("where")) where = ParseExpression(tokens);
    tokens.ExpectEnd();
    const auto rows = MatchingRows(*table, where.get());
    std::vector<std::pair<TTable*, int>> targets;
    // Every target is checked before any row is marked, so one uneditable row stops the whole
    // Delete with nothing deleted.
    for (const int row : rows) {
        auto target = table->EditTarget(row);
        if (!target.first || target.second < 1) throw RowNotEditable(*table, row, TRowEdit::Delete);
        if (target.first->ReadOnly) throw TableNotEditable(*target.first, TEditRefusal::ReadOnly);
        targets.push_back(target);
    }
    for (auto [base, row] : targets) {
        // Deleting only sets a mark, so the other rows keep their numbers.
        base->Rows[row - 1].Deleted = true;
        base->Edited = true;
        base->Changed();
    }
}

void TMapEngine::Fetch(TTokenStream& tokens)
{
    const std::string how = FoldKey(tokens.ExpectName());
    int rec = 0;
    if (how == "rec") rec = IntegerOf(tokens.ExpectNumber());
    tokens.Expect("from");
    auto table = RequireTable(tokens.ExpectName());
    tokens.ExpectEnd();
    const int count = table->RowCount();
    // The cursor holds a row in 1..count, and count+1 means past the end. This moves forward over
    // deleted rows; running past the last row gives count+1.
    auto forward = [&](int from) {
        int row = from;
        while (row <= count && table->IsDeleted(row)) ++row;
        return std::min(row, count + 1);
    };
    // Moves backward over deleted rows; running before row 1 gives count+1, past the end, not 0.
    auto backward = [&](int from) {
        int row = from;
        while (row >= 1 && table->IsDeleted(row)) --row;
        return row < 1 ? count + 1 : row;
    };
    // Example with 5 rows and the cursor on 5: Next computes forward(6), which is 6, past the end.
    // Prev from row 1 or less also gives past the end.
    if (how == "first") table->Cursor = forward(1);
    else if (how == "next") table->Cursor = forward(std::min(table->Cursor, count) + 1);
    else if (how == "last") table->Cursor = backward(count);
    else if (how == "prev") table->Cursor = table->Cursor <= 1 ? count + 1 : backward(table->Cursor - 1);
    else if (how == "rec") {
        // Rec sets any row in 1..count, even a deleted one.
        if (rec < 1 || rec > count)
            throw TError("Неверный номер записи " + std::to_string(rec) + " в таблице " + table->Name);
        table->Cursor = rec;
    } else {
        throw TError("Неизвестный вид Fetch: " + how);
    }
}

// ---- variables and objects ----

void TMapEngine::DimStatement(TTokenStream& tokens)
{
    // Names gather in pending until an As gives their type, so Dim a, b As Integer makes both
    // Integer.
    std::vector<std::string> pending;
    std::vector<TVariable> declared;
    do {
        pending.push_back(tokens.ExpectName());
        if (tokens.Accept("as")) {
            const std::string type = FoldKey(tokens.ExpectName());
            static const char* const known[] = {"object", "integer", "smallint", "largeint", "float",
                                                "string", "logical", "date",     "alias",    "pen",
                                                "brush",  "font",    "symbol"};
            if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return type == k; }))
                throw TError("Неизвестный тип переменной: " + type);
            // Numeric types start at 0, Logical at false, Object with no value, and every other
            // type as an empty string.
            for (const auto& name : pending) {
                TVariable variable {name, type, {}};
                if (type == "integer" || type == "smallint" || type == "largeint" || type == "float")
                    variable.Value = TValue::Num(0);
                else if (type == "logical") variable.Value = TValue::Bool(false);
                else if (type != "object") variable.Value = TValue::Str({});
                declared.push_back(std::move(variable));
            }
            pending.clear();
        }
    } while (tokens.AcceptSymbol(","));
    tokens.ExpectEnd();
    if (!pending.empty()) throw TError("Не указан тип переменной " + pending.front());
    // Every new name is checked against variables and tables before any is stored, so one clash
    // declares nothing.
    for (const auto& variable : declared)
        if (FindVariable(variable.Name) || FindTable(variable.Name))
            throw TError("Имя " + variable.Name + " уже используется");
    for (auto& variable : declared) {
        const std::string key = FoldKey(variable.Name);
        // Variables are keyed by the folded name, so names ignore case.
        variables_[key] = std::move(variable);
    }
}

void TMapEngine::UndimStatement(TTokenStream& tokens)
{
    do {
        const std::string name = tokens.ExpectName();
        // Names are removed as they are read, so an undeclared name throws after the earlier names
        // in the list are already gone.
        if (!variables_.erase(FoldKey(name))) throw TError("Переменная " + name + " не объявлена");
    } while (tokens.AcceptSymbol(","));
    tokens.ExpectEnd();
}

void TMapEngine::Assign(TTokenStream& tokens)
{
    const std::string name = tokens.ExpectName();
    tokens.ExpectSymbol("=");
    auto expr = ParseExpression(tokens);
    tokens.ExpectEnd();
    TVariable* variable = FindVariable(name);
    if (!variable) throw TError("Переменная " + name + " не объявлена");
    // Evaluated with an empty scope and then coerced to the variable's type. The integer types
    // round, so 2.5 becomes 3 and -2.5 becomes -3. Date, Alias, Pen and the other non-numeric
    // types keep the value's text.
    TValue value = Evaluate(*expr, {});
    const std::string& type = variable->Type;
    if (type == "object") {
        if (value.Kind != vkObject && value.Kind != vkNull)
            throw TError("Переменной " + name + " присваивается не объект");
    } else if (value.Kind == vkObject) {
        throw TError("Объект нельзя присвоить переменной " + name + " типа " + type);
    } else if (type == "integer" || type == "smallint" || type == "largeint") {
        value = TValue::Num(std::round(value.AsNumber()));
    } else if (type == "float") {
        value = TValue::Num(value.AsNumber());
    } else if (type == "logical") {
        value = TValue::Bool(value.IsTrue());
    } else {
        value = TValue::Str(value.AsText());
    }
    variable->Value = std::move(value);
}

void TMapEngine::ReadStyles(TTokenStream& tokens, TObject& object)
{
    // Reads a run of style clauses. "Pen (1,2,0)" is kept as written, while Pen followed by
    // anything else is evaluated as an expression and its text becomes the style. A later clause
    // of the same kind replaces an earlier one.
    while (tokens.IsWord("pen") || tokens.IsWord("brush") || tokens.IsWord("symbol") || tokens.IsWord("font")) {
        const std::string word = FoldKey(tokens.Peek().Text);
        std::string style;
        if (tokens.IsSymbol("(", 1)) {
            style = StyleText(tokens);
        } else {
            tokens.Next();
            style = Evaluate(*ParseExpression(tokens), {}).AsText();
        }
        if (word == "pen") object.Pen = style;
        else if (word == "brush") object.Brush = style;
        else if (word == "symbol") object.Symbol = style;
        else object.Font = style;
    }
}

void TMapEngine::CreateObject(TTokenStream& tokens, const std::string& kind)
{
    std::string target;
    // Only Into Variable is accepted; an Object variable must already be declared.
    if (tokens.Accept("into")) {
        if (tokens.Accept("variable")) target = tokens.ExpectName();
        else if (tokens.Accept("window")) throw TError("Окна карт не поддерживаются: Create " + kind + " Into Window");
        else tokens.Fail("ожидается Variable");
    } else {
        throw TError("Не указано, куда поместить объект: Create " + kind);
    }
    TVariable* variable = FindVariable(target);
    if (!variable) throw TError("Переменная " + target + " не объявлена");
    if (variable->Type != "object") throw TError("Переменная " + target + " не типа Object");

    // Reads "(x, y)", each coordinate an expression evaluated with no row scope.
    auto point = [&tokens, this]() {
        tokens.ExpectSymbol("(");
        TXY p;
        p.X = Evaluate(*ParseExpression(tokens), {}).AsNumber();
        tokens.ExpectSymbol(",");
        p.Y = Evaluate(*ParseExpression(tokens), {}).AsNumber();
        tokens.ExpectSymbol(")");
        return p;
    };
    auto count = [&tokens, this]() { return IntegerOf(Evaluate(*ParseExpression(tokens), {}).AsNumber()); };
    auto points = [&](int n) {
        std::vector<TXY> nodes;
        for (int i = 0; i < n; ++i) nodes.push_back(point());
        return nodes;
    };
    auto object = std::make_shared<TObject>();
    // The new object is in the session coordinate system.
    object->Crs = coordSys_;
    if (kind == "point") {
        object->Kind = okPoint;
        object->Parts.push_back({point()});
        object->Symbol = "Symbol (35,0,12)";
    } else if (kind == "rect" || kind == "line") {
        const TXY a = point(), b = point();
        if (kind == "line") {
            object->Kind = okLine;
            object->Parts.push_back({a, b});
        } else {
            object->Kind = okRect;
            // Corners are sorted, so (5,1) and (2,4) give the ring (2,1), (5,1), (5,4), (2,4).
            const double x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X), y1 = std::min(a.Y, b.Y),
                         y2 = std::max(a.Y, b.Y);
            object->Parts.push_back({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
        }
        object->Pen = "Pen (1,2,0)";
        if (kind == "rect") object->Brush = "Brush (2,16777215,16777215)";
    } else if (kind == "region") {
        object->Kind = okRegion;
        const int first = count();
        // "Region 4 (x,y)..." is one polygon when a parenthesis follows the count. Otherwise the
        // count is the number of polygons, and each polygon gives its own node count.
        if (tokens.IsSymbol("(")) {
            // one polygon of `first` nodes
            std::vector<TXY> ring;
            while (tokens.IsSymbol("(")) ring.push_back(point());
            if (static_cast<int>(ring.size()) != first)
                throw TError("Число узлов области (" + std::to_string(ring.size()) + ") не равно указанному (" +
                             std::to_string(first) + ")");
            object->Parts.push_back(std::move(ring));
        } else {
            for (int p = 0; p < first; ++p) object->Parts.push_back(points(count()));
        }
        // A closing node equal to the first is dropped, so rings are kept open; a one-node ring is
        // left as is.
        for (auto& ring : object->Parts)
            if (ring.size() > 1 && ring.front().X == ring.back().X && ring.front().Y == ring.back().Y) ring.pop_back();
        object->Pen = "Pen (1,2,0)";
        object->Brush = "Brush (2,16777215,16777215)";
    } else if (kind == "multipoint") {
        object->Kind = okMultiPoint;
        const int n = count();
        while (tokens.IsSymbol("(")) object->Parts.push_back({point()});
        // The declared count must be at least 1 and equal the number of points that follow.
        if (n < 1 || static_cast<int>(object->Parts.size()) != n)
            throw TError("Число точек (" + std::to_string(object->Parts.size()) + ") не равно указанному (" +
                         std::to_string(n) + ")");
        object->Symbol = "Symbol (35,0,12)";
    } else if (kind == "text") {
        object->Kind = okText;
        const TValue text = Evaluate(*ParseExpression(tokens), {});
        if (text.Kind != vkString) throw TError("Текст объекта должен быть строкой");
        object->Text = text.Text;
        const TXY a = point(), b = point();
        // the lower left corner of the text's box, as the tables keep a text
        object->Parts.push_back({{std::min(a.X, b.X), std::min(a.Y, b.Y)}});
        object->Font = "Font (\"Arial\",0,9,0)";
        // The text's height is the vertical distance between the two corners given.
        // ReadTextClauses reads the remaining clauses to the end, so this branch returns before
        // the common ReadStyles and ExpectEnd.
        ReadTextClauses(tokens, *object, std::fabs(a.Y - b.Y));
        variable->Value = TValue::Obj(std::move(object));
        return;
    } else {   // pline
        object->Kind = okPolyline;
        if (tokens.Accept("multiple")) {
            const int sections = count();
            for (int s = 0; s < sections; ++s) object->Parts.push_back(points(count()));
        } else {
            const int n = count();
            std::vector<TXY> nodes;
            while (tokens.IsSymbol("(")) nodes.push_back(point());
            if (static_cast<int>(nodes.size()) != n)
                throw TError("Число узлов полилинии (" + std::to_string(nodes.size()) + ") не равно указанному (" +
                             std::to_string(n) + ")");
            object->Parts.push_back(std::move(nodes));
        }
        object->Pen = "Pen (1,2,0)";
    }
    // Style clauses follow the geometry and must end the statement.
    ReadStyles(tokens, *object);
    tokens.ExpectEnd();
    variable->Value = TValue::Obj(std::move(object));
}

// The rest of "Create Text": styles, "Label Line Simple|Arrow (x, y) [Pen]", "Justify
// Left|Center|Right", "Spacing n", "Angle a", in any order. The text's font, colour, angle and
// height on the ground go into the label the tables keep for it.
void TMapEngine::ReadTextClauses(TTokenStream& tokens, TObject& object, double height)
{
    // Label Line, Justify and Spacing are parsed and their expressions evaluated, then discarded;
    // only Angle, the font and the height reach the label.
    double angle = 0;
    while (!tokens.AtEnd()) {
        if (tokens.IsWord("pen") || tokens.IsWord("brush") || tokens.IsWord("symbol") || tokens.IsWord("font")) {
            ReadStyles(tokens, object);
        } else if (tokens.Accept("label")) {
            tokens.Expect("line");
            if (!tokens.Accept("simple") && !tokens.Accept("arrow") && !tokens.Accept("none"))
                tokens.Fail("ожидается Simple или Arrow");
            if (tokens.IsSymbol("(")) {
                tokens.ExpectSymbol("(");
                Evaluate(*ParseExpression(tokens), {});
                tokens.ExpectSymbol(",");
                Evaluate(*ParseExpression(tokens), {});
                tokens.ExpectSymbol(")");
            }
        } else if (tokens.Accept("justify")) {
            if (!tokens.Accept("left") && !tokens.Accept("center") && !tokens.Accept("right"))
                tokens.Fail("ожидается Left, Center или Right");
        } else if (tokens.Accept("spacing")) {
            Evaluate(*ParseExpression(tokens), {});
        } else if (tokens.Accept("angle")) {
            angle = Evaluate(*ParseExpression(tokens), {}).AsNumber();
        } else {
            tokens.Fail("неизвестный параметр Create Text");
        }
    }
    std::string family = "Arial";
    long color = 0;
    try {
        // Field 0 of the font clause gives the family and field 3 the colour. An empty family
        // keeps Arial.
        const TStyleClause font = ParseStyle(object.Font);
        if (!font.Text(0).empty()) family = font.Text(0);
        color = static_cast<long>(font.Number(3));
    } catch (const TError&) {
        // a font the engine cannot read keeps the default family and colour in the label
    }
    // Quotes and backslashes are escaped with a backslash so that the label's quoted strings stay
    // closed.
    auto escape = [](const std::string& text) {
        std::string out;
        for (const char c : text) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        return out;
    };
    char hex[16];
    // The colour is masked to 24 bits and printed as six hex digits, so 255 becomes "#0000ff".
    std::snprintf(hex, sizeof hex, "#%06lx", color & 0xFFFFFF);
    // Example: text Hi, angle 0, height 10 and the default font give
    // LABEL(t:"Hi",a:0,s:10g,c:#000000,f:"Arial"), assuming FormatNumber prints those numbers
    // bare.
    object.Label = "LABEL(t:\"" + escape(object.Text) + "\",a:" + FormatNumber(angle) + ",s:" + FormatNumber(height) +
                   "g,c:" + hex + ",f:\"" + escape(family) + "\")";
}

void TMapEngine::CreateBuffer(TTokenStream& tokens)
{
    tokens.Expect("as");
    tokens.Expect("buffer");
    tokens.Expect("from");
    auto source = ParseExpression(tokens);
    tokens.Expect("into");
    tokens.Expect("variable");
    const std::string target = tokens.ExpectName();
    double width = 0;
    // Defaults are the session distance units and a resolution of 12; Units is read only right
    // after Width.
    std::string units = distanceUnits_;
    int resolution = 12;
    bool haveWidth = false;
    while (!tokens.AtEnd()) {
        if (tokens.Accept("width")) {
            width = Evaluate(*ParseExpression(tokens), {}).AsNumber();
            haveWidth = true;
            if (tokens.Accept("units")) units = tokens.ExpectString();
        } else if (tokens.Accept("resolution")) {
            resolution = IntegerOf(Evaluate(*ParseExpression(tokens), {}).AsNumber());
        } else {
            tokens.Fail("неизвестный параметр Create Object As Buffer");
        }
    }
    if (!haveWidth) throw TError("Не указана ширина буфера");
    TVariable* variable = FindVariable(target);
    if (!variable || variable->Type != "object") throw TError("Переменная " + target + " не объявлена как Object");
    // From a table: one buffer around all its objects, merged where they meet.
    std::shared_ptr<TObject> buffer;
    // A bare name counts as a table only when no variable has that name.
    if (source->Kind == ekName && !FindVariable(source->Name) && FindTable(source->Name)) {
        auto table = RequireTable(source->Name);
        std::unique_ptr<OGRGeometry> merged;
        for (int row = 1; row <= table->RowCount(); ++row) {
            const TObjectPtr object = table->IsDeleted(row) ? nullptr : table->ObjectAt(row);
            if (!object) continue;
            // Each live object is taken into the session system and buffered by the width divided
            // by the unit's factor. It is then merged into one geometry with OGR Union, and a null
            // union result throws.
            const auto part = ToOgr(*MakeBuffer(*InSession(object), width / DistanceFactor(units), resolution));
            merged.reset(merged ? merged->Union(part.get()) : part->clone());
            if (!merged) throw TError("Не удалось построить буфер объектов таблицы " + table->Name);
        }
        // A table with no live object gives no buffer.
        if (!merged) throw TError("В таблице " + table->Name + " нет объектов");
        buffer = FromOgr(*merged);
    } else {
        const TObjectPtr object = InSession(ObjectArg(*source, {}));
        buffer = MakeBuffer(*object, width / DistanceFactor(units), resolution);
    }
    // The buffer is put in the session coordinate system.
    buffer->Crs = coordSys_;
    variable->Value = TValue::Obj(std::move(buffer));
}

void TMapEngine::AlterObject(TTokenStream& tokens)
{
    tokens.Expect("object");
    const std::string name = tokens.ExpectName();
    TVariable* variable = FindVariable(name);
    if (!variable) throw TError("Переменная " + name + " не объявлена");
    if (variable->Value.Kind != vkObject) throw TError("Переменная " + name + " не содержит объекта");
    // The edits work on a copy in the session system. The variable is replaced only after
    // ExpectEnd, so a failing statement leaves it unchanged.
    auto object = std::make_shared<TObject>(*InSession(variable->Value.Object));
    auto position = [&tokens, this](int& part, int& node) {
        if (!tokens.Accept("position")) return false;
        part = IntegerOf(Evaluate(*ParseExpression(tokens), {}).AsNumber());
        tokens.ExpectSymbol(",");
        node = IntegerOf(Evaluate(*ParseExpression(tokens), {}).AsNumber());
        return true;
    };
    auto point = [&tokens, this]() {
        tokens.ExpectSymbol("(");
        TXY p;
        p.X = Evaluate(*ParseExpression(tokens), {}).AsNumber();
        tokens.ExpectSymbol(",");
        p.Y = Evaluate(*ParseExpression(tokens), {}).AsNumber();
        tokens.ExpectSymbol(")");
        return p;
    };
    if (tokens.Accept("node")) {
        if (object->Kind != okRegion && object->Kind != okPolyline && object->Kind != okMultiPoint)
            throw TError("Узлы объекта " + ObjectTypeName(*object) + " не изменяются");
        int part = 0, node = 0;
        // Without Position, the point goes to the end of the last part, and a new part is made if
        // there is none. A part number one past the last opens a new part, and the node may be one
        // past the end: Position 1, 3 on a two-node part appends.
        if (tokens.Accept("add")) {
            const bool positioned = position(part, node);
            const TXY p = point();
            if (!positioned) {
                if (object->Parts.empty()) object->Parts.emplace_back();
                object->Parts.back().push_back(p);
            } else {
                if (part == static_cast<int>(object->Parts.size()) + 1) object->Parts.emplace_back();
                if (part < 1 || part > static_cast<int>(object->Parts.size()))
                    throw TError("Неверный номер полигона: " + std::to_string(part));
                auto& nodes = object->Parts[part - 1];
                if (node < 1 || node > static_cast<int>(nodes.size()) + 1)
                    throw TError("Неверный номер узла: " + std::to_string(node));
                nodes.insert(nodes.begin() + (node - 1), p);
            }
        } else if (tokens.Accept("set")) {
            if (!position(part, node)) tokens.Fail("ожидается Position");
            const TXY p = point();
            if (part < 1 || part > static_cast<int>(object->Parts.size()) || node < 1 ||
                node > static_cast<int>(object->Parts[part - 1].size()))
                throw TError("Неверный номер узла: " + std::to_string(part) + ", " + std::to_string(node));
            object->Parts[part - 1][node - 1] = p;
        } else if (tokens.Accept("remove")) {
            if (!position(part, node)) tokens.Fail("ожидается Position");
            if (part < 1 || part > static_cast<int>(object->Parts.size()) || node < 1 ||
                node > static_cast<int>(object->Parts[part - 1].size()))
                throw TError("Неверный номер узла: " + std::to_string(part) + ", " + std::to_string(node));
            auto& nodes = object->Parts[part - 1];
            nodes.erase(nodes.begin() + (node - 1));
            // Removing the last node of a part removes the part too.
            if (nodes.empty()) object->Parts.erase(object->Parts.begin() + (part - 1));
        } else {
            tokens.Fail("ожидается Add, Set или Remove");
        }
    } else if (tokens.Accept("info")) {
        const int code = IntegerOf(tokens.ExpectNumber());
        tokens.ExpectSymbol(",");
        std::string value;
        if ((tokens.IsWord("pen") || tokens.IsWord("brush") || tokens.IsWord("symbol") || tokens.IsWord("font")) &&
            tokens.IsSymbol("(", 1))
            value = StyleText(tokens);
        else
            value = Evaluate(*ParseExpression(tokens), {}).AsText();
        const bool pointLike = object->Kind == okPoint || object->Kind == okMultiPoint;
        // Code 2 sets the symbol of point kinds, the font of a text or the pen of anything else.
        // Code 3 sets the string of a text or the brush of anything else.
        if (code == 2) (pointLike ? object->Symbol : object->Kind == okText ? object->Font : object->Pen) = value;
        else if (code == 3) (object->Kind == okText ? object->Text : object->Brush) = value;
        else throw TError("Неверный код Alter Object Info: " + std::to_string(code));
    } else if (tokens.Accept("geography")) {
        const int code = IntegerOf(tokens.ExpectNumber());
        tokens.ExpectSymbol(",");
        const double value = Evaluate(*ParseExpression(tokens), {}).AsNumber();
        // Codes 1 to 4 are checked before any object kind. For a point or text, 1 and 2 are x and
        // y; for a line, 1 and 2 are the start and 3 and 4 the end; for a rect, they are MinX,
        // MinY, MaxX and MaxY.
        if (code < 1 || code > 4) throw TError("Неверный код Alter Object Geography: " + std::to_string(code));
        if (object->Kind == okPoint || object->Kind == okText) {
            if (code > 2) throw TError("Неверный код Alter Object Geography для точки: " + std::to_string(code));
            (code == 1 ? object->Parts[0][0].X : object->Parts[0][0].Y) = value;
        } else if (object->Kind == okLine) {
            TXY& p = code <= 2 ? object->Parts[0].front() : object->Parts[0].back();
            (code % 2 == 1 ? p.X : p.Y) = value;
        } else if (object->Kind == okRect) {
            TBox box = Bounds(*object);
            double* fields[] = {&box.MinX, &box.MinY, &box.MaxX, &box.MaxY};
            *fields[code - 1] = value;
            // The rect is rebuilt as four corners from the changed box.
            object->Parts = {{{box.MinX, box.MinY}, {box.MaxX, box.MinY}, {box.MaxX, box.MaxY}, {box.MinX, box.MaxY}}};
        } else {
            throw TError("Геометрия объекта " + ObjectTypeName(*object) + " не изменяется через Geography");
        }
    } else {
        tokens.Fail("ожидается Node, Info или Geography");
    }
    tokens.ExpectEnd();
    variable->Value = TValue::Obj(std::move(object));
}

// ---- settings ----

void TMapEngine::SetStatement(TTokenStream& tokens)
{
    if (tokens.IsWord("coordsys")) {
        // The CoordSys clause consumes the rest of the statement.
        coordSys_ = ParseCoordSysClause(tokens);
        return;
    }
    if (tokens.IsWord("distance") || tokens.IsWord("area") || tokens.IsWord("paper")) {
        const std::string which = FoldKey(tokens.Next().Text);
        tokens.Expect("units");
        const std::string units = tokens.ExpectString();
        tokens.ExpectEnd();
        if (which == "area") {
            // Called only for its check, and the returned factor is unused; the units are stored
            // only if it returns.
            AreaUnitFactor(units);
            areaUnits_ = units;
        } else {
            DistanceUnitFactor(units);
            (which == "paper" ? paperUnits_ : distanceUnits_) = units;
        }
        return;
    }
    if (tokens.Accept("application")) {
        // the host window that owns the engine's dialogs
        tokens.Expect("window");
        // The number is converted to an integer handle, dropping any fraction.
        applicationWindow_ = static_cast<std::intptr_t>(Evaluate(*ParseExpression(tokens), {}).AsNumber());
        tokens.ExpectEnd();
        return;
    }
    if (tokens.Accept("map")) return SetMap(tokens);
    if (tokens.Accept("window")) return SetWindow(tokens);
    if (tokens.Accept("progressbars")) {
        if (tokens.Accept("on")) progressBars_ = true;
        else if (tokens.Accept("off")) progressBars_ = false;
        else tokens.Fail("ожидается On или Off");
        tokens.ExpectEnd();
        return;
    }
    throw TError("Неизвестная команда: Set " + tokens.Peek().Text);
}

void TMapEngine::Print(TTokenStream& tokens)
{
    auto expr = ParseExpression(tokens);
    tokens.ExpectEnd();
    const std::string text = Evaluate(*expr, {}).AsText();
    // Without a callback the text is evaluated and dropped, so errors in the expression still
    // surface.
    if (callBack_) callBack_->Print(text);
}

} // namespace vardel::mapengine
