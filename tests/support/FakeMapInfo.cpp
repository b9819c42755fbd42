/*
 * A scripted fake of the map application that records every text it gets and answers from tables,
 * exact answers and patterns. Do and Eval first append to Calls and then check the failure rules,
 * so a call that throws is still recorded. Do only acts on Fetch statements, moving the cursor of
 * a table given with SetRows. Eval tries, in order, exact answers, then EOT, TableInfo and cell
 * reads on those tables, then pattern answers, and finally the Strict error or DefaultAnswer.
 */
#include "FakeMapInfo.h"

#include "platform/os/Error.h"

#include <algorithm>

namespace vardel::test {

namespace {

// Lowers ASCII letters only and leaves other bytes as they are, so table and column lookups ignore
// case for Latin letters only.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const std::regex& FetchPattern()
{
    // Group 1 holds the fetch kind, group 2 the record number (set only for Rec) and group 3 the
    // table name; the pattern is built once and shared.
    static const std::regex pattern(R"(\s*Fetch\s+(First|Last|Next|Prev|Rec\s+(\d+))\s+From\s+(\S+)\s*)",
                                    std::regex::icase);
    return pattern;
}

} // namespace

// A later Answer for the same text replaces the earlier one.
void TFakeMapInfo::Answer(const std::string& text, const std::string& answer) { answers_[text] = answer; }

void TFakeMapInfo::AnswerPattern(const std::string& pattern, const std::string& answer)
{
    patternAnswers_.push_back({std::regex(pattern), answer});
}

void TFakeMapInfo::Fail(const std::string& text, const std::string& message) { failures_[text] = message; }

void TFakeMapInfo::FailPattern(const std::string& pattern, const std::string& message)
{
    patternFailures_.push_back({std::regex(pattern), message});
}

void TFakeMapInfo::SetRows(const std::string& table, std::vector<std::string> columns,
                           std::vector<std::vector<std::string>> rows)
{
    // Replacing a table also puts its cursor back before the first row.
    tables_[Lower(table)] = TRows {std::move(columns), std::move(rows), 0};
}

std::vector<std::string> TFakeMapInfo::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& call : Calls) texts.push_back(call.Text);
    return texts;
}

void TFakeMapInfo::CheckFailure(const std::string& text) const
{
    // Exact failures are checked before patterns, and a pattern must match the whole text.
    if (const auto found = failures_.find(text); found != failures_.end()) throw TError(found->second);
    for (const auto& rule : patternFailures_)
        if (std::regex_match(text, rule.Pattern)) throw TError(rule.Text);
}

TFakeMapInfo::TRows* TFakeMapInfo::FindRows(const std::string& name)
{
    const auto found = tables_.find(Lower(name));
    return found == tables_.end() ? nullptr : &found->second;
}

void TFakeMapInfo::Do(const std::string& statement)
{
    // Recorded before the failure check, so a statement that throws still shows up in Texts.
    Calls.push_back({false, statement});
    CheckFailure(statement);
    std::smatch match;
    // Statements other than Fetch, and fetches from tables not given with SetRows, do nothing
    // beyond being recorded.
    if (!std::regex_match(statement, match, FetchPattern())) return;
    TRows* rows = FindRows(match[3]);
    if (!rows) return;
    const int count = static_cast<int>(rows->Rows.size());
    // Only the first three letters pick the kind, so "Rec 5" ends up in the else branch.
    const std::string how = Lower(match[1].str().substr(0, 3));
    // Next stops at count + 1, the past-the-end position EOT reports; with 3 rows, a cursor of 3
    // goes to 4 and stays at 4. Prev from the first row, or from before it, jumps to count + 1.
    if (how == "fir") rows->Cursor = 1;
    else if (how == "las") rows->Cursor = count;
    else if (how == "nex") rows->Cursor = std::min(rows->Cursor + 1, count + 1);
    else if (how == "pre") rows->Cursor = rows->Cursor <= 1 ? count + 1 : rows->Cursor - 1;
    else {
        const int rec = std::stoi(match[2]);
        // A record number outside 1..count throws, and the cursor stays where it was.
        if (rec < 1 || rec > count) throw TError("Неверный номер записи " + match[2].str());
        rows->Cursor = rec;
    }
}

std::string TFakeMapInfo::Eval(const std::string& expression)
{
    Calls.push_back({true, expression});
    CheckFailure(expression);
    // An exact answer wins even over a table read of the same expression.
    if (const auto found = answers_.find(expression); found != answers_.end()) return found->second;

    static const std::regex eot(R"(\s*EOT\((\S+?)\)\s*)", std::regex::icase);
    static const std::regex count(R"(\s*TableInfo\((\S+?)\s*,\s*8\)\s*)", std::regex::icase);
    static const std::regex cell(R"(\s*([^\s.()]+)\.([^\s.()]+)\s*)");
    std::smatch match;
    if (std::regex_match(expression, match, eot)) {
        if (TRows* rows = FindRows(match[1]))
            return rows->Cursor > static_cast<int>(rows->Rows.size()) || rows->Rows.empty() ? "T" : "F";
    } else if (std::regex_match(expression, match, count)) {
        // Only TableInfo with argument 8 is recognised, and the answer is the row count.
        if (TRows* rows = FindRows(match[1])) return std::to_string(rows->Rows.size());
    } else if (std::regex_match(expression, match, cell)) {
        if (TRows* rows = FindRows(match[1])) {
            // Reading a cell before any Fetch, or past the end, throws.
            if (rows->Cursor < 1 || rows->Cursor > static_cast<int>(rows->Rows.size()))
                throw TError("Нет текущей записи в таблице " + match[1].str());
            const std::string column = Lower(match[2]);
            const auto& row = rows->Rows[rows->Cursor - 1];
            for (size_t i = 0; i < rows->Columns.size(); ++i)
                if (Lower(rows->Columns[i]) == column || column == "col" + std::to_string(i + 1))
                    return i < row.size() ? row[i] : std::string();
            // An unknown column of a known table throws here, and pattern answers are never tried
            // for it.
            throw TError("Колонка " + match[2].str() + " не найдена в таблице " + match[1].str());
        }
    }
    // Reached when the expression fits no built-in form or names no known table; format puts the
    // pattern's groups in place of $1 and so on.
    for (const auto& rule : patternAnswers_)
        if (std::regex_match(expression, match, rule.Pattern)) return match.format(rule.Text);
    if (Strict) throw TError("Нет ответа для выражения: " + expression);
    return DefaultAnswer;
}

} // namespace vardel::test
