/*
 * Builds a technical-plan project row by row through the fixture's SQL and the map engine, then
 * exports it and reads the written package back for assertions. The constructor fills the general
 * data once; Object, Premises and Part then add owners, each pulling in a location, a scanned
 * plan, a contour or parking marks as its kind requires. Contours and marks share the map variable
 * declared in General, and contour_ keeps their numbers and positions apart. Export commits the
 * map tables, runs the export into a fresh folder and loads the XML into Doc, which Values, Value,
 * Count and Ordinates then query.
 */
#include "PackageProject.h"

#include "TestSupport.h"
#include "common/u_comxml.h"
#include "common/u_format.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace vardel::test {

namespace fs = std::filesystem;

namespace {

// Wraps the bytes of the text as a blob, so each stored file has content that names what it stands
// for.
db::TValue Bytes(const std::string& text)
{
    return db::TValue(db::TBlob(text.begin(), text.end()));
}

// Formats to two decimals, e.g. 460010 becomes "460010.00", the form MapPoints is compared in.
std::string Fixed2(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Quotes a string as a literal for the map engine's statements.
std::string Q(const std::string& text)
{
    return TMapInfo::QuotedStr(text);
}

} // namespace

TPackageProject::TPackageProject(int planType, int work) : F(planType, work)
{
    // Runs before any owner is added, because Contour and ParkingLocation write into the variable
    // o that General declares.
    General();
}

std::int64_t TPackageProject::LastId(const std::string& table)
{
    // The highest ID is taken as the row just inserted, so callers must call this right after
    // their insert into the same table.
    return F.PrjDb->Scalar("Select Max(ID) From " + table).AsInteger();
}

std::int64_t TPackageProject::NextNn(const std::string& table)
{
    // One more than the row count, so the first row of an empty table gets Nn 1.
    return F.PrjDb->Scalar("Select Count(*) From " + table).AsInteger() + 1;
}

void TPackageProject::General()
{
    // The Basic_Documents row links to this Documents row through LastId, so the two inserts must
    // stay in this order.
    F.FillEngineer();
    F.Sql("Insert Into Clients (Nn, Client_Type, Organization_Name, Organization_INN, Organization_OGRN) "
          "Values (1, 1, 'ООО \"Ромашка\"', '7701234567', '1027700000001')");
    F.Sql("Insert Into Documents (Code_Document, NameDoc, Number, DateDoc, AppliedFile, AppliedFile_Type, "
          "AppliedFile_Name) Values ('558101010000', 'Разрешение на строительство', '77-101-2020', '2020-02-03', :F, "
          "'PDF', 'разрешение.pdf')",
          {{"F", Bytes("%PDF-permit")}});
    F.Sql("Insert Into Basic_Documents (Nn, Document_ID, IsInputData, IsAppendix) Values (1, :D, 1, 1)",
          {{"D", db::TValue(LastId("Documents"))}});
    F.Sql("Insert Into Геопункты (Тип, Наименование_сети, Класс_сети, Название, Тип_МЗ, X, Y, "
          "Состояние_наружное_знака, CsCode) Values (0, 'ГГС', '3 класс', 'Пункт 1', 'центр', 12345.678, 23456.78, "
          "'сохранился', '77.1')");
    F.Sql("Insert Into Средства_измерения (Наименование, Сертификат, Свидетельство) "
          "Values ('Тахеометр Leica TS06', '1234567', 'Свидетельство о поверке № 1')");
    for (const char* table : {"SchemeGeodesicPlotting", "SchemeDisposition", "DiagramContour"})
        F.Sql(std::string("Insert Into ") + table + " (File_Name, File_Kind, File_Obj) Values ('s.pdf', 'PDF', :F)",
              {{"F", Bytes(std::string("%PDF-") + table)}});
    // Declares o once for the session; every later "Into Variable o" overwrites it.
    F.MI->Exec("Dim o As Object");
}

std::int64_t TPackageProject::Location(bool room)
{
    // NumberRoom is set to "5" only for a room address and left NULL otherwise.
    F.Sql("Insert Into Locations (Is_Address, RussianFederation, Region, City_Name, City_Type, Street_Name, "
          "Street_Type, Level1_Value, Level1_Type, NumberRoom) Values (1, 'Российская Федерация', '77', 'Москва', "
          "'г', 'Тверская', 'ул', '1', 'д', :R)",
          {{"R", room ? db::TValue(std::string("5")) : db::TValue()}});
    return LastId("Locations");
}

std::int64_t TPackageProject::ScannedPlan(const std::string& levelNumber)
{
    // An empty levelNumber stores NULL rather than an empty string.
    F.Sql("Insert Into Plans (Description, Kind, Level_Name, Level_Number, Level_Kind) "
          "Values ('План этажа', 1, 'Этаж', :N, '01')",
          {{"N", levelNumber.empty() ? db::TValue() : db::TValue(levelNumber)}});
    const std::int64_t plan = LastId("Plans");
    const std::string file = "plan_" + std::to_string(plan) + ".jpg";
    // The plan file is written into the project folder under the name the PlansAppliedFiles row
    // gives it, e.g. plan_3.jpg for plan ID 3.
    WriteText(fs::path(F.Prj) / file, "jpeg " + file);
    F.Sql("Insert Into PlansAppliedFiles (Plan_ID, Nn, FileName, Scale) Values (:P, 1, :F, 100)",
          {{"P", db::TValue(plan)}, {"F", db::TValue(file)}});
    return plan;
}

void TPackageProject::Contour(std::int64_t owner, const std::string& ownerKind, const std::string& status, double x0,
                              double y0, bool part)
{
    TMapInfo& mi = *F.MI;
    // The counter is bumped first, so the first contour is "K1", and its points are numbered 11 to
    // 14 through contour_ * 10 + i + 1.
    const std::string id = "K" + std::to_string(++contour_);
    const double side = 10;
    const double xs[] = {x0, x0 + side, x0 + side, x0};
    const double ys[] = {y0, y0, y0 + side, y0 + side};
    // Set to the target table before building the region, so the object is made in that table's
    // coordinate system.
    mi.SetCoordSys("Table", std::string(part ? "ОКС_части" : "ОКС"));
    mi.Exec(FormatStr("Create Region Into Variable o 1 4 (%g, %g) (%g, %g) (%g, %g) (%g, %g)",
                      {xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3]}));
    // The same insert serves objects and parts; only the table and the number and type columns
    // change with part.
    mi.Exec(FormatStr("Insert Into %s (Nn, %s, %s, Номер_контура, Тип_контура, Расположение, Mt, Система_координат, "
                      "ID_контура, obj) Values (%d, %d, %s, %s, %s, %s, 0.1, %s, %s, o)",
                      {std::string(part ? "ОКС_части" : "ОКС"), std::string(part ? "Номер_части" : "Номер_ОН"),
                       std::string(part ? "Тип_части" : "Тип_ОН"), std::int64_t(contour_), owner, Q(ownerKind),
                       Q(std::to_string(contour_)), Q(status), Q("КС"), Q("77.1"), Q(id)}));
    const std::string points = part ? "ОКС_части_точки" : "ОКС_точки";
    mi.SetCoordSys("Table", points);
    for (int i = 0; i < 4; ++i) {
        mi.Exec(FormatStr("Create Point Into Variable o (%g, %g)", {xs[i], ys[i]}));
        mi.Exec(FormatStr("Insert Into %s (Nn, Nпол, Номер_точки, Метод_измерений, Mt, ID_контура, obj) "
                          "Values (%d, 1, %d, %s, 0.1, %s, o)",
                          {points, std::int64_t(i + 1), std::int64_t(contour_ * 10 + i + 1),
                           Q("Геодезический метод"), Q(id)}));
        // Stored as (map y, map x) because the package swaps the axes, so this set compares
        // directly with Ordinates.
        MapPoints.insert({Fixed2(ys[i]), Fixed2(xs[i])});
    }
    // The engine's success flag is read once, after the last statement of the contour.
    if (!mi.IsSuccess) throw std::runtime_error(mi.ErrorStr);
}

void TPackageProject::ParkingLocation(std::int64_t distancesKey, int ownerKind, std::int64_t marksOwner)
{
    // Both distance tables use one key and owner kind, so an object (kind 0) and a premises (kind
    // 1) with equal IDs stay apart.
    F.Sql("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark, NumberPoint, Distance) "
          "Values (1, :K, :O, 1, 1, 2.344), (2, :K, :O, 2, 2, 3.5)",
          {{"K", db::TValue(distancesKey)}, {"O", db::TValue(std::int64_t(ownerKind))}});
    F.Sql("Insert Into CharacterPointDistances (Nn, OKS_ID, Owner_Kind, NumberPoint1, NumberPoint2, Distance) "
          "Values (1, :K, :O, 1, 2, 5.3), (2, :K, :O, 2, 1, 5.3)",
          {{"K", db::TValue(distancesKey)}, {"O", db::TValue(std::int64_t(ownerKind))}});
    TMapInfo& mi = *F.MI;
    mi.SetCoordSys("Table", std::string("ОКС"));
    for (int n = 1; n <= 2; ++n) {
        // Mark n is put at (2300000 + n, 470000 + n); these points do not go into MapPoints.
        mi.Exec(FormatStr("Create Point Into Variable o (%g, %g)", {2300000.0 + n, 470000.0 + n}));
        // Each mark's contour ID is "m<owner>_<n>", e.g. "m3002_1", so marks of different owners
        // never share one.
        mi.Exec(FormatStr("Insert Into ОКС (Nn, Номер_ОН, Тип_ОН, Номер_контура, Тип_контура, Mt, Система_координат, "
                          "ID_контура, obj) Values (%d, %d, %s, %s, %s, 0.05, %s, %s, o)",
                          {std::int64_t(n), marksOwner, Q("МЕТ"), Q(std::to_string(n)), Q("обр"), Q("77.1"),
                           Q("m" + std::to_string(marksOwner) + "_" + std::to_string(n))}));
    }
    if (!mi.IsSuccess) throw std::runtime_error(mi.ErrorStr);
}

std::int64_t TPackageProject::Object(int oksType, int state, const std::string& number, const std::string& assCode)
{
    // A NULL cadastral number marks a new object; a given number marks an existing one.
    F.Sql("Insert Into OKS (Nn, OKS_Type, OKS_State, Cadastral_Number, Method) Values (:Nn, :T, :S, :N, 1)",
          {{"Nn", db::TValue(NextNn("OKS"))},
           {"T", db::TValue(std::int64_t(oksType))},
           {"S", db::TValue(std::int64_t(state))},
           {"N", number.empty() ? db::TValue() : db::TValue(number)}});
    const std::int64_t id = LastId("OKS");
    const db::TParams key {{"ID", db::TValue(id)}};
    F.Sql("Insert Into OKSBlocks (Nn, OKS_ID, Cadastral_Block) Values (1, :ID, '77:01:0001001')", key);
    F.Sql("Insert Into OKSLocations (Nn, OKS_ID, Location_ID) Values (1, :ID, :L)",
          {{"ID", db::TValue(id)}, {"L", db::TValue(Location(oksType == 40))}});
    // Read before Contour increments the counter, so objects sit 100 apart: 2200000 for the first
    // contour, 2200100 for the second.
    const double x0 = 2200000 + 100.0 * contour_;
    switch (oksType) {
    case 1:
        F.Sql("Update OKS Set Ass_UnifiedComplex='Производственный комплекс', OKS_Name='Комплекс' Where ID=:ID", key);
        break;
    case 10:
        F.Sql("Update OKS Set Ass_Code=:A, OKS_Name='Жилой дом', Levels='5', Levels_ug='1', Year_Built='2020' "
              "Where ID=:ID",
              {{"ID", db::TValue(id)}, {"A", db::TValue(assCode.empty() ? std::string("204001000000") : assCode)}});
        F.Sql("Insert Into OKSWalls (OKS_ID, Wall) Values (:ID, '061001001000')", key);
        F.Sql("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType, KeyValue, KeyInaccuracy) "
              "Values (1, :ID, '05', 120.25, 0.12)",
              key);
        // State 0 gives the contour status "обр", any other state "сущ"; the same rule holds for
        // kinds 20 and 30.
        Contour(id, "ЗД", state == 0 ? "обр" : "сущ", x0, 460000);
        break;
    case 20:
        F.Sql("Update OKS Set Ass_Name='Линия связи', OKS_Name='Кабельная линия', Year_Built='2019' Where ID=:ID", key);
        F.Sql("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType, KeyValue) Values (1, :ID, '01', 35.5)", key);
        Contour(id, "СОР", state == 0 ? "обр" : "сущ", x0, 460000);
        break;
    case 30:
        F.Sql("Update OKS Set Ass_Prj='Жилой дом', Readiness='45' Where ID=:ID", key);
        F.Sql("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType, KeyValue) Values (1, :ID, '05', 80)", key);
        Contour(id, "ОНС", state == 0 ? "обр" : "сущ", x0, 460000);
        break;
    case 40:
    // Kinds 40 and 50 are placed on a scanned floor plan instead of a map contour.
    case 50:
        F.Sql("Update OKS Set Ass_Flat='206001000000', OKS_Name='Нежилое помещение', "
              "Cadastral_Number_OKS='77:01:0001001:1001' Where ID=:ID",
              key);
        F.Sql("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType, KeyValue) Values (1, :ID, '05', 45.3)", key);
        F.Sql("Insert Into OKSPositionInObject (Nn, OKS_ID, NumberOnPlan, Plan_ID) Values (1, :ID, '12', :P)",
              {{"ID", db::TValue(id)}, {"P", db::TValue(ScannedPlan())}});
        // For a kind-50 object the distances and the marks both carry the object's own ID.
        if (oksType == 50) ParkingLocation(id, 0, id);
        break;
    // Any other kind gets only the base rows, block and location, with no parameters or contour.
    default: break;
    }
    return id;
}

std::int64_t TPackageProject::Premises(std::int64_t oksId, bool parking, int state, const std::string& number)
{
    // The flat type is 1 for a parking space and 0 otherwise, and only a non-parking premises gets
    // a room number in its address.
    F.Sql("Insert Into Flats (Nn, OKS_ID, Flat_Number, Flat_Type, Flat_State, Cadastral_Number, Flat_Name, "
          "Location_ID, Area, Inacuracy, Ass_Flat, Ass_FlatType) Values (:Nn, :O, '1', "
          ":T, :S, :N, 'Квартира', :L, 45.25, 0.1, '206002000000', '205001000000')",
          {{"Nn", db::TValue(NextNn("Flats"))},
           {"O", db::TValue(oksId)},
           {"T", db::TValue(std::int64_t(parking ? 1 : 0))},
           {"S", db::TValue(std::int64_t(state))},
           {"N", number.empty() ? db::TValue() : db::TValue(number)},
           {"L", db::TValue(Location(!parking))}});
    const std::int64_t flat = LastId("Flats");
    F.Sql("Insert Into FlatsPositionInObject (Nn, Flat_ID, NumberOnPlan, Plan_ID) Values (1, :F, '7', :P)",
          {{"F", db::TValue(flat)}, {"P", db::TValue(ScannedPlan())}});
    // The marks carry the owner number the map tables give premises, OKS_ID × 1000 + Flats.ID, spelt
    // out here so that an export that looks them up under another number does not find them.
    if (parking) ParkingLocation(flat, 1, oksId * 1000 + flat);
    return flat;
}

std::int64_t TPackageProject::Part(std::int64_t oksId, int kind, const std::string& number, bool onPlan)
{
    F.Sql("Insert Into OKSSub (Nn, OKS_ID, Kind, Number, Parameter_Type, Parameter_Value, Parameter_Inaccuracy, "
          "Encumbrance, Description) Values (:Nn, :O, :K, :N, '05', 20.25, 0.1, "
          "'Аренда', 'Часть для аренды')",
          {{"Nn", db::TValue(NextNn("OKSSub"))},
           {"O", db::TValue(oksId)},
           {"K", db::TValue(std::int64_t(kind))},
           {"N", db::TValue(number)}});
    const std::int64_t sub = LastId("OKSSub");
    // A part on a plan gets a position on a new scanned plan; otherwise it gets a square contour
    // in the part tables.
    if (onPlan)
        F.Sql("Insert Into OKSSubPositionInObject (Nn, Sub_ID, NumberOnPlan, Plan_ID) Values (1, :S, '3', :P)",
              {{"S", db::TValue(sub)}, {"P", db::TValue(ScannedPlan())}});
    else
        Contour(sub, "ЧЗД", "обр", 2250000 + 100.0 * contour_, 465000, true);
    return sub;
}

bool TPackageProject::Export()
{
    // Committed first so the export reads the rows inserted through the map engine.
    for (const char* table : {"ОКС", "ОКС_точки", "ОКС_части", "ОКС_части_точки"})
        F.MI->Exec(FormatStr("Commit Table %s", {std::string(table)}));
    tpxml::TExportRequest request;
    // Each export gets its own folder, package1, package2 and so on, so a second export never
    // reads an older package.
    request.Folder = (F.Folder.Path() / ("package" + std::to_string(++exports_))).string();
    request.SeparateFolder = true;
    const bool ok = F.Export->Run(request);
    // The file name is built from the GUID the export just used, and the document is loaded even
    // when Run answered false.
    XmlFile = (fs::path(request.Folder) / ("GKUOKS_" + F.Export->DocGUID + ".xml")).string();
    Doc = std::make_unique<xml::TDocument>();
    if (!Doc->Load(XmlFile)) throw std::runtime_error("no package written: " + XmlFile);
    return ok;
}

std::vector<std::string> TPackageProject::Complaints() const
{
    // Validated against the TP_v07 schema in the app folder, which is there only when the fixture
    // could link the shared schemas.
    return SchemaErrors(XmlFile, F.App + "Схемы/TP_v07/TP_v07.xsd", "");
}

std::vector<std::string> TPackageProject::Values(const std::string& xpath) const
{
    std::vector<std::string> values;
    for (const auto& node : Doc->SelectNodes(xpath)) values.push_back(node.Text());
    return values;
}

std::string TPackageProject::Value(const std::string& xpath) const
{
    const xml::TNode node = Doc->SelectSingleNode(xpath);
    // A missing node gives "<нет>" rather than an empty string, so a failed assertion shows the
    // node was absent.
    return node ? node.Text() : std::string("<нет>");
}

std::size_t TPackageProject::Count(const std::string& xpath) const
{
    return Doc->SelectNodes(xpath).size();
}

std::set<std::pair<std::string, std::string>> TPackageProject::Ordinates() const
{
    std::set<std::pair<std::string, std::string>> points;
    for (const auto& node : Doc->SelectNodes("//Ordinate"))
        points.insert({node.Attribute("X").value_or(""), node.Attribute("Y").value_or("")});
    return points;
}

} // namespace vardel::test
