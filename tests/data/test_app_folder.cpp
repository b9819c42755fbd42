/*
 * Tests SetupAppFolder and the command-line commands setup-app and import-dictionaries. The first
 * test runs setup twice and checks that the second run keeps the user's reference database with
 * its edits instead of replacing it. The command-line test runs the host program through the
 * shell. It captures the exit status and both output streams in files of the temporary folder.
 */
#include "TestSupport.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "data/Schema.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

using namespace vardel;
using namespace vardel::data;
namespace fs = std::filesystem;

TEST(AppFolder, LaysDownDatabasesAndFoldersAndKeepsTheUsersReferenceBooks)
{
    os::TTempFolder folder;
    const fs::path app = folder.Path() / "Программа";
    // On a new folder nothing is kept, and every listed folder and database is created.
    const TAppSetup first = SetupAppFolder(app);
    EXPECT_FALSE(first.ReferenceKept);
    for (const char* name : {kSchemasFolder, kKladrFolder, kWin64Folder})
        EXPECT_TRUE(fs::is_directory(app / name)) << name;
    for (const char* name : {kRefDatabase, kRefTemplate, kPrjTemplate}) {
        db::TDatabase db;
        db.OpenFile(app / name);
        // Each database must open and report a schema version.
        EXPECT_FALSE(SchemaVersion(db).empty()) << name;
    }
    {
        // The block closes this connection before setup runs again.
        db::TDatabase db;
        db.OpenFile(app / kRefDatabase);
        // These edits must survive the second setup.
        db.Execute("Insert Into Кадастровые_инженеры (КИ_Фамилия) Values ('Иванов')");
        db.Execute("Update Настройки Set Значение = '125' Where Параметр = 'win_scale'");
    }

    const TAppSetup second = SetupAppFolder(app);
    EXPECT_TRUE(second.ReferenceKept);
    // Made lists the paths the run created, and the reference database is not among them.
    EXPECT_EQ(std::count(second.Made.begin(), second.Made.end(), app / kRefDatabase), 0);
    db::TDatabase db;
    db.OpenFile(app / kRefDatabase);
    EXPECT_EQ(db.Scalar("Select КИ_Фамилия From Кадастровые_инженеры").AsString(), "Иванов");
    EXPECT_EQ(db.Scalar("Select Значение From Настройки Where Параметр = 'win_scale'").AsString(), "125");
}

TEST(AppFolder, APathTakenByAFileIsRefused)
{
    os::TTempFolder folder;
    test::WriteText(folder.Path() / "file", "x");
    EXPECT_ERROR(SetupAppFolder(folder.Path() / "file"),
                 "Не удалось создать папку \"" + (folder.Path() / "file").string() + "\": ");
    // The file standing where the folder should go is left untouched.
    EXPECT_EQ(test::ReadText(folder.Path() / "file"), "x");
}

namespace {

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// The arguments are inserted unquoted, so callers quote their own paths. A status that is not a
// normal exit is returned as -1.
TRun Vardel(const os::TTempFolder& folder, const std::string& args)
{
    const auto out = folder.Path() / "stdout";
    const auto err = folder.Path() / "stderr";
    const std::string command =
        std::string(VARDEL_HOST_PATH) + " " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadText(out), test::ReadText(err)};
}

} // namespace

TEST(AppFolder, CommandLine)
{
    os::TTempFolder folder;
    const std::string app = (folder.Path() / "app").string();

    auto run = Vardel(folder, "setup-app '" + app + "'");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find(kRefDatabase), std::string::npos) << run.Out;

    run = Vardel(folder, "setup-app '" + app + "'");
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Keeping the existing database is reported on stderr, and the run still succeeds.
    EXPECT_NE(run.Err.find("уже существует и не перезаписана"), std::string::npos) << run.Err;

    // The temporary folder is not an application folder, so the run ends with status 1 and an
    // error message.
    run = Vardel(folder, "import-dictionaries --app '" + folder.Path().string() + "' '" + app + "'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err.rfind("Ошибка: В папке приложения", 0), 0u) << run.Err;

    // Without --app the command ends with status 2.
    run = Vardel(folder, "import-dictionaries '" + app + "'");
    EXPECT_EQ(run.Status, 2) << run.Err;

    VARDEL_REQUIRE_SHARED("schemas/TP_v07/dWall_v02.xsd");
    run = Vardel(folder,
                 "import-dictionaries --app '" + app + "' '" + (test::SharedDir() / "schemas/TP_v07").string() + "'");
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The output line names the source file, the target table and a count of 31.
    EXPECT_NE(run.Out.find("dWall_v02.xsd -> dWalls: 31 "), std::string::npos) << run.Out;
}
