// Geodetic points of the database drawn in the map table "Геодезические_построения".
#include "InfoFixture.h"
#include "TestSupport.h"

#include "info/u_geomirror.h"
#include "info/u_inforules.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

class TGeoMirrorTest : public ::testing::Test {
protected:
    // Each test gets a fresh fixture, so the map table starts from the golden copy.
    TInfoFixture F;

    // Selects the map row of point `id` into q_geo; answers how many there are.
    int Select(std::int64_t id)
    {
        // q_geo is rebuilt on every call, so each Select sees only the rows for the point asked
        // about.
        F.MI->Exec("Select * From Геодезические_построения Where ID = " + std::to_string(id) + " Into q_geo NoSelect");
        return std::stoi(F.Eval("TableInfo(q_geo, 8)"));
    }
    std::string Cell(const std::string& column)
    {
        // Each Cell call fetches the first row again, so it only ever reads row one of q_geo.
        F.MI->Exec("Fetch First From q_geo");
        return F.Eval("q_geo." + column);
    }
};

TEST_F(TGeoMirrorTest, APointIsDrawnInMapAxesAndItsColumnsRoundedToACentimetre)
{
    TGeoPoint point;
    point.Id = 5;
    point.Type = 2;
    point.Name = "Пункт \"Север\"";
    // The point is stored as northing X and easting Y, and the map swaps them. The X column shows
    // the easting rounded to 2201234.57, while the object's centroid keeps all three decimals,
    // 2201234.567.
    point.X = 6120345.678; // northing
    point.Y = 2201234.567; // easting
    point.OuterState = "сохранился";
    point.CentreState = "утрачен";
    point.MarkState = "разрушен (поврежден)";
    ASSERT_TRUE(MirrorGeoPoint(*F.MI, point)) << F.MI->ErrorStr;

    ASSERT_EQ(Select(5), 1);
    EXPECT_EQ(Cell("X"), "2201234.57");
    EXPECT_EQ(Cell("Y"), "6120345.68");
    EXPECT_EQ(F.Eval("CentroidX(q_geo.obj)"), "2201234.567");
    EXPECT_EQ(F.Eval("CentroidY(q_geo.obj)"), "6120345.678");
    EXPECT_EQ(Cell("Тип"), "2");
    EXPECT_EQ(Cell("Название"), "Пункт \"Север\"");
    EXPECT_EQ(Cell("Состояние_наружное_знака"), "сохранился");
    EXPECT_EQ(Cell("Состояние_центра_знака"), "утрачен");
    EXPECT_EQ(Cell("Состояние_марки_знака"), "разрушен (поврежден)");
    EXPECT_EQ(F.Eval("TableInfo(Геодезические_построения, 9)"), "F"); // saved
}

TEST_F(TGeoMirrorTest, EachKindIsDrawnWithItsSymbol)
{
    const struct {
        int Type;
        const char* Code; // the symbol's shape code as the clause gives it
    } cases[] = {{0, "33"}, {1, "34"}, {2, "36"}, {3, "41"}, {4, "40"}, {5, "33"}};
    std::int64_t id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        TGeoPoint point;
        point.Id = ++id;
        point.Type = c.Type;
        point.X = 460000;
        point.Y = 2200000;
        ASSERT_TRUE(MirrorGeoPoint(*F.MI, point)) << F.MI->ErrorStr;
        ASSERT_EQ(Select(id), 1);
        // This call is made only to fetch the first row, so that q_geo.obj can be read.
        Cell("ID");
        const std::string symbol = F.Eval("ObjectInfo(q_geo.obj, 2)");
        EXPECT_NE(symbol.find("(" + std::string(c.Code) + ","), std::string::npos) << symbol;
        EXPECT_NE(GeoPointSymbol(c.Type).find("(" + std::string(c.Code) + ","), std::string::npos);
    }
}

TEST_F(TGeoMirrorTest, SavingAPointAgainUpdatesItsRowAndDeletingRemovesIt)
{
    TGeoPoint point;
    point.Id = 7;
    point.Name = "Пункт 1";
    point.X = 460000;
    point.Y = 2200000;
    ASSERT_TRUE(MirrorGeoPoint(*F.MI, point));
    point.Name = "Пункт 1а";
    // The northing 460010.004 rounds to 460010.00, which the engine prints as "460010". It appears
    // under Y because the map swaps the axes.
    point.X = 460010.004;
    point.Type = 4;
    ASSERT_TRUE(MirrorGeoPoint(*F.MI, point));
    ASSERT_EQ(Select(7), 1);
    EXPECT_EQ(Cell("Название"), "Пункт 1а");
    EXPECT_EQ(Cell("Y"), "460010");
    EXPECT_EQ(Cell("Тип"), "4");

    // A second point is mirrored so the test can show that removing point 7 leaves point 8 in
    // place.
    TGeoPoint other = point;
    other.Id = 8;
    ASSERT_TRUE(MirrorGeoPoint(*F.MI, other));
    ASSERT_TRUE(RemoveGeoPoint(*F.MI, 7));
    EXPECT_EQ(Select(7), 0);
    EXPECT_EQ(Select(8), 1);
    EXPECT_EQ(F.Eval("TableInfo(Геодезические_построения, 9)"), "F");
}

TEST_F(TGeoMirrorTest, AFailedStatementIsReportedWithTheTableItConcerns)
{
    // With ShowErrors off, the failure is expected to show only through IsSuccess and ErrorStr.
    F.MI->ShowErrors = false;
    // Once the map table is closed, the mirror statement cannot reach it, and its error text must
    // name the table.
    F.MI->Exec("Close Table Геодезические_построения");
    TGeoPoint point;
    point.Id = 9;
    EXPECT_FALSE(MirrorGeoPoint(*F.MI, point));
    EXPECT_FALSE(F.MI->IsSuccess);
    EXPECT_NE(F.MI->ErrorStr.find("Геодезические_построения"), std::string::npos) << F.MI->ErrorStr;
}

} // namespace
} // namespace vardel::test
