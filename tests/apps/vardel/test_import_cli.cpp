/*
 * Runs the host program's import command through Vardel on a project that SetUp makes with
 * setup-app and create, in a plane coordinate system. The tests read the exit status, the stdout
 * summary, the stderr progress bar and messages, and the project's "ГКН_" layer files. The
 * statuses seen are 0 for a good run, 1 when a file fails to import, and 2 when the command line
 * or the options are refused. The cases cover a normal import, options checked before any work,
 * files that go in whole or not at all, and two imports into one project at the same time.
 */
#include "HostRun.h"
#include "TestSupport.h"

#include "platform/os/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace vardel;
namespace fs = std::filesystem;

using test::Vardel;

namespace {

// An application folder and a new project with its cadastral layers, in a plane system.
class VardelImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // create is given the app folder that setup-app made, so that run has to succeed first.
        ASSERT_EQ(Vardel(Folder, "setup-app '" + App + "'").Status, 0);
        const auto run = Vardel(Folder, "create --app '" + App + "' --folder '" + Project +
                                            "' --region 77 --coordsys 'CoordSys NonEarth Units \"m\" Bounds (0, 0) "
                                            "(10000000, 10000000)'");
        ASSERT_EQ(run.Status, 0) << run.Err;
    }

    os::TTempFolder Folder;
    // gtest makes a new fixture for each test, so each test gets its own temporary folder, app and
    // project.
    const std::string App = (Folder.Path() / "app").string(), Project = (Folder.Path() / "проект").string();
};

} // namespace

TEST_F(VardelImport, PlansGoIntoTheProjectLayersWithAProgressBar)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    test::TRun run;

    const std::string sample = (test::SharedDir() / "samples" / "extracts" / "kpt10_21_02_010107.xml").string();
    const std::string broken = (Folder.Path() / "обрыв.xml").string();
    // An XML document that never closes; importing it alone ends with status 1.
    test::WriteText(broken, "<KPT><CadastralBlocks>");
    run = Vardel(Folder, "import --app '" + App + "' --project '" + Project + "' '" + sample +
                              "' --options chDelete=1,rgPoints=Сквозная");
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The summary goes to stdout and the progress bar to stderr; the sample gives 12 parcels.
    EXPECT_NE(run.Out.find("участков 12, "), std::string::npos) << run.Out;
    EXPECT_NE(run.Err.find("kpt10_21_02_010107.xml [####################] 100%"), std::string::npos) << run.Err;
    // The layers were saved: the parcels are in the table's files.
    EXPECT_FALSE(test::ReadText(fs::path(Project) / "ГКН_Участки.dat").empty());

    run = Vardel(Folder, "import --app '" + App + "' --project '" + Project + "' '" + broken + "'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("не является XML-документом"), std::string::npos) << run.Err;

    // A run without --project and one with an option that has no "=value" are both refused with
    // status 2.
    run = Vardel(Folder, "import --app '" + App + "' '" + sample + "'");
    EXPECT_EQ(run.Status, 2);
    run = Vardel(Folder, "import --app '" + App + "' --project '" + Project + "' '" + sample + "' --options chDelete");
    EXPECT_EQ(run.Status, 2);
}

// Options are tried on each file's options window before anything is imported: a wrong name, a value
// the control does not take, or a control the file leaves disabled stops the command, the layers
// untouched.
TEST_F(VardelImport, WrongOptionsAreRefusedBeforeAnythingIsImported)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    const std::string sample = (test::SharedDir() / "samples" / "extracts" / "kpt10_21_02_010107.xml").string();
    // Reads the raw bytes of the parcel layer's data file, so any write to it between runs shows
    // up.
    const auto layers = [&] { return test::ReadText(fs::path(Project) / "ГКН_Участки.dat"); };
    const std::string before = layers();
    const struct {
        const char* Options;
        const char* Error;
    } cases[] = {
        {"chDelte=1", "В окне \"Импорт КВ или КПТ\" нет элемента \"chDelte\"."},
        {"chDelete=2", "ожидается 1 или 0"},
        {"chDelete=1,rgPoints=Каждая", "Каждая"},
        {"chParcel=0,chPoint=1", "Элемент \"chPoint\" окна \"Импорт КВ или КПТ\" недоступен."},
    };
    // Each case expects status 2, its message, an empty stdout and an unchanged parcel file. For
    // example, "chParcel=0,chPoint=1" fails because clearing chParcel leaves chPoint disabled.
    for (const auto& c : cases) {
        const auto run = Vardel(Folder, "import --app '" + App + "' --project '" + Project + "' '" + sample +
                                            "' --options '" + c.Options + "'");
        EXPECT_EQ(run.Status, 2) << c.Options;
        EXPECT_NE(run.Err.find(c.Error), std::string::npos) << c.Options << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << c.Options;
        EXPECT_TRUE(layers() == before) << c.Options;
    }
}

TEST_F(VardelImport, AFileIsImportedWholeOrLeavesTheLayersAsTheyWere)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kvzu7_doc14347518.xml");
    test::TRun run;
    // Joins the name and contents of every project file whose name starts with "ГКН_", so a file
    // that is added, removed or changed makes the result differ.
    const auto layerFiles = [&] {
        std::string bytes;
        for (const auto& entry : fs::directory_iterator(Project))
            if (entry.path().filename().string().rfind("ГКН_", 0) == 0)
                bytes += entry.path().filename().string() + ":" + test::ReadText(entry.path()) + "\n";
        return bytes;
    };
    const std::string before = layerFiles();

    // The extract with a line break in the encumbrance of its third part, and with a coordinate of
    // its fifth part that is not a number: the parcel and four parts are written before the fault.
    std::string text = test::ReadText(test::SharedDir() / "samples" / "extracts" / "kvzu7_doc14347518.xml");
    // Replaces the first match only. A failed ASSERT in the lambda returns from the lambda alone,
    // so the test goes on with the text unchanged and the failure recorded.
    const auto replace = [&](const std::string& what, const std::string& with) {
        const size_t at = text.find(what);
        ASSERT_NE(at, std::string::npos) << what;
        text.replace(at, what.size(), with);
    };
    replace("Особый режим использования земли. Охранная зона", "Особый режим\r\n использования земли. Охранная зона");
    const std::string lines = (Folder.Path() / "строки.xml").string();
    test::WriteText(lines, text);
    // строки.xml was written before this change, so only ошибка.xml gets the comma decimal in X;
    // it also carries the line break.
    replace("X=\"6581423.71\"", "X=\"6581423,71\"");
    const std::string broken = (Folder.Path() / "ошибка.xml").string();
    test::WriteText(broken, text);

    // The fault is reported by part :286/5, contour 1, element 1, point 2, and the whole file is
    // rolled back even though the parcel and four parts came before it.
    run = Vardel(Folder, "import --app '" + App + "' --project '" + Project + "' '" + broken + "'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("Ошибка: Ошибка в графическом объекте части участка 47:20:0835002:286 - :286/5\n"
                           "контур 1, элемент 1, точка 2: Неверное значение X: \"6581423,71\"\n"
                           "Импорт отменен: слои и база данных проекта остались без изменений."),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Out.find("ошибка.xml: не импортирован, слои не изменены"), std::string::npos) << run.Out;
    EXPECT_TRUE(layerFiles() == before);

    // The one with the line break goes in whole, the broken one after it changes nothing.
    run = Vardel(Folder, "import --app '" + App + "' --project '" + Project + "' '" + lines + "' '" + broken + "'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find("строки.xml: участков 1, строк 6, "), std::string::npos) << run.Out;
    // mapbasic runs each statement in turn and prints the value of each "=" expression: here the
    // result of TableInfo(…, 8), then the Ограничение of record 3, the part whose text had the
    // line break.
    run = Vardel(Folder, "mapbasic --project '" + Project + "' 'Open Table \"ГКН_Участки_части.tab\"' "
                         "'=TableInfo(ГКН_Участки_части, 8)' 'Fetch Rec 3 From ГКН_Участки_части' "
                         "'=ГКН_Участки_части.Ограничение'");
    // The "\r\n" came back as one space next to the space already there, hence the two spaces.
    EXPECT_EQ(run.Out, "5\nОсобый режим  использования земли. Охранная зона\n") << run.Err;
}

// Two imports into one project at once: the second waits for the first, and both files' parcels stay.
TEST_F(VardelImport, ImportsIntoOneProjectTakeTurns)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010108.xml");
    const std::string& app = App;
    const std::string& project = Project;
    const auto extracts = test::SharedDir() / "samples" / "extracts";
    // Both children start before either is waited on, so the two imports run against the project
    // at the same time; their output is discarded.
    std::vector<std::unique_ptr<test::TChildProcess>> imports;
    for (const char* file : {"kpt10_21_02_010107.xml", "kpt10_21_02_010108.xml"})
        imports.push_back(std::make_unique<test::TChildProcess>(std::vector<std::string> {
            "/bin/sh", "-c", std::string(VARDEL_HOST_PATH) + " import --app '" + app + "' --project '" + project +
                                 "' '" + (extracts / file).string() + "' >/dev/null 2>&1"}));
    // Each import must finish with status 0, whichever order they ran in.
    for (auto& import : imports) EXPECT_EQ(import->Wait(), 0);
    const auto run = Vardel(Folder, "mapbasic --project '" + project +
                                        "' 'Open Table \"ГКН_Участки.tab\"' '=TableInfo(ГКН_Участки, 8)'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // 33 is the 12 parcels of one extract plus the 21 of the other, so neither import removed the
    // other's parcels.
    EXPECT_EQ(run.Out, "33\n");   // 12 parcels and 21
}
