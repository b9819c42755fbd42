// The graphic section of the printed technical plan over the sample apartment house: every sheet of a drawing
// window cut into a picture on its own page, the layout page, the scale, the legend and the bookmarks.
#include "TestSupport.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "mapinfo/f_papers.h"
#include "mapinfo/f_plans.h"
#include "mapinfo/u_mapinfo.h"
#include "mapinfo/u_projectwindows.h"
#include "platform/os/Base64.h"
#include "platform/os/TempFolder.h"
#include "platform/raster/ImageWriter.h"
#include "platform/ui/HeadlessUi.h"
#include "reports/u_xmlreport.h"
#include "sample/u_sample.h"
#include "tpdoc/u_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

namespace vardel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

constexpr const char* kFloorPlan = "План этажа";
constexpr const char* kSign = "Граница помещения"; // the sample's one legend sign, of the floor plans
constexpr const char* kReference = "Условные обозначения представлены на листе ";

// ---- the geometry of a sheet's picture -------------------------------------------------------------------

TEST(SchemeGeometry, SheetWindowPictureScaleAndPaper)
{
    const struct {
        const char* What;
        double Dx, Dy, Scale; // the sheet in metres and its metres per paper centimetre
        double WindowW, WindowH; // cm
        double PictureW, PictureH; // cm
        long Denominator;
        TPageSize Page; // twips
    } cases[] = {
        // clang-format off
        {"a wide sheet at 1:500", 300, 100, 5, 15.5, 15.5 / 3, 60, 20, 500, {60 * 567 + 1814, 20 * 567 + 6701, false}},
        {"a standing sheet at 1:500", 100, 300, 5, 15.5 / 3, 15.5, 20, 60, 500, {20 * 567 + 1814, 60 * 567 + 6701, false}},
        {"a floor plan sheet at 1:100", 17, 17, 1, 15.5, 15.5, 17, 17, 100, {11907, 16840, false}},
        {"a sheet at 1:1000 wider than A4", 270, 140, 10, 15.5, 15.5 * 140 / 270, 27, 14, 1000, {16840, 11907, true}},
        {"no scale: the window is the picture", 85, 170, 0, 7.75, 15.5, 7.75, 15.5, 1097, {11907, 16840, false}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TSheetPicture cut = SheetPicture(c.Dx, c.Dy, c.Scale);
        EXPECT_NEAR(cut.WindowWidth, c.WindowW, 1e-9);
        EXPECT_NEAR(cut.WindowHeight, c.WindowH, 1e-9);
        EXPECT_NEAR(cut.PictureWidth, c.PictureW, 1e-9);
        EXPECT_NEAR(cut.PictureHeight, c.PictureH, 1e-9);
        EXPECT_EQ(std::lround(cut.Denominator), c.Denominator);
        // the window shows the whole sheet: its metres per centimetre over its longer side
        EXPECT_NEAR(cut.WindowScale * std::max(cut.WindowWidth, cut.WindowHeight), std::max(c.Dx, c.Dy), 1e-9);
        const TPageSize page = PageForPicture(cut.PictureWidth, cut.PictureHeight);
        EXPECT_EQ(page.Width, c.Page.Width);
        EXPECT_EQ(page.Height, c.Page.Height);
        EXPECT_EQ(page.Landscape, c.Page.Landscape);
    }
    EXPECT_NEAR(SheetPicture(300, 100, 5).WindowHeight, 5.17, 0.005);
}

// ---- one page of the section as it was appended -----------------------------------------------------------

struct TPage {
    std::string Title; // above the drawing
    std::vector<std::string> CellTexts; // of the drawing's cell
    size_t CellParagraphs = 0;
    std::string PictureStyle;
    std::string PictureStart; // the first bytes of the picture
    std::string Scale;
    int FrameWidth = 0; // twips of the drawing's cell
    int PageWidth = 0, PageHeight = 0;
    std::string Orient;
    std::vector<std::vector<std::string>> Legend; // the texts of each row below the legend's header
    size_t LegendPictures = 0;
    std::vector<std::string> Fields; // instructions of the legend's fields
};

std::vector<std::string> Texts(const xml::TNode& node)
{
    std::vector<std::string> texts;
    for (const auto& t : node.SelectNodes(".//w:t")) texts.push_back(t.Text());
    return texts;
}

int IntAttribute(const xml::TNode& node, const char* name) { return std::stoi(node.Attribute(name).value_or("0")); }

// Each page of the section is the frame table, a paragraph, the legend table, a paragraph, and the paragraph
// that closes its section.
std::vector<TPage> Pages(const TXmlReport& doc)
{
    const auto tables = doc.Body.SelectNodes("w:tbl");
    const auto sections = doc.Body.SelectNodes("w:p/w:pPr/w:sectPr");
    EXPECT_EQ(tables.size(), 2 * sections.size());
    std::vector<TPage> pages;
    for (size_t i = 0; i < sections.size() && 2 * i + 1 < tables.size(); ++i) {
        TPage p;
        const auto rows = tables[2 * i].SelectNodes("w:tr");
        EXPECT_EQ(rows.size(), 3u);
        if (rows.size() != 3) continue;
        p.Title = Texts(rows[0]).at(0);
        p.CellTexts = Texts(rows[1]);
        p.CellParagraphs = rows[1].SelectNodes("w:tc/w:p").size();
        if (const auto shape = rows[1].SelectSingleNode("w:tc/w:p[last()]/w:pict/v:shape"))
            p.PictureStyle = shape.Attribute("style").value_or("");
        if (const auto data = rows[1].SelectSingleNode("w:tc/w:p[last()]/w:pict/w:binData")) {
            const auto bytes = os::Base64Decode(data.Text());
            if (bytes) p.PictureStart = bytes->substr(0, 2);
        }
        p.Scale = Texts(rows[2]).at(0);
        p.FrameWidth = IntAttribute(rows[1].SelectSingleNode("w:tc/w:tcPr/w:tcW"), "w:w");
        const auto size = sections[i].SelectSingleNode("w:pgSz");
        p.PageWidth = IntAttribute(size, "w:w");
        p.PageHeight = IntAttribute(size, "w:h");
        p.Orient = size.Attribute("w:orient").value_or("");
        const auto legendRows = tables[2 * i + 1].SelectNodes("w:tr");
        for (size_t r = 1; r < legendRows.size(); ++r) p.Legend.push_back(Texts(legendRows[r]));
        p.LegendPictures = tables[2 * i + 1].SelectNodes(".//w:pict").size();
        for (const auto& field : tables[2 * i + 1].SelectNodes(".//w:fldSimple"))
            p.Fields.push_back(field.Attribute("w:instr").value_or(""));
        pages.push_back(std::move(p));
    }
    return pages;
}

std::vector<std::string> Bookmarks(const TXmlReport& doc)
{
    std::vector<std::string> names;
    for (const auto& start : doc.Body.SelectNodes(".//aml:annotation[@w:type='Word.Bookmark.Start']"))
        names.push_back(start.Attribute("w:name").value_or(""));
    return names;
}

std::vector<std::string> LeftPlaceholders(const TXmlReport& doc)
{
    std::vector<std::string> left;
    for (const auto& t : doc.Body.SelectNodes(".//w:t"))
        if (t.Text().starts_with("%")) left.push_back(t.Text());
    return left;
}

std::string Style(double w, double h) { return FormatStr("width:%fcm;height:%fcm", {w, h}); }

// ---- the sample apartment house ----------------------------------------------------------------------------

// The application folder and the sample apartment house, laid down once: a drawing only reads the project, and
// every test opens its map anew, so what a test adds to the map stays with it.
class SchemeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<os::TTempFolder>("scheme");
        app_ = (folder_->Path() / "app" / "").string();
        prj_ = (folder_->Path() / "house" / "").string();
        data::SetupAppFolder(app_);
        sample::MakeSampleProject(app_, prj_, sample::TSampleKind::skBuilding);
    }
    static void TearDownTestSuite() { folder_.reset(); }

    void SetUp() override { Open(prj_); }

    void Open(const std::string& prj)
    {
        report_.reset();
        mi_.reset();
        scope_.reset();
        ui_ = std::make_shared<ui::THeadlessUi>();
        scope_ = std::make_unique<ui::TScopedUi>(ui_);
        mi_ = std::make_unique<TMapInfo>(nullptr, app_);
        mi_->LoadWorkspace(prj + kProjectWorkspace);
        ASSERT_TRUE(mi_->IsSuccess) << mi_->ErrorStr;
        db_ = std::make_unique<db::TDatabase>(ConnectionString(prj, kPrjDatabase));
        GetCfgBase(app_, cfg_);
        // the PDF of a drawing is the word processor's business; small pictures keep the test quick
        std::strcpy(cfg_.export_pdf, "no");
        std::strcpy(cfg_.export_size, "40");
        build_ = std::make_unique<os::TTempFolder>(folder_->Path(), "build");
        report_ = std::make_unique<tpdoc::TReport>(*mi_, *db_, cfg_, app_, build_->Path(), true);
        ASSERT_FALSE(report_->IsCancel);
    }

    void TearDown() override
    {
        report_.reset();
        mi_.reset();
        scope_.reset();
    }

    std::vector<int> PlanIds()
    {
        std::vector<int> ids;
        db::TDataset plans(*db_, "Select ID From Plans Where Kind = 0 Order By ID");
        for (plans.First(); !plans.Eof(); plans.Next())
            ids.push_back(static_cast<int>(plans.FieldByName("ID").AsInteger()));
        return ids;
    }

    // The window of the plan's sheet layout, `width` × `height` cm.
    void OpenLayoutWindow(int planId, double width, double height)
    {
        mi_->SetPaperUnits("cm");
        const int win =
            mi_->MapFrom(PlanSheetsTableName(planId), FormatStr("Position (0, 0) Width %g Height %g", {width, height}));
        mi_->SetWindow(
            win, FormatStr("Title %s", {TMapInfo::QuotedStr("Схема листов плана этажа - " + std::to_string(planId))}));
        ASSERT_TRUE(mi_->IsSuccess) << mi_->ErrorStr;
    }

    // A sheet `w` × `h` metres at (x, y) with its number and scale; no `h`: a line, a sheet without height.
    void AddSheet(const std::string& table, int number, double x, double y, double w, std::optional<double> h,
                  double scale)
    {
        TMIVariable sheet(*mi_);
        mi_->SetCoordSys("Table", table);
        if (h) mi_->CreateRect(iiVariable, sheet.Name(), x, y, x + w, y + *h, kSheetStyle);
        else mi_->CreateLine(iiVariable, sheet.Name(), x, y, x + w, y, "");
        mi_->Exec("Insert Into %s (Номер_листа, Масштаб, obj) Values (%d, %g, %s)",
                  {table, std::int64_t(number), scale, sheet.Name()});
        ASSERT_TRUE(mi_->IsSuccess) << mi_->ErrorStr;
    }

    // What the drawing's own window shows: the sheets are cut from a copy of it.
    std::vector<std::string> WindowState(int win)
    {
        std::vector<std::string> state;
        mi_->SetPaperUnits("cm"); // as the drawing leaves them
        for (const int code : {4, 5}) state.push_back(mi_->WindowInfo(std::int64_t(win), code).AsString);
        for (const int code : {1, 3, 4, 9}) state.push_back(mi_->MapperInfo(std::int64_t(win), code).AsString);
        EXPECT_TRUE(mi_->IsSuccess) << mi_->ErrorStr;
        return state;
    }

    // What a drawing must leave behind: no copy of its window, no query, the map without a failure.
    void ExpectMapAsBefore(int windows)
    {
        EXPECT_EQ(mi_->FindWindow("Отчет", true), 0);
        EXPECT_FALSE(mi_->FindTable("q_ppr"));
        EXPECT_EQ(mi_->NumWindows(), windows);
        EXPECT_TRUE(mi_->IsSuccess) << mi_->ErrorStr;
        EXPECT_TRUE(mi_->ShowErrors);
    }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : ui_->Messages) texts.push_back(m.Caption + ": " + m.Text);
        return texts;
    }

    static std::unique_ptr<os::TTempFolder> folder_;
    static std::string app_, prj_;
    std::shared_ptr<ui::THeadlessUi> ui_;
    std::unique_ptr<ui::TScopedUi> scope_;
    std::unique_ptr<TMapInfo> mi_;
    std::unique_ptr<db::TDatabase> db_;
    TCfgBase cfg_ {};
    std::unique_ptr<os::TTempFolder> build_;
    std::unique_ptr<tpdoc::TReport> report_;
};

std::unique_ptr<os::TTempFolder> SchemeTest::folder_;
std::string SchemeTest::app_, SchemeTest::prj_;

TEST_F(SchemeTest, FloorPlanPagesWithTheLayoutTheScaleAndTheLegend)
{
    const std::vector<int> plans = PlanIds();
    ASSERT_EQ(plans.size(), 1u);
    const int plan = plans[0];
    const std::string n = std::to_string(plan);
    OpenLayoutWindow(plan, 20, 10);
    const int windows = mi_->NumWindows();
    const int drawing = mi_->FindWindow(std::string(kFloorPlan) + "_" + n, false);
    ASSERT_GT(drawing, 0);
    const auto state = WindowState(drawing);

    report_->Scheme(10, 4, kFloorPlan, 0, plan, "Этаж 1", false);

    EXPECT_THAT(MessageTexts(), IsEmpty());
    EXPECT_FALSE(report_->IsCancel);
    ExpectMapAsBefore(windows);
    EXPECT_EQ(mi_->FindWindow(std::string(kFloorPlan) + "_" + n, false), drawing);
    EXPECT_EQ(WindowState(drawing), state);
    const TXmlReport& doc = *report_->xmlMain;
    EXPECT_THAT(LeftPlaceholders(doc), IsEmpty());
    EXPECT_THAT(Bookmarks(doc), UnorderedElementsAre("PLAN_NAME_" + n, "PLAN_PAGE_" + n, "PLAN_USL_PAGE_" + n));
    // on the first page: the drawing's name in the header, the page on the frame's last row, the legend's table
    const auto start = [&](const std::string& where) {
        const auto mark = doc.Body.SelectSingleNode(where + "//aml:annotation[@w:type='Word.Bookmark.Start']");
        return mark ? mark.Attribute("w:name").value_or("") : std::string();
    };
    EXPECT_EQ(start("(w:p/w:pPr/w:sectPr)[1]/w:hdr/w:tbl/w:tr[last()]"), "PLAN_NAME_" + n);
    EXPECT_EQ(start("w:tbl[1]/w:tr[last()]"), "PLAN_PAGE_" + n);
    EXPECT_EQ(start("w:tbl[2]"), "PLAN_USL_PAGE_" + n);

    // the layout of the sheets, then the two sheets of 17 × 17 m at 1:100 over the four rooms
    const auto pages = Pages(doc);
    ASSERT_EQ(pages.size(), 3u);
    const TPage& layout = pages[0];
    EXPECT_EQ(layout.Title, kFloorPlan);
    EXPECT_THAT(layout.CellTexts, ElementsAre("Схема расположения листов"));
    EXPECT_EQ(layout.PictureStyle, Style(20, 10));
    EXPECT_EQ(layout.Scale, " ");
    // 20 × 10 cm takes an A4 page laid landscape: the tables widen by its extra width
    EXPECT_EQ(layout.PageWidth, 16840);
    EXPECT_EQ(layout.PageHeight, 11907);
    EXPECT_EQ(layout.Orient, "landscape");
    EXPECT_EQ(layout.FrameWidth, 9937 + 16840 - 11907);
    EXPECT_THAT(layout.Legend, ElementsAre(ElementsAre(kSign)));
    EXPECT_EQ(layout.LegendPictures, 1u);
    for (size_t i = 1; i < pages.size(); ++i) {
        SCOPED_TRACE("sheet " + std::to_string(i));
        const TPage& sheet = pages[i];
        EXPECT_EQ(sheet.Title, kFloorPlan);
        EXPECT_THAT(sheet.CellTexts, ElementsAre("Этаж 1"));
        EXPECT_EQ(sheet.PictureStyle, Style(17, 17));
        EXPECT_TRUE(sheet.PictureStart == "\xFF\xD8" || sheet.PictureStart == "\x89P") << sheet.PictureStart;
        EXPECT_EQ(sheet.Scale, "Масштаб 1:100");
        const TPageSize paper = PageForPicture(17, 17);
        EXPECT_EQ(sheet.PageWidth, paper.Width);
        EXPECT_EQ(sheet.PageHeight, paper.Height);
        EXPECT_EQ(sheet.Orient, "portrait");
        EXPECT_EQ(sheet.FrameWidth, 9937);
        // the legend is on the layout page: the sheets refer to it
        EXPECT_THAT(sheet.Legend, ElementsAre(ElementsAre(kReference, "1")));
        EXPECT_EQ(sheet.LegendPictures, 0u);
        EXPECT_THAT(sheet.Fields, ElementsAre(" PAGEREF PLAN_USL_PAGE_" + n + " \\* MERGEFORMAT "));
    }
    for (const TPage& page : pages) EXPECT_EQ(page.PictureStart.empty(), false);
}

TEST_F(SchemeTest, FloorPlanWithTheLegendOnEverySheetAndNoLevel)
{
    const int plan = PlanIds().at(0);
    const std::string n = std::to_string(plan);

    report_->Scheme(10, 4, kFloorPlan, 1, plan, "", false);

    EXPECT_THAT(MessageTexts(), IsEmpty());
    const TXmlReport& doc = *report_->xmlMain;
    // no layout window: the sheets alone; no page carries the legend for the others
    EXPECT_THAT(Bookmarks(doc), UnorderedElementsAre("PLAN_NAME_" + n, "PLAN_PAGE_" + n));
    const auto pages = Pages(doc);
    ASSERT_EQ(pages.size(), 2u);
    for (const TPage& sheet : pages) {
        // the title's paragraph went with the level: the picture's alone is left
        EXPECT_EQ(sheet.CellParagraphs, 1u);
        EXPECT_THAT(sheet.CellTexts, IsEmpty());
        EXPECT_EQ(sheet.PictureStyle, Style(17, 17));
        EXPECT_THAT(sheet.Legend, ElementsAre(ElementsAre(kSign)));
        EXPECT_EQ(sheet.LegendPictures, 1u);
        EXPECT_THAT(sheet.Fields, IsEmpty());
    }
    EXPECT_THAT(LeftPlaceholders(doc), IsEmpty());
}

TEST_F(SchemeTest, SchemesAndContourDrawingCutSheetByNumber)
{
    struct TSheet {
        int Number;
        double W, H, Scale;
        double PictureW, PictureH;
        const char* ScaleText;
    };
    const struct {
        int Kind;
        int Window; // the project window that shows the drawing
        const char* Layer;
        const char* Report;
        std::vector<TSheet> Sheets; // in the order they are laid; the pages follow the numbers
        std::vector<std::string> Bookmarks;
        std::vector<int> PageOrder; // indexes into Sheets
    } cases[] = {
        {1,
         10,
         "Геодезические_построения_листы",
         "Схема геодезических построений",
         {{2, 170, 170, 10, 17, 17, " "}, {1, 270, 140, 10, 27, 14, " "}},
         {"GEO_NAME", "GEO_PAGE", "GEO_USL_PAGE5"},
         {1, 0}},
        {2,
         20,
         "Схема_расположения_листы",
         "Схема расположения здания, сооружения (части объекта недвижимости), объекта незавершенного строительства в "
         "границах земельного участка",
         {{1, 170, 170, 10, 17, 17, " "}},
         {"SCM_NAME", "SCM_PAGE", "SCM_USL_PAGE5"},
         {0}},
        {3,
         1,
         "ОКС_листы",
         "Чертеж контура здания, сооружения (части объекта недвижимости), объекта незавершенного строительства",
         {{3, 85, 170, 0, 7.75, 15.5, "Масштаб 1:1097"}, {1, 300, 100, 5, 60, 20, "Масштаб 1:500"}},
         {"PLAN_NAME", "PLAN_PAGE", "PLAN_USL_PAGE5"},
         {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Report);
        Open(prj_);
        const int drawing = CreateTPWindow(*mi_, c.Window);
        ASSERT_GT(drawing, 0);
        for (const TSheet& s : c.Sheets) AddSheet(c.Layer, s.Number, 11900, 7950, s.W, s.H, s.Scale);
        const int windows = mi_->NumWindows();
        const auto state = WindowState(drawing);
        const int pdfRows = static_cast<int>(db_->Scalar("Select Count(*) From SchemeGeodesicPlotting").AsInteger());

        report_->Scheme(10, c.Kind, "", 0, 5, "", true);

        EXPECT_THAT(MessageTexts(), IsEmpty());
        EXPECT_FALSE(report_->IsCancel);
        ExpectMapAsBefore(windows);
        EXPECT_EQ(WindowState(drawing), state);
        // with "export_pdf" not "да" the drawing's PDF table is left alone
        EXPECT_EQ(db_->Scalar("Select Count(*) From SchemeGeodesicPlotting").AsInteger(), pdfRows);
        const TXmlReport& doc = *report_->xmlMain;
        EXPECT_THAT(Bookmarks(doc), UnorderedElementsAreArray(c.Bookmarks));
        EXPECT_THAT(LeftPlaceholders(doc), IsEmpty());
        const auto pages = Pages(doc);
        ASSERT_EQ(pages.size(), c.PageOrder.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            const TSheet& s = c.Sheets[c.PageOrder[i]];
            SCOPED_TRACE("sheet " + std::to_string(s.Number));
            EXPECT_EQ(pages[i].Title, c.Report);
            // no level: the title's paragraph is gone
            EXPECT_EQ(pages[i].CellParagraphs, 1u);
            EXPECT_EQ(pages[i].PictureStyle, Style(s.PictureW, s.PictureH));
            EXPECT_FALSE(pages[i].PictureStart.empty());
            EXPECT_EQ(pages[i].Scale, s.ScaleText);
            const TPageSize paper = PageForPicture(s.PictureW, s.PictureH);
            EXPECT_EQ(pages[i].PageWidth, paper.Width);
            EXPECT_EQ(pages[i].PageHeight, paper.Height);
            EXPECT_EQ(pages[i].Orient, paper.Landscape ? "landscape" : "portrait");
            EXPECT_EQ(pages[i].FrameWidth, 9937 + paper.Width - 11907);
            // these drawings have no signs: a blank row on every page
            EXPECT_THAT(pages[i].Legend, ElementsAre(ElementsAre(" ")));
            EXPECT_EQ(pages[i].LegendPictures, 0u);
        }
    }
}

TEST_F(SchemeTest, BookmarksOfSeveralDrawingsAreUnique)
{
    // a second floor plan in a house of its own, so that the shared one keeps its single plan
    os::TTempFolder house(folder_->Path(), "two-plans");
    const std::string prj = (house.Path() / "house" / "").string();
    sample::MakeSampleProject(app_, prj, sample::TSampleKind::skBuilding);
    Open(prj);
    {
        sample::TSampleBuilder builder(*db_, *mi_, prj);
        builder.DrawnPlan("2", 4);
    }
    const std::vector<int> plans = PlanIds();
    ASSERT_EQ(plans.size(), 2u);
    // the contour drawing of an object whose ID is the first plan's
    ASSERT_GT(CreateTPWindow(*mi_, 1), 0);
    AddSheet("ОКС_листы", 1, 11900, 7950, 170, 170, 10);

    report_->Scheme(10, 3, "", 0, plans[0], "", true);
    for (const int plan : plans) report_->Scheme(10, 4, kFloorPlan, 0, plan, "Этаж", false);

    EXPECT_THAT(MessageTexts(), IsEmpty());
    const auto names = Bookmarks(*report_->xmlMain);
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // each plan's legend reference names its own plan's legend page
    std::set<std::string> references;
    for (const TPage& page : Pages(*report_->xmlMain))
        for (const auto& field : page.Fields) references.insert(field);
    EXPECT_THAT(references, ElementsAre(" PAGEREF PLAN_USL_PAGE_" + std::to_string(plans[0]) + " \\* MERGEFORMAT ",
                                        " PAGEREF PLAN_USL_PAGE_" + std::to_string(plans[1]) + " \\* MERGEFORMAT "));
}

TEST_F(SchemeTest, ContourDrawingIsKeptAsPdfWhenTheSettingsAskForIt)
{
    os::TTempFolder house(folder_->Path(), "pdf");
    const std::string prj = (house.Path() / "house" / "").string();
    sample::MakeSampleProject(app_, prj, sample::TSampleKind::skBuilding);
    Open(prj);
    report_.reset();
    GetCfgBase(app_, cfg_);
    ASSERT_EQ(CfgText(cfg_.export_pdf), "да");
    std::strcpy(cfg_.export_size, "40");
    report_ = std::make_unique<tpdoc::TReport>(*mi_, *db_, cfg_, app_, build_->Path(), true);
    ASSERT_GT(CreateTPWindow(*mi_, 1), 0);
    AddSheet("ОКС_листы", 1, 11900, 7950, 170, 170, 10);
    const auto files = db_->Scalar("Select Count(*) From DiagramContour").AsInteger();

    report_->Scheme(10, 3, "", 0, 5, "", true);

    EXPECT_THAT(MessageTexts(), IsEmpty());
    EXPECT_FALSE(report_->IsCancel);
    EXPECT_EQ(Pages(*report_->xmlMain).size(), 1u);
    // the sample's own file of the drawing stays beside it
    EXPECT_EQ(db_->Scalar("Select Count(*) From DiagramContour").AsInteger(), files + 1);
    db::TDataset stored(*db_, "Select OKS_ID, File_Name, File_Kind, File_Obj From DiagramContour Where OKS_ID = 5");
    ASSERT_EQ(stored.RecordCount(), 1);
    stored.First();
    EXPECT_EQ(stored.FieldByName("OKS_ID").AsInteger(), 5);
    EXPECT_EQ(stored.FieldByName("File_Name").AsString(),
              "Чертеж контура здания, сооружения (части объекта недвижимости), объекта незавершенного строительства");
    EXPECT_EQ(stored.FieldByName("File_Kind").AsString(), "PDF");
    const db::TBlob pdf = stored.FieldByName("File_Obj").AsBlob();
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + std::min<std::ptrdiff_t>(4, std::ssize(pdf))), "%PDF");
}

TEST_F(SchemeTest, AMissingDrawingWindowIsSkippedSilently)
{
    const struct {
        const char* What;
        int Kind;
        std::int64_t Idx;
    } cases[] = {
        {"a floor plan that is not open", 4, 9999},
        {"the scheme of geodetic constructions not open", 1, 1},
        {"the disposition scheme not open", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Open(prj_);
        const size_t before = report_->xmlMain->Body.Children().size();
        const int windows = mi_->NumWindows();

        report_->Scheme(10, c.Kind, kFloorPlan, 0, c.Idx, "", true);

        EXPECT_THAT(MessageTexts(), IsEmpty());
        EXPECT_FALSE(report_->IsCancel);
        EXPECT_EQ(report_->xmlMain->Body.Children().size(), before);
        ExpectMapAsBefore(windows);
    }
}

// A floor plan kept as scanned pictures in the project folder: a page per picture at the size the picture
// records, its scale from the plan's file row; a file that is missing or no picture is said and left out.
TEST_F(SchemeTest, AScannedFloorPlanIsPrintedFromItsPictures)
{
    const std::int64_t plan = db_->ExecuteInsert("Insert Into Plans (Description, Kind) Values ('План подвала', 1)");
    {
        // 300 × 200 pixels at 100 dpi: 7.62 × 5.08 cm
        auto writer = raster::MakeImageWriter(raster::ifJpeg, std::filesystem::path(prj_) / "подвал.jpg", 300, 200, 100);
        const std::vector<unsigned int> row(300, 0x808080);
        for (int y = 0; y < 200; ++y) writer->WriteRows(reinterpret_cast<const unsigned char*>(row.data()), 300 * 4, 1);
        writer->Finish();
    }
    test::WriteText(std::filesystem::path(prj_) / "подвал.pdf", "%PDF-1.4");
    for (const char* file : {"C:\\Планы\\подвал.jpg", "нет.jpg", "подвал.pdf"})
        db_->Execute("Insert Into PlansAppliedFiles (Plan_ID, Nn, FileName, Scale) Values (:P, 1, :F, 200)",
                     {{"P", db::TValue(plan)}, {"F", db::TValue(std::string(file))}});

    report_->Scheme(10, 4, "План подвала", 1, plan, "Подвал", false);

    EXPECT_FALSE(report_->IsCancel);
    // the picture in the sheet's frame (the legend's signs are pictures too)
    const auto shapes = report_->xmlMain->Body.SelectNodes("w:tbl[1]//v:shape");
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].Attribute("style").value_or(""), "width:7.62cm;height:5.08cm");
    std::vector<std::string> texts;
    for (const auto& t : report_->xmlMain->Body.SelectNodes(".//w:t")) texts.push_back(t.Text());
    EXPECT_THAT(texts, ::testing::IsSupersetOf({"План подвала", "Подвал", "Масштаб 1:200"}));
    EXPECT_THAT(MessageTexts(),
                ElementsAre("Информация: Файл плана \"нет.jpg\" не найден в папке проекта или не является рисунком JPEG "
                            "или PNG: в графический раздел не вставлен.",
                            "Информация: Файл плана \"подвал.pdf\" не найден в папке проекта или не является рисунком "
                            "JPEG или PNG: в графический раздел не вставлен."));
    db_->Execute("Delete From PlansAppliedFiles");
    db_->Execute("Delete From Plans Where ID = :P", {{"P", db::TValue(plan)}});
}

TEST_F(SchemeTest, FailuresAreShownAndCancelTheBuild)
{
    enum class TBadSheet { bsNone, bsLine, bsNoObject };
    const struct {
        const char* What;
        int Kind;
        TBadSheet Sheet; // laid as sheet 7, after a good sheet 1
        const char* Message;
    } cases[] = {
        {"a sheet without height", 3, TBadSheet::bsLine,
         "Ошибка: Лист 7 в таблице \"ОКС_листы\": Лист без ширины или высоты не может быть выведен в рисунок."},
        {"a sheet row without its rectangle", 3, TBadSheet::bsNoObject,
         "Ошибка: Лист 7 в таблице \"ОКС_листы\": у листа нет прямоугольника на карте."},
        {"an unknown kind of drawing", 7, TBadSheet::bsNone,
         "Ошибка: Неизвестный вид чертежа графического раздела: 7."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Open(prj_);
        ASSERT_GT(CreateTPWindow(*mi_, 1), 0);
        AddSheet("ОКС_листы", 1, 11900, 7950, 170, 170, 10);
        if (c.Sheet == TBadSheet::bsLine) AddSheet("ОКС_листы", 7, 11900, 7950, 170, std::nullopt, 10);
        if (c.Sheet == TBadSheet::bsNoObject) mi_->Exec("Insert Into ОКС_листы (Номер_листа, Масштаб) Values (7, 5)");
        ASSERT_TRUE(mi_->IsSuccess) << mi_->ErrorStr;
        const int windows = mi_->NumWindows();

        report_->Scheme(10, c.Kind, "", 0, 1, "", true);

        EXPECT_THAT(MessageTexts(), ElementsAre(c.Message));
        EXPECT_TRUE(report_->IsCancel);
        // the copy of the window and the query went with the failure
        ExpectMapAsBefore(windows);

        // a cancelled build makes nothing more
        const size_t before = report_->xmlMain->Body.Children().size();
        report_->Scheme(10, 4, kFloorPlan, 0, PlanIds().at(0), "", false);
        EXPECT_EQ(report_->xmlMain->Body.Children().size(), before);
        EXPECT_EQ(ui_->Messages.size(), 1u);
    }
}

} // namespace
} // namespace vardel::test
