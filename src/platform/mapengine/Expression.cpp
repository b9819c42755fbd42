/*
 * Parses expression text into a TExpr tree by recursive descent, with one function per precedence
 * level from lowest to highest. The levels are Or, And, Not, comparisons (including In, Within,
 * Contains, Intersects), sums and concatenation, products and Mod, powers, unary signs, and
 * finally literals, names, members and calls. Each level reads its operands from the level above
 * and folds repeated operators to the left. TDepthGuard counts the current nesting on the token
 * stream and makes the stream fail past kMaxDepth. The functions after the parser classify names
 * and find aggregate calls in a tree.
 */
#include "platform/mapengine/Expression.h"

namespace vardel::mapengine {

namespace {

TExprPtr Make(TExprKind kind, std::string name = {})
{
    auto expr = std::make_unique<TExpr>();
    expr->Kind = kind;
    expr->Name = std::move(name);
    return expr;
}

TExprPtr Binary(std::string op, TExprPtr left, TExprPtr right)
{
    // Args[0] holds the left operand and Args[1] the right.
    auto expr = Make(ekBinary, std::move(op));
    expr->Args.push_back(std::move(left));
    expr->Args.push_back(std::move(right));
    return expr;
}

// Nesting deeper than any statement of the system needs is refused before it exhausts the stack.
constexpr int kMaxDepth = 200;

class TDepthGuard {
public:
    // The guard holds a reference to the stream's own counter, so all guards on the current
    // recursion path share one count. The destructor gives the level back when the parse of that
    // level returns.
    explicit TDepthGuard(TTokenStream& tokens) : depth_(tokens.Nesting())
    {
        if (++depth_ > kMaxDepth) tokens.Fail("слишком глубокая вложенность выражения");
    }
    ~TDepthGuard() { --depth_; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

private:
    int& depth_;
};

TExprPtr ParseOr(TTokenStream& tokens);

TExprPtr ParsePrimary(TTokenStream& tokens)
{
    const TToken& token = tokens.Peek();
    if (token.Kind == tkNumber) {
        auto expr = Make(ekLiteral);
        expr->Literal = TValue::Num(ParseNumber(tokens.Next().Text));
        return expr;
    }
    if (token.Kind == tkString) {
        auto expr = Make(ekLiteral);
        expr->Literal = TValue::Str(tokens.Next().Text);
        return expr;
    }
    // A parenthesised group restarts at the lowest level and leaves no node of its own. "(a or b)
    // and c" therefore yields an And whose left operand is the Or.
    if (tokens.AcceptSymbol("(")) {
        auto inner = ParseOr(tokens);
        tokens.ExpectSymbol(")");
        return inner;
    }
    // A lone * stands as an operand of kind ekStar, as in a select list.
    if (tokens.AcceptSymbol("*")) return Make(ekStar);
    if (token.Kind != tkName) tokens.Fail("ожидается выражение");
    const std::string name = tokens.Next().Text;
    // A name directly followed by "(" is a call. An empty list "()" gives a call with no Args, and
    // each argument is a full expression.
    if (tokens.AcceptSymbol("(")) {
        auto call = Make(ekCall, name);
        if (!tokens.AcceptSymbol(")")) {
            do call->Args.push_back(ParseOr(tokens));
            while (tokens.AcceptSymbol(","));
            tokens.ExpectSymbol(")");
        }
        return call;
    }
    // "t.col" becomes a member only when a name follows the dot. Otherwise the dot is left in the
    // stream for the caller.
    if (tokens.IsSymbol(".") && tokens.Peek(1).Kind == tkName) {
        tokens.Next();
        auto member = Make(ekMember, name);
        member->Member = tokens.Next().Text;
        return member;
    }
    return Make(ekName, name);
}

TExprPtr ParseUnary(TTokenStream& tokens)
{
    TDepthGuard guard(tokens);
    // Minus recurses, so "--x" nests two negations. Unary plus is consumed and adds no node.
    if (tokens.AcceptSymbol("-")) {
        auto expr = Make(ekUnary, "-");
        expr->Args.push_back(ParseUnary(tokens));
        return expr;
    }
    if (tokens.AcceptSymbol("+")) return ParseUnary(tokens);
    return ParsePrimary(tokens);
}

TExprPtr ParsePower(TTokenStream& tokens)
{
    auto left = ParseUnary(tokens);
    while (tokens.AcceptSymbol("^")) left = Binary("^", std::move(left), ParseUnary(tokens));
    return left;
}

TExprPtr ParseProduct(TTokenStream& tokens)
{
    auto left = ParsePower(tokens);
    for (;;) {
        if (tokens.AtOperandEnd()) return left;
        if (tokens.IsSymbol("*") || tokens.IsSymbol("/") || tokens.IsSymbol("\\")) {
            const std::string op = tokens.Next().Text;
            left = Binary(op, std::move(left), ParsePower(tokens));
        } else if (tokens.Accept("mod")) {
            left = Binary("mod", std::move(left), ParsePower(tokens));
        } else {
            return left;
        }
    }
}

TExprPtr ParseSum(TTokenStream& tokens)
{
    auto left = ParseProduct(tokens);
    // & shares the level of + and -, so "a & b + c" is read left to right as (a & b) + c.
    while (!tokens.AtOperandEnd() && (tokens.IsSymbol("+") || tokens.IsSymbol("-") || tokens.IsSymbol("&"))) {
        const std::string op = tokens.Next().Text;
        left = Binary(op, std::move(left), ParseProduct(tokens));
    }
    return left;
}

TExprPtr ParseComparison(TTokenStream& tokens)
{
    auto left = ParseSum(tokens);
    for (;;) {
        if (tokens.AtOperandEnd()) return left;
        const TToken& token = tokens.Peek();
        if (token.Kind == tkSymbol && (token.Text == "=" || token.Text == "<>" || token.Text == "<" ||
                                       token.Text == ">" || token.Text == "<=" || token.Text == ">=")) {
            const std::string op = tokens.Next().Text;
            left = Binary(op, std::move(left), ParseSum(tokens));
        } else if (tokens.IsWord("in") || (tokens.IsWord("not") && tokens.IsWord("in", 1))) {
            const bool negated = tokens.Accept("not");
            tokens.Next();
            auto in = Make(ekIn, negated ? "not in" : "in");
            in->Args.push_back(std::move(left));
            tokens.ExpectSymbol("(");
            do in->Args.push_back(ParseSum(tokens));
            while (tokens.AcceptSymbol(","));
            tokens.ExpectSymbol(")");
            left = std::move(in);
        } else if (tokens.IsWord("within") || tokens.IsWord("contains") || tokens.IsWord("intersects")) {
            // The spatial operator is stored folded, so "Within" and "WITHIN" give one operator
            // name.
            std::string op = FoldKey(tokens.Next().Text);
            left = Binary(op, std::move(left), ParseSum(tokens));
        } else if (tokens.IsWord("entirely") && (tokens.IsWord("within", 1) || tokens.IsWord("contains", 1))) {
            tokens.Next();
            std::string op = "entirely " + FoldKey(tokens.Next().Text);
            left = Binary(op, std::move(left), ParseSum(tokens));
        } else {
            return left;
        }
    }
}

TExprPtr ParseNot(TTokenStream& tokens)
{
    TDepthGuard guard(tokens);
    // A "not" followed by "in" is not treated as a negation here; it is left for the comparison
    // level to read as Not In.
    if (tokens.IsWord("not") && !tokens.IsWord("in", 1)) {
        tokens.Next();
        auto expr = Make(ekUnary, "not");
        expr->Args.push_back(ParseNot(tokens));
        return expr;
    }
    return ParseComparison(tokens);
}

TExprPtr ParseAnd(TTokenStream& tokens)
{
    auto left = ParseNot(tokens);
    while (tokens.Accept("and")) left = Binary("and", std::move(left), ParseNot(tokens));
    return left;
}

TExprPtr ParseOr(TTokenStream& tokens)
{
    TDepthGuard guard(tokens);
    auto left = ParseAnd(tokens);
    while (tokens.Accept("or")) left = Binary("or", std::move(left), ParseAnd(tokens));
    return left;
}

} // namespace

bool IsObjectName(std::string_view name) { return SameWord(name, "obj") || SameWord(name, "object"); }

int ColNumber(std::string_view name)
{
    // "Col3" gives 3. A name shorter than four characters, not starting with "col" in any case, or
    // with any non-digit after it gives 0, and so does "Col0".
    if (name.size() < 4 || !SameWord(name.substr(0, 3), "col")) return 0;
    int n = 0;
    for (const char c : name.substr(3)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool TExpr::IsName(std::string_view name) const { return Kind == ekName && SameWord(Name, name); }

TExprPtr ParseExpression(TTokenStream& tokens) { return ParseOr(tokens); }

bool IsAggregateName(std::string_view name)
{
    return SameWord(name, "count") || SameWord(name, "min") || SameWord(name, "max") || SameWord(name, "sum") ||
           SameWord(name, "avg");
}

bool HasAggregate(const TExpr& expr)
{
    // Searches the whole tree at any depth, so "1 + Sum(x)" counts as an aggregate.
    if (expr.Kind == ekCall && IsAggregateName(expr.Name)) return true;
    for (const auto& arg : expr.Args)
        if (HasAggregate(*arg)) return true;
    return false;
}

} // namespace vardel::mapengine
