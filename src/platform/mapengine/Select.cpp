// Select: filtering, joining, grouping and ordering rows into query tables.
#include "platform/mapengine/Engine.h"

#include "platform/mapengine/Errors.h"
#include "platform/os/Error.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace vardel::mapengine {

namespace {

// The conjuncts of a Where condition: a and b and c -> [a, b, c].
void Conjuncts(TExpr& expr, std::vector<TExpr*>& out)
{
    if (expr.Kind == ekBinary && expr.Name == "and") {
        Conjuncts(*expr.Args[0], out);
        Conjuncts(*expr.Args[1], out);
    } else {
        out.push_back(&expr);
    }
}

bool IsSpatial(const TExpr& expr)
{
    return expr.Kind == ekBinary && (expr.Name == "within" || expr.Name == "contains" || expr.Name == "intersects" ||
                                     expr.Name == "entirely within" || expr.Name == "entirely contains");
}

bool IsBoundObject(const TExpr& expr, int source)
{
    return expr.Kind == ekName && expr.Bind == bkObject && expr.BindSource == source;
}

bool UsesSources(const TExpr& expr)
{
    if (expr.Bind != bkNone || expr.Kind == ekMember) return true;
    if (expr.Kind == ekName && (IsObjectName(expr.Name) || SameWord(expr.Name, "rowid"))) return true;
    for (const auto& arg : expr.Args)
        if (UsesSources(*arg)) return true;
    return false;
}

// The box to look up in the index of the table whose object is on side `side` of a spatial
// operator, given the object on the other side.
TBox LookupBox(const std::string& op, bool tableOnLeft, const TObject& other)
{
    // "row Within other" and "other Contains row": the row's centroid lies in the other object.
    // "row Contains other" and "other Within row": the row encloses the other's centroid.
    const bool rowEnclosesCentroid = (op == "contains" && tableOnLeft) || (op == "within" && !tableOnLeft);
    if (rowEnclosesCentroid) {
        const TXY c = Centroid(other);
        return {c.X, c.Y, c.X, c.Y};
    }
    return Bounds(other);
}

// ColN in Group By and Order By names a column of the result: its number, 0 for any other
// expression.
int OutputColumn(const TExpr& expr) { return expr.Kind == ekName ? ColNumber(expr.Name) : 0; }

} // namespace

// A row of each source of a query (0 for the second of a single source).
using TSelectMatch = std::array<int, 2>;

// A Select statement as read, its names bound to its sources; the steps of the query pass it on.
struct TSelectQuery {
    struct TItem {
        TExprPtr Expr;   // none for "*"
        std::string Alias;
        bool Star = false;
    };
    struct TOrder {
        TExprPtr Expr;
        bool Descending = false;
    };

    std::vector<TItem> Items;
    std::vector<std::shared_ptr<TTable>> Sources;   // one, or two for a join
    TExprPtr Where;
    std::vector<TExprPtr> Groups;
    std::vector<TOrder> Orders;
    std::string Into;
    bool NoSelect = false;
    TMapEngine::TScope Scope;   // a row of each source, as the evaluations see them

    TTable& First() const { return *Sources[0]; }
    bool Aggregated() const
    {
        return !Groups.empty() || std::any_of(Items.begin(), Items.end(),
                                              [](const auto& item) { return item.Expr && HasAggregate(*item.Expr); });
    }
    // A view shows the base rows themselves: one source, bare columns, nothing computed.
    bool View() const
    {
        return Sources.size() == 1 && !Aggregated() && std::all_of(Items.begin(), Items.end(), [](const auto& item) {
                   return !item.Expr ||
                          (item.Expr->Kind == ekName && item.Expr->Bind == bkColumn && item.Alias.empty());
               });
    }
    void SetRows(const TSelectMatch& match)
    {
        Scope[0].Row = match[0];
        if (Scope.size() > 1) Scope[1].Row = match[1];
    }
};

namespace {

// A row of the result before it goes into the table: the source rows it stands for, its values
// (none for a view) and, grouped, the source rows of its group.
struct TOutRow {
    TSelectMatch Match;
    std::vector<TValue> Values;
    std::vector<TSelectMatch> Group;
};

// The result of a query as its rows are projected and ordered.
struct TProjection {
    std::shared_ptr<TTable> Table;   // the columns; the rows come at the end
    bool View = false;
    bool Aggregated = false;
    std::vector<TOutRow> Rows;
};

// ---- match ----

// Whether the rows satisfy the Where condition.
bool Accepts(TMapEngine& engine, TSelectQuery& query, int a, int b)
{
    query.SetRows({a, b});
    return !query.Where || engine.Evaluate(*query.Where, query.Scope).IsTrue();
}

// The rows of the single source that satisfy the condition, through the spatial index or a
// column's index where a conjunct allows it.
std::vector<TSelectMatch> MatchSingle(TMapEngine& engine, TSelectQuery& query, const std::vector<TExpr*>& conditions)
{
    TTable& first = query.First();
    std::optional<std::vector<int>> candidates, equal;
    for (TExpr* condition : conditions) {
        if (!IsSpatial(*condition)) continue;
        for (int side = 0; side < 2 && !candidates; ++side) {
            if (!IsBoundObject(*condition->Args[side], 0) || UsesSources(*condition->Args[1 - side])) continue;
            const TValue other = engine.Evaluate(*condition->Args[1 - side], {});
            if (other.Kind != vkObject) {
                candidates.emplace();
                break;
            }
            const TObjectPtr inTable = Transformed(other.Object, first.Crs);
            std::vector<int> found = first.Index().Query(LookupBox(condition->Name, side == 0, *inTable));
            for (int& row : found) ++row;
            candidates = std::move(found);
        }
        if (candidates) break;
    }
    // "column = value": the rows of the value from the column's index, the fewest of all
    // such conditions; each candidate is still tested against the whole condition.
    for (TExpr* condition : conditions) {
        if (candidates || condition->Kind != ekBinary || condition->Name != "=") continue;
        for (int side = 0; side < 2; ++side) {
            const TExpr& column = *condition->Args[side];
            const TExpr& other = *condition->Args[1 - side];
            if (column.Kind != ekName || column.Bind != bkColumn || column.BindSource != 0 || UsesSources(other))
                continue;
            TValue value;
            try {
                value = engine.Evaluate(other, {});
            } catch (const TError&) {
                break;   // the scan reports it, if there is a row to test
            }
            auto rows = first.EqualRows(column.BindColumn, value);
            if (rows && (!equal || rows->size() < equal->size())) equal = std::move(rows);
            break;
        }
    }
    if (equal) candidates = std::move(equal);
    std::vector<TSelectMatch> matches;
    if (candidates) {
        for (const int row : *candidates)
            if (!first.IsDeleted(row) && Accepts(engine, query, row, 0)) matches.push_back({row, 0});
    } else {
        for (int row = 1; row <= first.RowCount(); ++row)
            if (!first.IsDeleted(row) && Accepts(engine, query, row, 0)) matches.push_back({row, 0});
    }
    return matches;
}

// The pairs of rows of two sources that satisfy the condition, the inner rows of each outer row
// through the inner table's spatial index when a conjunct relates the two objects.
std::vector<TSelectMatch> MatchJoin(TMapEngine& engine, TSelectQuery& query, const std::vector<TExpr*>& conditions)
{
    TTable& first = *query.Sources[0];
    TTable& second = *query.Sources[1];
    TExpr* spatial = nullptr;
    int outer = 0;
    for (TExpr* condition : conditions) {
        if (!IsSpatial(*condition)) continue;
        if (IsBoundObject(*condition->Args[0], 0) && IsBoundObject(*condition->Args[1], 1))
            spatial = condition, outer = 0;
        else if (IsBoundObject(*condition->Args[0], 1) && IsBoundObject(*condition->Args[1], 0))
            spatial = condition, outer = 1;
        if (spatial) break;
    }
    TTable& outerTable = outer == 0 ? first : second;
    TTable& innerTable = outer == 0 ? second : first;
    std::vector<TSelectMatch> matches;
    for (int o = 1; o <= outerTable.RowCount(); ++o) {
        if (outerTable.IsDeleted(o)) continue;
        std::vector<int> inner;
        if (spatial) {
            const TObjectPtr object = outerTable.ObjectAt(o);
            if (!object) continue;
            // the outer object stands on the left of the operator when it is source 0
            const bool innerOnLeft = outer == 1;
            inner =
                innerTable.Index().Query(LookupBox(spatial->Name, innerOnLeft, *Transformed(object, innerTable.Crs)));
            for (int& row : inner) ++row;
        } else {
            for (int i = 1; i <= innerTable.RowCount(); ++i) inner.push_back(i);
        }
        for (const int i : inner) {
            if (innerTable.IsDeleted(i)) continue;
            const int a = outer == 0 ? o : i, b = outer == 0 ? i : o;
            if (Accepts(engine, query, a, b)) matches.push_back({a, b});
        }
    }
    std::sort(matches.begin(), matches.end());
    return matches;
}

// The rows (pairs for a join) that satisfy the Where condition.
std::vector<TSelectMatch> Match(TMapEngine& engine, TSelectQuery& query)
{
    std::vector<TExpr*> conditions;
    if (query.Where) Conjuncts(*query.Where, conditions);
    return query.Sources.size() == 1 ? MatchSingle(engine, query, conditions) : MatchJoin(engine, query, conditions);
}

// ---- project ----

void ProjectView(const TSelectQuery& query, const std::vector<TSelectMatch>& matches, TProjection& projection)
{
    TTable& result = *projection.Table;
    const TTable& first = query.First();
    for (const auto& item : query.Items) {
        if (item.Star)
            for (size_t c = 0; c < first.Columns.size(); ++c) result.ColumnMap.push_back(static_cast<int>(c));
        else
            result.ColumnMap.push_back(item.Expr->BindColumn);
    }
    for (const int c : result.ColumnMap) result.Columns.push_back(first.Columns[c]);
    for (const auto& match : matches) projection.Rows.push_back({match, {}, {}});
}

// The columns of a computed result: those of the sources for "*", a bare column as it is (under
// its alias), anything else named by its alias or COLn.
void ComputedColumns(const TSelectQuery& query, TTable& result)
{
    for (const auto& item : query.Items) {
        if (item.Star) {
            for (const auto& source : query.Sources)
                for (const auto& column : source->Columns) result.Columns.push_back(column);
            continue;
        }
        TColumn column;
        if (item.Expr->Kind == ekName && item.Expr->Bind == bkColumn) {
            column = query.Scope[item.Expr->BindSource].Table->Columns[item.Expr->BindColumn];
            if (!item.Alias.empty()) column.Name = item.Alias;
        } else {
            column.Name = item.Alias.empty() ? "COL" + std::to_string(result.Columns.size() + 1) : item.Alias;
            column.Type = ctChar;
            column.Width = 254;
        }
        result.Columns.push_back(column);
    }
}

// The values of the items for a row of the sources; an aggregate's place is left empty.
std::vector<TValue> RowValues(TMapEngine& engine, TSelectQuery& query, const TSelectMatch& match)
{
    query.SetRows(match);
    std::vector<TValue> values;
    for (const auto& item : query.Items) {
        if (item.Star) {
            for (size_t s = 0; s < query.Sources.size(); ++s)
                for (size_t c = 0; c < query.Sources[s]->Columns.size(); ++c)
                    values.push_back(query.Sources[s]->Cell(match[s], static_cast<int>(c)));
        } else if (!HasAggregate(*item.Expr)) {
            values.push_back(engine.Evaluate(*item.Expr, query.Scope));
        } else {
            values.push_back({});
        }
    }
    return values;
}

// The groups in order of first appearance, each with the values of its first row; without Group
// By all rows make one group, even none.
void Group(TMapEngine& engine, TSelectQuery& query, const std::vector<TSelectMatch>& matches, TProjection& projection)
{
    auto& out = projection.Rows;
    std::map<std::vector<std::string>, size_t> index;
    for (const auto& match : matches) {
        auto values = RowValues(engine, query, match);
        std::vector<std::string> key;
        for (const auto& group : query.Groups) {
            const int n = OutputColumn(*group);
            const TValue value = n > 0 ? (n <= static_cast<int>(values.size()) ? values[n - 1] : TValue {})
                                       : engine.Evaluate(*group, query.Scope);
            std::string part(1, value.Kind == vkString ? 's' : 'n');
            part += value.Kind == vkString ? FoldKey(value.Text) : value.AsText();
            key.push_back(std::move(part));
        }
        auto [at, inserted] = index.emplace(key, out.size());
        if (inserted) out.push_back({match, std::move(values), {}});
        out[at->second].Group.push_back(match);
    }
    if (query.Groups.empty() && out.empty())
        out.push_back({{0, 0}, std::vector<TValue>(projection.Table->Columns.size()), {}});
}

// The value of an aggregate item over the rows of a group.
TValue Aggregate(TMapEngine& engine, TSelectQuery& query, const TExpr& call, const TOutRow& entry)
{
    if (call.Kind != ekCall || !IsAggregateName(call.Name))
        throw TError("Агрегатная функция допустима только целиком в элементе списка Select");
    const std::string fn = FoldKey(call.Name);
    if (fn == "count") return TValue::Num(static_cast<double>(entry.Group.size()));
    if (call.Args.size() != 1) throw WrongArgumentCount(call.Name, 1, 1, call.Args.size());
    std::optional<TValue> acc;
    double sum = 0;
    for (const auto& match : entry.Group) {
        query.SetRows(match);
        const TValue value = engine.Evaluate(*call.Args[0], query.Scope);
        sum += value.AsNumber();
        if (!acc || (fn == "min" && CompareValues(value, *acc) < 0) || (fn == "max" && CompareValues(value, *acc) > 0))
            acc = value;
    }
    if (fn == "sum") return TValue::Num(sum);
    if (fn == "avg") return TValue::Num(entry.Group.empty() ? 0 : sum / entry.Group.size());
    return acc ? *acc : TValue::Num(0);
}

void AggregateGroups(TMapEngine& engine, TSelectQuery& query, TProjection& projection)
{
    auto& columns = projection.Table->Columns;
    for (auto& entry : projection.Rows) {
        size_t column = 0;
        for (const auto& item : query.Items) {
            if (item.Star) {
                for (const auto& source : query.Sources) column += source->Columns.size();
                continue;
            }
            if (HasAggregate(*item.Expr)) {
                entry.Values[column] = Aggregate(engine, query, *item.Expr, entry);
                if (columns[column].Name.rfind("COL", 0) == 0 || SameWord(item.Expr->Name, "count"))
                    columns[column].Type = entry.Values[column].Kind == vkString ? ctChar : ctFloat;
            }
            ++column;
        }
    }
}

// Computed columns take the type of their values in the first row.
void ComputedTypes(TProjection& projection)
{
    auto& columns = projection.Table->Columns;
    for (size_t c = 0; c < columns.size() && !projection.Rows.empty(); ++c) {
        TColumn& column = columns[c];
        if (column.Name.rfind("COL", 0) != 0 && column.Type != ctChar) continue;
        const TValue& sample = projection.Rows.front().Values[c];
        if (sample.Kind == vkNumber) column.Type = ctFloat, column.Width = 0;
        else if (sample.Kind == vkLogical) column.Type = ctLogical, column.Width = 0;
    }
}

// The columns and rows of the result: a view of the base rows, or rows of its own.
TProjection Project(TMapEngine& engine, TSelectQuery& query, const std::vector<TSelectMatch>& matches)
{
    TProjection projection;
    projection.Table = std::make_shared<TTable>();
    projection.Table->IsQuery = true;
    projection.Table->Base = query.Sources[0];
    projection.Table->Crs = query.First().Crs;
    projection.Aggregated = query.Aggregated();
    projection.View = query.View();
    if (projection.View) {
        ProjectView(query, matches, projection);
        return projection;
    }
    ComputedColumns(query, *projection.Table);
    if (projection.Aggregated) {
        Group(engine, query, matches, projection);
        AggregateGroups(engine, query, projection);
    } else {
        for (const auto& match : matches) projection.Rows.push_back({match, RowValues(engine, query, match), {}});
    }
    ComputedTypes(projection);
    return projection;
}

// ---- order ----

// Order By: output columns by number, other expressions on the source rows.
void Order(TMapEngine& engine, TSelectQuery& query, TProjection& projection)
{
    if (query.Orders.empty()) return;
    const TTable& result = *projection.Table;
    auto key = [&](const TOutRow& entry, const TSelectQuery::TOrder& order) {
        const int n = OutputColumn(*order.Expr);
        if (n > 0) {
            if (projection.View)
                return n <= static_cast<int>(result.ColumnMap.size())
                           ? query.First().Cell(entry.Match[0], result.ColumnMap[n - 1])
                           : TValue {};
            return n <= static_cast<int>(entry.Values.size()) ? entry.Values[n - 1] : TValue {};
        }
        query.SetRows(entry.Match);
        return engine.Evaluate(*order.Expr, query.Scope);
    };
    auto& out = projection.Rows;
    std::vector<std::vector<TValue>> keys(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        for (const auto& order : query.Orders) keys[i].push_back(key(out[i], order));
    std::vector<size_t> permutation(out.size());
    for (size_t i = 0; i < permutation.size(); ++i) permutation[i] = i;
    std::stable_sort(permutation.begin(), permutation.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < query.Orders.size(); ++k) {
            const int c = CompareValues(keys[a][k], keys[b][k]);
            if (c != 0) return query.Orders[k].Descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<TOutRow> sorted;
    sorted.reserve(out.size());
    for (const size_t i : permutation) sorted.push_back(std::move(out[i]));
    out = std::move(sorted);
}

// The rows go into the result table: base RowIDs for a view, values and objects otherwise.
std::shared_ptr<TTable> Fill(const TSelectQuery& query, TProjection& projection)
{
    TTable& result = *projection.Table;
    if (projection.View) {
        result.IsView = true;
        for (const auto& entry : projection.Rows) result.BaseRows.push_back(entry.Match[0]);
    } else {
        for (auto& entry : projection.Rows) {
            TRow row;
            row.Values = std::move(entry.Values);
            if (entry.Match[0] > 0) {
                row.Object = query.First().ObjectAt(entry.Match[0]);
                result.BaseRows.push_back(projection.Aggregated ? 0 : entry.Match[0]);
            } else {
                result.BaseRows.push_back(0);
            }
            result.Rows.push_back(std::move(row));
        }
        if (projection.Aggregated) result.BaseRows.clear();
    }
    result.Cursor = 1;
    return projection.Table;
}

} // namespace

void TMapEngine::Select(TTokenStream& tokens) { RunSelect(tokens, true); }

TSelectQuery TMapEngine::ParseSelect(TTokenStream& tokens)
{
    TSelectQuery query;
    do {
        TSelectQuery::TItem item;
        if (tokens.AcceptSymbol("*")) item.Star = true;
        else {
            item.Expr = ParseExpression(tokens);
            if (tokens.Peek().Kind == tkString) item.Alias = tokens.Next().Text;
        }
        query.Items.push_back(std::move(item));
    } while (tokens.AcceptSymbol(","));
    tokens.Expect("from");
    do query.Sources.push_back(RequireTable(tokens.ExpectName()));
    while (tokens.AcceptSymbol(","));
    if (query.Sources.size() > 2) throw TError("Соединение более двух таблиц не поддерживается");
    while (!tokens.AtEnd()) {
        if (tokens.Accept("where")) query.Where = ParseExpression(tokens);
        else if (tokens.Accept("group")) {
            tokens.Expect("by");
            do query.Groups.push_back(ParseExpression(tokens));
            while (tokens.AcceptSymbol(","));
        } else if (tokens.Accept("order")) {
            tokens.Expect("by");
            do {
                TSelectQuery::TOrder order;
                order.Expr = ParseExpression(tokens);
                if (tokens.Accept("desc")) order.Descending = true;
                else tokens.Accept("asc");
                query.Orders.push_back(std::move(order));
            } while (tokens.AcceptSymbol(","));
        } else if (tokens.Accept("into")) query.Into = tokens.ExpectName();
        else if (tokens.Accept("noselect")) query.NoSelect = true;
        else tokens.Fail("неизвестное предложение Select");
    }

    for (const auto& source : query.Sources) query.Scope.push_back({source.get(), 0});
    if (query.Where) Bind(*query.Where, query.Scope);
    for (auto& item : query.Items)
        if (item.Expr) Bind(*item.Expr, query.Scope);
    for (auto& group : query.Groups)
        if (!OutputColumn(*group)) Bind(*group, query.Scope);
    for (auto& order : query.Orders)
        if (!OutputColumn(*order.Expr)) Bind(*order.Expr, query.Scope);
    return query;
}

std::shared_ptr<TTable> TMapEngine::RunSelect(TTokenStream& tokens, bool register_)
{
    TSelectQuery query = ParseSelect(tokens);
    const std::vector<TSelectMatch> matches = Match(*this, query);
    TProjection projection = Project(*this, query, matches);
    Order(*this, query, projection);
    auto result = Fill(query, projection);

    if (!register_) return result;
    result->Name = query.Into.empty() ? "Query" + std::to_string(++queryCounter_) : query.Into;
    if (auto existing = FindTable(result->Name); existing && !SameWord(result->Name, "Selection")) {
        if (!existing->IsQuery) throw TableNameTaken(result->Name, *existing);
        if (result->Base == existing) throw TError("Запрос не может заменить таблицу, из которой выбирает");
        CloseTable(existing);
    }
    AddTable(result);
    if (!query.NoSelect) selection_ = result;
    return result;
}

} // namespace vardel::mapengine
