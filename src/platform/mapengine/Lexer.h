#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::mapengine {

enum TTokenKind { tkEnd, tkName, tkNumber, tkString, tkSymbol };

struct TToken {
    TTokenKind Kind = tkEnd;
    std::string Text;   // a string token holds its value with "" turned into "
    size_t Offset = 0;  // where it starts in the statement text
};

// Splits a statement or expression text into tokens. Names are letters of any alphabet,
// digits, "_" and a trailing "$"; symbols are ( ) , . = <> < > <= >= + - * / \ ^ & :
// Throws TError on an unterminated string or a character that belongs to no token.
std::vector<TToken> Tokenize(std::string_view text);

// A read position over the tokens of one text, with the look-ups the parsers need.
class TTokenStream {
public:
    TTokenStream(std::string_view text);

    const TToken& Peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    const TToken& Next()
    {
        const TToken& token = tokens_[pos_];
        if (pos_ + 1 < tokens_.size()) ++pos_;
        return token;
    }
    bool AtEnd() const { return Peek().Kind == tkEnd; }
    // True when the next token closes an operand: ")", "," or the end of the text (no operator
    // can follow).
    bool AtOperandEnd() const;
    // True (and consumed) when the next token is the word `word`, compared without case.
    bool Accept(std::string_view word);
    bool IsWord(std::string_view word, size_t ahead = 0) const;
    bool AcceptSymbol(std::string_view symbol);
    bool IsSymbol(std::string_view symbol, size_t ahead = 0) const
    {
        const TToken& token = Peek(ahead);
        return token.Kind == tkSymbol && token.Text == symbol;
    }
    void Expect(std::string_view word);
    void ExpectSymbol(std::string_view symbol);
    std::string ExpectName();      // a name (table, column, variable)
    std::string ExpectString();    // a string literal
    // A keyword with its parenthesised arguments, "Pen (1,2,0)", taken as written: from the keyword
    // to the parenthesis that closes the first one (nested ones included).
    std::string_view ExpectClause();
    double ExpectNumber();         // a number, with an optional sign
    void ExpectEnd();
    [[noreturn]] void Fail(const std::string& what) const;
    const std::string& Source() const { return source_; }
    size_t Position() const { return pos_; }
    void Seek(size_t pos) { pos_ = pos; }
    // How deep a parser has descended into the text; it refuses to go past a limit.
    int& Nesting() { return nesting_; }

private:
    std::string source_;
    std::vector<TToken> tokens_;
    size_t pos_ = 0;
    int nesting_ = 0;
};

bool SameWord(std::string_view a, std::string_view b);   // ASCII case-insensitive

// The statements of a text that holds several (a workspace, a window's clone statement): a line
// that starts with a blank continues the statement before it; empty lines and lines beginning
// with "!" (workspace headers) are skipped. A line break inside a string literal belongs to the
// literal: it neither ends a statement nor starts a continuation line.
std::vector<std::string> SplitStatements(std::string_view text);

} // namespace vardel::mapengine
