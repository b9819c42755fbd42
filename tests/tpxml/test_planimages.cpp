// Plan images cut from floor-plan windows sheet by sheet and finished for the package.
#include "TPFixture.h"
#include "TestSupport.h"

#include "common/u_format.h"
#include "mapinfo/u_projectwindows.h"
#include "platform/os/Error.h"
#include "platform/raster/Raster.h"
#include "platform/xml/Document.h"
#include "tpxml/u_planimages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

// A premises plan with its floor-plan window: a drawn room, one 60 × 40 m sheet at 1:500 and a legend.
class TPlanImagesTest : public ::testing::Test {
protected:
    TTPFixture F {40, 0};
    tpxml::TTPExport& Ex = *F.Export;
    fs::path Images = F.Folder.Path() / "images";
    xml::TDocument Doc;

    TPlanImagesTest()
    {
        Ex.imgPath = (Images / "").string();
        GetCfgBase(F.App, Ex.Cfg);
        Doc.LoadXml("<Plans/>");
        F.MI->Exec("Dim o As Object");
        // another plan whose title begins with the same text comes first
        Plan(10, false);
        Plan(1, true);
        Legend();
    }

    int Plan(int id, bool withSheet, double sheetHeight = 40)
    {
        TMapInfo& mi = *F.MI;
        F.Sql("Insert Into Plans (ID, Description, Kind, Level_Name, Level_Number, Level_Kind) "
              "Values (:ID, 'План этажа', 0, 'Этаж', '1', '01')",
              {{"ID", db::TValue(id)}});
        const std::string plan = "План_" + std::to_string(id), sheets = "План_листы_" + std::to_string(id);
        const std::string clause = mi.TableInfo(std::string("ОКС"), 29).AsString;
        CreateTab(mi, F.Prj, plan, clause, "1.0");
        CreateTab(mi, F.Prj, sheets, clause, "1.0");
        mi.SetCoordSys("Table", plan);
        mi.Exec("Create Region Into Variable o 1 4 (2200005, 460005) (2200055, 460005) (2200055, 460035) "
                "(2200005, 460035)");
        mi.Exec(FormatStr("Insert Into %s (obj) Values (o)", {plan}));
        if (withSheet) {
            mi.SetCoordSys("Table", sheets);
            mi.Exec(FormatStr("Create Rect Into Variable o (2200000, 460000) (2200060, %s)",
                              {FormatGeneral(460000 + sheetHeight)}));
            mi.Exec(FormatStr("Insert Into %s (Номер_листа, Масштаб, obj) Values (1, 5, o)", {sheets}));
        }
        const int win = mi.MapFrom("ОКС_части,ОКС," + plan + "," + sheets, "Position (0, 0) Width 18 Height 16");
        mi.SetWindow(win, "Title \"План этажа_" + std::to_string(id) + "\" Printer Default Snap Mode On");
        EXPECT_TRUE(mi.IsSuccess) << mi.ErrorStr;
        return win;
    }

    void Legend()
    {
        TMapInfo& mi = *F.MI;
        mi.SetCoordSys("Table", std::string("Условные_знаки"));
        mi.Exec("Create Rect Into Variable o (1, 1) (3, 2)");
        mi.Exec("Insert Into Условные_знаки (Nn, Тип, Описание, obj) Values (1, \"40\", \"Стена\", o)");
        ASSERT_TRUE(mi.IsSuccess) << mi.ErrorStr;
    }

    tpxml::TPlanPosition Position(int id) const
    {
        return {id, "План этажа", "1", "01", "План этажа_" + std::to_string(id), "Этаж 1"};
    }
};

TEST_F(TPlanImagesTest, SheetsAreCutOnceAndFinishedWithTheirResolution)
{
    const xml::TNode plans = Doc.Root();
    ASSERT_EQ(tpxml::WriteWindowPlanImages(Ex, plans, Position(1), true), 1) << F.MI->ErrorStr;
    const fs::path image = Images / "Plan_1_1.jpg";
    ASSERT_TRUE(fs::exists(image));
    EXPECT_EQ(Ex.SignFiles, std::vector<std::string> {image.string()});

    const xml::TNode plan = Doc.SelectSingleNode("/Plans/Plan");
    EXPECT_EQ(plan.Attribute("Name"), "Plan_1_1.jpg");
    EXPECT_EQ(plan.Attribute("Scale"), "1:500");
    EXPECT_EQ(plan.Attribute("Number"), "1");
    EXPECT_EQ(plan.Attribute("Type"), "01");

    // a 60 × 40 m sheet at 1:500 is a 12 × 8 cm picture, with the margins of the finishing around it
    const int dpi = 300;
    const raster::TRaster finished = raster::TRaster::LoadJpeg(image);
    EXPECT_EQ(finished.Width(), std::lround(12 / 2.54 * dpi) + 300);
    EXPECT_GT(finished.Height(), std::lround(8 / 2.54 * dpi) + 220);
    const std::string bytes = ReadText(image);
    ASSERT_GT(bytes.size(), 18u);
    EXPECT_EQ(bytes.substr(6, 5), std::string("JFIF\0", 5));
    EXPECT_EQ(static_cast<unsigned char>(bytes[13]), 1u);   // dots per inch
    EXPECT_EQ((static_cast<unsigned char>(bytes[14]) << 8) | static_cast<unsigned char>(bytes[15]), dpi);
    // the frame 15 pixels inside the edges is black, the margin white
    EXPECT_LT(std::min(finished.Pixel(finished.Width() / 2, 14), finished.Pixel(finished.Width() / 2, 15)) & 0xFF,
              0x60u);
    EXPECT_GT(finished.Pixel(finished.Width() / 2, 5) & 0xFF, 0xC0u);

    // the next premises on the same plan reuses the images
    const auto written = fs::last_write_time(image);
    EXPECT_EQ(tpxml::WriteWindowPlanImages(Ex, plans, Position(1), false), 1);
    EXPECT_EQ(fs::last_write_time(image), written);
    EXPECT_EQ(Ex.SignFiles.size(), 1u);
    EXPECT_EQ(Doc.SelectNodes("/Plans/Plan").size(), 2u);
    EXPECT_FALSE(Doc.SelectNodes("/Plans/Plan")[1].Attribute("Number").has_value());
    EXPECT_TRUE(F.Errors().empty());
}

TEST_F(TPlanImagesTest, APlanWithoutSheetsOrWindowIsReported)
{
    // plan 10 has its window but no sheet
    EXPECT_EQ(tpxml::WriteWindowPlanImages(Ex, Doc.Root(), Position(10), true), 0);
    EXPECT_EQ(F.Errors(), std::vector<std::string> {"На план \"План_листы_10\" не построены листы.\r\n"
                                                    "Либо постройте листы, либо уберите этот план из ОКСа."});
    EXPECT_FALSE(Ex.CheckOK);
    // a plan without a window writes nothing and says nothing
    EXPECT_EQ(tpxml::WriteWindowPlanImages(Ex, Doc.Root(), Position(7), true), 0);
    EXPECT_EQ(F.Errors().size(), 1u);
    // a sheet without height is reported, never divided by
    Plan(3, true, 0);
    EXPECT_EQ(tpxml::WriteWindowPlanImages(Ex, Doc.Root(), Position(3), true), 0);
    ASSERT_EQ(F.Errors().size(), 2u);
    EXPECT_EQ(F.Errors()[1],
              "Лист 1 плана \"План этажа_3\": Лист без ширины или высоты не может быть выведен в рисунок.");
}

} // namespace
} // namespace vardel::test
