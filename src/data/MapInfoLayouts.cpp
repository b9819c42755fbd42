/*
 * Parses the compiled-in mapinfo/tables.txt into layouts once, on the first call to
 * MapInfoLayouts, and looks layouts up by table name. Each line holds a kind, a name and a Create
 * Table column clause, separated by tabs. ParseColumnClause splits the clause at its top-level
 * commas, and ParseColumn splits each part at its first blank into a name and a type.
 */
#include "data/MapInfoLayouts.h"

#include "data/Resources.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <sstream>

namespace vardel::data {

namespace {

TMapInfoColumn ParseColumn(const std::string& text)
{
    // " Area Decimal(20,2) " -> {"Area", "Decimal(20,2)"}. A name without a type, or an empty part
    // such as the one a trailing comma leaves, throws.
    const std::string column = os::Trim(text);
    const size_t blank = column.find_first_of(" \t");
    if (column.empty() || blank == std::string::npos)
        throw TError("Неверное описание поля таблицы MapInfo: \"" + column + "\".");
    return {column.substr(0, blank), os::Trim(column.substr(blank))};
}

std::vector<TMapInfoLayout> ReadLayouts()
{
    std::vector<TMapInfoLayout> layouts;
    std::istringstream lines {std::string(ResourceText("mapinfo/tables.txt"))};
    std::string line;
    while (std::getline(lines, line)) {
        // Only a '#' in the first column marks a comment line.
        if (os::Trim(line).empty() || line[0] == '#') continue;
        const size_t first = line.find('\t');
        // A line needs at least two tabs; the clause after the second tab may hold more tabs.
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos) throw TError("Неверная строка описания таблиц MapInfo: \"" + line + "\".");
        TMapInfoLayout layout;
        // Only a first field that is exactly "prefix" makes a prefix layout; any other value gives
        // a named one.
        layout.IsPrefix = line.compare(0, first, "prefix") == 0;
        layout.Name = line.substr(first + 1, second - first - 1);
        layout.Clause = os::Trim(line.substr(second + 1));
        layout.Columns = ParseColumnClause(layout.Clause);
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

} // namespace

std::vector<TMapInfoColumn> ParseColumnClause(const std::string& clause)
{
    std::vector<TMapInfoColumn> columns;
    std::string current;
    int depth = 0;
    // depth keeps the comma inside "Decimal(20,2)" from splitting. A stray ')' drives depth below
    // zero, so later commas do not split and the check below throws.
    for (char c : clause) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            columns.push_back(ParseColumn(current));
            current.clear();
            continue;
        }
        current += c;
    }
    if (depth != 0) throw TError("Незакрытая скобка в описании полей таблицы MapInfo: \"" + clause + "\".");
    columns.push_back(ParseColumn(current));
    return columns;
}

const std::vector<TMapInfoLayout>& MapInfoLayouts()
{
    // A function-local static is built once, even across threads. If ReadLayouts throws, the next
    // call tries again.
    static const std::vector<TMapInfoLayout> layouts = ReadLayouts();
    return layouts;
}

const TMapInfoLayout* FindMapInfoLayout(const std::string& table)
{
    const TMapInfoLayout* best = nullptr;
    const std::string folded = os::FoldCase(table);
    // An exact named match returns at once, even after a prefix has matched. Among prefixes the
    // longest wins, and of equal lengths the first is kept: "План_листы1" picks "План_листы" over
    // "План".
    for (const TMapInfoLayout& layout : MapInfoLayouts()) {
        const std::string name = os::FoldCase(layout.Name);
        if (!layout.IsPrefix) {
            if (name == folded) return &layout;
            continue;
        }
        if (folded.compare(0, name.size(), name) == 0 && (!best || best->Name.size() < layout.Name.size()))
            best = &layout;
    }
    return best;
}

} // namespace vardel::data
