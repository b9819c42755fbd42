// The window of the printed technical plan and the build it runs: the sections in the order of the form, each
// a step of the progress window, then the document shown.
#include "tpdoc/f_tpdoc.h"

#include "common/f_progress.h"
#include "common/u_messages.h"
#include "common/u_windowkit.h"
#include "common/u_winstate.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/StdControls.h"
#include "reports/u_output.h"
#include "tpdoc/u_planqueries.h"

#include <chrono>

namespace vardel::tpdoc {

namespace fs = std::filesystem;

namespace {

// The window state of this dialog, such as the ticks and combo choices, is loaded from and saved
// to this table of the project database.
constexpr const char* kStateTable = "Окно_технический_план";
// The name, inside the project folder, under which bbOkClick has the built document shown and
// kept.
constexpr const char* kTarget = "_Технический план.xml";

struct TSectionEntry {
    TDocSection Section;
    const char* Name;    // as the window lists it
    const char* Short;   // as the command line takes it
};
// The entries must stay in the order of TDocSection, because DocSectionName indexes this array by
// the enum value and FormShow takes list item i as bit i of the mask.
constexpr TSectionEntry kSections[kDocSectionCount] = {
    {TDocSection::dsTitle, "Общие сведения о кадастровых работах", "title"},
    {TDocSection::dsBasicData, "Исходные данные", "basic-data"},
    {TDocSection::dsGeoData, "Сведения о пунктах геодезической сети и средствах измерений", "geo-data"},
    {TDocSection::dsPlace, "Описание местоположения объекта недвижимости", "place"},
    {TDocSection::dsAttributes, "Характеристики объекта недвижимости", "attributes"},
    {TDocSection::dsFlats, "Характеристики помещений машино-мест в здании сооружении", "flats"},
    {TDocSection::dsParts, "Сведения о части (частях) объекта недвижимости", "parts"},
    {TDocSection::dsResume, "Заключение кадастрового инженера", "resume"},
    {TDocSection::dsGeodesicScheme, "Схема геодезических построений", "geodesic-scheme"},
    {TDocSection::dsDisposition,
     "Схема расположения объекта недвижимости (части объекта недвижимости) на ЗУ", "disposition"},
    {TDocSection::dsContour, "Чертеж контура объекта недвижимости (части объекта недвижимости)", "contour"},
    {TDocSection::dsFloorPlans,
     "План этажа (части этажа), план объекта недвижимости (части объекта недвижимости)", "floor-plans"},
    {TDocSection::dsAppendix, "Приложение", "appendix"},
};

// The drawings: the window a drawing needs (a part of its title), its section and its legend control.
struct TDrawingEntry {
    int Kind;
    TDocSection Section;
    const char* Window;
    const char* Legend;
    const char* Caption;
};
// Kind is both the drawing kind passed to TReport::Scheme and, less one, the index into
// TDocRequest::Legends, so kinds 1 to 3 use Legends[0] to Legends[2]; the floor plans are kind 4
// and use Legends[3].
constexpr TDrawingEntry kDrawings[] = {
    {1, TDocSection::dsGeodesicScheme, "Схема геодезических построений", "cbUslGeo", "Создание схемы геодезических построений..."},
    {2, TDocSection::dsDisposition, "Схема расположения объекта недвижимости", "cbUslUsm", "Создание схемы расположения..."},
    {3, TDocSection::dsContour, "Чертеж контура объекта недвижимости", "cbUslOks", "Создание чертежа контура..."},
};
constexpr const char* kPlanLegend = "cbUslPlan";

// A query answering no rows at all makes the answer false.
bool HasRows(db::TDatabase& con, const std::string& sql) { return !db::TDataset(con, sql).IsEmpty(); }

// The floor plans of the project, each a drawing of the graphic section: drawn on the map or scanned.
struct TFloorPlan {
    std::int64_t Id;
    std::string Description, Level;
};
// Trim removes spaces only at the ends, so Level_Name "Этаж", Level_Number "2" and an empty
// Doorway give "Этаж 2", while an empty number in the middle leaves two spaces.
std::vector<TFloorPlan> FloorPlans(db::TDatabase& con)
{
    std::vector<TFloorPlan> plans;
    db::TDataset q(con, "Select ID, Description, Level_Name, Level_Number, Doorway From Plans Order By ID");
    for (q.First(); !q.Eof(); q.Next())
        plans.push_back({q.FieldByName("ID").AsInteger(), TReport::Text(q, "Description"),
                         os::Trim(q.FieldByName("Level_Name").AsString() + " " + q.FieldByName("Level_Number").AsString() +
                                  " " + q.FieldByName("Doorway").AsString())});
    return plans;
}

} // namespace

const char* DocSectionName(TDocSection section) { return kSections[static_cast<int>(section)].Name; }

// Compares exactly against the short names, so "Title" or " title" gives nullopt.
std::optional<TDocSection> DocSectionOf(const std::string& name)
{
    for (const auto& entry : kSections)
        if (name == entry.Short) return entry.Section;
    return std::nullopt;
}

std::string DocSectionNames()
{
    std::string names;
    // The separator is added before every name but the first, which gives "title, basic-data, …"
    // with no trailing comma.
    for (const auto& entry : kSections) names += (names.empty() ? "" : ", ") + std::string(entry.Short);
    return names;
}

// Starts from a mask with every section set and clears the bit of each section whose condition
// fails, so title, basic data, attributes, resume and appendix are always offered.
std::uint32_t AvailableSections(TMapInfo& mi, db::TDatabase& con)
{
    TPlanQueries q(con);
    const int type = q.TPType;
    std::uint32_t mask = 0;
    for (const auto& entry : kSections) mask |= Bit(entry.Section);
    const auto unless = [&](bool available, TDocSection section) {
        if (!available) mask &= ~Bit(section);
    };
    // The geodetic section needs at least one measuring device or geodetic point.
    unless(!q.qDevs.IsEmpty() || !q.qGeos.IsEmpty(), TDocSection::dsGeoData);
    // the kinds with contours of their own (and codes up to 34 that older projects may hold), and parking
    unless((type >= kComplex && type <= 34) || type == kParking, TDocSection::dsPlace);
    // Parts are not offered for an unfinished object even when OKSSub has rows.
    unless(type != kUnfinished && HasRows(con, "Select ID From OKSSub"), TDocSection::dsParts);
    unless(type >= kBuilding && type <= kConstruction && HasRows(con, "Select ID From Flats"), TDocSection::dsFlats);
    // Each drawing needs its map window, found by a part of its title; the disposition scheme
    // (kind 2) also needs a type from kComplex to kUnfinished.
    for (const auto& drawing : kDrawings)
        unless(mi.FindWindow(drawing.Window, true) != 0 && (drawing.Kind != 2 || (type >= kComplex && type <= kUnfinished)),
               drawing.Section);
    unless(!FloorPlans(con).empty(), TDocSection::dsFloorPlans);
    return mask;
}

bool BuildTechnicalPlan(TMapInfo& mi, db::TDatabase& con, const TCfgBase& cfg, const std::string& appPath,
                        const fs::path& folder, const TDocRequest& request, ui::TWindowHandle owner)
{
    const TBuildMessages messages(mi, "Создание технического плана...");
    TPlanQueries q(con);
    TReport report(mi, con, cfg, appPath, folder, true);
    // Each step adds one to PBPosTotal, so the bar's maximum must cover at least the steps that
    // run here.
    report.PBMaxTotal = 3 * q.qOKS.RecordCount() + 9;
    report.PBHandle = ProgressOpen(owner, true, "Создание технического плана", 0, 0, 0, report.PBMaxTotal, false);
    const auto ticked = [&](TDocSection section) { return (request.Sections & Bit(section)) != 0; };
    // Each step reports its caption first; a cancel in the progress window ends the build there.
    const auto step = [&](const char* caption, TDocSection section, auto&& run) {
        // Once cancelled, every later step returns at once without running or advancing the
        // position.
        if (report.IsCancel) return;
        // ProgressStep answering true means the user cancelled; the section of this step is then
        // not run.
        if (report.PBHandle && ProgressStep(report.PBHandle, caption, std::string("\r\n") + caption, 0, 0,
                                            report.PBPosTotal, report.PBMaxTotal)) {
            report.IsCancel = true;
            return;
        }
        if (ticked(section)) run();
        ++report.PBPosTotal;
    };
    step("Создание титульного листа...", TDocSection::dsTitle, [&] { report.Title(q.qTP, q.qClients); });
    step("Создание исходных данных...", TDocSection::dsBasicData, [&] { report.BasicData(q.qTP, q.qDocs, q.qOKS); });
    step("Создание сведений о пунктах геодезической сети и средствах измерений...", TDocSection::dsGeoData,
         [&] { report.GeoData(q.qTP, q.qOKS, q.qGeos, q.qDevs); });
    step("Создание сведений о местоположении...", TDocSection::dsPlace, [&] { report.Place(q.qTP, q.qOKS, q.qCS); });
    step("Создание сведений о характеристиках...", TDocSection::dsAttributes, [&] { report.Attributes(q.qTP, q.qOKS); });
    step("Создание характеристики помещений, машино-мест в здании, сооружении...", TDocSection::dsFlats,
         [&] { report.OKSFlats(q.qTP, q.qOKS); });
    step("Создание сведения о частях объекта недвижимости...", TDocSection::dsParts,
         [&] { report.oksParts(q.TPType, q.qOKS, q.qCS); });
    step("Создание заключения кадастрового инженера...", TDocSection::dsResume, [&] { report.Resume(q.qTP); });
    // the drawings of the plan as a whole are kept with its first object that is not a complex
    db::TDataset first(con, "Select ID From Oks Where OKS_Type <> :Complex Order By Nn, ID",
                       {{"Complex", db::TValue(kComplex)}});
    // 0 when the project has no objects or only complexes.
    const std::int64_t firstObject = first.IsEmpty() ? 0 : first.FieldByName("ID").AsInteger();
    // Unlike the other sections, an unticked drawing gets no step at all, so it neither shows its
    // caption nor advances the bar.
    for (const auto& drawing : kDrawings)
        if (ticked(drawing.Section))
            step(drawing.Caption, drawing.Section, [&] {
                report.Scheme(q.TPType, drawing.Kind, "", request.Legends[size_t(drawing.Kind - 1)], firstObject,
                              "", true);
            });
    step("Создание плана этажа...", TDocSection::dsFloorPlans, [&] {
        // Every floor plan is drawn within the one step, each with its own description, key and
        // level text.
        for (const TFloorPlan& plan : FloorPlans(con))
            report.Scheme(q.TPType, 4, plan.Description, request.Legends[3], plan.Id, plan.Level, false);
    });
    step("Создание приложения...", TDocSection::dsAppendix, [&] { report.Appendix(q.qDocs); });
    // The progress window is closed whether the build finished or was cancelled.
    ProgressClose(report.PBHandle, "\r\nСоздание закончено.", false);
    return !report.IsCancel;   // the builder saves the document as it goes, then the time is told
}

TfmTPDoc::TfmTPDoc() : TDialogWindow("fmTPDoc", "Технический план")
{
    Resizable = false;
    Bounds = {0, 0, 560, 420};
    // The combos built below carry the same names bbOkClick reads, and their item index is the
    // legend option: 0 on the first sheet, 1 on every sheet.
    auto& pages = AddAt<ui::TPageControl>(*this, "pcMain", {8, 8, 536, 330});
    auto& sections = pages.AddPage("tsSections", " Разделы ");
    auto& list = AddAt<ui::TCheckList>(sections, "clb", {8, 8, 512, 250});
    // Items are added in kSections order, so item i stands for bit i of a section mask.
    for (const auto& entry : kSections) list.AddItem(entry.Name);
    AddAt<ui::TButton>(sections, "cbCheckAll", {8, 266, 80, 25}, "Все").OnClick = [this] { CheckAll(true); };
    AddAt<ui::TButton>(sections, "cbCheckNone", {96, 266, 80, 25}, "Нет").OnClick = [this] { CheckAll(false); };
    auto& other = pages.AddPage("tsOther", "Прочее");
    const char* legends[][2] = {{"cbUslGeo", "Схема геодезических построений"},
                                {"cbUslUsm", "Схема расположения"},
                                {"cbUslOks", "Чертеж контура"},
                                {"cbUslPlan", "План этажа"}};
    int top = 8;
    for (const auto& [name, caption] : legends) {
        AddAt<ui::TLabel>(other, std::string("lb") + name, {8, top + 3, 220, 17}, caption);
        auto& combo = AddAt<ui::TComboBox>(other, name, {236, top, 280, 21});
        combo.AddItem("Условные знаки на первом листе");
        combo.AddItem("Условные знаки на каждом листе");
        combo.SetItemIndex(0);
        top += 32;
    }
    auto& ok = AddAt<ui::TButton>(*this, "bbOk", {368, 350, 84, 25}, "Создать");
    ok.Default = true;
    ok.OnClick = [this] { bbOkClick(); };
    auto& cancel = AddAt<ui::TButton>(*this, "bbCancel", {460, 350, 84, 25}, "Закрыть", ui::TModalResult::mrCancel);
    cancel.Cancel = true;
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

TfmTPDoc::~TfmTPDoc() = default;

// Unticking clears every item; ticking sets only the items FormShow enabled.
void TfmTPDoc::CheckAll(bool checked)
{
    auto& list = Get<ui::TCheckList>("clb");
    for (size_t i = 0; i < list.Items.size(); ++i) list.SetChecked(i, checked && list.Items[i].Enabled);
}

// If opening the connection throws, con_ stays empty and bbOkClick and FormClose then do nothing.
void TfmTPDoc::FormShow()
{
    try {
        con_ = std::make_unique<db::TDatabase>(ConnectionString(PrjPath, kPrjDatabase));
        const std::uint32_t available = AvailableSections(*MI, *con_);
        auto& list = Get<ui::TCheckList>("clb");
        // Items the project cannot have are disabled before the saved state is loaded.
        for (size_t i = 0; i < list.Items.size(); ++i) list.Items[i].Enabled = (available & (1u << i)) != 0;
        LoadWindowState(*this, kStateTable, *con_);
        list.SetMask(list.Mask());   // a saved tick of a section the project no longer has goes
    } catch (const std::exception& e) {
        ShowMessage(Handle(), e.what(), kCaptionError);
    }
}

void TfmTPDoc::FormClose()
{
    // Nothing to save when FormShow failed to connect or the window closed already.
    if (!con_) return;
    try {
        SaveWindowState(*this, kStateTable, *con_);
    } catch (const std::exception& e) {
        ShowMessage(Handle(), e.what(), kCaptionError);
    }
    // The connection is released even when saving the state failed.
    con_.reset();
}

// The build's answer is not checked, so a cancelled build still has its document shown as far as
// it got.
void TfmTPDoc::bbOkClick()
{
    if (!con_) return;
    TDocRequest request;
    request.Sections = Get<ui::TCheckList>("clb").Mask();
    const char* legends[] = {"cbUslGeo", "cbUslUsm", "cbUslOks", kPlanLegend};
    // An unselected combo (ItemIndex -1) is taken as 0, the legend on the first sheet.
    for (size_t i = 0; i < 4; ++i) request.Legends[i] = std::max(0, Get<ui::TComboBox>(legends[i]).ItemIndex());
    os::TTempFolder folder {"vardel-doc"};
    BuildTechnicalPlan(*MI, *con_, CfgBase, AppPath, folder.Path(), request, Handle());
    // The report built in the temporary folder is shown and kept as kTarget in the project folder;
    // only when ShowDocument answers files is the Docx path kept.
    if (const auto files = ShowDocument(Handle(), folder.Path() / kReportFile, fs::path(PrjPath) / kTarget))
        lastDocument_ = files->Docx;
}

std::optional<fs::path> RunTPDocDialog(std::shared_ptr<mapengine::IMapInfoApp> mapInfo, ui::TWindowHandle parent,
                                       const std::string& appPath, const std::string& prjPath)
{
    std::optional<fs::path> result;
    TFrameSteps steps;
    // The cast in the second callback holds because the factory only makes TfmTPDoc windows.
    RunDialogFrame(parent, std::move(mapInfo), appPath, prjPath, steps, [] { return std::make_unique<TfmTPDoc>(); },
                   [&](TDialogWindow& window) { result = static_cast<TfmTPDoc&>(window).LastDocument(); });
    return result;
}

} // namespace vardel::tpdoc
