/*
 * Exercises the project-window code against a real map engine in a temporary folder. It covers
 * creating project tables with coordinate system and version metadata, keeping a table that
 * already exists, opening each standard window only once with its layers, and drawing contours by
 * style. The fixture gives each test its own folder, a headless UI that records message boxes, an
 * engine and a TMapInfo bound to both. Results are read back through the engine's expression
 * evaluator, and one test renders a window to PNG and reads its pixels with cairo.
 */
#include "mapinfo/u_projectwindows.h"

#include "platform/mapengine/Engine.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>

namespace vardel::test {
namespace {

// A non-earth plane in metres, 1000 m each way from the origin, passed to every CreateTab call
// here.
constexpr const char* kPlane = "CoordSys Nonearth Units \"m\" Bounds (-1000, -1000) (1000, 1000)";

// A project folder with an engine of its own and the message boxes recorded.
class TProjectTest : public ::testing::Test {
protected:
    os::TTempFolder Folder {"prjwin"};
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    // Installs the headless UI for the fixture's lifetime, so message boxes raised by the code
    // under test land in Ui->Messages.
    ui::TScopedUi Scope {Ui};
    std::shared_ptr<mapengine::TMapEngine> Engine = std::make_shared<mapengine::TMapEngine>();
    // Members initialise in declaration order, so Folder and Engine exist before MI is built from
    // them.
    TMapInfo MI {Engine, Folder.Path().string()};
    // Ends in a slash so that file names can be appended directly.
    std::string Dir = Folder.Path().string() + "/";

    std::string Eval(const std::string& expression) { return Engine->Eval(expression); }
    void CreateAll()
    {
        // Creates every name ProjectTableNames returns, all with the same plane and version "1.0".
        for (const auto& table : ProjectTableNames()) CreateTab(MI, Dir, table, kPlane, "1.0");
    }
};

TEST_F(TProjectTest, TablesGetTheirFieldsSystemAndMetadata)
{
    CreateAll();
    const struct {
        std::string Table;
        int Columns;
    } cases[] = {{"ГКН_Участки", 17}, {"ОКС", 14},   {"ОКС_листы", 2},
                 {"План_листы_2", 2}, {"План12", 1}, {"Условные_знаки", 4}};
    // These two names are created on top of CreateAll, and the table count checked below includes
    // them.
    CreateTab(MI, Dir, "План_листы_2", kPlane, "1.0");
    CreateTab(MI, Dir, "План12", kPlane, "1.0");
    // Checked first, because after a failed create ErrorStr holds the reason and the later checks
    // would only fail in a cascade.
    ASSERT_TRUE(MI.IsSuccess) << MI.ErrorStr;
    EXPECT_EQ(Eval("NumTables()"), "20");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        EXPECT_EQ(Eval("NumCols(" + c.Table + ")"), std::to_string(c.Columns));
        EXPECT_EQ(Eval("GetMetadata$(" + c.Table + ",\"\\Tarmos\\Program\")"), "Тармос: Технический план");
        EXPECT_EQ(Eval("GetMetadata$(" + c.Table + ",\"\\Tarmos\\Version\")"), "1.0");
    }
    // Map From opens a window that becomes FrontWindow, so item 17 is read from the table just
    // mapped.
    Engine->Do("Map From Условные_знаки");
    EXPECT_EQ(Eval("MapperInfo(FrontWindow(),17)"), "CoordSys Nonearth Units \"cm\"") << "its own paper system";
    Engine->Do("Map From ОКС");
    EXPECT_EQ(Eval("MapperInfo(FrontWindow(),17)"), "CoordSys Nonearth Units \"m\"");
}

TEST_F(TProjectTest, ExistingTableIsKeptAndUnknownNameFails)
{
    CreateTab(MI, Dir, "ОКС", kPlane, "1.0");
    Engine->Do("Insert Into ОКС (Nn) Values (7)");
    Engine->Do("Commit Table ОКС");
    // A second create with version "2.0" must leave the table alone: one message saying it already
    // exists, the committed row still there, and version still "1.0".
    CreateTab(MI, Dir, "ОКС", kPlane, "2.0");
    ASSERT_EQ(Ui->Messages.size(), 1u);
    EXPECT_NE(Ui->Messages[0].Text.find("уже существует"), std::string::npos);
    EXPECT_EQ(Eval("TableInfo(ОКС, 8)"), "1");
    EXPECT_EQ(Eval("GetMetadata$(ОКС,\"\\Tarmos\\Version\")"), "1.0");

    // A name outside the project's list fails, and ErrorStr names the Create Map statement that
    // failed.
    CreateTab(MI, Dir, "Неведомая", kPlane, "1.0");
    EXPECT_FALSE(MI.IsSuccess);
    EXPECT_NE(MI.ErrorStr.find("Create Map For Неведомая"), std::string::npos) << MI.ErrorStr;
}

TEST_F(TProjectTest, StandardWindowsOpenOnceWithTheirLayers)
{
    CreateAll();
    // Kind 5 is not a standard window, so the call returns 0 and opens nothing.
    EXPECT_EQ(CreateTPWindow(MI, 5), 0);
    EXPECT_EQ(Eval("NumWindows()"), "0");
    const struct {
        int Kind;
        const char* Title;
        int Layers;
    } cases[] = {{0, "Технический план", 12}, {1, "Чертеж контура", 8}, {10, "Схема геодезических", 7},
                 {20, "Схема расположения", 8}, {90, "Условные обозначения", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        const int id = CreateTPWindow(MI, c.Kind);
        ASSERT_GT(id, 0) << MI.ErrorStr;
        EXPECT_NE(Eval("WindowInfo(" + std::to_string(id) + ",1)").find(c.Title), std::string::npos);
        EXPECT_EQ(Eval("MapperInfo(" + std::to_string(id) + ",9)"), std::to_string(c.Layers));
        // The title gets " (2)" appended, so the next call can only find the window by part of its
        // title.
        Engine->Do("Set Window " + std::to_string(id) + " Title \"" + Eval("WindowInfo(" + std::to_string(id) + ",1)") +
                   " (2)\"");
        EXPECT_EQ(CreateTPWindow(MI, c.Kind), id) << "found again by part of its title";
        EXPECT_EQ(Eval("FrontWindow()"), std::to_string(id));
    }
    // Five kinds give five windows, so no call opened a duplicate.
    EXPECT_EQ(Eval("NumWindows()"), "5");
    EXPECT_EQ(Eval("MapperInfo(FrontWindow(),12)"), "cm");
    EXPECT_TRUE(MI.IsSuccess) << MI.ErrorStr;
}

TEST_F(TProjectTest, ContoursAreDrawnByTypeKindAndPosition)
{
    EXPECT_EQ(OksStyleValues().size(), 36u);
    EXPECT_EQ(OksPartStyleValues().size(), 30u);
    EXPECT_EQ(OksStyleValues()[0],
              "\"ЗД_сущ_КС\" Brush(1,0,0) Pen(20,2,0)         Line(20,2,0)         Symbol(34,0,12)");
    EXPECT_EQ(OksStyleValues()[5],
              "\"ЗД_обр_ПЗ\" Brush(1,0,0) Pen(20,24,16711680) Line(20,24,16711680) Symbol(34,0,12)");

    CreateAll();
    Engine->Do("Set CoordSys Table ОКС");
    Engine->Do("Dim o As Object");
    const struct {
        const char* Type;
        const char* Kind;
        double X;
    } contours[] = {{"ПОМ", "обр", 0}, {"ПОМ", "удал", 20}};
    for (const auto& c : contours) {
        const std::string x0 = std::to_string(c.X), x1 = std::to_string(c.X + 10);
        Engine->Do("Create Region Into Variable o 1 4 (" + x0 + ",0) (" + x1 + ",0) (" + x1 + ",10) (" + x0 + ",10)");
        Engine->Do(std::string("Insert Into ОКС (Тип_ОН, Тип_контура, Расположение, obj) Values (\"") + c.Type +
                   "\", \"" + c.Kind + "\", \"ПЗ\", o)");
    }
    const int id = CreateTPWindow(MI, 0);
    ASSERT_GT(id, 0) << MI.ErrorStr;
    EXPECT_EQ(Eval("MapperInfo(" + std::to_string(id) + ",3)"), "15") << "zoomed to the contours";
    // 25 pixels a metre around (15, 5): left edges at x = 125 and x = 625
    Engine->Do("Set Map Window " + std::to_string(id) + " Center (15,5) Zoom 40 Units \"m\"");
    const std::string file = Dir + "окс.png";
    // 10 cm at 254 dpi is 1000 pixels a side, so zoom 40 m gives 25 px/m. Centre x = 15 falls on
    // pixel 500, giving x = 0 at 125 and x = 20 at 625. Row 550 is 2 m below y = 5, inside both
    // squares.
    Engine->Do("Save Window " + std::to_string(id) + " As \"" + file +
               "\" Type \"PNG\" Width 10 Units \"cm\" Height 10 Units \"cm\" Resolution 254");
    cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
    auto pixel = [&](int x, int y) {
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                                            y * cairo_image_surface_get_stride(image));
        // Cairo image data holds one native-endian 32-bit word per pixel; the mask drops alpha and
        // leaves RGB.
        return row[x] & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(125, 550), 0xFF0000u) << std::hex << pixel(125, 550);   // Pen(20,2,16711680)
    EXPECT_EQ(pixel(625, 550), 0x000000u) << std::hex << pixel(625, 550);   // default black line
    // Pixel 200 lies 3 m inside the first square, so white there means the region is not filled.
    EXPECT_EQ(pixel(200, 550), 0xFFFFFFu) << "no fill";
    cairo_surface_destroy(image);
}

} // namespace
} // namespace vardel::test
