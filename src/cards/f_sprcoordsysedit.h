#pragma once

#include "mapinfo/u_mapinfo.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Form.h"

#include <string>

namespace vardel {

namespace ui {
class TComboBox;
}

// Fills `list` with the subjects of the Federation the user works in ("dRegionSRF" rows marked
// "Used"), as "77 - Москва" each, after the items it holds; the subject `selected` becomes selected.
void FillUsedSubjects(ui::TComboBox& list, db::TDatabase& ref, const std::string& selected);
// The subject code of an item of such a list: its first two characters.
std::string SubjectOfItem(const std::string& item);

// The code of a coordinate system once the subject `subject` is chosen: a code that is empty or
// still begins with "00" takes the subject's two digits in place of its first two characters
// ("" -> "77", "00.2" -> "77.2"); any other code stays as it is (trimmed).
std::string CodeForSubject(const std::string& code, const std::string& subject);

// Whether the card may be saved: a subject is chosen, the name, the zone and the code are given and
// the code does not begin with "00" (a subject code is never 00).
bool CoordSysValid(bool subjectChosen, const std::string& name, const std::string& zone, const std::string& code);

// The projection to store from the answer of the projection chooser: the clause without its leading
// "CoordSys ". Throws TError naming an answer that is not such a clause, rather than cut it blindly.
std::string ProjectionOfChoice(const std::string& answer);

// The card "Система координат": the current row of a list of "CoordSystems", or a new row of it.
class TfmSprCoordSysEdit : public ui::TForm {
public:
    TfmSprCoordSysEdit(TMapInfo* mi, db::TDatabase& ref, db::TDataset& list, bool edit);

    int WinScale = 100;

    void FormShow();
    void FormClose();
    void cbSRFChange();
    void sbProjectionClick();
    void bbOKClick();
    void CheckValid();

private:
    TMapInfo* mi_;
    db::TDatabase& conSpr_;
    db::TDataset& tab_;
    bool isEdit_;
};

// Shows the card owned by `owner` over `list` (a dataset of "CoordSystems" of the project or of the
// reference database `ref`, which gives the subjects): with `edit` on its current row, else on a new
// row. The chosen subject is stored as the system's "SRF", so that the list's subject filter finds
// it. Answers true when the card was closed with "OK" and the row saved; otherwise the row is left
// as it was. With `edit` on an empty list nothing is shown and the answer is false.
bool RunCoordSysEdit(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& ref, db::TDataset& list, bool edit,
                     int winScale);

} // namespace vardel
