#include "platform/db/SqlTranslator.h"

#include "platform/os/Error.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vardel::db {

namespace {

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
    tkRaw,     // SQLite text produced here, written as it stands (empty: dropped)
};

struct TNode {
    TKind kind = TKind::tkRaw;
    std::string text;
    bool space = false; // blank before the node
    std::vector<TNode> children;
};

using TNodes = std::vector<TNode>;

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsWord(const TNode& node, std::string_view lower)
{
    return node.kind == TKind::tkWord && AsciiLower(node.text) == lower;
}

bool IsWordIn(const TNode& node, std::initializer_list<std::string_view> words)
{
    if (node.kind != TKind::tkWord) return false;
    const std::string lower = AsciiLower(node.text);
    return std::find(words.begin(), words.end(), lower) != words.end();
}

bool IsOp(const TNode& node, std::string_view op) { return node.kind == TKind::tkOp && node.text == op; }

bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c) || c == '$'; }

TNode Raw(std::string text, bool space = true) { return TNode {TKind::tkRaw, std::move(text), space, {}}; }

[[noreturn]] void SyntaxError(const std::string& what, std::string_view sql)
{
    throw TError(what + "\n" + std::string(sql));
}

// Quoted text up to the closing `quote`; a doubled quote stands for one. Returns the content.
std::string ReadQuoted(std::string_view sql, size_t& pos, char quote)
{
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

std::string QuoteWith(std::string_view text, char quote)
{
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote) out += quote;
    }
    return out + quote;
}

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
            push(TKind::tkString, QuoteWith(ReadQuoted(sql, pos, '\''), '\''));
        } else if (c == '"') {
            push(TKind::tkDString, ReadQuoted(sql, pos, '"'));
        } else if (c == '`') {
            push(TKind::tkIdent, ReadQuoted(sql, pos, '`'));
        } else if (c == '[') {
            const size_t close = sql.find(']', pos);
            if (close == std::string_view::npos) SyntaxError("Незакрытая квадратная скобка в запросе.", sql);
            push(TKind::tkIdent, std::string(sql.substr(pos + 1, close - pos - 1)));
            pos = close + 1;
        } else if (std::isdigit(c) || (c == '.' && pos + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[pos + 1])))) {
            size_t end = pos;
            while (end < sql.size() && (std::isdigit(static_cast<unsigned char>(sql[end])) || sql[end] == '.')) ++end;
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
        } else if ((c == ':' || c == '@') && pos + 1 < sql.size() && IsNameStart(static_cast<unsigned char>(sql[pos + 1]))) {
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
    std::vector<TNodes> stack(1);
    std::vector<bool> spaces;
    for (TNode& token : tokens) {
        if (IsOp(token, "(")) {
            spaces.push_back(token.space);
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

bool HasWord(const TNodes& nodes, std::string_view lower)
{
    return std::any_of(nodes.begin(), nodes.end(), [&](const TNode& n) { return IsWord(n, lower); });
}

// Rewrites the type of one column definition (`def[1]`) from its Access name; returns the
// name of the column when it is a counter.
std::string MapColumnType(TNodes& def)
{
    if (def.size() < 2 || def[1].kind != TKind::tkWord) return {};
    const std::string type = AsciiLower(def[1].text);
    const bool collated = HasWord(def, "collate");
    const std::string collation = std::string("COLLATE ") + kTextCollation;
    if (type == "counter" || type == "autoincrement") {
        def[1] = Raw("INTEGER PRIMARY KEY AUTOINCREMENT");
        for (size_t i = 2; i + 1 < def.size(); ++i) {
            if (!IsWord(def[i], "primary") || !IsWord(def[i + 1], "key")) continue;
            def[i] = Raw("");
            def[i + 1] = Raw("");
        }
        return def[0].text;
    }
    if (type == "memo" || type == "longtext" || type == "longchar" || type == "note") {
        def[1] = Raw(collated ? "LONGTEXT" : "LONGTEXT " + collation);
        return {};
    }
    if (!collated && (type == "text" || type == "varchar" || type == "char" || type == "nvarchar" || type == "character")) {
        const size_t at = def.size() > 2 && def[2].kind == TKind::tkGroup ? 3 : 2;
        def.insert(def.begin() + static_cast<std::ptrdiff_t>(at), Raw(collation));
    }
    return {};
}

std::vector<TNodes> SplitByComma(TNodes& nodes)
{
    std::vector<TNodes> parts(1);
    for (TNode& node : nodes) {
        if (node.kind == TKind::tkComma) parts.emplace_back();
        else parts.back().push_back(std::move(node));
    }
    return parts;
}

bool IsPrimaryKeyOf(const TNodes& def, const std::string& column)
{
    size_t i = 0;
    if (i < def.size() && IsWord(def[i], "constraint")) i += 2;
    if (i + 2 >= def.size() || !IsWord(def[i], "primary") || !IsWord(def[i + 1], "key")) return false;
    const TNode& list = def[i + 2];
    return list.kind == TKind::tkGroup && list.children.size() == 1 && AsciiLower(list.children[0].text) == AsciiLower(column);
}

void MapCreateTable(TNode& columns)
{
    std::vector<TNodes> defs = SplitByComma(columns.children);
    std::string counter;
    for (TNodes& def : defs) {
        if (def.empty() || IsWordIn(def[0], {"constraint", "primary", "unique", "foreign", "check"})) continue;
        const std::string name = MapColumnType(def);
        if (!name.empty()) counter = name;
    }
    columns.children.clear();
    for (TNodes& def : defs) {
        if (!counter.empty() && IsPrimaryKeyOf(def, counter)) continue;
        if (!columns.children.empty()) columns.children.push_back(TNode {TKind::tkComma, ",", false, {}});
        for (TNode& node : def) columns.children.push_back(std::move(node));
    }
}

void MapDefinitions(TNodes& top)
{
    if (top.size() < 3) return;
    if (IsWord(top[0], "create")) {
        size_t i = 1;
        if (IsWordIn(top[i], {"temp", "temporary"})) ++i;
        if (i >= top.size() || !IsWord(top[i], "table")) return;
        for (; i < top.size(); ++i)
            if (top[i].kind == TKind::tkGroup) return MapCreateTable(top[i]);
    } else if (IsWord(top[0], "alter") && IsWord(top[1], "table")) {
        for (size_t i = 2; i < top.size(); ++i) {
            if (!IsWord(top[i], "add")) continue;
            size_t at = i + 1;
            if (at < top.size() && IsWord(top[at], "column")) ++at;
            TNodes def(std::make_move_iterator(top.begin() + static_cast<std::ptrdiff_t>(at)), std::make_move_iterator(top.end()));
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
    if (node.kind == TKind::tkComma) return true;
    if (node.kind == TKind::tkOp)
        return node.text == "=" || node.text == "<>" || node.text == "<" || node.text == ">" || node.text == "<=" ||
               node.text == ">=" || node.text == "!=" || node.text == "==" || node.text == ";";
    if (node.kind == TKind::tkRaw) return node.text == "&" || node.text == "|" || node.text == "LIMIT";
    return IsWordIn(node, {"select", "distinct", "from", "where", "and", "or", "not", "xor", "as", "on", "join", "left",
                           "right", "inner", "outer", "cross", "order", "group", "by", "having", "union", "all", "like",
                           "is", "in", "between", "case", "when", "then", "else", "end", "asc", "desc", "limit", "set",
                           "values", "into", "escape", "exists", "top"});
}

// a & b & c -> (as_text(a) || as_text(b) || as_text(c)); as_text gives Null as empty text and
// numbers as Access writes them (SqlFunctions).
TNode Concatenation(TNodes segment)
{
    TNode result {TKind::tkGroup, {}, segment.front().space, {}};
    segment.front().space = false;
    std::vector<TNodes> operands(1);
    for (TNode& node : segment) {
        if (IsOp(node, "&")) operands.emplace_back();
        else operands.back().push_back(std::move(node));
    }
    for (size_t k = 0; k < operands.size(); ++k) {
        if (k > 0) result.children.push_back(Raw("||"));
        result.children.push_back(TNode {TKind::tkWord, "as_text", k > 0, {}});
        TNode args {TKind::tkGroup, {}, false, std::move(operands[k])};
        if (!args.children.empty()) args.children.front().space = false;
        result.children.push_back(std::move(args));
    }
    return result;
}

TNodes RewriteConcatenation(TNodes nodes)
{
    if (std::none_of(nodes.begin(), nodes.end(), [](const TNode& n) { return IsOp(n, "&"); })) return nodes;
    TNodes out;
    TNodes segment;
    auto flush = [&] {
        if (std::any_of(segment.begin(), segment.end(), [](const TNode& n) { return IsOp(n, "&"); }))
            out.push_back(Concatenation(std::move(segment)));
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

void RewriteLevel(TNodes& nodes)
{
    for (TNode& node : nodes)
        if (node.kind == TKind::tkGroup) RewriteLevel(node.children);

    TNodes out;
    std::string limit;
    bool inOrderBy = false;
    for (size_t i = 0; i < nodes.size(); ++i) {
        TNode node = std::move(nodes[i]);
        const TNode* next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        const bool nextIsGroup = next && next->kind == TKind::tkGroup;
        const TNode* prev = out.empty() ? nullptr : &out.back();
        const bool afterDot = prev && IsOp(*prev, ".");
        if (node.kind == TKind::tkDString) {
            const bool alias = prev && IsWord(*prev, "as");
            node.kind = alias ? TKind::tkIdent : TKind::tkString;
            if (!alias) node.text = QuoteWith(node.text, '\'');
        } else if (node.kind == TKind::tkOp && node.text == "/") {
            out.push_back(Raw("*1.0", node.space));
            node.space = false;
        } else if (node.kind == TKind::tkWord) {
            const std::string word = AsciiLower(node.text);
            if (word == "desc") {
                const bool keyword = inOrderBy && prev && !afterDot && prev->kind != TKind::tkComma && !IsWord(*prev, "by");
                if (!keyword) node.kind = TKind::tkIdent;
            } else if (afterDot) {
                // a column of a named table: left as written
            } else if (word == "isnull" && nextIsGroup) {
                TNode test {TKind::tkGroup, {}, node.space, {}};
                test.children.push_back(std::move(nodes[++i]));
                test.children.front().space = false;
                test.children.push_back(Raw("IS NULL"));
                out.push_back(std::move(test));
                continue;
            } else if ((word == "mid" || word == "mid$") && nextIsGroup) {
                node.text = "substr";
            } else if (word == "len" && nextIsGroup) {
                node.text = "length";
            } else if ((word == "true" || word == "false") && !nextIsGroup) {
                node = TNode {TKind::tkNumber, word == "true" ? "1" : "0", node.space, {}};
            } else if (word == "band" || word == "bor") {
                node = Raw(word == "band" ? "&" : "|", node.space);
            } else if (word == "mod") {
                node = Raw("%", node.space);
            } else if (word == "top" && prev && IsWordIn(*prev, {"select", "distinct"}) && next &&
                       next->kind == TKind::tkNumber) {
                limit = next->text;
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
    out = RewriteConcatenation(std::move(out));
    if (!limit.empty()) {
        size_t at = out.size();
        if (at > 0 && IsOp(out[at - 1], ";")) --at;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), {Raw("LIMIT"), TNode {TKind::tkNumber, limit, true, {}}});
    }
    nodes = std::move(out);
}

void Emit(const TNodes& nodes, std::string& out)
{
    for (const TNode& node : nodes) {
        if (node.kind == TKind::tkRaw && node.text.empty()) continue;
        if (node.space && !out.empty() && out.back() != '(') out += ' ';
        // "a--1" is a subtraction in Access but would open a comment in SQLite.
        if (!out.empty() && out.back() == '-' && !node.text.empty() && node.text.front() == '-') out += ' ';
        switch (node.kind) {
        case TKind::tkGroup:
            out += '(';
            Emit(node.children, out);
            out += ')';
            break;
        case TKind::tkIdent: out += QuoteWith(node.text, '"'); break;
        default: out += node.text; break;
        }
    }
}

std::string Emit(const TNodes& nodes)
{
    std::string out;
    Emit(nodes, out);
    return out;
}

// The first table of a single SELECT and the SELECT with its row identifier appended.
void AnalyseSelect(const TNodes& top, TTranslation& result)
{
    if (top.empty() || !IsWord(top[0], "select")) return;
    size_t from = 0;
    bool plain = true;
    for (size_t i = 1; i < top.size(); ++i) {
        if (IsWordIn(top[i], {"union", "intersect", "except", "group", "distinct"})) plain = false;
        if (from == 0 && IsWord(top[i], "from")) from = i;
    }
    if (from == 0 || from + 1 >= top.size()) return;
    const TNode& table = top[from + 1];
    if (table.kind != TKind::tkWord && table.kind != TKind::tkIdent) return;
    if (from + 2 < top.size() && IsOp(top[from + 2], ".")) return;
    result.firstTable = table.text;
    std::string qualifier = table.text;
    size_t at = from + 2;
    if (at < top.size() && IsWord(top[at], "as")) ++at;
    if (at < top.size() && (top[at].kind == TKind::tkIdent ||
                            (top[at].kind == TKind::tkWord &&
                             !IsWordIn(top[at], {"where", "left", "right", "inner", "outer", "join", "order", "group",
                                                 "limit", "on", "cross", "natural", "full", "union", "having"}))))
        qualifier = top[at].text;
    if (!plain) return;
    TNodes withRowId = top;
    withRowId.insert(withRowId.begin() + static_cast<std::ptrdiff_t>(from),
                     {TNode {TKind::tkComma, ",", false, {}},
                      Raw(QuoteWith(qualifier, '"') + ".rowid AS " + QuoteWith(kRowIdColumn, '"'))});
    result.sqlWithRowId = Emit(withRowId);
}

} // namespace

TTranslation TranslateSql(std::string_view accessSql)
{
    TNodes top = BuildTree(Tokenize(accessSql), accessSql);
    MapDefinitions(top);
    RewriteLevel(top);
    TTranslation result;
    result.sql = Emit(top);
    AnalyseSelect(top, result);
    return result;
}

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
