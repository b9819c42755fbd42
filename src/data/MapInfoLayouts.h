#pragma once

#include <string>
#include <vector>

namespace vardel::data {

// A column of a MapInfo project table: its name and its MapInfo type ("char(40)", "Float",
// "Decimal(20,2)") as the Create Table statement writes them.
struct TMapInfoColumn {
    std::string Name;
    std::string Type;
};

// The layout of a MapInfo table of a project; a prefix layout serves every table whose name
// begins with `Name` (the plans "План…", their sheets "План_листы…").
struct TMapInfoLayout {
    std::string Name;
    bool IsPrefix = false;
    std::string Clause; // the column clause of Create Table, as it stands
    std::vector<TMapInfoColumn> Columns;
};

// Every layout, named tables first, in the order of mapinfo/tables.txt.
const std::vector<TMapInfoLayout>& MapInfoLayouts();

// The layout of `table`: the named table of that name (case ignored), else the longest prefix
// that begins its name; nullptr when none fits.
const TMapInfoLayout* FindMapInfoLayout(const std::string& table);

// Splits a column clause at the commas that separate columns ("Decimal(20,2)" stays whole).
std::vector<TMapInfoColumn> ParseColumnClause(const std::string& clause);

} // namespace vardel::data
