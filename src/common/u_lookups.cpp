/*
 * Fills combo boxes and radio groups from reference lookups or whole queries, and maps between
 * their selections and the codes or integers attached to the items. The Fill functions read all
 * items first through LookupItems or QueryRows, then add them one by one. As each item is added it
 * is selected if its text, ID or code matches, so when several items match the last one stays
 * selected. FillListFromQuery keeps a codes vector parallel to the combo's items; SelectedCode and
 * SelectCode index that vector, so the two must stay in step.
 */
#include "common/u_lookups.h"

#include <algorithm>

#include "common/u_config.h"
#include "platform/ui/ListControls.h"

namespace vardel {

namespace {

std::string IdText(const db::TValue& id) { return id.AsString(); }

int IdNumber(const db::TValue& id) { return static_cast<int>(id.AsInteger()); }

} // namespace

void FillList(ui::TComboBox& list, db::TDatabase& db, const std::string& table, const std::string& field,
              const std::string& selected, bool clear)
{
    const auto items = LookupItems(db, table, field);
    if (clear) list.Clear();
    // The selection is reset before adding, so a `selected` that matches no item leaves nothing
    // selected, even when old items are kept.
    list.SetItemIndex(-1);
    for (const auto& item : items) {
        list.AddItem(item.Text);
        // Items.size() - 1 is the index of the item just added. This stays correct when `clear` is
        // false and older items come first.
        if (item.Text == selected) list.SetItemIndex(static_cast<int>(list.Items.size()) - 1);
    }
}

void FillList(ui::TRadioGroup& list, db::TDatabase& db, const std::string& table, const std::string& field,
              const std::string& selected, bool clear)
{
    const auto items = LookupItems(db, table, field);
    if (clear) {
        list.SetItemIndex(-1);
        list.Items.clear();
    }
    for (const auto& item : items) {
        list.Items.push_back(item.Text);
        if (item.Text == selected) list.SetItemIndex(static_cast<int>(list.Items.size()) - 1);
    }
}

void FillListWithIds(ui::TComboBox& list, db::TDatabase& db, const std::string& table, const std::string& field,
                     const std::string& filter, const std::string& selectedId, bool clear)
{
    const auto items = LookupItems(db, table, field, filter);
    list.SetItemIndex(-1);
    if (clear) list.Clear();
    for (const auto& item : items) {
        // The ID is attached narrowed to int through IdNumber, while the match compares its text
        // form with `selectedId`.
        list.AddItem(item.Text, IdNumber(item.Id));
        if (IdText(item.Id) == selectedId) list.SetItemIndex(static_cast<int>(list.Items.size()) - 1);
    }
}

void FillListComparing(ui::TComboBox& list, db::TDatabase& db, const std::string& table, const std::string& field,
                       int column, const std::string& selected)
{
    const auto items = LookupItems(db, table, field);
    list.Clear();
    for (const auto& item : items) {
        list.AddItem(item.Text, IdNumber(item.Id));
        const std::string compared = column == 0 ? IdText(item.Id) : item.Text;
        if (compared == selected) list.SetItemIndex(static_cast<int>(list.Items.size()) - 1);
    }
}

void FillListFromQuery(ui::TComboBox& list, std::vector<std::string>& codes, db::TDatabase& db, const std::string& sql,
                       const db::TParams& params, bool allowEmpty, const std::string& selectedCode)
{
    const auto rows = QueryRows(db, sql, params);
    list.Clear();
    codes.clear();
    if (allowEmpty) {
        list.AddItem("-");
        // The empty code keeps `codes` index-aligned with the "-" item at index 0.
        codes.emplace_back();
        list.SetItemIndex(0);
    }
    for (const auto& row : rows) {
        // A row with fewer than two columns shows an empty text, and a row with no columns also
        // gets an empty code.
        list.AddItem(row.size() > 1 ? row[1] : std::string());
        codes.push_back(row.empty() ? std::string() : row[0]);
        if (!selectedCode.empty() && codes.back() == selectedCode)
            list.SetItemIndex(static_cast<int>(list.Items.size()) - 1);
    }
}

std::string SelectedCode(const std::vector<std::string>& codes, const ui::TComboBox& list)
{
    const int index = list.ItemIndex();
    // An index of -1, or any index past the end of `codes`, gives an empty code.
    return index >= 0 && index < static_cast<int>(codes.size()) ? codes[static_cast<size_t>(index)] : std::string();
}

void SelectCode(ui::TComboBox& list, const std::vector<std::string>& codes, const std::string& code)
{
    const auto found = std::find(codes.begin(), codes.end(), code);
    // When codes repeat, the first matching one wins, unlike SelectData, where the last match
    // wins.
    list.SetItemIndex(found == codes.end() ? -1 : static_cast<int>(found - codes.begin()));
}

void SelectData(ui::TComboBox& list, std::int64_t data)
{
    list.SetItemIndex(-1);
    for (size_t i = 0; i < list.Items.size(); ++i)
        if (list.Items[i].Data == data) list.SetItemIndex(static_cast<int>(i));
}

} // namespace vardel
