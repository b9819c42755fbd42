/*
 * Writes the geometry of an object or a part into the export: its contours with their
 * characteristic points, and the special location of a car-parking space. TContourWriter selects
 * the usable contours of a map selection into the query q_bld_cnt and walks it. For each contour
 * it finds the coordinate system in qCS, reads the rings from the points table, chooses the
 * element to write into, and writes either EntitySpatial or OldOrdinate lists. TLocationWriter
 * reads the two distance tables from the project database and the marks from the map, creating
 * SpecificLocation only when one of them has rows, and then checks which lists a new space needs.
 * Faults go to ex.Fail, and map errors go to TakeMapError, which also clears the error latch.
 */
#include "tpxml/u_xml_geometry.h"

#include "common/u_format.h"
#include "common/u_maptables.h"
#include "common/u_text.h"
#include "mapinfo/u_mapscopes.h"
#include "platform/db/Dataset.h"
#include "platform/os/Text.h"
#include "tpxml/u_kinds.h"
#include "tpxml/u_xml_objects.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace vardel::tpxml {

namespace {

// Fixed aliases for the map queries. ReadPoints runs a new Select into q_bld_pnt for every ring
// while q_bld_cnt keeps its own cursor, so the contour loop is not disturbed by reading points.
constexpr const char* kContours = "q_bld_cnt";
constexpr const char* kPoints = "q_bld_pnt";
constexpr const char* kMarks = "q_sm";
// Marks live among the general map objects and are told apart by Тип_ОН "МЕТ" in WriteMarks.
constexpr const char* kMarksTable = kMapObjects;

// After a failed statement (already shown by the wrapper): logs it against `uid`, marks the export
// as failed, since what was being written is incomplete, and clears the latch so that the other
// contours and the clean-up of the queries run.
void TakeMapError(TTPExport& ex, const std::string& uid)
{
    TMapInfo& mi = ex.MI();
    // Returns at once while the latch shows success, so it is cheap to call after every contour.
    if (mi.IsSuccess) return;
    ex.Log(FormatStr("uID=%s; %s", {uid, mi.ErrorStr}));
    ex.CheckOK = false;
    mi.ErrorState(false, "");
}

// Compares through ContourKindOf, so the stored status text is matched by its kind rather than by
// its spelling.
bool IsKind(const std::string& stored, TContourKind kind)
{
    return ContourKindOf(stored) == kind;
}

std::string QuotedKind(TContourKind kind)
{
    // The kind's name, quoted so that it can be placed in the in(...) list of a map Select.
    return TMapInfo::QuotedStr(KindName(kContourKinds, kind));
}

// One characteristic point as the export writes it.
struct TPointRow {
    // Raw trimmed text; CheckNumber validates it only when the point is written.
    std::string Number;
    std::string Mt;       // rounded to 0.01; "" for no error given
    std::string Depth;    // objects: rounded to 0.1
    std::string Height;
    std::string Note;     // parts: the point description
    std::string X;        // the map's Y
    std::string Y;        // the map's X
    std::string Method;
};

// One contour row of the owner's selection.
struct TContourRow {
    // ID_контура, which links the contour to its rows in the points table; Label falls back to it
    // when Number is empty.
    std::string Id;
    std::string Number;
    std::string Status;
    std::string Position;
    std::string Radius;
    std::string CoordSystem;
};

class TContourWriter {
public:
    // With `part` the part rules apply: Contour elements, a Note instead of depth and height, and
    // no deleted contours. `work` is only passed to IsNewWork.
    TContourWriter(TTPExport& ex, bool part, int work) : ex_(ex), mi_(ex.MI()), part_(part), work_(work) {}

    // Answers whether at least one contour element was written; false also covers a selection with
    // no matching contours.
    bool Write(xml::TNode owner, const std::string& selection, const std::string& pointsTable);

private:
    std::string Column(const std::string& alias, const char* column)
    {
        return mi_.Eval("%s.%s", {alias, std::string(column)}).AsString;
    }
    std::string Trimmed(const std::string& alias, const char* column) { return os::Trim(Column(alias, column)); }

    TContourRow ReadContour();
    // The CoordSystems row of `id` in qCS: its name, or nullopt when there is none.
    std::optional<std::string> CoordSystemName(const std::string& id);
    // The contour's element under `owner` (or `contours`, made on first use), or a null node when the
    // contour cannot be written.
    xml::TNode ContourElement(xml::TNode owner, xml::TNode& contours, int count, const TContourRow& contour);
    // The record number of an existing contour, taken from Number, which may be written as
    // "5(12)".
    int NumberRecord(const TContourRow& contour);
    // Number identifies the contour in messages, or Id when Number is empty.
    std::string Label(const TContourRow& contour) const { return contour.Number.empty() ? contour.Id : contour.Number; }

    std::vector<TPointRow> ReadPoints(const std::string& contourId, int ring);
    struct TRing;
    void WriteSpatialElements(xml::TNode entitySpatial, const TContourRow& contour, const std::vector<TRing>& rings,
                              bool circle);
    void WriteOldOrdinates(xml::TNode element, const TContourRow& contour, const std::vector<TRing>& rings,
                           bool circle);
    void WritePointUnit(xml::TNode spatialElement, const TPointRow& point, bool circle, const std::string& radius);
    // The rings of the contour's object, each with its points; Point objects give one ring.
    struct TRing {
        std::vector<TPointRow> Points;
        bool Closed = false;
    };
    // Sets `circle` when the object is a Point.
    std::vector<TRing> ReadRings(const TContourRow& contour, bool& circle);

    // Caches each lookup, misses included, in methods_.
    std::string MethodCode(const std::string& method);
    bool RadiusGiven(const std::string& radius, const TContourRow& contour);
    bool CheckNumber(const TPointRow& point, const TContourRow& contour);

    TTPExport& ex_;
    TMapInfo& mi_;
    bool part_;
    int work_;
    // Set by Write before any ring is read.
    std::string pointsTable_;
    // The name of the map variable owned by Write's TMIVariable; ReadRings assigns each contour's
    // object to it.
    std::string variable_;
    // The Formula of the current qOks row, copied onto every Ordinate.
    std::string formula_;
    // Counts SpelementUnit elements across every ring and contour of this writer, closing repeats
    // included, so SuNmb runs 1, 2, 3… through the whole owner.
    int suNmb_ = 1;
    // Maps a method text to its dGeopointOpred ID; "" records a text that has no match.
    std::map<std::string, std::string> methods_;
};

TContourRow TContourWriter::ReadContour()
{
    TContourRow row;
    row.Id = Trimmed(kContours, "ID_контура");
    row.Number = Trimmed(kContours, "Номер_контура");
    row.Status = Trimmed(kContours, "Тип_контура");
    row.Position = Trimmed(kContours, "Расположение");
    row.Radius = Trimmed(kContours, "Радиус");
    row.CoordSystem = Trimmed(kContours, "Система_координат");
    return row;
}

std::optional<std::string> TContourWriter::CoordSystemName(const std::string& id)
{
    // nullopt when qCS is not open or the contour names no system; for a contour that is not
    // deleted, Write then fails and stops.
    if (!ex_.qCS.Active() || id.empty()) return std::nullopt;
    // Locate moves qCS's cursor onto the found row, and the name is read from that row.
    if (!ex_.qCS.Locate("ID", db::TValue(id))) return std::nullopt;
    return os::Trim(ex_.qCS.FieldByName("Content").AsString());
}

int TContourWriter::NumberRecord(const TContourRow& contour)
{
    std::string text = contour.Number;
    // Only the text after the first '(' is evaluated: "5(12)" gives ValMI "12)", while "7" stays
    // whole. The rounded value below 1 is refused by ContourElement.
    if (const auto open = text.find('('); open != std::string::npos) text.erase(0, open + 1);
    return static_cast<int>(std::lround(mi_.ValMI(text)));
}

xml::TNode TContourWriter::ContourElement(xml::TNode owner, xml::TNode& contours, int count,
                                          const TContourRow& contour)
{
    const bool deleted = IsKind(contour.Status, TContourKind::ckDeleted);
    // Deleted contours are refused for parts and for new works, and the caller skips the contour.
    if (deleted && (part_ || IsNewWork(work_))) {
        ex_.Fail(part_ ? FormatWith("Контур части \"%s\" отмечен как удаляемый (\"удал\").\r\n"
                                    "Для частей объекта удаляемые контуры не указываются.",
                                    Label(contour))
                       : FormatWith("Контур \"%s\" отмечен как удаляемый (\"удал\").\r\n"
                                    "В техническом плане нового объекта удаляемые контуры не указываются.",
                                    Label(contour)));
        return {};
    }
    // A deleted contour has no place of its own under an existing object: it always goes into
    // Contours as DeleteAllBorder.
    if (count <= 1 && !deleted) return owner;
    // Created on first need and handed back through the reference, so every later contour of the
    // owner shares one Contours.
    if (!contours) contours = AddNode(owner, "Contours");
    // A part's contour is a Contour with a Number attribute, whatever its status apart from
    // deleted.
    if (part_) {
        if (contour.Number.empty()) {
            ex_.Fail(FormatWith("Не указан номер контура части (поле \"Номер_контура\"), ID_контура \"%s\".",
                                contour.Id));
            return {};
        }
        xml::TNode element = AddNode(contours, "Contour");
        element.SetAttribute("Number", contour.Number);
        return element;
    }
    // A formed contour, or any contour of a new work, is a NewContour named by its Number.
    if (IsKind(contour.Status, TContourKind::ckFormed) || IsNewWork(work_)) {
        if (contour.Number.empty()) {
            ex_.Fail(FormatWith("Не указан номер контура (поле \"Номер_контура\"), ID_контура \"%s\".", contour.Id));
            return {};
        }
        xml::TNode element = AddNode(contours, "NewContour");
        element.SetAttribute("Definition", contour.Number);
        return element;
    }
    // What remains is an existing or deleted contour of an existing object, and it is identified
    // by its record number.
    const int record = NumberRecord(contour);
    if (record < 1) {
        ex_.Fail(FormatWith("Неправильный учетный номер контура \"%s\".\r\n"
                            "Номер контура, содержащийся в ЕГРН, указывается в поле \"Номер_контура\" "
                            "целым положительным числом, можно в скобках: 5(12).",
                            Label(contour)));
        return {};
    }
    // ExistContour or DeleteAllBorder, both carrying the record number; for "5(12)" that number is
    // "12".
    xml::TNode element = AddNode(contours, deleted ? "DeleteAllBorder" : "ExistContour");
    element.SetAttribute("NumberRecord", std::to_string(record));
    return element;
}

std::vector<TPointRow> TContourWriter::ReadPoints(const std::string& contourId, int ring)
{
    std::vector<TPointRow> points;
    // The points of one ring, picked by Nпол and sorted by Nn.
    mi_.Exec("Select * From %s Where ID_контура = %s and Nпол = %d Order By Nn Into %s NoSelect",
             {pointsTable_, TMapInfo::QuotedStr(contourId), std::int64_t(ring), std::string(kPoints)});
    TMapQuery query(mi_, kPoints);
    mi_.Fetch(kPoints, fdFirst);
    while (!mi_.EOT(kPoints)) {
        TPointRow point;
        point.Number = Trimmed(kPoints, "Номер_точки");
        // Mt is rounded to hundredths, and an Mt of zero counts as not given.
        point.Mt = mi_.RoundMIStr(mi_.Eval("%s.Mt", {std::string(kPoints)}).AsFloat, "0.01");
        if (point.Mt == "0.00") point.Mt.clear();
        if (part_) {
            point.Note = Trimmed(kPoints, "Примечание");
        } else {
            // Depth and height are rounded to tenths; WritePointUnit leaves out the values "0" and
            // "0.0".
            point.Depth = mi_.RoundMIStr(mi_.Eval("%s.Глубина", {std::string(kPoints)}).AsFloat, "0.1");
            point.Height = mi_.RoundMIStr(mi_.Eval("%s.Высота", {std::string(kPoints)}).AsFloat, "0.1");
        }
        const std::string obj = std::string(kPoints) + ".obj";
        point.X = mi_.RoundMIStr(mi_.CentroidY(obj), "0.01");
        point.Y = mi_.RoundMIStr(mi_.CentroidX(obj), "0.01");
        point.Method = Trimmed(kPoints, "Метод_измерений");
        points.push_back(std::move(point));
        mi_.Fetch(kPoints, fdNext);
    }
    return points;
}

std::vector<TContourWriter::TRing> TContourWriter::ReadRings(const TContourRow& contour, bool& circle)
{
    std::vector<TRing> rings;
    // Puts the contour's object in the map variable so that Str$ and ObjectInfo can be evaluated
    // on it.
    mi_.Exec("%s = %s.obj", {variable_, std::string(kContours)});
    const std::string kind = mi_.Eval("Str$(%s)", {variable_}).AsString;
    // A Point object stands for a circle: only the first point with Nпол 1 is kept, as its centre.
    circle = kind == "Point";
    if (circle) {
        TRing ring;
        auto points = ReadPoints(contour.Id, 1);
        if (!points.empty()) ring.Points.push_back(std::move(points.front()));
        rings.push_back(std::move(ring));
        return rings;
    }
    // The count answered by ObjectInfo sets how many rings are read; ring i takes the points whose
    // Nпол is i.
    const int count = mi_.ObjectInfo(variable_, 21).AsInteger;
    for (int i = 1; i <= count; ++i) {
        TRing ring;
        ring.Points = ReadPoints(contour.Id, i);
        // Region rings are closed, so their first point is written again at the end; polyline
        // rings are not.
        ring.Closed = kind == "Region";
        rings.push_back(std::move(ring));
    }
    return rings;
}

std::string TContourWriter::MethodCode(const std::string& method)
{
    // An empty method gives no code and runs no query.
    if (method.empty()) return {};
    const auto known = methods_.find(method);
    if (known != methods_.end()) return known->second;
    // Looks the text up by Content. A text with no row is cached as "", so the query runs only
    // once per distinct text.
    db::TDataset q(ex_.Ref(), "Select ID From dGeopointOpred Where Content = :Content", {{"Content", method}});
    std::string code = q.IsEmpty() ? std::string() : os::Trim(q.FieldByName("ID").AsString());
    methods_.emplace(method, code);
    return code;
}

bool TContourWriter::RadiusGiven(const std::string& radius, const TContourRow& contour)
{
    // A radius that is empty or zero counts as not given and raises no error.
    if (radius.empty() || radius == "0" || radius == "0.0" || radius == "0.00") return false;
    // A malformed radius fails the export and is left out.
    if (!IsRadius(radius)) {
        ex_.Fail("Неправильное значение радиуса \"" + radius + "\" контура \"" + Label(contour) +
                 "\".\r\nРадиус указывается в метрах, не более двух знаков после точки.");
        return false;
    }
    return true;
}

bool TContourWriter::CheckNumber(const TPointRow& point, const TContourRow& contour)
{
    // Callers ignore the answer: a point with a bad number is still written, and the failure is
    // recorded through ex_.Fail.
    if (IsPositiveInteger22(point.Number)) return true;
    ex_.Fail("Неправильный номер характерной точки \"" + point.Number + "\" контура \"" + Label(contour) +
             "\".\r\nНомер точки должен быть целым положительным числом.");
    return false;
}

void TContourWriter::WritePointUnit(xml::TNode spatialElement, const TPointRow& point, bool circle,
                                    const std::string& radius)
{
    // Mt is checked only while ex_.CheckOK still holds.
    if (ex_.CheckOK && !HasHundredths(point.Mt))
        ex_.Fail("Неправильное значение Mt - \"" + point.Mt + "\" для точки \"" + point.Number + "\".");
    xml::TNode unit = AddNode(spatialElement, "SpelementUnit");
    unit.SetAttribute("TypeUnit", circle ? "Окружность" : "Точка");
    // Numbered here, so the closing repeat of a ring gets a number of its own.
    unit.SetAttribute("SuNmb", std::to_string(suNmb_++));
    xml::TNode ordinate = AddNode(unit, "Ordinate");
    ordinate.SetAttribute("X", point.X);
    ordinate.SetAttribute("Y", point.Y);
    ordinate.SetAttribute("NumGeopoint", point.Number);
    if (!point.Mt.empty()) ordinate.SetAttribute("DeltaGeopoint", point.Mt);
    if (const std::string code = MethodCode(point.Method); !code.empty()) ordinate.SetAttribute("GeopointOpred", code);
    if (!formula_.empty()) ordinate.SetAttribute("Formula", formula_);
    // A part's points stop after the note: they get no R, H1 or H2.
    if (part_) {
        if (!point.Note.empty()) ordinate.SetAttribute("Note", point.Note);
        return;
    }
    if (circle && !radius.empty()) ordinate.SetAttribute("R", radius);
    auto given = [](const std::string& value) { return !value.empty() && value != "0" && value != "0.0"; };
    if (given(point.Depth)) ordinate.SetAttribute("H1", point.Depth);
    if (given(point.Height)) ordinate.SetAttribute("H2", point.Height);
}

void TContourWriter::WriteSpatialElements(xml::TNode entitySpatial, const TContourRow& contour,
                                          const std::vector<TRing>& rings, bool circle)
{
    // The position НЗ gives 2 and ПЗ gives 1, matched without regard to case; anything else gives
    // 0. The value is written on every SpatialElement of the contour.
    const std::string underground = os::SameText(contour.Position, "НЗ")   ? "2"
                                    : os::SameText(contour.Position, "ПЗ") ? "1"
                                                                           : "0";
    // A radius applies only to a circle, and RadiusGiven may fail the export here.
    const std::string radius = circle && RadiusGiven(contour.Radius, contour) ? contour.Radius : std::string();
    for (size_t i = 0; i < rings.size(); ++i) {
        const auto& points = rings[i].Points;
        // A ring without points fails the export, but the other rings of the contour are still
        // written.
        if (points.empty()) {
            ex_.Fail(FormatStr("Нет точек элемента %d контура \"%s\" в таблице %s.",
                               {std::int64_t(i + 1), Label(contour), pointsTable_}));
            continue;
        }
        // Every number of the ring is checked before its SpatialElement is added.
        for (const auto& point : points) CheckNumber(point, contour);
        xml::TNode element = AddNode(entitySpatial, "SpatialElement");
        element.SetAttribute("Underground", underground);
        for (const auto& point : points) WritePointUnit(element, point, circle, radius);
        // The closing repeat is always a Точка with no radius, even for a circle's object.
        if (rings[i].Closed) WritePointUnit(element, points.front(), false, {});
    }
}

void TContourWriter::WriteOldOrdinates(xml::TNode element, const TContourRow& contour,
                                       const std::vector<TRing>& rings, bool circle)
{
    // The same radius rule as for current geometry; each OldOrdinate gets R when one is given.
    const std::string radius = circle && RadiusGiven(contour.Radius, contour) ? contour.Radius : std::string();
    for (size_t i = 0; i < rings.size(); ++i) {
        const auto& points = rings[i].Points;
        if (points.empty()) {
            ex_.Fail(FormatStr("Нет точек элемента %d контура \"%s\" в таблице %s.",
                               {std::int64_t(i + 1), Label(contour), pointsTable_}));
            continue;
        }
        auto write = [&](const TPointRow& point) {
            xml::TNode old = AddNode(element, "OldOrdinate");
            old.SetAttribute("X", point.X);
            old.SetAttribute("Y", point.Y);
            old.SetAttribute("NumGeopoint", point.Number);
            if (!radius.empty()) old.SetAttribute("R", radius);
        };
        for (const auto& point : points) {
            CheckNumber(point, contour);
            write(point);
        }
        // Closes a region ring by repeating its first point.
        if (rings[i].Closed) write(points.front());
    }
}

bool TContourWriter::Write(xml::TNode owner, const std::string& selection, const std::string& pointsTable)
{
    pointsTable_ = pointsTable;
    // Read once per call from the current qOks row, when the row exists and has a Formula field.
    if (ex_.qOks.Active() && !ex_.qOks.Eof())
        if (db::TField* field = ex_.qOks.FindField("Formula")) formula_ = os::Trim(field->AsString());

    // Set to the selection's table before any coordinates are read, so the centroids are given in
    // that table's system.
    mi_.SetCoordSys("Table", selection);
    // Only polylines, regions and points with one of the three statuses are kept, sorted by status
    // and then by Nn.
    mi_.Exec("Select * From %s Where Str$(obj) in (\"Polyline\", \"Region\", \"Point\") and Тип_контура in(%s,%s,%s) "
             "Order By Тип_контура, Nn Into %s NoSelect",
             {selection, QuotedKind(TContourKind::ckFormed), QuotedKind(TContourKind::ckExisting),
              QuotedKind(TContourKind::ckDeleted), std::string(kContours)});
    TMapQuery contoursQuery(mi_, kContours);
    const int count = contoursQuery.Rows();
    // With no contours nothing is written; any map error is logged, and the answer is false.
    if (count == 0) {
        TakeMapError(ex_, {});
        return false;
    }

    // Held for the whole loop, because ReadRings assigns each contour's object to this variable.
    const TMIVariable variable(mi_);
    variable_ = variable.Name();
    xml::TNode contours;
    bool written = false;
    mi_.Fetch(kContours, fdFirst);
    while (!mi_.EOT(kContours)) {
        const TContourRow contour = ReadContour();
        const bool deleted = IsKind(contour.Status, TContourKind::ckDeleted);
        std::optional<std::string> csName;
        // A contour that is not deleted needs a coordinate system found in qCS. Without one the
        // export fails and the loop stops, leaving the remaining contours unwritten.
        if (!deleted) {
            csName = CoordSystemName(contour.CoordSystem);
            if (!csName) {
                ex_.Fail("Не выбрана система координат для объекта КС.");
                break;
            }
        }
        // A contour without points is left out; the rings are read once, for the count and for writing.
        bool circle = false;
        // Deleted contours are read as well and written as OldOrdinates below.
        const auto rings = ReadRings(contour, circle);
        const bool points =
            std::any_of(rings.begin(), rings.end(), [](const TRing& ring) { return !ring.Points.empty(); });
        if (points) {
            // A null node means ContourElement has already failed the export; this contour is
            // skipped and the loop goes on.
            if (xml::TNode element = ContourElement(owner, contours, count, contour)) {
                if (deleted) {
                    WriteOldOrdinates(element, contour, rings, circle);
                } else {
                    xml::TNode entitySpatial = AddNode(element, "EntitySpatial");
                    // The code is checked against kCsCode but written either way.
                    ex_.Check(contour.CoordSystem, kCsCode,
                              "Неправильный Код системы координат: \"%s\".\r\nЗайдите в окно редактирования "
                              "системы координат и внесите правильный код системы.\r\nКод должен быть вида: код "
                              "субъекта и номер зоны, разделенные точкой.");
                    entitySpatial.SetAttribute("CsCode", contour.CoordSystem);
                    entitySpatial.SetAttribute("Name", *csName);
                    WriteSpatialElements(entitySpatial, contour, rings, circle);
                }
                written = true;
            }
        }
        // Logs a map error under this contour's Id and clears the latch before the next row.
        TakeMapError(ex_, contour.Id);
        mi_.Fetch(kContours, fdNext);
    }
    TakeMapError(ex_, {});
    return written;
}

// --- special location ------------------------------------------------------------------------------

class TLocationWriter {
public:
    // `owner` is the car-parking-space element. SpecificLocation is made under it on the first
    // call to Location, so it appears only when a list has rows.
    TLocationWriter(TTPExport& ex, xml::TNode owner) : ex_(ex), mi_(ex.MI()), owner_(owner) {}

    void Write(std::int64_t distancesKey, std::int64_t marksOwner, const std::string& space);

private:
    xml::TNode Location()
    {
        if (!location_) location_ = AddNode(owner_, "SpecificLocation");
        return location_;
    }
    std::string Distance(const db::TField& field);
    bool PositiveNumber(const std::string& value, const std::string& message);
    void WriteMarkDistances(std::int64_t key, int ownerKind);
    void WritePointDistances(std::int64_t key, int ownerKind);
    // Answers whether the map holds marks of the owner.
    bool WriteMarks(std::int64_t owner);

    TTPExport& ex_;
    TMapInfo& mi_;
    xml::TNode owner_;
    xml::TNode location_;
    // Set when the matching table had rows for the key; Write reads them for the checks that a new
    // space needs.
    bool markDistances_ = false;
    bool pointDistances_ = false;
};

std::string TLocationWriter::Distance(const db::TField& field)
{
    // A null distance becomes "" and fails. A rounded "0.00", for example from 0.004, fails as
    // well. The value is returned even when it fails.
    const std::string value = field.IsNull() ? std::string() : mi_.RoundMIStr(field.AsFloat(), "0.01");
    if (value == "0.00" || !IsDistance(value))
        ex_.Fail("Неправильное значение расстояния: \"" + value +
                 "\".\r\nРасстояние указывается в метрах, не менее 0.01.");
    return value;
}

bool TLocationWriter::PositiveNumber(const std::string& value, const std::string& message)
{
    if (IsPositiveInteger22(value)) return true;
    ex_.Fail(FormatWith(message, value));
    return false;
}

void TLocationWriter::WriteMarkDistances(std::int64_t key, int ownerKind)
{
    // Rows for the key and owner kind, sorted by Nn and then ID; with none, nothing is written and
    // the flag stays false.
    db::TDataset qSM(ex_.Prj(),
                     "Select * From SpecificMarkDistances Where OKS_ID = :OKS_ID and Owner_Kind = :Owner_Kind "
                     "Order By Nn, ID",
                     {{"OKS_ID", key}, {"Owner_Kind", ownerKind}});
    if (qSM.IsEmpty()) return;
    markDistances_ = true;
    xml::TNode list = AddNode(Location(), "SpecificMarkDistances");
    for (qSM.First(); !qSM.Eof(); qSM.Next()) {
        xml::TNode row = AddNode(list, "SpecificMarkDistance");
        const std::string mark = Trimmed(qSM.FieldByName("NumberMark"));
        // An empty mark number fails the export, yet the row is still written with empty text.
        if (mark.empty())
            ex_.Fail("Номер специальной метки не указан.\r\nНомер метки указывается в поле \"Номер_контура\".");
        else
            PositiveNumber(mark, "Неправильный номер специальной метки: \"%s\".");
        AddText(row, "NumberMark", mark);
        const std::string point = Trimmed(qSM.FieldByName("NumberPoint"));
        if (point.empty())
            ex_.Fail("Номер характерной точки границы машино-места не указан.");
        else
            PositiveNumber(point, "Неправильный номер характерной точки границы машино-места: \"%s\".");
        AddText(row, "NumberPoint", point);
        AddText(row, "Distance", Distance(qSM.FieldByName("Distance")));
    }
}

void TLocationWriter::WritePointDistances(std::int64_t key, int ownerKind)
{
    db::TDataset qCP(ex_.Prj(),
                     "Select * From CharacterPointDistances Where OKS_ID = :OKS_ID and Owner_Kind = :Owner_Kind "
                     "Order By Nn, ID",
                     {{"OKS_ID", key}, {"Owner_Kind", ownerKind}});
    if (qCP.IsEmpty()) return;
    pointDistances_ = true;
    xml::TNode list = AddNode(Location(), "CharacterPointDistances");
    for (qCP.First(); !qCP.Eof(); qCP.Next()) {
        xml::TNode row = AddNode(list, "CharacterPointDistance");
        const std::string first = Trimmed(qCP.FieldByName("NumberPoint1"));
        const std::string second = Trimmed(qCP.FieldByName("NumberPoint2"));
        // Both point numbers go through the same check; an empty number fails through it rather
        // than through a message of its own.
        PositiveNumber(first, "Неправильный номер характерной точки границы машино-места: \"%s\".");
        PositiveNumber(second, "Неправильный номер характерной точки границы машино-места: \"%s\".");
        AddText(row, "NumberPoint1", first);
        AddText(row, "NumberPoint2", second);
        AddText(row, "Distance", Distance(qCP.FieldByName("Distance")));
    }
}

bool TLocationWriter::WriteMarks(std::int64_t owner)
{
    mi_.SetCoordSys("Table", std::string(kMarksTable));
    // The marks of the owner: Номер_ОН equal to the owner, Тип_ОН "МЕТ" and the three statuses,
    // sorted by number and then by Nn.
    mi_.Exec("Select * From %s Where Номер_ОН=%d and Тип_ОН=%s and Тип_контура in(%s, %s, %s) "
             "Order By Номер_контура, Nn Into %s NoSelect",
             {std::string(kMarksTable), owner, TMapInfo::QuotedStr("МЕТ"), QuotedKind(TContourKind::ckFormed),
              QuotedKind(TContourKind::ckExisting), QuotedKind(TContourKind::ckDeleted), std::string(kMarks)});
    TMapQuery marks(mi_, kMarks);
    // With no marks the answer is false, and this call creates no SpecificLocation.
    if (marks.Rows() <= 0) {
        TakeMapError(ex_, std::to_string(owner));
        return false;
    }
    auto column = [&](const char* name) {
        return os::Trim(mi_.Eval("%s.%s", {std::string(kMarks), std::string(name)}).AsString);
    };
    // Created before the loop, which runs at least once because the query has rows.
    xml::TNode location = AddNode(Location(), "SpecificMarksLocation");
    xml::TNode list;
    std::string formula;
    if (ex_.qOks.Active() && !ex_.qOks.Eof())
        if (db::TField* field = ex_.qOks.FindField("Formula")) formula = os::Trim(field->AsString());
    mi_.Fetch(kMarks, fdFirst);
    bool first = true;
    while (!mi_.EOT(kMarks)) {
        // The first mark's coordinate system is written for every mark; Name is added only when
        // qCS holds that code.
        if (first) {
            const std::string cs = column("Система_координат");
            ex_.Check(cs, kCsCode,
                      "Неправильный код системы координат специальной метки: \"%s\".\r\n\r\nФормат: код субъекта и "
                      "номер зоны, разделенные точкой.");
            location.SetAttribute("CsCode", cs);
            if (ex_.qCS.Active() && !cs.empty() && ex_.qCS.Locate("ID", db::TValue(cs)))
                location.SetAttribute("Name", os::Trim(ex_.qCS.FieldByName("Content").AsString()));
            list = AddNode(location, "SpecificMarks");
            first = false;
        }
        const std::string number = column("Номер_контура");
        PositiveNumber(number, "Неправильный номер специальной метки: \"%s\".\r\nНомер метки указывается в поле "
                               "\"Номер_контура\" целым положительным числом.");
        const std::string obj = std::string(kMarks) + ".obj";
        xml::TNode mark = AddNode(list, "SpecificMark");
        mark.SetAttribute("TypeUnit", "Точка");
        xml::TNode ordinate = AddNode(mark, "MarkOrdinate");
        ordinate.SetAttribute("X", mi_.RoundMIStr(mi_.CentroidY(obj), "0.01"));
        ordinate.SetAttribute("Y", mi_.RoundMIStr(mi_.CentroidX(obj), "0.01"));
        ordinate.SetAttribute("Number", number);
        // Unlike the contour points, DeltaGeopoint is always written here, even as "0.00".
        ordinate.SetAttribute("DeltaGeopoint",
                              mi_.RoundMIStr(mi_.Eval("%s.Mt", {std::string(kMarks)}).AsFloat, "0.01"));
        ordinate.SetAttribute("PointPref", "");
        if (!formula.empty()) ordinate.SetAttribute("Formula", formula);
        mi_.Fetch(kMarks, fdNext);
    }
    TakeMapError(ex_, std::to_string(owner));
    return true;
}

void TLocationWriter::Write(std::int64_t distancesKey, std::int64_t marksOwner, const std::string& space)
{
    // With a marks owner above zero, the distances use Owner_Kind 1 and the marks are looked up by
    // that owner. Otherwise Owner_Kind is 0, and the marks are looked up by the distances key:
    // marksOwner 0 with key 42 gives Owner_Kind 0 and Номер_ОН 42.
    const int ownerKind = marksOwner > 0 ? 1 : 0;
    const std::int64_t marksNumber = marksOwner > 0 ? marksOwner : distancesKey;
    WriteMarkDistances(distancesKey, ownerKind);
    WritePointDistances(distancesKey, ownerKind);
    const bool marks = WriteMarks(marksNumber);
    // A new car-parking space that describes its location describes it by both lists of distances
    // and by its marks; distances measured from marks need the marks whatever the space.
    const bool isNew = owner_.LocalName() != "ExistCarParkingSpace";
    // When no list and no mark was written, no check is made.
    if (!location_) return;
    if (isNew) {
        if (!markDistances_)
            ex_.Fail("Не указаны расстояния от специальных меток до характерных точек границы машино-места.");
        if (!pointDistances_)
            ex_.Fail("Не указаны расстояния между характерными точками границы машино-места.");
    }
    // Marks are required for a new space, or for any space whose distances are measured from
    // marks.
    if (!marks && (isNew || markDistances_))
        ex_.Fail("Не найдены на карте специальные метки машино-места " + space + " (Тип_ОН \"МЕТ\", Номер_ОН = " +
                 std::to_string(marksNumber) + ").");
}

} // namespace

bool WriteContours(TTPExport& ex, xml::TNode owner, const std::string& selection, const std::string& pointsTable,
                   bool part)
{
    // Uses the export's TPAss as the work.
    return WriteContours(ex, owner, selection, pointsTable, part, ex.TPAss);
}

bool WriteContours(TTPExport& ex, xml::TNode owner, const std::string& selection, const std::string& pointsTable,
                   bool part, int work)
{
    ex.Log("xml_EntitySpatial Begin");
    // A new writer for each call, so SuNmb numbering and the method cache start afresh for every
    // owner.
    TContourWriter writer(ex, part, work);
    const bool written = writer.Write(owner, selection, pointsTable);
    ex.Log("xml_EntitySpatial End");
    return written;
}

void WriteSpecificLocation(TTPExport& ex, xml::TNode owner, std::int64_t distancesKey, std::int64_t marksOwner,
                           const std::string& space)
{
    // Builds the special location of one car-parking space under `owner`.
    TLocationWriter writer(ex, owner);
    writer.Write(distancesKey, marksOwner, space);
}

} // namespace vardel::tpxml
