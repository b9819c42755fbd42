#pragma once

#include "mapinfo/DialogFrame.h"
#include "platform/db/Database.h"
#include "platform/ui/Grid.h"

#include <memory>
#include <string>
#include <vector>

namespace vardel {

// A plan's two map tables in the project folder.
std::string PlanTableName(int planId);         // "План_<ID>"
std::string PlanSheetsTableName(int planId);   // "План_листы_<ID>"

// The map window of a plan drawn on the map, titled with the plan's name (Description + "_" +
// ID): brought to the front when it is open, else made over the contour layers and the plan's
// tables (created in the project folder when missing). Answers the window, 0 when it could not
// be made (the failure has been shown through the wrapper).
int ShowPlanWindow(TMapInfo& mi, const std::string& prjPath, int planId, const std::string& planName);

// What happens to a picked file that lies outside the project folder.
enum TPlanFileAction { faMove, faCopy, faNone };

// Registers `source` as the last file of the plan under `name` + its own extension, after moving
// or copying it into the project folder as asked. A name that would leave the project folder is
// refused (TError). A move onto a name taken by another file asks first; answered No, nothing
// happens and 0 is answered. Answers the new row's key.
int AddPlanFile(db::TDatabase& con, const std::string& prjPath, int planId, const std::string& source,
                const std::string& name, int scale, TPlanFileAction action, ui::TWindowHandle owner = 0);
// Swaps the order of a file with its neighbour (`step` -1 earlier, +1 later); nothing at the ends.
void MovePlanFile(db::TDatabase& con, int planId, int fileId, int step);
// Removes a file's row (the file stays on disk) and numbers the rest 1, 2, ... in their order.
void DeletePlanFile(db::TDatabase& con, int planId, int fileId);

// Rows shown by a grid: named columns, a current row.
class TRowsSource : public ui::IGridSource {
public:
    std::vector<std::string> Fields;
    std::vector<std::vector<std::string>> Rows;
    int Current = -1;

    int RowCount() const override { return static_cast<int>(Rows.size()); }
    int CurrentRow() const override { return Current; }
    void MoveTo(int row) override { Current = row; }
    std::string Cell(int row, std::string_view field) const override;
    // The current row's value of `field`, "" when there is no current row.
    std::string Value(std::string_view field) const;
    // Makes the row whose `field` equals `value` current; false when there is none.
    bool Locate(std::string_view field, const std::string& value);
};

// "Редактирование плана" / "Создание плана": `planId` 0 makes a new plan with "&Создать" and
// receives its key. True when an existing plan was saved on closing.
bool EditPlan(TMapInfo* mi, db::TDatabase& con, db::TDatabase& conD, const std::string& prjPath, int& planId,
              int winScale);

// "Добавление файла плана или чертежа" for the file the user picked: name, scale and what to do
// with a file outside the project folder. True when a row was registered; `fileId` is its key.
bool EditPlanFile(db::TDatabase& con, const std::string& prjPath, int planId, const std::string& picked, int& fileId,
                  int winScale);

// "Управление планами": the project's floor plans and drawings.
class TfmPlans : public TDialogWindow {
public:
    TfmPlans();

    std::string DicPath;
    int TPKind = 0;
    int PlanID = 0;

    void FormShow();
    void FormClose();
    void edFilterChange();
    void ButtonClick(int tag);
    // Shows the current plan's map window; answers it.
    int ShowMapWindow();
    TRowsSource& Plans() { return plans_; }

private:
    void OpenList(int locateId);
    void UpdateButtons();

    std::unique_ptr<db::TDatabase> con_;
    std::unique_ptr<db::TDatabase> conD_;
    std::vector<std::vector<std::string>> all_;
    TRowsSource plans_;
};

} // namespace vardel
