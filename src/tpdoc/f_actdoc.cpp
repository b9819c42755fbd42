// The window of the survey act: the act's data and documents kept in the project, and the build of the act,
// after which the document is shown.
#include "tpdoc/f_actdoc.h"

#include "common/f_progress.h"
#include "common/u_gridsource.h"
#include "common/u_messages.h"
#include "common/u_rowtexts.h"
#include "common/u_windowkit.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/StdControls.h"
#include "reports/u_output.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vardel::tpdoc {

namespace fs = std::filesystem;

namespace {

// Edits the single row of Акт_обследования and its list of title documents in the project
// database, then builds the survey act; kTarget is the file name the shown document is kept under
// in the project folder. FormShow opens the reference and project connections, creates the act row
// if there is none, fills the controls and opens the document list. Each control's OnChange writes
// its column through WriteAct, which leaves the row in edit until PostPending posts it on close or
// on Создать. The document buttons reach DocAction by tag, which uses the installed row editor or
// stock picker, and rows it adds are numbered at the end of the list. bbOkClick posts the row,
// builds into a temporary folder with BuildSurveyAct and shows the result.
constexpr const char* kTarget = "_Акт обследования.xml";
constexpr const char* kActTable = "Акт_обследования";
constexpr const char* kDocsTable = "Акт_обследования_документы";
constexpr const char* kStockDocs = "Перечень_документов";
constexpr const char* kStockConclusions = "Заключения_КИ";

constexpr const char* kNoRowEditor = "Редактор записей справочника не установлен.";
constexpr const char* kNoPicker = "Выбор из справочника не установлен.";

// The tags 0 to 5 are the cases DocAction switches on. The vector is a function-local static, so
// the reference it returns stays valid after the call.
const std::vector<TListButton>& DocButtons()
{
    static const std::vector<TListButton> buttons {
        {0, "sbDocAdd", "Добавить"},  {1, "sbDocEdit", "Изменить"}, {2, "sbDocDel", "Удалить"},
        {3, "sbDocUp", "Выше"},       {4, "sbDocDown", "Ниже"},     {5, "sbDocSpr", "Выбрать из перечня документов"},
    };
    return buttons;
}

// Each column is a field name, a caption and a width. The vector is static for the same reason as
// DocButtons.
const std::vector<ui::TGrid::TColumn>& DocColumns()
{
    static const std::vector<ui::TGrid::TColumn> columns {
        {"Nn", "№", 30},       {"Наименование", "Наименование", 250}, {"Серия", "Серия", 60},
        {"Номер", "Номер", 90}, {"Дата_выдачи", "Дата", 80},          {"Изображение_название", "Образ", 70},
    };
    return columns;
}

// The choices of Акт_обследования.Права_в_ЕГРН, in the order of its codes.
constexpr const char* kRights[] = {"Зарегистрированы", "Не зарегистрированы"};

// Walks the dataset from first to last and collects the IDs in the dataset's order. It leaves the
// cursor at Eof, so callers that need a current row must locate it again afterwards.
std::vector<std::int64_t> Keys(db::TDataset& rows)
{
    std::vector<std::int64_t> keys;
    for (rows.First(); !rows.Eof(); rows.Next()) keys.push_back(rows.FieldByName("ID").AsInteger());
    return keys;
}

} // namespace

bool BuildSurveyAct(TMapInfo& mi, db::TDatabase& con, const TCfgBase& cfg, const std::string& appPath,
                    const fs::path& folder, ui::TWindowHandle owner)
{
    // The messages object is kept until the function returns, so its scope covers the whole build.
    const TBuildMessages messages(mi, "Создание акта обследования...");
    TReport report(mi, con, cfg, appPath, folder, true);
    // The progress window counts a single step, the act.
    report.PBMaxTotal = 1;
    report.PBHandle = ProgressOpen(owner, true, "Создание акта обследования", 0, 0, 0, report.PBMaxTotal, false);
    report.ActObsled();
    ProgressClose(report.PBHandle, "\r\nСоздание закончено.", false);
    return !report.IsCancel;   // the builder saves the document as it goes, then the time is told
}

// ---- the window ------------------------------------------------------------------------------------------

TfmActDoc::TfmActDoc(TInfoEditors editors) : TDialogWindow("fmActDoc", "Акт обследования"), editors_(std::move(editors))
{
    Resizable = false;
    Bounds = {0, 0, 640, 470};
    auto& pages = Add<ui::TPageControl>("pcMain");
    auto& main = pages.AddPage("tsMain", " Основные сведения");
    auto& docs = pages.AddPage("tsDocs", "Правоустанавливающие документы");

    main.Add<ui::TLabel>("llDate", "Дата подготовки акта");
    // Every change of the date, the memo, the edit and the combo goes through WriteAct, which
    // writes nothing while LoadAct fills the controls.
    main.Add<ui::TDateEdit>("dtDate").OnChange = [this] {
        WriteAct("Дата", StoredDate(Get<ui::TDateEdit>("dtDate").Date()));
    };
    main.Add<ui::TLabel>("llConclusion", "Заключение кадастрового инженера");
    auto& pick = main.Add<ui::TButton>("sbConclusionSpr", "...");
    pick.Hint = "Выбрать заключение из справочника";
    pick.OnClick = [this] { sbConclusionSprClick(); };
    main.Add<ui::TMemo>("mmConclusion").OnChange = [this] {
        WriteAct("Заключение_КИ", TextOrNull(Get<ui::TMemo>("mmConclusion").Text()));
    };
    main.Add<ui::TLabel>("llDateDel", "Дата (год) прекращения существования объекта");
    main.Add<ui::TEdit>("edDateDel").OnChange = [this] {
        WriteAct("Дата_снятия", TextOrNull(Get<ui::TEdit>("edDateDel").Text()));
    };
    main.Add<ui::TLabel>("llRights", "Права в ЕГРН");
    auto& rights = main.Add<ui::TComboBox>("cbRights");
    // Items are added in the order of kRights, so an item index equals the stored code.
    for (const char* item : kRights) rights.AddItem(item);
    rights.OnChange = [this] {
        const int index = Get<ui::TComboBox>("cbRights").ItemIndex();
        // An index of -1 means nothing is chosen, and then the column keeps its stored value.
        if (index >= 0) WriteAct("Права_в_ЕГРН", db::TValue(index));
    };

    // The name callback gives each button its Name, and a click passes the button's tag to
    // DocAction.
    AddListControls(docs, "grDocs", DocColumns(), DocButtons(), 8, 340,
                    [](const TListButton& button) { return std::string(button.Name); },
                    [this](int tag) { DocAction(tag); });

    auto& ok = Add<ui::TButton>("bbOk", "Создать");
    ok.Default = true;
    ok.OnClick = [this] { bbOkClick(); };
    Add<ui::TButton>("bbCancel", "Закрыть", ui::TModalResult::mrCancel).Cancel = true;

    PlaceControls(*this, {
        {"pcMain", {8, 8, 616, 380}},
        {"llDate", {8, 12, 200, 16}},           {"dtDate", {216, 8, 110, 21}},
        {"llConclusion", {8, 44, 300, 16}},     {"sbConclusionSpr", {572, 38, 28, 25}},
        {"mmConclusion", {8, 66, 592, 210}},
        {"llDateDel", {8, 292, 330, 16}},       {"edDateDel", {344, 288, 120, 21}},
        {"llRights", {8, 324, 200, 16}},        {"cbRights", {216, 320, 200, 21}},
        {"grDocs", {8, 38, 592, 310}},
        {"bbOk", {448, 400, 84, 25}},           {"bbCancel", {540, 400, 84, 25}},
    });
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

TfmActDoc::~TfmActDoc() = default;

void TfmActDoc::FormShow()
{
    // The whole open runs under Guarded, so a failure part way can leave later members unset.
    // WriteAct, DocAction, sbConclusionSprClick and bbOkClick test those pointers before using
    // them.
    Guarded(Handle(), [&] {
        conSpr_ = std::make_unique<db::TDatabase>(ConnectionString(AppPath, kRefDatabase));
        con_ = std::make_unique<db::TDatabase>(ConnectionString(PrjPath, kPrjDatabase));
        // The rows are ordered by ID, so First lands on the lowest ID if the table holds more than
        // one row.
        act_ = std::make_unique<db::TDataset>(*con_, std::string("Select * From ") + kActTable + " Order By ID");
        if (act_->IsEmpty()) {
            // the act is one row of the project, made the first time the window opens
            act_->Insert();
            // A new row starts with code 0, the first item of kRights.
            act_->FieldByName("Права_в_ЕГРН").SetValue(db::TValue(0));
            act_->Post();
        }
        // After Post the cursor is moved back to the first row, which LoadAct then reads.
        act_->First();
        LoadAct();
        OpenDocs(0);
    });
}

void TfmActDoc::FormClose()
{
    // The pending edit is posted while the datasets still exist. The grid is then unbound before
    // the source it reads is freed, and the source, datasets and connections are released after
    // whatever refers to them.
    Guarded(Handle(), [&] { PostPending(); });
    Get<ui::TGrid>("grDocs").Bind(nullptr);
    docsSource_.reset();
    docs_.reset();
    act_.reset();
    con_.reset();
    conSpr_.reset();
}

void TfmActDoc::LoadAct()
{
    // filling_ makes WriteAct ignore the OnChange events that setting the controls raises, so
    // loading never puts the row in edit.
    filling_ = true;
    Get<ui::TDateEdit>("dtDate").SetDate(FieldDate(act_->FieldByName("Дата")));
    Get<ui::TMemo>("mmConclusion").SetText(act_->FieldByName("Заключение_КИ").AsString());
    Get<ui::TEdit>("edDateDel").SetText(act_->FieldByName("Дата_снятия").AsString());
    const auto& rights = act_->FieldByName("Права_в_ЕГРН");
    // A null or out-of-range code shows no item; for example, a code of 2 with two choices gives
    // -1.
    const std::int64_t code = rights.IsNull() ? -1 : rights.AsInteger();
    Get<ui::TComboBox>("cbRights").SetItemIndex(code >= 0 && code < std::ssize(kRights) ? static_cast<int>(code) : -1);
    filling_ = false;
}

void TfmActDoc::WriteAct(const char* column, const db::TValue& value)
{
    // The check is skipped while loading and before FormShow has opened the act.
    if (filling_ || !act_ || !act_->Active()) return;
    Guarded(Handle(), [&] {
        // Edit is called only from browse, so a run of changes builds up in one edit that stays
        // open until PostPending.
        if (act_->State() == db::TDatasetState::dsBrowse) act_->Edit();
        act_->FieldByName(column).SetValue(value);
    });
}

void TfmActDoc::PostPending()
{
    if (act_ && act_->Active() && act_->State() != db::TDatasetState::dsBrowse) act_->Post();
}

// ---- the documents -----------------------------------------------------------------------------------------

void TfmActDoc::OpenDocs(std::int64_t key)
{
    // The first call creates the dataset and its grid source. Later calls requery the same
    // dataset, so the source keeps pointing at it.
    if (!docs_) {
        docs_ = std::make_unique<db::TDataset>(*con_, std::string("Select * From ") + kDocsTable + " Order By Nn, ID");
        docsSource_ = std::make_unique<TDatasetGridSource>(*docs_);
    } else {
        docs_->Requery();
    }
    // A key of 0 asks for no particular row, and the cursor stays where the requery left it.
    if (key != 0) docs_->Locate("ID", db::TValue(key));
    Get<ui::TGrid>("grDocs").Bind(docsSource_.get());
}

std::int64_t TfmActDoc::CurrentDoc() const
{
    // A result of 0 means no current row, and callers treat it as "nothing selected".
    if (!docs_ || !docs_->Active() || docs_->IsEmpty()) return 0;
    return docs_->FieldByName("ID").AsInteger();
}

void TfmActDoc::NumberNewDocs(const std::vector<std::int64_t>& before)
{
    // Rows whose ID is not in `before` get a fresh Nn from NextNn, one after another in the order
    // Keys lists them. For example, with before {5, 7} and rows {5, 7, 9, 10}, row 9 is numbered
    // first and row 10 next.
    const std::string sql = std::string("Update ") + kDocsTable + " Set Nn = :Nn Where ID = :ID";
    // All the updates run inside one transaction, which is committed after the last one.
    db::TTransaction transaction(*con_);
    for (const std::int64_t key : Keys(*docs_)) {
        if (std::find(before.begin(), before.end(), key) != before.end()) continue;
        // NextNn is asked again for each row after the previous update has run.
        con_->Execute(sql, {{"Nn", db::TValue(NextNn(*con_, kDocsTable))}, {"ID", db::TValue(key)}});
    }
    transaction.Commit();
}

void TfmActDoc::MoveDoc(int step)
{
    const std::int64_t key = CurrentDoc();
    // With no current row, the move does nothing.
    if (key == 0) return;
    // MoveListRow gets every key in list order, the current key and the step: -1 moves the row up
    // and +1 moves it down.
    MoveListRow(*con_, kDocsTable, Keys(*docs_), key, step);
    // The list is reopened with the moved row kept as the current one.
    OpenDocs(key);
}

void TfmActDoc::DocAction(int tag)
{
    // Does nothing until FormShow has opened the project and the list.
    if (!con_ || !docs_) return;
    Guarded(Handle(), [&] {
        switch (tag) {
        case 0:
        case 1: {
            if (!Installed(Handle(), editors_.EditRow, kNoRowEditor)) return;
            // Edit on an empty list does nothing, while Add goes on.
            if (tag == 1 && docs_->IsEmpty()) return;
            const std::int64_t current = CurrentDoc();
            const std::vector<std::int64_t> before = Keys(*docs_);
            // Keys has just left the cursor at Eof, so it is put back on the current row before
            // the editor reads it.
            if (current != 0) docs_->Locate("ID", db::TValue(current));
            // the stock list's row editor: the act's documents have the stock's columns
            const bool saved = editors_.EditRow(Handle(), MI.get(), *conSpr_, kStockDocs, *docs_, tag == 1, WinScale);
            // The key is read after the editor returns, so it names the row the editor left
            // current, either the new one or the edited one.
            const std::int64_t key = CurrentDoc();
            // Only rows added and saved get numbers; an edit keeps its place in the list.
            if (saved && tag == 0) NumberNewDocs(before);
            OpenDocs(key);
            break;
        }
        case 2:
            if (docs_->IsEmpty() || !Ask(Handle(), "Вы действительно хотите удалить выбранную строку?")) return;
            docs_->Delete();
            // After Delete, CurrentDoc returns the row the dataset moved to, and that row stays
            // selected.
            OpenDocs(CurrentDoc());
            break;
        case 3:
        case 4: MoveDoc(tag == 3 ? -1 : 1); break;
        case 5: {
            if (!Installed(Handle(), editors_.PickFromSpr, kNoPicker)) return;
            const std::vector<std::int64_t> before = Keys(*docs_);
            const bool picked =
                editors_.PickFromSpr(
                    Handle(), PickRequestOf(*this, conSpr_.get(), TSprPickMode::pmAppendRows, kStockDocs, *docs_));
            // The list is requeried so that the appended rows are in the dataset before
            // NumberNewDocs compares keys.
            OpenDocs(0);
            if (picked) {
                // the stock's own numbers are not the act's: the copies go to the end of the list
                NumberNewDocs(before);
                // The list is requeried again to read the new numbers, and Last puts the cursor on
                // the end of the list, where the copies now are.
                OpenDocs(0);
                docs_->Last();
            }
            break;
        }
        default: break;
        }
    });
}

void TfmActDoc::sbConclusionSprClick()
{
    if (!act_) return;
    Guarded(Handle(), [&] {
        if (!Installed(Handle(), editors_.PickFromSpr, kNoPicker)) return;
        // The act row is put in edit so the picker can write the chosen field into it.
        if (act_->State() == db::TDatasetState::dsBrowse) act_->Edit();
        TSprPickRequest request =
            PickRequestOf(*this, conSpr_.get(), TSprPickMode::pmFieldsByName, kStockConclusions, *act_);
        // Only the conclusion column is taken from the reference book.
        request.Fields = {"Заключение_КИ"};
        // what was typed before stays in the row whether a text is picked or not
        if (!editors_.PickFromSpr(Handle(), request)) return;
        // A picked text is posted at once, and LoadAct shows it in the memo without raising
        // writes.
        act_->Post();
        LoadAct();
    });
}

void TfmActDoc::bbOkClick()
{
    if (!con_) return;
    // a row that cannot be written is said and nothing is built from what the project does not hold
    bool posted = false;
    // posted is set only when PostPending returns without an exception, since Guarded is where a
    // failure ends.
    Guarded(Handle(), [&] {
        PostPending();
        posted = true;
    });
    if (!posted) return;
    // The build writes into a temporary folder, and ShowDocument then reads kReportFile from it.
    os::TTempFolder folder {"vardel-doc"};
    // The document is shown after the build whether or not the build ran to its end.
    BuildSurveyAct(*MI, *con_, CfgBase, AppPath, folder.Path(), Handle());
    // lastDocument_ changes only when ShowDocument returns files; otherwise the previous value
    // stays.
    if (const auto files = ShowDocument(Handle(), folder.Path() / kReportFile, fs::path(PrjPath) / kTarget))
        lastDocument_ = files->Docx;
}

std::optional<fs::path> RunActDocDialog(std::shared_ptr<mapengine::IMapInfoApp> mapInfo, ui::TWindowHandle parent,
                                        const std::string& appPath, const std::string& prjPath,
                                        const TInfoEditors& editors)
{
    // result stays nullopt unless the second callback runs.
    std::optional<fs::path> result;
    TFrameSteps steps;
    // The first callback makes the window with the given editors, and the second copies the
    // window's LastDocument into result.
    RunDialogFrame(parent, std::move(mapInfo), appPath, prjPath, steps,
                   [&] { return std::make_unique<TfmActDoc>(editors); },
                   [&](TDialogWindow& window) { result = static_cast<TfmActDoc&>(window).LastDocument(); });
    return result;
}

} // namespace vardel::tpdoc
