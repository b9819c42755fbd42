#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vardel::mapengine {

// A style clause split into its keyword and arguments: "Pen (1,2,0)" -> "pen", {"1","2","0"};
// string arguments come without their quotes.
struct TStyleClause {
    std::string Keyword;   // lower case: pen, line, brush, symbol, font
    std::vector<std::string> Args;
    double Number(size_t i, double fallback = 0) const;
    std::string Text(size_t i) const { return i < Args.size() ? Args[i] : std::string(); }
};

// Throws TError when the text is not a style clause.
TStyleClause ParseStyle(std::string_view text);

// The clause as the application prints it: "Pen (1,2,0)", "Font (\"Arial\",0,9,0)".
std::string StyleText(std::string_view keyword, const std::vector<std::string>& args, const std::vector<bool>& quoted);

} // namespace vardel::mapengine
