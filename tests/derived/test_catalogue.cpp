// Survey catalogues: reading, refusals naming the file and the line, loading into the map tables.
#include "../info/InfoFixture.h"

#include "TestSupport.h"
#include "derived/u_catalogue.h"
#include "derived/u_contourload.h"

#include <gmock/gmock.h>

namespace vardel::test {
namespace {

using ::testing::HasSubstr;

// Joins a sample name to the VARDEL_CATALOGUES folder with a slash. The refusals expected below
// rebuild the same path with this function, so a message must name the file exactly as it was
// passed in.
std::string Catalogue(const std::string& name) { return std::string(VARDEL_CATALOGUES) + "/" + name; }

// The rings of a catalogue as "name,name,…" each, contour by contour ("|" between contours).
std::string Shape(const TCatalogue& catalogue)
{
    std::string shape;
    for (const auto& contour : catalogue.Contours) {
        // " | " goes only between contours, never before the first, so one contour gives no
        // separator at all.
        if (!shape.empty()) shape += " | ";
        for (size_t k = 0; k < contour.Rings.size(); ++k) {
            // " / " separates a contour's outer ring from each hole in turn. For example, "1,2,3,4
            // / 5,6,7 | 2,8,3" is two contours, and the first of them has one hole.
            if (k > 0) shape += " / ";
            for (size_t i = 0; i < contour.Rings[k].size(); ++i)
                shape += (i > 0 ? "," : "") + contour.Rings[k][i].Name;
        }
    }
    return shape;
}

TEST(ReadCatalogue, RingsHolesAndContours)
{
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Shape;
    };
    // A ring closes on a repeat of its first point, a blank line, or the first point's coordinates
    // under another name, and the closing point is not kept, so four lines give "1,2,3". A plain
    // "#" line is skipped. After a closed ring, a further ring becomes a hole unless a "#контур"
    // line (either case of its first letter) starts a new contour. A point may appear in two
    // contours when its coordinates agree.
    const TCase cases[] = {
        {"closed by the first point", "1 0 0\n2 0 10\n3 10 10\n1 0 0\n", "1,2,3"},
        {"closed by a blank line", "1 0 0\n2 0 10\n3 10 10\n\n", "1,2,3"},
        {"closed by the first point's coordinates under another name", "1 0 0\n2 0 10\n3 10 10\n4 0 0\n", "1,2,3"},
        {"separators and comments", "# имя X Y\n1;0;0\n2,0,10\n3\t10\t10\n\n\n", "1,2,3"},
        {"a hole after the outer ring", "1 0 0\n2 0 10\n3 10 10\n4 10 0\n\n5 2 2\n6 2 4\n7 4 4\n5 2 2\n",
         "1,2,3,4 / 5,6,7"},
        {"two contours", "#контур\n1 0 0\n2 0 10\n3 10 10\n1 0 0\n#Контур второй\n4 20 0\n5 20 10\n6 30 10\n\n",
         "1,2,3 | 4,5,6"},
        {"a point shared by two contours", "1 0 0\n2 0 10\n3 10 10\n\n#контур\n3 10 10\n4 20 10\n5 20 0\n\n",
         "1,2,3 | 3,4,5"},
        {"CR LF and a byte-order mark", "\xEF\xBB\xBFн1 0 0\r\nн2 0 10\r\nн3 10 10\r\n\r\n", "н1,н2,н3"},
    };
    // The case name is streamed into the failure, so a wrong shape shows which text produced it.
    for (const auto& c : cases) EXPECT_EQ(Shape(ReadCatalogue(c.Text, "k.txt")), c.Shape) << c.Name;
}

TEST(ReadCatalogue, NorthingIsXEastingIsYAndTheNameEndsWithTheNumber)
{
    // The first number is X and the second Y. The name "н12" ends in 12, so the point's number is
    // 12, not its place in the ring.
    const TCatalogue catalogue = ReadCatalogue("н12 460000.5 2200000.25\nн2 460000 2200010\nн3 460010 2200010\n\n",
                                               "k.txt");
    const TCataloguePoint& first = catalogue.Contours.at(0).Rings.at(0).at(0);
    EXPECT_EQ(first.Number, 12);
    EXPECT_EQ(first.X, 460000.5);
    EXPECT_EQ(first.Y, 2200000.25);
    // Line numbers count from 1, and they are what the refusals below report.
    EXPECT_EQ(first.Line, 1);
}

TEST(ReadCatalogue, RefusesNamingTheLine)
{
    struct TCase {
        const char* Text;
        const char* Message;
    };
    // The refusals check the following: an unclosed ring is reported at its last point's line,
    // even when a "#контур" line follows. A closed ring of two distinct points is reported at its
    // first point. The bow tie (0,0), (10,10), (0,10), (10,0) has sides 1-2 and 3-4 crossing at
    // (5,5). A name reused with other coordinates names both lines. A header such as "Имя X Y" or
    // "1e" is not a number. A name must end in a number other than 0. A text of only a comment and
    // a blank line is reported at the line after its last.
    const TCase cases[] = {
        {"1 0 0\n2 0 10\n3 10 10\n", "Файл \"k.txt\", строка 3: контур не замкнут: после точки \"3\" нет ни первой "
                                     "точки \"1\", ни пустой строки."},
        {"1 0 0\n2 0 10\n3 10 10\n#контур\n4 0 0\n", "Файл \"k.txt\", строка 3: контур не замкнут"},
        {"1 0 0\n2 0 10\n1 0 0\n", "Файл \"k.txt\", строка 1: в контуре, начатом точкой \"1\", меньше трех точек."},
        {"1 0 0\n2 0 10\n2 0 10\n3 10 10\n\n", "Файл \"k.txt\", строка 3: точка \"2\" совпадает с точкой \"2\""},
        {"1 0 0\n2 10 10\n3 0 10\n4 10 0\n1 0 0\n",
         "Файл \"k.txt\", строка 3: контур пересекает сам себя: стороны 1-2 и 3-4."},
        {"1 0 0\n2 0 10\n3 10 10\n\n2 0 11\n", "Файл \"k.txt\", строка 5: точка \"2\" уже задана в строке 2 с другими "
                                               "координатами."},
        {"1 0 0\n2 0 10 5\n", "Файл \"k.txt\", строка 2: ожидается \"имя X Y\" (имя точки и две координаты в метрах), "
                              "а записано \"2 0 10 5\"."},
        {"Имя X Y\n", "Файл \"k.txt\", строка 1: ожидается \"имя X Y\""},
        {"1 0 0\n2 0 1e\n", "Файл \"k.txt\", строка 2: ожидается \"имя X Y\""},
        {"А 0 0\n", "Файл \"k.txt\", строка 1: имя точки \"А\" не оканчивается ее номером"},
        {"н0 0 0\n", "Файл \"k.txt\", строка 1: имя точки \"н0\" не оканчивается ее номером"},
        {"# пусто\n\n", "Файл \"k.txt\", строка 3: в файле нет ни одной точки."},
    };
    for (const auto& c : cases) {
        // Tags each expectation with the catalogue text, since the cases have no names.
        SCOPED_TRACE(c.Text);
        EXPECT_ERROR(ReadCatalogue(c.Text, "k.txt"), c.Message);
    }
}

// ---- loading -------------------------------------------------------------------------------------

class ContourLoadTest : public ::testing::Test {
protected:
    TInfoFixture F;

    // Only the owner number, its kind "ЗД" and the coordinate system are set. Each test fills the
    // other fields it needs before calling LoadContours or LoadMarks.
    TContourLoad Load(std::int64_t owner = 5)
    {
        TContourLoad load;
        load.OwnerNumber = owner;
        load.OwnerKind = "ЗД";
        load.CoordSystem = "77.1";
        return load;
    }
    // The rows of a table, one text a row: `columns` joined by blanks (the object as its polygon count or
    // its centroid).
    std::vector<std::string> Rows(const std::string& table, const std::vector<std::string>& columns)
    {
        std::vector<std::string> rows;
        // Walks the table from its first row. The loop runs while EOT answers "F", that is, while
        // the cursor still stands on a row.
        F.MI->Exec("Fetch First From " + table);
        while (F.Eval("EOT(" + table + ")") == "F") {
            std::string row;
            for (const auto& column : columns) {
                // "polygons", "x" and "y" are not columns but expressions on the row's obj. Any
                // other name is read as table.column.
                const std::string value = column == "polygons" ? "ObjectInfo(" + table + ".obj, 21)"
                                          : column == "x"      ? "CentroidX(" + table + ".obj)"
                                          : column == "y"      ? "CentroidY(" + table + ".obj)"
                                                               : table + "." + column;
                // Values are joined by one blank, so an empty value leaves two blanks in a row, as
                // in "6  К1" below.
                row += (row.empty() ? "" : " ") + F.Eval(value);
            }
            rows.push_back(row);
            // Advances before the next EOT test; without this the loop would never end.
            F.MI->Exec("Fetch Next From " + table);
        }
        return rows;
    }
    std::vector<std::string> Contours()
    {
        return Rows("ОКС", {"Nn", "Номер_ОН", "Тип_ОН", "Номер_контура", "Тип_контура", "Расположение", "Mt",
                            "Система_координат", "ID_контура", "polygons"});
    }
    std::vector<std::string> Points()
    {
        // For point rows, x and y are the centroid of the point object on the map.
        return Rows("ОКС_точки", {"ID_контура", "Nn", "Nпол", "Номер_точки", "x", "y", "Mt", "Метод_измерений"});
    }
};

TEST_F(ContourLoadTest, AContourWithAHole)
{
    const TCatalogue catalogue = ReadCatalogueFile(*F.MI, Catalogue("hole.txt"));
    TContourLoad load = Load();
    load.ContourKind = "сущ";
    load.Position = "ПЗ";
    load.Mt = 0.05;
    // LoadContours returns the number of contours written: here one contour made of two rings.
    EXPECT_EQ(LoadContours(*F.MI, catalogue, load), 1);
    // The identifier "5-1" is the owner number and the contour number. The 2 is the polygon count:
    // the outer ring and the hole.
    EXPECT_THAT(Contours(), ::testing::ElementsAre("1 5 ЗД 1 сущ ПЗ 0.05 77.1 5-1 2"));
    const auto points = Points();
    ASSERT_EQ(points.size(), 8u);
    // The map's x is 2200000 and its y is 460000. These are the catalogue's Y and X, so the
    // northing lands on the map's y. Nпол is 1 on the outer ring and 2 on the hole's point 5. Mt
    // comes from the load, and the method column is filled although the test never sets it.
    EXPECT_EQ(points[0], "5-1 1 1 1 2200000 460000 0.05 Метод спутниковых геодезических измерений (определений)");
    EXPECT_EQ(points[2], "5-1 3 1 3 2200020 460020 0.05 Метод спутниковых геодезических измерений (определений)");
    EXPECT_EQ(points[4], "5-1 5 2 5 2200005 460005 0.05 Метод спутниковых геодезических измерений (определений)");
    // saved: the table closed and opened again reads the same
    F.MI->Exec("Close Table ОКС");
    F.MI->Exec("Open Table " + TMapInfo::QuotedStr(F.Prj + "ОКС.tab"));
    EXPECT_EQ(Contours().size(), 1u);
    EXPECT_TRUE(F.MI->IsSuccess) << F.MI->ErrorStr;
}

// An exchange file or a drawing: each region a contour (in a drawing a hatch with its holes, a closed
// polyline; an open one is passed over), its nodes numbered in order, a node met again keeping its number.
TEST_F(ContourLoadTest, ExchangeFileAndDrawingRegionsAreContours)
{
    // The fixture is not renewed between the two files. Because the second load still yields 2
    // contours and 10 points rather than 20, it must have replaced the first load's rows for owner
    // 5.
    for (const char* file : {"survey.mif", "survey.dxf"}) {
        SCOPED_TRACE(file);
        const TCatalogue catalogue = ReadCatalogueFile(*F.MI, Catalogue(file));
        // Nodes 2 and 3 met again in the second region keep their numbers, and only the new node
        // gets the next free number, 8.
        EXPECT_EQ(Shape(catalogue), "1,2,3,4 / 5,6,7 | 2,8,3");
        const TCataloguePoint& second = catalogue.Contours.at(0).Rings.at(0).at(1);
        EXPECT_EQ(second.X, 460000);   // northing from the map's y
        EXPECT_EQ(second.Y, 2200020);
        EXPECT_EQ(LoadContours(*F.MI, catalogue, Load()), 2);
        // The 10 points are 4 + 3 in the first contour and 3 in the second.
        EXPECT_EQ(Points().size(), 10u);
        EXPECT_TRUE(F.MI->IsSuccess) << F.MI->ErrorStr;
    }
}

TEST_F(ContourLoadTest, TwoContoursReplaceTheOwnersOldOnesAndKeepItsMarksAndOthers)
{
    EXPECT_EQ(LoadContours(*F.MI, ReadCatalogueFile(*F.MI, Catalogue("hole.txt")), Load()), 1);
    // Adds another owner's contour, which the reload for owner 5 must leave alone.
    F.AddContour(false, 6, "К1");
    // A mark row ("МЕТ") of the same owner; contours are replaced but marks are not.
    F.MI->Exec("Insert Into ОКС (Номер_ОН, Тип_ОН, Номер_контура, ID_контура) Values (5, \"МЕТ\", \"1\", \"М1\")");
    EXPECT_EQ(LoadContours(*F.MI, ReadCatalogueFile(*F.MI, Catalogue("two.csv")), Load()), 2);
    EXPECT_THAT(Rows("ОКС", {"Номер_ОН", "Тип_ОН", "ID_контура"}),
                ::testing::UnorderedElementsAre("6  К1", "5 МЕТ М1", "5 ЗД 5-1", "5 ЗД 5-2"));
    // The hole's eight points are gone; 4 + 3 belong to the two new contours.
    EXPECT_EQ(Points().size(), 1u + 4 + 3);
}

TEST_F(ContourLoadTest, BrokenCataloguesAreRefusedAndNothingChanges)
{
    struct TCase {
        const char* File;
        const char* Message;
    };
    const TCase cases[] = {
        {"broken_open.txt", "строка 3: контур не замкнут"},
        {"broken_two_points.txt", "строка 1: в контуре, начатом точкой \"н1\", меньше трех точек."},
        {"broken_crossing.txt", "строка 3: контур пересекает сам себя: стороны н1-н2 и н3-н4."},
        {"broken_duplicate.txt", "строка 6: точка \"н2\" уже задана в строке 2 с другими координатами."},
        {"broken_bounds.txt", "строка 3: точка \"н3\" (X 460020, Y 20000000) лежит вне границ таблицы ОКС"},
        {"broken_line.txt", "строка 3: ожидается \"имя X Y\""},
    };
    // A first load gives the tables something that every refused catalogue must leave exactly as
    // it was.
    LoadContours(*F.MI, ReadCatalogueFile(*F.MI, Catalogue("hole.txt")), Load());
    const auto contours = Contours();
    const auto points = Points();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // The whole path built by Catalogue opens the message, followed by the catalogue line.
        // Reading and loading sit in one expectation, so the refusal may come from either step;
        // the bounds case depends on the table.
        EXPECT_ERROR(LoadContours(*F.MI, ReadCatalogueFile(*F.MI, Catalogue(c.File)), Load()),
                     "Файл \"" + Catalogue(c.File) + "\", " + c.Message);
        // Whole rows are compared, so even a changed coordinate or Mt would fail.
        EXPECT_EQ(Contours(), contours);
        EXPECT_EQ(Points(), points);
    }
    // A file that does not exist is refused by a message that contains its path.
    EXPECT_ERROR(ReadCatalogueFile(*F.MI, Catalogue("missing.txt")), Catalogue("missing.txt"));
    EXPECT_ERROR(ReadCatalogueFile(*F.MI, Catalogue("broken_drawing.dxf")),
                 "Файл \"" + Catalogue("broken_drawing.dxf") + "\" не прочитан: Не удается открыть чертеж");
}

// Special marks: each line a mark numbered by its name, replacing the owner's marks and nothing else;
// a name given twice is refused.
TEST_F(ContourLoadTest, SpecialMarksReplaceTheOwnersMarksOnly)
{
    LoadContours(*F.MI, ReadCatalogueFile(*F.MI, Catalogue("hole.txt")), Load());
    // Owner 5's mark numbered 9 must disappear, because the new marks replace all of the owner's
    // marks.
    F.MI->Exec("Insert Into ОКС (Номер_ОН, Тип_ОН, Номер_контура, ID_контура) Values (5, \"МЕТ\", \"9\", \"М5_9\")");
    F.MI->Exec("Insert Into ОКС (Номер_ОН, Тип_ОН, Номер_контура, ID_контура) Values (6, \"МЕТ\", \"1\", \"М6_1\")");
    // The mark names "мет1" and "мет2" give the mark numbers 1 and 2. Blank lines between marks
    // close nothing here, and ";" works as a separator as in catalogues.
    const TCatalogue marks = ReadMarks("# метки\nмет1 460001.5 2200002.5\n\nмет2;460003;2200004\n", "метки.txt");
    EXPECT_EQ(LoadMarks(*F.MI, marks, Load()), 2);
    EXPECT_THAT(Rows("ОКС", {"Номер_ОН", "Тип_ОН", "Номер_контура", "ID_контура"}),
                ::testing::UnorderedElementsAre("5 ЗД 1 5-1", "6 МЕТ 1 М6_1", "5 МЕТ 1 М5_1", "5 МЕТ 2 М5_2"));
    F.MI->Exec("Select * From ОКС Where ID_контура = \"М5_1\" Into q_mark NoSelect");
    // The centroid's x is the catalogue Y and its y the catalogue X, as for contour points.
    EXPECT_EQ(F.Eval("CentroidX(q_mark.obj)") + " " + F.Eval("CentroidY(q_mark.obj)"), "2200002.5 460001.5");
    // A repeated name is refused at its second line, naming the line of the first.
    EXPECT_ERROR(ReadMarks("мет1 1 2\nмет1 1 2\n", "метки.txt"),
                 "Файл \"метки.txt\", строка 2: метка \"мет1\" уже задана в строке 1.");
}

// The contours of a part go to the parts' tables under its key, the objects' tables untouched.
TEST_F(ContourLoadTest, PartContoursGoToThePartsTables)
{
    // The owner number 3 becomes the part number. The identifiers are prefixed "Ч", and the
    // owner-type column is filled from OwnerKind as before.
    TContourLoad load = Load(3);
    load.Part = true;
    EXPECT_EQ(LoadContours(*F.MI, ReadCatalogueFile(*F.MI, Catalogue("two.csv")), load), 2);
    EXPECT_THAT(Rows("ОКС_части", {"Номер_части", "Тип_части", "Номер_контура", "ID_контура"}),
                ::testing::ElementsAre("3 ЗД 1 Ч3-1", "3 ЗД 2 Ч3-2"));
    // The 7 points are 4 + 3 for two.csv's two contours.
    EXPECT_EQ(Rows("ОКС_части_точки", {"ID_контура"}).size(), 7u);
    EXPECT_THAT(Contours(), ::testing::IsEmpty());
    // Marks are refused for a part before anything is written.
    EXPECT_ERROR(LoadMarks(*F.MI, ReadMarks("мет1 1 2\n", "метки.txt"), load),
                 "Специальные метки бывают только у машино-места, не у части объекта.");
}

// A statement that fails half-way (here the points table is closed) rolls the contours back too.
TEST_F(ContourLoadTest, AFailedStatementLeavesBothTables)
{
    LoadContours(*F.MI, ReadCatalogueFile(*F.MI, Catalogue("hole.txt")), Load());
    const auto contours = Contours();
    // Closing the points table makes the load fail after the contours' statement could already
    // have run.
    F.MI->Exec("Close Table ОКС_точки");
    EXPECT_ERROR(LoadContours(*F.MI, ReadCatalogueFile(*F.MI, Catalogue("two.csv")), Load()),
                 "Таблицы ОКС и ОКС_точки остались без изменений.");
    // The map's success flag is set again after the refusal, so later statements are not taken as
    // failed.
    EXPECT_TRUE(F.MI->IsSuccess);
    EXPECT_EQ(Contours(), contours);
}

} // namespace
} // namespace vardel::test
