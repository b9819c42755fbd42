// Contours, characteristic points and the location of car-parking spaces, read from the map
// tables of a new project and checked against the published schema's own types.

#include "TPFixture.h"
#include "TestSupport.h"
#include "common/u_comxml.h"
#include "common/u_format.h"
#include "platform/os/TempFolder.h"
#include "platform/xml/Document.h"
#include "tpxml/u_xml_geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A schema with one element per place the writers fill, each typed by the published types.
const std::string& WrapperSchema()
{
    // The temporary folder is static so the written schema file stays on disk for every later
    // call. The lambda runs only on the first call, so every test shares one generated schema.
    static os::TTempFolder folder {"tpgeometry_xsd"};
    static const std::string path = [] {
        // fs::canonical gives an absolute path for xs:include, because the wrapper is written to
        // another folder. It throws when the file is absent, so it must not run before SetUp has
        // checked that the file exists.
        const fs::path tp = fs::canonical(SharedDir() / "schemas" / "TP_v07" / "TP_v07.xsd");
        // Each wrapper element takes one published type in the place a writer fills. NewObject and
        // Part must hold exactly one of EntitySpatial or Contours. ExistObject's choice has
        // minOccurs 0, so an empty ExistObject still validates. The two car-parking elements hold
        // an optional SpecificLocation.
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" elementFormDefault=\"qualified\">\n"
            "<xs:include schemaLocation=\"" + tp.string() + "\"/>\n"
            "<xs:element name=\"NewObject\"><xs:complexType><xs:choice>"
            "<xs:element name=\"EntitySpatial\" type=\"tEntitySpatialOKSDist\"/>"
            "<xs:element name=\"Contours\" type=\"tNewContours\"/></xs:choice></xs:complexType></xs:element>\n"
            "<xs:element name=\"ExistObject\"><xs:complexType><xs:choice minOccurs=\"0\">"
            "<xs:element name=\"EntitySpatial\" type=\"tEntitySpatialOKSDist\"/>"
            "<xs:element name=\"Contours\" type=\"tExistContours\"/></xs:choice></xs:complexType></xs:element>\n"
            "<xs:element name=\"Part\"><xs:complexType><xs:choice>"
            "<xs:element name=\"EntitySpatial\" type=\"tEntitySpatialOKSNote\"/>"
            "<xs:element name=\"Contours\" type=\"tContoursSubObject\"/></xs:choice></xs:complexType></xs:element>\n"
            "<xs:element name=\"NewCarParkingSpace\"><xs:complexType><xs:sequence>"
            "<xs:element name=\"SpecificLocation\" type=\"tNewSpecificLocation\" minOccurs=\"0\"/>"
            "</xs:sequence></xs:complexType></xs:element>\n"
            "<xs:element name=\"ExistCarParkingSpace\"><xs:complexType><xs:sequence>"
            "<xs:element name=\"SpecificLocation\" type=\"tExistSpecificLocation\" minOccurs=\"0\"/>"
            "</xs:sequence></xs:complexType></xs:element>\n"
            "</xs:schema>\n";
        const fs::path file = folder.Path() / "geometry.xsd";
        WriteText(file, text);
        return file.string();
    }();
    return path;
}

std::string Q(const std::string& text)
{
    // Every text value in the MapInfo statements below passes through this, including the contour
    // key in LookUpsQuoteTheContourKey, which holds a double quote.
    return TMapInfo::QuotedStr(text);
}

// A contour row of ОКС or ОКС_части.
struct TContourSpec {
    int Nn = 1;
    // The writers select rows by this column: Номер_ОН for object contours and Номер_части for
    // part contours.
    int Owner = 1;                 // Номер_ОН, or Номер_части for parts
    std::string OwnerKind = "ЗД";  // Тип_ОН / Тип_части
    std::string Number;
    // The tests use "обр" as new, "сущ" as existing and "удал" as deleted. Write's object query
    // passes only these three statuses.
    std::string Status = "обр";
    // The tests expect "НЗ" to give Underground "2" and "ПЗ" to give Underground "1".
    std::string Position = "КС";
    // Zero means no radius. A point contour with a radius becomes a circle, and a zero radius is
    // left out of the output.
    double Radius = 0;
    double Mt = 0.1;
    // The exporter looks this code up among its coordinate systems. A missing code stops the
    // owner's contours, and a code longer than four characters is a failed check.
    std::string CoordSystem = "77.1";
    // This is the contour key. Points are joined to their contour through their own ID_контура
    // column, never through geometry.
    std::string Id;
    // AddContour splits this string at its first space: the first word is the kind of object and
    // the rest is its MapInfo creation text.
    std::string Geometry;          // "Region 1 4 (x y) ...", "Pline 2 ...", "Point (x, y)"
};

// A point row of ОКС_точки or ОКС_части_точки.
struct TPointSpec {
    int Nn = 1;
    // This is written to the Nпол column and selects the ring of the contour, so its
    // SpatialElement.
    int Ring = 1;
    // This becomes NumGeopoint. The point that closes a ring repeats its first number.
    int Number = 1;
    // The writer swaps the axes: map x becomes the XML Y attribute. For example, 1000.004 is
    // written as Y "1000.00".
    double X = 0;   // the map's x (east)
    double Y = 0;   // the map's y (north)
    // Written as DeltaGeopoint to two decimals, so 0.1 becomes "0.10". A zero Mt is reported and
    // left out.
    double Mt = 0.1;
    std::string Method = "Геодезический метод";
    // Object points only, written as H1 to one decimal, so 2.25 becomes "2.3". Part points carry
    // no depth or height.
    double Depth = 0;
    double Height = 0;
    // Part points only, written as the Note attribute of their Ordinate.
    std::string Note;
};

class TGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The wrapper schema includes this file, so without it no test could validate. Each test
        // is skipped instead of failing.
        if (!fs::exists(SharedDir() / "schemas" / "TP_v07" / "TP_v07.xsd"))
            GTEST_SKIP() << "shared schemas missing";
    }

    void Make(int work)
    {
        // The document is dropped before the fixture that made it, and both are rebuilt, so a test
        // may call Make more than once, as the case loops do.
        Doc.reset();
        F.reset();
        // `work` is the plan's work value. The tests use 3 and 4 for changes to existing objects,
        // and 0 and 1 for new ones.
        F = std::make_unique<TTPFixture>(10, work);
        // The one OKS row supplies the Formula attribute of each Ordinate. TLocationTest clears it
        // to show that an empty formula is left out.
        F->Sql("Insert Into OKS (Nn, OKS_Type, Formula) Values (1, 10, 'Mt = sqrt(m0^2 + m1^2)')");
        F->Export->OpenData();
        // The writers read the current qOks row, so it must be positioned after OpenData and again
        // after any change to OKS.
        F->Export->qOks.First();
        // Declares the MapInfo variable `o` that AddContour and AddPoints create each object into.
        // Without it their Create statements fail.
        F->MI->Exec("Dim o As Object");
        // A failed ASSERT ends only this helper, not the test. The message carries MapInfo's error
        // text.
        ASSERT_TRUE(F->MI->IsSuccess) << F->MI->ErrorStr;
    }

    TMapInfo& MI() { return *F->MI; }
    tpxml::TTPExport& Ex() { return *F->Export; }

    void AddContour(const TContourSpec& c, bool part = false)
    {
        // The created object takes the table's coordinate system, so its coordinates are stored as
        // given.
        MI().SetCoordSys("Table", std::string(part ? "ОКС_части" : "ОКС"));
        // For example, "Region 1 4 (0, 0) ..." becomes "Create Region Into Variable o 1 4 (0, 0)
        // ...". The text after the first space keeps its leading blank.
        MI().Exec("Create " + c.Geometry.substr(0, c.Geometry.find(' ')) + " Into Variable o" +
                  c.Geometry.substr(c.Geometry.find(' ')));
        // Part rows name their owner by Номер_части and Тип_части, and object rows by Номер_ОН and
        // Тип_ОН. Every other column is the same.
        if (part)
            MI().Exec(FormatStr("Insert Into ОКС_части (Nn, Номер_части, Тип_части, Номер_контура, Тип_контура, "
                                "Расположение, Радиус, Mt, Система_координат, ID_контура, obj) "
                                "Values (%d, %d, %s, %s, %s, %s, %g, %g, %s, %s, o)",
                                {std::int64_t(c.Nn), std::int64_t(c.Owner), Q(c.OwnerKind), Q(c.Number), Q(c.Status),
                                 Q(c.Position), c.Radius, c.Mt, Q(c.CoordSystem), Q(c.Id)}));
        else
            MI().Exec(FormatStr("Insert Into ОКС (Nn, Номер_ОН, Тип_ОН, Номер_контура, Тип_контура, Расположение, "
                                "Радиус, Mt, Система_координат, ID_контура, obj) "
                                "Values (%d, %d, %s, %s, %s, %s, %g, %g, %s, %s, o)",
                                {std::int64_t(c.Nn), std::int64_t(c.Owner), Q(c.OwnerKind), Q(c.Number), Q(c.Status),
                                 Q(c.Position), c.Radius, c.Mt, Q(c.CoordSystem), Q(c.Id)}));
        // IsSuccess is read only after the last Exec, so an earlier failure shows here only if the
        // interface keeps it.
        ASSERT_TRUE(MI().IsSuccess) << MI().ErrorStr;
    }

    // `id` must equal the contour's Id so the writer finds these points. Points under another key
    // do not join the contour.
    void AddPoints(const std::string& id, const std::vector<TPointSpec>& points, bool part = false)
    {
        const std::string table = part ? "ОКС_части_точки" : "ОКС_точки";
        MI().SetCoordSys("Table", table);
        for (const auto& p : points) {
            // Every point is created and inserted into the same variable `o`, overwriting the
            // previous one.
            MI().Exec(FormatStr("Create Point Into Variable o (%g, %g)", {p.X, p.Y}));
            if (part)
                MI().Exec(FormatStr("Insert Into %s (Nn, Nпол, Номер_точки, Метод_измерений, Mt, Примечание, "
                                    "ID_контура, obj) Values (%d, %d, %d, %s, %g, %s, %s, o)",
                                    {table, std::int64_t(p.Nn), std::int64_t(p.Ring), std::int64_t(p.Number),
                                     Q(p.Method), p.Mt, Q(p.Note), Q(id)}));
            else
                MI().Exec(FormatStr("Insert Into %s (Nn, Nпол, Номер_точки, Метод_измерений, Mt, Глубина, Высота, "
                                    "ID_контура, obj) Values (%d, %d, %d, %s, %g, %g, %g, %s, o)",
                                    {table, std::int64_t(p.Nn), std::int64_t(p.Ring), std::int64_t(p.Number),
                                     Q(p.Method), p.Mt, p.Depth, p.Height, Q(id)}));
        }
        ASSERT_TRUE(MI().IsSuccess) << MI().ErrorStr;
    }

    // Builds a point with defaults for every other field: Mt 0.1, zero depth and height, and no
    // note.
    static TPointSpec P(int nn, int ring, int number, double x, double y)
    {
        TPointSpec p;
        p.Nn = nn;
        p.Ring = ring;
        p.Number = number;
        p.X = x;
        p.Y = y;
        return p;
    }

    // A square ring of four points numbered from `first`, at (x0, y0) with side `side`.
    static std::vector<TPointSpec> Square(int ring, int first, double x0, double y0, double side)
    {
        // Corners go in the order (x0,y0), (x0+side,y0), (x0+side,y0+side), (x0,y0+side).
        // Square(2, 5, 1005, 2005, 5) gives points 5–8 of ring 2.
        return {P(1, ring, first, x0, y0), P(2, ring, first + 1, x0 + side, y0),
                P(3, ring, first + 2, x0 + side, y0 + side), P(4, ring, first + 3, x0, y0 + side)};
    }

    static std::string SquareRegion(double x0, double y0, double side)
    {
        // Gives the corner count and then the same four corners as Square, so a region's rings and
        // its point rows agree. Two of these after "Region 2" make an outer ring and a hole.
        return FormatStr("4 (%g, %g) (%g, %g) (%g, %g) (%g, %g)",
                         {x0, y0, x0 + side, y0, x0 + side, y0 + side, x0, y0 + side});
    }

    // Runs the caller's selection of owner `owner` and the contours writer under a new `root`.
    // With `work` the owner is written by that work value instead of the plan's.
    bool Write(const std::string& root, int owner, bool part = false, int work = -1)
    {
        // A fresh document per call, whose root element is named by the test, so the output can be
        // validated against the wrapper element of that name.
        Doc = std::make_unique<xml::TDocument>();
        Doc->LoadXml("<" + root + "/>");
        // Parts are picked by Номер_части alone. Object contours are also limited to the three
        // statuses, and both are ordered by Col1.
        if (part)
            MI().Exec("Select * From %s Where Номер_части = %d Order By Col1 Into %s NoSelect",
                      {std::string("ОКС_части"), std::int64_t(owner), std::string("q_bld_prt")});
        else
            MI().Exec("Select * From %s Where Номер_ОН = %d and Тип_контура in(\"%s\", \"%s\", \"%s\") Order By Col1 "
                      "Into %s NoSelect",
                      {std::string("ОКС"), std::int64_t(owner), std::string("обр"), std::string("сущ"),
                       std::string("удал"), std::string("q_bld")});
        const std::string alias = part ? "q_bld_prt" : "q_bld";
        const std::string points = part ? "ОКС_части_точки" : "ОКС_точки";
        // A `work` of -1 calls the overload that takes the plan's own work value. Any other value
        // is passed through, as in IncludedObjectIsWrittenByItsOwnWork.
        const bool written = work < 0 ? tpxml::WriteContours(Ex(), Doc->Root(), alias, points, part)
                                      : tpxml::WriteContours(Ex(), Doc->Root(), alias, points, part, work);
        // The selection is closed whatever was written, so the next Write can reuse the alias.
        MI().CloseTable(alias, ctRollback);
        return written;
    }

    // The schema's complaints about the document written.
    std::vector<std::string> SchemaComplaints()
    {
        // The file goes into the fixture's folder, so each test's fragment is written anew.
        const fs::path file = F->Folder.Path() / "fragment.xml";
        Doc->Save(file);
        // An empty vector means the fragment matches the published types, and the tests compare it
        // with ElementsAre().
        return SchemaErrors(file.string(), WrapperSchema(), "");
    }

    std::vector<std::string> Values(const std::string& xpath)
    {
        std::vector<std::string> values;
        for (const auto& node : Doc->SelectNodes(xpath)) values.push_back(node.Text());
        return values;
    }
    std::string Value(const std::string& xpath)
    {
        const auto values = Values(xpath);
        return values.empty() ? "<none>" : values.front();
    }
    size_t Count(const std::string& xpath) { return Doc->SelectNodes(xpath).size(); }

    // The fixture owns the map session and the export. Doc holds the fragment written by the last
    // Write or WriteLocation.
    std::unique_ptr<TTPFixture> F;
    std::unique_ptr<xml::TDocument> Doc;
};

TEST_F(TGeometryTest, WrapperSchemaRefusesWhatThePublishedTypesRefuse)
{
    // A fixture is needed only for the folder SchemaComplaints saves into. No writer runs.
    Make(0);
    Doc = std::make_unique<xml::TDocument>();
    // OldOrdinate belongs only to the deleted-contour types, so refusing it here shows that the
    // wrapper really applies the published tNewContours.
    Doc->LoadXml("<NewObject><Contours><NewContour Definition=\"1\"><OldOrdinate X=\"1.00\" Y=\"2.00\"/>"
                 "</NewContour></Contours></NewObject>");
    EXPECT_FALSE(SchemaComplaints().empty()) << "a deleted contour has no place under a new object";
}

// --- one contour -------------------------------------------------------------------------------------

TEST_F(TGeometryTest, RegionWithHoleIsOneEntitySpatialWithClosedRingsAndRunningUnitNumbers)
{
    // One contour with two rings: a 20-unit outer square and a 5-unit hole. As the only contour of
    // its owner, it goes straight into EntitySpatial.
    Make(0);
    AddContour({.Number = "1", .Position = "НЗ", .Id = "c1",
                .Geometry = "Region 2 " + SquareRegion(1000, 2000, 20) + " " + SquareRegion(1005, 2005, 5)});
    // The first point is moved off the grid to show the axis swap and rounding: x 1000.004 becomes
    // Y "1000.00" and y 2000.006 becomes X "2000.01".
    auto outer = Square(1, 1, 1000, 2000, 20);
    outer[0].X = 1000.004;   // written as Y 1000.00
    outer[0].Y = 2000.006;   // written as X 2000.01
    outer[0].Depth = 2.25;
    outer[0].Height = 0;
    AddPoints("c1", outer);
    // The hole's points are numbered 5–8, so its ring repeats 5 when it closes.
    AddPoints("c1", Square(2, 5, 1005, 2005, 5));
    // points of another contour do not join in
    AddPoints("c2", Square(1, 90, 0, 0, 1));

    // The plan work 0 makes the root a new object.
    ASSERT_TRUE(Write("NewObject", 1));
    EXPECT_TRUE(F->Errors().empty()) << F->Errors().front();
    EXPECT_TRUE(Ex().CheckOK);
    EXPECT_EQ(Count("/NewObject/Contours"), 0u);
    EXPECT_EQ(Value("/NewObject/EntitySpatial/@CsCode"), "77.1");
    EXPECT_EQ(Value("/NewObject/EntitySpatial/@Name"), "МСК-77 зона 1");
    ASSERT_EQ(Count("//SpatialElement"), 2u);
    EXPECT_THAT(Values("//SpatialElement/@Underground"), ElementsAre("2", "2"));
    // Each ring is closed by repeating its first point, so four points give five Ordinates.
    EXPECT_THAT(Values("//SpatialElement[1]//Ordinate/@NumGeopoint"), ElementsAre("1", "2", "3", "4", "1"));
    EXPECT_THAT(Values("//SpatialElement[2]//Ordinate/@NumGeopoint"), ElementsAre("5", "6", "7", "8", "5"));
    // SuNmb runs across the whole contour and does not restart per ring: 5 + 5 closed units give
    // 1–10.
    EXPECT_THAT(Values("//SpelementUnit/@SuNmb"),
                ElementsAre("1", "2", "3", "4", "5", "6", "7", "8", "9", "10"));
    EXPECT_EQ(Value("//SpatialElement[1]/SpelementUnit[1]/Ordinate/@X"), "2000.01");
    EXPECT_EQ(Value("//SpatialElement[1]/SpelementUnit[1]/Ordinate/@Y"), "1000.00");
    // The second corner is map (1020, 2000), written as X "2000.00", Y "1020.00".
    EXPECT_EQ(Value("//SpatialElement[1]/SpelementUnit[2]/Ordinate/@X"), "2000.00");
    EXPECT_EQ(Value("//SpatialElement[1]/SpelementUnit[2]/Ordinate/@Y"), "1020.00");
    EXPECT_EQ(Value("//SpatialElement[1]/SpelementUnit[1]/Ordinate/@DeltaGeopoint"), "0.10");
    // Expected code for the point's default Method string.
    EXPECT_EQ(Value("//SpatialElement[1]/SpelementUnit[1]/Ordinate/@GeopointOpred"), "692001000000");
    EXPECT_EQ(Value("//SpatialElement[1]/SpelementUnit[1]/Ordinate/@Formula"), "Mt = sqrt(m0^2 + m1^2)");
    // The depth 2.25 is written to one decimal as "2.3".
    EXPECT_EQ(Value("//SpatialElement[1]/SpelementUnit[1]/Ordinate/@H1"), "2.3");
    EXPECT_EQ(Count("//SpatialElement[1]/SpelementUnit[1]/Ordinate/@H2"), 0u) << "a height of 0 is left out";
    // None of these region points comes from a point contour with a radius, so no R appears.
    EXPECT_EQ(Count("//Ordinate/@R"), 0u);
    EXPECT_THAT(SchemaComplaints(), ElementsAre());
}

TEST_F(TGeometryTest, LookUpsQuoteTheContourKey)
{
    // The key holds a double quote and SQL-like text. Finding exactly these four points shows the
    // key is matched whole.
    Make(0);
    const std::string id = "к\"1 or 1=1";
    AddContour({.Number = "1", .Id = id, .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    AddPoints(id, Square(1, 1, 0, 0, 10));
    ASSERT_TRUE(Write("NewObject", 1));
    EXPECT_TRUE(F->Errors().empty()) << F->Errors().front();
    // Four points plus the one closing the ring.
    EXPECT_EQ(Count("//Ordinate"), 5u);
    EXPECT_THAT(SchemaComplaints(), ElementsAre());
}

// --- several contours ------------------------------------------------------------------------------

TEST_F(TGeometryTest, NewObjectWritesEveryContourAsNewContour)
{
    // Three contours of one owner: a region, a polyline and a point with a radius, so they go
    // under Contours and not EntitySpatial.
    Make(0);
    AddContour({.Nn = 1, .Number = "1", .Status = "обр", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    // "2(4)" is an existing contour's number, but under a new object it is still written as a
    // NewContour.
    AddContour({.Nn = 2, .Number = "2(4)", .Status = "сущ", .Position = "ПЗ", .Id = "b",
                .Geometry = "Pline 3 (20, 0) (30, 0) (30, 10)"});
    AddContour({.Nn = 3, .Number = "3", .Status = "обр", .Radius = 2.5, .Id = "c", .Geometry = "Point (50, 50)"});
    AddPoints("a", Square(1, 1, 0, 0, 10));
    // Numbers continue from the square's 1–4, so the tests can tell whose points are whose.
    AddPoints("b", {P(1, 1, 5, 20, 0), P(2, 1, 6, 30, 0), P(3, 1, 7, 30, 10)});
    AddPoints("c", {P(1, 1, 8, 50, 50)});

    ASSERT_TRUE(Write("NewObject", 1));
    EXPECT_TRUE(F->Errors().empty()) << F->Errors().front();
    EXPECT_EQ(Count("/NewObject/EntitySpatial"), 0u);
    // The new contours 1 and 3 come before the existing 2(4), although Nn puts 2(4) second.
    EXPECT_THAT(Values("/NewObject/Contours/*/@Definition"), ElementsAre("1", "3", "2(4)"))
        << "new contours first, then the others, each by its number as written";
    EXPECT_EQ(Count("/NewObject/Contours/NewContour"), 3u);
    // the polyline is not closed; the point is a circle with its radius
    EXPECT_THAT(Values("//NewContour[@Definition='2(4)']//Ordinate/@NumGeopoint"), ElementsAre("5", "6", "7"));
    EXPECT_EQ(Value("//NewContour[@Definition='2(4)']//SpatialElement/@Underground"), "1");
    EXPECT_EQ(Value("//NewContour[@Definition='3']//SpelementUnit/@TypeUnit"), "Окружность");
    EXPECT_EQ(Value("//NewContour[@Definition='3']//Ordinate/@R"), "2.5");
    // 5 units for the closed square, 3 for the open polyline and 1 for the circle make 9, numbered
    // without a break across all contours.
    EXPECT_THAT(Values("//SpelementUnit/@SuNmb"), ElementsAre("1", "2", "3", "4", "5", "6", "7", "8", "9"));
    EXPECT_THAT(SchemaComplaints(), ElementsAre());
}

TEST_F(TGeometryTest, ExistingObjectWritesNewExistingAndDeletedContours)
{
    // Work 3 writes the owner as an existing object, so each status gets its own element.
    Make(3);
    AddContour({.Nn = 1, .Number = "1", .Status = "обр", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    AddContour(
        {.Nn = 2, .Number = "5(12)", .Status = "сущ", .Id = "b", .Geometry = "Region 1 " + SquareRegion(20, 0, 10)});
    // A deleted region with zero radius, to show that R is left out of OldOrdinate.
    AddContour({.Nn = 3, .Number = "7", .Status = "удал", .Radius = 0, .Id = "c",
                .Geometry = "Region 1 " + SquareRegion(40, 0, 10)});
    AddContour({.Nn = 4, .Number = "8", .Status = "удал", .Radius = 1.25, .Id = "d", .Geometry = "Point (70, 70)"});
    AddPoints("a", Square(1, 1, 0, 0, 10));
    AddPoints("b", Square(1, 5, 20, 0, 10));
    AddPoints("c", Square(1, 9, 40, 0, 10));
    AddPoints("d", {P(1, 1, 13, 70, 70)});

    ASSERT_TRUE(Write("ExistObject", 1));
    EXPECT_TRUE(F->Errors().empty()) << F->Errors().front();
    EXPECT_EQ(Value("/ExistObject/Contours/NewContour/@Definition"), "1");
    // From "5(12)" only the number in parentheses becomes NumberRecord.
    EXPECT_EQ(Value("/ExistObject/Contours/ExistContour/@NumberRecord"), "12");
    EXPECT_THAT(Values("/ExistObject/Contours/DeleteAllBorder/@NumberRecord"), ElementsAre("7", "8"));
    // Deleted contours list their points directly as OldOrdinate, still closed: 9–12 and then 9
    // again.
    EXPECT_THAT(Values("//DeleteAllBorder[@NumberRecord='7']/OldOrdinate/@NumGeopoint"),
                ElementsAre("9", "10", "11", "12", "9"));
    EXPECT_EQ(Count("//DeleteAllBorder[@NumberRecord='7']/OldOrdinate/@R"), 0u);
    EXPECT_EQ(Value("//DeleteAllBorder[@NumberRecord='8']/OldOrdinate/@R"), "1.25");
    // The second point is map (50, 0), so X is the map y "0.00" and Y is the map x "50.00".
    EXPECT_EQ(Value("//DeleteAllBorder[@NumberRecord='7']/OldOrdinate[2]/@X"), "0.00");
    EXPECT_EQ(Value("//DeleteAllBorder[@NumberRecord='7']/OldOrdinate[2]/@Y"), "50.00");
    EXPECT_THAT(SchemaComplaints(), ElementsAre());
}

TEST_F(TGeometryTest, IncludedObjectIsWrittenByItsOwnWork)
{
    // The plan's work is 3, but Write passes 0 below, which makes the existing contour be written
    // as new.
    Make(3);   // a change plan of a complex whose included object is new
    AddContour({.Nn = 1, .Number = "1", .Status = "обр", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    AddContour(
        {.Nn = 2, .Number = "4(2)", .Status = "сущ", .Id = "b", .Geometry = "Region 1 " + SquareRegion(20, 0, 10)});
    AddPoints("a", Square(1, 1, 0, 0, 10));
    AddPoints("b", Square(1, 5, 20, 0, 10));
    // Passing work 0 explicitly chooses WriteContours' overload with a work value.
    ASSERT_TRUE(Write("NewObject", 1, false, 0));
    // With the object treated as new, "4(2)" keeps its full number as Definition instead of
    // becoming NumberRecord 2.
    EXPECT_THAT(Values("/NewObject/Contours/NewContour/@Definition"), ElementsAre("1", "4(2)"));
    EXPECT_THAT(SchemaComplaints(), ElementsAre());
}

TEST_F(TGeometryTest, SingleDeletedContourOfAnExistingObjectGoesIntoContours)
{
    // A lone contour would normally go into EntitySpatial, but a deleted one must still be written
    // under Contours.
    Make(3);
    AddContour({.Number = "3", .Status = "удал", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    AddPoints("a", Square(1, 1, 0, 0, 10));
    ASSERT_TRUE(Write("ExistObject", 1));
    EXPECT_EQ(Count("/ExistObject/OldOrdinate"), 0u);
    // Four points plus the closing repeat of the first.
    EXPECT_EQ(Count("/ExistObject/Contours/DeleteAllBorder/OldOrdinate"), 5u);
    EXPECT_THAT(SchemaComplaints(), ElementsAre());
}

// --- refusals ------------------------------------------------------------------------------------------

TEST_F(TGeometryTest, DeletedContourOfANewObjectIsAFailedCheck)
{
    // Work 1 with a NewObject root: the deleted contour cannot be written.
    Make(1);
    AddContour({.Nn = 1, .Number = "1", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    AddContour(
        {.Nn = 2, .Number = "2", .Status = "удал", .Id = "b", .Geometry = "Region 1 " + SquareRegion(20, 0, 10)});
    AddPoints("a", Square(1, 1, 0, 0, 10));
    AddPoints("b", Square(1, 5, 20, 0, 10));
    // Write still returns true, because contour 1 was written. The refusal shows only in CheckOK
    // and the errors.
    ASSERT_TRUE(Write("NewObject", 1));
    EXPECT_FALSE(Ex().CheckOK);
    ASSERT_EQ(F->Errors().size(), 1u);
    EXPECT_THAT(F->Errors()[0], HasSubstr("Контур \"2\" отмечен как удаляемый"));
    EXPECT_EQ(Count("//OldOrdinate"), 0u);
    // Only the valid contour remains, and the fragment still validates.
    EXPECT_EQ(Count("//NewContour"), 1u);
    EXPECT_THAT(SchemaComplaints(), ElementsAre());
}

TEST_F(TGeometryTest, MissingCoordinateSystemStopsTheOwnersContours)
{
    // Contour 1 names a code the exporter has no entry for. Contour 2 is valid, but the failure
    // stops the whole owner.
    Make(0);
    AddContour({.Nn = 1, .Number = "1", .CoordSystem = "99.9", .Id = "a",
                .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    AddContour({.Nn = 2, .Number = "2", .Id = "b", .Geometry = "Region 1 " + SquareRegion(20, 0, 10)});
    AddPoints("a", Square(1, 1, 0, 0, 10));
    AddPoints("b", Square(1, 5, 20, 0, 10));
    // Nothing at all is written, so Write returns false.
    EXPECT_FALSE(Write("NewObject", 1));
    EXPECT_THAT(F->Errors(), ElementsAre("Не выбрана система координат для объекта КС."));
    EXPECT_FALSE(Ex().CheckOK);
    // The Contours element opened for two contours must be removed when the owner fails.
    EXPECT_EQ(Count("//Contours"), 0u) << "no empty wrapper is left behind";
}

TEST_F(TGeometryTest, CoordinateSystemCodeIsCheckedWholly)
{
    // A code longer than the schema's four characters is the export's own error, not the validator's.
    for (const std::string code : {"177.1", "77.12"}) {
        // SCOPED_TRACE names the failing code in any message from this iteration.
        SCOPED_TRACE(code);
        Make(0);
        // The code is added to CoordSystems so the lookup succeeds. Only its length, five
        // characters against four, can fail.
        F->Sql("Insert Into CoordSystems (ID, Content) Values (:ID, 'Неправильная')", {{"ID", db::TValue(code)}});
        // Requery makes the export's query see the row inserted after OpenData.
        Ex().qCS.Requery();
        AddContour({.Number = "1", .CoordSystem = code, .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
        AddPoints("a", Square(1, 1, 0, 0, 10));
        // The contour is still written, and the fault is reported as the export's own check.
        ASSERT_TRUE(Write("NewObject", 1));
        ASSERT_EQ(F->Errors().size(), 1u);
        EXPECT_THAT(F->Errors()[0], HasSubstr("Неправильный Код системы координат: \"" + code + "\"."));
    }
}

TEST_F(TGeometryTest, ZeroMtLeavesTheErrorOutAndFailsOnce)
{
    Make(0);
    AddContour({.Number = "1", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    auto points = Square(1, 1, 0, 0, 10);
    // Points 2 and 3 have zero Mt, and point 4's 0.004 gives "0.00" at two decimals.
    points[1].Mt = 0;
    points[2].Mt = 0;
    points[3].Mt = 0.004;
    AddPoints("a", points);
    ASSERT_TRUE(Write("NewObject", 1));
    // Only point 2's fault is reported: after the first bad Mt, the contour fails once and not per
    // point.
    EXPECT_THAT(F->Errors(), ElementsAre("Неправильное значение Mt - \"\" для точки \"2\"."));
    EXPECT_EQ(Count("//Ordinate[@NumGeopoint='2']/@DeltaGeopoint"), 0u);
    // Points 2–4 all lose DeltaGeopoint. Only point 1 keeps it, once as first unit and once as the
    // closing unit.
    EXPECT_EQ(Count("//Ordinate/@DeltaGeopoint"), 2u) << "the first point, twice (it closes the ring)";
}

TEST_F(TGeometryTest, ValuesTheSchemaRefusesAreFailedChecks)
{
    struct TCase {
        const char* Name;
        TContourSpec Contour;
        std::vector<TPointSpec> Points;
        int Work;
        const char* Message;
    };
    // Each case breaks one rule the schema would refuse. The writer must catch it first as a
    // failed check, with the given message text.
    const std::vector<TCase> cases = {
        {"point number 0", {.Number = "1", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)},
         {P(1, 1, 0, 0, 0), P(2, 1, 2, 10, 0), P(3, 1, 3, 10, 10)}, 0, "Неправильный номер характерной точки \"0\""},
        {"radius in thousandths", {.Number = "1", .Radius = 2.345, .Id = "a", .Geometry = "Point (5, 5)"},
         {P(1, 1, 1, 5, 5)}, 0, "Неправильное значение радиуса \"2.345\""},
        {"existing number not a number",
         {.Nn = 1, .Number = "н", .Status = "сущ", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)},
         Square(1, 1, 0, 0, 10), 3, "Неправильный учетный номер контура \"н\""},
        {"empty number of a new contour",
         {.Nn = 1, .Number = "", .Status = "обр", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)},
         Square(1, 1, 0, 0, 10), 3, "Не указан номер контура (поле \"Номер_контура\"), ID_контура \"a\""},
        {"ring without points", {.Number = "1", .Id = "a", .Geometry = "Region 2 " + SquareRegion(0, 0, 10) + " " +
                                                                       SquareRegion(2, 2, 2)},
         Square(1, 1, 0, 0, 10), 0, "Нет точек элемента 2 контура \"1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh fixture with its own work value.
        Make(c.Work);
        AddContour(c.Contour);
        // a second contour puts the first into Contours, where its number is written
        AddContour({.Nn = 9, .Number = "9", .Id = "z", .Geometry = "Region 1 " + SquareRegion(100, 100, 10)});
        AddPoints(c.Contour.Id, c.Points);
        AddPoints("z", Square(1, 50, 100, 100, 10));
        // The return value is ignored. Work 3 needs an ExistObject root, since its contours are
        // checked as existing ones.
        Write(c.Work == 3 ? "ExistObject" : "NewObject", 1);
        EXPECT_FALSE(Ex().CheckOK);
        ASSERT_FALSE(F->Errors().empty());
        // Only the first error is checked. Other messages may follow it.
        EXPECT_THAT(F->Errors()[0], HasSubstr(c.Message));
    }
}

TEST_F(TGeometryTest, MapFailureInAContourIsLoggedAndFailsTheExport)
{
    Make(0);
    AddContour({.Nn = 1, .Number = "1", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    AddContour({.Nn = 2, .Number = "2", .Id = "b", .Geometry = "Region 1 " + SquareRegion(20, 0, 10)});
    // The selection is made by hand here, without Write, so the writer can be given a points table
    // that does not exist.
    Doc = std::make_unique<xml::TDocument>();
    Doc->LoadXml("<NewObject/>");
    MI().Exec("Select * From ОКС Where Номер_ОН = 1 Into q_bld NoSelect");
    // Reading the points fails for each contour, so nothing is written and the call returns false.
    EXPECT_FALSE(tpxml::WriteContours(Ex(), Doc->Root(), "q_bld", "Нет_такой_таблицы", false));
    EXPECT_FALSE(Ex().CheckOK);
    // The map error is cleared after logging, so writers called later in the same export are not
    // stopped by it.
    EXPECT_TRUE(MI().IsSuccess) << "the latch is cleared for the writers that follow";
    EXPECT_EQ(F->Errors().size(), 2u) << "one message per failed contour";
    // Each failed contour is logged with its key as "uID=<key>; ".
    const std::string log = ReadText(fs::path(F->App) / "log_vardel.txt");
    EXPECT_THAT(log, HasSubstr("uID=a; "));
    EXPECT_THAT(log, HasSubstr("uID=b; "));
    // q_bld_cnt is the writer's own query. It must be closed even when every contour fails.
    EXPECT_FALSE(MI().FindTable("q_bld_cnt")) << "the writer's query is closed";
}

// --- parts -------------------------------------------------------------------------------------------

TEST_F(TGeometryTest, PartPointsCarryNotesAndNoRadiusOrHeights)
{
    // Owner 5 has a region and a point with a radius. Owner 6's contour must not be selected.
    Make(0);
    AddContour({.Nn = 1, .Owner = 5, .OwnerKind = "ЧЗД", .Number = "1/1", .Id = "p1",
                .Geometry = "Region 1 " + SquareRegion(0, 0, 10)}, true);
    AddContour({.Nn = 2, .Owner = 5, .OwnerKind = "ЧЗД", .Number = "1/2", .Radius = 3, .Id = "p2",
                .Geometry = "Point (40, 40)"}, true);
    AddContour({.Nn = 3, .Owner = 6, .OwnerKind = "ЧЗД", .Number = "2/1", .Id = "p3",
                .Geometry = "Point (80, 80)"}, true);
    auto points = Square(1, 1, 0, 0, 10);
    // A note is set only on the first point, so only that Ordinate carries Note.
    points[0].Note = "угол здания";
    AddPoints("p1", points, true);
    AddPoints("p2", {P(1, 1, 5, 40, 40)}, true);
    AddPoints("p3", {P(1, 1, 6, 80, 80)}, true);

    // Write with part true reads ОКС_части and ОКС_части_точки and selects by Номер_части.
    ASSERT_TRUE(Write("Part", 5, true));
    EXPECT_TRUE(F->Errors().empty()) << F->Errors().front();
    EXPECT_THAT(Values("/Part/Contours/Contour/@Number"), ElementsAre("1/1", "1/2"));
    EXPECT_EQ(Value("//Contour[@Number='1/1']//Ordinate[@NumGeopoint='1']/@Note"), "угол здания");
    // The part's point with radius 3 is still a circle, but the radius itself is not written for
    // parts.
    EXPECT_EQ(Value("//Contour[@Number='1/2']//SpelementUnit/@TypeUnit"), "Окружность");
    EXPECT_EQ(Count("//Ordinate/@R"), 0u);
    EXPECT_EQ(Count("//Ordinate/@H1"), 0u);
    EXPECT_THAT(SchemaComplaints(), ElementsAre());
}

TEST_F(TGeometryTest, DeletedPartContourIsAFailedCheck)
{
    // With work 4, a deleted contour of a part is refused, and the part writes nothing.
    Make(4);
    AddContour({.Owner = 5, .OwnerKind = "ЧЗД", .Number = "1/1", .Status = "удал", .Id = "p1",
                .Geometry = "Region 1 " + SquareRegion(0, 0, 10)}, true);
    AddPoints("p1", Square(1, 1, 0, 0, 10), true);
    // This was the part's only contour, so the call returns false.
    EXPECT_FALSE(Write("Part", 5, true));
    ASSERT_EQ(F->Errors().size(), 1u);
    EXPECT_THAT(F->Errors()[0], HasSubstr("Контур части \"1/1\" отмечен как удаляемый"));
}

TEST_F(TGeometryTest, OwnerWithoutContoursWritesNothing)
{
    Make(0);
    // Owner 2's contour has points nowhere, and neither does owner 1's, because AddPoints is never
    // called.
    AddContour({.Owner = 2, .Number = "1", .Id = "a", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    AddContour({.Owner = 1, .Number = "1", .Id = "nopoints", .Geometry = "Region 1 " + SquareRegion(0, 0, 10)});
    // No row matches owner 3, so nothing is written and no error is reported.
    EXPECT_FALSE(Write("NewObject", 3)) << "no contour";
    // A contour without points is skipped silently. With nothing left, the call returns false.
    EXPECT_FALSE(Write("NewObject", 1)) << "a contour without points is skipped";
    EXPECT_TRUE(F->Errors().empty());
    // Both calls leave the root empty, with no empty Contours or EntitySpatial.
    EXPECT_EQ(Count("/NewObject/*"), 0u);
}

// --- car-parking spaces ----------------------------------------------------------------------------

class TLocationTest : public TGeometryTest {
protected:
    // Two mark-to-point distances and two point-to-point distances for one space, keyed by OKS_ID
    // and Owner_Kind. 2.344 is written as "2.34" and 3.5 as "3.50".
    void Distances(std::int64_t key, int ownerKind)
    {
        F->Sql("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark, NumberPoint, Distance) "
               "Values (1, :K, :O, 1, 1, 2.344), (2, :K, :O, 2, 2, 3.5)",
               {{"K", key}, {"O", ownerKind}});
        F->Sql("Insert Into CharacterPointDistances (Nn, OKS_ID, Owner_Kind, NumberPoint1, NumberPoint2, Distance) "
               "Values (1, :K, :O, 1, 2, 5.3), (2, :K, :O, 2, 1, 5.3)",
               {{"K", key}, {"O", ownerKind}});
    }
    // A special mark is a point contour of kind "МЕТ". Its number becomes MarkOrdinate's Number,
    // and Mt 0.05 becomes DeltaGeopoint "0.05".
    void Mark(int owner, const std::string& number, double x, double y, int nn = 1)
    {
        AddContour({.Nn = nn, .Owner = owner, .OwnerKind = "МЕТ", .Number = number, .Mt = 0.05, .Id = "m" + number,
                    .Geometry = FormatStr("Point (%g, %g)", {x, y})});
    }
    // The label "№ 1" names the space in the messages. marksOwner picks both the distance rows and
    // the marks, as the tests below show.
    void WriteLocation(const std::string& root, std::int64_t key, std::int64_t marksOwner)
    {
        Doc = std::make_unique<xml::TDocument>();
        Doc->LoadXml("<" + root + "/>");
        // Returns nothing, so the tests judge it by the document and the errors.
        tpxml::WriteSpecificLocation(Ex(), Doc->Root(), key, marksOwner, "№ 1");
    }
};

TEST_F(TLocationTest, SpaceOfThePlanHasDistancesAndMarks)
{
    // With marksOwner 0, the tests expect Owner_Kind 0 distance rows and the marks whose Номер_ОН
    // equals the key.
    Make(0);
    Distances(7, 0);
    // Rows with Owner_Kind 1 for the same key 7 must be ignored.
    Distances(7, 1);   // a space inside a building whose Flats.ID is also 7: not this one
    // Inserted first with Nn 2, yet written second: marks come out in number order.
    Mark(7, "2", 10.004, 20.006, 2);
    Mark(7, "1", 30, 40, 1);
    Mark(7007, "3", 50, 60);   // marks of another owner
    // The formula is cleared so that no Formula attribute is written. The qOks cursor must then be
    // reread and repositioned.
    F->Sql("Update OKS Set Formula = Null");
    Ex().qOks.Requery();
    Ex().qOks.First();

    WriteLocation("NewCarParkingSpace", 7, 0);
    EXPECT_TRUE(F->Errors().empty()) << F->Errors().front();
    EXPECT_THAT(Values("//SpecificMarkDistance/Distance"), ElementsAre("2.34", "3.50"));
    // Both point-to-point rows are written, including the reverse pair 2–1.
    EXPECT_THAT(Values("//CharacterPointDistance/NumberPoint1"), ElementsAre("1", "2"));
    EXPECT_EQ(Value("//SpecificMarksLocation/@CsCode"), "77.1");
    EXPECT_THAT(Values("//MarkOrdinate/@Number"), ElementsAre("1", "2"));
    // Map y 20.006 gives X "20.01" and map x 10.004 gives Y "10.00", the same swap as for
    // contours.
    EXPECT_EQ(Value("//MarkOrdinate[@Number='2']/@X"), "20.01");
    EXPECT_EQ(Value("//MarkOrdinate[@Number='2']/@Y"), "10.00");
    EXPECT_EQ(Value("//MarkOrdinate[@Number='2']/@DeltaGeopoint"), "0.05");
    EXPECT_EQ(Count("//MarkOrdinate/@Formula"), 0u) << "an empty formula is left out";
    EXPECT_THAT(SchemaComplaints(), ElementsAre());
}

TEST_F(TLocationTest, SpaceInsideABuildingReadsItsOwnRowsAndMarks)
{
    // With marksOwner 3007, the tests expect Owner_Kind 1 distance rows for key 7 and the marks of
    // owner 3007.
    Make(0);
    Distances(7, 0);   // the object 7, not this space
    F->Sql("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark, NumberPoint, Distance) "
           "Values (1, 7, 1, 4, 1, 1.5)");
    F->Sql("Insert Into CharacterPointDistances (Nn, OKS_ID, Owner_Kind, NumberPoint1, NumberPoint2, Distance) "
           "Values (1, 7, 1, 1, 2, 4)");
    Mark(3007, "4", 1, 1);
    // A mark of owner 7 that must not be picked.
    Mark(7, "1", 1, 1);

    WriteLocation("ExistCarParkingSpace", 7, 3007);
    EXPECT_TRUE(F->Errors().empty()) << F->Errors().front();
    EXPECT_THAT(Values("//SpecificMarkDistance/NumberMark"), ElementsAre("4"));
    // The distance 4 is written with two decimals.
    EXPECT_THAT(Values("//CharacterPointDistance/Distance"), ElementsAre("4.00"));
    EXPECT_THAT(Values("//MarkOrdinate/@Number"), ElementsAre("4"));
    // The Formula from Make's OKS row is kept here.
    EXPECT_EQ(Value("//MarkOrdinate/@Formula"), "Mt = sqrt(m0^2 + m1^2)");
    EXPECT_THAT(SchemaComplaints(), ElementsAre());
}

TEST_F(TLocationTest, NothingToSayWritesNothing)
{
    Make(0);
    // No distance rows and no marks: no SpecificLocation is created and no error is reported.
    WriteLocation("NewCarParkingSpace", 7, 0);
    EXPECT_EQ(Count("//SpecificLocation"), 0u);
    EXPECT_TRUE(F->Errors().empty());
}

TEST_F(TLocationTest, MarksTheLocationNeedsAreReportedWhenTheMapHasNone)
{
    struct {
        const char* Owner;
        bool MarkDistances;
        bool Reported;
    } cases[] = {{"NewCarParkingSpace", true, true},
                 {"CarParkingSpace", true, true},
                 {"ExistCarParkingSpace", true, true},
                 {"ExistCarParkingSpace", false, false}};   // distances between its points need no marks
    // One fixture serves every case. Messages and distance rows are reset at the top of each pass.
    Make(0);
    // Marks exist only for owner 7, so owner 3007 has none.
    Mark(7, "1", 1, 1);   // the object 7's mark, not the space's
    for (const auto& c : cases) {
        F->Ui->Messages.clear();
        F->Sql("Delete From SpecificMarkDistances");
        F->Sql("Delete From CharacterPointDistances");
        Distances(7, 1);
        // Without mark distances, only point-to-point distances remain, which need no marks and so
        // no report.
        if (!c.MarkDistances) F->Sql("Delete From SpecificMarkDistances");
        // "CarParkingSpace" is not in the wrapper schema. It is only a root name here, since
        // nothing is validated.
        WriteLocation(c.Owner, 7, 3007);
        const std::vector<std::string> expected {
            "Не найдены на карте специальные метки машино-места № 1 (Тип_ОН \"МЕТ\", Номер_ОН = 3007)."};
        EXPECT_EQ(F->Errors(), c.Reported ? expected : std::vector<std::string> {}) << c.Owner;
        // With no marks found, the marks' location is left out in every case.
        EXPECT_EQ(Count("//SpecificMarksLocation"), 0u);
    }
}

TEST_F(TLocationTest, MissingValuesAreFailedChecks)
{
    Make(0);
    // Owner_Kind is left out, and the tests still expect this row to be read with marksOwner 0.
    // Null numbers and a distance of 0 each produce their own message.
    F->Sql("Insert Into SpecificMarkDistances (Nn, OKS_ID, NumberMark, NumberPoint, Distance) "
           "Values (1, 7, Null, Null, 0)");
    // Mark number "0" is refused as a mark number.
    Mark(7, "0", 1, 1);
    WriteLocation("NewCarParkingSpace", 7, 0);
    EXPECT_FALSE(Ex().CheckOK);
    // The messages come in this order: the row's fields, then the marks, then the missing
    // point-to-point distances.
    EXPECT_THAT(
        F->Errors(),
        ElementsAre("Номер специальной метки не указан.\r\nНомер метки указывается в поле \"Номер_контура\".",
                    "Номер характерной точки границы машино-места не указан.",
                    "Неправильное значение расстояния: \"0.00\".\r\nРасстояние указывается в метрах, не менее 0.01.",
                    HasSubstr("Неправильный номер специальной метки: \"0\""),
                    "Не указаны расстояния между характерными точками границы машино-места."));
}

} // namespace
} // namespace vardel::test
