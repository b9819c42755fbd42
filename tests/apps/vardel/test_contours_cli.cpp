// `vardel contours`: a survey catalogue into the map of a sample project, and the package made from it.
#include "HostRun.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;

// Sample catalogues come from the folder named by VARDEL_CATALOGUES.
std::string Catalogue(const std::string& name) { return std::string(VARDEL_CATALOGUES) + "/" + name; }

// A sample construction project (object key 1) with the published schemas linked into its application.
class ContoursCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The run needs the published TP_v07 schema from the shared folder.
        VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
        ASSERT_EQ(Vardel(Folder, "setup-app '" + App.string() + "'").Status, 0);
        // setup-app runs first, so the application folder exists before the schema folder is
        // linked into its Схемы.
        fs::create_directory_symlink(SharedDir() / "schemas" / "TP_v07", App / "Схемы" / "TP_v07");
        const auto run = Vardel(Folder, "sample-project --kind construction --app '" + App.string() + "' --folder '" +
                                            Project.string() + "'");
        ASSERT_EQ(run.Status, 0) << run.Err;
    }

    TRun Contours(const std::string& options, const std::string& file)
    {
        // The options are passed unquoted, so a test must give shell-safe words; only the project,
        // application and catalogue paths are quoted.
        return Vardel(Folder, "contours --app '" + App.string() + "' --project '" + Project.string() + "' " + options +
                                  " '" + file + "'");
    }

    // The files of the map tables and the database the command may change, with their contents.
    std::map<std::string, std::string> Files()
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Project)) {
            const std::string name = entry.path().filename().string();
            // Only the map tables (names starting with ОКС) and the project database are
            // snapshotted, with their full contents for comparison.
            if (name.starts_with("ОКС") || name == "Тех_план.mdb") files[name] = ReadText(entry.path());
        }
        return files;
    }

    os::TTempFolder Folder;
    fs::path App = Folder.Path() / "app";
    fs::path Project = Folder.Path() / "проект";
};

TEST_F(ContoursCli, TheCataloguesPointsAreTheOrdinatesOfThePackage)
{
    // The --mt value reappears as DeltaGeopoint on the package's points.
    auto run = Contours("--object 1 --mt 0.05", Catalogue("two.csv"));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Контуров: 2 (Номер_ОН 1)\n");
    // without --owner the contours are of the object's own kind: the sample's object is a construction
    run = Vardel(Folder, "mapbasic --project '" + Project.string() + "' 'Open Table \"ОКС.tab\"' "
                         "'Select * From ОКС Where Номер_ОН = 1 Into q NoSelect' 'Fetch First From q' '=q.Тип_ОН'");
    EXPECT_EQ(run.Out, "СОР\n") << run.Err;

    run = Vardel(Folder, "tp-xml --app '" + App.string() + "' --project '" + Project.string() + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The first line of stdout is the package folder, and its XML file is named after that folder.
    const fs::path package = run.Out.substr(0, run.Out.find('\n'));
    const std::string xml = ReadText(package / (package.filename().string() + ".xml"));
    // X northing, Y easting, as the catalogue has them; each ring closed by its first point
    const char* const ordinates[] = {
        "X=\"460100.00\" Y=\"2200100.00\" NumGeopoint=\"1\" DeltaGeopoint=\"0.05\"",
        "X=\"460100.00\" Y=\"2200110.50\" NumGeopoint=\"2\"",
        "X=\"460108.25\" Y=\"2200110.50\" NumGeopoint=\"3\"",
        "X=\"460108.25\" Y=\"2200100.00\" NumGeopoint=\"4\"",
        "X=\"460120.00\" Y=\"2200100.00\" NumGeopoint=\"5\"",
        "X=\"460120.00\" Y=\"2200106.00\" NumGeopoint=\"6\"",
        "X=\"460126.00\" Y=\"2200103.00\" NumGeopoint=\"7\"",
    };
    for (const char* ordinate : ordinates) EXPECT_THAT(xml, HasSubstr(ordinate));
    // the sample's own contour of the object was replaced: only the catalogue's rings, closed
    size_t ordinateCount = 0;
    // Searching again from one past each match counts every Ordinate element without counting one
    // twice.
    for (size_t at = xml.find("<Ordinate "); at != std::string::npos; at = xml.find("<Ordinate ", at + 1))
        ++ordinateCount;
    // The first ring has 4 points plus its closing repeat (5), and the second has 3 plus its
    // closing repeat (4), so there are 9 Ordinate elements.
    EXPECT_EQ(ordinateCount, 5u + 4u);
}

TEST_F(ContoursCli, BadCataloguesAndOptionsChangeNothing)
{
    struct TCase {
        std::string Options;
        std::string File;
        int Status;
        std::string Message;
    };
    // Status 1 marks a bad catalogue or a key or coordinate system not found; status 2 marks an
    // invalid option value.
    const TCase cases[] = {
        {"--object 1", "broken_open.txt", 1, "строка 3: контур не замкнут"},
        {"--object 1", "broken_two_points.txt", 1, "строка 1: в контуре, начатом точкой \"н1\", меньше трех точек."},
        {"--object 1", "broken_crossing.txt", 1, "строка 3: контур пересекает сам себя"},
        {"--object 1", "broken_duplicate.txt", 1, "строка 6: точка \"н2\" уже задана в строке 2"},
        {"--object 1", "broken_bounds.txt", 1, "строка 3: точка \"н3\" (X 460020, Y 20000000) лежит вне границ"},
        {"--object 1", "broken_line.txt", 1, "строка 3: ожидается \"имя X Y\""},
        {"--object 9", "hole.txt", 1, "Объект недвижимости с ключом 9 не найден в проекте."},
        {"--object 1 --part 4", "hole.txt", 1, "Помещение с ключом 4 не найдено в объекте 1."},
        {"--object 1 --coordsys 50.1", "hole.txt", 1, "Система координат \"50.1\" не найдена в проекте."},
        {"--object 1 --kind удал", "hole.txt", 2, "неверное значение --kind \"удал\" (обр, сущ)"},
        {"--object 1 --position ВЗ", "hole.txt", 2, "неверное значение --position \"ВЗ\" (КС, НЗ, ПЗ)"},
        {"--object 1 --mt 0", "hole.txt", 2, "--mt: средняя квадратическая погрешность в метрах, больше нуля"},
    };
    // One snapshot taken before all cases, so a change left by any case shows up in that case and
    // in every later one.
    const auto before = Files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options + " " + c.File);
        const auto run = Contours(c.Options, Catalogue(c.File));
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_THAT(run.Err, HasSubstr(c.Message));
        // Messages tied to a catalogue line must also name the file they came from.
        if (c.Status == 1 && c.Message.starts_with("строка")) {
            EXPECT_THAT(run.Err, HasSubstr("Файл \"" + Catalogue(c.File) + "\", "));
        }
        EXPECT_TRUE(Files() == before) << "a table or the database changed";
    }
}

} // namespace
} // namespace vardel::test
