/*
 * Covers the drawing side of a project. On the pure geometry side it tests the sheet grid, picture
 * size and list text. It also tests the sheets window over a floor-plan map window, the sheet
 * settings dialog, plan windows, files attached to plans, the plans list, and the exported entry
 * points a host calls. TDrawingTest creates a fresh project in a NonEarth metre system and adds
 * plans through the project database. It draws rectangles into a plan table through the engine and
 * reads sheets back as number, scale and bounds. Dialogs opened by the code under test are
 * scripted beforehand on the headless UI by window-qualified control names, and each call consumes
 * the answers queued for it.
 */
#include "mapinfo/f_create.h"
#include "mapinfo/f_papers.h"
#include "mapinfo/f_plans.h"

#include "common/u_config.h"
#include "common/u_lookups.h"
#include "data/AppFolder.h"
#include "host/vardel_exports.h"
#include "platform/db/Database.h"
#include "platform/mapengine/Engine.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/ui/ListControls.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

// ---- geometry ---------------------------------------------------------------------------------

TEST(SheetGeometry, GridIsCentredOnTheObjects)
{
    struct {
        const char* Name;
        TPaperFormat Format;
        double MinX, MinY, MaxX, MaxY;
        std::vector<std::array<double, 4>> Cells;   // minX, minY, maxX, maxY
    } cases[] = {
        // 100 m by 40 m under 17 cm sheets at 1:500 (85 m): two columns, one row
        {"two columns", {0, 17, 17, 17, 17, 5}, 0, 0, 100, 40, {{-35, -22.5, 50, 62.5}, {50, -22.5, 135, 62.5}}},
        // a wider first sheet: only the first column of the row is wider
        {"first sheet wider", {0, 20, 17, 17, 17, 5}, 0, 0, 100, 40, {{-50, -22.5, 50, 62.5}, {50, -22.5, 135, 62.5}}},
        // a higher first sheet: only the first row is higher
        {"first row higher",
         {0, 17, 10, 17, 17, 1},
         0,
         0,
         10,
         15,
         {{-3.5, 7.5, 13.5, 17.5}, {-3.5, -9.5, 13.5, 7.5}}},
    };
    // Case one: 17 cm at scale 5 is 85 m, so 100 m needs two columns (170 m) centred on x 50, from
    // -35 to 135. Its 40 m need one 85 m row centred on y 20, from -22.5 to 62.5. Case two keeps
    // that grid and moves only the first column's left edge out, 20 cm giving 100 m, to -50. Case
    // three at scale 1 has two 17 m rows centred on 7.5, and a first row of 10 m that keeps its
    // lower edge at 7.5, so its top is 17.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto cells = SheetGrid(c.MinX, c.MinY, c.MaxX, c.MaxY, c.Format);
        ASSERT_EQ(cells.size(), c.Cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_DOUBLE_EQ(cells[i].MinX, c.Cells[i][0]);
            EXPECT_DOUBLE_EQ(cells[i].MinY, c.Cells[i][1]);
            EXPECT_DOUBLE_EQ(cells[i].MaxX, c.Cells[i][2]);
            EXPECT_DOUBLE_EQ(cells[i].MaxY, c.Cells[i][3]);
        }
    }
}

TEST(SheetGeometry, SizesAndScalesThatAreNotPositiveAreRefused)
{
    // A zero or negative value in any size position, or a zero scale, stops the grid with the same
    // error.
    for (const TPaperFormat f : {TPaperFormat {0, 17, 17, 0, 17, 5}, TPaperFormat {0, 17, 17, 17, -1, 5},
                                 TPaperFormat {0, 0, 17, 17, 17, 5}, TPaperFormat {0, 17, 17, 17, 17, 0}})
        EXPECT_ERROR(SheetGrid(0, 0, 100, 40, f), "Неправильное значение размера листа или масштаба.");
}

TEST(SheetGeometry, PictureOfASheet)
{
    // 300 m by 100 m at 1:500: a window of 15.5 x 5.17 cm, a picture of 60 x 20 cm
    const TSheetPicture wide = SheetPicture(300, 100, 5);
    EXPECT_DOUBLE_EQ(wide.WindowWidth, 15.5);
    EXPECT_NEAR(wide.WindowHeight, 5.17, 0.005);
    EXPECT_NEAR(wide.PictureWidth, 60, 1e-9);
    EXPECT_NEAR(wide.PictureHeight, 20, 1e-9);
    EXPECT_NEAR(wide.Denominator, 500, 1e-9);
    // a standing sheet keeps its height at 15.5 cm; without a scale the window is the picture
    const TSheetPicture tall = SheetPicture(85, 170, 0);
    EXPECT_DOUBLE_EQ(tall.WindowHeight, 15.5);
    EXPECT_DOUBLE_EQ(tall.WindowWidth, 7.75);
    EXPECT_DOUBLE_EQ(tall.PictureWidth, 7.75);
    // Without a scale the denominator follows from the fit: 170 m over 15.5 cm, times 100, is
    // about 1096.8.
    EXPECT_NEAR(tall.Denominator, 170 / 15.5 * 100, 1e-9);
    EXPECT_ERROR(SheetPicture(0, 100, 5), "Лист без ширины или высоты не может быть выведен в рисунок.");
    EXPECT_ERROR(SheetPicture(100, 0, 5), "Лист без ширины или высоты не может быть выведен в рисунок.");
}

TEST(SheetGeometry, EntryTextSortsByNumber)
{
    // The number is padded to six characters, so plain text comparison puts 7 before 10. The scale
    // value times 100 gives the denominator: 5 gives 1:500 and 0.5 gives 1:50.
    EXPECT_EQ(PaperEntryText(7, 17, 17, 5), "     7. 17.0x17.0; 1:500");
    EXPECT_EQ(PaperEntryText(123456, 21, 29.7, 0.5), "123456. 21.0x29.7; 1:50");
    EXPECT_LT(PaperEntryText(7, 1, 1, 1), PaperEntryText(10, 1, 1, 1));
}

// ---- a project with a floor plan ---------------------------------------------------------------

class TDrawingTest : public ::testing::Test {
protected:
    os::TTempFolder Folder {"drawing"};
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Ui};
    std::string App = (Folder.Path() / "app" / "").string();
    std::string Prj = (Folder.Path() / "prj" / "").string();
    std::shared_ptr<mapengine::TMapEngine> Engine = std::make_shared<mapengine::TMapEngine>();
    std::unique_ptr<TMapInfo> MI;

    // Every test starts from a created project, and a failure throws so no test runs against a
    // half-made folder. The engine variable o is declared once for Rect to reuse.
    TDrawingTest()
    {
        data::SetupAppFolder(Folder.Path() / "app");
        MI = std::make_unique<TMapInfo>(Engine, App);
        TNewProject project {App,  Prj, "77", "", "", "NonEarth Units \"m\" Bounds (-10000, -10000) (10000, 10000)",
                             "2.0"};
        if (!CreateProject(*MI, project) || !MI->IsSuccess) throw TError("project not created: " + MI->ErrorStr);
        Engine->Do("Dim o As Object");
    }

    // Returns the ID the database assigned; the tests build table names such as План_1 from it.
    int NewPlan(const std::string& description, int kind = 0)
    {
        db::TDatabase prj(ConnectionString(Prj, kPrjDatabase));
        return static_cast<int>(prj.ExecuteInsert("Insert Into Plans (Description, Kind) Values (:D, :K)",
                                                  {{"D", db::TValue(description)}, {"K", db::TValue(kind)}}));
    }

    // The session takes the table's coordinate system first, so the given numbers are read in that
    // table's units.
    void Rect(const std::string& table, double x1, double y1, double x2, double y2)
    {
        Engine->Do("Set CoordSys Table " + table);
        Engine->Do(FormatStr("Create Rect Into Variable o (%g, %g) (%g, %g)", {x1, y1, x2, y2}));
        Engine->Do("Insert Into " + table + " (obj) Values (o)");
    }

    struct TSheet {
        int Number;
        double Scale, MinX, MinY, MaxX, MaxY;
    };
    // Walks the table with Fetch until EOT answers T, reading the sheet number, the scale and the
    // object's bounds as MinX, MinY, MaxX, MaxY.
    std::vector<TSheet> Sheets(const std::string& table)
    {
        std::vector<TSheet> out;
        Engine->Do("Fetch First From " + table);
        while (Engine->Eval("EOT(" + table + ")") != "T") {
            auto number = [&](const std::string& e) { return std::stod(Engine->Eval(e)); };
            const std::string o = table + ".obj";
            out.push_back({static_cast<int>(number(table + ".Номер_листа")), number(table + ".Масштаб"),
                           number("ObjectGeography(" + o + ",1)"), number("ObjectGeography(" + o + ",2)"),
                           number("ObjectGeography(" + o + ",3)"), number("ObjectGeography(" + o + ",4)")});
            Engine->Do("Fetch Next From " + table);
        }
        return out;
    }

    // The sheets window over the plan window of plan `id`.
    std::unique_ptr<TfmPapers> PapersOver(int id)
    {
        // The plan window is shown first so the new sheets window finds it in front on Refresh.
        // The sheets window gets its own wrapper over the same engine.
        const int win = ShowPlanWindow(*MI, Prj, id, "План этажа_" + std::to_string(id));
        EXPECT_GT(win, 0) << MI->ErrorStr;
        auto papers = std::make_unique<TfmPapers>();
        papers->AppPath = App;
        papers->MI = std::make_unique<TMapInfo>(Engine, App);
        papers->Refresh();
        return papers;
    }

    // Queues answers for the next fmPaperSettings dialog: width and height in centimetres, the
    // scale denominator, then OK.
    void ScriptFormat(const std::string& w, const std::string& h, const std::string& scale)
    {
        Ui->Set("fmPaperSettings.edWidth", w);
        Ui->Set("fmPaperSettings.edHeight", h);
        Ui->Set("fmPaperSettings.cbScale", scale);
        Ui->Click("fmPaperSettings.bbOk");
    }

    std::vector<std::string> Entries(TfmPapers& papers)
    {
        std::vector<std::string> out;
        for (const auto& item : papers.Get<ui::TCheckList>("lbPapers").Items) out.push_back(item.Text);
        return out;
    }
};

TEST_F(TDrawingTest, CreatedSheetsCoverThePlanCentredOnItsObjects)
{
    const int id = NewPlan("План этажа");
    auto papers = PapersOver(id);
    // The sheet layer is named after plan 1 and also becomes the window caption.
    EXPECT_EQ(papers->ShtLayer, "План_листы_1");
    EXPECT_EQ(papers->Caption, "План_листы_1");
    // nothing drawn yet: nothing to cover
    papers->sbCreateClick();
    ASSERT_EQ(Ui->Messages.size(), 1u);
    EXPECT_EQ(Ui->Messages[0].Text, "Нет объектов карты доступных для построения листов.");

    // 100 m by 40 m of the floor plan
    Rect("План_1", 0, 0, 10, 40);
    Rect("План_1", 90, 0, 100, 40);
    papers->Refresh();
    EXPECT_EQ(papers->MainLayer, "План_1");
    ScriptFormat("17", "17", "500");
    // With 17 cm sheets at 1:500, bounds of 0 to 100 by 0 to 40 give the grid of the first
    // geometry case. Both columns touch a rectangle, so there are two sheets, stored with scale 5,
    // and no new message.
    papers->sbCreateClick();
    EXPECT_EQ(Ui->Messages.size(), 1u);
    const auto sheets = Sheets("План_листы_1");
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].Number, 1);
    EXPECT_EQ(sheets[1].Number, 2);
    EXPECT_DOUBLE_EQ(sheets[0].Scale, 5);
    EXPECT_NEAR(sheets[0].MinX, -35, 1e-6);
    EXPECT_NEAR(sheets[0].MaxY, 62.5, 1e-6);
    EXPECT_NEAR(sheets[1].MaxX, 135, 1e-6);
    EXPECT_NEAR(sheets[1].MinY, -22.5, 1e-6);
    EXPECT_EQ(Entries(*papers), (std::vector<std::string> {"     1. 17.0x17.0; 1:500", "     2. 17.0x17.0; 1:500"}));
    EXPECT_EQ(papers->UpdateTable, "План_листы_1");
    // the list reads the sheets in their table's units whatever system the session is in
    const std::string changed = papers->UpdateTable;
    Engine->Do("Set CoordSys Earth Projection 1, 104");
    papers->Refresh();
    EXPECT_EQ(Entries(*papers), (std::vector<std::string> {"     1. 17.0x17.0; 1:500", "     2. 17.0x17.0; 1:500"}));
    EXPECT_TRUE(Ui->Messages.size() == 1u);
    // TakeUpdate hands out the last changed table once and returns empty after that.
    papers->UpdateTable = changed;
    EXPECT_EQ(papers->TakeUpdate(), "План_листы_1");
    EXPECT_EQ(papers->TakeUpdate(), "");
}

TEST_F(TDrawingTest, OnlyCellsTouchingAnObjectBecomeSheets)
{
    const int id = NewPlan("План этажа");
    // an L of 170 m by 170 m: a grid of three by three cells of 85 m, five of them touched
    auto papers = PapersOver(id);
    Rect("План_" + std::to_string(id), 0, 0, 170, 10);
    Rect("План_" + std::to_string(id), 0, 10, 10, 170);
    papers->Refresh();
    // Bounds of 0 to 170 both ways need three 85 m cells per axis, 255 m centred on 85, from -42.5
    // to 212.5. The horizontal bar touches the bottom row in all three columns; the vertical bar
    // touches the two upper rows only in the first column: 3 + 1 + 1 = 5.
    ScriptFormat("17", "17", "500");
    papers->sbCreateClick();
    const auto sheets = Sheets("План_листы_1");
    ASSERT_EQ(sheets.size(), 5u) << (Ui->Messages.empty() ? "" : Ui->Messages[0].Text);
    // numbered row by row from the top left
    EXPECT_NEAR(sheets[0].MinX, -42.5, 1e-6);
    EXPECT_NEAR(sheets[0].MaxY, 212.5, 1e-6);
    EXPECT_NEAR(sheets[4].MaxX, 212.5, 1e-6);
    EXPECT_NEAR(sheets[4].MinY, -42.5, 1e-6);
}

TEST_F(TDrawingTest, AFormatThatIsNotPositiveIsRefusedAndTheOldSheetsStay)
{
    const int id = NewPlan("План этажа");
    auto papers = PapersOver(id);
    Rect("План_1", 0, 0, 100, 40);
    papers->Refresh();
    ScriptFormat("17", "17", "500");
    papers->sbCreateClick();
    ASSERT_EQ(Sheets("План_листы_1").size(), 2u);

    // Each refused entry shows its message and the Cancel queued after it is consumed in the same
    // creation, so the two existing sheets stay; PendingActions 0 confirms every scripted answer
    // was used.
    ScriptFormat("0", "17", "500");
    Ui->Click("fmPaperSettings.bbCancel");
    papers->sbCreateClick();
    ScriptFormat("17", "17", "-500");
    Ui->Click("fmPaperSettings.bbCancel");
    papers->sbCreateClick();
    ASSERT_EQ(Ui->Messages.size(), 2u);
    EXPECT_EQ(Ui->Messages[0].Text, "Неправильныое значение размера листа.");
    EXPECT_EQ(Ui->Messages[1].Text, "Неправильное значение масштаба.");
    EXPECT_EQ(Sheets("План_листы_1").size(), 2u);
    EXPECT_EQ(Ui->PendingActions(), 0u);
}

TEST_F(TDrawingTest, OneFailureDoesNotSilenceTheWindow)
{
    const int id = NewPlan("План этажа");
    auto papers = PapersOver(id);
    Rect("План_1", 0, 0, 100, 40);
    papers->Refresh();
    // A stale error state on the wrapper does not block creation, and after it IsSuccess is true
    // again.
    papers->MI->ErrorState(true, "прежняя ошибка");
    ScriptFormat("17", "17", "500");
    papers->sbCreateClick();
    EXPECT_EQ(Sheets("План_листы_1").size(), 2u);
    EXPECT_TRUE(papers->MI->IsSuccess);
}

TEST_F(TDrawingTest, SettingsDialogNamesReferenceSizesAndClampsTyping)
{
    const int id = NewPlan("План этажа");
    auto papers = PapersOver(id);
    Rect("План_1", 0, 0, 100, 40);
    papers->Refresh();
    // Width is typed twice and the last value, 21, counts; the height uses a decimal comma. At
    // 1:100 the stored scale is 1, so a 21 by 29.7 cm sheet covers 21 by 29.7 m.
    Ui->Set("fmPaperSettings.edWidth", "60");
    Ui->Set("fmPaperSettings.edHeight", "29,7");
    Ui->Set("fmPaperSettings.edWidth", "21");
    Ui->Set("fmPaperSettings.cbScale", "100");
    Ui->Click("fmPaperSettings.bbOk");
    papers->sbCreateClick();
    const auto sheets = Sheets("План_листы_1");
    ASSERT_FALSE(sheets.empty());
    EXPECT_DOUBLE_EQ(sheets[0].Scale, 1);
    EXPECT_NEAR(sheets[0].MaxX - sheets[0].MinX, 21, 1e-9);
    EXPECT_NEAR(sheets[0].MaxY - sheets[0].MinY, 29.7, 1e-9);

    // typing beyond the largest sheet
    TPaperFormat format;
    Ui->Set("fmPaperSettings.edWidth", "60");
    Ui->Click("fmPaperSettings.bbOk");
    // A typed width of 60 comes back as 52.
    ASSERT_TRUE(PaperSettingsDialog(0, App, 1, "План_листы_1", false, format, 100));
    EXPECT_DOUBLE_EQ(format.Width, 52);

    // a size of the reference book, and a first sheet of its own
    Ui->Click("fmPaperSettings.sbRef");
    // Entry 2 of the size book fills in 29.7 by 42; the first sheet has its own width of 10 and a
    // height of 17.
    Ui->Set("fmSizeSelect.cbSize", "2");
    Ui->Click("fmSizeSelect.bbOk");
    Ui->Set("fmPaperSettings.cbFirst", "1");
    Ui->Set("fmPaperSettings.edFirstWidth", "10");
    Ui->Click("fmPaperSettings.bbOk");
    ASSERT_TRUE(PaperSettingsDialog(0, App, 1, "План_листы_1", false, format, 100));
    EXPECT_DOUBLE_EQ(format.Width, 29.7);
    EXPECT_DOUBLE_EQ(format.Height, 42);
    EXPECT_DOUBLE_EQ(format.FirstWidth, 10);
    EXPECT_DOUBLE_EQ(format.FirstHeight, 17);
}

TEST_F(TDrawingTest, NumberingMovingLabelsAndDeleting)
{
    const int id = NewPlan("План этажа");
    auto papers = PapersOver(id);
    Rect("План_1", 0, 0, 100, 40);
    papers->Refresh();
    ScriptFormat("17", "17", "500");
    papers->sbCreateClick();
    ASSERT_EQ(Sheets("План_листы_1").size(), 2u);

    // "Все" numbers every sheet from the start number in table order
    Ui->Set("fmPapersNumber.edStart", "10");
    Ui->Click("fmPapersNumber.bbOk");
    papers->sbArrayClick();
    auto sheets = Sheets("План_листы_1");
    EXPECT_EQ(sheets[0].Number, 10);
    EXPECT_EQ(sheets[1].Number, 11);

    // the second sheet picked in the list is selected on the map and moves by 5 m (1 cm at 1:500)
    papers->Get<ui::TCheckList>("lbPapers").SetValueText("1");
    EXPECT_EQ(Engine->Eval("SelectionInfo(3)"), "1");
    EXPECT_TRUE(papers->Get<ui::TButton>("sbU").Enabled);
    // MoveSheets steps by a centimetre of the sheet: (0, 1) moves the selected sheet up 5 m and
    // (1, 0) right 5 m. So MinY -22.5 becomes -17.5 and MinX 50 becomes 55, while the unselected
    // first sheet stays.
    papers->MoveSheets(0, 1);
    papers->MoveSheets(1, 0);
    sheets = Sheets("План_листы_1");
    EXPECT_NEAR(sheets[1].MinY, -17.5, 1e-6);
    EXPECT_NEAR(sheets[1].MinX, 55, 1e-6);
    EXPECT_NEAR(sheets[0].MinY, -22.5, 1e-6);

    // labels on, then off
    papers->sbLabelClick();
    EXPECT_EQ(Engine->Eval("LayerInfo(FrontWindow(), \"План_листы_1\", 28)"), "T");
    papers->sbLabelClick();
    EXPECT_EQ(Engine->Eval("LayerInfo(FrontWindow(), \"План_листы_1\", 28)"), "F");

    // numbering of the selection only
    Ui->Set("fmPapersNumber.edStart", "3");
    Ui->Click("fmPapersNumber.bbOk");
    // Only the selected second sheet is renumbered from 3, and the first keeps 10.
    papers->sbArrayClick();
    sheets = Sheets("План_листы_1");
    EXPECT_EQ(sheets[0].Number, 10);
    EXPECT_EQ(sheets[1].Number, 3);

    // deleting asks first
    papers->Refresh();
    // After Refresh, item 0 is the sheet numbered 3, since the survivor is 10. The No answer
    // leaves both sheets; Yes deletes it and leaves the table for TakeUpdate.
    papers->Get<ui::TCheckList>("lbPapers").SetValueText("0");
    Ui->Answer(ui::TMsgAnswer::maNo);
    papers->sbDelClick();
    EXPECT_EQ(Sheets("План_листы_1").size(), 2u);
    Ui->Answer(ui::TMsgAnswer::maYes);
    papers->sbDelClick();
    sheets = Sheets("План_листы_1");
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].Number, 10);
    EXPECT_EQ(papers->TakeUpdate(), "План_листы_1");
    EXPECT_EQ(Entries(*papers), std::vector<std::string> {"    10. 17.0x17.0; 1:500"});
}

TEST_F(TDrawingTest, AddPaperAtTheClickedPoint)
{
    const int id = NewPlan("План этажа");
    auto papers = PapersOver(id);
    Ui->Set("fmPaperSettings.edWidth", "10");
    Ui->Set("fmPaperSettings.edHeight", "20");
    Ui->Click("fmPaperSettings.bbOk");
    // A 10 by 20 cm sheet at 1:500, 50 by 100 m, is centred on the point (100, 200): MinX 75 and
    // MaxY 250. With no scale typed, the sheet gets scale 5.
    papers->AddPaper(100, 200);
    auto sheets = Sheets("План_листы_1");
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].Number, 1);
    EXPECT_DOUBLE_EQ(sheets[0].Scale, 5);
    EXPECT_NEAR(sheets[0].MinX, 75, 1e-6);
    EXPECT_NEAR(sheets[0].MaxY, 250, 1e-6);

    // the next one takes the last sheet's scale and the next number
    Ui->Click("fmPaperSettings.bbOk");
    papers->AddPaper(0, 0);
    sheets = Sheets("План_листы_1");
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[1].Number, 2);

    // another window in front: nothing is added
    Engine->Do("Map From ОКС");
    papers->AddPaper(0, 0);
    EXPECT_EQ(Sheets("План_листы_1").size(), 2u);
    EXPECT_EQ(Ui->Shown.size(), 2u);
}

TEST_F(TDrawingTest, WindowWithoutSheetTableHasNoSheets)
{
    // A map without a sheet table leaves ShtLayer empty and the caption Нет листов, and every tool
    // button is disabled.
    auto papers = std::make_unique<TfmPapers>();
    papers->AppPath = App;
    papers->MI = std::make_unique<TMapInfo>(Engine, App);
    Engine->Do("Map From ОКС");
    papers->Refresh();
    EXPECT_EQ(papers->Caption, "Нет листов");
    EXPECT_TRUE(papers->ShtLayer.empty());
    for (const char* name :
         {"sbCreate", "sbAdd", "sbDel", "sbConfig", "sbLabel", "sbArray", "sbU", "sbD", "sbL", "sbR"})
        EXPECT_FALSE(papers->Get<ui::TButton>(name).Enabled) << name;
}

// ---- plan windows and files --------------------------------------------------------------------

TEST_F(TDrawingTest, PlanWindowIsFoundByItsExactTitle)
{
    // Ten plans get IDs 1 to 10. Plan 10's window is titled План этажа_10 and must not be taken
    // for plan 1's. A repeated request for plan 1 finds its own window, so there are two windows
    // in all, and showing writes the plan and sheet tables to disk.
    const int first = NewPlan("План этажа");
    for (int i = 2; i <= 10; ++i) NewPlan("План этажа");
    const int tenth = ShowPlanWindow(*MI, Prj, 10, "План этажа_10");
    ASSERT_GT(tenth, 0) << MI->ErrorStr;
    const int one = ShowPlanWindow(*MI, Prj, first, "План этажа_1");
    EXPECT_NE(one, tenth);
    EXPECT_EQ(ShowPlanWindow(*MI, Prj, first, "План этажа_1"), one);
    EXPECT_EQ(Engine->Eval("NumWindows()"), "2");
    EXPECT_EQ(Engine->Eval("WindowInfo(" + std::to_string(one) + ",1)"), "План этажа_1");
    EXPECT_TRUE(fs::exists(Prj + "План_1.tab"));
    EXPECT_TRUE(fs::exists(Prj + "План_листы_1.tab"));
    EXPECT_EQ(Engine->Eval("MapperInfo(" + std::to_string(one) + ",9)"), "4");

    // a name with a double quote stands in the title as it is
    const int quoted = NewPlan("План \"А\"");
    const int win = ShowPlanWindow(*MI, Prj, quoted, "План \"А\"_" + std::to_string(quoted));
    ASSERT_GT(win, 0) << MI->ErrorStr;
    EXPECT_EQ(Engine->Eval("WindowInfo(" + std::to_string(win) + ",1)"), "План \"А\"_" + std::to_string(quoted));
}

// Adds a scans folder outside the project with three files whose contents are their own names, so
// reading a target shows which source landed there.
class TPlanFilesTest : public TDrawingTest {
protected:
    std::string Outside = (Folder.Path() / "scans" / "").string();
    TPlanFilesTest()
    {
        fs::create_directories(Outside);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WriteText(Outside + name, name);
    }
    std::vector<std::vector<std::string>> Files(int plan)
    {
        db::TDatabase prj(ConnectionString(Prj, kPrjDatabase));
        return QueryRows(prj, "Select Nn, Filename, Scale From PlansAppliedFiles Where Plan_ID = :P Order By Nn",
                         {{"P", db::TValue(plan)}});
    }
};

TEST_F(TPlanFilesTest, FilesAreMovedCopiedOrLeftAndKeptDense)
{
    const int plan = NewPlan("План этажа", 1);
    db::TDatabase prj(ConnectionString(Prj, kPrjDatabase));
    // faMove moves the source under the new base name, keeping the extension. faCopy leaves the
    // source in place, and faNone registers the file under its own name; Nn runs 1, 2, 3 in order
    // of adding.
    EXPECT_GT(AddPlanFile(prj, Prj, plan, Outside + "a.jpg", "первый", 100, faMove), 0);
    EXPECT_FALSE(fs::exists(Outside + "a.jpg"));
    EXPECT_EQ(ReadText(Prj + "первый.jpg"), "a.jpg");
    const int second = AddPlanFile(prj, Prj, plan, Outside + "b.jpg", "второй", 200, faCopy);
    EXPECT_TRUE(fs::exists(Outside + "b.jpg"));
    AddPlanFile(prj, Prj, plan, Outside + "c.jpg", "c", 300, faNone);
    EXPECT_EQ(Files(plan), (std::vector<std::vector<std::string>> {
                               {"1", "первый.jpg", "100"}, {"2", "второй.jpg", "200"}, {"3", "c.jpg", "300"}}));

    // Moving второй.jpg by one places it below c.jpg, making it third; a further move leaves the
    // last one where it is.
    MovePlanFile(prj, plan, second, 1);
    EXPECT_EQ(Files(plan)[2][1], "второй.jpg");
    MovePlanFile(prj, plan, second, 1);   // the last stays last
    EXPECT_EQ(Files(plan)[2][1], "второй.jpg");

    // deleting the second of three renumbers the third as 2; the file stays on disk
    const auto rows =
        QueryRows(prj, "Select ID From PlansAppliedFiles Where Plan_ID = :P Order By Nn", {{"P", db::TValue(plan)}});
    // After the moves, rows[1] is c.jpg. Its record goes, второй.jpg takes Nn 2, and c.jpg, which
    // was never moved, stays in the scans folder.
    DeletePlanFile(prj, plan, std::stoi(rows[1][0]));
    EXPECT_EQ(Files(plan),
              (std::vector<std::vector<std::string>> {{"1", "первый.jpg", "100"}, {"2", "второй.jpg", "200"}}));
    EXPECT_TRUE(fs::exists(Outside + "c.jpg"));
}

TEST_F(TPlanFilesTest, AMoveOntoATakenNameAsksFirst)
{
    const int plan = NewPlan("План этажа", 1);
    db::TDatabase prj(ConnectionString(Prj, kPrjDatabase));
    WriteText(Prj + "план.jpg", "другой");
    // The target name is taken. Answering No returns 0, registers nothing and leaves both files;
    // Yes overwrites the target with the moved file.
    Ui->Answer(ui::TMsgAnswer::maNo);
    EXPECT_EQ(AddPlanFile(prj, Prj, plan, Outside + "a.jpg", "план", 100, faMove), 0);
    EXPECT_TRUE(Files(plan).empty());
    EXPECT_EQ(ReadText(Prj + "план.jpg"), "другой");
    EXPECT_TRUE(fs::exists(Outside + "a.jpg"));
    Ui->Answer(ui::TMsgAnswer::maYes);
    EXPECT_GT(AddPlanFile(prj, Prj, plan, Outside + "a.jpg", "план", 100, faMove), 0);
    EXPECT_EQ(ReadText(Prj + "план.jpg"), "a.jpg");
    EXPECT_EQ(Files(plan).size(), 1u);

    // a name that leaves the project folder is refused
    for (const char* name : {"../вне", "a/b", "", ".."})
        EXPECT_ERROR(AddPlanFile(prj, Prj, plan, Outside + "b.jpg", name, 1, faCopy),
                     "Недопустимое имя файла: \"" + std::string(name) + "\".")
            << name;
    EXPECT_FALSE(fs::exists(Folder.Path() / "вне.jpg"));
}

TEST_F(TPlanFilesTest, PlanEditorCreatesAPlanAndRegistersAFileOfTheProjectFolder)
{
    db::TDatabase prj(ConnectionString(Prj, kPrjDatabase));
    db::TDatabase ref(ConnectionString(App, kRefDatabase));
    WriteText(Prj + "скан.jpg", "jpg");
    // The plan editor's answers are queued in order: description and Create, kind and level, the
    // file picker's answer, the file dialog's scale and OK, then Close.
    Ui->Set("fmPlanEdit.cbDescription", "План этажа");
    Ui->Click("fmPlanEdit.bbCreate");
    Ui->Set("fmPlanEdit.rgKind", "1");
    Ui->Set("fmPlanEdit.edLevelNumber", "2");
    Ui->AnswerFile(Prj + "скан.jpg");
    Ui->Click("fmPlanEdit.sbFileAdd");
    Ui->Set("fmPlanFile.edScale", "100");
    Ui->Click("fmPlanFile.bbOk");
    Ui->Click("fmPlanEdit.bbClose");
    int id = 0;
    EXPECT_TRUE(EditPlan(MI.get(), prj, ref, Prj, id, 100));
    EXPECT_GT(id, 0);
    EXPECT_EQ(QueryRows(prj, "Select Description, Kind, Level_Number From Plans"),
              (std::vector<std::vector<std::string>> {{"План этажа", "1", "2"}}));
    // inside the project folder: registered as it is, no choice offered
    EXPECT_EQ(Files(id), (std::vector<std::vector<std::string>> {{"1", "скан.jpg", "100"}}));
    EXPECT_TRUE(Ui->Messages.empty());

    // a plan never created gives false
    int none = 0;
    Ui->Click("fmPlanEdit.bbClose");
    EXPECT_FALSE(EditPlan(MI.get(), prj, ref, Prj, none, 100));
    EXPECT_EQ(none, 0);
}

TEST_F(TDrawingTest, PlansListFiltersByNameAndShowsTheMapWindow)
{
    NewPlan("План этажа");
    NewPlan("План '100%'", 1);
    // PlanID 2 preselects that row, and bbMap starts disabled.
    TfmPlans window;
    window.AppPath = window.DicPath = App;
    window.PrjPath = Prj;
    window.PlanID = 2;
    window.MI = std::make_unique<TMapInfo>(Engine, App);
    window.FormShow();
    EXPECT_EQ(window.Plans().Value("ID"), "2");
    EXPECT_FALSE(window.Get<ui::TButton>("bbMap").Enabled);
    // The second plan's name has a quote and a percent sign; the filter matches them literally,
    // giving one row whose PlanName joins the description and the ID.
    window.Get<ui::TEdit>("edFilter").SetText("'100%");
    ASSERT_EQ(window.Plans().RowCount(), 1);
    EXPECT_EQ(window.Plans().Value("PlanName"), "План '100%'_2");
    // Filtering by этажа_1 leaves plan 1 and enables bbMap, and ShowMapWindow brings that plan's
    // window to the front.
    window.Get<ui::TEdit>("edFilter").SetText("этажа_1");
    ASSERT_EQ(window.Plans().RowCount(), 1);
    EXPECT_TRUE(window.Get<ui::TButton>("bbMap").Enabled);
    const int win = window.ShowMapWindow();
    ASSERT_GT(win, 0);
    EXPECT_EQ(Engine->Eval("WindowInfo(FrontWindow(),1)"), "План этажа_1");
    window.FormClose();
}

// ---- the exports -------------------------------------------------------------------------------

TEST_F(TDrawingTest, ShowPapersKeepsOneWindowUntilClosed)
{
    const int id = NewPlan("План этажа");
    ASSERT_GT(ShowPlanWindow(*MI, Prj, id, "План этажа_1"), 0);
    EXPECT_STREQ(UpdatePapers(), "");
    // Two ShowPapers calls with host handle 7 leave one modeless window, captioned with the plan's
    // sheet table.
    ShowPapers(static_cast<mapengine::IMapInfoApp*>(Engine.get()), 7, App.c_str(), 100);
    ShowPapers(static_cast<mapengine::IMapInfoApp*>(Engine.get()), 7, App.c_str(), 100);
    ASSERT_EQ(Ui->Modeless().size(), 1u);
    EXPECT_EQ(Ui->Modeless()[0]->Caption, "План_листы_1");
    // active: nothing is handed out
    EXPECT_STREQ(UpdatePapers(), "");
    // the engineer goes back to the host's map window (handle 7) and lays a sheet there
    Ui->Activate(7);
    EXPECT_FALSE(Ui->Modeless()[0]->IsActive());
    Ui->Click("fmPaperSettings.bbOk");
    // The exported AddPaper adds to the window's sheet table while the host's window is active.
    // UpdatePapers then hands out the table name once, in the ANSI code page.
    AddPaper(0, 10, 10);
    EXPECT_EQ(std::string(UpdatePapers()), os::ToAnsi("План_листы_1"));
    EXPECT_STREQ(UpdatePapers(), "");
    // After ClosePapers no window is left, so a later AddPaper adds nothing and the table keeps
    // its one sheet.
    ClosePapers();
    EXPECT_TRUE(Ui->Modeless().empty());
    AddPaper(0, 10, 10);   // no window: nothing happens
    EXPECT_EQ(Sheets("План_листы_1").size(), 1u);
}

TEST_F(TDrawingTest, PlansDialogShowsTheChosenPlansMapWindow)
{
    NewPlan("План этажа");
    const int second = NewPlan("План этажа");
    // The plans dialog's Map and Close are queued. PlansDialog opens with the second plan chosen,
    // shows that plan's map window and activates host handle 7 at the end.
    Ui->Click("fmPlans.bbMap");
    Ui->Click("fmPlans.bbClose");
    PlansDialog(static_cast<mapengine::IMapInfoApp*>(Engine.get()), 7, App.c_str(), Prj.c_str(), 0, second);
    EXPECT_TRUE(Ui->Messages.empty()) << Ui->Messages[0].Text;
    EXPECT_EQ(Engine->Eval("WindowInfo(FrontWindow(),1)"), "План этажа_" + std::to_string(second));
    EXPECT_EQ(Ui->Activated.back(), 7u);
}

} // namespace
} // namespace vardel::test
