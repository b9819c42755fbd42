// The characteristic points of the objects and of their parts as the printed plan lists them: one points
// table per coordinate system in which the contours lie, read from the project's map tables.
#include "tpdoc/u_report.h"

#include "common/u_maptables.h"
#include "mapinfo/u_mapinfo.h"
#include "mapinfo/u_mapscopes.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <cmath>
#include <string>
#include <vector>

namespace vardel::tpdoc {

namespace {

// Alias of the query that holds the owner's contours in one coordinate system; each call of
// TPointsTable::Write selects into it again.
constexpr const char* kContours = "q_bld";
// Alias of the query that holds the points of one contour, or of one of its rings; it is selected
// again for every contour and ring.
constexpr const char* kPoints = "q_bld_pnt";
// Alias of the query that holds a car-parking space's special-mark contours in WriteSpaceTables.
constexpr const char* kMarks = "q_sm";
// Matches the eleven values PointRow returns; a separator row is this many blank cells.
constexpr int kColumns = 11;
// Radius is the seventh value of PointRow, so index 6 of a row's values and of its text runs.
constexpr size_t kRadiusColumn = 6;

// The object types whose pages list the points of their contours, and the two that have pages of their own.
constexpr std::int64_t kFirstWithPoints = kBuilding, kLastWithPoints = kUnfinished;

// The location kind a contour's code names.
std::string PositionText(const std::string& code)
{
    if (code == "КС") return "наземный";
    if (code == "НЗ") return "надземный";
    if (code == "ПЗ") return "подземный";
    // A code outside the three known ones is printed as it stands.
    return code;
}

// Where the points of the contours of an object or of a part come from.
struct TPointSource {
    const char* Contours;   // "ОКС" or "ОКС_части"
    const char* Points;     // their points
    bool Part;              // parts are keyed by Номер_части and have no depth or height
};
// Objects are filtered by Номер_ОН and by contour type, and their rows carry depth and height.
constexpr TPointSource kObjectPoints {kMapObjects, kMapObjectPoints, false};
// Parts are filtered only by Номер_части, and their depth and height cells print "-".
constexpr TPointSource kPartPoints {kMapParts, kMapPartPoints, true};

// Writes the points tables of one owner, one coordinate system per Write call, by copying a
// pattern table that stays on the page as the template for the next copies.
class TPointsTable {
public:
    // `formula` goes unchanged into the formula column of every point row.
    TPointsTable(TMapInfo& mi, TXmlReport& page, xml::TNode pattern, const TPointSource& source, std::string formula)
        : mi_(mi), page_(page), pattern_(pattern), source_(source), formula_(std::move(formula))
    {
    }

    // Lists the contours of `owner` that lie in the coordinate system `csId` in a copy of the pattern table
    // before it (the pattern then leaves the page with the TXmlTable that marks it); nothing without contours.
    void Write(std::int64_t owner, const std::string& csId, const std::string& csName, const std::string& zone,
               TXmlTable& patternTable)
    {
        // Reads later coordinates in the coordinate system of the points table, so the centroids
        // in PointRow are in its units.
        mi_.SetCoordSys("Table", std::string(source_.Points));
        // Both branches keep only polyline, region and point objects, ordered by Nn; objects also
        // keep only formed and existing contours.
        if (source_.Part)
            Exec("Select * From %s Where Номер_части = %d and Система_координат=%s and Str$(obj) in (\"Polyline\", "
                 "\"Region\", \"Point\") Order By Nn Into %s NoSelect",
                 {std::string(source_.Contours), owner, TMapInfo::QuotedStr(csId), std::string(kContours)});
        else
            Exec("Select * From %s Where Номер_ОН=%d and Тип_контура in(%s, %s) and Система_координат=%s and "
                 "Str$(obj) in (\"Polyline\", \"Region\", \"Point\") Order By Nn Into %s NoSelect",
                 {std::string(source_.Contours), owner, TMapInfo::QuotedStr(kFormedContour), TMapInfo::QuotedStr(kExistingContour),
                  TMapInfo::QuotedStr(csId), std::string(kContours)});
        TMapQuery contours(mi_, kContours);
        const int count = contours.Rows();
        // An owner with no contours in this system gets no copy, so no empty table is left on the
        // page.
        if (count == 0) return;
        // Each copy goes just before the pattern, so successive coordinate systems appear in the
        // order qCS yields them.
        xml::TNode copy = pattern_.Parent().InsertBefore(page_.Root()->ImportNode(pattern_, true), pattern_);
        patternTable.IsTemplate = true;
        // Only the copy gets the system's name and zone; the pattern keeps its placeholders for
        // the next copy.
        page_.InsertXMLParam(copy, "%coordsys", csName, "-");
        page_.InsertXMLParam(copy, "%oks_zone", zone, "-");
        TXmlTable table(copy);
        // The copy needs the point row as the pattern for rows and the separator row to insert
        // before.
        if (!table.tr || !table.th) throw TError("В шаблоне таблицы точек нет строки точки и строки-разделителя.");
        // Reset for each table, so the first contour of a new table is not preceded by a
        // separator.
        rows_ = 0;
        mi_.Fetch(kContours, fdFirst);
        for (int i = 0; i < count; ++i) {
            if (i > 0) mi_.Fetch(kContours, fdNext);
            WriteContour(contours, table);
        }
        // The separator pattern always goes. The point-row pattern goes only when at least one row
        // was written; otherwise it stays in the table.
        table.th.Remove();
        if (rows_ > 0) table.tr.Remove();
    }

private:
    // Each statement is checked at once, so a failed select throws instead of letting the next
    // read use the previous result.
    void Exec(const char* statement, const std::vector<TFormatArg>& args)
    {
        mi_.Exec(statement, args);
        ThrowOnMapFailure(mi_);
    }

    void WriteContour(TMapQuery& contour, TXmlTable& table)
    {
        const std::string id = contour.Text("ID_контура");
        Exec("Select * From %s Where ID_контура = %s Order By Nn Into %s NoSelect",
             {std::string(source_.Points), TMapInfo::QuotedStr(id), std::string(kPoints)});
        {
            TMapQuery all(mi_, kPoints);
            // A contour without points writes nothing, not even a separator. The block ends this
            // query's life before the per-ring selects reuse the alias.
            if (all.Rows() == 0) return;
        }
        const std::string number = contour.Text("Номер_контура");
        const std::string position = PositionText(contour.Text("Расположение"));
        const double radiusValue = contour.Number("Радиус");
        // no radius: an empty cell, not "0" nor "-"
        const std::string radius = radiusValue == 0 ? std::string() : mi_.RoundMIStr(radiusValue, "0.01");
        // Gives the object kind as text ("Point", "Polyline" or "Region"), which decides the ring
        // count, the point limit and whether a ring is closed.
        const std::string kind = mi_.Eval("Str$(%s)", {contour.Object()}).AsString;
        // A point has one ring; other kinds ask the map for their count.
        const int rings = kind == "Point" ? 1 : mi_.ObjectInfo(contour.Object(), 21).AsInteger;
        for (int ring = 1; ring <= rings; ++ring) {
            // Blank rows separate rings and contours. A two-ring contour after another contour
            // gives: blank, ring 1, blank, ring 2.
            if (rows_ > 0) Row(table, std::vector<std::string>(kColumns, " "));
            // Nпол picks the points of this ring, in Nn order.
            Exec("Select * From %s Where ID_контура = %s and Nпол = %d Order By Nn Into %s NoSelect",
                 {std::string(source_.Points), TMapInfo::QuotedStr(id), std::int64_t(ring), std::string(kPoints)});
            TMapQuery points(mi_, kPoints);
            // A point contour lists at most its first point, even if several rows share its ID.
            const int count = kind == "Point" ? std::min(points.Rows(), 1) : points.Rows();
            std::vector<std::string> first;
            mi_.Fetch(kPoints, fdFirst);
            for (int i = 0; i < count; ++i) {
                if (i > 0) mi_.Fetch(kPoints, fdNext);
                std::vector<std::string> row = PointRow(points, number, position, radius);
                if (i == 0) first = row;
                Row(table, row);
            }
            // For example, a square region with points 1, 2, 3, 4 writes rows 1, 2, 3, 4, 1.
            if (kind == "Region" && !first.empty()) Row(table, first);   // the ring closes on its first point
        }
    }

    // Builds the eleven cells in column order: contour, position, point number, Y, X, method,
    // radius, formula, Mt, depth, height.
    std::vector<std::string> PointRow(TMapQuery& point, const std::string& contour, const std::string& position,
                                      const std::string& radius)
    {
        // When rounding gives empty text, the cell shows `zero` ("0.0") instead, so Mt, depth and
        // height never print blank.
        const auto rounded = [&](double value, const char* bound, const char* zero) {
            const std::string text = mi_.RoundMIStr(value, bound);
            return text.empty() ? std::string(zero) : text;
        };
        return {contour,
                position,
                point.Text("Номер_точки"),
                mi_.RoundMIStr(mi_.CentroidY(point.Object()), "0.01"),
                mi_.RoundMIStr(mi_.CentroidX(point.Object()), "0.01"),
                point.Text("Метод_измерений"),
                radius,
                formula_,
                rounded(point.Number("Mt"), "0.01", "0.0"),
                source_.Part ? std::string("-") : rounded(point.Number("Глубина"), "0.1", "0.0"),
                source_.Part ? std::string("-") : rounded(point.Number("Высота"), "0.1", "0.0")};
    }

    // A row of the table, before the separator pattern; the radius cell stays empty when there is none.
    void Row(TXmlTable& table, const std::vector<std::string>& values)
    {
        // The new row is built from the point-row pattern and placed before the separator row,
        // keeping the separator last.
        const xml::TNode row = page_.InsertRow(table.root, table.th, table.tr, values);
        // Clears the seventh text run of the row. This holds only if each earlier cell has exactly
        // one run.
        if (values[kRadiusColumn].empty())
            if (const xml::TNodeList texts = row.SelectNodes(".//w:t"); texts.size() > kRadiusColumn) {
                xml::TNode radius = texts[kRadiusColumn];
                radius.SetText("");
            }
        // Counts separator rows too; any nonzero count triggers the next separator and the removal
        // of the point-row pattern.
        ++rows_;
    }

    TMapInfo& mi_;
    TXmlReport& page_;
    xml::TNode pattern_;
    TPointSource source_;
    std::string formula_;
    // Rows written into the current copy; Write resets it for each coordinate system.
    int rows_ = 0;
};

// One points table per coordinate system of the project in which `owner` has contours.
void WritePointTables(TMapInfo& mi, TXmlReport& page, xml::TNode pattern, db::TDataset& qCS,
                      const TPointSource& source, std::int64_t owner, const std::string& formula)
{
    // A page template without the points table is refused before any map query runs.
    if (!pattern) throw TError("В шаблоне нет таблицы характерных точек.");
    TXmlTable patternTable(pattern);
    // One writer serves every coordinate system of this owner; each Write makes its own copy.
    TPointsTable table(mi, page, pattern, source, formula);
    // qCS is rewound for each call, so the same dataset serves every object and part.
    for (qCS.First(); !qCS.Eof(); qCS.Next())
        table.Write(owner, TReport::Text(qCS, "ID"), TReport::Text(qCS, "Content"), TReport::Text(qCS, "CsZone"),
                    patternTable);
}

// The tables of a car-parking space: the distances to its special marks and between its points, and its
// measured contours.
void WriteSpaceTables(TMapInfo& mi, db::TDatabase& con, TXmlReport& page, std::int64_t id, xml::TNode marks,
                      xml::TNode distances, xml::TNode contours)
{
    // A null distance prints as an empty cell; otherwise it is rounded to 0.01.
    const auto distance = [&](const db::TField& field) {
        return field.IsNull() ? std::string() : mi.RoundMIStr(field.AsFloat(), "0.01");
    };
    std::vector<std::vector<std::string>> rows;
    // Only rows with Owner_Kind 0, in Nn then ID order.
    db::TDataset q(con, "Select * From SpecificMarkDistances Where OKS_ID = :ID and Owner_Kind = 0 Order By Nn, ID",
                   {{"ID", db::TValue(id)}});
    for (q.First(); !q.Eof(); q.Next())
        rows.push_back({TReport::Text(q, "NumberMark"), TReport::Text(q, "NumberPoint"), distance(q.FieldByName("Distance"))});
    TReport::FillTable(page, marks, rows);
    // The row buffer is reused for the next table, so it is emptied after each FillTable.
    rows.clear();
    // The same dataset is reopened on the distances between characteristic points.
    q.Open("Select * From CharacterPointDistances Where OKS_ID = :ID and Owner_Kind = 0 Order By Nn, ID",
           {{"ID", db::TValue(id)}});
    for (q.First(); !q.Eof(); q.Next())
        rows.push_back({TReport::Text(q, "NumberPoint1"), TReport::Text(q, "NumberPoint2"), distance(q.FieldByName("Distance"))});
    TReport::FillTable(page, distances, rows);
    rows.clear();
    mi.SetCoordSys("Table", std::string(kMapObjects));
    // The space's special-mark contours, both formed and existing, ordered by contour number then
    // Nn.
    mi.Exec("Select * From %s Where Номер_ОН=%d and Тип_ОН=%s and Тип_контура in(%s, %s) Order By Номер_контура, Nn "
             "Into %s NoSelect",
             {std::string(kMapObjects), id, TMapInfo::QuotedStr(kSpecialMarkKind), TMapInfo::QuotedStr(kFormedContour),
              TMapInfo::QuotedStr(kExistingContour), std::string(kMarks)});
    ThrowOnMapFailure(mi);
    TMapQuery space(mi, kMarks);
    const int count = space.Rows();
    mi.Fetch(kMarks, fdFirst);
    for (int i = 0; i < count; ++i) {
        if (i > 0) mi.Fetch(kMarks, fdNext);
        const double mt = space.Number("Mt");
        if (mt == 0) continue;   // only measured contours
        // Four cells: contour number, Y, X and Mt, each rounded to 0.01.
        rows.push_back({space.Text("Номер_контура"), mi.RoundMIStr(mi.CentroidY(space.Object()), "0.01"),
                        mi.RoundMIStr(mi.CentroidX(space.Object()), "0.01"), mi.RoundMIStr(mt, "0.01")});
    }
    TReport::FillTable(page, contours, rows);
}

} // namespace

// Writes one location page per object that is not a complex, filling point tables, heights or
// parking tables by type.
void TReport::Place(db::TDataset& qTP, db::TDataset& qOKS, db::TDataset& qCS)
{
    (void)qTP;
    Section([&] {
        const TQuietMap quiet(mi_, true);   // a failure is told once, by the section
        // A cancelled build stops before the next object.
        for (qOKS.First(); !qOKS.Eof() && !IsCancel; qOKS.Next()) {
            const std::int64_t type = qOKS.FieldByName("OKS_Type").AsInteger();
            if (type == kComplex) continue;
            // When Step returns false, the whole section ends, not just this object.
            if (!Step("- Сведения о характерных точках контура объекта недвижимости...")) return;
            auto page = OpenPage(kTplPlace);
            if (!page) return;
            // the tables are found before the points tables are copied in among them
            const xml::TNode points = Table(*page, 2), heights = Table(*page, 3), marks = Table(*page, 6),
                             distances = Table(*page, 7), spaceContours = Table(*page, 8);
            // The same ID keys the map contours and the parking distance rows.
            const std::int64_t id = qOKS.FieldByName("ID").AsInteger();
            // Only types from building to unfinished construction get point tables and heights.
            if (type >= kFirstWithPoints && type <= kLastWithPoints) {
                WritePointTables(mi_, *page, points, qCS, kObjectPoints, id, Text(qOKS, "Formula"));
                // An empty height stays empty; otherwise the text is parsed as a number and
                // rounded to 0.1.
                const auto height = [&](const char* field) {
                    const std::string text = Text(qOKS, field);
                    return text.empty() ? text : mi_.RoundMIStr(mi_.ValMI(text), "0.1");
                };
                Fill(*page, "%oks_h1", height("H1"), heights);
                Fill(*page, "%oks_h2", height("H2"), heights);
                Fill(*page, "%car", "");
            } else if (type == kPremises) {
                Fill(*page, "%car", "");
            } else if (type == kParking) {
                Fill(*page, "%car", Text(qOKS, "OKS_Name"));
                WriteSpaceTables(mi_, con_, *page, id, marks, distances, spaceContours);
            }
            // Blanks any %coordsys and %oks_zone placeholders still left in the body after the
            // points tables are written.
            Fill(*page, "%coordsys", "", page->Body);
            Fill(*page, "%oks_zone", "", page->Body);
            Append(*page);
            // Counts finished object pages for overall progress.
            ++PBPosTotal;
        }
    });
}

// Writes one page per part of every object, each with its own points tables.
void TReport::oksParts(int tpType, db::TDataset& qOKS, db::TDataset& qCS)
{
    (void)tpType;
    Section([&] {
        const TQuietMap quiet(mi_, true);
        for (qOKS.First(); !qOKS.Eof() && !IsCancel; qOKS.Next()) {
            // Parts are read for the current object, in Nn then ID order.
            db::TDataset parts(con_, "Select * From OKSSub Where Oks_ID = :Oks_ID Order By Nn, ID",
                               {{"Oks_ID", qOKS.FieldByName("ID").Value()}});
            // Numbers the parts 1, 2, … within each object, starting again for the next object.
            int n = 0;
            for (parts.First(); !parts.Eof() && !IsCancel; parts.Next()) {
                if (!Step("- Сведения о частях объекта недвижимости...")) return;
                auto page = OpenPage(kTplParts);
                if (!page) return;
                // Tables are looked up by position before the points copies are inserted among
                // them.
                const xml::TNode first = Table(*page, 1), points = Table(*page, 2);
                Fill(*page, "%cu", Text(parts, "Number"));
                Fill(*page, "%addr_other", Text(parts, "Description"));
                // A null parameter prints as an empty cell; otherwise it is rounded to 0.1.
                const db::TField& value = parts.FieldByName("Parameter_Value");
                FillTable(*page, first,
                          {{std::to_string(++n), value.IsNull() ? std::string() : mi_.RoundMIStr(value.AsFloat(), "0.1"),
                            Text(parts, "Encumbrance")}});
                // Part points are keyed by the part's own ID and carry no formula.
                WritePointTables(mi_, *page, points, qCS, kPartPoints, parts.FieldByName("ID").AsInteger(), "");
                Fill(*page, "%coordsys", "", page->Body);
                Fill(*page, "%oks_zone", "", page->Body);
                Append(*page);
            }
        }
    });
}

} // namespace vardel::tpdoc
