/*
 * Runs the application's command and expression language over open tables: Do tokenises each
 * statement and dispatches on its first word, or treats "name = ..." as an assignment. Eval parses
 * an expression through a small per-engine cache of parse trees and evaluates it with an empty
 * scope. Evaluation walks the tree recursively; a name is looked for in the scope's sources, each
 * a table and a row, then among variables, and a dotted member not in scope falls back to the
 * cursor row of an open table. Bind can fix names in a tree to source and column indices ahead of
 * row-by-row evaluation. Open tables sit in tables_ in opening order, with a name cache, found_,
 * that AddTable and CloseTable clear.
 */
#include "platform/mapengine/Engine.h"

#include "platform/mapengine/Errors.h"
#include "platform/os/Error.h"

#include <ogr_geometry.h>

#include <cmath>

namespace vardel::mapengine {

std::unique_ptr<IMapInfoApp> CreateMapEngine() { return std::make_unique<TMapEngine>(); }

// The session starts in the default longitude/latitude system until a Set CoordSys changes
// coordSys_.
TMapEngine::TMapEngine() : coordSys_(TCoordSys::Default()) {}

std::string TMapEngine::Eval(const std::string& expression)
{
    const std::shared_ptr<const TExpr> expr = ParsedExpression(expression);   // held: evaluation may parse others
    return Evaluate(*expr, {}).AsText();
}

std::shared_ptr<const TExpr> TMapEngine::ParsedExpression(const std::string& text)
{
    // The callers read row after row with the same few texts ("q.col", "CentroidX(q.obj)"):
    // each is parsed once. The trees are never bound to a scope, so one serves every call.
    // A text is kept from its second sighting on: a value formatted into a text ("Round(12.34,
    // \"0.1\")") comes once, and keeping it would cost more than parsing it and push the
    // repeated texts out.
    const size_t hash = std::hash<std::string> {}(text);
    TParsedSlot& slot = parsed_[hash % kParsedSlots];
    // The text is compared as well as the hash, so two texts that share a hash or a slot never get
    // each other's tree.
    if (slot.Expr && slot.Hash == hash && slot.Text == text) return slot.Expr;
    TTokenStream tokens(text);
    std::shared_ptr<const TExpr> expr = ParseExpression(tokens);
    // Trailing tokens make the text fail here, before anything is recorded for it.
    tokens.ExpectEnd();
    // seenOnce_ holds, for each slot, the hash of the last text parsed there; a text is stored
    // only when it arrives while its own hash is still recorded, so another text landing in the
    // same slot in between delays storing it.
    size_t& seen = seenOnce_[hash % kParsedSlots];
    if (seen != hash) {
        seen = hash;
        return expr;
    }
    slot.Hash = hash;
    slot.Text = text;
    slot.Expr = expr;
    return expr;
}

void TMapEngine::Do(const std::string& statement)
{
    if (statement.find('\n') != std::string::npos) {
        // a text of several statements (a window's clone statement) runs them in order
        const std::vector<std::string> statements = SplitStatements(statement);
        // A text with a newline that splits into a single statement falls through and runs as one.
        if (statements.size() > 1) {
            for (const auto& one : statements) Do(one);
            return;
        }
    }
    TTokenStream tokens(statement);
    if (tokens.AtEnd()) throw TError("Пустая команда");
    const TToken& first = tokens.Peek();
    // A name followed by "=" as the next token is an assignment, checked before the name is read
    // as a command word.
    if (first.Kind == tkName && tokens.IsSymbol("=", 1)) return Assign(tokens);
    if (first.Kind != tkName) tokens.Fail("ожидается команда");
    const std::string word = FoldKey(first.Text);
    // The command word is consumed here, so each handler starts at the token after it.
    tokens.Next();
    if (word == "open") return OpenTable(tokens);
    if (word == "close") return CloseStatement(tokens);
    if (word == "create") return CreateStatement(tokens);
    if (word == "commit") return CommitTable(tokens);
    if (word == "rollback") return Rollback(tokens);
    if (word == "drop") return DropTable(tokens);
    if (word == "metadata") return MetaData(tokens);
    if (word == "import") return Import(tokens);
    if (word == "insert") return Insert(tokens);
    if (word == "update") return Update(tokens);
    if (word == "delete") return Delete(tokens);
    if (word == "fetch") return Fetch(tokens);
    if (word == "select") return Select(tokens);
    if (word == "dim") return DimStatement(tokens);
    if (word == "undim") return UndimStatement(tokens);
    if (word == "alter") return AlterObject(tokens);
    if (word == "set") return SetStatement(tokens);
    if (word == "print") return Print(tokens);
    if (word == "map") return MapFrom(tokens);
    if (word == "add") return AddMap(tokens);
    if (word == "shade") return Shade(tokens);
    if (word == "remove") return RemoveMap(tokens);
    if (word == "save") return SaveStatement(tokens);
    if (word == "run") return RunApplication(tokens);
    throw TError("Неизвестная команда: " + first.Text);
}

// ---- tables ----

std::shared_ptr<TTable> TMapEngine::FindTable(std::string_view name) const
{
    // "Selection" always means the current selection and bypasses the name cache.
    if (SameWord(name, "Selection")) return selection_;
    // Evaluations name the same few tables row after row.
    if (const auto found = found_.find(name); found != found_.end()) return found->second;
    for (const auto& table : tables_)
        if (SameName(table->Name, name)) {
            constexpr size_t kFoundLimit = 256;
            // The cache is keyed by the name as passed, so it is emptied when it reaches 256
            // entries rather than growing without limit.
            if (found_.size() >= kFoundLimit) found_.clear();
            found_.emplace(std::string(name), table);
            return table;
        }
    return nullptr;
}

std::shared_ptr<TTable> TMapEngine::RequireTable(std::string_view name) const
{
    auto table = FindTable(name);
    if (!table) throw TableNotOpen(name, tables_);
    return table;
}

void TMapEngine::AddTable(std::shared_ptr<TTable> table)
{
    found_.clear();
    tables_.push_back(std::move(table));
}

void TMapEngine::CloseTable(const std::shared_ptr<TTable>& table)
{
    // Queries over the table go with it.
    std::vector<std::shared_ptr<TTable>> dependent;
    // Dependents are collected before closing, since each recursive CloseTable erases from tables_
    // and would upset this loop.
    for (const auto& other : tables_)
        if (other->Base == table) dependent.push_back(other);
    for (const auto& other : dependent) CloseTable(other);
    windows_.ForgetTable(table.get());
    std::erase(tables_, table);
    found_.clear();
    // A selection built on the closed table goes with it.
    if (selection_ == table || (selection_ && selection_->Base == table)) selection_.reset();
}

std::filesystem::path TMapEngine::ResolvePath(const std::string& file) const
{
    std::filesystem::path path(file);
    // Relative paths are taken from baseFolder_ when one is set; otherwise they stay relative to
    // the process's working folder.
    if (path.is_relative() && !baseFolder_.empty()) path = baseFolder_ / path;
    return path;
}

std::string TMapEngine::UniqueTableName(const std::filesystem::path& file) const
{
    // The file's stem with spaces, hyphens and dots made underscores: "my-map.v2.tab" gives
    // "my_map_v2".
    std::string name = file.stem().string();
    for (char& c : name)
        if (c == ' ' || c == '-' || c == '.') c = '_';
    return name;
}

TMapEngine::TVariable* TMapEngine::FindVariable(std::string_view name)
{
    const auto found = variables_.find(FoldKey(name));
    return found == variables_.end() ? nullptr : &found->second;
}

std::shared_ptr<TTable> TMapEngine::TableArgument(const TExpr& expr, const TScope& scope)
{
    // A bare name that is not a variable is looked for as a table first; failing that it is
    // evaluated like any other expression.
    if (expr.Kind == ekName && !FindVariable(expr.Name)) {
        if (auto table = FindTable(expr.Name)) return table;
    }
    const TValue value = Evaluate(expr, scope);
    // A number picks a table by its 1-based position in opening order, so 1 is the first table
    // opened.
    if (value.Kind == vkNumber) {
        const int index = IntegerOf(value.Number);
        if (index < 1 || index > static_cast<int>(tables_.size()))
            throw TError("Неверный номер таблицы: " + value.AsText());
        return tables_[index - 1];
    }
    return RequireTable(value.AsText());
}

// ---- expressions ----

TValue TMapEngine::ColumnValue(TTable& table, int row, std::string_view column)
{
    // The object column and rowid are checked before real columns, so a column with either name
    // cannot be reached by name here.
    if (IsObjectName(column)) return TValue::Obj(table.ObjectAt(row));
    if (SameWord(column, "rowid")) return TValue::Num(row);
    // A column may be named by its number through ColNumber, 1-based, or else by its name.
    int index = ColNumber(column) - 1;
    if (index < 0) index = table.FindColumn(column);
    if (index < 0 || index >= static_cast<int>(table.Columns.size()))
        throw ColumnNotFound(column, table);
    return table.Cell(row, index);
}

TValue TMapEngine::ResolveName(const TExpr& expr, const TScope& scope)
{
    // A tree fixed by Bind reads straight from the recorded source and column, which is valid only
    // for a scope with the same sources in the same order.
    if (expr.Bind != bkNone) {
        const TSource& source = scope[expr.BindSource];
        switch (expr.Bind) {
        case bkColumn: return source.Table->Cell(source.Row, expr.BindColumn);
        case bkObject: return TValue::Obj(source.Table->ObjectAt(source.Row));
        case bkRowId: return TValue::Num(source.Row);
        default: break;
        }
    }
    // Sources are tried in scope order and the first one with a matching column wins; the object
    // name and rowid always resolve from the first source.
    for (const auto& source : scope) {
        if (IsObjectName(expr.Name)) return TValue::Obj(source.Table->ObjectAt(source.Row));
        if (SameWord(expr.Name, "rowid")) return TValue::Num(source.Row);
        if (const int n = ColNumber(expr.Name); n > 0 && n <= static_cast<int>(source.Table->Columns.size()))
            return source.Table->Cell(source.Row, n - 1);
        if (const int index = source.Table->FindColumn(expr.Name); index >= 0)
            return source.Table->Cell(source.Row, index);
    }
    // Variables come after all columns, so a column shadows a variable of the same name.
    if (TVariable* variable = FindVariable(expr.Name)) return variable->Value;
    throw TError("Неизвестное имя: " + expr.Name);
}

TValue TMapEngine::ResolveMember(const TExpr& expr, const TScope& scope)
{
    for (const auto& source : scope)
        if (SameName(source.Table->Name, expr.Name)) return ColumnValue(*source.Table, source.Row, expr.Member);
    auto table = FindTable(expr.Name);
    if (!table) throw TableNotOpen(expr.Name, tables_);
    // Outside any scope, "table.column" reads the table's cursor row, which must lie in 1 to
    // RowCount.
    if (table->Cursor < 1 || table->Cursor > table->RowCount())
        throw TError("Нет текущей записи в таблице " + table->Name);
    return ColumnValue(*table, table->Cursor, expr.Member);
}

// Rewrites the tree in place, children first, so it must not be given the shared trees that
// ParsedExpression returns.
void TMapEngine::Bind(TExpr& expr, const TScope& scope)
{
    for (auto& arg : expr.Args) Bind(*arg, scope);
    // A member whose table is not in the scope is left unbound and is resolved at each evaluation
    // through ResolveMember.
    if (expr.Kind == ekMember) {
        for (size_t s = 0; s < scope.size(); ++s) {
            if (!SameName(scope[s].Table->Name, expr.Name)) continue;
            if (IsObjectName(expr.Member)) expr.Bind = bkObject;
            else if (SameWord(expr.Member, "rowid")) expr.Bind = bkRowId;
            else {
                int index = ColNumber(expr.Member) - 1;
                if (index < 0) index = scope[s].Table->FindColumn(expr.Member);
                if (index < 0 || index >= static_cast<int>(scope[s].Table->Columns.size()))
                    throw ColumnNotFound(expr.Member, *scope[s].Table);
                expr.Bind = bkColumn;
                expr.BindColumn = index;
            }
            expr.BindSource = static_cast<int>(s);
            // Turning the node into a bound name routes it through ResolveName's fast path; Member
            // is kept but no longer read there.
            expr.Kind = ekName;   // evaluated through the binding from now on
            return;
        }
        return;
    }
    if (expr.Kind != ekName) return;
    for (size_t s = 0; s < scope.size(); ++s) {
        const TTable& table = *scope[s].Table;
        if (IsObjectName(expr.Name)) expr.Bind = bkObject;
        else if (SameWord(expr.Name, "rowid")) expr.Bind = bkRowId;
        else if (const int n = ColNumber(expr.Name); n > 0 && n <= static_cast<int>(table.Columns.size())) {
            expr.Bind = bkColumn;
            expr.BindColumn = n - 1;
        } else if (const int index = table.FindColumn(expr.Name); index >= 0) {
            expr.Bind = bkColumn;
            expr.BindColumn = index;
        } else {
            // This source has no such column, so the next one is tried; a name that no source has
            // stays unbound and may later resolve to a variable.
            continue;
        }
        expr.BindSource = static_cast<int>(s);
        return;
    }
}

// Objects are converted into the session's current coordinate system.
TObjectPtr TMapEngine::InSession(const TObjectPtr& object) const { return Transformed(object, coordSys_); }

TObjectPtr TMapEngine::ObjectArg(const TExpr& expr, const TScope& scope)
{
    const TValue value = Evaluate(expr, scope);
    if (value.Kind != vkObject) throw TError("Ожидается объект, а не \"" + value.AsText() + "\"");
    return value.Object;
}

double TMapEngine::DistanceFactor(std::string_view units) const
{
    // A factor from the session's units to the asked ones: session "m" and units "km" give 1 /
    // 1000 = 0.001.
    if (coordSys_->IsLatLong()) throw TError("Декартовы расстояния в географической системе координат не вычисляются");
    return DistanceUnitFactor(coordSys_->Units()) / DistanceUnitFactor(units);
}

TValue TMapEngine::Evaluate(const TExpr& expr, const TScope& scope)
{
    switch (expr.Kind) {
    case ekLiteral: return expr.Literal;
    case ekName: return ResolveName(expr, scope);
    case ekMember: return ResolveMember(expr, scope);
    case ekCall: return CallFunction(expr, scope);
    case ekStar: throw TError("Недопустимое использование \"*\"");
    case ekUnary: {
        const TValue value = Evaluate(*expr.Args[0], scope);
        if (expr.Name == "not") return TValue::Bool(!value.IsTrue());
        // Any unary operator other than "not" is a negation.
        return TValue::Num(-value.AsNumber());
    }
    case ekIn: {
        const TValue value = Evaluate(*expr.Args[0], scope);
        bool found = false;
        // The list stops at the first equal item, so later items are not evaluated.
        for (size_t i = 1; i < expr.Args.size() && !found; ++i)
            found = CompareValues(value, Evaluate(*expr.Args[i], scope)) == 0;
        return TValue::Bool(expr.Name == "in" ? found : !found);
    }
    case ekBinary: return Binary(expr, scope);
    }
    return {};
}

TValue TMapEngine::Binary(const TExpr& expr, const TScope& scope)
{
    const std::string& op = expr.Name;
    if (op == "and")
        return TValue::Bool(Evaluate(*expr.Args[0], scope).IsTrue() && Evaluate(*expr.Args[1], scope).IsTrue());
    if (op == "or")
        return TValue::Bool(Evaluate(*expr.Args[0], scope).IsTrue() || Evaluate(*expr.Args[1], scope).IsTrue());
    const TValue a = Evaluate(*expr.Args[0], scope);
    const TValue b = Evaluate(*expr.Args[1], scope);
    if (op == "within" || op == "contains" || op == "intersects" || op == "entirely within" ||
        op == "entirely contains") {
        // A spatial test with a non-object operand is false rather than an error.
        if (a.Kind != vkObject || b.Kind != vkObject) return TValue::Bool(false);
        // The second object is brought into the first one's system so the two are compared in one
        // plane.
        const TObjectPtr other = a.Object->Crs ? Transformed(b.Object, a.Object->Crs) : b.Object;
        if (op == "within") return TValue::Bool(Within(*a.Object, *other));
        if (op == "contains") return TValue::Bool(Within(*other, *a.Object));
        if (op == "intersects") return TValue::Bool(Intersects(*a.Object, *other));
        auto ga = ToOgr(*a.Object), gb = ToOgr(*other);
        // The "entirely" tests go through OGR geometries; "entirely contains" is "entirely within"
        // with the operands swapped.
        return TValue::Bool(op == "entirely within" ? ga->Within(gb.get()) : gb->Within(ga.get()));
    }
    if (op == "=") return TValue::Bool(CompareValues(a, b) == 0);
    if (op == "<>") return TValue::Bool(CompareValues(a, b) != 0);
    if (op == "<") return TValue::Bool(CompareValues(a, b) < 0);
    if (op == ">") return TValue::Bool(CompareValues(a, b) > 0);
    if (op == "<=") return TValue::Bool(CompareValues(a, b) <= 0);
    if (op == ">=") return TValue::Bool(CompareValues(a, b) >= 0);
    if (op == "&") return TValue::Str(a.AsText() + b.AsText());
    // "&" always joins texts; "+" joins them only when either side is text, and otherwise adds
    // numbers.
    if (op == "+" && (a.Kind == vkString || b.Kind == vkString)) return TValue::Str(a.AsText() + b.AsText());
    if (a.Kind == vkObject || b.Kind == vkObject) throw TError("Недопустимая операция \"" + op + "\" над объектом");
    const double x = a.AsNumber(), y = b.AsNumber();
    if (op == "+") return TValue::Num(x + y);
    if (op == "-") return TValue::Num(x - y);
    if (op == "*") return TValue::Num(x * y);
    if (op == "^") return TValue::Num(std::pow(x, y));
    // Zero is refused for all three division forms before any of them divides.
    if (y == 0 && (op == "/" || op == "\\" || op == "mod")) throw TError("Деление на ноль");
    if (op == "/") return TValue::Num(x / y);
    if (op == "\\") return TValue::Num(std::trunc(std::trunc(x) / std::trunc(y)));
    // fmod keeps the sign of the dividend, so -7 mod 3 gives -1.
    if (op == "mod") return TValue::Num(std::fmod(std::trunc(x), std::trunc(y)));
    throw TError("Неизвестная операция: " + op);
}

} // namespace vardel::mapengine
