/*
 * Exchanges tables between the engine and GDAL's command-line tools. One test writes a table here,
 * reads it with ogrinfo, then reopens it after Restart. One converts GeoJSON with ogr2ogr and
 * opens the result here. One edits a text object's string and reads it back with ogrinfo. Shell
 * captures a command's output, and each test is skipped when ogr2ogr cannot be found.
 */
#include "EngineFixture.h"

#include "TestSupport.h"

#include <cstdio>
#include <memory>

namespace vardel::mapengine::test {
namespace {

// If popen fails the pointer is null, the loop never reads and an empty string is returned;
// otherwise pclose, as the deleter, closes the pipe on return.
std::string Shell(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buf[4096];
    for (size_t n; pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
    return out;
}

// command -v prints the tool's path only when it is found, so the name appearing in the output
// means it is installed.
bool HaveGdalTools() { return Shell("command -v ogr2ogr").find("ogr2ogr") != std::string::npos; }

using TGdalExchange = TEngineTest;

TEST_F(TGdalExchange, TableWrittenHereReadsInOgrinfo)
{
    if (!HaveGdalTools()) GTEST_SKIP() << "ogrinfo is not installed";
    Do("Create Table Кварталы (Квартал Char(13), Площадь Float) File \"" + Path("Кварталы.tab") + "\"");
    Do(std::string("Create Map For Кварталы ") + kPlane);
    Do("Set CoordSys Table Кварталы");
    Do("Dim o As Object");
    // One region of two rings of four nodes each: a 100 square with a 10 square hole, area 10000 -
    // 100 = 9900, the value stored in Площадь.
    Do("Create Region Into Variable o 2 4 (0,0) (100,0) (100,100) (0,100) 4 (10,10) (20,10) (20,20) (10,20)");
    Do("Insert Into Кварталы (Квартал, Площадь, obj) Values (\"77:01:0001001\", 9900, o)");
    // Two separate 100 squares, which ogrinfo must report as a MULTIPOLYGON of total area 20000.
    Do("Create Region Into Variable o 2 4 (200,0) (300,0) (300,100) (200,100) 4 (400,0) (500,0) (500,100) (400,100)");
    Do("Insert Into Кварталы (Квартал, Площадь, obj) Values (\"Ёлкино \"\"А\"\"\", 20000, o)");
    Do("Commit Table Кварталы");
    const std::string out = Shell("ogrinfo -ro -al -q \"" + Path("Кварталы.tab") + "\" 2>&1");
    const char* expected[] = {
        "Квартал (String) = 77:01:0001001",
        "POLYGON ((0 0,100 0,100 100,0 100,0 0),(10 10,20 10,20 20,10 20,10 10))",
        "Квартал (String) = Ёлкино \"А\"",
        "MULTIPOLYGON (((200 0,300 0,300 100,200 100,200 0)),((400 0,500 0,500 100,400 100,400 0)))",
        "Площадь (Real) = 20000",
    };
    // On failure the whole ogrinfo output is printed after the missing line.
    for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    const std::string tab = vardel::test::ReadText(Path("Кварталы.tab"));
    EXPECT_NE(tab.find("WindowsCyrillic"), std::string::npos);
    // and back in the engine: rings, nodes and areas as they were written
    Restart();
    Do("Open Table \"" + Path("Кварталы.tab") + "\"");
    Do("Set CoordSys Table Кварталы");
    std::string seen;
    for (Do("Fetch First From Кварталы"); Eval("EOT(Кварталы)") == "F"; Do("Fetch Next From Кварталы"))
        seen += Eval("Кварталы.Квартал + \"/\" + ObjectInfo(Кварталы.obj, 21) + \"/\" + ObjectInfo(Кварталы.obj, 22) + "
                     "\"/\" + "
                     "Area(Кварталы.obj, \"sq m\")") +
                ";";
    // Both rows show 2 polygons of 4 nodes each, as written, and the areas stored beside them.
    EXPECT_EQ(seen, "77:01:0001001/2/4/9900;Ёлкино \"А\"/2/4/20000;");
}

TEST_F(TGdalExchange, TableWrittenByOgr2ogrOpensHere)
{
    if (!HaveGdalTools()) GTEST_SKIP() << "ogr2ogr is not installed";
    vardel::test::WriteText(Path("src.geojson"), R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"Номер":"Ж-1","Nn":3},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[4,2],[4,4],[2,2]]]}},
{"type":"Feature","properties":{"Номер":"жук","Nn":4},"geometry":{"type":"Point","coordinates":[1500.25,2500.75]}}]})");
    // The output of ogr2ogr is discarded, so a failed conversion shows up as a failing Open Table
    // below.
    Shell("ogr2ogr -f \"MapInfo File\" -a_srs EPSG:32637 -lco ENCODING=CP1251 -lco BOUNDS=0,0,10000,10000 \"" +
          Path("ext.tab") + "\" \"" + Path("src.geojson") + "\" 2>&1");
    Do("Open Table \"" + Path("ext.tab") + "\"");
    Do("Set CoordSys Table ext");
    EXPECT_EQ(Eval("TableInfo(ext, 8)"), "2");
    EXPECT_EQ(Eval("TableInfo(ext, 29)"),
              "CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0 Bounds (0, 0) (10000, 10000)");
    Do("Select * From ext Where Номер = \"Ж-1\" Into q NoSelect");
    EXPECT_EQ(
        Eval("q.Nn + \":\" + ObjectInfo(q.obj, 21) + \":\" + ObjectInfo(q.obj, 23) + \":\" + Area(q.obj, \"sq m\")"),
        "3:2:3:98");
    Do("Fetch Rec 2 From ext");
    EXPECT_EQ(Eval("Str$(ext.obj) + \" \" + CentroidX(ext.obj) + \" \" + CentroidY(ext.obj)"), "Point 1500.25 2500.75");
}

TEST_F(TGdalExchange, TextObjectsKeepTheirText)
{
    if (!HaveGdalTools()) GTEST_SKIP() << "ogr2ogr is not installed";
    vardel::test::WriteText(Path("t.mif"),
                            std::string("Version 300\nCharset \"Neutral\"\nDelimiter \",\"\n") + kPlane +
                                "\nColumns 1\n  ID Integer\nData\n\nText\n    \"Hello\"\n    10 10 50 20\n"
                                "    Font (\"Arial\",0,0,0)\nPoint 5 5\n");
    // The .mid gives one row per object in the .mif: 1 for the text, 2 for the point.
    vardel::test::WriteText(Path("t.mid"), "1\n2\n");
    Shell("ogr2ogr -f \"MapInfo File\" \"" + Path("labels.tab") + "\" \"" + Path("t.mif") + "\" 2>&1");
    Do("Open Table \"" + Path("labels.tab") + "\"");
    Do("Set CoordSys Table labels");
    Do("Fetch First From labels");
    EXPECT_EQ(Eval("Str$(labels.obj) + \":\" + ObjectInfo(labels.obj, 3)"), "Text:Hello");
    Do("Dim v As Object");
    Do("v = labels.obj");
    // The doubled quotes store one quote each, which ogrinfo must print escaped inside the LABEL.
    Do("Alter Object v Info 3, \"Привет \"\"мир\"\"\"");
    Do("Update labels Set obj = v Where RowID = 1");
    Do("Commit Table labels");
    const std::string out = Shell("ogrinfo -ro -al -q \"" + Path("labels.tab") + "\" 2>&1");
    EXPECT_NE(out.find("LABEL(t:\"Привет \\\"мир\\\"\""), std::string::npos) << out;
    EXPECT_NE(out.find("SYMBOL("), std::string::npos) << out;   // the point beside it is still a point
}

} // namespace
} // namespace vardel::mapengine::test
