// Object data read off the map: area inaccuracy, distances of car-parking points and special marks,
// blocks and parcels under the contours.
#include "../info/InfoFixture.h"

#include "TestSupport.h"
#include "common/u_messages.h"
#include "common/u_ownernumber.h"
#include "derived/u_derived.h"

#include <gmock/gmock.h>

namespace vardel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every drawn coordinate is an offset from this base, so shapes are written small while the map
// sees coordinates of real size.
constexpr double kX0 = 2200000;
constexpr double kY0 = 460000;

// A ring as offsets from (kX0, kY0).
using TRing = std::vector<TNodeXY>;

// The corners run (x,y), (x+s,y), (x+s,y+s), (x,y+s) with no closing repeat.
TRing Square(double x, double y, double side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// Numbers are put into map statements in FormatGeneral's text form.
std::string Num(double value) { return FormatGeneral(value); }

// A new project whose map the tests draw on.
class TMapFixture {
public:
    TInfoFixture F;

    // A region (or, with no rings, a point at (x, y)) in `table` with the owner columns given.
    void Contour(const std::string& table, std::int64_t owner, const std::string& ownerKind, const std::string& kind,
                 double mt, const std::string& id, const std::vector<TRing>& rings, const std::string& number = "1",
                 double x = 0, double y = 0)
    {
        TMapInfo& mi = *F.MI;
        const TMIVariable object(mi);
        Draw(table, object.Name(), rings, x, y);
        // Part rows use Номер_части and Тип_части where object rows use Номер_ОН and Тип_ОН. Every
        // other column is the same.
        const bool part = table == "ОКС_части";
        // nn_ counts across all tables of one fixture, so every inserted row gets its own Nn.
        mi.Exec(FormatStr("Insert Into %s (Nn, %s, %s, Номер_контура, Тип_контура, Mt, ID_контура, obj) "
                          "Values (%d, %d, %s, %s, %s, %g, %s, %s)",
                          {table, std::string(part ? "Номер_части" : "Номер_ОН"),
                           std::string(part ? "Тип_части" : "Тип_ОН"), std::int64_t(++nn_), owner,
                           TMapInfo::QuotedStr(ownerKind), TMapInfo::QuotedStr(number), TMapInfo::QuotedStr(kind), mt,
                           TMapInfo::QuotedStr(id), object.Name()}));
        // The ASSERT ends only this helper on failure; the test still records the error.
        ASSERT_TRUE(mi.IsSuccess) << mi.ErrorStr;
    }

    // The characteristic points of contour `id`, numbered from `first`.
    void Points(const std::string& id, const TRing& ring, std::int64_t first = 1)
    {
        TMapInfo& mi = *F.MI;
        // Points are created in the points table's own coordinate system, which may differ from
        // the contour table's.
        mi.Exec("Set CoordSys Table ОКС_точки");
        const TMIVariable object(mi);
        for (size_t i = 0; i < ring.size(); ++i) {
            mi.Exec("Create Point Into Variable " + object.Name() + " (" + Num(kX0 + ring[i].X) + ", " +
                    Num(kY0 + ring[i].Y) + ")");
            // Nn restarts at 1 on each call while Номер_точки starts at `first`. Every point gets
            // Nпол 1 and Mt 0.1.
            mi.Exec(FormatStr("Insert Into ОКС_точки (Nn, Nпол, Номер_точки, Mt, ID_контура, obj) "
                              "Values (%d, 1, %d, 0.1, %s, %s)",
                              {std::int64_t(i + 1), first + std::int64_t(i), TMapInfo::QuotedStr(id), object.Name()}));
        }
        ASSERT_TRUE(mi.IsSuccess) << mi.ErrorStr;
    }

    // A region of a cadastral layer with its columns.
    void Cadastral(const std::string& table, const std::string& columns, const std::string& values, const TRing& ring)
    {
        TMapInfo& mi = *F.MI;
        const TMIVariable object(mi);
        // A single ring, so the point position (0, 0) passed to Draw is never used.
        Draw(table, object.Name(), {ring}, 0, 0);
        mi.Exec("Insert Into " + table + " (" + columns + ", obj) Values (" + values + ", " + object.Name() + ")");
        ASSERT_TRUE(mi.IsSuccess) << mi.ErrorStr;
    }

    // The rows of a distance table of the key: "a-b d" each, in their order.
    std::vector<std::string> Rows(const std::string& table, const std::string& columns, std::int64_t key,
                                  int ownerKind = 0)
    {
        std::vector<std::string> rows;
        // Rows are filtered by key and owner kind and read in Nn order, so the expected lists are
        // order-sensitive.
        db::TDataset q(*F.PrjDb,
                       "Select Nn, " + columns + ", Distance From " + table +
                           " Where OKS_ID = :K and Owner_Kind = :O Order By Nn",
                       {{"K", db::TValue(key)}, {"O", db::TValue(std::int64_t(ownerKind))}});
        for (; !q.Eof(); q.Next())
            rows.push_back(q.Field(0).AsString() + ": " + q.Field(1).AsString() + "-" + q.Field(2).AsString() +
                           " " + FormatGeneral(q.Field(3).AsFloat()));
        return rows;
    }

    std::vector<std::string> PointRows(std::int64_t key, int ownerKind = 0)
    {
        return Rows("CharacterPointDistances", "NumberPoint1, NumberPoint2", key, ownerKind);
    }
    std::vector<std::string> MarkRows(std::int64_t key, int ownerKind = 0)
    {
        return Rows("SpecificMarkDistances", "NumberMark, NumberPoint", key, ownerKind);
    }

    void OldRows(const std::string& table, const std::string& columns, std::int64_t key)
    {
        // The row "1: 7-8 99" is a marker: a computation that rewrites the key must remove it, and
        // one that stops must leave it.
        F.Insert("Insert Into " + table + " (Nn, OKS_ID, Owner_Kind, " + columns +
                     ", Distance) Values (1, :K, 0, 7, 8, 99)",
                 {{"K", db::TValue(key)}});
    }

private:
    // The region of `rings` (or, with none, the point (x, y)) into `variable`, in the system of `table`.
    void Draw(const std::string& table, const std::string& variable, const std::vector<TRing>& rings, double x,
              double y)
    {
        TMapInfo& mi = *F.MI;
        // The coordinate system follows the target table, so the object is stored in that table's
        // system.
        mi.Exec("Set CoordSys Table " + table);
        if (rings.empty()) {
            mi.Exec("Create Point Into Variable " + variable + " (" + Num(kX0 + x) + ", " + Num(kY0 + y) + ")");
            return;
        }
        // The statement lists the ring count, then for each ring its node count followed by the
        // nodes, all shifted by (kX0, kY0).
        std::string text = "Create Region Into Variable " + variable + " " + std::to_string(rings.size());
        for (const auto& ring : rings) {
            text += " " + std::to_string(ring.size());
            for (const auto& node : ring) text += " (" + Num(kX0 + node.X) + ", " + Num(kY0 + node.Y) + ")";
        }
        mi.Exec(text);
    }

    // The last Nn given out. It starts at 0, so the first row gets Nn 1.
    int nn_ = 0;
};

// Joins the test base with the map helpers, so TEST_F bodies call Contour, Points and Rows
// directly.
class DerivedTest : public ::testing::Test, public TMapFixture {};

// ---- the sum of a ring -------------------------------------------------------------------------

struct TRingCase {
    const char* Name;
    TRing Ring;
    // The expected sum in square metres.
    double Sum;
};

TEST(RingInaccuracySum, SumsOverDistinctVerticesTakenCyclically)
{
    // Each distinct vertex adds the squared distance between its two neighbours. The square has 4
    // × (10² + 10²) = 800. The triangle gives 25 from (0,3)–(4,0), then 9 and 16. Repeated nodes
    // are dropped, and fewer than three distinct nodes give 0.
    const TRingCase cases[] = {
        {"square of side 10", Square(0, 0, 10), 800},
        {"closing node repeated", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 800},
        {"a node repeated in place", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, 800},
        {"right triangle 3-4-5", {{0, 0}, {4, 0}, {0, 3}}, 25 + 9 + 16},
        {"two distinct nodes", {{0, 0}, {10, 0}, {0, 0}}, 0},
        {"one node", {{5, 5}}, 0},
        {"no node", {}, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RingInaccuracySum(c.Ring), c.Sum) << c.Name;
}

TEST(ContourInaccuracy, IsThePartOfMtOfTheRootOfTheSums)
{
    // The inaccuracy is 0.35 × Mt × √(sum of the ring sums): 0.35 × 0.1 × √800 ≈ 0.99. With no
    // sums it is 0.
    EXPECT_NEAR(ContourInaccuracy(0.1, {800}), 0.35 * 0.1 * std::sqrt(800.0), 1e-12);
    EXPECT_NEAR(ContourInaccuracy(0.1, {800, 200}), 0.35 * 0.1 * std::sqrt(1000.0), 1e-12);
    EXPECT_EQ(ContourInaccuracy(0.1, {}), 0);
}

// ---- area inaccuracy through the map -----------------------------------------------------------

TEST(AreaInaccuracy, OfTheOwnersFormedAndExistingRegionsWithPoints)
{
    struct TCase {
        const char* Name;
        std::function<void(TMapFixture&)> Draw;
        double Expected;
    };
    const TCase cases[] = {
        {"a 10 m square, Mt 0.1",
         [](TMapFixture& t) {
             // For 0.99 the expected rounds to 1.0.
             t.Contour("ОКС", 5, "", "обр", 0.1, "A1", {Square(0, 0, 10)});
             t.Points("A1", Square(0, 0, 10));
         },
         1.0},
        {"no contour", [](TMapFixture&) {}, 0},
        {"a contour without points",
         [](TMapFixture& t) { t.Contour("ОКС", 5, "", "сущ", 0.1, "A1", {Square(0, 0, 10)}); }, 0},
        {"a deleted contour",
         [](TMapFixture& t) {
             // Contours of kind "удал" are left out; kinds "обр" and "сущ" both count.
             t.Contour("ОКС", 5, "", "удал", 0.1, "A1", {Square(0, 0, 10)});
             t.Points("A1", Square(0, 0, 10));
         },
         0},
        {"another owner's contour",
         [](TMapFixture& t) {
             t.Contour("ОКС", 6, "", "обр", 0.1, "A1", {Square(0, 0, 10)});
             t.Points("A1", Square(0, 0, 10));
         },
         0},
        {"two squares: √2 × 0.99",
         [](TMapFixture& t) {
             t.Contour("ОКС", 5, "", "обр", 0.1, "A1", {Square(0, 0, 10)});
             t.Points("A1", Square(0, 0, 10));
             // Both contours add 800 each: 0.35 × 0.1 × √1600 = 1.4.
             t.Contour("ОКС", 5, "", "сущ", 0.1, "A2", {Square(50, 0, 10)});
             t.Points("A2", Square(50, 0, 10));
         },
         1.4},
        {"a square with a hole: one contour, both rings",
         [](TMapFixture& t) {
             // Points are drawn only for the outer ring, yet the hole's 800 still counts. So the
             // rings come from the region: 0.35 × √(4 × 2 × 100² + 800) ≈ 99.5.
             t.Contour("ОКС", 5, "", "обр", 1, "A1", {Square(0, 0, 100), Square(10, 10, 10)});
             t.Points("A1", Square(0, 0, 100));
         },
         0.35 * std::sqrt(80000.0 + 800.0)},
        {"a quote in the contour identifier",
         [](TMapFixture& t) {
             // The quote in "A\"1" must survive quoting when the contour's points are looked up.
             t.Contour("ОКС", 5, "", "обр", 0.1, "A\"1", {Square(0, 0, 10)});
             t.Points("A\"1", Square(0, 0, 10));
         },
         1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a new project, so no rows leak between cases.
        TMapFixture t;
        const std::string tables = t.F.Eval("NumTables()");
        c.Draw(t);
        // The expected value is rounded to tenths, the precision the result is compared at.
        EXPECT_NEAR(AreaInaccuracy(*t.F.MI, 5), std::round(c.Expected * 10) / 10, 1e-9);
        EXPECT_TRUE(t.F.MI->IsSuccess) << t.F.MI->ErrorStr;
        // The table count must match the count taken before drawing, so every query table the
        // computation opened is closed again.
        EXPECT_EQ(t.F.Eval("NumTables()"), tables) << "a query was left open";
    }
}


// ---- distances of a car-parking space ----------------------------------------------------------

TEST_F(DerivedTest, PointDistancesWalkEachContourBackToItsFirstPoint)
{
    struct TCase {
        const char* Name;
        std::function<void(TMapFixture&)> Draw;
        std::vector<std::string> Rows;
    };
    const std::vector<std::string> old = {"1: 7-8 99"};
    const TCase cases[] = {
        {"four points",
         [](TMapFixture& t) {
             t.Contour("ОКС", 5, "ММ", "обр", 0.1, "P1", {Square(0, 0, 10)});
             // The walk goes point to point and back to the first: 10, 10, √(10² + 5²) ≈ 11.18,
             // then 5.
             t.Points("P1", {{0, 0}, {10, 0}, {10, 10}, {0, 5}});
         },
         {"1: 1-2 10", "2: 2-3 10", "3: 3-4 11.18", "4: 4-1 5"}},
        {"one point: the old rows go, none come",
         [](TMapFixture& t) {
             t.Contour("ОКС", 5, "ММ", "сущ", 0.1, "P1", {Square(0, 0, 10)});
             // A single point has no side, so the old rows are removed and nothing replaces them.
             t.Points("P1", {{0, 0}});
         },
         {}},
        {"two contours numbered on",
         [](TMapFixture& t) {
             t.Contour("ОКС", 5, "ММ", "обр", 0.1, "P1", {Square(0, 0, 10)});
             t.Points("P1", {{0, 0}, {3, 4}});
             t.Contour("ОКС", 5, "ММ", "обр", 0.1, "P\"2", {Square(20, 0, 10)});
             // The second contour starts at point 11. Its rows keep counting Nn from 3, and each
             // contour closes on its own first point.
             t.Points("P\"2", {{20, 0}, {20, 2}}, 11);
         },
         {"1: 1-2 5", "2: 2-1 5", "3: 11-12 2", "4: 12-11 2"}},
        {"no car-parking contour: nothing changes",
         [](TMapFixture& t) {
             // Without the "ММ" owner kind there is nothing to measure, and the old rows stay.
             t.Contour("ОКС", 5, "", "обр", 0.1, "P1", {Square(0, 0, 10)});
             t.Points("P1", Square(0, 0, 10));
         },
         {"1: 7-8 99"}},
        {"a deleted contour is no car-parking contour",
         [](TMapFixture& t) {
             t.Contour("ОКС", 5, "ММ", "удал", 0.1, "P1", {Square(0, 0, 10)});
             t.Points("P1", Square(0, 0, 10));
         },
         {"1: 7-8 99"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMapFixture t;
        t.OldRows("CharacterPointDistances", "NumberPoint1, NumberPoint2", 5);
        c.Draw(t);
        // Every case returns true, even those that leave the old rows.
        EXPECT_TRUE(CharacterPointDistances(*t.F.MI, *t.F.PrjDb, 5, 5));
        EXPECT_EQ(t.PointRows(5), c.Rows);
        // No message is shown in any of these cases.
        EXPECT_THAT(t.F.Messages(), IsEmpty());
    }
}

TEST_F(DerivedTest, PremisesRowsAreKeptApartFromTheObjectsOfTheSameKey)
{
    OldRows("CharacterPointDistances", "NumberPoint1, NumberPoint2", 3);
    // The premises owner number keeps the key 3 but writes Owner_Kind 1, so the object's row under
    // Owner_Kind 0 survives.
    Contour("ОКС", PremisesOwnerNumber(1, 3), "ММ", "обр", 0.1, "P1", {Square(0, 0, 10)});
    Points("P1", {{0, 0}, {0, 6}});
    EXPECT_TRUE(CharacterPointDistances(*F.MI, *F.PrjDb, PremisesOwnerNumber(1, 3), 3));
    EXPECT_THAT(PointRows(3, 1), ElementsAre("1: 1-2 6", "2: 2-1 6"));
    EXPECT_THAT(PointRows(3, 0), ElementsAre("1: 7-8 99"));
}

TEST_F(DerivedTest, MarkDistancesGoMarkByMarkOverEveryPoint)
{
    Contour("ОКС", 5, "ММ", "обр", 0.1, "P1", {Square(0, 0, 10)});
    Points("P1", Square(0, 0, 10));
    // Mark 2 is drawn before mark 1, yet its rows come second: rows follow the mark numbers.
    Contour("ОКС", 5, "МЕТ", "обр", 0.05, "M2", {}, "2", 0, -3);
    Contour("ОКС", 5, "МЕТ", "обр", 0.05, "M1", {}, "1", 0, 13);
    OldRows("SpecificMarkDistances", "NumberMark, NumberPoint", 5);
    EXPECT_TRUE(SpecificMarkDistances(*F.MI, *F.PrjDb, 5, 5));
    // Mark 1 at (0,13) lies 13 from point 1, √(10² + 13²) ≈ 16.4 from point 2, √(10² + 3²) ≈ 10.44
    // from point 3 and 3 from point 4. Mark 2 at (0,−3) mirrors this.
    EXPECT_THAT(MarkRows(5), ElementsAre("1: 1-1 13", "2: 1-2 16.4", "3: 1-3 10.44", "4: 1-4 3", "5: 2-1 3",
                                         "6: 2-2 10.44", "7: 2-3 16.4", "8: 2-4 13"));
}

TEST_F(DerivedTest, MarkDistancesNeedMarksAndContours)
{
    struct TCase {
        const char* Name;
        std::function<void(TMapFixture&)> Draw;
    };
    const TCase cases[] = {
        {"marks without a contour",
         [](TMapFixture& t) { t.Contour("ОКС", 5, "МЕТ", "обр", 0.05, "M1", {}, "1", 0, 13); }},
        {"a contour without marks",
         [](TMapFixture& t) {
             t.Contour("ОКС", 5, "ММ", "обр", 0.1, "P1", {Square(0, 0, 10)});
             t.Points("P1", Square(0, 0, 10));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMapFixture t;
        t.OldRows("SpecificMarkDistances", "NumberMark, NumberPoint", 5);
        c.Draw(t);
        // Either half missing still returns true and leaves the marker row.
        EXPECT_TRUE(SpecificMarkDistances(*t.F.MI, *t.F.PrjDb, 5, 5));
        EXPECT_THAT(t.MarkRows(5), ElementsAre("1: 7-8 99"));
    }
}

// A mark without its number stops the computation after the first mark was measured: the old rows stay
// whole, none of the new ones is written.
TEST_F(DerivedTest, MarkNumberedZeroIsReportedAndLeavesTheOldRows)
{
    Contour("ОКС", 5, "ММ", "обр", 0.1, "P1", {Square(0, 0, 10)});
    Points("P1", Square(0, 0, 10));
    Contour("ОКС", 5, "МЕТ", "обр", 0.05, "M1", {}, "1", 0, 13);
    // An empty Номер_контура gives a mark without a number. It is drawn after mark 1, so one mark
    // has been measured before the stop.
    Contour("ОКС", 5, "МЕТ", "обр", 0.05, "M0", {}, "", 0, -3);
    OldRows("SpecificMarkDistances", "NumberMark, NumberPoint", 5);
    // The call returns false, shows one error message, and keeps the old rows.
    EXPECT_FALSE(SpecificMarkDistances(*F.MI, *F.PrjDb, 5, 5));
    EXPECT_THAT(F.Messages(kCaptionError),
                ElementsAre("Номер специальной метки не указан.\r\nНомер метки указывается в поле \"Номер_контура\"."));
    EXPECT_THAT(MarkRows(5), ElementsAre("1: 7-8 99"));
}

// A failed map statement has been shown by the wrapper: nothing is replaced.
TEST_F(DerivedTest, AFailedMapLeavesTheRows)
{
    Contour("ОКС", 5, "ММ", "обр", 0.1, "P1", {Square(0, 0, 10)});
    Points("P1", Square(0, 0, 10));
    OldRows("CharacterPointDistances", "NumberPoint1, NumberPoint2", 5);
    // Closing the points table makes a map statement fail inside the computation.
    F.MI->Exec("Close Table ОКС_точки");
    EXPECT_FALSE(CharacterPointDistances(*F.MI, *F.PrjDb, 5, 5));
    // The failure stays on the map's flag for the caller to see.
    EXPECT_FALSE(F.MI->IsSuccess);
    EXPECT_THAT(PointRows(5), ElementsAre("1: 7-8 99"));
}

// ---- blocks and parcels ------------------------------------------------------------------------

TEST_F(DerivedTest, BlocksAndParcelsUnderTheOwnersContoursElseUnderTheParts)
{
    Cadastral("ГКН_Кварталы", "Квартал", "\"77:01:0001002\"", Square(-100, -100, 100));
    // Block 0001002 spans x −100..0 and block 0001001 spans x 0..100, both over y −100..0.
    Cadastral("ГКН_Кварталы", "Квартал", "\"77:01:0001001\"", Square(0, -100, 100));
    Cadastral("ГКН_Кварталы", "Квартал", "\"77:01:0001003\"", Square(1000, 1000, 100));
    Cadastral("ГКН_Участки", "Квартал, Номер", "\"77:01:0001001\", \"12\"", Square(0, -100, 100));
    Cadastral("ГКН_Участки", "Квартал, Номер", "\"77:01:0001002\", \"7\"", Square(-100, -100, 100));
    Cadastral("ГКН_Участки", "Квартал, Номер", "\"77:01:0001003\", \"1\"", Square(1000, 1000, 100));
    // the owner's contours straddle the first two blocks, twice
    Contour("ОКС", 5, "", "обр", 0.1, "A1", {Square(-10, -50, 20)});
    // Both contours cross x = 0, so each touches both blocks. Each block still appears only once.
    Contour("ОКС", 5, "", "обр", 0.1, "A2", {Square(-10, -80, 20)});
    // another owner's, and a part's far away
    Contour("ОКС", 6, "", "обр", 0.1, "B1", {Square(1010, 1010, 20)});
    Contour("ОКС_части", 9, "", "обр", 0.1, "C1", {Square(1020, 1020, 20)});

    // The blocks come out once each, in ascending order, not in drawing order.
    EXPECT_THAT(BlocksOfOwner(*F.MI, 5), ElementsAre("77:01:0001001", "77:01:0001002"));
    // A parcel is named "block:number".
    EXPECT_THAT(ParcelsOfOwner(*F.MI, 5), ElementsAre("77:01:0001001:12", "77:01:0001002:7"));
    // an owner with no contour under a block takes those under the parts
    EXPECT_THAT(BlocksOfOwner(*F.MI, 7), ElementsAre("77:01:0001003"));
    EXPECT_THAT(ParcelsOfOwner(*F.MI, 7), ElementsAre("77:01:0001003:1"));
    EXPECT_TRUE(F.MI->IsSuccess) << F.MI->ErrorStr;
}

TEST_F(DerivedTest, NoBlockNoParcelUnderAnyContour)
{
    // No cadastral region is drawn in this project, so both lists are empty without any failure.
    Contour("ОКС", 5, "", "обр", 0.1, "A1", {Square(0, 0, 20)});
    EXPECT_THAT(BlocksOfOwner(*F.MI, 5), IsEmpty());
    EXPECT_THAT(ParcelsOfOwner(*F.MI, 5), IsEmpty());
    EXPECT_TRUE(F.MI->IsSuccess) << F.MI->ErrorStr;
}

} // namespace
} // namespace vardel::test
