// The graphic section of the printed technical plan: every sheet of a drawing's map window cut into a picture
// and set on a page of its own, after the page with the layout of the sheets.
#include "tpdoc/u_report.h"

#include "common/u_format.h"
#include "mapinfo/f_papers.h"
#include "mapinfo/f_plans.h"
#include "mapinfo/u_legend.h"
#include "mapinfo/u_mapinfo.h"
#include "mapinfo/u_mapscopes.h"
#include "common/u_messages.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"
#include "platform/raster/Raster.h"
#include "platform/ui/UiServices.h"
#include "platform/xml/Node.h"
#include "reports/u_legendtable.h"

#include <cmath>
#include <exception>
#include <optional>

namespace vardel::tpdoc {

namespace {

constexpr const char* kReportTitle = "Отчет"; // the copy of the drawing window that is cut
constexpr const char* kSheetsQuery = "q_ppr";
constexpr const char* kSheetFile = "sheet.exp";
constexpr const char* kLayoutPageTitle = "Схема расположения листов";
// The width of an A4 portrait page, which the template's tables are drawn for.
constexpr int kTemplatePageWidth = 11907;

// What one drawing is made of: its titles, its windows, its sheet table, its legend and its bookmarks.
struct TReportData {
    std::string Title {}; // the drawing's name in the page header (none: "-")
    std::string Report {}; // the page title
    std::string Window {}; // the title of the drawing's map window
    std::string Layer {}; // the sheet table
    std::string spWindow {}; // the title of the window with the layout of the sheets
    std::string Usl {}; // the legend kind
    std::string CntName {}, CntPage {}, UslPage {}, UslPageRef {};
    std::string PDFTable {}; // the project table that keeps the drawing as PDF; empty: none
    bool ExactTitles = false; // the windows are found by their whole title
};

TReportData ReportData(int repType, const std::string& repName, std::int64_t idx, const std::string& levName)
{
    const std::string n = std::to_string(idx);
    TReportData d;
    switch (repType) {
    case 1:
        d = {.Report = "Схема геодезических построений" + levName,
             .Window = "Схема геодезических построений",
             .Layer = "Геодезические_построения_листы",
             .spWindow = "Схема листов геодезических построений",
             .Usl = "20",
             .CntName = "GEO_NAME",
             .CntPage = "GEO_PAGE",
             .UslPage = "GEO_USL_PAGE" + n,
             .PDFTable = "SchemeGeodesicPlotting"};
        break;
    case 2:
        d = {.Report = "Схема расположения здания, сооружения (части объекта недвижимости), объекта незавершенного "
                       "строительства в границах земельного участка" +
                       levName,
             .Window = "Схема расположения объекта недвижимости",
             .Layer = "Схема_расположения_листы",
             .spWindow = "Схема листов схемы расположения",
             .Usl = "30",
             .CntName = "SCM_NAME",
             .CntPage = "SCM_PAGE",
             .UslPage = "SCM_USL_PAGE" + n,
             .PDFTable = "SchemeDisposition"};
        break;
    case 3:
        d = {.Report = "Чертеж контура здания, сооружения (части объекта недвижимости), объекта незавершенного "
                       "строительства" +
                       levName,
             .Window = "Чертеж контура объекта недвижимости",
             .Layer = "ОКС_листы",
             .spWindow = "Схема листов чертежа объекта недвижимости",
             .Usl = "10",
             .CntName = "PLAN_NAME",
             .CntPage = "PLAN_PAGE",
             .UslPage = "PLAN_USL_PAGE" + n,
             .PDFTable = "DiagramContour"};
        break;
    case 4:
        // Several floor plans go into one document: their bookmarks carry the plan's ID, and differ from
        // those of the contour drawing, whose suffix is an object's ID. A plan's window is titled with its
        // name alone, and "План этажа_1" must not find the window of "План этажа_10".
        d = {.Report = repName,
             .Window = FormatStr("%s_%d", {repName, idx}),
             .Layer = PlanSheetsTableName(static_cast<int>(idx)),
             .spWindow = FormatStr("%s%d", {std::string("Схема листов плана этажа - "), idx}),
             .Usl = "40",
             .CntName = "PLAN_NAME_" + n,
             .CntPage = "PLAN_PAGE_" + n,
             .UslPage = "PLAN_USL_PAGE_" + n,
             .ExactTitles = true};
        break;
    default: throw TError(FormatStr("Неизвестный вид чертежа графического раздела: %d.", {std::int64_t(repType)}));
    }
    d.UslPageRef = "PAGEREF " + d.UslPage;
    return d;
}

// A map window of the drawing's own making, closed on every way out.
class TOwnWindow {
public:
    TOwnWindow(TMapInfo& mi, int id) : mi_(mi), id_(id) {}
    ~TOwnWindow()
    {
        try {
            if (id_ > 0) mi_.CloseWindow(id_, false);
        } catch (...) {
            // a destructor must not throw; the wrapper has shown what failed
        }
    }
    TOwnWindow(const TOwnWindow&) = delete;
    TOwnWindow& operator=(const TOwnWindow&) = delete;
    int Id() const { return id_; }

private:
    TMapInfo& mi_;
    int id_;
};

// The project's drawing window goes back among the tabs however its copy was made.
class TTabbedAgain {
public:
    TTabbedAgain(TMapInfo& mi, int id) : mi_(mi), id_(id) {}
    ~TTabbedAgain()
    {
        try {
            mi_.SetWindow(id_, "Tabbed");
        } catch (...) {
            // a destructor must not throw; the wrapper has shown what failed
        }
    }
    TTabbedAgain(const TTabbedAgain&) = delete;
    TTabbedAgain& operator=(const TTabbedAgain&) = delete;

private:
    TMapInfo& mi_;
    int id_;
};

int FindWindowOf(TMapInfo& mi, const std::string& title, bool exact)
{
    const int win = mi.FindWindow(title, !exact);
    ThrowOnMapFailure(mi);
    return win;
}

// How the pictures are saved: the file in the build's folder, its type and resolution from the settings.
struct TPictureFile {
    std::string File;
    std::string Type;
    int Dpi = 0;
};

// The pages of one drawing as they are made.
struct TDrawingPages {
    TReport& Rep;
    const TReportData& Data;
    TPictureFile Picture;
    int UslType;
    TXmlReport* Pdf = nullptr; // the drawing's PDF document; none when no PDF is made
    bool First = true;
};

// What differs from page to page besides the picture: the title above the picture (none: the title's paragraph
// goes) and the scale below it.
struct TPageText {
    std::optional<std::string> PageTitle;
    std::string Scale;
};

// Widens the stretchable column of `table` by `extra` twips in every row: the last cell, or in the page
// header's table the second of three or more cells and the first otherwise.
void WidenColumn(xml::TNode table, int extra, bool header)
{
    for (xml::TNode row : table.SelectNodes(".//w:tr")) {
        const xml::TNodeList cells = row.SelectNodes("w:tc");
        if (cells.empty()) continue;
        const xml::TNode cell = !header ? cells.back() : cells.size() > 2 ? cells[1] : cells[0];
        xml::TNode width = cell.SelectSingleNode("w:tcPr/w:tcW");
        if (!width) continue;
        const std::string text = width.Attribute("w:w").value_or("");
        const auto twips = os::ParseNumber<int>(os::TrimView(text));
        if (!twips)
            throw TError("В шаблоне \"" + std::string(kTplGraphic) + "\" ширина ячейки таблицы не число: \"" + text +
                         "\".");
        width.SetAttribute("w:w", std::to_string(*twips + extra));
    }
}

xml::TNode PageTable(TXmlReport& page, int n, const char* what)
{
    const xml::TNode table = TReport::Table(page, n);
    if (!table) throw TError("В шаблоне \"" + std::string(kTplGraphic) + "\" нет таблицы " + what + ".");
    return table;
}

// One page of the drawing around the picture just saved, `width` × `height` cm; false when the page template
// has no body, which ends the drawing (the build is cancelled).
bool AddPage(TDrawingPages& d, const TPageText& text, double width, double height)
{
    TReport& rep = d.Rep;
    std::unique_ptr<TXmlReport> page = rep.OpenPage(kTplGraphic);
    if (!page) return false;
    {
        TXmlTable frame(PageTable(*page, 1, "листа"));
        TXmlTable legend(PageTable(*page, 2, "условных обозначений"));
        if (!frame.th)
            throw TError("В шаблоне \"" + std::string(kTplGraphic) + "\" в таблице листа нет строки рисунка.");
        const xml::TNode header = page->Body.SelectSingleNode("w:p/w:pPr/w:sectPr/w:hdr/w:tbl");
        if (d.First) {
            if (header) {
                const xml::TNodeList rows = header.SelectNodes(".//w:tr");
                if (!rows.empty()) page->InsertBookmark(rows.back(), d.Data.CntName);
            }
            page->InsertBookmark(frame.tr, d.Data.CntPage);
            if (d.UslType == static_cast<int>(TLegendMode::lmFirstSheet))
                page->InsertBookmark(legend.root, d.Data.UslPage);
        }
        page->InsertXMLParam(page->Root()->Node(), "%act_page", "", "");
        TReport::Fill(*page, "%rep_name", d.Data.Title);
        TReport::Fill(*page, "%gr_title", d.Data.Report, page->Body);

        int pgW = kTemplatePageWidth;
        page->SetPage(width, height, pgW);
        const int extra = pgW - kTemplatePageWidth;
        WidenColumn(frame.root, extra, false);
        WidenColumn(legend.root, extra, false);
        if (header) WidenColumn(header, extra, true);

        xml::TNodeList paragraphs = frame.th.SelectNodes("w:tc/w:p");
        if (paragraphs.empty())
            throw TError("В шаблоне \"" + std::string(kTplGraphic) + "\" в ячейке рисунка нет абзаца.");
        if (text.PageTitle) TReport::Fill(*page, "%page_title", *text.PageTitle, page->Body);
        else if (paragraphs.size() > 1) paragraphs.front().Remove();
        page->InsertXMLPicture(paragraphs.back(), d.Picture.File, width, height, true);
        TReport::Fill(*page, "%scale", text.Scale, page->Body);

        InsertXMLUsl(rep.MI(), rep.Cfg(), rep.TempPath(), *page, legend.root, d.Data.Usl, d.Data.UslPageRef, d.UslType);
        ThrowOnMapFailure(rep.MI());
    }
    rep.Append(*page);
    if (d.Pdf) d.Pdf->Assign(page->Body);
    d.First = false;
    // the legend drawn on this page is referred to from the next ones
    if (d.UslType == static_cast<int>(TLegendMode::lmFirstSheet))
        d.UslType = static_cast<int>(TLegendMode::lmReference);
    return true;
}

// The page with the layout of the sheets, when its window is open; false when the drawing ends.
bool AddLayoutPage(TDrawingPages& d)
{
    TMapInfo& mi = d.Rep.MI();
    const int win = FindWindowOf(mi, d.Data.spWindow, d.Data.ExactTitles);
    if (win <= 0) return true;
    mi.SetCoordSys("Table", d.Data.Layer);
    const double width = mi.WindowInfo(std::int64_t(win), 4).AsFloat;
    const double height = mi.WindowInfo(std::int64_t(win), 5).AsFloat;
    mi.SetWindow(win, "Position(0, 0) ScrollBars Off Printer Default Floating");
    ui::Ui().ProcessMessages();
    mi.SaveWindow(win, d.Picture.File, d.Picture.Type, width, height, d.Picture.Dpi);
    ThrowOnMapFailure(mi);
    return AddPage(d, {kLayoutPageTitle, " "}, width, height);
}

// The copy of the drawing window that the sheets are cut from: without scroll bars, floating, without the
// sheets themselves.
void MakeReportWindow(TMapInfo& mi, int drawing, const std::string& layer, std::optional<TOwnWindow>& report)
{
    if (const int old = FindWindowOf(mi, kReportTitle, false); old > 0) mi.CloseWindow(old, false);
    mi.SetWindow(drawing, "Floating");
    {
        TTabbedAgain tabbed(mi, drawing);
        report.emplace(mi, CloneWindow(mi, drawing));
        ThrowOnMapFailure(mi);
        if (report->Id() <= 0)
            throw TError("Не удалось сделать копию окна \"" + mi.WindowInfo(std::int64_t(drawing), 1).AsString +
                         "\" для вывода листов.");
        mi.SetWindow(report->Id(), FormatStr("Title %s Position (0, 0) ScrollBars Off Printer Default Floating",
                                             {TMapInfo::QuotedStr(kReportTitle)}));
        ui::Ui().ProcessMessages();
    }
    if (mi.FindLayer(report->Id(), layer) > 0) mi.RemoveMap(report->Id(), layer, false);
    ThrowOnMapFailure(mi);
}

// How sheet `number` of `layer` is cut; a sheet without width or height is named in the refusal.
TSheetPicture CutOf(const std::string& layer, const std::string& number, double dx, double dy, double scale)
{
    try {
        return SheetPicture(dx, dy, scale);
    } catch (const TError& e) {
        throw TError(FormatStr("Лист %s в таблице \"%s\": %s", {number, layer, std::string(e.what())}));
    }
}

std::string ScaleText(int repType, double denominator)
{
    if (repType != 3 && repType != 4) return " ";
    return FormatStr("Масштаб 1:%d", {static_cast<std::int64_t>(std::lround(denominator))});
}

// The pages of the sheets, in the order of their numbers; false when the drawing ends before the last.
bool AddSheetPages(TDrawingPages& d, int repType, int report, const std::string& levName)
{
    TMapInfo& mi = d.Rep.MI();
    const std::string& layer = d.Data.Layer;
    TMIVariable sheet(mi);
    ThrowOnMapFailure(mi);
    TMapQuery sheets(mi, kSheetsQuery);
    mi.Exec("Select * From %s Into %s Order By Номер_листа NoSelect", {layer, sheets.Alias()});
    const int count = mi.TableInfo(sheets.Alias(), 8).AsInteger;
    ThrowOnMapFailure(mi);
    d.Rep.PBPos = 0;
    d.Rep.PBMax = count;
    const std::string obj = sheets.Alias() + ".obj";
    for (int row = 0; row < count; ++row) {
        mi.Fetch(sheets.Alias(), row == 0 ? fdFirst : fdNext);
        mi.SetCoordSys("Table", layer);
        const std::string number = mi.Eval("%s.Номер_листа", {sheets.Alias()}).AsString;
        const bool drawn = !mi.Eval("%s", {obj}).AsString.empty();
        ThrowOnMapFailure(mi);
        if (!drawn)
            throw TError(FormatStr("Лист %s в таблице \"%s\": у листа нет прямоугольника на карте.", {number, layer}));
        mi.Exec("%s = %s", {sheet.Name(), obj});
        const double x1 = mi.ObjectGeography(sheet.Name(), 1).AsFloat;
        const double y1 = mi.ObjectGeography(sheet.Name(), 2).AsFloat;
        const double x2 = mi.ObjectGeography(sheet.Name(), 3).AsFloat;
        const double y2 = mi.ObjectGeography(sheet.Name(), 4).AsFloat;
        const double scale = mi.Eval("%s.Масштаб", {sheets.Alias()}).AsFloat;
        ThrowOnMapFailure(mi);
        const TSheetPicture cut = CutOf(layer, number, x2 - x1, y2 - y1, scale);
        // full precision: rounded sizes and scale would shift the sheet's edges on the picture
        mi.SetWindow(report, FormatStr("Width %g  Height %g", {cut.WindowWidth, cut.WindowHeight}));
        mi.SetMap(report, FormatStr("Center(%g, %g)  Scale 1 Units \"cm\" For %g Units \"m\"",
                                    {(x1 + x2) / 2, (y1 + y2) / 2, cut.WindowScale}));
        ui::Ui().ProcessMessages();
        mi.SaveWindow(report, d.Picture.File, d.Picture.Type, cut.PictureWidth, cut.PictureHeight, d.Picture.Dpi);
        ThrowOnMapFailure(mi);
        std::optional<std::string> title;
        if (repType == 4 && !levName.empty()) title = levName;
        if (!AddPage(d, {title, ScaleText(repType, cut.Denominator)}, cut.PictureWidth, cut.PictureHeight))
            return false;
        d.Rep.PBPos = row + 1;
        if (!d.Rep.Step("")) return false;
    }
    return true;
}

// Every page of the drawing whose window is `drawing`; false when the drawing ended before its last sheet.
bool AddPages(TDrawingPages& d, int repType, int drawing, const std::string& levName)
{
    if (!AddLayoutPage(d)) return false;
    std::optional<TOwnWindow> report;
    MakeReportWindow(d.Rep.MI(), drawing, d.Data.Layer, report);
    return AddSheetPages(d, repType, report->Id(), levName);
}

// A floor plan kept as scanned pictures in the project folder (not drawn on the map): a page per picture, at
// the size the picture records. A file that is missing or is no picture is said, and the plan goes on.
bool AddScannedPages(TDrawingPages& d, std::int64_t planId, const std::string& levName)
{
    db::TDatabase& con = d.Rep.Con();
    const std::filesystem::path folder = con.FileName().parent_path();
    db::TDataset files(con, "Select FileName, Scale From PlansAppliedFiles Where Plan_ID = :ID Order By Nn, ID",
                       {{"ID", db::TValue(planId)}});
    for (files.First(); !files.Eof(); files.Next()) {
        const std::string stored = TReport::Text(files, "FileName");
        // the file lies in the project folder under its own name, whatever folder the row names
        const std::filesystem::path file = folder / std::filesystem::u8path(stored.substr(stored.find_last_of("/\\") + 1));
        std::error_code error;
        std::string bytes;
        if (std::filesystem::is_regular_file(file, error)) bytes = os::ReadFile(file);
        if (!raster::ImageFormatOf(bytes)) {
            ShowMessage(0, "Файл плана \"" + stored + "\" не найден в папке проекта или не является рисунком JPEG или PNG: "
                           "в графический раздел не вставлен.", kCaptionInfo);
            continue;
        }
        const auto [width, height] = raster::PictureSizeCm(bytes);
        d.Picture.File = file.string();
        const std::string scale = TReport::Text(files, "Scale");
        std::optional<std::string> title;
        if (!levName.empty()) title = levName;
        if (!AddPage(d, {title, scale.empty() ? std::string(" ") : "Масштаб 1:" + scale}, width, height)) return false;
    }
    return true;
}

} // namespace

void TReport::Scheme(int /*tpType: the drawings are the same for every plan type*/, int repType,
                     const std::string& repName, int uslType, std::int64_t idx, const std::string& levName,
                     bool isClear)
{
    Section([&] {
        TMapInfo& mi = MI();
        TQuietMap quiet(mi, true);
        mi.SetPaperUnits("cm");
        mi.SetDistanceUnits("m");
        ThrowOnMapFailure(mi);
        const TReportData data = ReportData(repType, repName, idx, levName);
        const bool pdfWanted = !data.PDFTable.empty() && ExportsPdf();

        const int drawing = FindWindowOf(mi, data.Window, data.ExactTitles);
        // a drawing that is not open is not printed; a floor plan may be kept as scanned pictures instead
        if (drawing <= 0 && repType != 4) return;

        std::unique_ptr<TXmlReport> pdf;
        if (pdfWanted) {
            pdf = OpenBlank();
            if (!pdf) return;
        }
        const TPictureFile picture {
            TempPath() + kSheetFile, CfgText(Cfg().export_kind),
            static_cast<int>(std::lround(CfgNumber(Cfg().export_size, sizeof Cfg().export_size, "export_size")))};
        TDrawingPages pages {*this, data, picture, uslType, pdf.get()};
        const bool complete =
            drawing > 0 ? AddPages(pages, repType, drawing, levName) : AddScannedPages(pages, idx, levName);
        ThrowOnMapFailure(mi); // the clean-up of the windows and the query
        if (complete && pdf) CreatePDF(*pdf, data.PDFTable, data.Report, idx, isClear);
    });
}

} // namespace vardel::tpdoc
