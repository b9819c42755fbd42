/*
 * Lays down a sample project and fills it as the editors would. MakeSampleProject refuses an
 * existing folder, creates the project, opens its database and hands it with the map session to a
 * TSampleBuilder. The builder writes database rows through prj_ and map objects through mi_: each
 * map object is first built in the shared object variable object_, then inserted into a table set
 * to that table's coordinate system. The counters contour_ and point_ number contours and points
 * across all calls. Legend and General come first, then objects, premises, parts and plans by
 * kind, and Save last.
 */
#include "sample/u_sample.h"

#include "common/u_config.h"
#include "common/u_format.h"
#include "common/u_ownernumber.h"
#include "common/u_procs.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "mapinfo/f_papers.h"
#include "mapinfo/f_plans.h"
#include "platform/os/Error.h"
#include "platform/raster/Raster.h"
#include "tpxml/u_kinds.h"

#include <filesystem>

namespace vardel::sample {

namespace fs = std::filesystem;

using tpxml::StoredValue;
using tpxml::TContourKind;
using tpxml::TFlatState;
using tpxml::TFlatType;
using tpxml::TOksState;
using tpxml::TOksType;
using tpxml::TPartKind;
using tpxml::TWorkKind;

namespace {

// The project's coordinate system: the local system of Moscow, zone 1.
constexpr const char* kCsCode = "77.1";
constexpr const char* kCsName = "МСК-77, зона 1";
// The same clause goes into CoordSystems.Projection in General and into the project settings in
// MakeSampleProject, so the database and the map tables describe one system.
constexpr const char* kClause = "Earth Projection 8, 1001, \"m\", 37.5, 0, 1, 1300000, -4511057.63 Bounds (-7000000, "
                                "-10000000) (7000000, 10000000)";
// The cadastral block every object gets in OKSBlocks.
constexpr const char* kBlock = "77:01:0001001";

// Wraps the bytes of `text` as a blob; used for the PDF files attached to documents and schemes.
db::TValue Bytes(const std::string& text)
{
    return db::TValue(db::TBlob(text.begin(), text.end()));
}

// An empty string becomes a default-constructed TValue rather than an empty text, for optional
// numbers and file names.
db::TValue Text(const std::string& text)
{
    return text.empty() ? db::TValue() : db::TValue(text);
}

// Quotes a string literal for a MapBasic command built with FormatStr.
std::string Q(const std::string& text)
{
    return TMapInfo::QuotedStr(text);
}

// Formats a coordinate or size for the text of a MapBasic command.
std::string N(double value)
{
    return FormatGeneral(value);
}

// The label a contour of `kind` is stored with.
std::string ContourLabel(TContourKind kind)
{
    return tpxml::KindName(tpxml::kContourKinds, kind);
}

// The contour an object in `state` is drawn with: its new contour, or the registered one.
std::string ContourOf(TOksState state)
{
    return ContourLabel(state == TOksState::osFormed ? TContourKind::ckFormed : TContourKind::ckExisting);
}

} // namespace

// Only these four exact names map to a kind; any other name, including an empty or differently
// cased one, gives nullopt.
std::optional<TSampleKind> SampleKindOf(std::string_view name)
{
    if (name == "building") return TSampleKind::skBuilding;
    if (name == "flats") return TSampleKind::skFlats;
    if (name == "construction") return TSampleKind::skConstruction;
    if (name == "complex") return TSampleKind::skComplex;
    return std::nullopt;
}

std::string SamplePdf(const std::string& title)
{
    // One page with one line of ASCII text; the cross-reference offsets are computed.
    std::string ascii;
    for (const unsigned char c : title) ascii += c < 0x80 && c != '(' && c != ')' && c != '\\' ? char(c) : '?';
    // The content stream sets the Helvetica font F1 at 14 points and draws the line at (72, 760),
    // near the top of the 595 × 842 page.
    const std::string stream = "BT /F1 14 Tf 72 760 Td (" + ascii + ") Tj ET";
    // The objects are numbered 1 to 5 in array order, so the references "2 0 R", "4 0 R" and "5 0
    // R" depend on this order; the stream's /Length is computed from the stream text.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
        ">>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < std::size(objects); ++i) {
        // The offset is taken before the object header is appended, so it is the byte position of
        // "N 0 obj" from the file's start; the first object sits at 9, the length of "%PDF-1.4\n".
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // startxref must give the byte position of the "xref" keyword, which is the size of everything
    // written before it.
    const size_t xref = pdf.size();
    // The table has one entry more than the objects: entry 0 is the head of the free list.
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[24];
        // Each cross-reference entry must be exactly 20 bytes, ten digits, space, five digits,
        // space, 'n', space, newline; offset 9 gives "0000000009 00000 n \n". The 24-byte buffer
        // holds that and the terminator.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    // /Size counts entry 0 as well, so it is 6 for the five objects.
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Keeps references to the database and the map session; both must outlive the builder. object_ is
// bound to `mi` and reused by every map command.
TSampleBuilder::TSampleBuilder(db::TDatabase& prj, TMapInfo& mi, std::string prjPath)
    : prj_(prj), mi_(mi), prjPath_(std::move(prjPath)), object_(mi)
{
}

TSampleBuilder::~TSampleBuilder() = default;

void TSampleBuilder::Legend()
{
    // The coordinate system is set from the target table before the object is created, so its
    // coordinates are read in that table's system.
    mi_.SetCoordSys("Table", std::string("Условные_знаки"));
    mi_.Exec(FormatStr("Create Rect Into Variable %s (1, 1) (3, 2)", {object_.Name()}));
    mi_.Exec(FormatStr("Insert Into Условные_знаки (Nn, Тип, Описание, obj) Values (1, \"40\", %s, %s)",
                       {Q("Граница помещения"), object_.Name()}));
    // Failure is checked once after all the commands, through mi_.IsSuccess.
    if (!mi_.IsSuccess) throw TError(mi_.ErrorStr);
}

std::int64_t TSampleBuilder::LastId(const std::string& table)
{
    // The table name is pasted into the SQL, so it must be a plain table name.
    return prj_.Scalar("Select Max(ID) From " + table).AsInteger();
}

std::int64_t TSampleBuilder::NextNn(const std::string& table)
{
    // Count plus one: with two OKS rows already present the next Nn is 3. Numbers stay consecutive
    // only while rows are added and none removed.
    return prj_.Scalar("Select Count(*) From " + table).AsInteger() + 1;
}

// Inserts a Documents row and answers its id. With an empty `file` neither a blob nor a file name
// is stored; otherwise a PDF showing the document's name is attached under that file name.
std::int64_t TSampleBuilder::Document(const std::string& code, const std::string& name, const std::string& number,
                                      const std::string& date, const std::string& file)
{
    return prj_.ExecuteInsert(
        "Insert Into Documents (Code_Document, NameDoc, Number, DateDoc, IssueOrgan, AppliedFile, AppliedFile_Type, "
        "AppliedFile_Name) Values (:C, :N, :No, :D, :O, :F, 'PDF', :FN)",
        {{"C", db::TValue(code)},
         {"N", db::TValue(name)},
         {"No", Text(number)},
         {"D", db::TValue(date)},
         {"O", db::TValue("Комитет государственного строительного надзора города Москвы")},
         {"F", file.empty() ? db::TValue() : Bytes(SamplePdf(name))},
         {"FN", Text(file)}});
}

// The TP update has no Where clause, so it sets every TP row. After it come the coordinate system,
// two customers (an organization with Nn 1 and a person with Nn 2 linked to an address and a
// passport), the basic documents, one geodetic point, one instrument and the three schemes.
void TSampleBuilder::General(TOksType planType, TWorkKind work)
{
    prj_.Execute(
        "Update TP Set Тип=:T, Вид_заявления=:W, Дата_подготовки='2026-11-20', "
        "Описание_КР='Подготовка технического плана в связи с созданием объекта недвижимости', "
        "Заключение_КИ='Кадастровые работы выполнены на основании разрешения на строительство и проектной "
        "документации. Координаты характерных точек определены методом спутниковых геодезических измерений.', "
        "Тип_договора='Договор подряда на выполнение кадастровых работ', Номер_договора='КР-2026/117', "
        "Дата_договора='2026-10-05', КИ_Фамилия='Соколова', КИ_Имя='Мария', КИ_Отчество='Андреевна', "
        "КИ_СНИЛС='12345678964', КИ_СРО_Номер='4521', КИ_СРО_Дата='2016-09-14', "
        "КИ_СРО='Ассоциация \"Союз кадастровых инженеров\"', КИ_Телефон='+7 (495) 123-45-67', "
        "КИ_Адрес='г. Москва, ул. Большая Полянка, д. 28, кв. 14', КИ_EMail='sokolova@kadastr-moskva.ru', "
        "КИ_Организация='ООО \"Кадастровое бюро\"', КИ_Организация_Адрес='г. Москва, ул. Пятницкая, д. 10', "
        "Дата_геопунктов='2026-11-02', SRF='77'",
        {{"T", db::TValue(StoredValue(planType))}, {"W", db::TValue(StoredValue(work))}});
    prj_.Execute("Insert Into CoordSystems (ID, SRF, Content, CsZone, Projection) Values (:ID, '77', :C, '1', :P)",
                 {{"ID", db::TValue(kCsCode)}, {"C", db::TValue(kCsName)}, {"P", db::TValue(kClause)}});

    prj_.Execute("Insert Into Clients (Nn, Client_Type, Organization_Name, Organization_INN, Organization_OGRN) "
                 "Values (1, 1, 'ООО \"Строительная компания \"Северный квартал\"', '7701123451', '1027700012340')");
    // The passport gets no file, so it has no attachment.
    const auto passport = Document("008001001000", "Паспорт гражданина Российской Федерации", "45 12 345678",
                                   "2012-06-15", "");
    const auto home = Location(false);
    prj_.Execute("Insert Into Clients (Nn, Client_Type, Person_FamilyName, Person_FirstName, Person_Patronymic, "
                 "Person_Location_ID, Person_Document_ID) Values (2, 0, 'Кузнецов', 'Алексей', 'Петрович', :L, :D)",
                 {{"L", db::TValue(home)}, {"D", db::TValue(passport)}});

    // Both documents are input data; only the permit is flagged as an appendix.
    const auto permit = Document("558101010000", "Разрешение на строительство", "77-101-003456-2024", "2024-03-18",
                                 "Разрешение_на_строительство.pdf");
    const auto project = Document("558203000000", "Проектная документация", "ПД-17/24", "2024-01-22",
                                  "Проектная_документация.pdf");
    prj_.Execute("Insert Into Basic_Documents (Nn, Document_ID, IsInputData, IsAppendix) Values (1, :D, 1, 1)",
                 {{"D", db::TValue(permit)}});
    prj_.Execute("Insert Into Basic_Documents (Nn, Document_ID, IsInputData, IsAppendix) Values (2, :D, 1, 0)",
                 {{"D", db::TValue(project)}});

    // The point refers to the coordinate system by kCsCode, the ID inserted just above.
    prj_.Execute("Insert Into Геопункты (Тип, Наименование_сети, Класс_сети, Название, Тип_МЗ, X, Y, "
                 "Состояние_наружное_знака, Состояние_центра_знака, Состояние_марки_знака, CsCode) "
                 "Values (0, 'ГГС', '2 класс', 'Сокольники', 'Центр типа 1', 8123.45, 12456.78, 'сохранился', "
                 "'сохранился', 'сохранилась', :CS)",
                 {{"CS", db::TValue(kCsCode)}});
    prj_.Execute("Insert Into Средства_измерения (Наименование, Сертификат, Свидетельство) "
                 "Values ('Аппаратура геодезическая спутниковая EFT M4 GNSS', '2002-0417', "
                 "'Свидетельство о поверке № С-ГСХ/12-09-2026/178045 до 11.09.2027')");
    // Each scheme table gets one PDF named after the table, whose page shows the table's name.
    for (const char* table : {"SchemeGeodesicPlotting", "SchemeDisposition", "DiagramContour"})
        prj_.Execute("Insert Into " + std::string(table) + " (File_Name, File_Kind, File_Obj) Values (:N, 'PDF', :F)",
                     {{"N", db::TValue(std::string(table) + ".pdf")}, {"F", Bytes(SamplePdf(table))}});
}

// Inserts a new Locations row on each call, even for the same address, and answers its id; `room`
// adds the room number, otherwise NumberRoom gets a default value.
std::int64_t TSampleBuilder::Location(bool room)
{
    return prj_.ExecuteInsert(
        "Insert Into Locations (Is_Address, RussianFederation, Region, City_Name, City_Type, Street_Name, "
        "Street_Type, Level1_Value, Level1_Type, NumberRoom, Code_OKATO, Code_KLADR, Postal_Code) "
        "Values (1, 'Российская Федерация', '77', 'Москва', 'г', 'Сокольническая', 'ул', '12', 'д', :R, "
        "'45263591000', '7700000000002580', '107014')",
        {{"R", room ? db::TValue(std::string("15")) : db::TValue()}});
}

void TSampleBuilder::Contour(std::int64_t owner, const std::string& ownerKind, const std::string& status, double x0,
                             double y0, double w, double h, bool part)
{
    // The label "К" plus the running counter keeps contour ids unique across every call on this
    // builder; the first contour is "К1".
    const std::string id = "К" + std::to_string(++contour_);
    // Corners run from (x0, y0) counterclockwise: x0=12000, y0=8000, w=h=24 gives (12000,8000),
    // (12024,8000), (12024,8024), (12000,8024).
    const double xs[] = {x0, x0 + w, x0 + w, x0};
    const double ys[] = {y0, y0, y0 + h, y0 + h};
    // Parts go into the part tables, whose number and type columns have other names.
    const std::string table = part ? "ОКС_части" : "ОКС";
    mi_.SetCoordSys("Table", table);
    mi_.Exec(
        FormatStr("Create Region Into Variable %s 1 4 (%s, %s) (%s, %s) (%s, %s) (%s, %s)",
                  {object_.Name(), N(xs[0]), N(ys[0]), N(xs[1]), N(ys[1]), N(xs[2]), N(ys[2]), N(xs[3]), N(ys[3])}));
    // parts carry no region of their own
    mi_.Exec(
        FormatStr("Insert Into %s (Nn, %s, %s, Номер_контура, Тип_контура, Расположение, Метод_измерений, Mt, "
                  "Система_координат, ID_контура, obj) Values (%d, %d, %s, %s, %s, %s, %s, 0.1, %s, %s, %s)",
                  {table, std::string(part ? "Номер_части" : "Номер_ОН"), std::string(part ? "Тип_части" : "Тип_ОН"),
                   std::int64_t(contour_), owner, Q(ownerKind), Q(std::to_string(contour_)), Q(status), Q("НЗ"),
                   Q("Метод спутниковых геодезических измерений (определений)"), Q(kCsCode), Q(id), object_.Name()}));
    // Only object contours get the region code, matched by the contour id just inserted.
    if (!part) mi_.Exec(FormatStr("Update ОКС Set Регион = %s Where ID_контура = %s", {Q("77"), Q(id)}));
    const std::string points = part ? "ОКС_части_точки" : "ОКС_точки";
    mi_.SetCoordSys("Table", points);
    // Nn runs 1 to 4 within the contour, while Номер_точки comes from point_ across all contours,
    // so a second contour's points are 5 to 8.
    for (int i = 0; i < 4; ++i) {
        mi_.Exec(FormatStr("Create Point Into Variable %s (%s, %s)", {object_.Name(), N(xs[i]), N(ys[i])}));
        mi_.Exec(FormatStr("Insert Into %s (Nn, Nпол, Номер_точки, Метод_измерений, Mt, ID_контура, obj) "
                           "Values (%d, 1, %d, %s, 0.1, %s, %s)",
                           {points, std::int64_t(i + 1), std::int64_t(++point_),
                            Q("Метод спутниковых геодезических измерений (определений)"), Q(id), object_.Name()}));
    }
    if (!mi_.IsSuccess) throw TError(mi_.ErrorStr);
}

std::int64_t TSampleBuilder::Object(TOksType oksType, TOksState state, const std::string& number,
                                    const std::string& assCode, double x0, double y0, double side)
{
    // The common OKS row first, then its block and address; the switch adds the fields of each
    // type. Only buildings and constructions get a contour.
    const std::int64_t id = prj_.ExecuteInsert(
        "Insert Into OKS (Nn, OKS_Type, OKS_State, Cadastral_Number, Method, Year_Built) "
        "Values (:Nn, :T, :S, :N, 1, '2026')",
        {{"Nn", db::TValue(NextNn("OKS"))},
         {"T", db::TValue(StoredValue(oksType))},
         {"S", db::TValue(StoredValue(state))},
         {"N", Text(number)}});
    // Parameter set for the statements that need only the object id.
    const db::TParams key {{"ID", db::TValue(id)}};
    prj_.Execute("Insert Into OKSBlocks (Nn, OKS_ID, Cadastral_Block) Values (1, :ID, :B)",
                 {{"ID", db::TValue(id)}, {"B", db::TValue(kBlock)}});
    prj_.Execute("Insert Into OKSLocations (Nn, OKS_ID, Location_ID) Values (1, :ID, :L)",
                 {{"ID", db::TValue(id)}, {"L", db::TValue(Location(oksType == TOksType::otFlat))}});
    switch (oksType) {
    case TOksType::otUnifiedComplex:
        prj_.Execute("Update OKS Set Ass_UnifiedComplex='Жилой комплекс с подземной автостоянкой', "
                     "OKS_Name='Жилой комплекс \"Сокольники\"' Where ID=:ID",
                     key);
        break;
    case TOksType::otBuilding:
        prj_.Execute(
            "Update OKS Set Ass_Code=:A, OKS_Name='Многоквартирный жилой дом', Levels='9', Levels_ug='1' "
            "Where ID=:ID",
            {{"ID", db::TValue(id)}, {"A", db::TValue(assCode.empty() ? std::string("204003000000") : assCode)}});
        prj_.Execute("Insert Into OKSWalls (OKS_ID, Wall) Values (:ID, '061001001000')", key);
        prj_.Execute("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType, KeyValue, KeyInaccuracy) "
                     "Values (1, :ID, '05', :V, 0.2)",
                     {{"ID", db::TValue(id)}, {"V", db::TValue(side * side * 9 * 0.92)}});
        Contour(id, "ЗД", ContourOf(state), x0, y0, side, side);
        break;
    case TOksType::otConstruction:
        prj_.Execute("Update OKS Set Ass_Name='Трансформаторная подстанция', OKS_Name='Трансформаторная подстанция "
                     "10/0,4 кВ' Where ID=:ID",
                     key);
        prj_.Execute("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType, KeyValue) Values (1, :ID, '05', :V)",
                     {{"ID", db::TValue(id)}, {"V", db::TValue(side * side)}});
        Contour(id, "СОР", ContourOf(state), x0, y0, side, side);
        break;
    case TOksType::otFlat:
        prj_.Execute("Update OKS Set Ass_Flat='206002000000', Ass_FlatType='205001000000', OKS_Name='Квартира', "
                     "Cadastral_Number_OKS='77:01:0001001:1045' Where ID=:ID",
                     key);
        prj_.Execute("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType, KeyValue) Values (1, :ID, '05', 54.3)", key);
        break;
    // Any other type keeps only the common rows.
    default:
        break;
    }
    return id;
}

void TSampleBuilder::ObjectOnPlan(std::int64_t oksId, std::int64_t planId)
{
    // Every position gets "1" as its number on the plan.
    prj_.Execute(
        "Insert Into OKSPositionInObject (Nn, OKS_ID, NumberOnPlan, Plan_ID) Values (:Nn, :O, '1', :P)",
        {{"Nn", db::TValue(NextNn("OKSPositionInObject"))}, {"O", db::TValue(oksId)}, {"P", db::TValue(planId)}});
}

std::int64_t TSampleBuilder::Premises(std::int64_t oksId, bool parking, TFlatState state, const std::string& number,
                                      std::int64_t planId, const std::string& flatNumber)
{
    // The parking flag chooses type, name, area (13.25 or 54.3) and address; a parking space gets
    // default values for both purpose codes and an address without a room.
    const std::int64_t flat = prj_.ExecuteInsert(
        "Insert Into Flats (Nn, OKS_ID, Flat_Number, Flat_Type, Flat_State, Cadastral_Number, Flat_Name, Location_ID, "
        "Area, Inacuracy, Ass_Flat, Ass_FlatType) Values (:Nn, :O, :No, :T, :S, :N, :Name, :L, :A, 0.1, :AF, :AT)",
        {{"Nn", db::TValue(NextNn("Flats"))},
         {"O", db::TValue(oksId)},
         {"No", db::TValue(flatNumber)},
         {"T", db::TValue(StoredValue(parking ? TFlatType::ftCarParkingSpace : TFlatType::ftPremises))},
         {"S", db::TValue(StoredValue(state))},
         {"N", Text(number)},
         {"Name", db::TValue(parking ? "Машино-место" : "Квартира")},
         {"L", db::TValue(Location(!parking))},
         {"A", db::TValue(parking ? 13.25 : 54.3)},
         {"AF", parking ? db::TValue() : db::TValue("206002000000")},
         {"AT", parking ? db::TValue() : db::TValue("205001000000")}});
    // The flat number doubles as the number on the plan.
    prj_.Execute("Insert Into FlatsPositionInObject (Nn, Flat_ID, NumberOnPlan, Plan_ID) Values (1, :F, :No, :P)",
                 {{"F", db::TValue(flat)}, {"No", db::TValue(flatNumber)}, {"P", db::TValue(planId)}});
    // A parking space gets its marks and distances at a fixed spot, keyed by the flat row with
    // owner kind 1 and numbered by PremisesOwnerNumber.
    if (parking) ParkingLocation(flat, 1, PremisesOwnerNumber(oksId, flat), 12030, 7990);
    return flat;
}

std::int64_t TSampleBuilder::Part(std::int64_t oksId, TPartKind kind, const std::string& number, std::int64_t planId)
{
    const std::int64_t sub = prj_.ExecuteInsert(
        "Insert Into OKSSub (Nn, OKS_ID, Kind, Number, Parameter_Type, Parameter_Value, Parameter_Inaccuracy, "
        "Encumbrance, Description) Values (:Nn, :O, :K, :N, '05', 36.4, 0.1, 'Аренда', "
        "'Часть здания для размещения помещения охраны')",
        {{"Nn", db::TValue(NextNn("OKSSub"))},
         {"O", db::TValue(oksId)},
         {"K", db::TValue(StoredValue(kind))},
         {"N", db::TValue(number)}});
    // A positive `planId` places the part on that plan as number "3"; otherwise the part gets a
    // formed 6 × 6 m contour at (12002, 8002) in the part tables, owned by the OKSSub row.
    if (planId > 0)
        prj_.Execute("Insert Into OKSSubPositionInObject (Nn, Sub_ID, NumberOnPlan, Plan_ID) Values (1, :S, '3', :P)",
                     {{"S", db::TValue(sub)}, {"P", db::TValue(planId)}});
    else
        Contour(sub, "ЧЗД", ContourLabel(TContourKind::ckFormed), 12002, 8002, 6, 6, true);
    return sub;
}

void TSampleBuilder::ParkingLocation(std::int64_t distancesKey, int ownerKind, std::int64_t marksOwner, double x0,
                                     double y0)
{
    // Both distance tables receive two rows keyed by the same pair of `distancesKey` and
    // `ownerKind`.
    const db::TParams key {{"K", db::TValue(distancesKey)}, {"O", db::TValue(ownerKind)}};
    prj_.Execute("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark, NumberPoint, Distance) "
                 "Values (1, :K, :O, 1, 1, 2.35)",
                 key);
    prj_.Execute("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark, NumberPoint, Distance) "
                 "Values (2, :K, :O, 2, 2, 3.5)",
                 key);
    prj_.Execute("Insert Into CharacterPointDistances (Nn, OKS_ID, Owner_Kind, NumberPoint1, NumberPoint2, Distance) "
                 "Values (1, :K, :O, 1, 2, 5.3)",
                 key);
    prj_.Execute("Insert Into CharacterPointDistances (Nn, OKS_ID, Owner_Kind, NumberPoint1, NumberPoint2, Distance) "
                 "Values (2, :K, :O, 2, 1, 5.3)",
                 key);
    mi_.SetCoordSys("Table", std::string("ОКС"));
    // Two mark points go into ОКС with type "МЕТ" and ids "М<owner>_<n>": for owner 7 at x0=12030,
    // y0=7990 they are М7_1 at (12032.5, 7991.5) and М7_2 at (12035, 7993).
    for (int n = 1; n <= 2; ++n) {
        mi_.Exec(
            FormatStr("Create Point Into Variable %s (%s, %s)", {object_.Name(), N(x0 + 2.5 * n), N(y0 + 1.5 * n)}));
        mi_.Exec(FormatStr("Insert Into ОКС (Nn, Номер_ОН, Тип_ОН, Номер_контура, Тип_контура, Mt, Система_координат, "
                           "ID_контура, obj) Values (%d, %d, %s, %s, %s, 0.05, %s, %s, %s)",
                           {std::int64_t(n), marksOwner, Q("МЕТ"), Q(std::to_string(n)),
                            Q(ContourLabel(TContourKind::ckFormed)), Q(kCsCode),
                            Q("М" + std::to_string(marksOwner) + "_" + std::to_string(n)), object_.Name()}));
    }
    if (!mi_.IsSuccess) throw TError(mi_.ErrorStr);
}

std::int64_t TSampleBuilder::ScannedPlan(const std::string& levelNumber)
{
    // Kind 1 marks a plan made of an image file; Save commits map tables only for Kind 0.
    const std::int64_t plan = prj_.ExecuteInsert(
        "Insert Into Plans (Description, Kind, Level_Name, Level_Number, Level_Kind) "
        "Values ('План этажа', 1, 'Этаж', :N, '01')",
        {{"N", db::TValue(levelNumber)}});
    const std::string file = "План_этажа_" + levelNumber + ".jpg";
    raster::TRaster page(827, 1169);   // A4 at 100 dpi
    page.TextCentered("План " + levelNumber + " этажа", "Arial", 20, 60);
    page.Polyline({{100, 300}, {727, 300}, {727, 800}, {100, 800}, {100, 300}}, 0x000000, 3);
    // The image is written into the project folder, and PlansAppliedFiles stores only its file
    // name.
    page.SaveJpeg(fs::path(prjPath_) / file, 90, 100);
    prj_.Execute("Insert Into PlansAppliedFiles (Plan_ID, Nn, FileName, Scale) Values (:P, 1, :F, 100)",
                 {{"P", db::TValue(plan)}, {"F", db::TValue(file)}});
    return plan;
}

std::int64_t TSampleBuilder::DrawnPlan(const std::string& levelNumber, int rooms)
{
    const std::int64_t plan = prj_.ExecuteInsert(
        "Insert Into Plans (Description, Kind, Level_Name, Level_Number, Level_Kind) "
        "Values ('План этажа', 0, 'Этаж', :N, '01')",
        {{"N", db::TValue(levelNumber)}});
    // The plan's id names its window and map tables.
    const int id = static_cast<int>(plan);
    const int win = ShowPlanWindow(mi_, prjPath_, id, "План этажа_" + std::to_string(id));
    // A window number of zero or less means the plan window could not be made, and the build
    // stops.
    if (win <= 0) throw TError("Не удалось создать окно плана этажа: " + mi_.ErrorStr);
    // rooms of 6 × 5 m in a row, drawn as regions of the plan table
    const std::string table = PlanTableName(id);
    mi_.SetCoordSys("Table", table);
    const double x0 = 12000, y0 = 8000;
    for (int r = 0; r < rooms; ++r) {
        // Room r starts 6 m right of the previous one: with 4 rooms they cover x 12000 to 12024
        // and y 8000 to 8005.
        const double x = x0 + 6.0 * r;
        mi_.Exec(FormatStr("Create Region Into Variable %s 1 4 (%s, %s) (%s, %s) (%s, %s) (%s, %s)",
                           {object_.Name(), N(x), N(y0), N(x + 6), N(y0), N(x + 6), N(y0 + 5), N(x), N(y0 + 5)}));
        mi_.Exec(FormatStr("Insert Into %s (obj) Values (%s)", {table, object_.Name()}));
    }
    // sheets of 17 × 17 cm at 1:100 over the rooms, as the sheets window lays them
    TPaperFormat format;
    format.Scale = 1;
    const std::string sheets = PlanSheetsTableName(id);
    mi_.SetCoordSys("Table", sheets);
    int number = 0;
    // The grid covers the rooms' whole extent, and sheets are numbered from 1 in grid order.
    for (const TSheetCell& cell : SheetGrid(x0, y0, x0 + 6.0 * rooms, y0 + 5, format)) {
        mi_.Exec(FormatStr(
            "Create Rect Into Variable %s (%s, %s) (%s, %s) %s",
            {object_.Name(), N(cell.MinX), N(cell.MinY), N(cell.MaxX), N(cell.MaxY), std::string(kSheetStyle)}));
        mi_.Exec(FormatStr("Insert Into %s (Номер_листа, Масштаб, obj) Values (%d, 1, %s)",
                           {sheets, std::int64_t(++number), object_.Name()}));
    }
    // One check covers every map command of the plan.
    if (!mi_.IsSuccess) throw TError(mi_.ErrorStr);
    return plan;
}

void TSampleBuilder::Save()
{
    // The five fixed map tables are always committed, whether the sample drew into them or not.
    for (const auto& table : {"ОКС", "ОКС_точки", "ОКС_части", "ОКС_части_точки", "Условные_знаки"})
        mi_.CommitTable(table, "", "");
    // Only drawn plans (Kind 0) have plan and sheet tables; scanned plans are skipped.
    for (const auto& row : QueryRows(prj_, "Select ID From Plans Where Kind = 0")) {
        const int id = std::stoi(row[0]);
        mi_.CommitTable(PlanTableName(id), "", "");
        mi_.CommitTable(PlanSheetsTableName(id), "", "");
    }
    // The workspace path is a plain concatenation, so prjPath_ must end with a separator.
    mi_.SaveWorkspace(prjPath_ + kProjectWorkspace);
    if (!mi_.IsSuccess) throw TError(mi_.ErrorStr);
}

void MakeSampleProject(const std::string& appPath, const std::string& folder, TSampleKind kind)
{
    std::error_code ec;
    // With the error_code overload a failed check counts as absent and creation goes on.
    if (fs::exists(fs::path(folder), ec)) throw TError("Файл или папка с именем\r\n" + folder + "\r\nуже существует.");
    TMapInfo mi(nullptr, appPath);
    TNewProject project;
    project.AppPath = appPath;
    project.Folder = folder;
    project.SRF = "77";
    project.Clause = kClause;
    project.Version = "1.0";
    // The project is created before its database is opened, and both the call's result and the map
    // session's state are checked.
    if (!CreateProject(mi, project)) throw TError("Не удалось создать проект в папке \"" + folder + "\".");
    if (!mi.IsSuccess) throw TError(mi.ErrorStr);
    db::TDatabase prj(ConnectionString(folder, kPrjDatabase));
    TSampleBuilder b(prj, mi, folder);

    // The legend and the general data come before any object.
    b.Legend();
    switch (kind) {
    case TSampleKind::skBuilding: {
        b.General(TOksType::otBuilding, TWorkKind::wkCreation);
        const auto house = b.Object(TOksType::otBuilding, TOksState::osFormed);
        // The building's plan is drawn with 4 rooms; three premises numbered 1 to 3 and a parking
        // space numbered 1 go on it, and the part gets a contour because no plan is given.
        const auto plan = b.DrawnPlan("1", 4);
        b.ObjectOnPlan(house, plan);
        for (int n = 1; n <= 3; ++n) b.Premises(house, false, TFlatState::fsFormed, "", plan, std::to_string(n));
        b.Premises(house, true, TFlatState::fsFormed, "", plan, "1");
        b.Part(house, TPartKind::pkNew, "1");
        break;
    }
    case TSampleKind::skFlats: {
        b.General(TOksType::otFlat, TWorkKind::wkCreation);
        // The flat itself gets no contour, only a position on the scanned plan of floor 3.
        const auto plan = b.ScannedPlan("3");
        const auto flat = b.Object(TOksType::otFlat, TOksState::osFormed);
        b.ObjectOnPlan(flat, plan);
        break;
    }
    case TSampleKind::skConstruction:
        b.General(TOksType::otConstruction, TWorkKind::wkCreation);
        b.Object(TOksType::otConstruction, TOksState::osFormed);
        break;
    case TSampleKind::skComplex:
        b.General(TOksType::otUnifiedComplex, TWorkKind::wkCreation);
        b.Object(TOksType::otUnifiedComplex, TOksState::osFormed);
        // The building keeps the default contour from 12000 to 12024 and the construction's 8 m
        // contour starts at 12060, so the two do not overlap.
        b.Object(TOksType::otBuilding, TOksState::osFormed, "", "204001000000");
        b.Object(TOksType::otConstruction, TOksState::osFormed, "", "", 12060, 8000, 8);
        break;
    }
    b.Save();
}

} // namespace vardel::sample
