/*
 * Runs the vardel command-line program through test::Vardel in a temporary folder and checks its
 * exit status, standard output and standard error. Status 0 marks success, 1 an error met while
 * working and 2 a command line that was refused before any work. The export test builds an
 * application folder and a sample project, then changes the project database with the sqlite3 tool
 * so that a check fails. Its steps therefore depend on the ones run before them.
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

// One run per outcome: a created log, a failed copy, a missing argument, an unknown command and
// two help texts. Each is judged by the Status, Out or Err of the run returned.
TEST(VardelCli, ExitStatusTellsSuccessErrorAndUsage)
{
    os::TTempFolder folder;
    const std::string dir = folder.Path().string();

    // The log is made in the folder given by --folder. The test then looks for the message as a
    // raw byte sequence that follows the closing bracket of the line prefix and ends in CR LF.
    auto run = Vardel(folder, "log-create --folder '" + dir + "' 'Начало'");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(test::ReadText(folder.Path() / "log_vardel.txt").find("] \xCD\xE0\xF7\xE0\xEB\xEE\r\n"),
              std::string::npos);

    // Copying a file that does not exist is an error of the work, not of the command line, so the
    // status is 1. rfind at position 0 checks that the error text opens standard error.
    run = Vardel(folder, "copy-file --log '" + dir + "' '" + dir + "/missing' '" + dir + "/x'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err.rfind("Ошибка: Ошибка копирования:\n", 0), 0u) << run.Err;

    // make-dir without its FOLDER argument is refused with status 2 and the command's usage line.
    run = Vardel(folder, "make-dir");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("Использование: vardel make-dir FOLDER"), std::string::npos) << run.Err;

    run = Vardel(folder, "no-such-command");
    EXPECT_EQ(run.Status, 2);

    run = Vardel(folder, "--help");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("copy-file"), std::string::npos);

    run = Vardel(folder, "str-width --help");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("--font NAME"), std::string::npos);

    // The width is printed as a number on standard output. std::stod throws if the output does not
    // start with one, which fails the test.
    run = Vardel(folder, "str-width --font 'DejaVu Sans' 'Текст'");
    EXPECT_EQ(run.Status, 0);
    EXPECT_GT(std::stod(run.Out), 1.0);
}

// Each case must be refused with status 2 and a message naming the mistake. The checks after the
// loop show that the log, the folder p that create would make and the missing parent нет of --out
// were never written.
TEST(VardelCli, MistakesOfTheCommandLineAreRefusedBeforeAnythingIsTouched)
{
    os::TTempFolder folder;
    const std::string dir = folder.Path().string();
    const std::string log = dir + "/log_vardel.txt";
    const struct {
        std::string Args;
        std::string Message;
    } cases[] = {
        {"log-create --folder '" + dir + "' --ziip 1 x", "vardel log-create: неизвестный параметр --ziip"},
        {"log-create --folder '" + dir + "' x y", "vardel log-create: лишний аргумент \"y\""},
        {"log-create --folder '" + dir + "' --prog two x", "параметр --prog должен быть целым числом: two"},
        {"log-create --folder '" + dir + "' --folder '" + dir + "' x", "параметр --folder задан больше одного раза"},
        {"log-create x", "не указан параметр --folder DIR"},
        {"log-create --folder '" + dir + "' x --prog", "не задано значение параметра --prog"},
        {"log-create --folder '' x", "параметр --folder задан пустым"},
        {"tp-xml --app '" + dir + "' --project '" + dir + "' --out ''", "параметр --out задан пустым"},
        {"tp-xml --app '" + dir + "' --project '" + dir + "' --out '" + dir + "/нет/пакеты'",
         "--out: папка \"" + dir + "/нет\" не найдена"},
        {"create --app '" + dir + "' --folder '" + dir + "/p' --region 7 --coordsys 1", "код субъекта РФ - две цифры"},
        {"papers --app '" + dir + "' --project '" + dir + "' --window 5", "окно проекта --window - 1, 10 или 20: 5"},
    };
    for (const auto& c : cases) {
        const auto run = Vardel(folder, c.Args);
        EXPECT_EQ(run.Status, 2) << c.Args;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Args << "\n" << run.Err;
    }
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(folder.Path() / "p"));
    EXPECT_FALSE(fs::exists(folder.Path() / "нет"));
}

TEST(VardelCli, SampleProjectExportsAndTheExitStatusTellsTheClosingMessages)
{
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
    os::TTempFolder folder;
    const fs::path app = folder.Path() / "app", project = folder.Path() / "дом";
    ASSERT_EQ(Vardel(folder, "setup-app '" + app.string() + "'").Status, 0);
    // The schema folder from the shared directory is linked into the fresh application folder
    // instead of being copied.
    fs::create_directory_symlink(test::SharedDir() / "schemas" / "TP_v07", app / "Схемы" / "TP_v07");
    auto run = Vardel(folder, "sample-project --app '" + app.string() + "' --folder '" + project.string() + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;

    run = Vardel(folder, "tp-xml --app '" + app.string() + "' --project '" + project.string() + "' --zip");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Err.find("Информация: Экспорт завершен."), std::string::npos) << run.Err;
    // The first line of standard output is the package path. It must lie in the project folder
    // and, with --zip, hold an archive named after the package folder.
    const fs::path package = run.Out.substr(0, run.Out.find('\n'));
    EXPECT_EQ(package.parent_path(), project);
    EXPECT_TRUE(fs::exists(package / (package.filename().string() + ".zip")));

    // a check that fails is printed and the export ends with errors
    const std::string sql = "sqlite3 '" + (project / "Тех_план.mdb").string() + "' \"Update TP Set КИ_СНИЛС='12'\"";
    // The engineer's SNILS is set to an invalid value directly in the project database, so the
    // export's check fails.
    ASSERT_EQ(std::system(sql.c_str()), 0);
    run = Vardel(folder, "tp-xml --app '" + app.string() + "' --project '" + project.string() + "'");
    // The failed check makes the status 1. Standard error carries both the check's message and the
    // closing error message of the export.
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("Неправильный номер СНИЛС кадастрового инженера: \"12\"."), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("Ошибка: Экспорт выполнен с ошибками."), std::string::npos) << run.Err;

    // --out is made when its parent exists
    const fs::path out = folder.Path() / "пакеты";
    // --out names a folder that does not exist yet but whose parent does, and the package is
    // placed inside it. The status stays 1 because the project still holds the bad SNILS.
    run = Vardel(folder, "tp-xml --app '" + app.string() + "' --project '" + project.string() + "' --out '" +
                             out.string() + "'");
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(fs::path(run.Out.substr(0, run.Out.find('\n'))).parent_path(), out);
}
