#pragma once

#include "platform/db/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vardel {

namespace db {
class TDatabase;
}
namespace ui {
class TComboBox;
class TRadioGroup;
}

// Filling the editors' lists from code lists and reference tables. Table and field names come from
// the program's own lists; selections and codes are values.

// Items: the `field` texts of "Select ID, field From table Order By ID"; optionally cleared first;
// the item whose text equals `selected` becomes selected.
void FillList(ui::TComboBox& list, db::TDatabase& db, const std::string& table, const std::string& field,
              const std::string& selected, bool clear = true);
void FillList(ui::TRadioGroup& list, db::TDatabase& db, const std::string& table, const std::string& field,
              const std::string& selected, bool clear = true);

// Items carrying their "ID" as the attached integer, under an optional filter (SQL written by the
// program); the selection is reset first and the item whose ID text equals `selectedId` becomes
// selected.
void FillListWithIds(ui::TComboBox& list, db::TDatabase& db, const std::string& table, const std::string& field,
                     const std::string& filter, const std::string& selectedId, bool clear = true);

// Items: the `field` texts; always cleared; the item whose column `column` (0: ID, 1: field) equals
// `selected` becomes selected.
void FillListComparing(ui::TComboBox& list, db::TDatabase& db, const std::string& table, const std::string& field,
                       int column, const std::string& selected);

// Items from a whole statement: column 0 is a code kept in `codes` beside the item, column 1 the
// text shown. With `allowEmpty` the first item is "-" with an empty code, selected unless a row's
// code equals `selectedCode`.
void FillListFromQuery(ui::TComboBox& list, std::vector<std::string>& codes, db::TDatabase& db, const std::string& sql,
                       const db::TParams& params, bool allowEmpty, const std::string& selectedCode);

// The code kept beside the selected item of `list` ("" when nothing is selected).
std::string SelectedCode(const std::vector<std::string>& codes, const ui::TComboBox& list);
// Selects the item whose code is `code`; nothing is selected when no item has it.
void SelectCode(ui::TComboBox& list, const std::vector<std::string>& codes, const std::string& code);
// Selects the item carrying the attached integer `data`; nothing is selected when no item does.
void SelectData(ui::TComboBox& list, std::int64_t data);

} // namespace vardel
