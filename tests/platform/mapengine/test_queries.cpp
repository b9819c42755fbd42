/*
 * Tests the map engine's query language by running statements through the fixture's Do and Eval
 * and comparing the texts they answer. TQueries builds two mappable tables, three square parcels
 * side by side and the contours of two owners, and its Column helper walks a result table until
 * EOT to join one column's values with commas. The tests cover spatial joins and lookups,
 * conversion between coordinate systems, MIF import and queries over queries. TEqualityLookups
 * fills a five-row table in SetUp and checks that "column = value" searches return the RowIDs a
 * scan would, in the same order, through inserts, updates, deletes and rollback.
 */
#include "EngineFixture.h"

#include "TestSupport.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"

namespace vardel::mapengine::test {
namespace {

class TQueries : public TEngineTest {
protected:
    // Parcels 1..3 side by side along x (each 100 x 100) and two object contours.
    void CreateParcelsAndContours()
    {
        // Each table gets a file under the fixture's folder and is then made mappable with kPlane,
        // so it can hold objects.
        Do("Create Table ГКН_Участки (Квартал Char(13), Номер Char (25)) File \"" + Path("ГКН_Участки.tab") + "\"");
        Do(std::string("Create Map For ГКН_Участки ") + kPlane);
        Do("Create Table ОКС (Номер_ОН Integer) File \"" + Path("ОКС.tab") + "\"");
        Do(std::string("Create Map For ОКС ") + kPlane);
        // The session system follows ОКС, so the coordinates given to Create Region below are read
        // in that system.
        Do("Set CoordSys Table ОКС");
        Do("Dim o As Object");
        // The Квартал and Номер of each parcel; the join test renders them as "Квартал:Номер".
        const char* parcels[][2] = {{"77:01:0001", "5"}, {"77:01:0001", "6"}, {"77:01:0002", "1"}};
        for (int i = 0; i < 3; ++i) {
            // For i = 1 the square runs from x 100 to 200, so parcel "6" is the one that covers
            // the point (150, 50) used later.
            const std::string x0 = std::to_string(i * 100), x1 = std::to_string(i * 100 + 100);
            Do("Create Region Into Variable o 4 (" + x0 + ",0) (" + x1 + ",0) (" + x1 + ",100) (" + x0 + ",100)");
            Do(std::string("Insert Into ГКН_Участки (Квартал, Номер, obj) Values (\"") + parcels[i][0] + "\", \"" +
               parcels[i][1] + "\", o)");
        }
        // owner 7 straddles parcels 1 and 2 (twice, as two contours); owner 8 lies in parcel 3
        Do("Create Region Into Variable o 4 (90,40) (110,40) (110,60) (90,60)");
        Do("Insert Into ОКС (Номер_ОН, obj) Values (7, o)");
        // Inserting the same contour twice gives owner 7 two rows that meet both parcels, so the
        // join returns each parcel twice and Group By must fold the pairs.
        Do("Insert Into ОКС (Номер_ОН, obj) Values (7, o)");
        Do("Create Region Into Variable o 4 (250,40) (260,40) (260,60) (250,60)");
        Do("Insert Into ОКС (Номер_ОН, obj) Values (8, o)");
    }

    // Column: returns one column of every row of the table, comma-separated in fetch order.
    std::string Column(const std::string& table, const std::string& column)
    {
        std::string values;
        // The loop runs only while EOT answers "F", so a table with no rows yields an empty
        // string.
        for (Do("Fetch First From " + table); Eval("EOT(" + table + ")") == "F"; Do("Fetch Next From " + table)) {
            if (!values.empty()) values += ',';
            values += Eval(table + "." + column);
        }
        return values;
    }
};

TEST_F(TQueries, JoinOnIntersectsGroupsTheParcelsOfAnOwner)
{
    CreateParcelsAndContours();
    const struct {
        int Owner;
        const char* Parcels;
    } cases[] = {{7, "77:01:0001:5,77:01:0001:6"}, {8, "77:01:0002:1"}, {9, ""}};
    for (const auto& c : cases) {
        // Each joined row is a parcel-contour pair; grouping by the joined text keeps parcels 5
        // and 6 once each although owner 7 has two identical contours.
        Do("Select Квартал+\":\"+Номер from ГКН_Участки, ОКС Where ГКН_Участки.Obj Intersects ОКС.Obj and Номер_ОН = " +
           std::to_string(c.Owner) + " Order By Col1 Group By Col1 Into q_uch NoSelect");
        EXPECT_EQ(Column("q_uch", "Col1"), c.Parcels) << c.Owner;
        // q_uch is closed so that the next case can use the name again.
        Do("Close Table q_uch");
    }
    // Without an owner filter all three parcels meet some contour; grouping by Квартал leaves its
    // two distinct values.
    Do("Select Квартал from ГКН_Участки, ОКС Where Len(Квартал) > 0 and ГКН_Участки.Obj Intersects ОКС.Obj "
       "Order By Квартал Group By Квартал Into q_uch NoSelect");
    EXPECT_EQ(Column("q_uch", "Квартал"), "77:01:0001,77:01:0002");
}

TEST_F(TQueries, ObjectLookupsUseTheIndexAndMatchPointsOnPoints)
{
    CreateParcelsAndContours();
    // (150, 50) lies inside parcel 6 only, away from the shared edges at x 100 and x 200.
    Do("Create Point Into Variable o (150, 50)");
    Do("Select * From ГКН_Участки Where obj Intersects o Into q NoSelect");
    EXPECT_EQ(Column("q", "Номер"), "6");
    Do("Select * From ГКН_Участки Where o Within obj Into q NoSelect");   // the row contains the point
    EXPECT_EQ(Column("q", "Номер"), "6");
    Do("Create Table Точки (Номер Char(10)) File \"" + Path("Точки.tab") + "\"");
    Do(std::string("Create Map For Точки ") + kPlane);
    Do("Create Point Into Variable o (12.34, 56.78)");
    Do("Insert Into Точки (Номер, obj) Values (\"1\", o)");
    // Committing, closing and reopening makes the next lookup read the point from the file.
    Do("Commit Table Точки");
    Do("Close Table Точки");
    Do("Open Table \"" + Path("Точки.tab") + "\"");
    Do("Create Point Into Variable o (12.34, 56.78)");
    Do("Select * From Точки Where obj intersects o Into q_tmp NoSelect");
    EXPECT_EQ(Eval("TableInfo(q_tmp, 8)"), "1");   // the point read back from the file is the same point
    // A point 0.01 away in x is not matched, so a point matches a point only at equal coordinates.
    Do("Create Point Into Variable o (12.35, 56.78)");
    Do("Select * From Точки Where obj intersects o Into q_tmp NoSelect");
    EXPECT_EQ(Eval("TableInfo(q_tmp, 8)"), "0");
}

TEST_F(TQueries, CoordinatesFollowTheSessionSystem)
{
    Do("Create Table utm (N Integer) File \"" + Path("utm.tab") + "\"");
    // The table's system differs from the session's, so an inserted point is converted from
    // session coordinates into the table's.
    Do("Create Map For utm CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0 Bounds (0, 0) (1000000, "
       "10000000)");
    Do("Dim p As Object");
    Do("Set CoordSys Earth Projection 1, 104");
    Do("Create Point Into Variable p (39, 55)");   // on the central meridian of zone 37
    Do("Insert Into utm (N, obj) Values (1, p)");
    // In the table's system, the expected x of 500000 equals the easting given in the Create Map
    // statement.
    Do("Set CoordSys Table utm");
    Do("Fetch First From utm");
    EXPECT_EQ(Eval("Round(CentroidX(utm.obj), 0.01)"), "500000");
    EXPECT_EQ(Eval("Round(CentroidY(utm.obj), 1)"), "6094791");
    // Back in the session's longitude and latitude, the stored object reads as 39 again to six
    // places.
    Do("Set CoordSys Earth Projection 1, 104");
    EXPECT_EQ(Eval("Round(CentroidX(utm.obj), 0.000001)"), "39");
    // Area in square metres is refused while the session system is geographic.
    EXPECT_THAT(EvalError("Area(utm.obj, \"sq m\")"),
                HasSubstr("Декартовы расстояния в географической системе координат не вычисляются"));
}

TEST_F(TQueries, ImportedMifOpensAsATable)
{
    // an exchange file as the system writes it: Windows-1251 text, CR LF line ends
    const std::string mif = "Version 300\r\nCharset \"WindowsCyrillic\"\r\nDelimiter \",\"\r\n" + std::string(kPlane) +
                            "\r\nColumns 2\r\n  ID Integer\r\n  Имя Char(20)\r\nData\r\n\r\n"
                            "Region 2\r\n  4\r\n10.00 10.00\r\n20.00 10.00\r\n20.00 20.00\r\n10.00 10.00\r\n"
                            "  4\r\n50.00 50.00\r\n60.00 50.00\r\n60.00 60.00\r\n50.00 50.00\r\n"
                            "    Pen (20,2,255)\r\n    Brush (1,0,16777215)\r\n"
                            "Pline Multiple 2\r\n  2\r\n0.00 0.00\r\n1.00 1.00\r\n  2\r\n5.00 5.00\r\n6.00 6.00\r\n"
                            "    Pen (1,2,0)\r\n";
    // Both files are converted by os::ToAnsi before writing; the .mid holds one line of values for
    // each of the two objects.
    vardel::test::WriteText(Path("tmp_mif.mif"), os::ToAnsi(mif));
    vardel::test::WriteText(Path("tmp_mif.mid"), os::ToAnsi("0,\"первый\"\r\n0,\"второй\"\r\n"));
    // Overwrite lets the import replace an existing tmp_mif.tab; the later import without it is
    // refused.
    Do("Import \"" + Path("tmp_mif.mif") + "\" Type \"MIF\" Into \"" + Path("tmp_mif.tab") + "\" Overwrite");
    Do("Set CoordSys Table tmp_mif");
    Do("Dim v As Object");
    Do("Fetch First From tmp_mif");
    Do("v = tmp_mif.obj");
    // The first object is a region of two polygons; ObjectNodeX(v, 2, 1) reads the first node of
    // the second polygon, whose x is 50.
    EXPECT_EQ(Eval("tmp_mif.Имя + \":\" + Str$(v) + \":\" + ObjectInfo(v, 21) + \":\" + ObjectInfo(v, 22) + \":\" + "
                   "ObjectNodeX(v, 2, 1)"),
              "первый:Region:2:3:50");
    // GDAL writes pen widths in pixels: the width of 1 pt becomes 1 pixel, pattern and colour stay
    EXPECT_EQ(Eval("ObjectInfo(v, 2) + \" \" + ObjectInfo(v, 3)"), "Pen (1,2,255) Brush (1,0,16777215)");
    Do("Fetch Next From tmp_mif");
    EXPECT_EQ(Eval("Str$(tmp_mif.obj) + \":\" + ObjectInfo(tmp_mif.obj, 21)"), "Polyline:2");
    // Importing again without Overwrite, into the file of a table that is open, fails with a
    // message naming that table.
    EXPECT_THAT(DoError("Import \"" + Path("tmp_mif.mif") + "\" Type \"MIF\" Into \"" + Path("tmp_mif.tab") + "\""),
                HasSubstr("Таблица tmp_mif открыта"));
    Do("Drop Table tmp_mif");
    // Drop Table removes the .tab file as well as closing the table.
    EXPECT_FALSE(std::filesystem::exists(Path("tmp_mif.tab")));
}

TEST_F(TQueries, QueryOfAQueryReadsTheRowsOfItsSource)
{
    CreateParcelsAndContours();
    Do("Select * From ОКС Where Номер_ОН = 7 Into q_own NoSelect");
    // q_cnt reads its rows from q_own, not from ОКС; both contours of owner 7 are regions, so both
    // pass the filter.
    Do("Select * From q_own Where Str$(obj) in (\"Region\", \"Point\") Order By Номер_ОН Into q_cnt NoSelect");
    EXPECT_EQ(Eval("TableInfo(q_cnt, 8)"), "2");
    EXPECT_EQ(Column("q_cnt", "Номер_ОН"), "7,7");
    Do("Fetch First From q_cnt");
    EXPECT_EQ(Eval("Str$(q_cnt.obj)"), "Region");
    // Both contours span x 90..110, so the centroid x is 100.
    EXPECT_EQ(Eval("CentroidX(q_cnt.obj)"), "100");
}

} // namespace
} // namespace vardel::mapengine::test

namespace vardel::mapengine::test {
namespace {

// Look-ups of "column = value" go through an index of the column: the rows found must be those a
// scan finds, in the same order, after every kind of edit and for values of either kind.
class TEqualityLookups : public TEngineTest {
protected:
    void SetUp() override
    {
        // SetUp: the five rows get RowIDs 1..5 in this order; "к1" and "К1" differ only in case,
        // so texts compared without case make rows 1, 2, 4 and 5 all "к1".
        Do("Create Table Точки (ID_контура Char(10), Nпол Integer, Nn Integer) File \"" + Path("Точки.tab") + "\"");
        const char* rows[][3] = {
            {"к1", "1", "3"}, {"К1", "1", "1"}, {"к2", "1", "1"}, {"к1", "2", "2"}, {"к1", "1", "2"}};
        for (const auto& row : rows)
            Do(std::string("Insert Into Точки (ID_контура, Nпол, Nn) Values (\"") + row[0] + "\", " + row[1] + ", " +
               row[2] + ")");
        // The commit is the state that Rollback later returns to.
        Do("Commit Table Точки");
    }

    // The RowIDs of the rows of contour `id`, ring 1, in the query's order.
    std::string Rows(const std::string& where)
    {
        // Rows: runs the Select with the given condition, joins Col1 of every result row (the
        // RowID) with commas, and closes q so that each call starts anew.
        Do("Select RowID From Точки Where " + where + " Into q NoSelect");
        std::string ids;
        for (Do("Fetch First From q"); Eval("EOT(q)") == "F"; Do("Fetch Next From q"))
            ids += (ids.empty() ? "" : ",") + Eval("q.Col1");
        Do("Close Table q");
        return ids;
    }
};

TEST_F(TEqualityLookups, FindTheRowsAScanFinds)
{
    // Each case pairs a condition with the RowIDs expected in order; the lookup cases must give
    // what the scan cases give.
    const struct {
        const char* Where;
        const char* Rows;
    } cases[] = {
        {"ID_контура = \"к1\" and Nпол = 1", "1,2,5"},      // texts without regard to case
        {"\"К1\" = ID_контура and 1 = Nпол", "1,2,5"},      // the column on either side
        {"ID_контура = \"к3\"", ""},
        {"Nпол = 2", "4"},
        {"Nпол = \"2\"", "4"},                               // a text against numbers: compared as numbers
        {"ID_контура = \"к\" + \"2\" or Nn = 3", "1,3"},     // no conjunct to look up: a scan
        {"Nпол = 1 and Nn = 1", "2,3"},
    };
    for (const auto& c : cases) EXPECT_EQ(Rows(c.Where), c.Rows) << c.Where;
}

TEST_F(TEqualityLookups, FollowInsertUpdateDeleteAndRollback)
{
    const std::string where = "ID_контура = \"к1\" and Nпол = 1";
    ASSERT_EQ(Rows(where), "1,2,5");   // the index is built here
    Do("Insert Into Точки (ID_контура, Nпол, Nn) Values (\"к1\", 1, 9)");
    // The inserted row gets RowID 6 and must be found at once.
    EXPECT_EQ(Rows(where), "1,2,5,6");
    Do("Update Точки Set ID_контура = \"к2\" Where Nn = 3");
    // Row 1 (Nn 3) moves to "к2" and leaves the result.
    EXPECT_EQ(Rows(where), "2,5,6");
    Do("Update Точки Set Nпол = 1 Where RowID = 4");
    // Row 4 had Nпол 2; setting it to 1 brings it in, in RowID order.
    EXPECT_EQ(Rows(where), "2,4,5,6");
    Do("Delete From Точки Where Nn = 2");
    // Rows 4 and 5 both have Nn 2, so both leave.
    EXPECT_EQ(Rows(where), "2,6");
    Do("Rollback Table Точки");
    // Rollback restores the five committed rows, and the lookup must follow.
    EXPECT_EQ(Rows(where), "1,2,5");
    // q holds the "к1" rows 1, 2, 4 and 5; only row 2 has Nn 1, so the update through q renames
    // row 2 of Точки to "к9".
    Do("Select * From Точки Where ID_контура = \"к1\" Order By Nn Into q NoSelect");
    Do("Update q Set ID_контура = \"к9\" Where Nn = 1");   // through a query to its base
    Do("Close Table q");
    // Row 2 is gone from the "к1" result and is found under "к9".
    EXPECT_EQ(Rows(where), "1,5");
    EXPECT_EQ(Rows("ID_контура = \"к9\""), "2");
}

TEST_F(TEqualityLookups, OrderByStillOrdersTheRowsFound)
{
    // The matching rows 1, 2 and 5 have Nn 3, 1 and 2; Order By Nn must give them as 1, 2, 3.
    Do("Select * From Точки Where ID_контура = \"к1\" and Nпол = 1 Order By Nn Into q NoSelect");
    std::string order;
    for (Do("Fetch First From q"); Eval("EOT(q)") == "F"; Do("Fetch Next From q")) order += Eval("q.Nn");
    EXPECT_EQ(order, "123");
    // the same texts evaluated row after row answer each row's values
    Do("Fetch Last From q");
    EXPECT_EQ(Eval("q.Nn"), "3");
}

} // namespace
} // namespace vardel::mapengine::test
