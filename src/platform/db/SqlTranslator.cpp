/*
 * Translates Access-dialect SQL into SQLite SQL through a tree of tokens. TranslateSql tokenizes
 * the text and nests it by parentheses. It then maps column types in CREATE and ALTER TABLE and
 * strips the module collation from any definition, and rewrites Access functions, operators,
 * literals and TOP one parenthesis level at a time. When column kinds are supplied and the
 * statement reads rows, TTextCollation adds "COLLATE kTextCollation" to text comparisons and sort
 * terms, resolving names through nested TScope objects. Emit writes the tree back to text, and
 * AnalyseSelect derives the base table and a variant carrying the row identifier.
 * TranslateSqlCached memoizes translations made without column kinds.
 */
#include "platform/db/SqlTranslator.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vardel::db {

namespace {

// tkDString exists only until RewriteLevel turns it into a string literal or an alias name.
enum class TKind {
    tkWord,    // keyword or bare name
    tkNumber,
    tkString,  // SQLite string literal, quotes included
    tkDString, // Access double-quoted text, content only
    tkIdent,   // quoted name, content only
    tkParam,
    tkOp,
    tkComma,
    tkGroup,   // parenthesised list
    // An empty tkRaw node is how a node is deleted in place: indices held by the loops that blank
    // nodes stay valid, and Emit skips it.
    tkRaw,     // SQLite text produced here, written as it stands (empty: dropped)
};

// A node of the tree. Only tkGroup nodes have Children, and their Text is empty. Space lets Emit
// put back the whitespace the source had before the node.
struct TNode {
    TKind Kind = TKind::tkRaw;
    std::string Text;
    bool Space = false; // blank before the node
    std::vector<TNode> Children;
};

using TNodes = std::vector<TNode>;

// Lowers byte by byte with std::tolower. It is used for keyword matching only; table and column
// names are compared through os::FoldCase.
std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Compares against an already-lowercase keyword, so "Select" and "SELECT" both match "select".
bool IsWord(const TNode& node, std::string_view lower)
{
    return node.Kind == TKind::tkWord && AsciiLower(node.Text) == lower;
}

bool IsWordIn(const TNode& node, std::initializer_list<std::string_view> words)
{
    if (node.Kind != TKind::tkWord) return false;
    const std::string lower = AsciiLower(node.Text);
    return std::find(words.begin(), words.end(), lower) != words.end();
}

bool IsOp(const TNode& node, std::string_view op) { return node.Kind == TKind::tkOp && node.Text == op; }

// Bytes of 0x80 and above count as name characters, so UTF-8 names such as Cyrillic field names
// tokenize as one bare word.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c) || c == '$'; }

// Space defaults to true, so generated text is set apart from what comes before it.
TNode Raw(std::string text, bool space = true) { return TNode {TKind::tkRaw, std::move(text), space, {}}; }

// The message carries the full statement on a second line.
[[noreturn]] void SyntaxError(const std::string& what, std::string_view sql)
{
    throw TError(what + "\n" + std::string(sql));
}

// Quoted text up to the closing `quote`; a doubled quote stands for one. Returns the content.
std::string ReadQuoted(std::string_view sql, size_t& pos, char quote)
{
    // pos enters on the opening quote and leaves just after the closing one. For example, 'it''s'
    // gives the content it's. Reaching the end of input first throws.
    std::string content;
    ++pos;
    while (pos < sql.size()) {
        const char c = sql[pos++];
        if (c != quote) {
            content += c;
            continue;
        }
        if (pos < sql.size() && sql[pos] == quote) {
            content += quote;
            ++pos;
            continue;
        }
        return content;
    }
    SyntaxError("Незакрытая строка в запросе.", sql);
}

// Whitespace is not a token; it only marks the next token's Space. Single-quoted strings are
// re-quoted with os::Quoted so their Text is a ready SQLite literal. Bracketed names end at the
// first "]" and have no escape. ":name" and "@name" both come out as ":name". Anything not
// recognised becomes a one-character operator, which includes "&", ".", ";", "+", "-", "*" and
// "/".
TNodes Tokenize(std::string_view sql)
{
    TNodes tokens;
    bool space = false;
    size_t pos = 0;
    auto push = [&](TKind kind, std::string text) {
        tokens.push_back(TNode {kind, std::move(text), space, {}});
        space = false;
    };
    while (pos < sql.size()) {
        const unsigned char c = sql[pos];
        if (std::isspace(c)) {
            space = true;
            ++pos;
        } else if (c == '\'') {
            push(TKind::tkString, os::Quoted(ReadQuoted(sql, pos, '\''), '\''));
        } else if (c == '"') {
            push(TKind::tkDString, ReadQuoted(sql, pos, '"'));
        } else if (c == '`') {
            push(TKind::tkIdent, ReadQuoted(sql, pos, '`'));
        } else if (c == '[') {
            // "[Order Details]" becomes a tkIdent with the text "Order Details"; Emit quotes it
            // again through SqlName.
            const size_t close = sql.find(']', pos);
            if (close == std::string_view::npos) SyntaxError("Незакрытая квадратная скобка в запросе.", sql);
            push(TKind::tkIdent, std::string(sql.substr(pos + 1, close - pos - 1)));
            pos = close + 1;
        } else if (std::isdigit(c) ||
                   (c == '.' && pos + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[pos + 1])))) {
            size_t end = pos;
            while (end < sql.size() && (std::isdigit(static_cast<unsigned char>(sql[end])) || sql[end] == '.')) ++end;
            // The exponent is taken only when a digit follows "e" or its sign, so "1e" stays the
            // number "1" followed by a word "e".
            if (end < sql.size() && (sql[end] == 'e' || sql[end] == 'E')) {
                size_t exp = end + 1;
                if (exp < sql.size() && (sql[exp] == '+' || sql[exp] == '-')) ++exp;
                if (exp < sql.size() && std::isdigit(static_cast<unsigned char>(sql[exp]))) {
                    end = exp;
                    while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
                }
            }
            push(TKind::tkNumber, std::string(sql.substr(pos, end - pos)));
            pos = end;
        } else if (IsNameStart(c)) {
            size_t end = pos;
            while (end < sql.size() && IsNameChar(static_cast<unsigned char>(sql[end]))) ++end;
            push(TKind::tkWord, std::string(sql.substr(pos, end - pos)));
            pos = end;
        } else if ((c == ':' || c == '@') && pos + 1 < sql.size() &&
                   IsNameStart(static_cast<unsigned char>(sql[pos + 1]))) {
            size_t end = pos + 1;
            while (end < sql.size() && IsNameChar(static_cast<unsigned char>(sql[end]))) ++end;
            push(TKind::tkParam, ":" + std::string(sql.substr(pos + 1, end - pos - 1)));
            pos = end;
        } else if (c == '?') {
            push(TKind::tkParam, "?");
            ++pos;
        } else if (c == ',') {
            push(TKind::tkComma, ",");
            ++pos;
        } else if (c == '(' || c == ')') {
            push(TKind::tkOp, std::string(1, static_cast<char>(c)));
            ++pos;
        } else {
            // Each two-character operator is tried at pos; if none matches, the single character
            // stands, e.g. "<=" is one token but "<" followed by "3" is "<" alone.
            static const char* const pairs[] = {"<>", "<=", ">=", "!=", "==", "||"};
            std::string op(1, static_cast<char>(c));
            for (const char* pair : pairs)
                if (sql.substr(pos, 2) == pair) op = pair;
            push(TKind::tkOp, op);
            pos += op.size();
        }
    }
    return tokens;
}

// Nests the token stream by parentheses.
TNodes BuildTree(TNodes tokens, std::string_view sql)
{
    // stack holds one list per open parenthesis; spaces keeps the Space of each "(" for the group
    // that closes it. The parenthesis tokens themselves disappear. For example, "f(a,(b))" becomes
    // the word f, then a group [a, comma, group [b]].
    std::vector<TNodes> stack(1);
    std::vector<bool> spaces;
    for (TNode& token : tokens) {
        if (IsOp(token, "(")) {
            spaces.push_back(token.Space);
            stack.emplace_back();
        } else if (IsOp(token, ")")) {
            if (stack.size() == 1) SyntaxError("Лишняя закрывающая скобка в запросе.", sql);
            TNode group {TKind::tkGroup, {}, spaces.back(), std::move(stack.back())};
            stack.pop_back();
            spaces.pop_back();
            stack.back().push_back(std::move(group));
        } else {
            stack.back().push_back(std::move(token));
        }
    }
    if (stack.size() != 1) SyntaxError("Незакрытая скобка в запросе.", sql);
    return std::move(stack.front());
}

// ---- table definitions -------------------------------------------------------------------

// Rewrites the type of one column definition (`def[1]`) from its Access name; returns the
// name of the column when it is a counter. Text columns get no collation: the definition must
// open in any SQLite program, and text compares without regard to case at query time.
std::string MapColumnType(TNodes& def)
{
    // def[0] is the column name and def[1] its type. Types other than the ones named here are left
    // as written.
    if (def.size() < 2 || def[1].Kind != TKind::tkWord) return {};
    const std::string type = AsciiLower(def[1].Text);
    if (type == "counter" || type == "autoincrement") {
        // AUTOINCREMENT in SQLite needs an INTEGER PRIMARY KEY column. An explicit "PRIMARY KEY"
        // later in the same column definition would then repeat the constraint, so it is blanked.
        def[1] = Raw("INTEGER PRIMARY KEY AUTOINCREMENT");
        for (size_t i = 2; i + 1 < def.size(); ++i) {
            if (!IsWord(def[i], "primary") || !IsWord(def[i + 1], "key")) continue;
            def[i] = Raw("");
            def[i + 1] = Raw("");
        }
        return def[0].Text;
    }
    // LONGTEXT contains "TEXT", so SQLite gives the column text affinity.
    if (type == "memo" || type == "longtext" || type == "longchar" || type == "note") def[1] = Raw("LONGTEXT");
    return {};
}

// Splits only at commas of this level, because nested lists are single group nodes. Nodes are
// moved out, so the caller must rebuild the input. Empty input yields one empty part.
std::vector<TNodes> SplitByComma(TNodes& nodes)
{
    std::vector<TNodes> parts(1);
    for (TNode& node : nodes) {
        if (node.Kind == TKind::tkComma) parts.emplace_back();
        else parts.back().push_back(std::move(node));
    }
    return parts;
}

// Matches a table constraint "[CONSTRAINT name] PRIMARY KEY (column)" that lists only the given
// column, compared without regard to ASCII case.
bool IsPrimaryKeyOf(const TNodes& def, const std::string& column)
{
    size_t i = 0;
    if (i < def.size() && IsWord(def[i], "constraint")) i += 2;
    if (i + 2 >= def.size() || !IsWord(def[i], "primary") || !IsWord(def[i + 1], "key")) return false;
    const TNode& list = def[i + 2];
    return list.Kind == TKind::tkGroup && list.Children.size() == 1 &&
           AsciiLower(list.Children[0].Text) == AsciiLower(column);
}

// The first pass maps each column's type and remembers the counter; if there are several, the last
// one is kept. The second pass rebuilds the list, putting commas back in. A table-level key on the
// counter alone is dropped, because the counter column already is the primary key.
void MapCreateTable(TNode& columns)
{
    std::vector<TNodes> defs = SplitByComma(columns.Children);
    std::string counter;
    for (TNodes& def : defs) {
        if (def.empty() || IsWordIn(def[0], {"constraint", "primary", "unique", "foreign", "check"})) continue;
        const std::string name = MapColumnType(def);
        if (!name.empty()) counter = name;
    }
    columns.Children.clear();
    for (TNodes& def : defs) {
        if (!counter.empty() && IsPrimaryKeyOf(def, counter)) continue;
        if (!columns.Children.empty()) columns.Children.push_back(TNode {TKind::tkComma, ",", false, {}});
        for (TNode& node : def) columns.Children.push_back(std::move(node));
    }
}

// True for CREATE and ALTER statements, whose SQL is stored in the schema and read by other
// programs.
bool IsDefinition(const TNodes& top) { return !top.empty() && IsWordIn(top[0], {"create", "alter"}); }

// Drops "COLLATE RU_NOCASE" wherever a definition names it: no other program knows it.
void DropModuleCollation(TNodes& nodes)
{
    // Nested lists are handled first, then this level. The name may be bare, bracketed, backquoted
    // or double-quoted, and is compared without ASCII case.
    for (TNode& node : nodes)
        if (node.Kind == TKind::tkGroup) DropModuleCollation(node.Children);
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        const TNode& name = nodes[i + 1];
        const bool module =
            (name.Kind == TKind::tkWord || name.Kind == TKind::tkIdent || name.Kind == TKind::tkDString) &&
            AsciiLower(name.Text) == AsciiLower(kTextCollation);
        if (!IsWord(nodes[i], "collate") || !module) continue;
        nodes[i] = Raw("");
        nodes[i + 1] = Raw("");
    }
}

// CREATE INDEX, CREATE VIEW and other CREATE forms only lose the collation; column types are
// mapped only for CREATE [TEMP] TABLE and ALTER TABLE ... ADD.
void MapDefinitions(TNodes& top)
{
    if (IsDefinition(top)) DropModuleCollation(top);
    // Shorter statements cannot name a table and a column list; the size check also makes reading
    // top[1] and top[2] below safe.
    if (top.size() < 3) return;
    if (IsWord(top[0], "create")) {
        size_t i = 1;
        if (IsWordIn(top[i], {"temp", "temporary"})) ++i;
        if (i >= top.size() || !IsWord(top[i], "table")) return;
        // The first group after TABLE is taken as the column list.
        for (; i < top.size(); ++i)
            if (top[i].Kind == TKind::tkGroup) return MapCreateTable(top[i]);
    } else if (IsWord(top[0], "alter") && IsWord(top[1], "table")) {
        // Everything after "ADD [COLUMN]" is treated as one column definition, moved out, mapped
        // and moved back to the same place.
        for (size_t i = 2; i < top.size(); ++i) {
            if (!IsWord(top[i], "add")) continue;
            size_t at = i + 1;
            if (at < top.size() && IsWord(top[at], "column")) ++at;
            TNodes def(std::make_move_iterator(top.begin() + static_cast<std::ptrdiff_t>(at)),
                       std::make_move_iterator(top.end()));
            top.erase(top.begin() + static_cast<std::ptrdiff_t>(at), top.end());
            MapColumnType(def);
            for (TNode& node : def) top.push_back(std::move(node));
            return;
        }
    }
}

// ---- expressions -------------------------------------------------------------------------

// Where one operand of "&" ends: every operator binding looser than concatenation in Access.
bool IsConcatBoundary(const TNode& node)
{
    // The raw "&", "|" and "LIMIT" nodes were produced earlier in RewriteLevel from BAnd, BOr and
    // TOP. Arithmetic operators are not boundaries, so in "a + b & c" the first operand is "a +
    // b".
    if (node.Kind == TKind::tkComma) return true;
    if (node.Kind == TKind::tkOp)
        return node.Text == "=" || node.Text == "<>" || node.Text == "<" || node.Text == ">" || node.Text == "<=" ||
               node.Text == ">=" || node.Text == "!=" || node.Text == "==" || node.Text == ";";
    if (node.Kind == TKind::tkRaw) return node.Text == "&" || node.Text == "|" || node.Text == "LIMIT";
    return IsWordIn(node, {"select", "distinct", "from", "where", "and", "or", "not", "xor", "as", "on", "join", "left",
                           "right", "inner", "outer", "cross", "order", "group", "by", "having", "union", "all", "like",
                           "is", "in", "between", "case", "when", "then", "else", "end", "asc", "desc", "limit", "set",
                           "values", "into", "escape", "exists", "top"});
}

// a & b & c -> (as_text(a) || as_text(b) || as_text(c)); as_text gives Null as empty text and
// numbers as Access writes them (SqlFunctions). A definition is read by programs that do not
// have as_text: there ifnull(a, '') gives Null as empty text, numbers as SQLite writes them.
TNode Concatenation(TNodes segment, bool definition)
{
    // The segment holds at least one "&". Its leading Space moves to the enclosing group, so "x =
    // a & b" becomes "x = (as_text(a) || as_text(b))". In a definition the same text becomes
    // "(ifnull(a, '') || ifnull(b, ''))". The group keeps the chain together against neighbouring
    // operators.
    TNode result {TKind::tkGroup, {}, segment.front().Space, {}};
    segment.front().Space = false;
    std::vector<TNodes> operands(1);
    for (TNode& node : segment) {
        if (IsOp(node, "&")) operands.emplace_back();
        else operands.back().push_back(std::move(node));
    }
    for (size_t k = 0; k < operands.size(); ++k) {
        if (k > 0) result.Children.push_back(Raw("||"));
        result.Children.push_back(TNode {TKind::tkWord, definition ? "ifnull" : "as_text", k > 0, {}});
        TNode args {TKind::tkGroup, {}, false, std::move(operands[k])};
        if (!args.Children.empty()) args.Children.front().Space = false;
        if (definition) {
            args.Children.push_back(TNode {TKind::tkComma, ",", false, {}});
            args.Children.push_back(TNode {TKind::tkString, "''", true, {}});
        }
        result.Children.push_back(std::move(args));
    }
    return result;
}

// Returns the level unchanged when it has no "&". Otherwise it cuts the level at each boundary,
// and each piece containing "&" becomes one group. For example, "SELECT a & b, c FROM t" gives
// "SELECT (as_text(a) || as_text(b)), c FROM t".
TNodes RewriteConcatenation(TNodes nodes, bool definition)
{
    if (std::none_of(nodes.begin(), nodes.end(), [](const TNode& n) { return IsOp(n, "&"); })) return nodes;
    TNodes out;
    TNodes segment;
    auto flush = [&] {
        if (std::any_of(segment.begin(), segment.end(), [](const TNode& n) { return IsOp(n, "&"); }))
            out.push_back(Concatenation(std::move(segment), definition));
        else
            for (TNode& node : segment) out.push_back(std::move(node));
        segment.clear();
    };
    for (TNode& node : nodes) {
        if (IsConcatBoundary(node)) {
            flush();
            out.push_back(std::move(node));
        } else {
            segment.push_back(std::move(node));
        }
    }
    flush();
    return out;
}

void RewriteLevel(TNodes& nodes, bool definition)
{
    // Inner levels are rewritten first and independently, so TOP inside a subquery puts its LIMIT
    // inside that subquery.
    for (TNode& node : nodes)
        if (node.Kind == TKind::tkGroup) RewriteLevel(node.Children, definition);

    TNodes out;
    std::string limit;
    bool inOrderBy = false;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Nodes are moved into out one by one. prev always refers to the output, so it reflects
        // rewrites already made.
        TNode node = std::move(nodes[i]);
        const TNode* next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        const bool nextIsGroup = next && next->Kind == TKind::tkGroup;
        const TNode* prev = out.empty() ? nullptr : &out.back();
        const bool afterDot = prev && IsOp(*prev, ".");
        if (node.Kind == TKind::tkDString) {
            const bool alias = prev && IsWord(*prev, "as");
            // Access double quotes delimit text, except right after AS, where they name an alias.
            node.Kind = alias ? TKind::tkIdent : TKind::tkString;
            if (!alias) node.Text = os::Quoted(node.Text, '\'');
        } else if (node.Kind == TKind::tkOp && node.Text == "/") {
            // "*1.0" is put before "/", so "a / b" is emitted as "a *1.0/ b". Equal precedence and
            // left-to-right order make it (a*1.0)/b, which is a real division even when both
            // operands are integers.
            out.push_back(Raw("*1.0", node.Space));
            node.Space = false;
        } else if (node.Kind == TKind::tkWord) {
            const std::string word = AsciiLower(node.Text);
            if (word == "desc") {
                // Desc counts as a keyword only in ORDER BY after an expression. After BY, after a
                // comma or after a dot, or anywhere else, it is a column name. For example, in
                // "SELECT Desc FROM t" it becomes a quoted name.
                const bool keyword =
                    inOrderBy && prev && !afterDot && prev->Kind != TKind::tkComma && !IsWord(*prev, "by");
                if (!keyword) node.Kind = TKind::tkIdent;
            } else if (afterDot) {
                // a column of a named table: left as written
            } else if (word == "isnull" && nextIsGroup) {
                // IsNull(x) takes the following group and becomes "(x IS NULL)".
                TNode test {TKind::tkGroup, {}, node.Space, {}};
                test.Children.push_back(std::move(nodes[++i]));
                test.Children.front().Space = false;
                test.Children.push_back(Raw("IS NULL"));
                out.push_back(std::move(test));
                continue;
            } else if ((word == "mid" || word == "mid$") && nextIsGroup) {
                // Access Mid and SQLite substr both count from 1, so only the name changes. Len
                // becomes length below in the same way.
                node.Text = "substr";
            } else if (word == "len" && nextIsGroup) {
                node.Text = "length";
            } else if (definition && (word == "ucase" || word == "lcase") && nextIsGroup) {
                node.Text = word == "ucase" ? "upper" : "lower";
            } else if ((word == "true" || word == "false") && !nextIsGroup) {
                node = TNode {TKind::tkNumber, word == "true" ? "1" : "0", node.Space, {}};
            } else if (word == "band" || word == "bor") {
                node = Raw(word == "band" ? "&" : "|", node.Space);
            } else if (word == "mod") {
                node = Raw("%", node.Space);
            } else if (word == "top" && prev && IsWordIn(*prev, {"select", "distinct"}) && next &&
                       next->Kind == TKind::tkNumber) {
                limit = next->Text;
                ++i;
                continue;
            } else if (word == "order" && next && IsWord(*next, "by")) {
                inOrderBy = true;
            } else if (word == "limit" || word == "union" || word == "from" || word == "where" || word == "group" ||
                       word == "having") {
                inOrderBy = false;
            }
        }
        out.push_back(std::move(node));
    }
    // BAnd and BOr became tkRaw nodes, which IsOp never matches, so they separate operands instead
    // of being read as Access "&".
    out = RewriteConcatenation(std::move(out), definition);
    if (!limit.empty()) {
        size_t at = out.size();
        // A trailing ";" stays last, after the LIMIT.
        if (at > 0 && IsOp(out[at - 1], ";")) --at;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at),
                   {Raw("LIMIT"), TNode {TKind::tkNumber, limit, true, {}}});
    }
    nodes = std::move(out);
}

// ---- text compared without regard to case ------------------------------------------------

TNode Collation() { return Raw(std::string("COLLATE ") + kTextCollation); }

// A bare word or a quoted name; both can name a table or a column.
bool IsName(const TNode& node) { return node.Kind == TKind::tkWord || node.Kind == TKind::tkIdent; }

// Only the comparison operators get a collation; IN and BETWEEN are recognised by word in
// Comparisons.
bool IsComparison(const TNode& node)
{
    return node.Kind == TKind::tkOp &&
           (node.Text == "=" || node.Text == "==" || node.Text == "<>" || node.Text == "!=" || node.Text == "<" ||
            node.Text == ">" || node.Text == "<=" || node.Text == ">=");
}

// The statements whose comparisons are made at query time; definitions store theirs.
bool ReadsRows(const TNodes& top)
{
    // Definitions are excluded because their SQL is stored, and stored SQL must not name the
    // module collation.
    return !top.empty() &&
           IsWordIn(top[0], {"select", "insert", "update", "delete", "replace", "with", "values", "explain"});
}

// Where an Order By or Group By list, or a select list, ends.
bool EndsClause(const TNode& node)
{
    // A LIMIT made from TOP is tkRaw, so it is tested separately from the keyword words.
    return IsOp(node, ";") || (node.Kind == TKind::tkRaw && node.Text == "LIMIT") ||
           IsWordIn(node, {"from", "where", "group", "order", "having", "limit", "offset", "union", "intersect",
                           "except", "window"});
}

// The tables one level of a statement names in its From, Join, Update or Into, by their names
// and by the aliases it gives them (only tables of the database count), within the levels
// around it: a name is looked up here first, then outwards, as SQLite resolves it.
class TScope {
public:
    // Reads only the nodes of this level; subqueries are group nodes and are not scanned. After
    // FROM it follows a comma list of tables. kinds and outer must outlive the scope.
    TScope(const TNodes& level, const TColumnKinds& kinds, const TScope* outer = nullptr) : kinds_(kinds), outer_(outer)
    {
        for (size_t i = 0; i < level.size(); ++i) {
            if (!IsWordIn(level[i], {"from", "join", "update", "into"})) continue;
            size_t at = ReadTable(level, i + 1);
            while (IsWord(level[i], "from") && at < level.size() && level[at].Kind == TKind::tkComma)
                at = ReadTable(level, at + 1);
        }
    }

    const TColumnKinds& Kinds() const { return kinds_; }

    // The kind of a column, of the table `qualifier` stands for when there is one; of all
    // tables when no level knows it (an alias of the select list, a table of no level).
    TColumnKind Kind(const TNode* qualifier, const TNode& column) const
    {
        // A qualifier settles the lookup at the nearest level that knows it, even when that table
        // lacks the column. Without a qualifier, a text column in any table of a level beats a
        // non-text one of the same name, and the nearest level with any match decides.
        for (const TScope* scope = this; scope; scope = scope->outer_) {
            if (qualifier) {
                const auto found = scope->aliases_.find(os::FoldCase(qualifier->Text));
                if (found != scope->aliases_.end()) return kinds_.Kind(found->second, column.Text);
                continue;
            }
            TColumnKind kind = TColumnKind::ckUnknown;
            for (const std::string& table : scope->tables_) {
                const TColumnKind here = kinds_.Kind(table, column.Text);
                if (here == TColumnKind::ckText) return here;
                if (here == TColumnKind::ckOther) kind = here;
            }
            if (kind != TColumnKind::ckUnknown) return kind;
        }
        // With no level knowing the name, all tables of the database are consulted, with text
        // preferred.
        return kinds_.Kind(column.Text);
    }

private:
    // Reads "table [As] [alias]" at `at`; returns where it ends.
    size_t ReadTable(const TNodes& nodes, size_t at)
    {
        // "schema.table" and subquery groups are not read as tables. Tables absent from the kinds
        // are skipped together with their aliases. For example, "FROM Orders AS o WHERE" records
        // orders and maps o to orders, then returns the index of WHERE.
        const bool table =
            at < nodes.size() && IsName(nodes[at]) && !(at + 1 < nodes.size() && IsOp(nodes[at + 1], "."));
        if (!table) return at;
        const std::string name = os::FoldCase(nodes[at].Text);
        const bool known = kinds_.HasTable(name);
        if (known) {
            tables_.push_back(name);
            aliases_[name] = name;
        }
        if (++at < nodes.size() && IsWord(nodes[at], "as")) ++at;
        // Any name that is not one of these keywords counts as an alias, with or without AS.
        const bool alias =
            at < nodes.size() &&
            (nodes[at].Kind == TKind::tkIdent ||
             (nodes[at].Kind == TKind::tkWord &&
              !IsWordIn(nodes[at],
                        {"where",   "left",  "right",     "inner",  "outer",   "join",   "order",    "group",  "limit",
                         "on",      "cross", "natural",   "full",   "union",   "having", "set",      "values", "select",
                         "default", "using", "intersect", "except", "indexed", "not",    "returning"})));
        if (!alias) return at;
        if (known) aliases_[os::FoldCase(nodes[at].Text)] = name;
        return at + 1;
    }

    // Shared by every nested scope; lookups fold names through os::FoldCase.
    const TColumnKinds& kinds_;
    // The enclosing level, consulted after this one; null at the top.
    const TScope* outer_;
    std::vector<std::string> tables_;                      // folded
    std::unordered_map<std::string, std::string> aliases_; // folded alias or name -> folded table
};

// A parenthesised level that is a query of its own, with tables of its own.
bool IsSubquery(const TNode& node)
{
    // A group that begins with SELECT, WITH or VALUES; other groups are expressions or argument
    // lists and share the current scope.
    return node.Kind == TKind::tkGroup && !node.Children.empty() &&
           IsWordIn(node.Children.front(), {"select", "with", "values"});
}

// opOtherColumn is kept apart from opOther because a known non-text column suppresses the
// collation, while an unknown name does not.
enum class TOperand {
    opOther,       // an expression, a parameter, a number, a name of no table
    opTextColumn,
    opTextLiteral,
    opOtherColumn, // a column that is text in no table
};

// Adds the collation to one statement level and its nested levels, using the given scope to decide
// which columns hold text.
class TTextCollation {
public:
    // The scope must outlive the object.
    explicit TTextCollation(const TScope& scope) : scope_(scope) {}

    // One level of the statement and, first, the levels in its parentheses.
    void Apply(TNodes& nodes) const
    {
        // A subquery gets a scope of its own, nested in this one, so correlated names resolve
        // outwards. Other groups are processed with the current scope. Inner levels are finished
        // before this level's comparisons are examined.
        for (TNode& node : nodes) {
            if (!IsSubquery(node)) {
                if (node.Kind == TKind::tkGroup) Apply(node.Children);
                continue;
            }
            const TScope inner(node.Children, scope_.Kinds(), &scope_);
            TTextCollation(inner).Apply(node.Children);
        }
        Comparisons(nodes);
        SortTerms(nodes);
    }

private:
    // Built from the select list of one level; Order By and Group By use it to resolve an alias or
    // a column number.
    struct TSelectList {
        std::vector<bool> Text;                     // per item: a text column
        std::unordered_set<std::string> TextAliases; // folded
    };

    // A name found in no table maps to opOther, so it takes its collation from the other operand
    // alone.
    TOperand Column(const TNode* qualifier, const TNode& name) const
    {
        switch (scope_.Kind(qualifier, name)) {
        case TColumnKind::ckText: return TOperand::opTextColumn;
        case TColumnKind::ckOther: return TOperand::opOtherColumn;
        case TColumnKind::ckUnknown: break;
        }
        return TOperand::opOther;
    }

    // Recognises "t . name", where the two nodes before the name are a name and a dot.
    static const TNode* QualifierBefore(const TNodes& nodes, size_t name)
    {
        return name >= 2 && IsOp(nodes[name - 1], ".") && IsName(nodes[name - 2]) ? &nodes[name - 2] : nullptr;
    }

    // The operand that ends at nodes[end]: a column reference ends with its name.
    TOperand LeftOperand(const TNodes& nodes, size_t end) const
    {
        // Only the last node of the left operand is examined. In "o.Name = 'x'", Name is looked up
        // with qualifier o; "f(x) = 'a'" ends in a group and gives opOther.
        if (nodes[end].Kind == TKind::tkString) return TOperand::opTextLiteral;
        return IsName(nodes[end]) ? Column(QualifierBefore(nodes, end), nodes[end]) : TOperand::opOther;
    }

    // The operand that begins at nodes[start]: Name, t.Name, [Name]; a name before "(" calls a function.
    TOperand RightOperand(const TNodes& nodes, size_t start) const
    {
        // A name followed by a group is a function call, so "Name = Trim(x)" gives opOther on the
        // right. The left text column still brings the collation.
        const TNode& node = nodes[start];
        if (node.Kind == TKind::tkString) return TOperand::opTextLiteral;
        if (!IsName(node)) return TOperand::opOther;
        size_t name = start;
        if (start + 2 < nodes.size() && IsOp(nodes[start + 1], ".") && IsName(nodes[start + 2])) name = start + 2;
        if (name + 1 < nodes.size() && nodes[name + 1].Kind == TKind::tkGroup) return TOperand::opOther;
        return Column(name == start ? nullptr : &nodes[start], nodes[name]);
    }

    // The list of In: its values, or the one column of a sub-query.
    TOperand ListOperand(const TNode& list) const
    {
        // A subquery counts as text only when its select list has exactly one item and that item
        // is a text column. A value list counts as text if it holds a string literal or the name
        // of a text column. This function never returns opOtherColumn.
        if (list.Kind != TKind::tkGroup) return TOperand::opOther;
        if (IsSubquery(list)) {
            const TScope inner(list.Children, scope_.Kinds(), &scope_);
            const std::vector<bool> columns = TTextCollation(inner).ReadSelectList(list.Children).Text;
            return columns.size() == 1 && columns.front() ? TOperand::opTextColumn : TOperand::opOther;
        }
        TOperand found = TOperand::opOther;
        for (const TNode& item : list.Children) {
            if (item.Kind == TKind::tkString) return TOperand::opTextLiteral;
            if (IsName(item) && Column(nullptr, item) == TOperand::opTextColumn) found = TOperand::opTextColumn;
        }
        return found;
    }

    // Examples: Name = 'x' collates; Id = 'x', with Id a known non-text column, does not; two
    // unknown names do not.
    static bool NeedsCollation(TOperand left, TOperand right)
    {
        const auto text = [](TOperand op) { return op == TOperand::opTextColumn || op == TOperand::opTextLiteral; };
        // Against a column that holds numbers SQLite compares numbers: the collation would only
        // cost that column its index.
        if (left == TOperand::opOtherColumn || right == TOperand::opOtherColumn) return false;
        return text(left) || text(right);
    }

    // Either operand of the comparison between nodes[end] and nodes[start] names its own collation.
    static bool NamesCollation(const TNodes& nodes, size_t end, size_t start)
    {
        // Scans outwards from both sides of the operator until a boundary or another comparison;
        // an explicit COLLATE already written there is left alone.
        const auto stop = [](const TNode& node) { return IsConcatBoundary(node) || IsComparison(node); };
        for (size_t i = end + 1; i-- > 0 && !stop(nodes[i]);)
            if (IsWord(nodes[i], "collate")) return true;
        for (size_t i = start; i < nodes.size() && !stop(nodes[i]); ++i)
            if (IsWord(nodes[i], "collate")) return true;
        return false;
    }

    // Positions are collected first and the collation is inserted from the back, so positions not
    // yet used stay valid. The collation goes right after the left operand: "Name = 'x'" becomes
    // "Name COLLATE ... = 'x'". For BETWEEN, the right operand checked is the lower bound.
    void Comparisons(TNodes& nodes) const
    {
        std::vector<size_t> after; // the nodes that end a left operand to collate
        bool assigning = false;    // the Set list of an Update: "=" assigns there
        for (size_t i = 0; i < nodes.size(); ++i) {
            const TNode& node = nodes[i];
            // "=" inside an Update's SET list assigns rather than compares, until WHERE, FROM or
            // RETURNING ends the list.
            if (IsWord(node, "set")) assigning = true;
            if (IsWordIn(node, {"where", "from", "returning"})) assigning = false;
            const bool list = IsWord(node, "in");
            if (assigning || i == 0 || i + 1 >= nodes.size() ||
                !(IsComparison(node) || list || IsWord(node, "between")))
                continue;
            size_t end = i - 1;
            // "x NOT IN" and "x NOT BETWEEN" step past NOT to find the operand; a leading NOT with
            // nothing before it is skipped.
            if (!IsComparison(node) && IsWord(nodes[end], "not")) {
                if (end == 0) continue;
                --end;
            }
            const TNode& last = nodes[end];
            // The node before the operator must be able to end an expression; a clause keyword
            // does not.
            const bool endsOperand = last.Kind == TKind::tkGroup || last.Kind == TKind::tkString ||
                                     last.Kind == TKind::tkNumber || last.Kind == TKind::tkParam ||
                                     last.Kind == TKind::tkIdent ||
                                     (last.Kind == TKind::tkWord && !IsConcatBoundary(last));
            if (!endsOperand || NamesCollation(nodes, end, i + 1)) continue;
            const TOperand right = list ? ListOperand(nodes[i + 1]) : RightOperand(nodes, i + 1);
            if (NeedsCollation(LeftOperand(nodes, end), right)) after.push_back(end);
        }
        for (auto it = after.rbegin(); it != after.rend(); ++it)
            nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(*it + 1), Collation());
    }

    // The text name that a one-node or "t.Name" expression in [begin, end) is; -1 when none.
    std::ptrdiff_t TextColumnAt(const TNodes& nodes, size_t begin, size_t end) const
    {
        // Returns the index of the name node itself, so the collation is inserted directly after
        // the name.
        if (end == begin + 1 && IsName(nodes[begin]) && Column(nullptr, nodes[begin]) == TOperand::opTextColumn)
            return static_cast<std::ptrdiff_t>(begin);
        if (end == begin + 3 && IsName(nodes[begin]) && IsOp(nodes[begin + 1], ".") && IsName(nodes[begin + 2]) &&
            Column(&nodes[begin], nodes[begin + 2]) == TOperand::opTextColumn)
            return static_cast<std::ptrdiff_t>(begin + 2);
        return -1;
    }

    // Splits the select list at commas of this level until the clause ends. An alias comes from
    // "expr AS name" or a trailing bare name. For example, "SELECT t.Name AS N, Id FROM t" gives
    // Text {true, false} and TextAliases {n}. "*" and expressions count as not text.
    TSelectList ReadSelectList(const TNodes& nodes) const
    {
        TSelectList list;
        if (nodes.empty() || !IsWord(nodes[0], "select")) return list;
        size_t begin = 1;
        if (begin < nodes.size() && IsWordIn(nodes[begin], {"distinct", "all"})) ++begin;
        for (size_t i = begin; i <= nodes.size(); ++i) {
            const bool last = i == nodes.size() || EndsClause(nodes[i]);
            if (!last && nodes[i].Kind != TKind::tkComma) continue;
            size_t end = i;
            std::string alias;
            // At least one node must come before AS, so "AS x" with nothing in front is not read
            // as an alias.
            if (end >= begin + 3 && IsWord(nodes[end - 2], "as") && IsName(nodes[end - 1])) {
                alias = nodes[end - 1].Text;
                end -= 2;
            } else if ((end == begin + 2 || (end == begin + 4 && IsOp(nodes[begin + 1], "."))) &&
                       IsName(nodes[end - 1]) && IsName(nodes[end - 2])) {
                alias = nodes[end - 1].Text; // Name N, t.Name N
                --end;
            }
            const bool text = TextColumnAt(nodes, begin, end) >= 0;
            list.Text.push_back(text);
            if (text && !alias.empty()) list.TextAliases.insert(os::FoldCase(alias));
            if (last) break;
            begin = i + 1;
        }
        return list;
    }

    // Order By and Group By terms that are text columns, also by their alias or number.
    void SortTerms(TNodes& nodes) const
    {
        // The select list is read at most once per level, the first time a sort clause appears. In
        // each term NULLS FIRST/LAST and ASC/DESC are set aside, and a term that already has
        // COLLATE is skipped. A term qualifies if it is a text column, a text alias, or the
        // 1-based number of a text item; for example, "SELECT Name, Id FROM t ORDER BY 1 DESC"
        // becomes "ORDER BY 1 COLLATE ... DESC".
        std::vector<size_t> after;
        std::optional<TSelectList> select;
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            if (!IsWordIn(nodes[i], {"order", "group"}) || !IsWord(nodes[i + 1], "by")) continue;
            if (!select) select = ReadSelectList(nodes);
            size_t begin = i + 2;
            for (size_t k = begin; k <= nodes.size(); ++k) {
                const bool last = k == nodes.size() || EndsClause(nodes[k]);
                if (!last && nodes[k].Kind != TKind::tkComma) continue;
                size_t end = k;
                if (end >= begin + 2 && IsWordIn(nodes[end - 1], {"first", "last"}) && IsWord(nodes[end - 2], "nulls"))
                    end -= 2;
                if (end > begin && IsWordIn(nodes[end - 1], {"asc", "desc"})) --end;
                const bool collated = std::any_of(nodes.begin() + static_cast<std::ptrdiff_t>(begin),
                                                  nodes.begin() + static_cast<std::ptrdiff_t>(end),
                                                  [](const TNode& n) { return IsWord(n, "collate"); });
                if (!collated && end > begin) {
                    const std::ptrdiff_t column = TextColumnAt(nodes, begin, end);
                    const TNode& term = nodes[begin];
                    if (column >= 0) {
                        after.push_back(static_cast<size_t>(column));
                    } else if (end == begin + 1 && IsName(term) && select->TextAliases.count(os::FoldCase(term.Text))) {
                        after.push_back(begin);
                    } else if (end == begin + 1 && term.Kind == TKind::tkNumber) {
                        const size_t number = static_cast<size_t>(std::atoi(term.Text.c_str()));
                        if (number >= 1 && number <= select->Text.size() && select->Text[number - 1])
                            after.push_back(begin);
                    }
                }
                if (last) break;
                begin = k + 1;
            }
        }
        for (auto it = after.rbegin(); it != after.rend(); ++it)
            nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(*it + 1), Collation());
    }

    // A reference; the scope must outlive this object.
    const TScope& scope_;
};

// Empty raw nodes are skipped. A node's Space is written except directly after "(". Groups emit
// their parentheses around their children, and quoted names go through SqlName.
void Emit(const TNodes& nodes, std::string& out)
{
    for (const TNode& node : nodes) {
        if (node.Kind == TKind::tkRaw && node.Text.empty()) continue;
        if (node.Space && !out.empty() && out.back() != '(') out += ' ';
        // "a--1" is a subtraction in Access but would open a comment in SQLite.
        if (!out.empty() && out.back() == '-' && !node.Text.empty() && node.Text.front() == '-') out += ' ';
        switch (node.Kind) {
        case TKind::tkGroup:
            out += '(';
            Emit(node.Children, out);
            out += ')';
            break;
        case TKind::tkIdent: out += SqlName(node.Text); break;
        default: out += node.Text; break;
        }
    }
}

// Returns the text Emit(nodes, out) builds into a new string.
std::string Emit(const TNodes& nodes)
{
    std::string out;
    Emit(nodes, out);
    return out;
}

// The first table of a single SELECT and the SELECT with its row identifier appended.
void AnalyseSelect(const TNodes& top, TTranslation& result)
{
    // Starts from rlNoBaseTable and looks only at the top level, so UNION, GROUP or DISTINCT
    // inside a subquery do not count. A compound outranks grouping, and grouping outranks
    // DISTINCT. rlNoRowId is never set here.
    result.RowIdLack = TRowIdLack::rlNoBaseTable;
    if (top.empty() || !IsWord(top[0], "select")) return;
    size_t from = 0;
    TRowIdLack lack = TRowIdLack::rlNone;
    for (size_t i = 1; i < top.size(); ++i) {
        if (IsWordIn(top[i], {"union", "intersect", "except"})) lack = TRowIdLack::rlCompound;
        else if (IsWord(top[i], "group") && lack != TRowIdLack::rlCompound) lack = TRowIdLack::rlGrouped;
        else if (IsWord(top[i], "distinct") && lack == TRowIdLack::rlNone) lack = TRowIdLack::rlDistinct;
        if (from == 0 && IsWord(top[i], "from")) from = i;
    }
    // A SELECT without FROM, or with nothing after it, keeps rlNoBaseTable.
    if (from == 0 || from + 1 >= top.size()) return;
    const TNode& table = top[from + 1];
    // The first source must be a plain table name; a subquery group or "schema.table" leaves
    // rlNoBaseTable.
    if (table.Kind != TKind::tkWord && table.Kind != TKind::tkIdent) return;
    if (from + 2 < top.size() && IsOp(top[from + 2], ".")) return;
    result.FirstTable = table.Text;
    std::string qualifier = table.Text;
    size_t at = from + 2;
    if (at < top.size() && IsWord(top[at], "as")) ++at;
    if (at < top.size() && (top[at].Kind == TKind::tkIdent ||
                            (top[at].Kind == TKind::tkWord &&
                             !IsWordIn(top[at], {"where", "left", "right", "inner", "outer", "join", "order", "group",
                                                 "limit", "on", "cross", "natural", "full", "union", "having"}))))
        qualifier = top[at].Text;
    result.RowIdLack = lack;
    if (lack != TRowIdLack::rlNone) return;
    TNodes withRowId = top;
    // The row identifier is added as the last select item, just before FROM. For example, "SELECT
    // Name FROM Orders o WHERE ..." gains ", o.rowid AS" plus the quoted kRowIdColumn before FROM.
    withRowId.insert(withRowId.begin() + static_cast<std::ptrdiff_t>(from),
                     {TNode {TKind::tkComma, ",", false, {}},
                      Raw(SqlName(qualifier) + ".rowid AS " + SqlName(kRowIdColumn))});
    result.SqlWithRowId = Emit(withRowId);
}

} // namespace

// SQLite gives text affinity to any declared type containing CHAR, CLOB or TEXT, so "VARCHAR(50)"
// and "LONGTEXT" are text and "INTEGER" is not.
bool IsTextType(std::string_view declared)
{
    const std::string upper = os::UpperCase(declared);
    return upper.find("CHAR") != std::string::npos || upper.find("CLOB") != std::string::npos ||
           upper.find("TEXT") != std::string::npos;
}

std::string_view ColumnKindName(TColumnKind kind)
{
    switch (kind) {
    case TColumnKind::ckUnknown: return "нет такого поля";
    case TColumnKind::ckText: return "текст";
    case TColumnKind::ckOther: return "не текст";
    }
    return "";
}

// Each column is filed under its table and also in all_, both folded, for lookups without a table.
// A name that is text in one table and not in another lands in both sets of all_.
void TColumnKinds::Add(std::string_view table, std::string_view column, bool text)
{
    const std::string folded = os::FoldCase(column);
    TTable& of = tables_[os::FoldCase(table)];
    (text ? of.Text : of.Other).insert(folded);
    (text ? all_.Text : all_.Other).insert(folded);
}

void TColumnKinds::Clear()
{
    tables_.clear();
    all_ = {};
}

// The table name is folded before the lookup, like every name in this class.
bool TColumnKinds::HasTable(std::string_view table) const { return tables_.count(os::FoldCase(table)) > 0; }

// An unknown table or column gives ckUnknown; a column recorded as both text and other counts as
// text.
TColumnKind TColumnKinds::Kind(std::string_view table, std::string_view column) const
{
    const auto found = tables_.find(os::FoldCase(table));
    if (found == tables_.end()) return TColumnKind::ckUnknown;
    const std::string folded = os::FoldCase(column);
    if (found->second.Text.count(folded)) return TColumnKind::ckText;
    return found->second.Other.count(folded) ? TColumnKind::ckOther : TColumnKind::ckUnknown;
}

// Looks across all tables; text wins over other, as in the per-table lookup.
TColumnKind TColumnKinds::Kind(std::string_view column) const
{
    const std::string folded = os::FoldCase(column);
    if (all_.Text.count(folded)) return TColumnKind::ckText;
    return all_.Other.count(folded) ? TColumnKind::ckOther : TColumnKind::ckUnknown;
}

std::string_view RowIdLackText(TRowIdLack lack)
{
    switch (lack) {
    case TRowIdLack::rlNone: return "";
    case TRowIdLack::rlNoBaseTable: return "у запроса нет основной таблицы (первым в From стоит не таблица)";
    case TRowIdLack::rlGrouped: return "строки запроса сгруппированы (Group By)";
    case TRowIdLack::rlDistinct: return "запрос убирает повторы строк (Distinct)";
    case TRowIdLack::rlCompound: return "запрос объединяет строки нескольких запросов (Union, Intersect, Except)";
    case TRowIdLack::rlNoRowId: return "основная таблица запроса — представление или таблица без идентификаторов строк";
    }
    return "";
}

// The order of steps matters. The collation is stripped from definitions on the tree as parsed.
// RewriteLevel has to know whether the statement is a definition, so it can choose ifnull or upper
// and lower. The collation is added last, after concatenation groups exist, so each group ends one
// operand. Without kinds no collation is added at all. AnalyseSelect runs after collation, so
// SqlWithRowId carries it too.
TTranslation TranslateSql(std::string_view accessSql, const TColumnKinds* kinds)
{
    TNodes top = BuildTree(Tokenize(accessSql), accessSql);
    MapDefinitions(top);
    RewriteLevel(top, IsDefinition(top));
    if (kinds && ReadsRows(top)) {
        const TScope scope(top, *kinds);
        TTextCollation(scope).Apply(top);
    }
    TTranslation result;
    result.Sql = Emit(top);
    AnalyseSelect(top, result);
    return result;
}

// Calls TranslateSql without column kinds, so cached SQL never carries the query-time collation.
// The lock is released while translating, so two threads may translate the same text at once;
// emplace then keeps the first result. A full cache is emptied as a whole. An exception from
// TranslateSql propagates, and nothing is cached for that text.
TTranslation TranslateSqlCached(const std::string& accessSql)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, TTranslation> cache;
    constexpr size_t kCapacity = 4096;
    {
        std::lock_guard lock(mutex);
        const auto found = cache.find(accessSql);
        if (found != cache.end()) return found->second;
    }
    TTranslation translation = TranslateSql(accessSql);
    std::lock_guard lock(mutex);
    if (cache.size() >= kCapacity) cache.clear();
    cache.emplace(accessSql, translation);
    return translation;
}

} // namespace vardel::db
