/*
 * Edits one premises or car-parking space of an object: the main page edits columns of one Flats
 * row, and the list pages show child tables whose queries select by that row's key. The
 * constructor builds the controls from the ListSpecs and kFlatEdits tables. FormShow fills the
 * lookups, then opens the row for edit or inserts a new one in qFlt_, loads it into the controls
 * and opens the lists; while it does so filling_ is set, so the change handlers write nothing.
 * Later edits go through WriteRow, and ApplyRules shows or enables controls again from the row's
 * kind, state and purpose. Save posts the address and the row in one transaction; a new premises
 * is then reopened by its key so its lists can be filled in the same window.
 */
#include "objects/f_flatedit.h"

#include "common/u_gridsource.h"
#include "common/u_lookups.h"
#include "common/u_ownernumber.h"
#include "common/u_rowtexts.h"
#include "common/u_windowkit.h"
#include "info/u_inforows.h"
#include "objects/f_rowedit.h"
#include "objects/u_listrows.h"
#include "objects/u_oksrows.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/StdControls.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace vardel {

namespace {

using TFlatListSpec = TListSpec<TFlatList>;

// Each list page as data: list id, grid name, table, a query whose :ID takes the premises key, the
// buttons, and the grid columns as field, caption and width. The vector is built once, on the
// first call, as a function-local static.
const std::vector<TFlatListSpec>& ListSpecs()
{
    // Tags 0 to 2 are the Add, Edit and Delete cases that ListButton switches on.
    static const std::vector<TListButton> rowButtons {
        {0, "Add", "Добавить"}, {1, "Edit", "Изменить"}, {2, "Del", "Удалить"}};
    // The positions query left-joins Plans, so a position whose Plan_ID matches no plan still
    // lists, with empty plan and floor texts.
    static const std::vector<TFlatListSpec> specs {
        {TFlatList::flOldNums, "grOldNums", "FlatsOldNumbers",
         "Select * From FlatsOldNumbers Where Flat_ID = :ID Order By Nn, ID", rowButtons,
         {{"Kind", "Вид", 40}, {"Number", "Номер", 200}, {"Number_Date", "Дата", 90}}},
        {TFlatList::flPrevNums, "grPrevNums", "FlatPrevNumbers",
         "Select * From FlatPrevNumbers Where Flat_ID = :ID Order By Nn, ID", rowButtons,
         {{"Nn", "№", 30}, {"Cadastral_Number", "Кадастровый номер", 200}}},
        {TFlatList::flPositions, "grFltPos", "FlatsPositionInObject",
         "Select f.ID, f.Nn, f.Flat_ID, f.NumberOnPlan, f.Plan_ID, p.Description & \"_\" & p.ID As PlanName, "
         "p.Level_Name & \" \" & p.Level_Number As LevelName From FlatsPositionInObject f Left Join Plans p On "
         "f.Plan_ID = p.ID Where f.Flat_ID = :ID Order By f.Nn, f.ID",
         rowButtons, {{"NumberOnPlan", "Номер на плане", 120}, {"PlanName", "План", 250}, {"LevelName", "Этаж", 150}}},
        {TFlatList::flUses, "grUses", "FlatObjectPermittedUses",
         "Select * From FlatObjectPermittedUses Where Flat_ID = :ID Order By ID", rowButtons,
         {{"ObjectPermittedUse", "Вид разрешенного использования", 400}}},
        // a premises keeps its distances under its own key with Owner_Kind 1, apart from the object rows
        // whose keys may be the same numbers
        {TFlatList::flMarks, "grSM", "SpecificMarkDistances",
         "Select * From SpecificMarkDistances Where OKS_ID = :ID and Owner_Kind = 1 Order By Nn, ID",
         {{0, "Add", "Добавить"}, {1, "Edit", "Изменить"}, {2, "Del", "Удалить"}, {3, "Up", "Вверх"},
          {4, "Down", "Вниз"}, {5, "Map", "Создать автоматически"}},
         {{"NumberMark", "Марка", 60}, {"NumberPoint", "Точка", 60}, {"Distance", "Расстояние", 90}}},
        {TFlatList::flPoints, "grCP", "CharacterPointDistances",
         "Select * From CharacterPointDistances Where OKS_ID = :ID and Owner_Kind = 1 Order By Nn, ID",
         {{0, "Add", "Добавить"}, {1, "Edit", "Изменить"}, {2, "Del", "Удалить"}, {3, "Up", "Вверх"},
          {4, "Down", "Вниз"}},
         {{"NumberPoint1", "Точка 1", 60}, {"NumberPoint2", "Точка 2", 60}, {"Distance", "Расстояние", 90}}},
    };
    return specs;
}

const TFlatListSpec& Spec(TFlatList list) { return SpecOf(ListSpecs(), list); }

// A list's buttons are named after its grid: "sbOldNumsAdd", "sbSMUp".
std::string ButtonName(TFlatList list, const char* action)
{
    // substr(2) drops the grid's two-letter prefix: "grOldNums" with "Add" gives "sbOldNumsAdd". A
    // grid name shorter than two characters would make substr throw std::out_of_range.
    return "sb" + std::string(Spec(list).Grid).substr(2) + action;
}

// The row window of each list.
constexpr std::pair<TFlatList, TRowEditor> kListEditors[] = {
    {TFlatList::flOldNums, TRowEditor::reFlatOldNumber}, {TFlatList::flPrevNums, TRowEditor::reFlatPrevNumber},
    {TFlatList::flPositions, TRowEditor::reFlatPosition}, {TFlatList::flUses, TRowEditor::reFlatPermittedUse},
    {TFlatList::flMarks, TRowEditor::reMarkDistance},     {TFlatList::flPoints, TRowEditor::rePointDistance},
};

// Linear search of kListEditors; a list missing from that table throws instead of opening some
// other row window.
TRowEditor EditorOf(TFlatList list)
{
    for (const auto& [l, editor] : kListEditors)
        if (l == list) return editor;
    throw TError("Список окна помещения без окна строки.");
}

// The edits of the main page, each one column of the row.
struct TFlatEdit {
    // Control name; with its first two letters replaced by "ll" it also names the edit's label.
    const char* Name;
    // The Flats column that the edit loads from and writes to.
    const char* Column;
    // Label caption, also passed to edits_.Bind with the column.
    const char* Label;
    // The panel the edit goes on; nullptr puts it on the main page itself.
    const char* Panel;
};
// Order sets placement: within a panel each edit sits 28 px below the one before. edArea lands at
// 8 and edInacuracy at 36 in pnDescription; edFlatName, edFlatNumber and edCadNumFlat land at 60,
// 88 and 116 in pnPremises.
constexpr TFlatEdit kFlatEdits[] = {
    {"edCadNum", "Cadastral_Number", "Кадастровый номер", nullptr},
    {"edArea", "Area", "Площадь помещения, кв. м.", "pnDescription"},
    {"edInacuracy", "Inacuracy", "Погрешность площади помещения", "pnDescription"},
    {"edFlatName", "Flat_Name", "Наименование", "pnPremises"},
    {"edFlatNumber", "Flat_Number", "Номер помещения", "pnPremises"},
    {"edCadNumFlat", "Cadastral_Number_Flat", "Кадастровый номер квартиры, в которой расположена комната",
     "pnPremises"},
};

constexpr const char* kAskDeleteRow = "Вы действительно хотите удалить выбранную строку?";
constexpr const char* kNoMapData = "Расчет по карте не установлен: ";

} // namespace

// ---- construction ---------------------------------------------------------------------------------

TfmFlatEdit::TfmFlatEdit(db::TDatabase& prj, db::TDatabase& ref, int tpType, int appType, std::int64_t oksId,
                         std::int64_t flatId, TFlatEditors editors)
    : TDialogWindow("fmFlatEdit", "Информация о помещении"), con_(prj), conSpr_(ref), tpType_(tpType),
      appType_(appType), oksId_(oksId), flatId_(flatId), isEdit_(flatId > 0), editors_(std::move(editors)),
      edits_([this] { return qFlt_.get(); }, filling_,
             [this](const std::string& column, const db::TValue& value) { WriteRow(column, value); })
{
    // edits_ reads the row through qFlt_.get() at each use, because the dataset is only made in
    // FormShow and is released in FormClose.
    Bounds = {0, 0, 980, 600};
    int top = 8;
    // One button per page caption, stacked 56 px apart from y = 8; each lambda captures its own
    // tag, so each button shows its own page.
    for (size_t tag = 0; tag < FlatPageCaptions().size(); ++tag) {
        auto& button =
            AddAt<ui::TButton>(*this, PageButton(static_cast<int>(tag)), {4, top, 200, 52}, FlatPageCaptions()[tag]);
        button.Tag = static_cast<int>(tag);
        button.OnClick = [this, tag] { ShowPage(static_cast<int>(tag)); };
        top += 56;
    }
    auto& pages = AddAt<ui::TPageControl>(*this, "pcMain", {210, 4, 760, 540});
    // Page pointers in caption order; the calls below index page[5], so FlatPageCaptions needs at
    // least six entries.
    std::vector<ui::TPage*> page;
    for (size_t tag = 0; tag < FlatPageCaptions().size(); ++tag)
        page.push_back(&pages.AddPage("ts" + std::to_string(tag), FlatPageCaptions()[tag]));
    BuildMainPage(*page[0]);
    BuildListPage(*page[1], TFlatList::flOldNums, 8, 500);
    BuildListPage(*page[2], TFlatList::flPrevNums, 8, 500);
    BuildListPage(*page[3], TFlatList::flPositions, 8, 500);
    BuildListPage(*page[4], TFlatList::flUses, 8, 500);
    // Marks and points share the sixth page: marks from y 8, points from y 270, each 250 px high.
    BuildListPage(*page[5], TFlatList::flMarks, 8, 250);
    BuildListPage(*page[5], TFlatList::flPoints, 270, 250);

    // The caption is set again in ApplyRules, since Save turns a new premises into an edited one.
    AddAt<ui::TButton>(*this, "bbOK", {800, 560, 84, 25}, isEdit_ ? "Сохранить" : "Создать").OnClick = [this] {
        Save();
    };
    // Closing with this button gives mrCancel, so RunFlatEdit reports that nothing was saved.
    AddAt<ui::TButton>(*this, "bbClose", {890, 560, 84, 25}, "Закрыть", ui::TModalResult::mrCancel).Cancel = true;
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

TfmFlatEdit::~TfmFlatEdit() = default;

void TfmFlatEdit::BuildMainPage(ui::TPage& page)
{
    AddLabel(page, "llFlatType", "Вид", {8, 12, 120, 16});
    // The kind, state and purpose handlers call ApplyRules, because Facts reads exactly these
    // three columns.
    AddAt<ui::TComboBox>(page, "cbFlatType", {132, 8, 250, 21}).OnChange = [this] {
        if (filling_) return;
        WriteRow("Flat_Type", db::TValue(Get<ui::TComboBox>("cbFlatType").SelectedData(0)));
        ApplyRules();
    };
    AddLabel(page, "llFlatState", "Статус", {8, 40, 120, 16});
    AddAt<ui::TComboBox>(page, "cbFlatState", {132, 36, 560, 21}).OnChange = [this] {
        if (filling_) return;
        WriteRow("Flat_State", db::TValue(Get<ui::TComboBox>("cbFlatState").SelectedData(-1)));
        ApplyRules();
    };
    AddLabel(page, "llCadNum", "Кадастровый номер", {8, 68, 120, 16});

    auto& description = AddAt<ui::TPanel>(page, "pnDescription", {0, 92, 750, 420});
    AddLabel(description, "llAddress", "Адрес (местоположение)", {8, 68, 390, 16});
    AddAt<ui::TEdit>(description, "edAddress", {400, 64, 290, 21}).Hint =
        "Текст адреса (описание местоположения), пока редактор адреса не установлен";
    AddAt<ui::TButton>(description, "bbAddress", {694, 62, 25, 25}, "...").OnClick = [this] {
        Guarded(Handle(), [this] { AddressClick(); });
    };
    auto& premises = AddAt<ui::TPanel>(description, "pnPremises", {0, 96, 750, 300});
    AddLabel(premises, "llAssFlat", "Назначение", {8, 4, 390, 16});
    AddAt<ui::TComboBox>(premises, "cbAssFlat", {400, 0, 300, 21}).OnChange = [this] {
        if (filling_) return;
        WriteRow("Ass_Flat", TextOrNull(SelectedCode(purposeCodes_, Get<ui::TComboBox>("cbAssFlat"))));
        ApplyRules();
    };
    AddLabel(premises, "llAssFlatType", "Вид жилого помещения", {8, 32, 390, 16});
    AddAt<ui::TComboBox>(premises, "cbAssFlatType", {400, 28, 300, 21}).OnChange = [this] {
        // Type and asset kind change no rule, so these two handlers only write the column.
        if (!filling_) WriteRow("Ass_FlatType", TextOrNull(SelectedCode(flatTypeCodes_, Get<ui::TComboBox>("cbAssFlatType"))));
    };
    AddLabel(premises, "llAssFlatAssets", "Вид нежилого помещения", {8, 32, 390, 16});
    AddAt<ui::TComboBox>(premises, "cbAssFlatAssets", {400, 28, 300, 21}).OnChange = [this] {
        if (!filling_) WriteRow("Ass_FlatAssets", db::TValue(Get<ui::TComboBox>("cbAssFlatAssets").SelectedData(0)));
    };

    int descriptionTop = 8;
    int premisesTop = 60;
    // Each panel keeps its own running top. The cadastral number, having no panel, goes on the
    // page at y 64 and x 132; its label is the llCadNum made above.
    for (const auto& edit : kFlatEdits) {
        ui::TControl* parent = &page;   // the cadastral number: a row of the page itself
        int* top = nullptr;
        const std::string_view panel = edit.Panel ? edit.Panel : "";
        if (panel == "pnDescription") {
            parent = &description;
            top = &descriptionTop;
        } else if (panel == "pnPremises") {
            parent = &premises;
            top = &premisesTop;
        }
        const int y = top ? *top : 64;
        // Only edits on a panel get a label from this loop, at x 8 with the edit at x 400; edArea
        // gets "llArea".
        if (top) {
            AddLabel(*parent, "ll" + std::string(edit.Name).substr(2), edit.Label, {8, y + 4, 390, 16});
            *top += 28;
        }
        edits_.Bind(AddAt<ui::TEdit>(*parent, edit.Name, {top ? 400 : 132, y, 300, 21}), edit.Column, edit.Label);
    }
}

// The tag 5 button is named sbDistMap whatever the list; of the lists only flMarks has a button
// with that tag.
void TfmFlatEdit::BuildListPage(ui::TControl& parent, TFlatList list, int top, int height)
{
    const TFlatListSpec& spec = Spec(list);
    AddListControls(
        parent, spec.Grid, spec.Columns, spec.Buttons, top, height,
        [list](const TListButton& button) {
            // the recomputation serves both distance lists: one button, named as in the object editor
            return button.Tag == 5 ? std::string("sbDistMap") : ButtonName(list, button.Name);
        },
        [this, list](int tag) { ListButton(list, tag); });
}

// ---- show and close -----------------------------------------------------------------------------

void TfmFlatEdit::FormShow()
{
    // Set before the lookups and the row are loaded, so the OnChange handlers that fire meanwhile
    // skip WriteRow and ApplyRules.
    filling_ = true;
    Guarded(Handle(), [&] {
        FillListWithIds(Get<ui::TComboBox>("cbFlatType"), con_, "d_FlatTypes", "Content", "", "");
        auto& states = Get<ui::TComboBox>("cbFlatState");
        states.Clear();
        // Only the states offered for appType_ are listed; each item's data is the state number,
        // which also indexes FlatStates.
        for (const int state : OfferedFlatStates(appType_))
            states.AddItem(FlatStates()[static_cast<size_t>(state)], state);
        FillListFromQuery(Get<ui::TComboBox>("cbAssFlat"), purposeCodes_, con_,
                          "Select ID, Content From d_AssFlat Order By ID", {}, false, "");
        FillListFromQuery(Get<ui::TComboBox>("cbAssFlatType"), flatTypeCodes_, con_,
                          "Select ID, Content From d_AssFlatTypes Order By ID", {}, false, "");
        FillListWithIds(Get<ui::TComboBox>("cbAssFlatAssets"), con_, "d_AssFlatAssets", "Content", "", "");

        // For a new premises flatId_ is not positive, so the query finds no stored row and Insert
        // appends one below.
        qFlt_ = std::make_unique<db::TDataset>(con_, "Select * From Flats Where ID = :ID",
                                               db::TParams {{"ID", db::TValue(flatId_)}});
        // An existing key that no longer has a row is an error, not a silent switch to creating.
        if (isEdit_ && qFlt_->IsEmpty())
            throw TError("Помещение с ключом " + std::to_string(flatId_) + " не найдено.");
        if (isEdit_) {
            qFlt_->Edit();
        } else {
            // the address the premises starts with is the object's; it is copied only when the
            // premises is created, so that a cancelled window leaves no address behind
            objectAddress_ = con_.Scalar("Select Location_ID From OKSLocations Where OKS_ID = :ID Order By Nn, ID",
                                         {{"ID", db::TValue(oksId_)}});
            qFlt_->Insert();
            // Defaults of a new row: the next Nn, the owning object and zero kind, method and
            // asset kind; works of kind 0 or 1 also start with state 1 and a non-residential
            // purpose.
            qFlt_->FieldByName("Nn").SetValue(db::TValue(NextNn(con_, "Flats")));
            qFlt_->FieldByName("OKS_ID").SetValue(db::TValue(oksId_));
            qFlt_->FieldByName("Flat_Type").SetValue(db::TValue(0));
            qFlt_->FieldByName("Method").SetValue(db::TValue(0));
            qFlt_->FieldByName("Ass_FlatAssets").SetValue(db::TValue(0));
            if (appType_ == 0 || appType_ == 1) {
                qFlt_->FieldByName("Flat_State").SetValue(db::TValue(1));
                qFlt_->FieldByName("Ass_Flat").SetValue(db::TValue(kNonResidential));
            }
        }
        LoadRow();
        OpenLists();
    });
    filling_ = false;
    Guarded(Handle(), [&] {
        // Run after filling_ is cleared, from the facts of the loaded row.
        ApplyRules();
        ShowPage(0);
    });
}

void TfmFlatEdit::FormClose()
{
    Guarded(Handle(), [&] {
        // Unposted changes are cancelled, so closing without Save stores nothing beyond what
        // AddressClick or Save already posted.
        if (qFlt_ && qFlt_->Active() && qFlt_->State() != db::TDatasetState::dsBrowse) qFlt_->Cancel();
    });
    for (const auto& spec : ListSpecs()) List(spec.List).Close(Get<ui::TGrid>(spec.Grid));
    qFlt_.reset();
}

// Without an active row only IsEdit and AppType are filled; kind, state and purpose keep their
// defaults.
TFlatFacts TfmFlatEdit::Facts() const
{
    TFlatFacts facts;
    facts.IsEdit = isEdit_;
    facts.AppType = appType_;
    if (!qFlt_ || !qFlt_->Active()) return facts;
    auto& row = *qFlt_;
    facts.Kind = static_cast<int>(row.FieldByName("Flat_Type").AsInteger());
    facts.State = static_cast<int>(row.FieldByName("Flat_State").AsInteger());
    facts.Purpose = row.FieldByName("Ass_Flat").AsString();
    return facts;
}

void TfmFlatEdit::ShowPage(int tag) { ShowMainPage(*this, tag); }

// ---- the row ------------------------------------------------------------------------------------

void TfmFlatEdit::LoadRow()
{
    // The previous flag is restored rather than cleared, so a call from inside FormShow leaves
    // filling_ set.
    const bool was = filling_;
    filling_ = true;
    auto& row = *qFlt_;
    SelectData(Get<ui::TComboBox>("cbFlatType"), row.FieldByName("Flat_Type").AsInteger());
    // a state the kind of works does not offer shows nothing: the user chooses one before saving
    SelectData(Get<ui::TComboBox>("cbFlatState"), row.FieldByName("Flat_State").AsInteger());
    SelectCode(Get<ui::TComboBox>("cbAssFlat"), purposeCodes_, row.FieldByName("Ass_Flat").AsString());
    SelectCode(Get<ui::TComboBox>("cbAssFlatType"), flatTypeCodes_, row.FieldByName("Ass_FlatType").AsString());
    SelectData(Get<ui::TComboBox>("cbAssFlatAssets"), row.FieldByName("Ass_FlatAssets").AsInteger());
    for (const auto& edit : kFlatEdits) Get<ui::TEdit>(edit.Name).SetText(row.FieldByName(edit.Column).AsString());
    // A new premises shows the object's address, which is copied only in WriteAddress;
    // shownAddress_ keeps the text shown, to tell later whether the user changed it.
    const db::TValue location = isEdit_ ? row.FieldByName("Location_ID").Value() : objectAddress_;
    shownAddress_ = location.IsNull() ? std::string() : LocationText(con_, conSpr_, location.AsString());
    Get<ui::TEdit>("edAddress").SetText(shownAddress_);
    filling_ = was;
}

// Does nothing without an active row. A row in browse state is put back into edit first, so a row
// posted by AddressClick or Save can still take writes.
void TfmFlatEdit::WriteRow(const std::string& column, const db::TValue& value)
{
    if (!qFlt_ || !qFlt_->Active()) return;
    if (qFlt_->State() == db::TDatasetState::dsBrowse) qFlt_->Edit();
    qFlt_->FieldByName(column).SetValue(value);
}

void TfmFlatEdit::ApplyRules()
{
    // A rule that names a control this window lacks throws, rather than being skipped.
    for (const auto& control : FlatControlStates(Facts())) {
        ui::TControl* target = Find(control.Name);
        if (!target) throw TError("В окне помещения нет элемента \"" + control.Name + "\".");
        target->Visible = control.State.Visible;
        target->Enabled = control.State.Enabled;
    }
    Get<ui::TButton>("bbOK").Caption = isEdit_ ? "Сохранить" : "Создать";
}

// The address as the text field says, until the location editor is installed: unchanged it stays (a new
// premises takes a copy of the object's), cleared it goes, changed it becomes a new address row.
void TfmFlatEdit::WriteAddress()
{
    // With the location editor installed, the address changes only through AddressClick; the text
    // field is ignored here.
    if (editors_.EditLocation) {
        if (!isEdit_) WriteRow("Location_ID", CopyLocation(con_, objectAddress_, false));
        return;
    }
    const std::string text = os::Trim(Get<ui::TEdit>("edAddress").Text());
    // Trimmed texts are compared, so added spaces alone count as no change.
    if (text == os::Trim(shownAddress_)) {
        if (!isEdit_) WriteRow("Location_ID", CopyLocation(con_, objectAddress_, false));
        return;
    }
    const db::TValue old = qFlt_->FieldByName("Location_ID").Value();
    // A cleared field stores null; any other text becomes a new address row.
    WriteRow("Location_ID", text.empty() ? db::TValue() : db::TValue(InsertAddressText(con_, text)));
    shownAddress_ = text;
    // The row is posted before the old address is checked, so the stored premises no longer holds
    // the old key when DeleteIfUnreferenced looks for references; Edit reopens the row for Save's
    // own Post.
    if (isEdit_ && !old.IsNull()) {
        qFlt_->Post();
        qFlt_->Edit();
        DeleteIfUnreferenced(con_, TSharedRow::srLocation, old);
    }
}

void TfmFlatEdit::AddressClick()
{
    if (!Installed(Handle(), editors_.EditLocation, "Редактор адреса не установлен.")) return;
    // The editor works on a stored Location_ID, so a premises not yet created is refused.
    if (!isEdit_) throw TError("Адрес не изменен: сначала создайте помещение (кнопка \"Создать\").");
    std::string id = qFlt_->FieldByName("Location_ID").AsString();
    // The editor changes id in place; a false answer leaves the row untouched.
    if (!editors_.EditLocation(Handle(), con_, conSpr_, id, WinScale)) return;
    // A blank or non-numeric id stores null and shows an empty address.
    const auto key = os::ParseNumber<std::int64_t>(os::TrimView(id));
    WriteRow("Location_ID", key ? db::TValue(*key) : db::TValue());
    // Posted at once, outside Save: the new address stays stored even if the window is then closed
    // without saving.
    qFlt_->Post();
    qFlt_->Edit();
    shownAddress_ = key ? LocationText(con_, conSpr_, id) : std::string();
    Get<ui::TEdit>("edAddress").SetText(shownAddress_);
}

void TfmFlatEdit::Save()
{
    Guarded(Handle(), [&] {
        if (!qFlt_) return;
        const std::string what = Facts().Kind == static_cast<int>(TFlatKind::fkCarPlace) ? "Машино-место" : "Помещение";
        edits_.CheckStored(what + " не сохранено");
        // a state the kind of works does not offer is never stored: the user picks one of those offered
        const int state = Get<ui::TComboBox>("cbFlatState").SelectedData(-1);
        // The message lists the offered states: with states 1 and 2 offered it reads "one of" the
        // two trimmed names, each in quotes, separated by a comma.
        if (!FlatStateOffered(appType_, state)) {
            std::string offered;
            for (const int s : OfferedFlatStates(appType_))
                offered += (offered.empty() ? "\"" : ", \"") + os::Trim(FlatStates()[static_cast<size_t>(s)]) + "\"";
            throw TError(what + " не сохранено: статус не выбран или не предусмотрен видом работ плана; выберите " +
                         "один из: " + offered + ".");
        }
        // Kind, state and owner are written from the controls again, so their values are stored
        // even when no change event fired.
        WriteRow("Flat_Type", db::TValue(Get<ui::TComboBox>("cbFlatType").SelectedData(0)));
        WriteRow("Flat_State", db::TValue(state));
        WriteRow("OKS_ID", db::TValue(oksId_));
        // The address rows and the Flats row are committed together; if WriteAddress, Post or
        // PremisesOwnerNumber throws, Commit is never reached.
        db::TTransaction transaction(con_);
        WriteAddress();
        const std::int64_t key = qFlt_->Post();
        // the premises is numbered on the map by its object: a key that cannot be numbered is refused
        PremisesOwnerNumber(oksId_, key);
        transaction.Commit();
        // An edited premises closes the window with mrOK. A new one stays open, reopened by its
        // new key in edit mode, with its lists opened and its rules reapplied, so child rows can
        // be added at once.
        if (isEdit_) {
            CloseWith(ui::TModalResult::mrOK);
            return;
        }
        flatId_ = key;
        isEdit_ = true;
        qFlt_->Open("Select * From Flats Where ID = :ID", {{"ID", db::TValue(flatId_)}});
        qFlt_->Edit();
        OpenLists();
        ApplyRules();
        ShowPage(0);
    });
}

// ---- lists ----------------------------------------------------------------------------------------

void TfmFlatEdit::OpenList(TFlatList list, std::int64_t key)
{
    TListRows& rows = List(list);
    // The list query selects by flatId_; key is passed on to TListRows::Open, as RowEditAction
    // does with the edited row.
    rows.Open(con_, Spec(list).Sql, flatId_, Get<ui::TGrid>(Spec(list).Grid), key);
}

void TfmFlatEdit::OpenLists()
{
    for (const auto& spec : ListSpecs()) OpenList(spec.List);
}

std::int64_t TfmFlatEdit::CurrentKey(TFlatList list) const { return CurrentRowKey(List(list).Rows.get()); }

void TfmFlatEdit::ListButton(TFlatList list, int tag)
{
    // Buttons do nothing while the list is not open.
    if (!List(list).Rows) return;
    Guarded(Handle(), [&] {
        const bool distances = list == TFlatList::flMarks || list == TFlatList::flPoints;
        auto& grid = Get<ui::TGrid>(Spec(list).Grid);
        switch (tag) {
        case 0:
        case 1: RowEditAction(list, tag); break;
        case 2: {
            // Plain lists delete the current row after one confirmation; the distance lists delete
            // every marked row and then clear the marks.
            if (!distances) {
                if (List(list).Rows->IsEmpty() || !Ask(Handle(), kAskDeleteRow)) return;
                DeleteTableRows(con_, Spec(list).Table, {CurrentKey(list)});
            } else {
                const auto keys = MarkedRowKeys(*List(list).Rows, grid);
                if (keys.empty() || !Ask(Handle(), "Вы действительно хотите удалить выбранные строки?")) return;
                DeleteTableRows(con_, Spec(list).Table, keys);
                grid.MarkedRows.clear();
            }
            OpenList(list);
            break;
        }
        case 3:
        case 4: {
            // Up moves the marked rows by -1 and Down by +1; after reopening, the marks are set to
            // their new positions and the grid moves to the first of them.
            const std::set<int> placed = MoveMarkedRows(con_, Spec(list).Table, *List(list).Rows, grid, tag == 3 ? -1 : 1);
            OpenList(list);
            grid.MarkedRows = placed;
            if (!placed.empty()) grid.MoveTo(*placed.begin());
            break;
        }
        case 5: Recompute(); break;
        default: break;
        }
    });
}

void TfmFlatEdit::RowEditAction(TFlatList list, int tag)
{
    // Edit on an empty list does nothing; Add opens the row window with key 0.
    if (tag == 1 && List(list).Rows->IsEmpty()) return;
    std::int64_t key = tag == 1 ? CurrentKey(list) : 0;
    const bool distances = list == TFlatList::flMarks || list == TFlatList::flPoints;
    // Owner kind 1 for the distance lists matches the Owner_Kind = 1 filter in their queries.
    TRowContext context {con_, conSpr_, tpType_, flatId_, distances ? 1 : 0, {}};
    const auto& points = editors_.Derived.PointNumbers;
    // Map point numbers are offered only when both the point provider and the map are present.
    if (distances && points && Map) context.MapPoints = points(*Map, PremisesOwnerNumber(oksId_, flatId_));
    if (RunRowEdit(Handle(), EditorOf(list), context, key, WinScale)) OpenList(list, key);
}

// The distances of a car-parking space made anew from its contours and marks on the map.
void TfmFlatEdit::Recompute()
{
    const auto& derived = editors_.Derived;
    // Both calculators must be installed; marks are remade before points, and then both lists are
    // reopened.
    if (!Installed(Handle(), derived.CharacterPointDistances && derived.SpecificMarkDistances,
                   std::string(kNoMapData) + "расстояния машино-места."))
        return;
    if (!Map) throw TError("Расстояния не вычислены: карта проекта недоступна.");
    if (!Ask(Handle(), "Ранее внесенные сведения будут удалены с созданы автоматически.\r\nСоздать?")) return;
    // PremisesOwnerNumber is the same number Save checks before committing.
    const std::int64_t owner = PremisesOwnerNumber(oksId_, flatId_);
    derived.SpecificMarkDistances(*Map, con_, owner, flatId_);
    derived.CharacterPointDistances(*Map, con_, owner, flatId_);
    OpenList(TFlatList::flMarks);
    OpenList(TFlatList::flPoints);
}

// ---- the entry -----------------------------------------------------------------------------------

bool RunFlatEdit(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref, int tpType,
                 int appType, std::int64_t oksId, std::int64_t& flatId, int winScale, const TFlatEditors& editors)
{
    // flatId is passed in and written back: after a new premises is created and the window is
    // closed with Close, the call returns false but flatId still receives the new key.
    TfmFlatEdit window(prj, ref, tpType, appType, oksId, flatId, editors);
    window.Owner = owner;
    window.WinScale = winScale;
    window.Map = mi;
    const bool saved = window.ShowModal() == ui::TModalResult::mrOK;
    if (window.IsEdit()) flatId = window.FlatID();
    return saved;
}

} // namespace vardel
