#pragma once

#include "platform/db/Database.h"
#include "platform/ui/UiServices.h"

#include <optional>
#include <string>
#include <vector>

namespace vardel {

// What the code-list picker shows and returns.
struct TSprSelectRequest {
    std::string Caption;
    std::string Sql;            // base statement; its first column is the key
    std::string Condition;      // optional condition of the base statement
    std::string FilterColumn;   // the column the filter text is searched in
    std::string OrderBy;
    std::string Current;        // the value whose row is made current (first shown column)
    std::string KeyColumn;      // the column returned
    std::vector<int> Widths;    // widths of the shown columns 1..n
    int RowLines = 1;
};

// The statement of the picker for a filter text: the text goes in as the parameter :F.
std::string SprSelectSql(const TSprSelectRequest& request, bool filtered);

// Shows the code-list picker; answers the chosen row's key (a GUID in braces without them), or
// nullopt when cancelled or nothing was chosen.
std::optional<std::string> RunSprSelect(ui::TWindowHandle owner, db::TDatabase& db, const TSprSelectRequest& request,
                                        int winScale);

} // namespace vardel
