/*
 * Turns a survey catalogue into map contours of an owner. ReadCatalogueFile picks a reader by
 * extension: MIF and DXF go through the map engine's import into a scratch table, and anything
 * else is parsed as text. LoadContours and LoadMarks first check every point against the target
 * table's bounds. WriteTables then deletes the owner's old rows and inserts the new regions and
 * points, committing every table together or rolling all of them back with one TError.
 * ObjectContourLoad fills a TContourLoad from the project database.
 */
#include "derived/u_contourload.h"

#include "common/u_format.h"
#include "common/u_maptables.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"

#include <filesystem>
#include <functional>
#include <map>

namespace vardel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kContoursTable = kMapObjects;
constexpr const char* kPointsTable = kMapObjectPoints;

// The tables a load writes: the contours of objects and premises, or those of parts.
struct TLoadTables {
    const char* Contours;
    const char* Points;
    const char* OwnerColumn;
    const char* KindColumn;
    const char* IdPrefix;   // parts' contour identifiers are told apart from objects' ones
};
constexpr TLoadTables kObjectTables {kContoursTable, kPointsTable, "Номер_ОН", "Тип_ОН", ""};
constexpr TLoadTables kPartTables {kMapParts, kMapPartPoints, "Номер_части", "Тип_части", "Ч"};

// Parts write to their own tables and columns, and their contour IDs get a "Ч" prefix.
const TLoadTables& TablesOf(const TContourLoad& load) { return load.Part ? kPartTables : kObjectTables; }

std::string Q(const std::string& text) { return TMapInfo::QuotedStr(text); }

// The text of a file in UTF-8: as it is when it is UTF-8, else read in the ANSI code page.
std::string TextOf(const std::string& file)
{
    const std::string bytes = os::ReadFile(file);
    try {
        // Used only as a UTF-8 check: if the conversion throws TError, the bytes are decoded with
        // FromAnsi instead.
        os::Convert(bytes, "UTF-8", "UTF-8");
        return bytes;
    } catch (const TError&) {
        return os::FromAnsi(bytes);
    }
}

// The kinds of files the engine imports: an exchange file (MIF/MID) in the system it names, a drawing
// (DXF) in the system of the contours table.
enum class TImportKind { ikExchange, ikDrawing };

// A file through the engine's import into a table of a scratch folder; each region a contour.
TCatalogue ReadExchangeFile(TMapInfo& mi, const std::string& file, TImportKind kind)
{
    // The scratch folder lives until return; the imported table is closed before that.
    const os::TTempFolder scratch("vardel-catalogue");
    const std::string alias = "q_catalogue";
    const std::string table = (scratch.Path() / (alias + ".tab")).string();
    if (kind == TImportKind::ikDrawing) mi.ImportDXF(file, table, true, kContoursTable);
    else mi.ImportMIF(file, table, true);
    mi.OpenTable(table, 0, alias);
    // An import or open failure is reported with the engine's text, and the error state is reset
    // so later statements run.
    if (!mi.IsSuccess) {
        const std::string error = mi.ErrorStr;
        mi.ErrorState(false, "");
        throw TError(FormatStr("Файл \"%s\" не прочитан: %s", {file, error}));
    }
    TCatalogue catalogue;
    catalogue.File = file;
    // Keyed by (north, east) across every row and ring, so a node met again keeps the number first
    // given. If (100, 200) is node 1 of one region, it is 1 in the next region too.
    std::map<std::pair<double, double>, std::int64_t> numbers;
    const TMIVariable object(mi);
    // the nodes as the contours table will hold them, whatever system the file is in
    mi.SetCoordSys("Table", std::string(kContoursTable));
    int row = 0;
    mi.Fetch(alias, fdFirst);
    while (mi.IsSuccess && !mi.EOT(alias)) {
        ++row;
        mi.Exec("%s = %s.obj", {object.Name(), alias});
        if (mi.Eval("Str$(%s)", {object.Name()}).AsString == "Region") {
            TCatalogueContour contour;
            // The code reads the value it calls polygons from ObjectInfo 21 and the node count of
            // polygon k from 21 + k. Polygon 1 becomes the outer ring.
            const int polygons = mi.ObjectInfo(object.Name(), 21).AsInteger;
            for (int k = 1; k <= polygons; ++k) {
                std::vector<TCataloguePoint> ring;
                const int nodes = mi.ObjectInfo(object.Name(), 21 + k).AsInteger;
                for (int i = 1; i <= nodes; ++i) {
                    const double east = mi.ObjectNodeX(object.Name(), k, i);
                    const double north = mi.ObjectNodeY(object.Name(), k, i);
                    // The engine repeats the first node at the end; stopping there keeps rings
                    // unclosed, as the text reader does. Map x is east and y is north, so X takes
                    // north.
                    if (!ring.empty() && ring.front().X == north && ring.front().Y == east) break;
                    const auto [at, added] =
                        numbers.emplace(std::make_pair(north, east), std::int64_t(numbers.size() + 1));
                    // The point's name is its number, and its line is the table row, so refusals
                    // name the imported object.
                    ring.push_back({std::to_string(at->second), at->second, north, east, row});
                }
                CheckCatalogueRing(ring, file);
                contour.Rings.push_back(std::move(ring));
            }
            catalogue.Contours.push_back(std::move(contour));
        }
        mi.Fetch(alias, fdNext);
    }
    const bool success = mi.IsSuccess;
    const std::string error = mi.ErrorStr;
    // The state is saved and reset before CloseTable so the close still runs after a failed fetch.
    mi.ErrorState(false, "");
    mi.CloseTable(alias, ctRollback);
    if (!success) throw TError(FormatStr("Файл \"%s\" не прочитан: %s", {file, error}));
    if (catalogue.Contours.empty()) RefuseCatalogue(file, 1, "в файле нет ни одного полигона.");
    return catalogue;
}

// The bounds of the table's coordinate system: a point outside them cannot be stored.
struct TBounds {
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

TBounds TableBounds(TMapInfo& mi, const std::string& table)
{
    // The four values fill MinX, MinY, MaxX, MaxY in that order, in the table's map axes.
    return {mi.TableInfo(table, 25).AsFloat, mi.TableInfo(table, 26).AsFloat, mi.TableInfo(table, 27).AsFloat,
            mi.TableInfo(table, 28).AsFloat};
}

void CheckBounds(const TCatalogue& catalogue, const TBounds& bounds, const std::string& table)
{
    // Equal or inverted bounds mean no limit, and every point passes.
    if (bounds.MinX >= bounds.MaxX || bounds.MinY >= bounds.MaxY) return;   // a system without bounds
    for (const auto& contour : catalogue.Contours)
        for (const auto& ring : contour.Rings)
            for (const auto& point : ring)
                if (point.Y < bounds.MinX || point.Y > bounds.MaxX || point.X < bounds.MinY || point.X > bounds.MaxY)
                    RefuseCatalogue(catalogue.File, point.Line,
                                    FormatStr("точка \"%s\" (X %g, Y %g) лежит вне границ таблицы %s: X от %g до %g, "
                                              "Y от %g до %g.",
                                              {point.Name, point.X, point.Y, table, bounds.MinY, bounds.MaxY, bounds.MinX, bounds.MaxX}));
}

// The identifiers the owner's contours take: "<owner>-<n>" ("Ч<part>-<n>"), skipping those another owner
// has.
std::string FreeContourId(TMapInfo& mi, const TLoadTables& tables, std::int64_t owner, int& n)
{
    for (;;) {
        // n is shared across calls for one owner, so IDs keep rising. If "15-1" belongs to another
        // owner, the next try is "15-2"; a part gives "Ч7-1".
        const std::string id = tables.IdPrefix + std::to_string(owner) + "-" + std::to_string(++n);
        mi.Exec("Select * From %s Where ID_контура = %s Into q_id NoSelect", {std::string(tables.Contours), Q(id)});
        // Counts rows in the whole table with this ID. The owner's own old contours are already
        // deleted, so only other owners' IDs are skipped.
        const int taken = mi.TableInfo("q_id", 8).AsInteger;
        mi.CloseTable("q_id", ctRollback);
        // A failed query also returns, so the loop cannot spin; WriteTables then sees the failure.
        if (taken == 0 || !mi.IsSuccess) return id;
    }
}

// The owner's old contours and their points go (an object's special marks stay).
void DeleteOwnerContours(TMapInfo& mi, const TLoadTables& tables, std::int64_t owner)
{
    // For parts the same kind exclusion is applied to Тип_части.
    const std::string which = FormatStr("%s = %d and %s <> %s", {std::string(tables.OwnerColumn), owner,
                                                                   std::string(tables.KindColumn), Q(kSpecialMarkKind)});
    mi.Exec("Select * From %s Where %s Into q_old NoSelect", {std::string(tables.Contours), which});
    std::vector<std::string> ids;
    mi.Fetch("q_old", fdFirst);
    while (mi.IsSuccess && !mi.EOT("q_old")) {
        // IDs are collected before deleting, because points are found only through their contour's
        // ID, which is gone once the contours are deleted.
        ids.push_back(os::Trim(mi.Eval("q_old.ID_контура").AsString));
        mi.Fetch("q_old", fdNext);
    }
    mi.CloseTable("q_old", ctRollback);
    for (const auto& id : ids)
        mi.Exec("Delete From %s Where ID_контура = %s", {std::string(tables.Points), Q(id)});
    mi.Exec("Delete From %s Where %s", {std::string(tables.Contours), which});
}

void WriteContour(TMapInfo& mi, const TCatalogueContour& contour, const TContourLoad& load, int nn,
                  const std::string& id, const std::string& object)
{
    const TLoadTables& tables = TablesOf(load);
    // the map's x is the easting, its y the northing
    std::string region = FormatStr("Create Region Into Variable %s %d", {object, std::int64_t(contour.Rings.size())});
    for (const auto& ring : contour.Rings) {
        region += FormatStr(" %d", {std::int64_t(ring.size())});
        for (const auto& point : ring) region += FormatStr(" (%g, %g)", {point.Y, point.X});
    }
    // The coordinate system is set before each object is created, so its numbers are read in the
    // target table's system.
    mi.SetCoordSys("Table", std::string(tables.Contours));
    mi.Exec(region);
    mi.Exec("Insert Into %s (Nn, %s, %s, Номер_контура, Тип_контура, Расположение, Метод_измерений, Mt, "
            "Система_координат, ID_контура, obj) Values (%d, %d, %s, %s, %s, %s, %s, %g, %s, %s, %s)",
            {std::string(tables.Contours), std::string(tables.OwnerColumn), std::string(tables.KindColumn),
             std::int64_t(nn), load.OwnerNumber, Q(load.OwnerKind), Q(std::to_string(nn)), Q(load.ContourKind),
             Q(load.Position), Q(load.Method), load.Mt, Q(load.CoordSystem), Q(id), object});
    mi.SetCoordSys("Table", std::string(tables.Points));
    std::int64_t pointNn = 0;
    for (size_t k = 0; k < contour.Rings.size(); ++k)
        for (const auto& point : contour.Rings[k]) {
            mi.Exec("Create Point Into Variable %s (%g, %g)", {object, point.Y, point.X});
            mi.Exec("Insert Into %s (Nn, Nпол, Номер_точки, Метод_измерений, Mt, ID_контура, obj) "
                    "Values (%d, %d, %d, %s, %g, %s, %s)",
                    {std::string(tables.Points), ++pointNn, std::int64_t(k + 1), point.Number, Q(load.Method), load.Mt,
                     Q(id), object});
        }
}

} // namespace

TCatalogue ReadCatalogueFile(TMapInfo& mi, const std::string& file)
{
    // Case-insensitive, so ".MIF" counts; any other extension is read as a text catalogue.
    const std::string extension = fs::path(file).extension().string();
    if (os::SameText(extension, ".mif")) return ReadExchangeFile(mi, file, TImportKind::ikExchange);
    if (os::SameText(extension, ".dxf")) return ReadExchangeFile(mi, file, TImportKind::ikDrawing);
    return ReadCatalogue(TextOf(file), file);
}

namespace {

// Writes through `write` into `tables`, all saved together; a failure rolls every one of them back and
// is reported as "<what> из файла "…" не загружены: …".
void WriteTables(TMapInfo& mi, const std::vector<const char*>& tables, const std::string& what, const std::string& file,
                 const std::function<void(const std::string& object)>& write)
{
    // A failure left from before stops the load before anything is written.
    if (!mi.IsSuccess) throw TError(mi.ErrorStr);
    const bool showErrors = mi.ShowErrors;
    mi.ShowErrors = false;   // the failure is reported once, below, with what was being loaded
    {
        // The variable is scoped to the write, so it goes before error display is restored and
        // before any rollback.
        const TMIVariable object(mi);
        write(object.Name());
        // Tables are committed only when every statement succeeded.
        if (mi.IsSuccess) mi.CommitTables(std::vector<std::string>(tables.begin(), tables.end()));
    }
    mi.ShowErrors = showErrors;
    if (mi.IsSuccess) return;
    const std::string error = mi.ErrorStr;
    // The state is reset first so the rollback statements can run.
    mi.ErrorState(false, "");
    std::string names;
    for (const char* table : tables) {
        // Only tables that are open are rolled back; all of them are named, joined with " и ".
        if (mi.FindTable(table)) mi.RollbackTable(table);
        names += (names.empty() ? "" : " и ") + std::string(table);
    }
    throw TError(FormatStr("%s из файла \"%s\" не загружены: %s\r\n%s без изменений.",
                           {what, file, error,
                            tables.size() > 1 ? "Таблицы " + names + " остались" : "Таблица " + names + " осталась"}));
}

} // namespace

int LoadContours(TMapInfo& mi, const TCatalogue& catalogue, const TContourLoad& load)
{
    const TLoadTables& tables = TablesOf(load);
    // Bounds are checked before WriteTables, so an out-of-range point refuses with the tables
    // untouched.
    CheckBounds(catalogue, TableBounds(mi, tables.Contours), tables.Contours);
    WriteTables(mi, {tables.Contours, tables.Points}, "Контуры", catalogue.File, [&](const std::string& object) {
        DeleteOwnerContours(mi, tables, load.OwnerNumber);
        // n feeds FreeContourId and nn numbers the contours from 1; both span the whole catalogue.
        int n = 0;
        int nn = 0;
        for (const auto& contour : catalogue.Contours)
            WriteContour(mi, contour, load, ++nn, FreeContourId(mi, tables, load.OwnerNumber, n), object);
    });
    return static_cast<int>(catalogue.Contours.size());
}

int LoadMarks(TMapInfo& mi, const TCatalogue& marks, const TContourLoad& load)
{
    // Marks belong only to objects, never to parts.
    if (load.Part) throw TError("Специальные метки бывают только у машино-места, не у части объекта.");
    CheckBounds(marks, TableBounds(mi, kContoursTable), kContoursTable);
    WriteTables(mi, {kContoursTable}, "Специальные метки", marks.File, [&](const std::string& object) {
        // Only the owner's special marks are deleted; its contours stay.
        mi.Exec("Delete From %s Where Номер_ОН = %d and Тип_ОН = %s",
                {std::string(kContoursTable), load.OwnerNumber, Q(kSpecialMarkKind)});
        mi.SetCoordSys("Table", std::string(kContoursTable));
        std::int64_t nn = 0;
        for (const auto& contour : marks.Contours) {
            // The first point of the first ring, which is the only one a ReadMarks contour has.
            const TCataloguePoint& mark = contour.Rings.front().front();
            // the map's x is the easting, its y the northing
            mi.Exec("Create Point Into Variable %s (%g, %g)", {object, mark.Y, mark.X});
            mi.Exec("Insert Into %s (Nn, Номер_ОН, Тип_ОН, Номер_контура, Тип_контура, Mt, Система_координат, "
                    "ID_контура, obj) Values (%d, %d, %s, %s, %s, %g, %s, %s, %s)",
                    {std::string(kContoursTable), ++nn, load.OwnerNumber, Q(kSpecialMarkKind),
                     Q(std::to_string(mark.Number)), Q(load.ContourKind), load.Mt, Q(load.CoordSystem),
                     Q("М" + std::to_string(load.OwnerNumber) + "_" + std::to_string(mark.Number)), object});
        }
    });
    return static_cast<int>(marks.Contours.size());
}

std::string OwnerKindOf(db::TDatabase& prj, std::int64_t object)
{
    // OKS_Type 20 gives "СОР"; any other code, or none, falls through to "ЗД".
    static const std::pair<int, const char*> kinds[] = {{10, "ЗД"}, {20, "СОР"}, {30, "ОНС"}};
    const auto type = prj.Scalar("Select OKS_Type From OKS Where ID = :ID", {{"ID", db::TValue(object)}}).AsInteger();
    for (const auto& [code, kind] : kinds)
        if (code == type) return kind;
    return "ЗД";
}

std::string FirstCoordSystem(db::TDatabase& prj)
{
    // The lowest ID, trimmed; an empty result means the project has no system.
    const std::string id = os::Trim(prj.Scalar("Select Min(ID) From CoordSystems").AsString());
    if (id.empty())
        throw TError("В проекте нет ни одной системы координат: добавьте ее в окне \"Информация о техническом плане\".");
    return id;
}

TContourLoad ObjectContourLoad(db::TDatabase& prj, std::int64_t object)
{
    // The object is checked first; every other field keeps the TContourLoad defaults.
    if (prj.Scalar("Select Count(*) From OKS Where ID = :ID", {{"ID", db::TValue(object)}}).AsInteger() == 0)
        throw TError("Объект недвижимости с ключом " + std::to_string(object) + " не найден в проекте.");
    TContourLoad load;
    load.OwnerNumber = object;
    load.OwnerKind = OwnerKindOf(prj, object);
    load.CoordSystem = FirstCoordSystem(prj);
    return load;
}

} // namespace vardel
