/*
 * Saves a window's check box, check list, combo box and radio group settings into the first row of
 * a state table and restores them from it, matching columns to controls by name. Load and Save
 * dispatch on the control's kind and leave any other kind untouched.
 */
#include "common/u_winstate.h"

#include "common/u_config.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/StdControls.h"

namespace vardel {

namespace {

std::string StateQuery(const std::string& table)
{
    // The table name is pasted into the statement, so only a plain name is let through.
    if (!IsPlainName(table)) throw TError("Недопустимое имя таблицы: \"" + table + "\".");
    return "Select * From " + table;
}

void Load(ui::TControl& control, const db::TField& field)
{
    if (auto* box = dynamic_cast<ui::TCheckBox*>(&control))
        box->SetChecked(field.AsBool());
    else if (auto* list = dynamic_cast<ui::TCheckList*>(&control))
        list->SetMask(static_cast<uint32_t>(field.AsInteger()));
    else if (auto* combo = dynamic_cast<ui::TComboBox*>(&control))
        combo->SetItemIndex(field.IsNull() ? -1 : static_cast<int>(field.AsInteger()));
    else if (auto* radio = dynamic_cast<ui::TRadioGroup*>(&control))
        radio->SetItemIndex(field.IsNull() ? -1 : static_cast<int>(field.AsInteger()));
}

void Save(const ui::TControl& control, db::TField& field)
{
    if (auto* box = dynamic_cast<const ui::TCheckBox*>(&control))
        field.SetValue(box->Checked());
    else if (auto* list = dynamic_cast<const ui::TCheckList*>(&control))
        field.SetValue(static_cast<long long>(list->Mask()));
    else if (auto* combo = dynamic_cast<const ui::TComboBox*>(&control))
        field.SetValue(combo->ItemIndex());
    else if (auto* radio = dynamic_cast<const ui::TRadioGroup*>(&control))
        field.SetValue(radio->ItemIndex());
}

} // namespace

void LoadWindowState(ui::TControl& window, const std::string& table, db::TDatabase& db)
{
    db::TDataset q(db, StateQuery(table));
    if (q.IsEmpty()) return;
    // Column 0 is skipped; each later column whose name is a control of the window sets that
    // control, the others are ignored.
    for (int i = 1; i < q.FieldCount(); ++i)
        if (ui::TControl* control = window.Find(q.Field(i).Name())) Load(*control, q.Field(i));
}

void SaveWindowState(ui::TControl& window, const std::string& table, db::TDatabase& db)
{
    db::TDataset q(db, StateQuery(table));
    // The first save inserts the row; later saves edit it.
    if (q.IsEmpty())
        q.Insert();
    else
        q.Edit();
    try {
        for (int i = 1; i < q.FieldCount(); ++i)
            if (ui::TControl* control = window.Find(q.Field(i).Name())) Save(*control, q.Field(i));
    } catch (...) {
        // When a control fails, the values set before it are still posted, and the error then goes
        // on to the caller.
        q.Post();
        throw;
    }
    q.Post();
}

} // namespace vardel
