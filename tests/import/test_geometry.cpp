/*
 * Tests ImportGeometry, which turns the spatial elements of a registry record into map objects.
 * Extract, Element and Ordinate assemble small XML extracts. The fixture's Import loads each one
 * into a fresh document and passes it on with a fixed coordinate system and styles; the names of
 * the objects it creates come back in objects. Import does not reset counter and precision, so
 * point numbering and the last registered precision carry from one call to the next. The checks
 * cover object kinds, the swap of registry X and Y on the map, two-decimal coordinates, a kept
 * scratch folder, bad input and shared boundary points in a point table.
 */
#include "import/u_geometry.h"

#include "mapinfo/u_mapinfo.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vardel;

namespace {

// Same system as the fixture's SetCoordSys, so the objects Import builds and the map agree on
// units and bounds.
constexpr const char* kCoordSys = "CoordSys NonEarth Units \"m\" Bounds (0,0)(10000000,10000000)";

// An extract of the unified register (family E) with the contours given as its entity_spatial.
std::string Extract(const std::string& contours)
{
    return "<extract><land_record>" + contours + "</land_record></extract>";
}

// Each inner vector becomes one spatial_element; its strings are already-built ordinate contents,
// usually from Ordinate.
std::string Element(const std::vector<std::vector<std::string>>& elements)
{
    std::string xml = "<entity_spatial><spatials_elements>";
    for (const auto& ordinates : elements) {
        xml += "<spatial_element><ordinates>";
        for (const auto& ordinate : ordinates) xml += "<ordinate>" + ordinate + "</ordinate>";
        xml += "</ordinates></spatial_element>";
    }
    return xml + "</spatials_elements></entity_spatial>";
}

// The point number and delta tags are written only when given, so an empty string leaves that tag
// out of the ordinate.
std::string Ordinate(const std::string& x, const std::string& y, const std::string& number = "",
                     const std::string& delta = "")
{
    std::string xml = "<x>" + x + "</x><y>" + y + "</y>";
    if (!number.empty()) xml += "<num_geopoint>" + number + "</num_geopoint>";
    if (!delta.empty()) xml += "<delta_geopoint>" + delta + "</delta_geopoint>";
    return xml;
}

class GeometryTest : public ::testing::Test {
protected:
    // Every test starts with the same coordinate system as kCoordSys, so nothing is reprojected
    // between the import and the checks.
    GeometryTest() { mi.SetCoordSys("NonEarth", std::string("Units \"m\" Bounds (0,0)(10000000,10000000)")); }

    // Imports the first land_record of `xml`; answers the result and leaves the objects' names in `objects`.
    TGeometryResult Import(const std::string& xml, TGeometryRequest request = {})
    {
        // The node handed to ImportGeometry belongs to this document, so it is kept as a member
        // until the next Import replaces it.
        document = std::make_unique<xml::TDocument>();
        document->LoadXml(xml);
        // A request without a format is read as a plan register extract; a caller may pass its own
        // format.
        if (!request.Format) request.Format = &ExtractFormat(TExtractCode::ecPlanRegister);
        // The coordinate system and the three styles are always overwritten here, whatever the
        // caller put in the request.
        request.CoordSys = kCoordSys;
        request.Symbol = "Symbol (35,0,12)";
        request.Pen = "Pen (1,2,0)";
        request.Brush = "Brush (2,16777215,16777215)";
        // Cleared so that objects holds only the names made by this call; counter and precision
        // are deliberately left as they are.
        objects.clear();
        return ImportGeometry(mi, document->Node().SelectSingleNode("//land_record"), request, objects, counter,
                              precision);
    }

    std::string Info(const std::string& object, int code) { return mi.ObjectInfo(object, code).AsString; }

    // Members are initialised in declaration order, so ui exists before scope takes it, and both
    // come before mi is built.
    std::shared_ptr<ui::THeadlessUi> ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope {ui};
    TMapInfo mi {nullptr, "/app/"};
    std::unique_ptr<xml::TDocument> document;
    std::vector<std::string> objects;
    int counter = 0;
    // Starts at -1 so a test can tell whether any point was registered.
    double precision = -1;
};

} // namespace

TEST_F(GeometryTest, RingsOfOneContourMakeOneRegion)
{
    const auto outer = {Ordinate("100", "200"), Ordinate("100", "300"), Ordinate("200", "300"), Ordinate("100", "200")};
    const auto hole = {Ordinate("120", "220"), Ordinate("120", "240"), Ordinate("140", "240"), Ordinate("120", "220")};
    // The second ring of the same spatial element is a hole, so both rings land in one object.
    ASSERT_EQ(Import(Extract(Element({outer, hole}))), grBuilt) << mi.ErrorStr;
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Info(objects[0], 1), "7");    // a region
    EXPECT_EQ(Info(objects[0], 21), "2");   // two polygons
    // Registry X is the northing: the map's second coordinate.
    EXPECT_EQ(mi.ObjectNodeX(objects[0], 1, 1), 200);
    // The first ordinate has x 100 and y 200, and it appears on the map as (200, 100).
    EXPECT_EQ(mi.ObjectNodeY(objects[0], 1, 1), 100);
}

TEST_F(GeometryTest, MixedElementsMakeOneObjectEachWithTheirStyles)
{
    const auto ring = {Ordinate("512345.678", "1345678.901"), Ordinate("512345.678", "1345700"),
                       Ordinate("512360", "1345700"), Ordinate("512345.678", "1345678.901")};
    const auto point = {Ordinate("512400", "1345800")};
    ASSERT_EQ(Import(Extract(Element({ring, point}))), grBuilt) << mi.ErrorStr;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(Info(objects[0], 1), "7");
    EXPECT_EQ(Info(objects[1], 1), "5");   // a point
    // Coordinates travel with two decimals.
    EXPECT_DOUBLE_EQ(mi.ObjectNodeX(objects[0], 1, 1), 1345678.90);
    EXPECT_DOUBLE_EQ(mi.ObjectNodeY(objects[0], 1, 1), 512345.68);

    const auto line = {Ordinate("10", "10"), Ordinate("20", "20"), Ordinate("30", "10")};
    // An unclosed run of ordinates, whose last point differs from its first, is built as a
    // polyline.
    ASSERT_EQ(Import(Extract(Element({line}))), grBuilt);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Info(objects[0], 1), "4");   // a polyline
}

// One private folder serves the exchange of a whole import: each call leaves it empty, and the
// next one reads its own objects, not the previous ones.
TEST_F(GeometryTest, AKeptScratchFolderIsLeftEmpty)
{
    os::TTempFolder folder;
    TGeometryRequest request;
    request.Scratch = folder.Path();
    const auto ring = {Ordinate("100", "200"), Ordinate("100", "300"), Ordinate("200", "300"), Ordinate("100", "200")};
    const auto line = {Ordinate("10", "10"), Ordinate("20", "20"), Ordinate("30", "10")};
    ASSERT_EQ(Import(Extract(Element({ring})), request), grBuilt) << mi.ErrorStr;
    // Checked after each call, so nothing left over from the ring could be read by the line's
    // import.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    ASSERT_EQ(Import(Extract(Element({line})), request), grBuilt) << mi.ErrorStr;
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Info(objects[0], 1), "4");   // the line, not the ring before it
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(GeometryTest, NothingOrBadInput)
{
    EXPECT_EQ(Import(Extract("<other/>")), grNothing);
    // One spatial element with no ordinates also yields nothing, not a failure.
    EXPECT_EQ(Import(Extract(Element({{}}))), grNothing);
    // A coordinate that is not a number never reaches a statement.
    EXPECT_EQ(Import(Extract(Element({{Ordinate("1\" obj", "2"), Ordinate("3", "4")}}))), grFailed);
    EXPECT_TRUE(objects.empty());
}

TEST_F(GeometryTest, SharedPointsAreRegisteredOnce)
{
    os::TTempFolder folder;
    // The point table gets columns for the number, status, precision (Mt) and Y, and is mapped in
    // the same system as the geometry.
    mi.CreateTable("Точки", "Номер Char(20), Статус Char(10), Mt Float, Y Float",
                   (folder.Path() / "Точки.tab").string(), "");
    mi.CreateMap("Точки", kCoordSys);
    // Points 1, 2 and 3 make the first ring; the repeated point 1 only closes it.
    const auto first = {Ordinate("0", "0", "1", "0.1"), Ordinate("0", "10", "2", "0.1"),
                        Ordinate("10", "10", "3", "0.2"), Ordinate("0", "0", "1", "0.1")};
    // The second ring shares point 2 with the first, so only 4 and 5 are new.
    const auto second = {Ordinate("0", "10", "2", "0.1"), Ordinate("0", "20", "4", "0.1"),
                         Ordinate("10", "20", "5", "0.3"), Ordinate("0", "10", "2", "0.1")};
    TGeometryRequest request;
    request.PointTable = "Точки";
    // With boundary-point numbering, a point with the same number is registered once.
    request.Numbering = pnBoundaryPoint;
    ASSERT_EQ(Import(Extract(Element({first})), request), grBuilt) << mi.ErrorStr;
    EXPECT_EQ(mi.TableInfo(std::string("Точки"), 8).AsInteger, 3);
    ASSERT_EQ(Import(Extract(Element({second})), request), grBuilt) << mi.ErrorStr;
    EXPECT_EQ(mi.TableInfo(std::string("Точки"), 8).AsInteger, 5);   // 3 + 3, one shared
    // Point 5, the last one added, carries delta 0.3, and that value is left in precision.
    EXPECT_EQ(precision, 0.3);   // of the last point registered

    mi.Exec("Select Номер, Mt, Y From Точки Where Номер = \"5\" Into q NoSelect");
    mi.Fetch("q", fdFirst);
    EXPECT_EQ(mi.Eval("q.Mt").AsFloat, 0.3);
    // Point 5 has registry x 10, and it is stored as the map's Y.
    EXPECT_EQ(mi.Eval("q.Y").AsFloat, 10);   // the map's second coordinate
    EXPECT_TRUE(mi.IsSuccess) << mi.ErrorStr;

    // Running numbers go on across calls; a neighbour's shared point gets a number of its own, the
    // closing ordinate of a ring none (it is the ring's first point).
    request.Numbering = pnRunning;
    // Running numbers continue across calls, so the counter is set back to zero before this pass.
    counter = 0;
    mi.Delete("Точки", 0);
    ASSERT_EQ(Import(Extract(Element({first})), request), grBuilt) << mi.ErrorStr;
    ASSERT_EQ(Import(Extract(Element({second})), request), grBuilt) << mi.ErrorStr;
    // Six numbers: three per ring, with the shared point numbered again in the second ring and
    // neither closing ordinate numbered.
    EXPECT_EQ(counter, 6);
    EXPECT_TRUE(ui->Messages.empty());
}

TEST_F(GeometryTest, RealExtractContoursKeepTheirOrdinates)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    xml::TDocument extract;
    extract.Load((test::SharedDir() / "samples/extracts/kpt10_21_02_010107.xml").string());
    // local-name() matches the elements whatever their namespace; the parcel chosen is the first
    // one that has a contour.
    const xml::TNode parcel =
        extract.Node().SelectSingleNode("//*[local-name()='Parcel'][*[local-name()='EntitySpatial']]");
    ASSERT_TRUE(parcel);
    TGeometryRequest request;
    request.Format = &ExtractFormat(TExtractCode::ecParcel);   // read as the joined-name documents
    request.CoordSys = kCoordSys;
    request.Pen = "Pen (1,2,0)";
    request.Brush = "Brush (1,0,0)";
    request.Symbol = "Symbol (35,0,12)";
    ASSERT_EQ(ImportGeometry(mi, parcel, request, objects, counter, precision), grBuilt) << mi.ErrorStr;
    // The ordinates of the first spatial element only, which is what the first polygon of the
    // first object is built from.
    const auto ordinates = parcel.SelectNodes("*[local-name()='EntitySpatial']/*[local-name()='SpatialElement'][1]"
                                              "/*[local-name()='SpelementUnit']/*[local-name()='Ordinate']");
    ASSERT_GE(ordinates.size(), 4u);
    ASSERT_FALSE(objects.empty());
    // The second ordinate is compared with node 2 of polygon 1; node indices are 1-based.
    const double x = std::stod(ordinates[1].Attribute("X").value_or(""));
    const double y = std::stod(ordinates[1].Attribute("Y").value_or(""));
    // Its Y attribute is the map's X, and a tolerance of 0.005 allows for the rounding to two
    // decimals.
    EXPECT_NEAR(mi.ObjectNodeX(objects[0], 1, 2), y, 0.005);
    EXPECT_NEAR(mi.ObjectNodeY(objects[0], 1, 2), x, 0.005);
}
