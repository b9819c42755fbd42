/*
 * Checks geometry objects built into the variables v and w, which each test's setup declares under
 * a non-earth metre system. The tests cover polygon and node counts of regions, the single-polygon
 * Create Region form, and texts and multipoints, including how a table stores them. They also
 * cover Alter Object node, style and coordinate edits, node extraction, conversion, buffers, and
 * the Within, Contains and Intersects operators.
 */
#include "EngineFixture.h"

#include "platform/os/Error.h"

namespace vardel::mapengine::test {
namespace {

class TObjects : public TEngineTest {
protected:
    void SetUp() override
    {
        Do("Set CoordSys Nonearth Units \"m\"");
        Do("Dim v As Object, w As Object");
    }
};

TEST_F(TObjects, RegionsAreNumberedAsRingsWithoutTheClosingNode)
{
    // a square of side 10 with a square hole of side 2, and a separate island
    Do("Create Region Into Variable v 3 5 (0,0) (10,0) (10,10) (0,10) (0,0) 4 (4,4) (6,4) (6,6) (4,6) 4 (20,0) (21,0) "
       "(21,1) (20,1)");
    // Polygon 1 repeats its first node, which is not counted, so code 20 gives 4 + 4 + 4 = 12.
    // Area is 100 - 4 + 1 = 97 sq m, or 0.0097 hectare, and perimeter is 40 + 8 + 4 = 52.
    const struct {
        const char* Expression;
        const char* Answer;
    } cases[] = {
        {"Str$(v)", "Region"},
        {"ObjectInfo(v, 1)", "7"},
        {"ObjectInfo(v, 20)", "12"},
        {"ObjectInfo(v, 21)", "3"},
        {"ObjectInfo(v, 22)", "4"},
        {"ObjectInfo(v, 23)", "4"},
        {"ObjectNodeX(v, 1, 2)", "10"},
        {"ObjectNodeY(v, 2, 3)", "6"},
        {"Area(v, \"sq m\")", "97"},
        {"Area(v, \"hectare\")", "0.0097"},
        {"Perimeter(v, \"m\")", "52"},
        {"ObjectGeography(v, 3)", "21"},
        {"ObjectInfo(v, 2)", "Pen (1,2,0)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.Expression), c.Answer) << c.Expression;
    // Polygon 2 has 4 nodes, so node 5 is out of range.
    EXPECT_THAT(EvalError("ObjectNodeX(v, 2, 5)"), HasSubstr("Неверный номер узла объекта: 2, 5"));
    EXPECT_THAT(EvalError("ObjectInfo(v, 25)"), HasSubstr("Неверный код ObjectInfo для объекта Region: 25"));
}

TEST_F(TObjects, TheOnePolygonFormTakesItsNodeCount)
{
    // Here the node count comes first with no polygon count, giving one polygon; the 10 square's
    // centroid is 5,5.
    Do("Create Region Into Variable v 4 (0,0)(10,0)(10,10)(0,10) Pen (2,2,255) Brush (2,65280,16777215)");
    EXPECT_EQ(Eval("ObjectInfo(v, 21)"), "1");
    EXPECT_EQ(Eval("ObjectInfo(v, 2)"), "Pen (2,2,255)");
    EXPECT_EQ(Eval("ObjectInfo(v, 3)"), "Brush (2,65280,16777215)");
    EXPECT_EQ(Eval("CentroidX(v) + \",\" + CentroidY(v)"), "5,5");
    // Four nodes against a stated five is refused, not padded.
    EXPECT_THAT(DoError("Create Region Into Variable v 5 (0,0)(10,0)(10,10)(0,10)"),
                HasSubstr("Число узлов области (4) не равно указанному (5)"));
}

TEST_F(TObjects, TextsAndMultipointsAsTheModuleCreatesThem)
{
    // the statement texts as the module sends them; a text keeps its string through its table,
    // a multipoint is refused by it
    Do("Create Text Into Variable v \"Участок \"\"12\"\"\" (10,20)(30,15) Font (\"Arial CYR\",1,10,255) ");
    Do("Create Multipoint Into Variable w 3 (1,1) (2,2) (3,1) Symbol (34,255,8)");
    const struct {
        const char* Expression;
        const char* Answer;
    } cases[] = {
        {"Str$(v)", "Text"},
        {"ObjectInfo(v, 1)", "10"},
        {"ObjectInfo(v, 3)", "Участок \"12\""},
        {"ObjectInfo(v, 2)", "Font (\"Arial CYR\",1,10,255)"},
        {"Str$(w)", "Multipoint"},
        {"ObjectInfo(w, 1)", "11"},
        {"ObjectInfo(w, 20)", "3"},
        {"ObjectInfo(w, 2)", "Symbol (34,255,8)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.Expression), c.Answer) << c.Expression;

    Do("Create Table Надписи (Номер Integer) File \"" + Path("Надписи.tab") + "\"");
    Do("Create Map For Надписи CoordSys Nonearth Units \"m\" Bounds (0, 0) (1000, 1000)");
    Do("Insert Into Надписи (Номер, obj) Values (1, v)");
    Do("Commit Table Надписи");
    Do("Close Table Надписи");
    Do("Open Table \"" + Path("Надписи.tab") + "\"");
    Do("Insert Into Надписи (Номер, obj) Values (2, w)");
    // a multipoint would come back as rows of points
    EXPECT_THAT(DoError("Commit Table Надписи"),
                HasSubstr("Объект записи 2 таблицы Надписи - набор точек (Multipoint)"));
    // Rollback discards the refused multipoint row, leaving only the text row read from the file.
    Do("Rollback Table Надписи");
    Do("Fetch First From Надписи");
    EXPECT_EQ(Eval("Str$(Надписи.obj)"), "Text");
    EXPECT_EQ(Eval("ObjectInfo(Надписи.obj, 3)"), "Участок \"12\"");
    // CentroidX gives 10, the x of the first corner given to Create Text.
    EXPECT_EQ(Eval("CentroidX(Надписи.obj)"), "10");

    const struct {
        const char* Statement;
        const char* Error;
    } wrong[] = {
        {"Create Multipoint Into Variable w 3 (1,1) (2,2)", "Число точек (2) не равно указанному (3)"},
        {"Create Text Into Variable v 12 (0,0)(1,1)", "Текст объекта должен быть строкой"},
        {"Create Text Into Variable v \"a\" (0,0)(1,1) Justify Up", "(ожидается Left, Center или Right) у \"Up\""},
    };
    for (const auto& c : wrong) EXPECT_THAT(DoError(c.Statement), HasSubstr(c.Error)) << c.Statement;
}

TEST_F(TObjects, AlterNodesInfoAndGeography)
{
    // Adding (10,10) at the end, inserting (-5,0) first and setting node 2 to (1,1) gives (-5,0)
    // (1,1) (10,0) (10,10), hence 4:-5:1:10, and removing node 1 then leaves 1 first.
    Do("Create Pline Into Variable v 2 (0,0) (10,0)");
    Do("Alter Object v Node Add (10, 10)");
    Do("Alter Object v Node Add Position 1, 1 (-5, 0)");
    Do("Alter Object v Node Set Position 1, 2 (1, 1)");
    EXPECT_EQ(Eval("ObjectInfo(v, 22) + \":\" + ObjectNodeX(v, 1, 1) + \":\" + ObjectNodeY(v, 1, 2) + \":\" + "
                   "ObjectNodeY(v, 1, 4)"),
              "4:-5:1:10");
    Do("Alter Object v Node Remove Position 1, 1");
    EXPECT_EQ(Eval("ObjectNodeX(v, 1, 1)"), "1");
    Do("Alter Object v Info 2, MakePen(3, 2, 255)");
    EXPECT_EQ(Eval("ObjectInfo(v, 2)"), "Pen (3,2,255)");
    Do("Create Point Into Variable w (1234567.891, 7654321.123) Symbol (34,0,6)");
    // Coordinate 1 is x, so only x becomes 5.5 and y keeps its value.
    Do("Alter Object w Geography 1, 5.5");
    EXPECT_EQ(Eval("CentroidX(w) + \";\" + CentroidY(w)"), "5.5;7654321.123");
    EXPECT_EQ(Eval("ObjectInfo(w, 2)"), "Symbol (34,0,6)");
    // A point has no editable nodes, so any node change is refused.
    EXPECT_THAT(DoError("Alter Object w Node Add (1, 1)"), HasSubstr("Узлы объекта Point не изменяются"));
}

TEST_F(TObjects, ExtractConvertAndBuffer)
{
    Do("Create Region Into Variable v 4 (0,0) (10,0) (10,10) (0,10)");
    // Nodes 2 to 4 of polygon 1 become a three-node polyline starting at (10,0).
    Do("w = ExtractNodes(v, 1, 2, 4, 0)");
    EXPECT_EQ(Eval("Str$(w) + \":\" + ObjectInfo(w, 22) + \":\" + ObjectNodeX(w, 1, 1)"), "Polyline:3:10");
    Do("w = ExtractNodes(v, 1, 4, 1, 0)");   // wraps round the ring
    EXPECT_EQ(Eval("ObjectInfo(w, 22)"), "2");
    // The polyline repeats the first node, 5 nodes of length 40, and converting back drops it
    // again, 4 nodes and area 100.
    Do("w = ConvertToPLine(v)");
    EXPECT_EQ(Eval("Str$(w) + \":\" + ObjectInfo(w, 22) + \":\" + ObjectLen(w, \"m\")"), "Polyline:5:40");
    Do("w = ConvertToRegion(w)");
    EXPECT_EQ(Eval("ObjectInfo(w, 22) + \":\" + Area(w, \"sq m\")"), "4:100");
    Do("Create Point Into Variable w (0, 0)");
    // A buffer of width 1 around a point approximates a unit circle, so its area must be within
    // 0.01 of pi.
    Do("Create Object As Buffer From w Into Variable v Width 1 Units \"m\" Resolution 64");
    EXPECT_NEAR(std::stod(Eval("Area(v, \"sq m\")")), 3.14159, 0.01);
    // numbers where an integer is taken must fit one; a resolution in the millions would take minutes
    // and gigabytes (both found by fuzzing)
    for (const char* wrong : {"EOT(1E50)", "EOT(-3E9)", "ObjectNodeX(w, 1E10, 1)"})
        EXPECT_THAT(EvalError(wrong), HasSubstr("Число вне допустимого диапазона целых: ")) << wrong;
    EXPECT_THAT(EvalError("Str$(Buffer(w, 1E6, 1, \"m\"))"),
                HasSubstr("Слишком большое разрешение буфера: 1000000 (допустимо до 1000)"));
    // v now holds the buffer, which has one polygon, so polygon 2 is refused.
    EXPECT_THAT(DoError("w = ExtractNodes(v, 2, 1, 2, 0)"), HasSubstr("Неверный номер полигона: 2"));
}

TEST_F(TObjects, SpatialOperatorsFollowTheApplication)
{
    Do("Create Region Into Variable v 2 4 (0,0) (10,0) (10,10) (0,10) 4 (4,4) (6,4) (6,6) (4,6)");
    Do("Dim p As Object");
    const struct {
        double X, Y;
        const char* Within;
    } points[] = {{1, 1, "T"}, {5, 5, "F"}, {11, 5, "F"}, {9.99, 0.01, "T"}};
    for (const auto& c : points) {
        Do("Create Point Into Variable p (" + std::to_string(c.X) + ", " + std::to_string(c.Y) + ")");
        EXPECT_EQ(Eval("p Within v"), c.Within) << c.X << "," << c.Y;
        EXPECT_EQ(Eval("v Contains p"), c.Within) << c.X << "," << c.Y;
    }
    Do("Create Region Into Variable w 4 (9,9) (20,9) (20,20) (9,20)");
    EXPECT_EQ(Eval("v Intersects w"), "T");
    EXPECT_EQ(Eval("w Within v"), "F");   // its centroid lies outside
    // Two points at the same place must intersect.
    Do("Create Point Into Variable p (9, 9)");
    Do("Create Point Into Variable w (9, 9)");
    EXPECT_EQ(Eval("p Intersects w"), "T");   // a point on a point
}

} // namespace
} // namespace vardel::mapengine::test
