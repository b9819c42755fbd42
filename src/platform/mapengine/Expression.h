#pragma once

#include "platform/mapengine/Lexer.h"
#include "platform/mapengine/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace vardel::mapengine {

enum TExprKind { ekLiteral, ekName, ekMember, ekCall, ekUnary, ekBinary, ekIn, ekStar };

// What a name stands for once bound to the sources of a query (set before a table scan so
// that the scan does not look names up row by row).
enum TBindKind { bkNone, bkColumn, bkObject, bkRowId };

struct TExpr {
    TExprKind Kind = ekLiteral;
    TValue Literal;
    std::string Name;     // the name, the table of t.col, the function or the operator
    std::string Member;   // the column of t.col
    std::vector<std::unique_ptr<TExpr>> Args;

    TBindKind Bind = bkNone;
    int BindSource = -1;
    int BindColumn = -1;

    bool IsName(std::string_view name) const;   // a bare name equal to `name` (no case)
};

using TExprPtr = std::unique_ptr<TExpr>;

// Reads one expression at the stream's position; stops before the first token that cannot
// continue it (a keyword such as From, Into, Order).
TExprPtr ParseExpression(TTokenStream& tokens);

// "obj" or "object": the object column of a table.
bool IsObjectName(std::string_view name);
// "Col3" -> 3: a column by its number; 0 when the name is not of that form.
int ColNumber(std::string_view name);

// Whether the expression calls an aggregate (Count, Min, Max, Sum, Avg).
bool HasAggregate(const TExpr& expr);
bool IsAggregateName(std::string_view name);

} // namespace vardel::mapengine
