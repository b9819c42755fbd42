/*
 * Derives values from an owner's map contours. It computes the area inaccuracy from region nodes
 * and Mt, and the distances between parking-space points and from special marks to those points.
 * Those distances replace the owner's rows in project tables within one transaction. It also finds
 * the blocks and parcels under the contours. The helpers reuse fixed query aliases such as
 * "q_bld_cnt", "q_bld_pnt" and "q_uch", so each result is read before the next statement reuses
 * the alias.
 */
#include "derived/u_derived.h"

#include "common/u_maptables.h"
#include "common/u_messages.h"
#include "mapinfo/u_mapscopes.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace vardel {

namespace {

constexpr const char* kContoursTable = kMapObjects;
constexpr const char* kPointsTable = kMapObjectPoints;
constexpr const char* kPartsTable = kMapParts;
constexpr const char* kBlocksTable = kMapBlocks;
constexpr const char* kParcelsTable = kMapParcels;

// Contour kinds and owner kinds as the map tables store them.
constexpr const char* kParkingSpace = "ММ";

constexpr const char* kMarkWithoutNumber =
    "Номер специальной метки не указан.\r\nНомер метки указывается в поле \"Номер_контура\".";

std::string Q(const std::string& text) { return TMapInfo::QuotedStr(text); }

// The owner's car-parking contours (formed or existing regions) into "q_bld_cnt".
void SelectParkingContours(TMapInfo& mi, std::int64_t ownerNumber)
{
    // Only regions with kind ММ whose contour kind is formed or existing are picked, in Nn order.
    mi.Exec("Select * From %s Where Номер_ОН=%d and Тип_ОН=%s and Str$(obj) = \"Region\" and Тип_контура in(%s,%s) "
            "Order By Nn Into %s NoSelect",
            {std::string(kContoursTable), ownerNumber, Q(kParkingSpace), Q(kFormedContour), Q(kExistingContour),
             std::string("q_bld_cnt")});
}

struct TPointAt {
    std::int64_t Number = 0;
    double X = 0;
    double Y = 0;
};

// The characteristic points of a contour in their order.
std::vector<TPointAt> ContourPoints(TMapInfo& mi, const std::string& contourId)
{
    std::vector<TPointAt> points;
    mi.Exec("Select * From %s Where ID_контура = %s Order By Nn Into %s NoSelect",
            {std::string(kPointsTable), Q(contourId), std::string("q_bld_pnt")});
    TMapQuery query(mi, "q_bld_pnt");
    for (query.First(); !query.End(); query.Next())
        points.push_back({std::llround(query.Number("Номер_точки")), mi.CentroidX(query.Object()),
                          mi.CentroidY(query.Object())});
    return points;
}

// The points of every car-parking contour of the owner, contour by contour; nothing when it has none.
std::vector<std::vector<TPointAt>> ParkingPoints(TMapInfo& mi, std::int64_t ownerNumber)
{
    std::vector<std::vector<TPointAt>> contours;
    SelectParkingContours(mi, ownerNumber);
    TMapQuery query(mi, "q_bld_cnt");
    // An empty query returns no contours, and callers treat that as nothing to do.
    if (query.Rows() == 0) return contours;
    for (query.First(); !query.End(); query.Next()) contours.push_back(ContourPoints(mi, query.Text("ID_контура")));
    return contours;
}

double Distance(TMapInfo& mi, const TPointAt& a, const TPointAt& b)
{
    // Metres, rounded to 0.01.
    return mi.RoundMI(mi.CartesianDistance(a.X, a.Y, b.X, b.Y, "m"), "0.01");
}

// One row of a distance table: the two numbers it joins and the distance.
struct TDistanceRow {
    std::int64_t First = 0;
    std::int64_t Second = 0;
    double Distance = 0;
};

// Replaces the owner's rows of `table` with `rows`, numbered from 1, in one transaction: a failure
// leaves the old rows.
void ReplaceRows(db::TDatabase& prj, const std::string& table, const std::string& columns, std::int64_t ownerNumber,
                 std::int64_t rowKey, const std::vector<TDistanceRow>& rows)
{
    const db::TValue key(rowKey);
    // Owner_Kind is 0 when the row key is the owner number itself and 1 otherwise, so both kinds
    // of rows for one key are kept apart.
    const db::TValue ownerKind(std::int64_t(ownerNumber == rowKey ? 0 : 1));
    db::TTransaction transaction(prj);
    prj.Execute("Delete From " + table + " Where OKS_ID = :OKS_ID and Owner_Kind = :Owner_Kind",
                {{"OKS_ID", key}, {"Owner_Kind", ownerKind}});
    std::int64_t nn = 1;
    for (const auto& row : rows)
        prj.Execute("Insert Into " + table + " (Nn, OKS_ID, Owner_Kind, " + columns +
                        ", Distance) Values (:Nn, :OKS_ID, :Owner_Kind, :A, :B, :D)",
                    {{"Nn", db::TValue(nn++)},
                     {"OKS_ID", key},
                     {"Owner_Kind", ownerKind},
                     {"A", db::TValue(row.First)},
                     {"B", db::TValue(row.Second)},
                     {"D", db::TValue(row.Distance)}});
    transaction.Commit();
}

// The map failed (the wrapper has shown it) or the database did: answers false with the old rows kept.
bool Replaced(TMapInfo& mi, const std::function<void()>& replace)
{
    if (!mi.IsSuccess) return false;
    try {
        replace();
        return true;
    } catch (const std::exception& e) {
        // The message is shown here, and false tells the caller nothing was replaced.
        ShowError(e.what());
        return false;
    }
}

// A look-up of what lies under the contours: the owner's first, else every part's.
struct TUnderContours {
    const char* Select;     // %0 the layer, %1 the contours, %2 the owner, %3 the query
    const char* Fallback;   // %0 the layer, %1 the parts' contours, %2 the query
    const char* Layer;
    const char* Column;     // of the query, trimmed
};

constexpr TUnderContours kBlocksUnder {
    "Select Квартал from %0:s, %1:s Where Len(Квартал) > 0 and %0:s.Obj Intersects %1:s.Obj and Номер_ОН = %2:d "
    "Order By Квартал Group By Квартал Into %3:s NoSelect",
    "Select Квартал from %0:s, %1:s Where Len(Квартал) > 0 and %0:s.Obj Intersects %1:s.Obj Order By Квартал "
    "Group By Квартал Into %2:s NoSelect",
    kBlocksTable, "Квартал"};

constexpr TUnderContours kParcelsUnder {
    "Select Квартал+\":\"+Номер from %0:s, %1:s Where %0:s.Obj Intersects %1:s.Obj and Номер_ОН = %2:d "
    "Order By Col1 Group By Col1 Into %3:s NoSelect",
    "Select Квартал+\":\"+Номер from %0:s, %1:s Where %0:s.Obj Intersects %1:s.Obj Order By Col1 Group By Col1 "
    "Into %2:s NoSelect",
    kParcelsTable, "Col1"};

// The values of the look-up, ascending without repeats.
std::vector<std::string> UnderContours(TMapInfo& mi, const TUnderContours& look, std::int64_t ownerNumber)
{
    const std::string alias = "q_uch";
    // query.Rows() is checked so an empty result never steps through.
    auto values = [&] {
        std::vector<std::string> found;
        TMapQuery query(mi, alias);
        for (query.First(); query.Rows() > 0 && !query.End(); query.Next()) found.push_back(query.Text(look.Column));
        return found;
    };
    mi.Exec(look.Select, {std::string(look.Layer), std::string(kContoursTable), ownerNumber, alias});
    std::vector<std::string> found = values();
    // Only when the owner's contours cover nothing does the fallback query run, over every part's
    // contours with no owner filter.
    if (found.empty()) {
        mi.Exec(look.Fallback, {std::string(look.Layer), std::string(kPartsTable), alias});
        found = values();
    }
    // Empty values are dropped, and both queries' results end sorted and unique.
    std::erase(found, std::string());
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace

double RingInaccuracySum(const std::vector<TNodeXY>& ring)
{
    std::vector<TNodeXY> nodes;
    for (const auto& node : ring)
        if (nodes.empty() || !(nodes.back() == node)) nodes.push_back(node);
    while (nodes.size() > 1 && nodes.back() == nodes.front()) nodes.pop_back();
    const size_t n = nodes.size();
    // Fewer than three distinct nodes contribute 0.
    if (n < 3) return 0;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const TNodeXY& next = nodes[(i + 1) % n];
        const TNodeXY& prev = nodes[(i + n - 1) % n];
        // Each node adds the squared distance between its two neighbours. For the unit square
        // (0,0),(1,0),(1,1),(0,1) every node adds 1+1, giving 8.
        sum += (next.X - prev.X) * (next.X - prev.X) + (next.Y - prev.Y) * (next.Y - prev.Y);
    }
    return sum;
}

double ContourInaccuracy(double mt, const std::vector<double>& ringSums)
{
    double sum = 0;
    for (const double s : ringSums) sum += s;
    // With mt 0.1 and ring sums {8, 8}: 0.35 × 0.1 × √16 = 0.14.
    return 0.35 * mt * std::sqrt(sum);
}

double AreaInaccuracy(TMapInfo& mi, std::int64_t ownerNumber)
{
    const TMIVariable object(mi);
    mi.SetCoordSys("Table", std::string(kPointsTable));
    mi.Exec("Select * From %s Where Номер_ОН=%d and Тип_контура in(%s, %s) and Str$(obj) = \"Region\" Order By Nn "
            "Into %s NoSelect",
            {std::string(kContoursTable), ownerNumber, Q(kFormedContour), Q(kExistingContour), std::string("q_con")});
    double total = 0;
    {
        TMapQuery contours(mi, "q_con");
        // No matching region gives 0.
        if (contours.Rows() == 0) return 0;
        for (contours.First(); !contours.End(); contours.Next()) {
            const std::string id = contours.Text("ID_контура");
            const double mt = contours.Number("Mt");
            mi.Exec("Select * From %s Where ID_контура = %s Order By Nn Into %s NoSelect",
                    {std::string(kPointsTable), Q(id), std::string("q_con_pnt")});
            const int points = TMapQuery(mi, "q_con_pnt").Rows();
            // A contour without points in the points table is skipped.
            if (points == 0) continue;
            mi.Exec("%s = %s", {object.Name(), contours.Object()});
            std::vector<double> sums;
            const int polygons = mi.ObjectInfo(object.Name(), 21).AsInteger;
            for (int k = 1; k <= polygons; ++k) {
                std::vector<TNodeXY> ring;
                const int nodes = mi.ObjectInfo(object.Name(), 21 + k).AsInteger;
                for (int i = 1; i <= nodes; ++i)
                    ring.push_back({mi.ObjectNodeX(object.Name(), k, i), mi.ObjectNodeY(object.Name(), k, i)});
                sums.push_back(RingInaccuracySum(ring));
            }
            const double error = ContourInaccuracy(mt, sums);
            // Contour errors add as squares; the result is the root of their sum, rounded to 0.1.
            total += error * error;
        }
    }
    // A map failure, or a total of zero, yields 0.
    if (!mi.IsSuccess || total <= 0) return 0;
    return mi.RoundMI(std::sqrt(total), "0.1");
}

std::vector<std::int64_t> ParkingPointNumbers(TMapInfo& mi, std::int64_t ownerNumber)
{
    // The set gives ascending numbers, each once, even when contours share a point.
    std::set<std::int64_t> numbers;
    for (const auto& contour : ParkingPoints(mi, ownerNumber))
        for (const auto& point : contour) numbers.insert(point.Number);
    return {numbers.begin(), numbers.end()};
}

bool CharacterPointDistances(TMapInfo& mi, db::TDatabase& prj, std::int64_t ownerNumber, std::int64_t rowKey)
{
    mi.SetCoordSys("Table", std::string(kContoursTable));
    const auto contours = ParkingPoints(mi, ownerNumber);
    if (!mi.IsSuccess) return false;
    // No parking contours returns true and leaves the old rows untouched.
    if (contours.empty()) return true;
    std::vector<TDistanceRow> rows;
    for (const auto& points : contours) {
        if (points.size() < 2) continue;
        for (size_t i = 0; i < points.size(); ++i) {
            const TPointAt& a = points[i];
            // Contours close from last to first, so four points give four rows, and two points
            // give A-B and B-A.
            const TPointAt& b = points[(i + 1) % points.size()];
            rows.push_back({a.Number, b.Number, Distance(mi, a, b)});
        }
    }
    return Replaced(mi, [&] {
        ReplaceRows(prj, "CharacterPointDistances", "NumberPoint1, NumberPoint2", ownerNumber, rowKey, rows);
    });
}

bool SpecificMarkDistances(TMapInfo& mi, db::TDatabase& prj, std::int64_t ownerNumber, std::int64_t rowKey)
{
    mi.SetCoordSys("Table", std::string(kContoursTable));
    mi.Exec("Select * From %s Where Номер_ОН=%d and Тип_ОН=%s Order By Номер_контура, Nn Into %s NoSelect",
            {std::string(kContoursTable), ownerNumber, Q(kSpecialMarkKind), std::string("q_sm")});
    TMapQuery marks(mi, "q_sm");
    const auto contours = ParkingPoints(mi, ownerNumber);
    if (!mi.IsSuccess) return false;
    if (marks.Rows() == 0 || contours.empty()) return true;
    std::vector<TDistanceRow> rows;
    for (marks.First(); !marks.End(); marks.Next()) {
        const std::int64_t number = std::llround(mi.ValMI(marks.Text("Номер_контура")));
        // A mark whose number reads as 0 stops everything before any row is replaced.
        if (number == 0) {
            ShowMessage(0, kMarkWithoutNumber, kCaptionError);
            return false;
        }
        const TPointAt mark {number, mi.CentroidX(marks.Object()), mi.CentroidY(marks.Object())};
        for (const auto& points : contours)
            for (const auto& point : points) rows.push_back({number, point.Number, Distance(mi, mark, point)});
    }
    return Replaced(mi, [&] {
        ReplaceRows(prj, "SpecificMarkDistances", "NumberMark, NumberPoint", ownerNumber, rowKey, rows);
    });
}

std::vector<std::string> BlocksOfOwner(TMapInfo& mi, std::int64_t ownerNumber)
{
    return UnderContours(mi, kBlocksUnder, ownerNumber);
}

std::vector<std::string> ParcelsOfOwner(TMapInfo& mi, std::int64_t ownerNumber)
{
    return UnderContours(mi, kParcelsUnder, ownerNumber);
}

} // namespace vardel
