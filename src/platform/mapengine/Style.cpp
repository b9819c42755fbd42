/*
 * Splits one style clause such as "Pen (1,2,0)" into a lower-cased keyword and its arguments
 * through the token stream, and prints a keyword with arguments back as clause text. ParseStyle
 * accepts only the five keywords, a parenthesized comma-separated list of strings or numbers, and
 * nothing after it; numbers are kept as formatted text, which Number parses again.
 */
#include "platform/mapengine/Style.h"

#include "platform/mapengine/Lexer.h"
#include "platform/mapengine/Value.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

namespace vardel::mapengine {

double TStyleClause::Number(size_t i, double fallback) const
{
    // An index past the arguments gives the fallback rather than an error: Number(2) on "Pen
    // (1,2)" answers the fallback.
    return i < Args.size() ? ParseNumber(Args[i]) : fallback;
}

TStyleClause ParseStyle(std::string_view text)
{
    TTokenStream tokens(text);
    TStyleClause clause;
    if (tokens.AtEnd() || tokens.Peek().Kind != tkName) throw TError("Неверный стиль: " + std::string(text));
    clause.Keyword = FoldKey(tokens.Next().Text);
    if (clause.Keyword != "pen" && clause.Keyword != "line" && clause.Keyword != "brush" &&
        clause.Keyword != "symbol" && clause.Keyword != "font")
        throw TError("Неверный стиль: " + std::string(text));
    tokens.ExpectSymbol("(");
    if (!tokens.AcceptSymbol(")")) {
        do {
            // A quoted argument is stored without its quotes, so StyleText needs the `quoted`
            // flags to put them back.
            if (tokens.Peek().Kind == tkString) clause.Args.push_back(tokens.ExpectString());
            else clause.Args.push_back(FormatNumber(tokens.ExpectNumber()));
        } while (tokens.AcceptSymbol(","));
        tokens.ExpectSymbol(")");
    }
    tokens.ExpectEnd();
    return clause;
}

std::string StyleText(std::string_view keyword, const std::vector<std::string>& args, const std::vector<bool>& quoted)
{
    std::string text(keyword);
    text += " (";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ",";
        // Flags shorter than the argument list leave the remaining arguments unquoted.
        if (i < quoted.size() && quoted[i]) {
            text += os::Quoted(args[i]);
        } else {
            text += args[i];
        }
    }
    return text + ")";
}

} // namespace vardel::mapengine
