// Export of the technical-plan package of a large apartment house: the time the export takes to
// write the package (object sections, contours read from the map, premises, general sections)
// against the time libxml2 takes to validate the written XML alone, and the peak memory.
//
//   bench_tpxml [--premises N] [--points N]
//
// By default the house has 1 000 premises and 20 000 characteristic points in 50 contours.
#include "BenchTiming.h"
#include "common/u_comxml.h"
#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/db/Database.h"
#include "platform/mapengine/Engine.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"
#include "tpxml/u_tpexport.h"
#include "tpxml/u_xml_general.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vardel;

namespace {

// The coordinate clause used when creating the project. main also writes it into the reference
// database as the projection of system 77.1.
constexpr const char* kClause = "Earth Projection 8, 1001, \"m\", 37.5, 0, 1, 1300000, -4511057.63 Bounds (-7000000, "
                                "-10000000) (7000000, 10000000)";

// The VARDEL_SHARED environment variable wins when set. Otherwise the folder is resolved from
// VARDEL_SOURCE_DIR as "../shared" beside the source tree.
fs::path SharedDir()
{
    if (const char* dir = std::getenv("VARDEL_SHARED")) return dir;
    return fs::path(VARDEL_SOURCE_DIR) / ".." / "shared";
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the process's
// peak so far and never decreases, so any later reading includes the setup.
double PeakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Copies the characters of the text into a blob value for binding as a query parameter.
db::TValue Bytes(const std::string& text)
{
    return db::TValue(db::TBlob(text.begin(), text.end()));
}

// Fills the general sections: the TP row, one client, one document with an attached file, a
// geodetic point and a measuring instrument. The Basic_Documents insert finds its document by
// Max(ID), so it must follow the Documents insert directly.
void FillGeneral(db::TDatabase& prj)
{
    prj.Execute(
        "Update TP Set Тип=10, Вид_заявления=0, Дата_подготовки='2026-11-02', Описание_КР='Создание здания', "
        "Заключение_КИ='Работы выполнены.', Тип_договора='Договор подряда', Номер_договора='17-К', "
        "Дата_договора='2026-10-01', КИ_Фамилия='Петров', КИ_Имя='Пётр', КИ_СНИЛС='12345678901', "
        "КИ_СРО_Номер='3456', КИ_СРО_Дата='2017-05-12', КИ_СРО='Ассоциация кадастровых инженеров', "
        "КИ_Телефон='+7 495 000-00-00', КИ_Адрес='г. Москва, ул. Тверская, д. 1', Дата_геопунктов='2026-10-15'");
    prj.Execute("Insert Into Clients (Nn, Client_Type, Organization_Name, Organization_INN, Organization_OGRN) "
                "Values (1, 1, 'ООО Ромашка', '7701234567', '1027700000001')");
    prj.Execute("Insert Into Documents (Code_Document, NameDoc, Number, DateDoc, AppliedFile, AppliedFile_Type, "
                "AppliedFile_Name) Values ('558101010000', 'Разрешение на строительство', '1', '2020-02-03', :F, "
                "'PDF', 'разрешение.pdf')",
                {{"F", Bytes("%PDF-permit")}});
    prj.Execute("Insert Into Basic_Documents (Nn, Document_ID, IsInputData, IsAppendix) "
                "Values (1, (Select Max(ID) From Documents), 1, 1)");
    prj.Execute("Insert Into Геопункты (Тип, Наименование_сети, Класс_сети, Название, Тип_МЗ, X, Y, CsCode) "
                "Values (0, 'ГГС', '3 класс', 'Пункт 1', 'центр', 12345.678, 23456.78, '77.1')");
    prj.Execute("Insert Into Средства_измерения (Наименование, Сертификат) Values ('Тахеометр', '1234567')");
}

// Inserts one address and returns its ID as Max(ID), which is correct only while this insert is
// the latest in Locations. With room set, NumberRoom gets "5"; otherwise it is bound as an empty
// value.
std::int64_t AddLocation(db::TDatabase& prj, bool room)
{
    prj.Execute("Insert Into Locations (Is_Address, RussianFederation, Region, City_Name, City_Type, Street_Name, "
                "Street_Type, Level1_Value, Level1_Type, NumberRoom) Values (1, 'Российская Федерация', '77', "
                "'Москва', 'г', 'Тверская', 'ул', '1', 'д', :R)",
                {{"R", room ? db::TValue(std::string("5")) : db::TValue()}});
    return prj.Scalar("Select Max(ID) From Locations").AsInteger();
}

// The house with its premises, and `points` characteristic points in 50 ring contours.
void FillHouse(db::TDatabase& prj, TMapInfo& mi, const std::string& project, int premises, int points)
{
    // All the relational rows of the house are inserted inside this one transaction and committed
    // together below, before the map objects are created.
    db::TTransaction transaction(prj);
    prj.Execute("Insert Into OKS (Nn, OKS_Type, OKS_State, Ass_Code, OKS_Name, Levels, Year_Built) "
                "Values (1, 10, 0, '204003000000', 'Жилой дом', '25', '2025')");
    const std::int64_t house = prj.Scalar("Select Max(ID) From OKS").AsInteger();
    // A parameter set holding only the house ID, reused by the inserts that need nothing else.
    const db::TParams key {{"ID", db::TValue(house)}};
    prj.Execute("Insert Into OKSBlocks (Nn, OKS_ID, Cadastral_Block) Values (1, :ID, '77:01:0001001')", key);
    prj.Execute("Insert Into OKSWalls (OKS_ID, Wall) Values (:ID, '061001001000')", key);
    prj.Execute("Insert Into OKSKeyParameters (OKS_ID, KeyType, KeyValue) Values (:ID, '05', 52000.25)", key);
    prj.Execute("Insert Into OKSLocations (Nn, OKS_ID, Location_ID) Values (1, :ID, :L)",
                {{"ID", db::TValue(house)}, {"L", db::TValue(AddLocation(prj, false))}});
    // Writes the plan.jpg file into the project folder; the PlansAppliedFiles row below refers to
    // it by that name.
    std::ofstream(fs::path(project) / "plan.jpg") << "jpeg";
    prj.Execute("Insert Into Plans (Description, Kind, Level_Name, Level_Number, Level_Kind) "
                "Values ('План этажа', 1, 'Этаж', '1', '01')");
    const std::int64_t plan = prj.Scalar("Select Max(ID) From Plans").AsInteger();
    prj.Execute("Insert Into PlansAppliedFiles (Plan_ID, Nn, FileName, Scale) Values (:P, 1, 'plan.jpg', 100)",
                {{"P", db::TValue(plan)}});
    prj.Execute("Insert Into OKSPositionInObject (Nn, OKS_ID, NumberOnPlan, Plan_ID) Values (1, :ID, '1', :P)",
                {{"ID", db::TValue(house)}, {"P", db::TValue(plan)}});
    // Each premises gets its own address with a room number and a position on the single plan. The
    // position row takes the flat as Max(ID) from Flats, so the two inserts must stay paired and
    // in this order.
    for (int i = 1; i <= premises; ++i) {
        prj.Execute("Insert Into Flats (Nn, OKS_ID, Flat_Number, Flat_Type, Flat_State, Flat_Name, Location_ID, Area, "
                    "Ass_Flat, Ass_FlatType) Values (:N, :O, :N, 0, 1, 'Квартира', :L, 45.25, '206002000000', "
                    "'205001000000')",
                    {{"N", db::TValue(std::int64_t(i))}, {"O", db::TValue(house)},
                     {"L", db::TValue(AddLocation(prj, true))}});
        prj.Execute("Insert Into FlatsPositionInObject (Nn, Flat_ID, NumberOnPlan, Plan_ID) "
                    "Values (1, (Select Max(ID) From Flats), :N, :P)",
                    {{"N", db::TValue(std::to_string(i))}, {"P", db::TValue(plan)}});
    }
    transaction.Commit();

    const int contours = 50;
    // Points per contour is points/50, but at least 3. The default 20 000 gives 400. Integer
    // division drops the remainder, so 20 049 also gives 400 and 20 000 points in all. Any value
    // below 150 gives 3 per contour, 150 in all.
    const int perContour = std::max(3, points / contours);
    mi.Exec("Dim o As Object");
    int number = 0;
    for (int c = 1; c <= contours; ++c) {
        // Contour centres lie 200 m apart along x and each ring has radius 50, so no two rings
        // overlap.
        const double cx = 2200000 + 200.0 * c, cy = 460000;
        std::string ring;
        for (int k = 0; k < perContour; ++k) {
            // Vertex k lies at angle 2πk/n. The first vertex is not repeated at the end of the
            // list.
            const double a = 2 * M_PI * k / perContour;
            ring += " (" + std::to_string(cx + 50 * std::cos(a)) + ", " + std::to_string(cy + 50 * std::sin(a)) + ")";
        }
        const std::string id = "K" + std::to_string(c);
        // The coordinate system is set to the target table before each object is created,
        // switching between ОКС and ОКС_точки for every contour. This way the coordinates are
        // taken in that table's system.
        mi.SetCoordSys("Table", std::string("ОКС"));
        // Builds one polygon of perContour vertices from the ring text built above.
        mi.Exec("Create Region Into Variable o 1 " + std::to_string(perContour) + ring);
        mi.Exec("Insert Into ОКС (Nn, Номер_ОН, Тип_ОН, Номер_контура, Тип_контура, Расположение, Mt, "
                "Система_координат, ID_контура, obj) Values (" + std::to_string(c) + ", " + std::to_string(house) +
                ", \"ЗД\", \"" + std::to_string(c) + "\", \"обр\", \"КС\", 0.1, \"77.1\", \"" + id + "\", o)");
        mi.SetCoordSys("Table", std::string("ОКС_точки"));
        for (int k = 0; k < perContour; ++k) {
            const double a = 2 * M_PI * k / perContour;
            mi.Exec("Create Point Into Variable o (" + std::to_string(cx + 50 * std::cos(a)) + ", " +
                    std::to_string(cy + 50 * std::sin(a)) + ")");
            // Nn restarts at 1 within each contour, while Номер_точки counts on through all
            // contours, up to contours × perContour.
            mi.Exec("Insert Into ОКС_точки (Nn, Nпол, Номер_точки, Метод_измерений, Mt, ID_контура, obj) Values (" +
                    std::to_string(k + 1) + ", 1, " + std::to_string(++number) +
                    ", \"Геодезический метод\", 0.1, \"" + id + "\", o)");
        }
    }
    // Both map tables are committed once after all inserts. Errors from the Exec calls are only
    // seen through IsSuccess, which is checked after the commits.
    mi.Exec("Commit Table ОКС");
    mi.Exec("Commit Table ОКС_точки");
    if (!mi.IsSuccess) throw std::runtime_error(mi.ErrorStr);
}

} // namespace

int main(int argc, char** argv)
{
    int premises = 1000, points = 20000;
    for (int i = 1; i + 1 < argc; ++i) {
        // Options are read as flag-value pairs, and ++i consumes the value. A flag in last
        // position is ignored because of the i + 1 < argc bound. atoi yields 0 for non-numeric
        // text.
        if (!std::strcmp(argv[i], "--premises")) premises = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--points")) points = std::atoi(argv[++i]);
    }
    try {
        ui::TScopedUi scope {std::make_shared<ui::THeadlessUi>()};
        os::TTempFolder folder {"bench_tpxml"};
        const std::string app = (folder.Path() / "app" / "").string();
        const std::string project = (folder.Path() / "project" / "").string();
        data::SetupAppFolder(folder.Path() / "app");
        // Links the TP_v07 schema folder from the shared directory into the app's schema folder.
        // std::filesystem throws if the link cannot be made, and the catch below reports it.
        fs::create_directory_symlink(SharedDir() / "schemas" / "TP_v07", folder.Path() / "app" / "Схемы" / "TP_v07");
        {
            // This connection closes at the end of the block, before the project is created from
            // the reference data.
            db::TDatabase ref(ConnectionString(app, kRefDatabase));
            // the seeded "МСК-77 зона 1" with the projection of the samples
            ref.Execute("Update CoordSystems Set Projection=:P Where ID='77.1'",
                        {{"P", db::TValue(std::string(kClause))}});
        }
        TMapInfo mi(std::make_shared<mapengine::TMapEngine>(), app);
        TNewProject settings {app, project, "77", "", "", kClause, "2.0"};
        // CoordSysId is assigned inside the call. Clause and CoordSysText are then replaced with
        // what ReferenceClause returns for 77.1 in region 77.
        settings.Clause = ReferenceClause(app, settings.CoordSysId = "77.1", "77", &settings.CoordSysText);
        if (!CreateProject(mi, settings)) throw std::runtime_error("the project could not be made");
        db::TDatabase prj(ConnectionString(project, kPrjDatabase));
        db::TDatabase ref(ConnectionString(app, kRefDatabase));
        FillGeneral(prj);
        FillHouse(prj, mi, project, premises, points);
        std::printf("house: %d premises, %d points; set up, peak %.1f MB\n", premises, points, PeakMegabytes());

        // Each run a new export into a new folder, as the dialog makes one; the first run is
        // also reported alone, as the first validation is.
        const fs::path xmlFile = folder.Path() / "package.xml";
        bool ok = true;
        int run = 0;
        // Each call makes a new exporter and a numbered package folder (package1, package2, …).
        // The XML, however, is always written to the same package.xml, which validateOnce then
        // reads. ok stays true only if every run's CheckOK is true.
        auto exportOnce = [&] {
            tpxml::TTPExport ex(prj, ref, mi, app);
            ex.CheckOK = true;
            const fs::path packageFolder = folder.Path() / ("package" + std::to_string(++run));
            fs::create_directories(packageFolder);
            ex.XmlPath = (packageFolder / "").string();
            ex.imgPath = ex.XmlPath;
            ex.DocGUID = "00000000-0000-0000-0000-000000000000";
            ex.OpenData();
            ex.WriteDocument(xmlFile.string());
            ok = ok && ex.CheckOK;
        };
        // app ends with a separator, so concatenating it with kTPSchema yields the schema path.
        const std::string schema = app + tpxml::kTPSchema;
        std::vector<std::string> complaints;
        auto validateOnce = [&] { complaints = SchemaErrors(xmlFile.string(), schema, ""); };
        // The runs alternate, so that both sides of a ratio meet the same state of the machine.
        // Each first run starts from a heap given back to the system, as in a fresh session:
        // otherwise the validation would find the memory the export has just freed.
        malloc_trim(0);
        // The first export and the first validation are each measured once on their own, before
        // the rounds, and reported separately.
        const double firstWrite = BestSeconds(1, exportOnce);
        malloc_trim(0);
        const double firstValidate = BestSeconds(1, validateOnce);
        constexpr int kRounds = 5;
        // Starting at 1e300 lets the first round's times replace these minimums.
        double write = 1e300, validate = 1e300;
        std::vector<double> ratios;
        for (int i = 0; i < kRounds; ++i) {
            const double w = BestSeconds(1, exportOnce);
            const double v = BestSeconds(1, validateOnce);
            write = std::min(write, w);
            validate = std::min(validate, v);
            // Each ratio pairs an export with the validation of the same round.
            ratios.push_back(w / v);
        }
        // After sorting, ratios[kRounds / 2] is ratios[2], the median of the five.
        std::sort(ratios.begin(), ratios.end());
        const double peak = PeakMegabytes();
        std::printf("export: %.3f s best of %d, %.3f s the first (checks %s), package %.1f MB, peak %.1f MB\n", write,
                    kRounds, firstWrite, ok ? "passed" : "failed", fs::file_size(xmlFile) / 1e6, peak);
        std::printf("validation alone: %.3f s best of %d, %.3f s the first, %zu complaints%s%s\n", validate, kRounds,
                    firstValidate, complaints.size(), complaints.empty() ? "" : "; first: ",
                    complaints.empty() ? "" : complaints.front().c_str());
        // For example, a median export of 1.5 s against a validation of 0.5 s prints 3.00.
        std::printf("export / validation (target 3): %.2f the median of %d alternating rounds, %.2f the best of each, "
                    "%.2f the first of each\n",
                    ratios[kRounds / 2], kRounds, write / validate, firstWrite / firstValidate);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tpxml: %s\n", e.what());
        return 1;
    }
}
