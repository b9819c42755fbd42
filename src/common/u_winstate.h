#pragma once

#include <string>

namespace vardel {

namespace db {
class TDatabase;
}
namespace ui {
class TControl;
}

// The option controls of a dialog kept in a one-row table of the project database: every column
// after the first (the key) is named like a control of the window. A drop-down list or radio group
// keeps its selected index, a check list the bit mask of its checked items, a check box whether it
// is checked. A column without such a control is skipped and keeps its value.

// Sets the controls from the table's row (a table without a row changes nothing).
void LoadWindowState(ui::TControl& window, const std::string& table, db::TDatabase& db);

// Stores the controls into the table's row (made when the table has none). The row is written
// also when storing a value failed; the failure then propagates.
void SaveWindowState(ui::TControl& window, const std::string& table, db::TDatabase& db);

} // namespace vardel
