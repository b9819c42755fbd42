#pragma once

#include "common/u_gridsource.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Form.h"

#include <memory>
#include <string>
#include <vector>

namespace vardel {

// A condition on the subject ("SRF") of coordinate systems, the codes travelling as parameters.
struct TSubjectFilter {
    std::string Expression; // "" shows every row
    db::TParams Params;
};
// The systems of any of `subjects`; no subject at all filters nothing.
TSubjectFilter SubjectFilter(const std::vector<std::string>& subjects);

// Copies the rows `rows` (indexes of the rows of `list` as it shows them) into "CoordSystems" of the
// project `prj`, all or none: a system whose "ID" the project holds already is overwritten, any other
// is added; "ID", "SRF", "Content", "CsZone" and "Projection" are copied, "CsId" is not. Answers the
// number of systems copied. `list` keeps its current row.
int CopyCoordSystems(db::TDataset& list, const std::vector<int>& rows, db::TDatabase& prj);

// The window "Список систем координат": the coordinate systems of the reference database by subject,
// kept there with the card "Система координат", and copied into the project with "&Выбрать".
class TfmSprCoordSys : public ui::TForm {
public:
    TfmSprCoordSys(TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref);

    int WinScale = 100;
    std::string SRF; // the plan's subject, chosen on show when it is used
    std::vector<std::string> Subjects; // after show: the used subjects "Все" stands for

    void FormShow();
    void cbSRFChange();
    void ButtonClick(int tag);
    void bbSelectClick();

private:
    TMapInfo* mi_;
    db::TDatabase& con_;
    db::TDatabase& conSpr_;
    db::TDataset q_;
    TDatasetGridSource source_;

    void Requery();
    void Shown(); // the rows shown changed: marks go, the buttons follow whether there is a row
};

// Shows the list owned by `owner`, its subject first set to `srf` (the plan's). Answers true when
// "&Выбрать" copied systems into `prj`.
bool RunCoordSysList(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref,
                     const std::string& srf, int winScale);

} // namespace vardel
