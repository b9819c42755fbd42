/*
 * Shows a modal window of check boxes, one for each entry of ErrorFormulas. The first
 * kPointFormulaCount entries go into the points group and the rest into the areas group, and each
 * group numbers its rows from zero. After the window closes with the insert button, Chosen finds
 * each box again by its name and passes the indices of the ticked ones to JoinFormulas.
 */
#include "info/f_formulas.h"

#include "info/u_inforules.h"
#include "platform/ui/Form.h"

#include <vector>

namespace vardel {

namespace {

// Names count from 1, so index 0 gives "cbFormula1". The constructor and Chosen both build names
// here, so they always agree.
std::string BoxName(size_t index) { return "cbFormula" + std::to_string(index + 1); }

class TfmFormulas : public ui::TForm {
public:
    TfmFormulas() : TForm("fmFormulas", "Втавка формул")
    {
        Resizable = false;
        Bounds = {0, 0, 520, 470};
        auto& points = Add<ui::TGroupBox>("gbPoints");
        points.Caption = "Формулы рассчета точности координат характерных точек";
        points.Bounds = {8, 8, 500, 200};
        auto& areas = Add<ui::TGroupBox>("gbAreas");
        areas.Caption = "Формулы рассчета погрешности площади";
        areas.Bounds = {8, 216, 500, 150};
        const auto& formulas = ErrorFormulas();
        for (size_t i = 0; i < formulas.size(); ++i) {
            const bool first = static_cast<int>(i) < kPointFormulaCount;
            // The row restarts at zero in the areas group: index kPointFormulaCount + 1 becomes
            // row 1 there, with top 20 + 25 = 45.
            const int row = static_cast<int>(first ? i : i - kPointFormulaCount);
            auto& box = (first ? points : areas).Add<ui::TCheckBox>(BoxName(i), formulas[i]);
            box.Bounds = {12, 20 + row * 25, 476, 17};
        }
        auto& insert = Add<ui::TButton>("bbInsert", "&Вставить", ui::TModalResult::mrOK);
        insert.Default = true;
        insert.Bounds = {340, 380, 80, 25};
        auto& cancel = Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel);
        cancel.Cancel = true;
        cancel.Bounds = {428, 380, 80, 25};
    }

    std::string Chosen()
    {
        std::vector<int> ticked;
        for (size_t i = 0; i < ErrorFormulas().size(); ++i)
            if (Get<ui::TCheckBox>(BoxName(i)).Checked()) ticked.push_back(static_cast<int>(i));
        return JoinFormulas(ticked);
    }
};

} // namespace

std::string RunFormulas(ui::TWindowHandle owner, int winScale)
{
    TfmFormulas form;
    form.Owner = owner;
    // A scale of 0, a negative scale or 100 leaves the layout as designed.
    if (winScale > 0 && winScale != 100) form.ScaleBy(winScale);
    // Any close other than the insert button answers "", and the caller then inserts nothing.
    if (form.ShowModal() != ui::TModalResult::mrOK) return {};
    return form.Chosen();
}

} // namespace vardel
