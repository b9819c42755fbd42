/*
 * Implements the object editor window. The constructor and the Build* methods lay out a column of
 * page buttons, a page control and every list with its buttons; FormShow fills the lookups, opens
 * or inserts the OKS row and its Culturals row, and opens the lists. The edits and combos write
 * into the open OKS or Culturals row while `filling_` is false, and those rows are posted only by
 * Save. List buttons go through ListButton to one action per list; those actions write the child
 * tables at once and reopen the list. For a new object, Save posts the row, takes its key and
 * keeps the window open so its lists can be filled; RunOksInfo shows the window modally and
 * reports the key back.
 */
#include "objects/f_oksinfo.h"

#include "common/u_config.h"
#include "common/u_gridsource.h"
#include "common/u_lookups.h"
#include "common/u_messages.h"
#include "common/u_windowkit.h"
#include "common/u_ownernumber.h"
#include "common/u_rowtexts.h"
#include "common/u_viewfiles.h"
#include "info/u_oksops.h"
#include "objects/f_rowedit.h"
#include "objects/u_listrows.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/StdControls.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

namespace vardel {

namespace {

// A list of the window: its statement takes the object's key as :ID.
using TOksListSpec = TListSpec<TOksList>;
// Child lists are ordered by Nn and then ID. The argument is pasted between string literals, so it
// must itself be a string literal.
#define OKS_CHILD(table) "Select * From " table " Where OKS_ID = :ID Order By Nn, ID"
// Image lists are ordered by ID alone.
#define OKS_IMAGES(table) "Select * From " table " Where OKS_ID = :ID Order By ID"

// The function-local statics are built once, on the first call. Each entry gives the list, its
// grid name, its table, its statement taking :ID, its buttons (tag, control name, caption) and its
// grid columns. The button tags are the action codes that ListButton dispatches.
const std::vector<TOksListSpec>& ListSpecs()
{
    // Shared by the parcel list and the previous-number list.
    static const std::vector<ui::TGrid::TColumn> numberColumns {{"Nn", "№", 30},
                                                                {"Cadastral_Number", "Кадастровый номер", 200}};
    static const std::vector<ui::TGrid::TColumn> imageColumns {{"File_Name", "Файл", 300}, {"File_Kind", "Тип", 50}};
    // OpenLists and FormClose walk the lists in this order. The three image lists get empty button
    // sets because BuildListPage gives them common buttons of their own. The constructor finds
    // those three lists by adding 0–2 to olImagesGeo, so the enum must keep them adjacent and in
    // this order. In the Flats statement, Map_ID is OKS_ID*1000+ID: for object 7 and premises 12
    // it is 7012.
    static const std::vector<TOksListSpec> specs {
        {TOksList::olKeyPars, "grKeyPars", "OKSKeyParameters", OKS_CHILD("OKSKeyParameters"),
         {{0, "sbKeyAdd", "Добавить"}, {2, "sbKeyDel", "Удалить"}, {5, "sbKeyInacc", "dP"}},
         {{"KeyType", "Тип", 40}, {"KeyValue", "Значение", 90}, {"KeyInaccuracy", "Погрешность", 90}}},
        {TOksList::olLocations, "grLocations", "OKSLocations",
         "Select o.ID, o.Nn, o.OKS_ID, o.Location_ID From OKSLocations o Where o.OKS_ID = :ID Order By o.Nn, o.ID",
         {{0, "sbLocAdd", "Добавить"}, {1, "sbLocEdit", "Изменить"}, {2, "sbLocDel", "Удалить"}},
         {{"Nn", "№", 30}, {"Location_ID", "Адрес", 60}}},
        {TOksList::olBlocks, "grBlocks", "OKSBlocks", OKS_CHILD("OKSBlocks"),
         {{0, "sbBlockAdd", "Добавить"}, {2, "sbBlockDel", "Удалить"}, {6, "sbBlockMap", "С карты"}},
         {{"Nn", "№", 30}, {"Cadastral_Block", "Кадастровый квартал", 200}}},
        {TOksList::olOldNums, "grOldNums", "OKSOldNumbers", OKS_CHILD("OKSOldNumbers"),
         {{0, "sbOldNumAdd", "Добавить"}, {1, "sbOldNumEdit", "Изменить"}, {2, "sbOldNumDel", "Удалить"}},
         {{"Kind", "Вид", 40}, {"Number", "Номер", 200}, {"Number_Date", "Дата", 90}}},
        {TOksList::olParcels, "grParcels", "OKSParcels", OKS_CHILD("OKSParcels"),
         {{0, "sbParcelAdd", "Добавить"},
          {2, "sbParcelDel", "Удалить"},
          {5, "sbParcelPaste", "Вставить из буфера обмена"},
          {6, "sbParcelMap", "С карты"}},
         numberColumns},
        {TOksList::olPrevNums, "grPrevNums", "OKSPrevNumbers", OKS_CHILD("OKSPrevNumbers"),
         {{0, "sbPrevNumAdd", "Добавить"}, {2, "sbPrevNumDel", "Удалить"}}, numberColumns},
        {TOksList::olWalls, "grWalls", "OKSWalls",
         "Select w.ID, w.OKS_ID, w.Wall, w.DifferentWall, d.Content As WallName From OKSWalls w Left Join "
         "d_OKSWalls d On w.Wall = d.ID Where w.OKS_ID = :ID Order By w.Wall",
         {{0, "sbWallAdd", "Добавить"}, {2, "sbWallDel", "Удалить"}},
         {{"WallName", "Материал", 300}, {"DifferentWall", "Иной материал", 200}}},
        {TOksList::olUses, "grUses", "OKSObjectPermittedUses",
         "Select * From OKSObjectPermittedUses Where OKS_ID = :ID Order By ID",
         {{0, "sbUseAdd", "Добавить"}, {1, "sbUseEdit", "Изменить"}, {2, "sbUseDel", "Удалить"}},
         {{"ObjectPermittedUse", "Вид разрешенного использования", 400}}},
        {TOksList::olImagesGeo, "grGeo", "SchemeGeodesicPlotting", OKS_IMAGES("SchemeGeodesicPlotting"), {},
         imageColumns},
        {TOksList::olImagesScm, "grScm", "SchemeDisposition", OKS_IMAGES("SchemeDisposition"), {}, imageColumns},
        {TOksList::olImagesDrw, "grDrw", "DiagramContour", OKS_IMAGES("DiagramContour"), {}, imageColumns},
        {TOksList::olPositions, "grOKSPos", "OKSPositionInObject",
         "Select o.ID, o.Nn, o.OKS_ID, o.NumberOnPlan, o.Plan_ID, p.Description & \"_\" & p.ID As PlanName, "
         "p.Level_Name & \" \" & p.Level_Number As LevelName From OKSPositionInObject o Left Join Plans p On "
         "o.Plan_ID = p.ID Where o.OKS_ID = :ID Order By o.Nn, o.ID",
         {{0, "sbPosAdd", "Добавить"}, {1, "sbPosEdit", "Изменить"}, {2, "sbPosDel", "Удалить"}},
         {{"NumberOnPlan", "Номер на плане", 120}, {"PlanName", "План", 250}, {"LevelName", "Этаж", 150}}},
        {TOksList::olParts, "grParts", "OKSSub",
         "Select s.*, iif(Kind = 0, \"Образуемая часть здания\", \"Изменяемая часть здания\") As KindName From "
         "OKSSub s Where OKS_ID = :ID Order By Nn, ID",
         {{0, "sbPartAdd", "Добавить"}, {1, "sbPartEdit", "Изменить"}, {2, "sbPartDel", "Удалить"}},
         {{"Nn", "№", 30}, {"KindName", "Вид", 200}, {"Number", "Номер", 150}, {"Parameter_Value", "Площадь", 90}}},
        {TOksList::olFlats, "grFlats", "Flats",
         "Select ID, Nn, OKS_ID, OKS_ID * 1000 + ID As Map_ID, \"Помещение - \" & Nn & iif(Ass_Flat = "
         "\"206002000000\", \", жилое\", \", нежилое\") As FlatName From Flats Where OKS_ID = :ID Order By Nn, ID",
         {{0, "sbFlatAdd", "Добавить"}, {1, "sbFlatEdit", "Изменить"}, {2, "sbFlatDel", "Удалить"},
          {5, "sbFlatCopy", "Копировать"}},
         {{"FlatName", "Помещение", 300}, {"Map_ID", "Номер на карте", 100}}},
        {TOksList::olMarks, "grSM", "SpecificMarkDistances",
         "Select * From SpecificMarkDistances Where OKS_ID = :ID and Owner_Kind = 0 Order By Nn, ID",
         {{0, "sbSMAdd", "Добавить"},
          {1, "sbSMEdit", "Изменить"},
          {2, "sbSMDel", "Удалить"},
          {3, "sbSMUp", "Вверх"},
          {4, "sbSMDown", "Вниз"},
          {5, "sbDistMap", "Создать автоматически"}},
         {{"NumberMark", "Марка", 60}, {"NumberPoint", "Точка", 60}, {"Distance", "Расстояние", 90}}},
        {TOksList::olPoints, "grCP", "CharacterPointDistances",
         "Select * From CharacterPointDistances Where OKS_ID = :ID and Owner_Kind = 0 Order By Nn, ID",
         {{0, "sbCPAdd", "Добавить"},
          {1, "sbCPEdit", "Изменить"},
          {2, "sbCPDel", "Удалить"},
          {3, "sbCPUp", "Вверх"},
          {4, "sbCPDown", "Вниз"}},
         {{"NumberPoint1", "Точка 1", 60}, {"NumberPoint2", "Точка 2", 60}, {"Distance", "Расстояние", 90}}},
        {TOksList::olComposite, "grIncObj", "CompositeConstruction",
         "Select c.*, (Select KeyValue From CompositeConstruction_KeyParameters k Where k.ID = (Select Min(ID) From "
         "CompositeConstruction_KeyParameters m Where m.Cc_ID = c.ID)) As KeyValue From CompositeConstruction c "
         "Where c.OKS_ID = :ID Order By c.Nn, c.ID",
         {{0, "sbIncObjAdd", "Добавить"}, {1, "sbIncObjEdit", "Изменить"}, {2, "sbIncObjDel", "Удалить"}},
         {{"Nn", "№", 30}, {"ObjectName", "Наименование", 300}, {"KeyValue", "Характеристика", 100}}},
    };
    return specs;
}

// Looks the list up in the table above through SpecOf.
const TOksListSpec& Spec(TOksList list) { return SpecOf(ListSpecs(), list); }

// The controls of the main page that edit one column of the object row as text.
struct TObjectEdit {
    // The control name. BuildMainPage derives the label name from it by replacing its first two
    // characters with "ll".
    const char* Name;
    const char* Column;
    // The caption shown beside the edit, which is also passed to edits_.Bind.
    const char* Label;
    // The panel that holds the edit. nullptr places the edit directly on the page, on a row shared
    // with a combo.
    const char* Panel;
};
// Entries with the same Panel must be adjacent: BuildMainPage starts a new panel whenever Panel
// changes, so a repeated name later in the table would create a second panel. edFlatCadNum and
// edCPCadNum both edit Cadastral_Number_Flat, and LoadObject fills both from it.
constexpr TObjectEdit kObjectEdits[] = {
    {"edCadNum", "Cadastral_Number", "Кадастровый номер", nullptr},
    {"edAssComplex", "Ass_UnifiedComplex", "Назначение", nullptr},
    {"edYearUsed", "Year_Used", "Год ввода в эксплуатацию", "pnYears"},
    {"edYearBuilt", "Year_Built", "Год завершения строительства", "pnYears"},
    {"edLevels", "Levels", "Количество этажей", "pnYears"},
    {"edLevelsUg", "Levels_ug", "в том числе подземных", "pnYears"},
    {"edCentury", "Century_Period", "Век (период) постройки", "pnYears"},
    {"edFormula", "Formula", "Формула расчета погрешности (Mt), м", "pnAccuracy"},
    {"edH1", "H1", "H1", "pnAccuracy"},
    {"edH2", "H2", "H2", "pnAccuracy"},
    {"edReadiness", "Readiness", "Степень готовности, %", "pnReadiness"},
    {"edFlatCadNum", "Cadastral_Number_Flat", "Кадастровый номер помещения", "pnFlat"},
    {"edFlatCadOks", "Cadastral_Number_OKS", "Кадастровый номер здания", "pnFlat"},
    {"edCPCadNum", "Cadastral_Number_Flat", "Кадастровый номер машино-места", "pnCarPlace"},
    {"edCPCadOks", "Cadastral_Number_OKS", "Кадастровый номер здания", "pnCarPlace"},
    {"edWater", "WaterObjectName", "Водный объект", "pnWater"},
};

// The question PlainDelete asks before deleting one row.
constexpr const char* kAskDeleteRow = "Вы действительно хотите удалить выбранную строку?";
// A row of the main page's panels, and where the panels begin.
constexpr int kRowHeight = 26;
// The first panel starts below the four fixed rows at 8, 36, 64 and 92; 92 + 28 = 120, plus a
// 4-pixel gap.
constexpr int kPanelsTop = 124;
// The order in which ArrangeMainPage stacks the panels. Only panels named here are moved, so it
// has to cover every panel named in kObjectEdits.
constexpr const char* kKindPanels[] = {"pnYears", "pnAccuracy", "pnReadiness", "pnFlat", "pnCarPlace", "pnWater"};

// The lists whose rows a small row window edits, and what a deleted row takes with it.
struct TListEditor {
    // The list whose add and edit buttons open the row window.
    TOksList List;
    // The row window RunRowEdit opens for this list.
    TRowEditor Editor;
    // When set, deleting a row goes through DeleteOksChild with this kind instead of a plain row
    // delete.
    std::optional<TOksChild> Child;
};
// Lists not named here are not handled by RowEditAction, which returns on them.
const TListEditor kListEditors[] = {
    {TOksList::olOldNums, TRowEditor::reOldNumber, std::nullopt},
    {TOksList::olUses, TRowEditor::rePermittedUse, std::nullopt},
    {TOksList::olPositions, TRowEditor::rePosition, std::nullopt},
    {TOksList::olParts, TRowEditor::rePart, TOksChild::ocPart},
    {TOksList::olComposite, TRowEditor::reComposite, TOksChild::ocComposite},
    {TOksList::olMarks, TRowEditor::reMarkDistance, std::nullopt},
    {TOksList::olPoints, TRowEditor::rePointDistance, std::nullopt},
};

// A linear scan of kListEditors; nullptr when the list has no row window.
const TListEditor* EditorOf(TOksList list)
{
    for (const auto& editor : kListEditors)
        if (editor.List == list) return &editor;
    return nullptr;
}
// The wall code that enables the free-text wall edit. It is also the only code whose text
// WallAction stores in DifferentWall.
constexpr const char* kOtherWall = "061001999000";
constexpr const char* kNoPremisesEditor = "Редактор помещений не установлен.";
constexpr const char* kNoDocumentEditor = "Редактор документов не установлен.";
// The prefix of the messages shown when a map computation is missing; each caller appends what was
// not computed.
constexpr const char* kNoMapData = "Расчет по карте не установлен: ";

// The heritage document as the page shows it: name, series, number and date.
std::string DocumentCaption(db::TDatabase& prj, const std::string& id)
{
    // The id is trimmed and parsed as an integer, and text that is not a number becomes key 0.
    const auto rows = QueryRows(prj, "Select NameDoc, Series, Number, DateDoc From Documents Where ID = :ID",
                                {{"ID", db::TValue(os::ParseNumber<std::int64_t>(os::TrimView(id)).value_or(0))}});
    // No matching document gives an empty caption.
    if (rows.empty()) return {};
    std::string text;
    // Non-empty columns are joined with single spaces and empty ones are skipped. For example,
    // "Решение", "", "12" and "" give "Решение 12".
    for (const auto& part : rows[0])
        if (!part.empty()) text += (text.empty() ? "" : " ") + part;
    return text;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------------

TfmOksInfo::TfmOksInfo(db::TDatabase& prj, db::TDatabase& ref, int tpType, int appType, std::int64_t oksId,
                       TObjectEditors editors)
    : TDialogWindow("fmOksInfo", "Сведения об объекте недвижимости"), con_(prj), conSpr_(ref), tpType_(tpType),
      appType_(appType), oksId_(oksId), isEdit_(oksId > 0), editors_(std::move(editors)),
      edits_([this] { return qOks_.get(); }, filling_,
             [this](const std::string& column, const db::TValue& value) { WriteObject(column, value); })
{
    // A fixed client area; the page buttons sit at the left and the page control at x = 260.
    Bounds = {0, 0, 1030, 640};
    int top = 8;
    // One button per page caption. Its Tag is the page index, and buttons are spaced 44 pixels
    // apart to leave room for two-line captions.
    for (size_t tag = 0; tag < PageCaptions().size(); ++tag) {
        // long captions take two lines
        auto& button = AddAt<ui::TButton>(*this, PageButton(static_cast<int>(tag)), {4, top, 250, 40},
                                          PageCaptions()[tag]);
        button.Tag = static_cast<int>(tag);
        button.OnClick = [this, tag] { ShowPage(static_cast<int>(tag)); };
        top += 44;
    }
    // Pages are created in caption order, so page[i] matches button i. The code below uses page[0]
    // to page[12], so PageCaptions must have at least 13 entries.
    auto& pages = AddAt<ui::TPageControl>(*this, "pcMain", {260, 4, 760, 580});
    std::vector<ui::TPage*> page;
    for (size_t tag = 0; tag < PageCaptions().size(); ++tag)
        page.push_back(&pages.AddPage("ts" + std::to_string(tag), PageCaptions()[tag]));
    BuildMainPage(*page[0]);
    BuildListPage(*page[1], TOksList::olBlocks, 8, 500);
    // The edit beside the list holds the number the add button of NumbersAction inserts; the same
    // holds for edParcel and edPrevNum.
    AddAt<ui::TEdit>(*page[1], "edBlock", {300, 8, 200, 21});
    BuildListPage(*page[2], TOksList::olOldNums, 8, 500);
    BuildListPage(*page[3], TOksList::olParcels, 8, 500);
    AddAt<ui::TEdit>(*page[3], "edParcel", {300, 8, 200, 21});
    BuildListPage(*page[4], TOksList::olPrevNums, 8, 500);
    AddAt<ui::TEdit>(*page[4], "edPrevNum", {300, 8, 200, 21});
    BuildWallsPage(*page[5]);
    BuildListPage(*page[6], TOksList::olUses, 8, 500);
    BuildHeritagePage(*page[7]);
    const char* imageTitles[] = {"Образы схемы геодезических построений", "Образы схемы расположения",
                                 "Образы чертежа объекта недвижимости"};
    auto& images = AddAt<ui::TPanel>(*page[8], "pnImages", {0, 0, 750, 410});
    for (int i = 0; i < 3; ++i) {
        // The group box name is "gb" plus the grid name; olImagesGeo's grid "grGeo" gives
        // "gbgrGeo". Boxes are spaced 134 pixels apart.
        auto& box = AddAt<ui::TGroupBox>(images, std::string("gb") + Spec(TOksList(int(TOksList::olImagesGeo) + i)).Grid,
                                         {8, 8 + i * 134, 730, 130});
        box.Caption = imageTitles[i];
        BuildListPage(box, TOksList(static_cast<int>(TOksList::olImagesGeo) + i), 20, 104);
    }
    // Placed below the three image boxes (8 + 3·134 = 410, plus 4).
    auto& plans = AddAt<ui::TGroupBox>(*page[8], "pnPlans", {8, 414, 730, 150});
    plans.Caption = "Расположение в пределах объекта капитального строительства (номера на планах)";
    BuildListPage(plans, TOksList::olPositions, 20, 124);
    BuildListPage(*page[9], TOksList::olParts, 8, 500);
    BuildListPage(*page[10], TOksList::olFlats, 8, 500);
    BuildListPage(*page[11], TOksList::olMarks, 8, 250);
    // Two lists share the page, one above the other: the first at 8 and the second at 8 + 250 +
    // 12.
    BuildListPage(*page[11], TOksList::olPoints, 270, 250);
    BuildListPage(*page[12], TOksList::olComposite, 8, 500);

    // Guarded turns a thrown TError into a message instead of letting it leave the click handler.
    AddAt<ui::TButton>(*this, "sbContours", {8, 600, 240, 25}, "Контуры из каталога координат...").OnClick = [this] {
        Guarded(Handle(), [this] { sbContoursClick(); });
    };
    // The first caption is for a new object; ApplyRules renames it once the window edits a stored
    // row.
    auto& ok = AddAt<ui::TButton>(*this, "bbOK", {850, 600, 84, 25}, "Создать");
    ok.OnClick = [this] { Save(); };
    // Cancel = true lets the Escape key close the window with mrCancel.
    AddAt<ui::TButton>(*this, "bbClose", {940, 600, 84, 25}, "Закрыть", ui::TModalResult::mrCancel).Cancel = true;
    // The lookups and rows are loaded on show, after RunOksInfo has set Map, WinScale and the
    // paths.
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

TfmOksInfo::~TfmOksInfo() = default;

// The object's contours from the engineer's survey catalogue: they replace its contours on the map.
void TfmOksInfo::sbContoursClick()
{
    // The checks run in order: the computation must be installed, the object must have a key (a
    // new one has key 0 until Save), and the map must exist. Only then does the file dialog open.
    if (!Installed(Handle(), editors_.Derived.LoadContours, std::string(kNoMapData) + "контуры из каталога координат."))
        return;
    if (oksId_ == 0) throw TError("Контуры не загружены: сначала создайте объект (кнопка \"Создать\").");
    if (!Map) throw TError("Контуры не загружены: карта проекта недоступна.");
    ui::TFileDialog dialog;
    dialog.Title = "Каталог координат";
    dialog.Filter = "Каталоги координат (*.txt, *.csv, *.mif, *.dxf)|*.txt;*.csv;*.mif;*.dxf|Все файлы|*.*";
    const auto file = ui::Ui().OpenFile(Handle(), dialog);
    // A cancelled dialog does nothing.
    if (!file) return;
    // The computation returns how many contours it loaded, and that count is shown to the user.
    const int count = editors_.Derived.LoadContours(*Map, con_, oksId_, *file);
    ShowMessage(Handle(), "Контуров загружено из каталога: " + std::to_string(count) + ".", kCaptionInfo);
}

void TfmOksInfo::BuildMainPage(ui::TPage& page)
{
    AddLabel(page, "llKind", "Вид объекта", {4, 12, 126, 16});
    // The kind combo drives KindChanged, which rewrites the state, the key parameter types and the
    // visible controls.
    AddAt<ui::TComboBox>(page, "cbKind", {132, 8, 300, 21}).OnChange = [this] { KindChanged(); };
    AddLabel(page, "llState", "Статус", {440, 12, 60, 16});
    auto& state = AddAt<ui::TComboBox>(page, "cbState", {500, 8, 200, 21});
    for (const auto& item : OksStates()) state.AddItem(item);
    state.OnChange = [this] { StateChanged(); };
    AddLabel(page, "llMethod", "Способ образования", {4, 40, 126, 16});
    // SelectedData(0) writes 0 when no item is selected.
    AddAt<ui::TComboBox>(page, "cbMethod", {132, 36, 560, 21}).OnChange = [this] {
        if (!filling_) WriteObject("Method", db::TValue(Get<ui::TComboBox>("cbMethod").SelectedData(0)));
    };
    AddLabel(page, "llCadNum", "Кадастровый номер", {4, 40, 126, 16});
    AddLabel(page, "llName", "Наименование", {4, 68, 126, 16});
    auto& name = AddAt<ui::TComboBox>(page, "cbName", {132, 64, 560, 21}, false);
    name.AddItem("Объект индивидуального жилищного строительства");
    name.OnChange = [this] {
        if (!filling_) WriteObject("OKS_Name", TextOrNull(Get<ui::TComboBox>("cbName").Text()));
    };
    AddLabel(page, "llAss", "Назначение", {4, 96, 126, 16});
    // purposeCodes_[0] runs parallel to the combo's items; SelectedCode maps the chosen item to
    // its code, and an empty code is stored as NULL through TextOrNull.
    AddAt<ui::TComboBox>(page, "cbAssBuilding", {132, 92, 560, 21}).OnChange = [this] {
        if (!filling_)
            WriteObject("Ass_Code", TextOrNull(SelectedCode(purposeCodes_[0], Get<ui::TComboBox>("cbAssBuilding"))));
    };
    AddAt<ui::TComboBox>(page, "cbAssConstruction", {132, 92, 560, 21}, false).OnChange = [this] {
        if (!filling_) WriteObject("Ass_Name", TextOrNull(Get<ui::TComboBox>("cbAssConstruction").Text()));
    };
    AddAt<ui::TComboBox>(page, "cbAssPrj", {132, 92, 560, 21}, false).OnChange = [this] {
        if (!filling_) WriteObject("Ass_Prj", TextOrNull(Get<ui::TComboBox>("cbAssPrj").Text()));
    };
    // The premises purpose is part of Facts, so changing it reapplies the rules as well as writing
    // the column.
    AddAt<ui::TComboBox>(page, "cbAssFlat", {132, 92, 560, 21}).OnChange = [this] {
        if (filling_) return;
        WriteObject("Ass_Flat", TextOrNull(SelectedCode(purposeCodes_[1], Get<ui::TComboBox>("cbAssFlat"))));
        ApplyRules();
    };
    const int top = kPanelsTop;
    std::string panel;
    // the panels of the kinds: their rows one under another inside each, the panels themselves stacked
    // as the rules show them (ArrangeMainPage)
    ui::TControl* parent = &page;
    // The running height inside the current panel, reset whenever a new panel begins.
    int row = 0;
    for (const auto& edit : kObjectEdits) {
        if (!edit.Panel) {
            // Edits without a panel share a row with a combo: the cadastral number sits at 36,
            // beside cbMethod, and the rest at 92, beside the purpose combos. The rules decide
            // which of them is visible.
            AddAt<ui::TEdit>(page, edit.Name, {132, edit.Column == std::string("Cadastral_Number") ? 36 : 92, 560, 21});
            continue;
        }
        // A new panel starts with height 0 and grows by kRowHeight per edit. pnYears, with five
        // edits, ends up 130 pixels high.
        if (panel != edit.Panel) {
            panel = edit.Panel;
            // Every panel starts at kPanelsTop; ArrangeMainPage restacks them by visibility.
            parent = &AddAt<ui::TPanel>(page, panel, {8, top, 730, 0});
            row = 0;
        }
        // The label name replaces "ed" with "ll": edYearUsed gives llYearUsed.
        AddLabel(*parent, "ll" + std::string(edit.Name).substr(2), edit.Label, {0, row + 4, 280, 16});
        AddAt<ui::TEdit>(*parent, edit.Name, {290, row, 300, 21});
        row += kRowHeight;
        parent->Bounds.Height = row;
    }
    // the kind of residential or non-residential premises: one row of the premises panel, one shown
    auto& flat = Get<ui::TPanel>("pnFlat");
    AddLabel(flat, "llFlatType", "Вид жилого помещения", {0, row + 4, 280, 16});
    AddAt<ui::TComboBox>(flat, "cbFlatType", {290, row, 300, 21}).OnChange = [this] {
        if (!filling_) WriteObject("Ass_FlatType", TextOrNull(SelectedCode(purposeCodes_[2], Get<ui::TComboBox>("cbFlatType"))));
    };
    AddLabel(flat, "llFlatAssets", "Вид нежилого помещения", {0, row + 4, 280, 16});
    AddAt<ui::TComboBox>(flat, "cbFlatAssets", {290, row, 300, 21}).OnChange = [this] {
        if (!filling_) WriteObject("Ass_FlatAssets", db::TValue(Get<ui::TComboBox>("cbFlatAssets").SelectedData(0)));
    };
    // The two premises-kind combos share one position, so the premises panel grows by one row
    // only.
    flat.Bounds.Height += kRowHeight;
    // Both list panels start at kPanelsTop, and ArrangeMainPage moves them below whichever panels
    // are visible.
    auto& keys = AddAt<ui::TPanel>(page, "pnKeyPars", {8, top, 360, 150});
    BuildListPage(keys, TOksList::olKeyPars, 0, 120);
    // Unlike the object row, a key parameter is written and posted to its own row at once. Nothing
    // happens while filling or when the list has no rows.
    AddAt<ui::TComboBox>(keys, "cbKeyType", {100, 0, 120, 21}).OnChange = [this] {
        Guarded(Handle(), [&] {
            auto& rows = *List(TOksList::olKeyPars).Rows;
            if (filling_ || rows.IsEmpty()) return;
            rows.Edit();
            rows.FieldByName("KeyType").SetValue(TextOrNull(SelectedCode(keyTypeCodes_, Get<ui::TComboBox>("cbKeyType"))));
            rows.Post();
        });
    };
    // Each change posts at once. Empty text stores NULL, and text that is not a number throws;
    // Guarded shows the error and the row keeps its previous value.
    AddAt<ui::TEdit>(keys, "edKeyValue", {230, 0, 120, 21}).OnChange = [this] {
        Guarded(Handle(), [&] {
            auto& rows = *List(TOksList::olKeyPars).Rows;
            if (filling_ || rows.IsEmpty()) return;
            const std::string text = os::Trim(Get<ui::TEdit>("edKeyValue").Text());
            const auto value = os::ParseTypedNumber(text);
            if (!text.empty() && !value) throw TError("Значение характеристики \"" + text + "\" не является числом.");
            rows.Edit();
            rows.FieldByName("KeyValue").SetValue(value ? db::TValue(*value) : db::TValue());
            rows.Post();
        });
    };
    auto& locations = AddAt<ui::TPanel>(page, "pnLocations", {380, top, 360, 150});
    BuildListPage(locations, TOksList::olLocations, 0, 120);
    AddAt<ui::TEdit>(locations, "edAddress", {90, 0, 260, 21}).Hint =
        "Текст адреса (описание местоположения), пока редактор адреса не установлен";
    // Runs after every edit in kObjectEdits exists, binding each one to its column and label in
    // edits_, which writes through WriteObject.
    for (const auto& edit : kObjectEdits) edits_.Bind(Get<ui::TEdit>(edit.Name), edit.Column, edit.Label);
}

void TfmOksInfo::BuildListPage(ui::TControl& parent, TOksList list, int top, int height)
{
    const TOksListSpec& spec = Spec(list);
    static const std::vector<TListButton> imageButtons {
        {0, "Add", "Добавить"}, {2, "Del", "Удалить"}, {7, "View", "Просмотреть"}};
    // The three image lists share one set of buttons.
    const bool image = list == TOksList::olImagesGeo || list == TOksList::olImagesScm || list == TOksList::olImagesDrw;
    AddListControls(
        parent, spec.Grid, spec.Columns, image ? imageButtons : spec.Buttons, top, height,
        [&](const TListButton& button) {
            // Image button names are "sb" plus the grid name without "gr", plus the button name:
            // grGeo and Add give "sbGeoAdd". Other lists keep the names from their spec.
            return image ? "sb" + std::string(spec.Grid).substr(2) + button.Name : std::string(button.Name);
        },
        [this, list](int tag) { ListButton(list, tag); });
}

void TfmOksInfo::BuildWallsPage(ui::TPage& page)
{
    BuildListPage(page, TOksList::olWalls, 40, 460);
    AddLabel(page, "llWall", "Материал", {8, 12, 70, 16});
    // The free-text wall edit is enabled only while the selected code is kOtherWall.
    AddAt<ui::TComboBox>(page, "cbWall", {80, 8, 360, 21}).OnChange = [this] {
        Get<ui::TEdit>("edDifferentWall").Enabled = SelectedCode(wallCodes_, Get<ui::TComboBox>("cbWall")) == kOtherWall;
    };
    AddAt<ui::TEdit>(page, "edDifferentWall", {450, 8, 280, 21}).Enabled = false;
}

void TfmOksInfo::BuildHeritagePage(ui::TPage& page)
{
    // The item index itself is stored as Cultural_Type, and ApplyRules shows the details panel
    // only for indexes 1 and 2.
    auto& type = AddAt<ui::TComboBox>(page, "cbCultural", {8, 8, 600, 21});
    for (const auto& item : CulturalTypes()) type.AddItem(item);
    type.OnChange = [this] {
        if (filling_) return;
        WriteHeritage("Cultural_Type", db::TValue(Get<ui::TComboBox>("cbCultural").ItemIndex()));
        ApplyRules();
    };
    auto& details = AddAt<ui::TPanel>(page, "pnCultural", {0, 36, 750, 300});
    AddLabel(details, "llRegNumber", "Регистрационный номер", {8, 40, 200, 16});
    AddAt<ui::TEdit>(details, "edRegNumber", {210, 36, 300, 21}).OnChange = [this] {
        if (!filling_) WriteHeritage("RegNumber", TextOrNull(Get<ui::TEdit>("edRegNumber").Text()));
    };
    AddLabel(details, "llCulturalObj", "Вид объекта", {8, 68, 200, 16});
    AddAt<ui::TComboBox>(details, "cbCulturalObj", {210, 64, 300, 21});
    AddLabel(details, "llCulturalName", "Наименование", {8, 96, 200, 16});
    AddAt<ui::TMemo>(details, "mmCulturalName", {210, 92, 500, 60}).OnChange = [this] {
        if (!filling_) WriteHeritage("Cultural_Name", TextOrNull(Get<ui::TMemo>("mmCulturalName").Text()));
    };
    AddAt<ui::TButton>(details, "bbCulturalDoc", {210, 160, 200, 25}, "Документ").OnClick = [this] {
        Guarded(Handle(), [&] { HeritageDocument(); });
    };
    // The caption of the linked document, filled by LoadHeritage and HeritageDocument through
    // DocumentCaption.
    AddLabel(details, "llCulturalDoc", "", {420, 164, 300, 16});
}

// ---- show and close ---------------------------------------------------------------------------

void TfmOksInfo::FormShow()
{
    Guarded(Handle(), [&] {
        // Set before filling the combos, so their OnChange handlers do not write into the row.
        filling_ = true;
        // The kinds offered depend on the plan type.
        const std::string filter = KindFilter(tpType_);
        FillListWithIds(Get<ui::TComboBox>("cbKind"), con_, "d_OKSTypes", "Content", filter, "");
        FillListWithIds(Get<ui::TComboBox>("cbMethod"), con_, "d_OKSMethods", "Content", "", "");
        FillListFromQuery(Get<ui::TComboBox>("cbAssBuilding"), purposeCodes_[0], con_,
                          "Select ID, Content From d_AssBuilding Order By ID", {}, false, "");
        FillListFromQuery(Get<ui::TComboBox>("cbAssFlat"), purposeCodes_[1], con_,
                          "Select ID, Content From d_AssFlat Order By ID", {}, false, "");
        FillListFromQuery(Get<ui::TComboBox>("cbFlatType"), purposeCodes_[2], con_,
                          "Select ID, Content From d_AssFlatTypes Order By ID", {}, false, "");
        FillListWithIds(Get<ui::TComboBox>("cbFlatAssets"), con_, "d_AssFlatAssets", "Content", "", "");
        for (const char* name : {"cbAssConstruction", "cbAssPrj"})
            FillList(Get<ui::TComboBox>(name), con_, "d_AssConstruction", "Content", "");
        FillListFromQuery(Get<ui::TComboBox>("cbWall"), wallCodes_, con_, "Select ID, Content From d_OKSWalls Order By ID",
                          {}, false, "");
        std::vector<std::string> culturalCodes;
        FillListFromQuery(Get<ui::TComboBox>("cbCulturalObj"), culturalCodes, con_,
                          "Select ID, Content From d_Culturals Order By ID", {}, true, "");

        // With key 0 the statement finds no row, and the branch below inserts one.
        qOks_ = std::make_unique<db::TDataset>(con_, "Select * From OKS Where ID = :ID", db::TParams {{"ID", db::TValue(oksId_)}});
        // A stored object that cannot be found stops the load; Guarded shows the message.
        if (isEdit_ && qOks_->IsEmpty())
            throw TError("Объект недвижимости с ключом " + std::to_string(oksId_) + " не найден.");
        const db::TValue cultural = isEdit_ ? qOks_->FieldByName("Cultural_ID").Value() : db::TValue();
        // heritage_ takes the Culturals key already linked to the object, or the key of a row
        // NewCulturalRow creates when none is linked. The second member records whether that row
        // was created here.
        heritage_ = {cultural.IsNull() ? NewCulturalRow(con_) : cultural.AsInteger(), cultural.IsNull(), false};
        if (isEdit_) {
            // A stored object that had no heritage row gets the link posted at once. Saved is set
            // because the link is already stored.
            if (cultural.IsNull()) {
                qOks_->Edit();
                qOks_->FieldByName("Cultural_ID").SetValue(db::TValue(heritage_.Id));
                qOks_->Post();
                heritage_.Saved = true;
            }
            // The row stays in edit state, so every control writes straight into it.
            qOks_->Edit();
        } else {
            // A new row gets the next Nn, the kind for this plan type, method 0 and the heritage
            // link. It stays unposted until Save.
            qOks_->Insert();
            qOks_->FieldByName("Nn").SetValue(db::TValue(NextNn(con_, "OKS")));
            qOks_->FieldByName("OKS_Type").SetValue(db::TValue(NewObjectKind(tpType_)));
            qOks_->FieldByName("Method").SetValue(db::TValue(0));
            qOks_->FieldByName("Cultural_ID").SetValue(db::TValue(heritage_.Id));
        }
        qCulturals_ = std::make_unique<db::TDataset>(con_, "Select * From Culturals Where ID = :ID",
                                                     db::TParams {{"ID", db::TValue(heritage_.Id)}});
        // LoadObject fills the controls; OpenLists opens the lists for oksId_ (0 for a new
        // object); LoadHeritage fills the heritage page.
        LoadObject();
        OpenLists();
        LoadHeritage();
        filling_ = false;
        // Called after filling_ is cleared, because KindChanged returns at once while filling.
        KindChanged();
    });
    // Cleared again in case an exception inside Guarded left it set.
    filling_ = false;
}

void TfmOksInfo::FormClose()
{
    Guarded(Handle(), [&] {
        // Closing without Save discards unposted edits to both rows.
        if (qOks_ && qOks_->Active() && qOks_->State() != db::TDatasetState::dsBrowse) qOks_->Cancel();
        if (qCulturals_ && qCulturals_->Active() && qCulturals_->State() != db::TDatasetState::dsBrowse)
            qCulturals_->Cancel();
        // Removes the heritage row when heritage_ says it must not outlive the window.
        if (heritage_.DeleteOnClose())
            con_.Execute("Delete From Culturals Where ID = :ID", {{"ID", db::TValue(heritage_.Id)}});
    });
    // Runs outside Guarded, so the lists are closed even when the cleanup above fails.
    for (const auto& spec : ListSpecs()) List(spec.List).Close(Get<ui::TGrid>(spec.Grid));
    qCulturals_.reset();
    qOks_.reset();
}

TOksFacts TfmOksInfo::Facts() const
{
    TOksFacts facts;
    facts.IsEdit = isEdit_;
    facts.TPType = tpType_;
    facts.AppType = appType_;
    // Without an open row only the window's own facts are filled in, and the rest keep their
    // defaults.
    if (!qOks_ || !qOks_->Active()) return facts;
    auto& row = *qOks_;
    facts.Kind = static_cast<int>(row.FieldByName("OKS_Type").AsInteger());
    // The stored state passes through ShownState, which maps it for this plan, kind of works and
    // object kind.
    facts.State = ShownState(tpType_, appType_, facts.Kind, static_cast<int>(row.FieldByName("OKS_State").AsInteger()));
    facts.FlatPurpose = row.FieldByName("Ass_Flat").AsString();
    return facts;
}

void TfmOksInfo::ShowPage(int tag) { ShowMainPage(*this, tag); }

// ---- the object row -----------------------------------------------------------------------------

void TfmOksInfo::LoadObject()
{
    // Saving and restoring filling_ lets FormShow call this while filling_ is already set.
    const bool was = filling_;
    filling_ = true;
    auto& row = *qOks_;
    // Each combo is selected from the stored value while filling_ suppresses its OnChange.
    SelectData(Get<ui::TComboBox>("cbKind"), row.FieldByName("OKS_Type").AsInteger());
    SelectData(Get<ui::TComboBox>("cbMethod"), row.FieldByName("Method").AsInteger());
    Get<ui::TComboBox>("cbName").SetValueText(row.FieldByName("OKS_Name").AsString());
    SelectCode(Get<ui::TComboBox>("cbAssBuilding"), purposeCodes_[0], row.FieldByName("Ass_Code").AsString());
    SelectCode(Get<ui::TComboBox>("cbAssFlat"), purposeCodes_[1], row.FieldByName("Ass_Flat").AsString());
    SelectCode(Get<ui::TComboBox>("cbFlatType"), purposeCodes_[2], row.FieldByName("Ass_FlatType").AsString());
    Get<ui::TComboBox>("cbAssConstruction").SetValueText(row.FieldByName("Ass_Name").AsString());
    Get<ui::TComboBox>("cbAssPrj").SetValueText(row.FieldByName("Ass_Prj").AsString());
    for (const auto& edit : kObjectEdits) Get<ui::TEdit>(edit.Name).SetText(row.FieldByName(edit.Column).AsString());
    filling_ = was;
}

void TfmOksInfo::WriteObject(const std::string& column, const db::TValue& value)
{
    // Writes are ignored when the row is not open. A row in browse state is put into edit, and
    // nothing is posted here; Save posts.
    if (!qOks_ || !qOks_->Active()) return;
    if (qOks_->State() == db::TDatasetState::dsBrowse) qOks_->Edit();
    qOks_->FieldByName(column).SetValue(value);
}

void TfmOksInfo::KindChanged()
{
    if (filling_) return;
    Guarded(Handle(), [&] {
        const int kind = Get<ui::TComboBox>("cbKind").SelectedData(0);
        WriteObject("OKS_Type", db::TValue(kind));
        auto& state = Get<ui::TComboBox>("cbState");
        // The state combo is set under filling_ so StateChanged does not fire. The shown index is
        // then written back, because ShownState may map the stored state to another one.
        filling_ = true;
        state.SetItemIndex(ShownState(tpType_, appType_, kind, static_cast<int>(qOks_->FieldByName("OKS_State").AsInteger())));
        filling_ = false;
        WriteObject("OKS_State", db::TValue(state.ItemIndex()));
        // When OnlyAreaKeyParameter holds, only type "05" is offered; otherwise all types are
        // listed.
        const std::string sql = OnlyAreaKeyParameter(Facts()) ? "Select ID, Content From d_TypeParameters Where ID=\"05\""
                                                              : "Select ID, Content From d_TypeParameters Order By ID";
        FillListFromQuery(Get<ui::TComboBox>("cbKeyType"), keyTypeCodes_, con_, sql, {}, false, "");
        ShowKeyParameter();   // the kinds offered are new: the current row's is selected among them
        ApplyRules();
        // A kind change can hide the current page's controls, so the main page is shown again.
        ShowPage(0);
    });
}

void TfmOksInfo::StateChanged()
{
    if (filling_) return;
    Guarded(Handle(), [&] {
        WriteObject("OKS_State", db::TValue(Get<ui::TComboBox>("cbState").ItemIndex()));
        ApplyRules();
    });
}

void TfmOksInfo::ApplyRules()
{
    // Every control the rules name must exist in the window; a missing name throws instead of
    // being skipped.
    for (const auto& control : ControlStates(Facts())) {
        ui::TControl* target = Find(control.Name);
        if (!target) throw TError("В окне объекта нет элемента \"" + control.Name + "\".");
        target->Visible = control.State.Visible;
        target->Enabled = control.State.Enabled;
    }
    Get<ui::TButton>("bbOK").Caption = isEdit_ ? "Сохранить" : "Создать";
    const int type = Get<ui::TComboBox>("cbCultural").ItemIndex();
    Get<ui::TPanel>("pnCultural").Visible = type == 1 || type == 2;
    // Visibility has changed, so the panels are restacked.
    ArrangeMainPage();
}

// The panels the rules show, one under another, and the lists of key parameters and addresses under them.
void TfmOksInfo::ArrangeMainPage()
{
    // Visible panels stack with 4-pixel gaps. If pnYears (130) and pnFlat (78) are visible,
    // pnYears sits at 124 and pnFlat at 258, and both lists move to 340.
    int top = kPanelsTop;
    for (const char* name : kKindPanels) {
        auto& panel = Get<ui::TPanel>(name);
        if (!panel.Visible) continue;
        panel.Bounds.Top = top;
        top += panel.Bounds.Height + 4;
    }
    Get<ui::TPanel>("pnKeyPars").Bounds.Top = top;
    Get<ui::TPanel>("pnLocations").Bounds.Top = top;
}

void TfmOksInfo::Save()
{
    Guarded(Handle(), [&] {
        if (!qOks_) return;
        // edits_ is checked first, before anything is posted.
        edits_.CheckStored("Объект не сохранен");
        // The state is written from the combo, since the combo can hold a value that was never
        // written.
        WriteObject("OKS_State", db::TValue(Get<ui::TComboBox>("cbState").ItemIndex()));
        // Post returns the key of the stored row, which a new object needs below.
        const std::int64_t key = qOks_->Post();
        // The heritage row is now linked from a stored object row.
        heritage_.Saved = true;
        if (qCulturals_->State() != db::TDatasetState::dsBrowse) qCulturals_->Post();
        if (isEdit_) {
            saved_ = true;
            CloseWith(ui::TModalResult::mrOK);
            return;
        }
        // A new object takes its key and becomes an edited one; the window stays open so its lists
        // can be filled.
        oksId_ = key;
        isEdit_ = true;
        // Reopened by the new key so further edits go to the stored row.
        qOks_->Open("Select * From OKS Where ID = :ID", {{"ID", db::TValue(oksId_)}});
        qOks_->Edit();
        // A new object always starts with one key parameter of type "05" when none exists.
        if (con_.Scalar("Select Count(*) From OKSKeyParameters Where OKS_ID = :ID", {{"ID", db::TValue(oksId_)}})
                .AsInteger() == 0)
            con_.Execute("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType) Values (1, :ID, \"05\")",
                         {{"ID", db::TValue(oksId_)}});
        // The lists were opened with key 0 and are reopened now for the object's real key.
        // ApplyRules then renames the OK button.
        OpenLists();
        ApplyRules();
        ShowPage(0);
    });
}

// ---- lists ----------------------------------------------------------------------------------------

void TfmOksInfo::OpenList(TOksList list, std::int64_t key)
{
    TListRows& rows = List(list);
    // Reopens the list's rows for this object. A nonzero key asks TListRows to place the cursor on
    // that row.
    rows.Open(con_, Spec(list).Sql, oksId_, Get<ui::TGrid>(Spec(list).Grid), key);
    // After the key parameter list reopens, its two edit controls show the current row.
    if (list == TOksList::olKeyPars) ShowKeyParameter();
}

// The current key parameter in its two controls.
void TfmOksInfo::ShowKeyParameter()
{
    db::TDataset* rows = List(TOksList::olKeyPars).Rows.get();
    // With no open or non-empty list, the controls keep their text.
    if (!rows || !rows->Active() || rows->IsEmpty()) return;
    const bool was = filling_;
    filling_ = true;
    Get<ui::TEdit>("edKeyValue").SetText(rows->FieldByName("KeyValue").AsString());
    SelectCode(Get<ui::TComboBox>("cbKeyType"), keyTypeCodes_, rows->FieldByName("KeyType").AsString());
    filling_ = was;
}

void TfmOksInfo::OpenLists()
{
    for (const auto& spec : ListSpecs()) OpenList(spec.List);
}

std::int64_t TfmOksInfo::CurrentKey(TOksList list) const { return CurrentRowKey(List(list).Rows.get()); }

std::vector<std::int64_t> TfmOksInfo::MarkedKeys(TOksList list)
{
    return MarkedRowKeys(*List(list).Rows, Get<ui::TGrid>(Spec(list).Grid));
}

void TfmOksInfo::DeleteMarked(TOksList list, const std::string& question)
{
    const auto keys = MarkedKeys(list);
    // Nothing is deleted when no row is marked or the user declines.
    if (keys.empty() || !Ask(Handle(), question)) return;
    DeleteTableRows(con_, Spec(list).Table, keys);
    // The marks are cleared because the rows they pointed at are gone.
    Get<ui::TGrid>(Spec(list).Grid).MarkedRows.clear();
    OpenList(list);
}

// Deletes the current row after asking; a part or an object of a complex takes what describes it along.
void TfmOksInfo::PlainDelete(TOksList list)
{
    // Asks before deleting the current row; an empty list or a declined question does nothing.
    if (List(list).Rows->IsEmpty() || !Ask(Handle(), kAskDeleteRow)) return;
    const TListEditor* editor = EditorOf(list);
    // Parts and objects of a complex go through DeleteOksChild with the map, so what describes
    // them is removed as well; other lists delete only the row.
    if (editor && editor->Child) DeleteOksChild(con_, Map, oksId_, *editor->Child, CurrentKey(list));
    else DeleteTableRows(con_, Spec(list).Table, {CurrentKey(list)});
    OpenList(list);
}

void TfmOksInfo::ListButton(TOksList list, int tag)
{
    // Before the lists are open there are no rows, and the buttons do nothing.
    if (!List(list).Rows) return;
    Guarded(Handle(), [&] {
        switch (list) {
        case TOksList::olKeyPars: KeyParAction(tag); break;
        case TOksList::olLocations: LocationAction(tag); break;
        case TOksList::olBlocks:
        case TOksList::olParcels:
        case TOksList::olPrevNums: NumbersAction(list, tag); break;
        case TOksList::olWalls: WallAction(tag); break;
        case TOksList::olImagesGeo:
        case TOksList::olImagesScm:
        case TOksList::olImagesDrw: ImageAction(list, tag); break;
        case TOksList::olFlats: FlatAction(tag); break;
        case TOksList::olMarks:
        case TOksList::olPoints: DistanceAction(list, tag); break;
        // Parts, objects of a complex, old numbers, permitted uses and positions all go to the row
        // windows.
        default: RowEditAction(list, tag); break;
        }
    });
}

void TfmOksInfo::KeyParAction(int tag)
{
    constexpr TOksList list = TOksList::olKeyPars;
    db::TDataset& rows = *List(list).Rows;
    switch (tag) {
    case 0:
        // A building may hold one key parameter only; further adds are refused with a message.
        if (Facts().Kind == static_cast<int>(TOksKind::okBuilding) && !rows.IsEmpty()) {
            ShowMessage(Handle(), "Для здания может быть внесена только одна характеристика.", kCaptionInfo);
            return;
        }
        // New rows get type "05" and the next Nn, and the list reopens on the new row.
        OpenList(list, con_.ExecuteInsert("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType) Values (:Nn, :ID, \"05\")",
                                           {{"Nn", db::TValue(NextNn(con_, "OKSKeyParameters"))},
                                            {"ID", db::TValue(oksId_)}}));
        break;
    case 2: PlainDelete(list); break;
    case 5: {
        if (!Installed(Handle(), editors_.Derived.AreaInaccuracy, std::string(kNoMapData) + "погрешность площади."))
            return;
        if (!Map) throw TError("Погрешность площади не вычислена: карта проекта недоступна.");
        // The current row is remembered so the list reopens on it.
        const std::int64_t current = CurrentKey(list);
        const double inaccuracy = editors_.Derived.AreaInaccuracy(*Map, oksId_);
        // One computed value is written to every key parameter of type "05" or "06" of the object.
        con_.Execute("Update OKSKeyParameters Set KeyInaccuracy = :V Where OKS_ID = :ID and KeyType In (\"05\", \"06\")",
                     {{"V", db::TValue(inaccuracy)}, {"ID", db::TValue(oksId_)}});
        OpenList(list, current);
        break;
    }
    default: break;
    }
}

void TfmOksInfo::LocationAction(int tag)
{
    constexpr TOksList list = TOksList::olLocations;
    db::TDataset& rows = *List(list).Rows;
    const int kind = Facts().Kind;
    switch (tag) {
    case 0: {
        // Only the kinds named in the message allow a single address row; other kinds may hold
        // several.
        const char* what = kind == 10 ? "здания" : kind == 40 ? "помещения" : kind == 50 ? "машино-места" : nullptr;
        if (what && !rows.IsEmpty()) {
            ShowMessage(Handle(), std::string("Для ") + what + " может быть внесен только один адрес.", kCaptionInfo);
            return;
        }
        std::string id;
        if (editors_.EditLocation) {
            // The editor returns the new Locations key in id; a false return adds nothing.
            if (!editors_.EditLocation(Handle(), con_, conSpr_, id, WinScale)) return;
        } else {
            // until the location editor is installed an address is kept as its text (the description)
            const std::string text = os::Trim(Get<ui::TEdit>("edAddress").Text());
            if (text.empty()) throw TError("Адрес не добавлен: введите текст адреса (редактор адреса не установлен).");
            // Without the editor, the typed text is stored as an address and its key is used as
            // the location.
            id = std::to_string(InsertAddressText(con_, text));
        }
        // An id that is not a number stores a NULL Location_ID.
        const auto location = os::ParseNumber<std::int64_t>(os::TrimView(id));
        OpenList(list, con_.ExecuteInsert(
                           "Insert Into OKSLocations (Nn, OKS_ID, Location_ID) Values (:Nn, :ID, :L)",
                           {{"Nn", db::TValue(NextNn(con_, "OKSLocations"))},
                            {"ID", db::TValue(oksId_)},
                            {"L", location ? db::TValue(*location) : db::TValue()}}));
        break;
    }
    case 1: {
        if (rows.IsEmpty()) return;
        if (!Installed(Handle(), editors_.EditLocation, "Редактор адреса не установлен.")) return;
        const std::int64_t key = CurrentKey(list);
        std::string id = rows.FieldByName("Location_ID").AsString();
        if (!editors_.EditLocation(Handle(), con_, conSpr_, id, WinScale)) return;
        // An editor that clears the id removes the object's link row.
        if (os::Trim(id).empty()) con_.Execute("Delete From OKSLocations Where ID = :ID", {{"ID", db::TValue(key)}});
        OpenList(list, key);
        break;
    }
    case 2:
        if (rows.IsEmpty()) return;
        // Deletes without asking, unlike PlainDelete.
        con_.Execute("Delete From OKSLocations Where ID = :ID", {{"ID", db::TValue(CurrentKey(list))}});
        OpenList(list);
        break;
    default: break;
    }
}

void TfmOksInfo::NumbersAction(TOksList list, int tag)
{
    const bool blocks = list == TOksList::olBlocks;
    switch (tag) {
    case 0: {
        const char* edit = blocks ? "edBlock" : list == TOksList::olParcels ? "edParcel" : "edPrevNum";
        const std::string number = os::Trim(Get<ui::TEdit>(edit).Text());
        if (number.empty()) throw TError("Кадастровый номер не добавлен: номер не введен.");
        // Previous numbers are inserted as rows here, while blocks and parcels go through
        // AppendNumbers.
        if (list == TOksList::olPrevNums) {
            OpenList(list, con_.ExecuteInsert(
                               "Insert Into OKSPrevNumbers (Nn, OKS_ID, Cadastral_Number) Values (:Nn, :ID, :N)",
                               {{"Nn", db::TValue(NextNn(con_, "OKSPrevNumbers"))},
                                {"ID", db::TValue(oksId_)},
                                {"N", db::TValue(number)}}));
            return;
        }
        AppendNumbers(con_, blocks ? TNumberList::nlBlocks : TNumberList::nlParcels, oksId_, {number});
        OpenList(list);
        break;
    }
    case 2: {
        // Only parcels allow several marked rows to be deleted at once; the question is singular
        // or plural by the number marked.
        if (list != TOksList::olParcels) return PlainDelete(list);
        const size_t marked = MarkedKeys(list).size();
        DeleteMarked(list, std::string("Вы действительно хотите удалить ") +
                               (marked == 1 ? "выбранную строку?" : "выбранные строки?"));
        break;
    }
    case 5: {
        const std::string text = ui::Ui().ClipboardText();
        if (text.empty()) return;
        // ParcelNumbersIn extracts the parcel numbers from the clipboard text; an empty clipboard
        // does nothing.
        AppendNumbers(con_, TNumberList::nlParcels, oksId_, ParcelNumbersIn(text));
        OpenList(list);
        break;
    }
    case 6: {
        // Blocks and parcels each use their own map computation, chosen by the list.
        const auto& compute = blocks ? editors_.Derived.BlocksOfOwner : editors_.Derived.ParcelsOfOwner;
        if (!Installed(Handle(), compute,
                       std::string(kNoMapData) + (blocks ? "кадастровые кварталы." : "земельные участки.")))
            return;
        if (!Map) throw TError("Номера не получены: карта проекта недоступна.");
        AppendNumbers(con_, blocks ? TNumberList::nlBlocks : TNumberList::nlParcels, oksId_, compute(*Map, oksId_));
        OpenList(list);
        break;
    }
    default: break;
    }
}

void TfmOksInfo::WallAction(int tag)
{
    constexpr TOksList list = TOksList::olWalls;
    // Tag 2 deletes, tag 0 adds, and other tags are ignored.
    if (tag == 2) return PlainDelete(list);
    if (tag != 0) return;
    const std::string wall = SelectedCode(wallCodes_, Get<ui::TComboBox>("cbWall"));
    if (wall.empty()) throw TError("Материал стен не добавлен: материал не выбран.");
    // The free text is kept only for kOtherWall; for other codes DifferentWall is stored as NULL.
    const std::string other = wall == kOtherWall ? os::Trim(Get<ui::TEdit>("edDifferentWall").Text()) : std::string();
    OpenList(list, con_.ExecuteInsert("Insert Into OKSWalls (OKS_ID, Wall, DifferentWall) Values (:ID, :W, :D)",
                                      {{"ID", db::TValue(oksId_)}, {"W", db::TValue(wall)}, {"D", TextOrNull(other)}}));
}

void TfmOksInfo::ImageAction(TOksList list, int tag)
{
    const std::string table = Spec(list).Table;
    switch (tag) {
    case 0: {
        ui::TFileDialog dialog;
        dialog.Title = "Образ документа";
        dialog.Filter = "Образ документа|*.pdf";
        dialog.DefaultExt = ".pdf";
        dialog.AllowMultiple = true;
        const auto files = ui::OpenFiles(Handle(), dialog);
        if (files.empty()) return;
        // Every chosen file is inserted inside one transaction, and Commit runs only after all the
        // inserts have succeeded.
        db::TTransaction transaction(con_);
        for (const auto& file : files) {
            const std::filesystem::path path(file);
            // The kind is the extension without its dot, upper-cased: "scan.pdf" gives name
            // "scan.pdf" and kind "PDF".
            std::string kind = path.extension().string();
            if (!kind.empty()) kind.erase(0, 1);
            // The whole file is read into the blob.
            const std::string content = os::ReadFile(path);
            con_.Execute("Insert Into " + table + " (OKS_ID, File_Name, File_Kind, File_Obj) Values (:ID, :N, :K, :B)",
                         {{"ID", db::TValue(oksId_)},
                          {"N", db::TValue(path.filename().string())},
                          {"K", db::TValue(os::UpperCase(kind))},
                          {"B", db::TValue(db::TBlob(content.begin(), content.end()))}});
        }
        transaction.Commit();
        OpenList(list);
        break;
    }
    case 2: DeleteMarked(list, "Вы действительно хотите удалить выбранные строки?"); break;
    case 7:
        if (List(list).Rows->IsEmpty()) return;
        // The current image is written to a file and opened with the shell's default program.
        ShellOpen(Handle(), WriteImageFile(con_, table, CurrentKey(list)));
        break;
    default: break;
    }
}

void TfmOksInfo::FlatAction(int tag)
{
    constexpr TOksList list = TOksList::olFlats;
    db::TDataset& rows = *List(list).Rows;
    // Pending object edits are posted, and the row is put back into edit, so the object row is
    // stored before the premises editor works on the same database.
    if (qOks_->State() != db::TDatasetState::dsBrowse) {
        qOks_->Post();
        qOks_->Edit();
    }
    switch (tag) {
    case 0:
    case 1: {
        if (!Installed(Handle(), editors_.EditPremises, kNoPremisesEditor)) return;
        if (tag == 1 && rows.IsEmpty()) return;
        // 0 asks the editor to create premises; it returns the new key in flat, and the list
        // reopens on that row.
        std::int64_t flat = tag == 1 ? CurrentKey(list) : 0;
        if (editors_.EditPremises(Handle(), Map, con_, conSpr_, tpType_, appType_, oksId_, flat, WinScale))
            OpenList(list, flat);
        break;
    }
    case 2:
        if (rows.IsEmpty() || !Ask(Handle(), "Вы действительно хотите удалить выбранное помещение?")) return;
        DeleteOksChild(con_, Map, oksId_, TOksChild::ocPremises, CurrentKey(list));
        OpenList(list);
        break;
    case 5:
        if (rows.IsEmpty()) return;
        // The list reopens on the copy whose key CopyFlat returns.
        OpenList(list, CopyFlat(con_, CurrentKey(list)));
        break;
    default: break;
    }
}

// A list whose rows the small row windows edit: add (0), edit (1), delete (2).
void TfmOksInfo::RowEditAction(TOksList list, int tag)
{
    const TListEditor* editor = EditorOf(list);
    if (!editor) return;
    db::TDataset& rows = *List(list).Rows;
    switch (tag) {
    case 0:
    case 1: {
        if (tag == 1 && rows.IsEmpty()) return;
        std::int64_t key = tag == 1 ? CurrentKey(list) : 0;
        // Distance lists also get the map's point numbers, when that computation is installed and
        // a map exists.
        TRowContext context {con_, conSpr_, tpType_, oksId_, 0, {}};
        const auto& points = editors_.Derived.PointNumbers;
        if ((list == TOksList::olMarks || list == TOksList::olPoints) && points && Map)
            context.MapPoints = points(*Map, oksId_);
        // key is 0 for a new row; the row window returns the stored row's key, and the list
        // reopens on it.
        if (RunRowEdit(Handle(), editor->Editor, context, key, WinScale)) OpenList(list, key);
        break;
    }
    case 2: PlainDelete(list); break;
    default: break;
    }
}

void TfmOksInfo::MoveMarked(TOksList list, int step)
{
    auto& grid = Get<ui::TGrid>(Spec(list).Grid);
    // Moves the marked rows by step (-1 up, +1 down) and returns their new grid positions.
    const std::set<int> placed = MoveMarkedRows(con_, Spec(list).Table, *List(list).Rows, grid, step);
    OpenList(list);
    // Reopening clears the grid's marks, so they are restored and the cursor goes to the first
    // moved row.
    grid.MarkedRows = placed;
    if (!placed.empty()) grid.MoveTo(*placed.begin());
}

void TfmOksInfo::DistanceAction(TOksList list, int tag)
{
    switch (tag) {
    case 0:
    case 1: return RowEditAction(list, tag);
    case 2: return DeleteMarked(list, "Вы действительно хотите удалить выбранные строки?");
    case 3:
    case 4: return MoveMarked(list, tag == 3 ? -1 : 1);
    default: break;
    }
    if (tag != 5) return;
    const auto& derived = editors_.Derived;
    // Both distance computations must be installed, since tag 5 rebuilds both lists together.
    if (!Installed(Handle(), derived.CharacterPointDistances && derived.SpecificMarkDistances,
                   std::string(kNoMapData) + "расстояния машино-места."))
        return;
    if (!Map) throw TError("Расстояния не вычислены: карта проекта недоступна.");
    if (!Ask(Handle(), "Ранее внесенные сведения будут удалены с созданы автоматически.\r\nСоздать?")) return;
    // Runs after the user confirms that earlier distances will be replaced; both lists are then
    // reopened.
    derived.SpecificMarkDistances(*Map, con_, oksId_, oksId_);
    derived.CharacterPointDistances(*Map, con_, oksId_, oksId_);
    OpenList(TOksList::olMarks);
    OpenList(TOksList::olPoints);
}

// ---- cultural heritage --------------------------------------------------------------------------

void TfmOksInfo::LoadHeritage()
{
    const bool was = filling_;
    filling_ = true;
    auto& row = *qCulturals_;
    // Without a heritage row the type shows index 0, and the other controls keep their text.
    Get<ui::TComboBox>("cbCultural").SetItemIndex(row.IsEmpty() ? 0 : static_cast<int>(row.FieldByName("Cultural_Type").AsInteger()));
    if (!row.IsEmpty()) {
        Get<ui::TEdit>("edRegNumber").SetText(row.FieldByName("RegNumber").AsString());
        Get<ui::TMemo>("mmCulturalName").SetText(row.FieldByName("Cultural_Name").AsString());
        const std::string document = row.FieldByName("DetailsDocument_ID").AsString();
        Get<ui::TLabel>("llCulturalDoc").Caption = document.empty() ? std::string() : DocumentCaption(con_, document);
    }
    filling_ = was;
}

void TfmOksInfo::WriteHeritage(const std::string& column, const db::TValue& value)
{
    // Writes are ignored without a heritage row. Like the object row, it is posted only by Save.
    if (!qCulturals_ || qCulturals_->IsEmpty()) return;
    if (qCulturals_->State() == db::TDatasetState::dsBrowse) qCulturals_->Edit();
    qCulturals_->FieldByName(column).SetValue(value);
}

void TfmOksInfo::HeritageDocument()
{
    if (!Installed(Handle(), editors_.EditDocument, kNoDocumentEditor)) return;
    std::string id = qCulturals_->FieldByName("DetailsDocument_ID").AsString();
    // The document editor returns the chosen document key in id; a false return changes nothing.
    if (!editors_.EditDocument(Handle(), con_, conSpr_, id, WinScale)) return;
    const auto key = os::ParseNumber<std::int64_t>(os::TrimView(id));
    // A cleared id or one that is not a number unlinks the document and empties its caption.
    WriteHeritage("DetailsDocument_ID", key ? db::TValue(*key) : db::TValue());
    Get<ui::TLabel>("llCulturalDoc").Caption = key ? DocumentCaption(con_, id) : std::string();
}

// ---- the entry -----------------------------------------------------------------------------------

bool RunOksInfo(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref,
                const std::string& appPath, const std::string& prjPath, int tpType, int appType, int& id, int winScale,
                const TObjectEditors& editors)
{
    (void)owner;
    // id is the key of the object to edit, or 0 for a new one.
    TfmOksInfo window(prj, ref, tpType, appType, id, editors);
    window.AppPath = appPath;
    window.PrjPath = prjPath;
    window.WinScale = winScale;
    window.Map = mi;
    const bool saved = window.ShowModal() == ui::TModalResult::mrOK;
    // An object created by Save has a key even when the window is then closed with Close. id is
    // updated whenever the window ends in edit state, while the result is true only for mrOK.
    if (window.IsEdit()) id = static_cast<int>(window.OksID());
    return saved;
}

} // namespace vardel
