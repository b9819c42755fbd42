/*
 * Cuts the sheets of a floor plan out of its MapInfo window into JPEG files of the package, and
 * writes a Plan element for each image. WriteWindowPlanImages caches the images per plan id in
 * ex.PlanImages, so each plan is cut at most once. CutPlan clones the plan's window and queries
 * its sheet table in sheet-number order, then sizes and centres the clone on each sheet and saves
 * it. A layout-scheme image, when there is one, goes first. FinishPlanImage then pads each saved
 * image, draws the captions, the scale and the legend, and saves it again. A MapInfo failure stops
 * the plan's cutting, marks the export check as failed and clears the error state.
 */
#include "tpxml/u_planimages.h"

#include "common/u_format.h"
#include "common/u_messages.h"
#include "mapinfo/f_papers.h"
#include "mapinfo/u_legend.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"
#include "platform/raster/Raster.h"

#include <cmath>
#include <filesystem>

namespace vardel::tpxml {

namespace fs = std::filesystem;

namespace {

// The title of the cloned window. Leftovers with this title are closed before each cut.
constexpr const char* kReportTitle = "Отчет";
constexpr const char* kLayoutTitle = "Схема листов плана этажа - ";
constexpr const char* kCaptionFont = "Aryal Cyr";

// Reads the resolution from the export_size setting. A value that does not parse, or is zero or
// less, gives 300. std::stoi reads a leading number, so "150dpi" gives 150.
int Dpi(const TTPExport& ex)
{
    const std::string text = CfgText(ex.Cfg.export_size);
    try {
        const int dpi = std::stoi(text);
        return dpi > 0 ? dpi : 300;
    } catch (const std::exception&) {
        return 300;
    }
}

// Closes every window whose title holds `title`.
void CloseWindows(TMapInfo& mi, const std::string& title)
{
    // The window is looked up again after each close. The loop ends when no match remains or when
    // a close fails, so a window that will not close does not loop forever.
    for (int win = mi.FindWindow(title, true); win > 0; win = mi.FindWindow(title, true)) {
        mi.CloseWindow(win, false);
        if (!mi.IsSuccess) return;
    }
}

// The image's Scale 500 is written as "1:500". Number and Type are added only when withLevel is
// set and the value is not empty.
void AddPlan(TTPExport& ex, xml::TNode plans, const TPlanImage& image, const TPlanPosition& position, bool withLevel)
{
    xml::TNode plan = AddNode(plans, "Plan");
    plan.SetAttribute("Name", ex.AppliedRef(image.Name));
    plan.SetAttribute("Scale", "1:" + std::to_string(image.Scale));
    if (withLevel) {
        if (!position.LevelNumber.empty()) plan.SetAttribute("Number", position.LevelNumber);
        if (!position.LevelKind.empty()) plan.SetAttribute("Type", position.LevelKind);
    }
}

// The image of the sheet layout scheme, when its window is open.
void CutLayoutScheme(TTPExport& ex, const TPlanPosition& position, const std::string& base,
                     std::vector<TPlanImage>& images)
{
    // Cut only when a window with the layout title is open. The scheme is saved at 17 by
    // kSheetWindowSide and captioned without a scale line (scale 0).
    TMapInfo& mi = ex.MI();
    const int scheme = mi.FindWindow(kLayoutTitle, true);
    if (scheme <= 0) return;
    mi.SetCoordSys("Table", std::string("План_листы"));
    mi.SetWindow(scheme, "Position(0, 0) ScrollBars Off Printer Default Floating");
    const std::string name = ex.ReserveApplied(base + "_1.jpg", "plan " + std::to_string(position.PlanId) + " layout",
                                               "схемы листов плана " + InQuotes(position.PlanName));
    const std::string file = ex.ClaimApplied(name);
    mi.SaveWindow(scheme, file, "JPEG", 17, kSheetWindowSide, Dpi(ex));
    if (!mi.IsSuccess) return;
    FinishPlanImage(ex, file, position.Description, "Схема расположения листов", 0);
    ex.AddSignFile(file);
    images.push_back({name, std::lround(mi.MapperInfo(scheme, 2).AsFloat * 100)});
}

// Cuts the sheets of the plan from its window `win` into the package.
std::vector<TPlanImage> CutPlan(TTPExport& ex, const TPlanPosition& position, int win, const std::string& sheets)
{
    // The plan window is cloned and the sheet layer is removed from the clone, so the images show
    // the plan without the sheet layer while the user's window stays unchanged.
    TMapInfo& mi = ex.MI();
    std::vector<TPlanImage> images;
    CloseWindows(mi, kReportTitle);
    const int report = CloneWindow(mi, win);
    if (report <= 0) return images;
    mi.SetCoordSys("Table", sheets);
    mi.SetWindow(report, "Title \"Отчет\" Position (0, 0) ScrollBars Off Printer Default Floating");
    mi.RemoveMap(report, sheets, false);

    std::string base = position.PlanName;
    // "План этажа 2" becomes "Plan 2". Any other name is kept as it is.
    if (base.rfind("План этажа", 0) == 0) base = "Plan" + base.substr(std::string("План этажа").size());

    mi.Exec("Select * From %s Order By Номер_листа Into %s NoSelect", {sheets, std::string("q_ppr")});
    const int count = mi.TableInfo(std::string("q_ppr"), 8).AsInteger;
    // No sheets fails the export with a message and produces no images. A failed query produces no
    // images either.
    if (mi.IsSuccess && count == 0) {
        ex.Fail(FormatStr("На план \"%s\" не построены листы.\r\nЛибо постройте листы, либо уберите этот план из ОКСа.",
                          {sheets}));
    } else if (mi.IsSuccess) {
        CutLayoutScheme(ex, position, base, images);
        const int dpi = Dpi(ex);
        // Numbering continues after the layout scheme: with a scheme, which is _1, the sheets
        // start at _2, and without one they start at _1.
        int number = static_cast<int>(images.size());
        mi.Fetch("q_ppr", fdFirst);
        for (int row = 0; row < count && mi.IsSuccess; ++row) {
            if (row > 0) mi.Fetch("q_ppr", fdNext);
            // the finishing of the previous image worked in the legend's system
            mi.SetCoordSys("Table", sheets);
            const double x1 = mi.ObjectGeography("q_ppr.obj", 1).AsFloat;
            const double y1 = mi.ObjectGeography("q_ppr.obj", 2).AsFloat;
            const double x2 = mi.ObjectGeography("q_ppr.obj", 3).AsFloat;
            const double y2 = mi.ObjectGeography("q_ppr.obj", 4).AsFloat;
            const double scale = mi.Eval("q_ppr.Масштаб").AsFloat;
            TSheetPicture cut;
            try {
                // A sheet whose picture cannot be worked out is reported and skipped. Its number
                // is not used, so the following sheet takes it.
                cut = SheetPicture(x2 - x1, y2 - y1, scale);
            } catch (const TError& e) {
                ex.Fail(FormatStr("Лист %s плана \"%s\": %s", {mi.Eval("q_ppr.Номер_листа").AsString,
                                                               position.PlanName, std::string(e.what())}));
                continue;
            }
            // full precision: two decimals of the scale would shift the sheet's edges on the image
            mi.SetWindow(report, FormatStr("Width %s  Height %s",
                                           {FormatGeneral(cut.WindowWidth), FormatGeneral(cut.WindowHeight)}));
            mi.SetMap(report, FormatStr("Center(%s, %s)  Scale 1 Units \"cm\" For %s Units \"m\"",
                                        {FormatGeneral((x1 + x2) / 2), FormatGeneral((y1 + y2) / 2),
                                         FormatGeneral(cut.WindowScale)}));
            ++number;
            const std::string name =
                ex.ReserveApplied(base + "_" + std::to_string(number) + ".jpg",
                                  "plan " + std::to_string(position.PlanId) + " sheet " + std::to_string(number),
                                  "листа плана " + InQuotes(position.PlanName));
            const std::string file = ex.ClaimApplied(name);
            mi.SaveWindow(report, file, "JPEG", cut.PictureWidth, cut.PictureHeight, dpi);
            // A failed save stops the cutting. IsSuccess stays false, so the caller records the
            // failure.
            if (!mi.IsSuccess) break;
            const long denominator = std::lround(cut.Denominator);
            FinishPlanImage(ex, file, position.Description, position.PlanLevel, denominator);
            ex.AddSignFile(file);
            images.push_back({name, denominator});
        }
    }
    // The query and the cloned window are closed on every path after the clone was made.
    mi.CloseTable("q_ppr", ctRollback);
    mi.CloseWindow(report, false);
    return images;
}

} // namespace

// A missing or null Plan_ID gives 0. An empty PlanName becomes Description, "_" and the id, for
// example "Этаж_7". Without a PlanLevel field, the level caption joins Level_Name, the level
// number and Doorway with spaces.
TPlanPosition PlanPositionOf(db::TDataset& position)
{
    TPlanPosition p;
    const db::TField* id = position.FindField("Plan_ID");
    p.PlanId = id && !id->IsNull() ? id->AsInteger() : 0;
    p.Description = FieldText(position, "Description");
    p.LevelNumber = FieldText(position, "Level_Number");
    p.LevelKind = FieldText(position, "Level_Kind");
    p.PlanName = FieldText(position, "PlanName");
    if (p.PlanName.empty()) p.PlanName = p.Description + "_" + std::to_string(p.PlanId);
    if (position.FindField("PlanLevel"))
        p.PlanLevel = FieldText(position, "PlanLevel");
    else
        p.PlanLevel = FieldText(position, "Level_Name") + " " + p.LevelNumber + " " + FieldText(position, "Doorway");
    return p;
}

int WriteWindowPlanImages(TTPExport& ex, xml::TNode plans, const TPlanPosition& position, bool withLevel)
{
    // The cache entry is stored even when cutting failed or gave no images, so a plan is never cut
    // twice and every Plan element of it refers to the same files.
    auto cut = ex.PlanImages.find(position.PlanId);
    if (cut == ex.PlanImages.end()) {
        TMapInfo& mi = ex.MI();
        std::vector<TPlanImage> images;
        // The plan's own window: "План этажа_1" is not the window of "План этажа_10".
        const int win = mi.FindWindow(position.PlanName, false);
        const std::string sheets = "План_листы_" + std::to_string(position.PlanId);
        // Images are cut only when the window exists and has the layer "План_листы_" followed by
        // the plan id.
        if (win > 0 && mi.FindLayer(win, sheets) > 0) images = CutPlan(ex, position, win, sheets);
        if (!mi.IsSuccess) {
            // the failure has been shown; the plan's images are incomplete, the rest of the package is not
            ex.CheckOK = false;
            ex.Log("План " + position.PlanName + ": " + mi.ErrorStr);
            // The error state is cleared so that later MapInfo calls of the export run normally.
            mi.ErrorState(false, "");
        }
        cut = ex.PlanImages.emplace(position.PlanId, std::move(images)).first;
    }
    for (const auto& image : cut->second) AddPlan(ex, plans, image, position, withLevel);
    // Answers the number of Plan elements written for this position.
    return static_cast<int>(cut->second.size());
}

// Pads the image by 150 on the left and right and by 110 on the top and bottom, so a 1000 x 800
// image becomes 1300 x 1020. The two captions go at 25 and 60, and the scale line at 930, 90 above
// the bottom. Each legend sign is drawn into a temporary file and appended below, growing the
// image by the symbol's height plus 15. The frame is drawn and the file rewritten only when the
// legend reports at least one sign. Otherwise the file keeps the image as it was saved before.
void FinishPlanImage(TTPExport& ex, const std::string& file, const std::string& caption1, const std::string& caption2,
                     long scale)
{
    TMapInfo& mi = ex.MI();
    raster::TRaster saved = raster::TRaster::LoadJpeg(file);
    raster::TRaster image(saved.Width() + 300, saved.Height() + 220);
    image.Paste(saved, 150, 110);
    image.TextCentered(caption1, kCaptionFont, 20, 25);
    image.TextCentered(caption2, kCaptionFont, 20, 60);
    if (scale > 0) image.TextCentered("Масштаб 1:" + std::to_string(scale), kCaptionFont, 18, image.Height() - 90);

    // The temporary folder lives until the function returns, and every sign reuses the same symbol
    // file.
    os::TTempFolder temp("vardel-usl");
    const std::string symbolFile = (temp.Path() / "usl.jpg").string();
    bool signs = false;
    DrawLegendSigns(mi, ex.Cfg, "40", symbolFile, "JPEG", Dpi(ex), [&](const TLegendSign& sign) {
        // The heading is drawn once, before the first sign, even when that sign has no width.
        if (!signs) image.TextCentered("Условные обозначения", kCaptionFont, 20, image.Height() - 60);
        signs = true;
        if (!(sign.Width > 0)) return;   // a legend symbol without extent has nothing to show
        const raster::TRaster symbol = raster::TRaster::LoadJpeg(symbolFile);
        const int previous = image.Height();
        image.SetHeight(previous + symbol.Height() + 15);
        image.Paste(symbol, 150, previous - 15);
        image.Text(sign.Description, kCaptionFont, 16, symbol.Width() + 200, symbol.Height() / 2 + previous - 25);
    });
    if (signs) {
        const double w = image.Width(), h = image.Height();
        image.Polyline({{15, 15}, {w - 15, 15}, {w - 15, h - 15}, {15, h - 15}, {15, 15}}, 0x000000, 1);
        image.SaveJpeg(file, 90, Dpi(ex));
    }
}

} // namespace vardel::tpxml
