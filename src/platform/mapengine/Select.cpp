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

struct TSelectItem {
    TExprPtr Expr;
    std::string Alias;
    bool Star = false;
};

struct TOrderItem {
    TExprPtr Expr;
    bool Descending = false;
};

} // namespace

void TMapEngine::Select(TTokenStream& tokens) { RunSelect(tokens, true); }

std::shared_ptr<TTable> TMapEngine::RunSelect(TTokenStream& tokens, bool register_)
{
    std::vector<TSelectItem> items;
    do {
        TSelectItem item;
        if (tokens.AcceptSymbol("*")) item.Star = true;
        else {
            item.Expr = ParseExpression(tokens);
            if (tokens.Peek().Kind == tkString) item.Alias = tokens.Next().Text;
        }
        items.push_back(std::move(item));
    } while (tokens.AcceptSymbol(","));
    tokens.Expect("from");
    std::vector<std::shared_ptr<TTable>> sources;
    do sources.push_back(RequireTable(tokens.ExpectName()));
    while (tokens.AcceptSymbol(","));
    if (sources.size() > 2) throw TError("Соединение более двух таблиц не поддерживается");
    TExprPtr where;
    std::vector<TExprPtr> groups;
    std::vector<TOrderItem> orders;
    std::string into;
    bool noSelect = false;
    while (!tokens.AtEnd()) {
        if (tokens.Accept("where")) where = ParseExpression(tokens);
        else if (tokens.Accept("group")) {
            tokens.Expect("by");
            do groups.push_back(ParseExpression(tokens));
            while (tokens.AcceptSymbol(","));
        } else if (tokens.Accept("order")) {
            tokens.Expect("by");
            do {
                TOrderItem order;
                order.Expr = ParseExpression(tokens);
                if (tokens.Accept("desc")) order.Descending = true;
                else tokens.Accept("asc");
                orders.push_back(std::move(order));
            } while (tokens.AcceptSymbol(","));
        } else if (tokens.Accept("into")) into = tokens.ExpectName();
        else if (tokens.Accept("noselect")) noSelect = true;
        else tokens.Fail("неизвестное предложение Select");
    }

    TScope scope;
    for (const auto& source : sources) scope.push_back({source.get(), 0});
    if (where) Bind(*where, scope);
    for (auto& item : items)
        if (item.Expr) Bind(*item.Expr, scope);
    // ColN in Group By and Order By names a column of the result
    auto outputColumn = [](const TExpr& expr) { return expr.Kind == ekName ? ColNumber(expr.Name) : 0; };
    for (auto& group : groups)
        if (!outputColumn(*group)) Bind(*group, scope);
    for (auto& order : orders)
        if (!outputColumn(*order.Expr)) Bind(*order.Expr, scope);

    // Matching rows (pairs for a join), through the spatial index where a spatial condition
    // allows it.
    std::vector<std::array<int, 2>> matches;
    std::vector<TExpr*> conditions;
    if (where) Conjuncts(*where, conditions);
    auto accept = [&](int a, int b) {
        scope[0].Row = a;
        if (scope.size() > 1) scope[1].Row = b;
        return !where || Evaluate(*where, scope).IsTrue();
    };
    TTable& first = *sources[0];
    if (sources.size() == 1) {
        std::optional<std::vector<int>> candidates, equal;
        for (TExpr* condition : conditions) {
            if (!IsSpatial(*condition)) continue;
            for (int side = 0; side < 2 && !candidates; ++side) {
                if (!IsBoundObject(*condition->Args[side], 0) || UsesSources(*condition->Args[1 - side])) continue;
                const TValue other = Evaluate(*condition->Args[1 - side], {});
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
                if (column.Kind != ekName || column.Bind != bkColumn || column.BindSource != 0 || UsesSources(other)) continue;
                TValue value;
                try {
                    value = Evaluate(other, {});
                } catch (const TError&) {
                    break;   // the scan reports it, if there is a row to test
                }
                auto rows = first.EqualRows(column.BindColumn, value);
                if (rows && (!equal || rows->size() < equal->size())) equal = std::move(rows);
                break;
            }
        }
        if (equal) candidates = std::move(equal);
        if (candidates) {
            for (const int row : *candidates)
                if (!first.IsDeleted(row) && accept(row, 0)) matches.push_back({row, 0});
        } else {
            for (int row = 1; row <= first.RowCount(); ++row)
                if (!first.IsDeleted(row) && accept(row, 0)) matches.push_back({row, 0});
        }
    } else {
        TTable& second = *sources[1];
        TExpr* spatial = nullptr;
        int outer = 0;
        for (TExpr* condition : conditions) {
            if (!IsSpatial(*condition)) continue;
            if (IsBoundObject(*condition->Args[0], 0) && IsBoundObject(*condition->Args[1], 1)) spatial = condition, outer = 0;
            else if (IsBoundObject(*condition->Args[0], 1) && IsBoundObject(*condition->Args[1], 0)) spatial = condition, outer = 1;
            if (spatial) break;
        }
        TTable& outerTable = outer == 0 ? first : second;
        TTable& innerTable = outer == 0 ? second : first;
        for (int o = 1; o <= outerTable.RowCount(); ++o) {
            if (outerTable.IsDeleted(o)) continue;
            std::vector<int> inner;
            if (spatial) {
                const TObjectPtr object = outerTable.ObjectAt(o);
                if (!object) continue;
                // the outer object stands on the left of the operator when it is source 0
                const bool innerOnLeft = outer == 1;
                inner = innerTable.Index().Query(LookupBox(spatial->Name, innerOnLeft, *Transformed(object, innerTable.Crs)));
                for (int& row : inner) ++row;
            } else {
                for (int i = 1; i <= innerTable.RowCount(); ++i) inner.push_back(i);
            }
            for (const int i : inner) {
                if (innerTable.IsDeleted(i)) continue;
                const int a = outer == 0 ? o : i, b = outer == 0 ? i : o;
                if (accept(a, b)) matches.push_back({a, b});
            }
        }
        std::sort(matches.begin(), matches.end());
    }

    // The result: a view of the base rows, or rows of its own.
    auto result = std::make_shared<TTable>();
    result->IsQuery = true;
    result->Base = sources[0];
    result->Crs = first.Crs;
    bool aggregated = !groups.empty();
    for (const auto& item : items)
        if (item.Expr && HasAggregate(*item.Expr)) aggregated = true;
    bool view = sources.size() == 1 && !aggregated;
    for (const auto& item : items)
        if (item.Expr && !(item.Expr->Kind == ekName && item.Expr->Bind == bkColumn && item.Alias.empty())) view = false;

    auto setScope = [&](const std::array<int, 2>& match) {
        scope[0].Row = match[0];
        if (scope.size() > 1) scope[1].Row = match[1];
    };
    struct TOut {
        std::array<int, 2> Match;
        std::vector<TValue> Values;
        std::vector<std::array<int, 2>> Group;
    };
    std::vector<TOut> out;

    if (view) {
        for (const auto& item : items) {
            if (item.Star)
                for (size_t c = 0; c < first.Columns.size(); ++c) result->ColumnMap.push_back(static_cast<int>(c));
            else
                result->ColumnMap.push_back(item.Expr->BindColumn);
        }
        for (const int c : result->ColumnMap) result->Columns.push_back(first.Columns[c]);
        for (const auto& match : matches) out.push_back({match, {}, {}});
    } else {
        // column definitions
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& item = items[i];
            if (item.Star) {
                for (const auto& source : sources)
                    for (const auto& column : source->Columns) result->Columns.push_back(column);
                continue;
            }
            TColumn column;
            if (!item.Alias.empty()) column.Name = item.Alias;
            else if (item.Expr->Kind == ekName && item.Expr->Bind == bkColumn)
                column = scope[item.Expr->BindSource].Table->Columns[item.Expr->BindColumn];
            else column.Name = "COL" + std::to_string(result->Columns.size() + 1);
            column.Type = ctChar;
            column.Width = 254;
            if (item.Expr->Kind == ekName && item.Expr->Bind == bkColumn)
                column = scope[item.Expr->BindSource].Table->Columns[item.Expr->BindColumn], column.Name = item.Alias.empty() ? column.Name : item.Alias;
            result->Columns.push_back(column);
        }
        auto rowValues = [&](const std::array<int, 2>& match) {
            setScope(match);
            std::vector<TValue> values;
            for (const auto& item : items) {
                if (item.Star) {
                    for (size_t s = 0; s < sources.size(); ++s)
                        for (size_t c = 0; c < sources[s]->Columns.size(); ++c)
                            values.push_back(sources[s]->Cell(match[s], static_cast<int>(c)));
                } else if (!HasAggregate(*item.Expr)) {
                    values.push_back(Evaluate(*item.Expr, scope));
                } else {
                    values.push_back({});
                }
            }
            return values;
        };
        if (!aggregated) {
            for (const auto& match : matches) out.push_back({match, rowValues(match), {}});
        } else {
            // groups in order of first appearance
            std::map<std::vector<std::string>, size_t> index;
            for (const auto& match : matches) {
                auto values = rowValues(match);
                std::vector<std::string> key;
                for (const auto& group : groups) {
                    const int n = outputColumn(*group);
                    const TValue value = n > 0 ? (n <= static_cast<int>(values.size()) ? values[n - 1] : TValue {}) : Evaluate(*group, scope);
                    std::string part(1, value.Kind == vkString ? 's' : 'n');
                    part += value.Kind == vkString ? FoldKey(value.Text) : value.AsText();
                    key.push_back(std::move(part));
                }
                auto [at, inserted] = index.emplace(key, out.size());
                if (inserted) out.push_back({match, std::move(values), {}});
                out[at->second].Group.push_back(match);
            }
            if (groups.empty() && out.empty()) out.push_back({{0, 0}, std::vector<TValue>(result->Columns.size()), {}});
            for (auto& entry : out) {
                size_t column = 0;
                for (const auto& item : items) {
                    if (item.Star) {
                        for (const auto& source : sources) column += source->Columns.size();
                        continue;
                    }
                    if (HasAggregate(*item.Expr)) {
                        const TExpr& call = *item.Expr;
                        if (call.Kind != ekCall || !IsAggregateName(call.Name))
                            throw TError("Агрегатная функция допустима только целиком в элементе списка Select");
                        const std::string fn = FoldKey(call.Name);
                        if (fn == "count") {
                            entry.Values[column] = TValue::Num(static_cast<double>(entry.Group.size()));
                        } else {
                            if (call.Args.size() != 1) throw WrongArgumentCount(call.Name, 1, 1, call.Args.size());
                            std::optional<TValue> acc;
                            double sum = 0;
                            for (const auto& match : entry.Group) {
                                setScope(match);
                                const TValue value = Evaluate(*call.Args[0], scope);
                                sum += value.AsNumber();
                                if (!acc || (fn == "min" && CompareValues(value, *acc) < 0) || (fn == "max" && CompareValues(value, *acc) > 0))
                                    acc = value;
                            }
                            if (fn == "sum") entry.Values[column] = TValue::Num(sum);
                            else if (fn == "avg") entry.Values[column] = TValue::Num(entry.Group.empty() ? 0 : sum / entry.Group.size());
                            else entry.Values[column] = acc ? *acc : TValue::Num(0);
                        }
                        if (result->Columns[column].Name.rfind("COL", 0) == 0 || fn == "count")
                            result->Columns[column].Type = entry.Values[column].Kind == vkString ? ctChar : ctFloat;
                    }
                    ++column;
                }
            }
        }
        // computed columns take the type of their values
        for (size_t c = 0; c < result->Columns.size() && !out.empty(); ++c) {
            TColumn& column = result->Columns[c];
            if (column.Name.rfind("COL", 0) != 0 && column.Type != ctChar) continue;
            const TValue& sample = out.front().Values[c];
            if (sample.Kind == vkNumber) column.Type = ctFloat, column.Width = 0;
            else if (sample.Kind == vkLogical) column.Type = ctLogical, column.Width = 0;
        }
    }

    // Order By: output columns by number, other expressions on the source rows.
    if (!orders.empty()) {
        auto key = [&](const TOut& entry, const TOrderItem& order) {
            const int n = outputColumn(*order.Expr);
            if (n > 0) {
                if (view) return n <= static_cast<int>(result->ColumnMap.size()) ? first.Cell(entry.Match[0], result->ColumnMap[n - 1]) : TValue {};
                return n <= static_cast<int>(entry.Values.size()) ? entry.Values[n - 1] : TValue {};
            }
            setScope(entry.Match);
            return Evaluate(*order.Expr, scope);
        };
        std::vector<std::vector<TValue>> keys(out.size());
        for (size_t i = 0; i < out.size(); ++i)
            for (const auto& order : orders) keys[i].push_back(key(out[i], order));
        std::vector<size_t> permutation(out.size());
        for (size_t i = 0; i < permutation.size(); ++i) permutation[i] = i;
        std::stable_sort(permutation.begin(), permutation.end(), [&](size_t a, size_t b) {
            for (size_t k = 0; k < orders.size(); ++k) {
                const int c = CompareValues(keys[a][k], keys[b][k]);
                if (c != 0) return orders[k].Descending ? c > 0 : c < 0;
            }
            return false;
        });
        std::vector<TOut> sorted;
        sorted.reserve(out.size());
        for (const size_t i : permutation) sorted.push_back(std::move(out[i]));
        out = std::move(sorted);
    }

    if (view) {
        result->IsView = true;
        for (const auto& entry : out) result->BaseRows.push_back(entry.Match[0]);
    } else {
        for (auto& entry : out) {
            TRow row;
            row.Values = std::move(entry.Values);
            if (entry.Match[0] > 0) {
                row.Object = first.ObjectAt(entry.Match[0]);
                result->BaseRows.push_back(aggregated ? 0 : entry.Match[0]);
            } else {
                result->BaseRows.push_back(0);
            }
            result->Rows.push_back(std::move(row));
        }
        if (aggregated) result->BaseRows.clear();
    }
    result->Cursor = 1;

    if (!register_) return result;
    result->Name = into.empty() ? "Query" + std::to_string(++queryCounter_) : into;
    if (auto existing = FindTable(result->Name); existing && !SameWord(result->Name, "Selection")) {
        if (!existing->IsQuery) throw TableNameTaken(result->Name, *existing);
        if (result->Base == existing) throw TError("Запрос не может заменить таблицу, из которой выбирает");
        CloseTable(existing);
    }
    AddTable(result);
    if (!noSelect) selection_ = result;
    return result;
}

} // namespace vardel::mapengine
