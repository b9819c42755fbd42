/*
 * Turns statement and expression text into tokens and lets the parsers walk them. Tokenize makes
 * one pass over the bytes and always ends the vector with a tkEnd token whose offset is the text
 * length. TTokenStream keeps that vector and a read position; its Accept and Expect calls advance
 * the position, and Fail reports a syntax error at the token being looked at. SplitStatements
 * works on a step before this: it cuts a multi-statement text into statements that are then
 * tokenized one by one.
 */
#include "platform/mapengine/Lexer.h"

#include "platform/mapengine/Value.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>

namespace vardel::mapengine {

namespace {

// Every byte of 0x80 or above counts as a letter, so UTF-8 names in any alphabet pass without
// being decoded.
bool IsNameStart(unsigned char c) { return c >= 0x80 || c == '_' || std::isalpha(c); }
bool IsNamePart(unsigned char c) { return IsNameStart(c) || std::isdigit(c); }

} // namespace

bool SameWord(std::string_view a, std::string_view b)
{
    // Words of different byte length never match, so no folding is tried for them.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<TToken> Tokenize(std::string_view text)
{
    std::vector<TToken> tokens;
    tokens.reserve(text.size() / 4 + 2);
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = text[i];
        // Blanks, tabs, line breaks and every other control byte only separate tokens.
        if (c <= ' ') {
            ++i;
            continue;
        }
        TToken token;
        token.Offset = i;
        if (c == '"') {
            token.Kind = tkString;
            ++i;
            for (;;) {
                if (i >= text.size()) throw TError("Не закрыта строка в выражении: " + std::string(text));
                if (text[i] == '"') {
                    // A doubled quote inside a literal stands for one quote: the source "a""b"
                    // gives the value a"b.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        token.Text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.Text += text[i++];
            }
        } else if (std::isdigit(c) ||
                   (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // A leading "." starts a number only when a digit follows, so ".5" is a number and a
            // lone "." is a symbol.
            token.Kind = tkNumber;
            size_t end = i;
            // Digits and dots are gathered into one token, and ParseNumber judges the result. An
            // exponent is taken only when a digit follows "e" and its optional sign: "2e5" is one
            // token, but "2e" gives the number "2" and then the name "e".
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
                ++end;
            if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
                size_t exp = end + 1;
                if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
                if (exp < text.size() && std::isdigit(static_cast<unsigned char>(text[exp]))) {
                    end = exp;
                    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
                }
            }
            token.Text = std::string(text.substr(i, end - i));
            i = end;
        } else if (IsNameStart(c)) {
            token.Kind = tkName;
            size_t end = i;
            while (end < text.size() && IsNamePart(static_cast<unsigned char>(text[end]))) ++end;
            // A trailing "$" joins the name, as in "Str$".
            if (end < text.size() && text[end] == '$') ++end;
            token.Text = std::string(text.substr(i, end - i));
            i = end;
        } else {
            token.Kind = tkSymbol;
            // Two-character operators are checked first, so "<=" is not read as "<" followed by
            // "=".
            const std::string_view two = text.substr(i, 2);
            if (two == "<>" || two == "<=" || two == ">=") {
                token.Text = std::string(two);
                i += 2;
            } else if (std::string_view("(),.=<>+-*/\\^&:").find(static_cast<char>(c)) != std::string_view::npos) {
                token.Text = std::string(1, static_cast<char>(c));
                ++i;
            } else {
                throw TError("Недопустимый символ \"" + std::string(1, static_cast<char>(c)) +
                             "\" в тексте: " + std::string(text));
            }
        }
        tokens.push_back(std::move(token));
    }
    // Peek clamps to this end token and Next never moves past it, so reading beyond the text keeps
    // returning tkEnd.
    TToken end;
    end.Offset = text.size();
    tokens.push_back(end);
    return tokens;
}

TTokenStream::TTokenStream(std::string_view text) : source_(text), tokens_(Tokenize(text)) {}

bool TTokenStream::AtOperandEnd() const
{
    const TToken& token = Peek();
    return token.Kind == tkEnd || (token.Kind == tkSymbol && (token.Text == ")" || token.Text == ","));
}

bool TTokenStream::IsWord(std::string_view word, size_t ahead) const
{
    const TToken& token = Peek(ahead);
    return token.Kind == tkName && SameWord(token.Text, word);
}

bool TTokenStream::Accept(std::string_view word)
{
    if (!IsWord(word)) return false;
    Next();
    return true;
}

bool TTokenStream::AcceptSymbol(std::string_view symbol)
{
    if (!IsSymbol(symbol)) return false;
    Next();
    return true;
}

void TTokenStream::Expect(std::string_view word)
{
    if (!Accept(word)) Fail("ожидается " + std::string(word));
}

void TTokenStream::ExpectSymbol(std::string_view symbol)
{
    if (!AcceptSymbol(symbol)) Fail("ожидается \"" + std::string(symbol) + "\"");
}

std::string TTokenStream::ExpectName()
{
    if (Peek().Kind != tkName) Fail("ожидается имя");
    return Next().Text;
}

std::string TTokenStream::ExpectString()
{
    if (Peek().Kind != tkString) Fail("ожидается строка в кавычках");
    return Next().Text;
}

std::string_view TTokenStream::ExpectClause()
{
    // The clause begins at the keyword, which Next skips without checking its kind. The clause
    // ends just after the ")" that brings the depth back to zero: in "Pen (1,(2),0) Brush", depth
    // goes 1, 2, 1, 0 and the result is "Pen (1,(2),0)".
    const size_t begin = Peek().Offset;
    Next();
    ExpectSymbol("(");
    int depth = 1;
    size_t end = begin;
    while (depth > 0) {
        if (AtEnd()) Fail("не закрыта скобка стиля");
        const TToken& token = Next();
        if (token.Kind == tkSymbol && token.Text == "(") ++depth;
        if (token.Kind == tkSymbol && token.Text == ")" && --depth == 0) end = token.Offset + 1;
    }
    return std::string_view(source_).substr(begin, end - begin);
}

double TTokenStream::ExpectNumber()
{
    // Only one sign is accepted: after "-", a "+" is not tried, so "-+5" fails.
    const bool negative = AcceptSymbol("-");
    if (!negative) AcceptSymbol("+");
    if (Peek().Kind != tkNumber) Fail("ожидается число");
    const double value = ParseNumber(Next().Text);
    return negative ? -value : value;
}

void TTokenStream::ExpectEnd()
{
    if (!AtEnd()) Fail("лишний текст");
}

void TTokenStream::Fail(const std::string& what) const
{
    // The end token's offset equals the source size, so an error there is reported as " в конце".
    // Anywhere else the message quotes up to 30 characters of the text that follows.
    const size_t at = Peek().Offset;
    const std::string near =
        at < source_.size()
            ? " у \"" + std::string(os::CutAtCharBoundary(std::string_view(source_).substr(at), 30)) + "\""
            : " в конце";
    throw TError("Ошибка синтаксиса (" + what + ")" + near + ": " + source_);
}

std::vector<std::string> SplitStatements(std::string_view text)
{
    std::vector<std::string> statements;
    for (size_t i = 0; i < text.size(); ++i) {
        // A line ends at a line break outside a string literal: a literal keeps every character it
        // holds, its line breaks and the blanks after them included. A header line ("!") holds no
        // literal whatever quotes it has.
        const bool header = text[i] == '!';
        bool quoted = false;
        std::string line;
        for (; i < text.size() && (text[i] != '\n' || quoted); ++i) {
            if (text[i] == '"' && !header) quoted = !quoted;   // a doubled quote leaves and enters again
            line.push_back(text[i]);
        }
        // A CRLF line ending loses its "\r" here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || header) continue;
        // A continuation line is appended after one blank. An indented line that comes before any
        // statement becomes a statement of its own.
        if ((line[0] == ' ' || line[0] == '\t') && !statements.empty())
            statements.back() += " " + line;
        else
            statements.push_back(std::move(line));
    }
    return statements;
}

} // namespace vardel::mapengine
