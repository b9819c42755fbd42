/*
 * Lists the coordinate systems of the reference database in a grid filtered by subject, lets the
 * user add, edit or delete them with the card "Система координат", and copies the chosen rows into
 * the project. FormShow fills the subject list, opens q_ and applies the filter through
 * cbSRFChange. Every change of the rows shown goes through Shown, which drops the grid's marks and
 * enables the buttons. Add and Edit run the card over q_ itself, so the card posts into the
 * dataset the grid shows, and Requery then reloads it. "&Выбрать" copies the marked rows, or the
 * current one, in one transaction and closes with mrOK.
 */
#include "cards/f_sprcoordsys.h"

#include "cards/f_sprcoordsysedit.h"
#include "cards/u_cardwindow.h"
#include "common/u_messages.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListControls.h"

namespace vardel {

namespace {

// Always item 0 of the subject list, so an ItemIndex above 0 means one subject and 0 means every
// used subject.
constexpr const char* kAllSubjects = "Все";
// Each column is read by name from the list row and written to the project row of the same name.
constexpr const char* kCopiedColumns[] = {"ID", "SRF", "Content", "CsZone", "Projection"};

// What the list's buttons do, by their tags.
enum class TListAction { laAdd = 0, laEdit = 1, laDelete = 2 };

// One side button: Action becomes the button's Tag, which ButtonClick receives.
struct TButtonSpec {
    const char* Name;
    const char* Caption;
    TListAction Action;
};

constexpr TButtonSpec kButtons[] = {
    {"bbAdd", "Добавить", TListAction::laAdd},
    {"bbEdit", "Изменить", TListAction::laEdit},
    {"bbDelete", "Удалить", TListAction::laDelete},
};

} // namespace

// Gives one named parameter per subject. For example {"77", "50"} gives "SRF In (:SRF1, :SRF2)"
// with SRF1 = "77" and SRF2 = "50"; an empty vector leaves Expression empty.
TSubjectFilter SubjectFilter(const std::vector<std::string>& subjects)
{
    TSubjectFilter filter;
    if (subjects.empty()) return filter;
    std::string list;
    for (size_t i = 0; i < subjects.size(); ++i) {
        const std::string name = "SRF" + std::to_string(i + 1);
        // Only the first name has no leading comma.
        list += (i ? ", :" : ":") + name;
        filter.Params.push_back({name, db::TValue(subjects[i])});
    }
    filter.Expression = "SRF In (" + list + ")";
    return filter;
}

int CopyCoordSystems(db::TDataset& list, const std::vector<int>& rows, db::TDatabase& prj)
{
    // Remembered so the list's position can be restored after the loop moves it.
    const int current = list.RecNo();
    int copied = 0;
    // Commit is reached only after every row has posted; a throw skips it.
    db::TTransaction transaction(prj);
    for (const int row : rows) {
        // Indexes outside the list are skipped and not counted.
        if (row < 0 || row >= list.RecordCount()) continue;
        // Rows are 0-based and RecNo is 1-based, so row 0 is record 1.
        list.SetRecNo(row + 1);
        db::TDataset target(prj, "Select * From CoordSystems Where ID=:ID", {{"ID", list.FieldByName("ID").Value()}});
        // A project row with the same ID is overwritten, otherwise a new row is inserted.
        if (target.IsEmpty()) target.Insert();
        else target.Edit();
        for (const char* column : kCopiedColumns) target.FieldByName(column).SetValue(list.FieldByName(column).Value());
        target.Post();
        ++copied;
    }
    transaction.Commit();
    // A RecNo of 0 or less is not restored.
    if (current > 0) list.SetRecNo(current);
    return copied;
}

TfmSprCoordSys::TfmSprCoordSys(TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref)
    : TForm("fmSprCoordSys", "Список систем координат"), mi_(mi), con_(prj), conSpr_(ref), q_(ref), source_(q_)
{
    Bounds = {0, 0, 640, 420};
    Add<ui::TLabel>("lbSRF", "Субъект РФ").Bounds = {8, 11, 80, 16};
    auto& subject = Add<ui::TComboBox>("cbSRF");
    subject.Bounds = {90, 8, 400, 21};
    subject.OnChange = [this] { cbSRFChange(); };
    auto& grid = Add<ui::TGrid>("dbgCoordSys");
    grid.Bounds = {8, 36, 520, 340};
    grid.Columns = {
        {"ID", "Код", 60}, {"Content", "Наименование", 260}, {"CsZone", "Зона", 50}, {"SRF", "Субъект", 60}};
    grid.Bind(&source_);
    // A double click acts like the Edit button.
    grid.OnDblClick = [this] { ButtonClick(static_cast<int>(TListAction::laEdit)); };
    int top = 36;
    for (const TButtonSpec& b : kButtons) {
        auto& button = Add<ui::TButton>(b.Name, b.Caption);
        button.Bounds = {536, top, 96, 26};
        button.Tag = static_cast<int>(b.Action);
        // The tag is captured by value, so each button passes its own action.
        button.OnClick = [this, tag = button.Tag] { ButtonClick(tag); };
        top += 32;
    }
    AddClosingButtons(*this, "bbSelect", "&Выбрать", "bbClose", "Закрыть", 632, 384, [this] { bbSelectClick(); });
    OnShow = [this] { FormShow(); };
    // Closing q_ makes a later cbSRFChange return early until FormShow opens it again.
    OnClose = [this] { q_.Close(); };
}

void TfmSprCoordSys::FormShow()
{
    auto& subject = Get<ui::TComboBox>("cbSRF");
    subject.Clear();
    subject.AddItem(kAllSubjects, -1);
    FillUsedSubjects(subject, conSpr_, SRF);
    Subjects.clear();
    // Index 0 is "Все", so Subjects holds only the real subjects, each cut to its two-character
    // code.
    for (size_t i = 1; i < subject.Items.size(); ++i) Subjects.push_back(SubjectOfItem(subject.Items[i].Text));
    // When the plan's subject is not among the used ones, nothing is selected and the list falls
    // back to "Все".
    if (subject.ItemIndex() < 0) subject.SetItemIndex(0);
    // Opened after the list is filled, so a change event fired while filling finds q_ inactive and
    // does nothing; the explicit call below applies the filter.
    q_.Open("Select * From CoordSystems Order By ID");
    cbSRFChange();
}

void TfmSprCoordSys::cbSRFChange()
{
    if (!q_.Active()) return;
    const auto& subject = Get<ui::TComboBox>("cbSRF");
    const TSubjectFilter filter =
        SubjectFilter(subject.ItemIndex() > 0 ? std::vector<std::string> {SubjectOfItem(subject.Text())} : Subjects);
    q_.SetFilter(filter.Expression, filter.Params);
    Shown();
}

void TfmSprCoordSys::Requery()
{
    q_.Requery();
    Shown();
}

void TfmSprCoordSys::Shown()
{
    // Marks are row indexes of the previous result, so they would point at wrong rows.
    Get<ui::TGrid>("dbgCoordSys").MarkedRows.clear();
    for (const char* name : {"bbEdit", "bbDelete", "bbSelect"}) Get<ui::TButton>(name).Enabled = !q_.IsEmpty();
}

void TfmSprCoordSys::ButtonClick(int tag)
{
    switch (static_cast<TListAction>(tag)) {
    case TListAction::laAdd:
    case TListAction::laEdit:
        // Add and Edit share the card; the tag decides edit versus insert, and the list reloads
        // only when the card saved.
        if (RunCoordSysEdit(Handle(), mi_, conSpr_, q_, tag == static_cast<int>(TListAction::laEdit), WinScale))
            Requery();
        break;
    case TListAction::laDelete:
        if (q_.IsEmpty()) return;
        if (ShowMessage(Handle(), "Вы действительно хотите удалить систему координат?", kCaptionWarning,
                        ui::TMsgButtons::mbYesNo) != ui::TMsgAnswer::maYes)
            return;
        // Deletes by the ID of the current row in the reference database.
        conSpr_.Execute("Delete From CoordSystems Where ID=:ID", {{"ID", q_.FieldByName("ID").Value()}});
        Requery();
        break;
    }
}

void TfmSprCoordSys::bbSelectClick()
{
    const auto& grid = Get<ui::TGrid>("dbgCoordSys");
    // rows marked together, else the one the user stands on
    std::vector<int> rows(grid.MarkedRows.begin(), grid.MarkedRows.end());
    // CurrentRow is below 0 when there is no row, and then nothing is copied.
    if (rows.empty() && grid.CurrentRow() >= 0) rows.push_back(grid.CurrentRow());
    // When nothing was copied the window stays open.
    if (CopyCoordSystems(q_, rows, con_) > 0) CloseWith(ui::TModalResult::mrOK);
}

bool RunCoordSysList(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref,
                     const std::string& srf, int winScale)
{
    TfmSprCoordSys form(mi, prj, ref);
    form.SRF = srf;
    form.WinScale = winScale > 0 ? winScale : 100;
    return ShowCardModal(form, owner, form.WinScale);
}

} // namespace vardel
