/*
 * Converts the spatial elements of a registry XML document into map objects. ReadPoligons sorts
 * each element's ordinates into a point, line or ring. ImportGeometry writes them as a MIF/MID
 * text pair in a scratch folder, has the map application import the pair into the tmp_mif table,
 * and copies each row's object into a fresh object variable. NamesOf gives, per schema family, the
 * paths and TPlace locations that Read uses to take X, Y and point details from an ordinate. When
 * a point table is requested, TPointRegistry inserts every ordinate there as a point while the MIF
 * text is built. The scratch names q_tmp and tmp_mif are shared with CloseScratch, which frees
 * them after a failure.
 */
#include "import/u_geometry.h"

#include "common/u_format.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>

namespace vardel {

namespace {

// Style of the points TPointRegistry creates in the point table; the imported point objects take
// request.Symbol instead.
constexpr const char* kPointStyle = "Symbol(41,0,6,\"MapInfo Cartographic\",0,0)";

// What holds one value of an ordinate.
enum class TValueAt {
    vaOrdinate,   // an attribute of the ordinate
    vaChild,      // a child element of the ordinate
    vaUnit,       // an attribute of the unit that encloses the ordinate (SpelementUnit, Spelement_Unit)
};

// Where a family keeps one value of an ordinate.
struct TPlace {
    const char* Name = nullptr;   // nullptr: the document has no such value
    TValueAt At = TValueAt::vaOrdinate;
};

// SpatialElements is an XPath relative to the element given to ReadPoligons, and Ordinates is
// relative to one spatial element; an empty TPlace makes Read answer nullopt.
struct TFamilyNames {
    std::string SpatialElements;
    std::string Ordinates;
    TPlace X, Y, YFallback, Traversal, BoundaryPoint, Precision, Fixing;
};

// Throws on a null format. The U family fills the four point-detail places only when PointDetails
// is set, so without it numbers read as "" and precision as 0. The E family reads Y from "_y" when
// "y" is absent, and reads the fixing only with PointFixing.
TFamilyNames NamesOf(const TExtractFormat* format)
{
    if (!format) throw TError("Не указан вид документа для чтения геометрии.");
    // Takes both the Ordinate and the NewOrdinate children of each unit in one XPath union.
    const auto unitOrdinates = [](const char* unit) {
        return std::string("*[local-name()=\"") + unit + "\"]/*[local-name()=\"Ordinate\"] | *[local-name()=\"" + unit +
               "\"]/*[local-name()=\"NewOrdinate\"]";
    };
    switch (format->Schema) {
    case TSchemaFamily::sfU: {
        const bool full = format->PointDetails;
        // The traversal number stands on the unit, not on its ordinate: the registry writes it there.
        return {"./*[local-name()=\"Entity_Spatial\"]/*[local-name()=\"Spatial_Element\"]",
                unitOrdinates("Spelement_Unit"),
                {"X"},
                {"Y"},
                {},
                full ? TPlace {"Su_Nmb", TValueAt::vaUnit} : TPlace {},
                full ? TPlace {"Num_Geopoint"} : TPlace {},
                full ? TPlace {"Delta_Geopoint"} : TPlace {},
                full ? TPlace {"Geopoint_Zacrep"} : TPlace {}};
    }
    case TSchemaFamily::sfC:
        return {"./*[local-name()=\"EntitySpatial\"]/*[local-name()=\"SpatialElement\"]",
                unitOrdinates("SpelementUnit"),
                {"X"},
                {"Y"},
                {},
                {"SuNmb", TValueAt::vaUnit},
                {"NumGeopoint"},
                {"DeltaGeopoint"},
                {"GeopointZacrep"}};
    case TSchemaFamily::sfE:
        return {".//entity_spatial/spatials_elements/spatial_element",
                "ordinates/ordinate",
                {"x", TValueAt::vaChild},
                {"y", TValueAt::vaChild},
                {"_y", TValueAt::vaChild},
                {"ord_nmb", TValueAt::vaChild},
                {"num_geopoint", TValueAt::vaChild},
                {"delta_geopoint", TValueAt::vaChild},
                format->PointFixing ? TPlace {"geopoint_zacrep", TValueAt::vaChild} : TPlace {}};
    }
    // Reached only for a schema value the switch does not list; every path and place is then
    // empty.
    return {};
}

// Answers nullopt when the place has no name, when a unit place finds no parent, or when a child
// place finds no child; an absent attribute is left to Attribute's own answer.
std::optional<std::string> Read(const xml::TNode& ordinate, const TPlace& place)
{
    if (!place.Name) return std::nullopt;
    switch (place.At) {
    case TValueAt::vaOrdinate: return ordinate.Attribute(place.Name);
    case TValueAt::vaUnit: {
        const xml::TNode unit = ordinate.Parent();
        if (!unit) return std::nullopt;
        return unit.Attribute(place.Name);
    }
    case TValueAt::vaChild: {
        const xml::TNode child = ordinate.SelectSingleNode(place.Name);
        if (!child) return std::nullopt;
        return child.Text();
    }
    }
    return std::nullopt;
}

// A number of the document: parsed, so that only a number ever reaches a statement.
double Number(const std::optional<std::string>& text, const char* what)
{
    // Missing text is read as "" and fails the parse like any other non-number, so an absent X or
    // Y throws with the label passed in `what`; blanks around the number are trimmed first.
    const auto value = os::ParseNumber<double>(os::Trim(text.value_or("")));
    if (!value) throw TError(std::string("Неверное значение ") + what + ": \"" + text.value_or("") + "\"");
    return *value;
}

// XText and YText keep the raw document text; MapX and MapY are the parsed values in map order,
// after the optional swap.
struct TOrdinate {
    std::string XText, YText;   // as the document writes them (for the ring test)
    double MapX = 0, MapY = 0;
};

// Y falls back to YFallback only when the Y place yields nothing. With swap set, the map's X is
// the document's Y: X=6100.5, Y=2300.25 gives MapX 2300.25 and MapY 6100.5. A value that does not
// parse throws through Number.
TOrdinate ReadOrdinate(const xml::TNode& node, const TFamilyNames& names, bool swap)
{
    TOrdinate ordinate;
    ordinate.XText = Read(node, names.X).value_or("");
    auto y = Read(node, names.Y);
    if (!y) y = Read(node, names.YFallback);
    ordinate.YText = y.value_or("");
    const double x = Number(ordinate.XText, "X");
    const double yValue = Number(ordinate.YText, "Y");
    ordinate.MapX = swap ? yValue : x;
    ordinate.MapY = swap ? x : yValue;
    return ordinate;
}

// The columns of the point table that receive a point, found once per call.
struct TPointColumns {
    std::string Number, Status, Binding, Fixing;
    bool Mt = false, X = false, Y = false;
};

// Each text column is the table's own spelling of the first candidate FindColumn finds; a non-zero
// answer counts as found and is the index ColumnInfo is asked about. A missing column gives "",
// which Insert then skips. Mt, X and Y only record presence, because Insert writes them under
// those names.
TPointColumns PointColumns(TMapInfo& mi, const std::string& table)
{
    const auto column = [&](std::initializer_list<const char*> candidates) {
        for (const char* name : candidates)
            if (const int at = mi.FindColumn(table, name, false))
                return mi.ColumnInfo(table, std::int64_t(at), 1).AsString;
        return std::string();
    };
    TPointColumns columns;
    columns.Number = column({"Номер", "Номер_точки"});
    columns.Status = column({"Статус", "Статус_точки"});
    columns.Binding = column({"Привязка"});
    columns.Fixing = column({"Закрепление"});
    columns.Mt = mi.FindColumn(table, "Mt", false) > 0;
    columns.X = mi.FindColumn(table, "X", false) > 0;
    columns.Y = mi.FindColumn(table, "Y", false) > 0;
    return columns;
}

// counter and lastPrecision are the caller's variables, held by reference, so running numbers and
// the last precision carry over from one ImportGeometry call to the next. lastRunning_ lives only
// as long as this registry, which is one call.
class TPointRegistry {
public:
    TPointRegistry(TMapInfo& mi, const TGeometryRequest& request, const TFamilyNames& names,
                   const std::string& pointVar, int& counter, double& lastPrecision)
        : mi_(mi), request_(request), names_(names), pointVar_(pointVar), counter_(counter),
          lastPrecision_(lastPrecision), columns_(PointColumns(mi, request.PointTable))
    {
    }

    // Creates the point in the shared object variable first, because the duplicate query tests
    // intersection with that variable. The number comes from the traversal or boundary-point
    // place, or, for running numbering, from the last running number this registry gave out.
    // Precision is 0 when its place is absent and throws when the place is present but not a
    // number.
    void Register(const xml::TNode& node, const TOrdinate& ordinate)
    {
        const std::string& table = request_.PointTable;
        mi_.CreatePoint(iiVariable, pointVar_, ordinate.MapX, ordinate.MapY, kPointStyle);
        std::string number;
        if (request_.Numbering == pnTraversal) number = Read(node, names_.Traversal).value_or("");
        if (request_.Numbering == pnBoundaryPoint) number = Read(node, names_.BoundaryPoint).value_or("");
        if (request_.Numbering == pnRunning) number = lastRunning_;
        const auto precisionText = Read(node, names_.Precision);
        const double precision = precisionText ? Number(precisionText, "точности") : 0;
        // Set before the duplicate test, so an ordinate already in the table still updates the
        // caller's last precision.
        lastPrecision_ = precision;
        const std::string fixing = Read(node, names_.Fixing).value_or("");

        // The point-table rows under the new point go to q_tmp; a point with none of them is new.
        mi_.Exec("Select * From %s Where obj intersects %s Into %s NoSelect", {table, pointVar_, std::string("q_tmp")});
        bool isNew = mi_.TableInfo(std::string("q_tmp"), 8).AsInteger == 0;
        // With running numbering, an existing point counts as registered only when its Номер
        // equals the last running number; otherwise a new row is added with the next number.
        if (!isNew && request_.Numbering == pnRunning) {
            mi_.Fetch("q_tmp", fdFirst);
            isNew = mi_.Eval("%s.%s", {std::string("q_tmp"), std::string("Номер")}).AsString != number;
        }
        if (isNew) {
            if (request_.Numbering == pnRunning) {
                // The counter is pre-incremented, so a caller starting from 0 numbers its first
                // point 1.
                number = std::to_string(++counter_);
                lastRunning_ = number;
            }
            Insert(number, precision, fixing, ordinate);
        }
        // q_tmp is closed on every path that reaches this line, so the next ordinate can reuse the
        // name. A statement that failed above is reported only here, through the map application's
        // latch.
        mi_.CloseTable("q_tmp", ctRollback);
        if (!mi_.IsSuccess) throw TError(mi_.ErrorStr);
    }

private:
    // The text columns are quoted and the numbers formatted; Obj takes the point variable's name,
    // so the row gets the object created in Register.
    void Insert(const std::string& number, double precision, const std::string& fixing, const TOrdinate& ordinate)
    {
        std::vector<std::string> fields, values;
        const auto add = [&](const std::string& field, std::string value) {
            if (field.empty()) return;
            fields.push_back(field);
            values.push_back(std::move(value));
        };
        add(columns_.Number, TMapInfo::QuotedStr(number));
        add(columns_.Status, TMapInfo::QuotedStr("учтен"));
        add(columns_.Binding, TMapInfo::QuotedStr("опред"));
        add(columns_.Fixing, TMapInfo::QuotedStr(fixing));
        if (columns_.Mt) add("Mt", FormatGeneral(precision));
        if (columns_.X) add("X", FormatGeneral(ordinate.MapX));
        if (columns_.Y) add("Y", FormatGeneral(ordinate.MapY));
        add("Obj", pointVar_);
        mi_.Insert(request_.PointTable, fields, values);
    }

    TMapInfo& mi_;
    const TGeometryRequest& request_;
    const TFamilyNames& names_;
    const std::string& pointVar_;
    int& counter_;
    double& lastPrecision_;
    TPointColumns columns_;
    std::string lastRunning_;
};

// The pair in map order, as one MIF coordinate line.
std::string Coordinates(const TOrdinate& ordinate)
{
    return FormatStr("%f %f", {ordinate.MapX, ordinate.MapY});
}

// A scratch file of the private folder: lives for one call, so it is written without a flush to disk.
void WriteScratch(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) throw TError("Не удается записать файл \"" + path.string() + "\"");
}

} // namespace

// Each spatial element yields one TPoligon even when it has no ordinates (pkEmpty). The ring test
// compares the raw X and Y text of the first and last ordinates, so "100.0" and "100" count as
// different and make a line.
TPoligons ReadPoligons(xml::TNode element, const TGeometryRequest& request)
{
    const TFamilyNames names = NamesOf(request.Format);
    TPoligons poligons;
    const xml::TNodeList elements =
        request.IsSpatialElement ? xml::TNodeList {element} : element.SelectNodes(names.SpatialElements);
    for (const xml::TNode& spatial : elements) {
        TPoligon poligon;
        poligon.Pnts = spatial.SelectNodes(names.Ordinates);
        if (poligon.Pnts.size() == 1) poligon.PolType = TPoligonKind::pkPoint;
        if (poligon.Pnts.size() > 1) {
            const TPlace y = names.Y;
            const auto text = [&](const xml::TNode& node, const TPlace& place) {
                return Read(node, place).value_or("");
            };
            const bool closed = text(poligon.Pnts.front(), names.X) == text(poligon.Pnts.back(), names.X) &&
                                text(poligon.Pnts.front(), y) == text(poligon.Pnts.back(), y);
            poligon.PolType = closed ? TPoligonKind::pkRing : TPoligonKind::pkLine;
        }
        poligons.push_back(std::move(poligon));
    }
    return poligons;
}

namespace {

// The scratch tables of a conversion that stopped half-way are closed, so that the next one finds
// their names free; the latch keeps the failure.
void CloseScratch(TMapInfo& mi)
{
    // The latch is cleared so the close and the drop run as fresh statements, then restored so the
    // caller still sees the first failure and its reason.
    const bool failed = !mi.IsSuccess;
    const std::string reason = mi.ErrorStr;
    mi.ErrorState(false, "");
    if (mi.FindTable("q_tmp")) mi.CloseTable("q_tmp", ctRollback);
    if (mi.FindTable("tmp_mif")) mi.DropTable("tmp_mif");
    if (failed) mi.ErrorState(true, reason);
}

} // namespace

// Answers grNothing for a null element or one without ordinates, grFailed with a reason after
// CloseScratch, and grBuilt otherwise. Variable names are appended to `objects` as they are made,
// so a failure can leave some there for the caller to release.
TGeometryResult ImportGeometry(TMapInfo& mi, xml::TNode element, const TGeometryRequest& request,
                               std::vector<std::string>& objects, int& counter, double& lastPrecision,
                               std::string* failure)
{
    if (!element) return grNothing;
    // Every failure path goes through here, so the scratch tables are freed before the answer.
    const auto failed = [&](const std::string& reason) {
        if (failure) *failure = reason;
        CloseScratch(mi);
        return grFailed;
    };
    try {
        // One object variable is shared by all the points the registry creates; an empty name
        // means the map application could not make it.
        const TMIVariable point(mi);
        if (point.Name().empty()) return failed(mi.ErrorStr);
        const TFamilyNames names = NamesOf(request.Format);
        TPoligons poligons = ReadPoligons(element, request);
        // Empty elements are dropped before grouping, so they neither become objects nor break the
        // all-of-one-kind test.
        std::erase_if(poligons, [](const TPoligon& p) { return p.PolType == TPoligonKind::pkEmpty; });
        if (poligons.empty()) return grNothing;

        // Lines, or rings, all of one kind make one object of several sections.
        const bool together = poligons.front().PolType != TPoligonKind::pkPoint &&
                              std::all_of(poligons.begin(), poligons.end(),
                                          [&](const TPoligon& p) { return p.PolType == poligons.front().PolType; });
        std::optional<TPointRegistry> registry;
        if (!request.PointTable.empty()) registry.emplace(mi, request, names, point.Name(), counter, lastPrecision);

        // The MIF header carries the target's coordinate system, so the import converts into it.
        // The single ID column gets "0" in the MID text for each object.
        std::string mif = "Version 300\r\nCharset \"WindowsCyrillic\"\r\nDelimiter \",\"\r\n" + request.CoordSys +
                          "\r\nColumns 1\r\n  ID Integer\r\nData\r\n";
        std::string mid;
        for (size_t i = 0; i < poligons.size(); ++i) {
            const TPoligon& poligon = poligons[i];
            // For a grouped object only the first element writes the header and only the last
            // writes the style, while each element writes its own count line.
            const bool starts = !together || i == 0;
            const bool ends = !together || i + 1 == poligons.size();
            const int sections = together ? static_cast<int>(poligons.size()) : 1;
            if (starts) {
                if (poligon.PolType == TPoligonKind::pkRing)
                    mif += FormatStr("Region %d\r\n", {std::int64_t(sections)});
                else if (poligon.PolType == TPoligonKind::pkLine)
                    mif += FormatStr("Pline Multiple %d\r\n", {std::int64_t(sections)});
                else mif += "Point ";
                mid += "0\r\n";
            }
            // A ring's count includes its closing ordinate. A point has no count line: its
            // coordinates follow "Point " on the same line.
            if (poligon.PolType != TPoligonKind::pkPoint) mif += "  " + std::to_string(poligon.Pnts.size()) + "\r\n";
            for (size_t n = 0; n < poligon.Pnts.size(); ++n) {
                try {
                    const TOrdinate ordinate = ReadOrdinate(poligon.Pnts[n], names, request.SwapXY);
                    mif += Coordinates(ordinate) + "\r\n";
                    // The closing ordinate of a ring is its first point again: registered once.
                    const bool closing = poligon.PolType == TPoligonKind::pkRing && n + 1 == poligon.Pnts.size();
                    if (registry && !closing) registry->Register(poligon.Pnts[n], ordinate);
                } catch (const std::exception& e) {
                    // Positions are 1-based, so the second point of the first element reads
                    // "элемент 1, точка 2". Any exception from reading or registering ends the
                    // whole call.
                    return failed("элемент " + std::to_string(i + 1) + ", точка " + std::to_string(n + 1) + ": " +
                                  e.what());
                }
            }
            if (ends) {
                if (poligon.PolType == TPoligonKind::pkPoint) mif += "    " + request.Symbol + "\r\n";
                else if (poligon.PolType == TPoligonKind::pkLine) mif += "    " + request.Pen + "\r\n";
                else mif += "    " + request.Pen + " " + request.Brush + "\r\n";
            }
        }

        // Without a caller's folder, a temporary one is made for this call; it lives only until
        // `own` leaves the try block.
        std::optional<os::TTempFolder> own;
        const std::filesystem::path folder =
            request.Scratch.empty() ? own.emplace("vardel-mif").Path() : request.Scratch;
        const auto mifFile = folder / "tmp.mif";
        const auto midFile = folder / "tmp.mid";
        // The MIF text goes through os::ToAnsi to match its Charset line; the MID holds only
        // digits and line breaks.
        WriteScratch(mifFile, os::ToAnsi(mif));
        WriteScratch(midFile, mid);
        mi.ImportMIF(mifFile.string(), (folder / "tmp_mif.tab").string(), true);
        // Removal errors go to ec and are ignored, because the import has already read the files.
        std::error_code ec;
        std::filesystem::remove(mifFile, ec);
        std::filesystem::remove(midFile, ec);
        mi.Fetch("tmp_mif", fdFirst);
        // Each tmp_mif row's object is copied into a newly dimensioned variable. An empty Dim
        // answer or a failed statement ends the loop, and the latch is checked after the drop.
        while (mi.IsSuccess && !mi.EOT("tmp_mif")) {
            const std::string object = mi.Dim("Object");
            if (object.empty()) break;
            mi.Exec("%s = %s.obj", {object, std::string("tmp_mif")});
            objects.push_back(object);
            mi.Fetch("tmp_mif", fdNext);
        }
        mi.DropTable("tmp_mif");
        if (!mi.IsSuccess) return failed(mi.ErrorStr);
        return grBuilt;
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

} // namespace vardel
