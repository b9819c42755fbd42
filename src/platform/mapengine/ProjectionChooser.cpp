/*
 * Offers coordinate systems for choice: a fixed list of standard systems, and a small modal dialog
 * that shows the systems' names in a drop-down list and answers the CoordSys clause of the one
 * chosen. Each list item carries its choice's index as item data, and that index is read back once
 * the dialog closes with OK.
 */
#include "platform/mapengine/ProjectionChooser.h"

#include "platform/ui/Form.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/StdControls.h"

namespace vardel::mapengine {

std::vector<TProjectionChoice> StandardProjections()
{
    // Only the plane system gets different bounds in its bounded clause; the two earth systems use
    // one clause for both.
    const std::string plane = "CoordSys Nonearth Units \"m\"";
    return {
        {"Долгота / Широта (WGS 84)", "CoordSys Earth Projection 1, 104", "CoordSys Earth Projection 1, 104"},
        {"Долгота / Широта (Пулково 1942)", "CoordSys Earth Projection 1, 1001", "CoordSys Earth Projection 1, 1001"},
        {"План в метрах", plane, plane + " Bounds (-100000000, -100000000) (100000000, 100000000)"},
    };
}

std::string ChooseProjection(const std::vector<TProjectionChoice>& choices, int selected, bool withBounds,
                             ui::TWindowHandle owner)
{
    ui::TForm form("fmProjection", "Выбор проекции");
    form.Owner = owner;
    form.Resizable = false;
    form.Bounds = {0, 0, 480, 130};
    auto& label = form.Add<ui::TLabel>("lbProjection", "Система координат");
    label.Bounds = {8, 8, 460, 16};
    auto& list = form.Add<ui::TComboBox>("cbProjection");
    list.Bounds = {8, 28, 460, 24};
    // The index stored as item data is read back by SelectedData.
    for (size_t i = 0; i < choices.size(); ++i) list.AddItem(choices[i].Name, static_cast<int>(i));
    // An out-of-range `selected` leaves the list with no initial choice.
    if (selected >= 0 && selected < static_cast<int>(choices.size())) list.SetItemIndex(selected);
    auto& ok = form.Add<ui::TButton>("btOK", "OK", ui::TModalResult::mrOK);
    ok.Bounds = {300, 64, 80, 26};
    ok.Default = true;
    auto& cancel = form.Add<ui::TButton>("btCancel", "Отмена", ui::TModalResult::mrCancel);
    cancel.Bounds = {388, 64, 80, 26};
    cancel.Cancel = true;
    // Cancel, or closing the window, answers an empty text.
    if (form.ShowModal() != ui::TModalResult::mrOK) return {};
    const int chosen = list.SelectedData();
    // A negative item data, meaning no item is chosen, also answers an empty text.
    if (chosen < 0) return {};
    const TProjectionChoice& choice = choices[chosen];
    return withBounds ? choice.ClauseWithBounds : choice.Clause;
}

} // namespace vardel::mapengine
