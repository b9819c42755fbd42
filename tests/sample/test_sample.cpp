// The main job on every sample project: laid down, exported, valid, and true to the map.
#include "TestSupport.h"

#include "common/u_comxml.h"
#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"
#include "sample/u_sample.h"
#include "tpxml/u_tpexport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

using TPoints = std::set<std::pair<std::string, std::string>>;

// Every characteristic point of the map tables as the package writes it: X the map's y, Y its x.
TPoints MapPoints(TMapInfo& mi)
{
    // The points are kept as a set of rounded texts, so they are compared with the package's
    // ordinates without regard to order or duplicates.
    TPoints points;
    for (const std::string table : {"ОКС_точки", "ОКС_части_точки"}) {
        // Sets the coordinate system for each table before its centroids are read.
        mi.SetCoordSys("Table", table);
        // Row count from TableInfo(…, 8); the first row is reached by fdFirst above the loop, and
        // every later row by fdNext.
        const int rows = mi.TableInfo(table, 8).AsInteger;
        mi.Fetch(table, fdFirst);
        for (int i = 0; i < rows; ++i) {
            if (i > 0) mi.Fetch(table, fdNext);
            // Rounded to 0.01 as text so it matches the XML attribute strings; the pair is
            // (CentroidY, CentroidX) to follow the package's swapped X/Y.
            points.insert({mi.RoundMIStr(mi.CentroidY(table + ".obj"), "0.01"),
                           mi.RoundMIStr(mi.CentroidX(table + ".obj"), "0.01")});
        }
    }
    return points;
}

// Collects the X and Y of every Ordinate element anywhere in the document; a missing attribute
// becomes "", which will not match any map point.
TPoints Ordinates(const xml::TDocument& doc)
{
    TPoints points;
    for (const auto& node : doc.SelectNodes("//Ordinate"))
        points.insert({node.Attribute("X").value_or(""), node.Attribute("Y").value_or("")});
    return points;
}

TEST(TSampleProject, EveryKindExportsAValidPackageTrueToTheMap)
{
    // Without the published schema the whole test is skipped rather than failed.
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
    os::TTempFolder folder {"sample"};
    // The empty last part leaves a trailing separator, so later code can append names such as
    // "Схемы/…" straight to app.
    const std::string app = (folder.Path() / "app" / "").string();
    data::SetupAppFolder(app);
    // Links the shared schema folder into the application folder, where the schema check below
    // reads it; the Схемы folder must already exist.
    fs::create_directory_symlink(SharedDir() / "schemas" / "TP_v07", fs::path(app) / "Схемы" / "TP_v07");

    // For each kind: an XPath the package must contain and how many distinct plan images it must
    // refer to.
    struct {
        const char* Kind;
        const char* Element;     // what the package must hold
        size_t PlanImages;
    } cases[] = {{"building", "/TP/Building/Package/NewApartHouse/Flats/Flat/PositionInObject", 2},
                 {"flats", "/TP/Flat/Package/NewFlats/NewFlat/PositionInObject", 1},
                 {"construction", "/TP/Construction/Package/NewConstructions/NewConstruction", 0},
                 {"complex", "/TP/UnifiedRealEstateComplex/EntryUnifiedComplex/EntryENK", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        // A new headless window layer for each kind, so messages from one kind are not counted
        // against the next.
        auto ui = std::make_shared<ui::THeadlessUi>();
        ui::TScopedUi scope(ui);
        const std::string prj = (folder.Path() / c.Kind / "").string();
        sample::MakeSampleProject(app, prj, *sample::SampleKindOf(c.Kind));

        TMapInfo mi(nullptr, app);
        mi.LoadWorkspace(prj + kProjectWorkspace);
        db::TDatabase ref(ConnectionString(app, kRefDatabase));
        db::TDatabase db(ConnectionString(prj, kPrjDatabase));
        tpxml::TTPExport ex(db, ref, mi, app);
        tpxml::TExportRequest request;
        request.Folder = (folder.Path() / (std::string(c.Kind) + "-package")).string();
        request.SeparateFolder = true;
        EXPECT_TRUE(ex.Run(request));
        // Any message captioned "Ошибка" fails the test, even when Run returned true.
        for (const auto& m : ui->Messages)
            if (m.Caption == "Ошибка") ADD_FAILURE() << m.Text;

        // The file name depends on DocGUID, which is only known after Run.
        const fs::path xmlFile = fs::path(request.Folder) / ("GKUOKS_" + ex.DocGUID + ".xml");
        EXPECT_TRUE(SchemaErrors(xmlFile.string(), app + "Схемы/TP_v07/TP_v07.xsd", "").empty());
        xml::TDocument doc;
        // Failing to load ends the whole test, skipping the kinds still left.
        ASSERT_TRUE(doc.Load(xmlFile));
        EXPECT_FALSE(doc.SelectNodes(c.Element).empty());
        EXPECT_EQ(Ordinates(doc), MapPoints(mi));

        // the plan images the package refers to are in it, once each
        std::set<std::string> images;
        // A set, so a plan image named by several Plan elements counts once.
        for (const auto& plan : doc.SelectNodes("//Plan")) images.insert(plan.Attribute("Name").value_or(""));
        EXPECT_EQ(images.size(), c.PlanImages);
        // Drops everything up to the first backslash of the name; a name without one stays whole,
        // because npos + 1 wraps to 0.
        for (const auto& name : images)
            EXPECT_TRUE(fs::exists(fs::path(request.Folder) / "AppliedFiles" / name.substr(name.find('\\') + 1)))
                << name;
    }
}

TEST(TSampleProject, ParkingMarksCarryTheOwnerNumberOfTheirSpaceInsideTheHouse)
{
    os::TTempFolder folder {"sample"};
    const std::string app = (folder.Path() / "app" / "").string();
    data::SetupAppFolder(app);
    auto ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope(ui);
    const std::string prj = (folder.Path() / "building" / "").string();
    sample::MakeSampleProject(app, prj, sample::TSampleKind::skBuilding);

    db::TDatabase db(ConnectionString(prj, kPrjDatabase));
    const auto spaces = QueryRows(db, "Select OKS_ID, ID From Flats Where Flat_Type = 1");
    // Exactly one parking space (Flat_Type = 1) is expected in the building sample.
    ASSERT_EQ(spaces.size(), 1u);
    // the map tables number premises OKS_ID × 1000 + Flats.ID
    const std::string owner = std::to_string(std::stoll(spaces[0][0]) * 1000 + std::stoll(spaces[0][1]));
    TMapInfo mi(nullptr, app);
    mi.LoadWorkspace(prj + kProjectWorkspace);
    // Groups the mark objects by their owner number, so the row count is the number of distinct
    // numbers.
    mi.Exec("Select Номер_ОН From ОКС Where Тип_ОН = \"МЕТ\" Group By Номер_ОН Into q_marks NoSelect");
    ASSERT_TRUE(mi.IsSuccess) << mi.ErrorStr;
    // One row means every mark carries the same number.
    EXPECT_EQ(mi.TableInfo("q_marks", 8).AsInteger, 1);
    mi.Fetch("q_marks", fdFirst);
    EXPECT_EQ(mi.Eval("q_marks.Номер_ОН").AsString, owner);
}

} // namespace
} // namespace vardel::test
