/*
 * Splits an SQL script into statements at semicolons that lie outside quotes and brackets. "--"
 * comments are dropped and blank statements skipped; quoted text and bracketed names are copied
 * whole.
 */
#include "data/SqlScript.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

namespace vardel::data {

std::vector<std::string> SplitSqlScript(std::string_view script)
{
    std::vector<std::string> statements;
    std::string current;
    auto flush = [&] {
        std::string statement = os::Trim(current);
        if (!statement.empty()) statements.push_back(std::move(statement));
        current.clear();
    };
    size_t pos = 0;
    while (pos < script.size()) {
        const char c = script[pos];
        // A "--" inside quotes never gets here, since quoted text is consumed whole. The comment
        // ends at the newline, which is kept.
        if (c == '-' && pos + 1 < script.size() && script[pos + 1] == '-') {
            const size_t end = script.find('\n', pos);
            pos = end == std::string_view::npos ? script.size() : end;
            continue;
        }
        if (c == ';') {
            flush();
            ++pos;
            continue;
        }
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const char close = c == '[' ? ']' : c;
            size_t end = pos + 1;
            // A doubled quote stands for one inside the quoted text.
            while (true) {
                end = script.find(close, end);
                if (end == std::string_view::npos)
                    throw TError("Незакрытая кавычка в сценарии базы данных: " +
                                 std::string(script.substr(pos, 60)));
                // In 'it''s' the quote after "it" is followed by another, so both are skipped.
                // Brackets have no such doubling.
                if (close != ']' && end + 1 < script.size() && script[end + 1] == close) {
                    end += 2;
                    continue;
                }
                break;
            }
            current.append(script.substr(pos, end + 1 - pos));
            pos = end + 1;
            continue;
        }
        current += c;
        ++pos;
    }
    // A last statement without a closing semicolon is still returned.
    flush();
    return statements;
}

} // namespace vardel::data
