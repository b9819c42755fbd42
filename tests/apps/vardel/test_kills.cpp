// Commands killed (SIGKILL) at points spread over their run, as a crash or a power cut would end them:
// the project database stays whole, every map table opens, an import is there whole or not at all,
// and nothing left behind looks like a finished package.
#include "HostRun.h"
#include "TestSupport.h"

#include "platform/os/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vardel;
namespace fs = std::filesystem;

using test::Vardel;

namespace {

using TClock = std::chrono::steady_clock;

// The fractions of a whole run at which the command is killed.
constexpr double kKillPoints[] = {0.1, 0.3, 0.5, 0.7, 0.9};

class VardelKills : public ::testing::Test {
protected:
    void SetUp() override
    {
        VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
        ASSERT_EQ(Vardel(Folder, "setup-app '" + App.string() + "'").Status, 0);
        fs::create_directory_symlink(test::SharedDir() / "schemas" / "TP_v07", App / "Схемы" / "TP_v07");
        const auto run =
            Vardel(Folder, "sample-project --app '" + App.string() + "' --folder '" + Project.string() + "'");
        ASSERT_EQ(run.Status, 0) << run.Err;
        fs::create_directories(Temp);
    }

    // The command line of the host program for `args`, its scratch folders in Temp.
    std::vector<std::string> Command(const std::string& args) const
    {
        return {"/bin/sh", "-c",
                "TMPDIR='" + Temp.string() + "' exec " + VARDEL_HOST_PATH + " " + args + " >/dev/null 2>&1"};
    }

    // How long a whole run of `args` takes; it must succeed.
    TClock::duration Timed(const std::string& args)
    {
        const auto start = TClock::now();
        test::TChildProcess whole(Command(args));
        EXPECT_EQ(whole.Wait(), 0) << args;
        return TClock::now() - start;
    }

    void KillAfter(const std::string& args, TClock::duration after)
    {
        test::TChildProcess child(Command(args));
        std::this_thread::sleep_for(after);
        child.Kill();
    }

    // The database passes SQLite's check and every map table of the project opens.
    void ExpectProjectWhole(const std::string& when)
    {
        const std::string check = "sqlite3 '" + (Project / "Тех_план.mdb").string() + "' 'PRAGMA integrity_check'";
        const fs::path file = Folder.Path() / "integrity";
        ASSERT_EQ(std::system((check + " >'" + file.string() + "' 2>&1").c_str()), 0) << when;
        EXPECT_EQ(test::ReadText(file), "ok\n") << when;
        // a table's files being replaced ("T~new.tab" beside "T.tab") are finished or dropped when the
        // table is opened
        std::string statements;
        for (const auto& entry : fs::directory_iterator(Project))
            if (entry.path().extension() == ".tab" && entry.path().filename().string().find('~') == std::string::npos)
                statements += " 'Open Table \"" + entry.path().filename().string() + "\"'";
        const auto opened = Vardel(Folder, "mapbasic --project '" + Project.string() + "'" + statements);
        EXPECT_EQ(opened.Status, 0) << when << ": " << opened.Err;
        for (const auto& entry : fs::directory_iterator(Project))
            EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << when << ": " << entry.path();
    }

    os::TTempFolder Folder;
    const fs::path App = Folder.Path() / "app", Project = Folder.Path() / "дом", Temp = Folder.Path() / "tmp";
};

// Each entry of `out` is a finished package or a hidden folder a package was being built in.
void ExpectNoUnfinishedPackage(const fs::path& out, const std::string& when)
{
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".vardel-package-", 0) == 0) continue;
        EXPECT_TRUE(fs::exists(entry.path() / (name + ".zip"))) << when << ": " << name << " looks finished";
    }
}

} // namespace

TEST_F(VardelKills, AKilledExportLeavesNoPackageThatLooksFinished)
{
    const fs::path out = Folder.Path() / "out";
    fs::create_directories(out);
    const std::string args =
        "tp-xml --app '" + App.string() + "' --project '" + Project.string() + "' --out '" + out.string() + "' --zip";
    const auto whole = Timed(args);
    for (const double point : kKillPoints) {
        const std::string when = "killed at " + std::to_string(point);
        KillAfter(args, std::chrono::duration_cast<TClock::duration>(whole * point));
        ExpectProjectWhole(when);
        ExpectNoUnfinishedPackage(out, when);
    }
    // the next export sweeps what the killed ones left
    Timed(args);
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_NE(entry.path().filename().string().rfind(".vardel", 0), 0u) << entry.path();
}

TEST_F(VardelKills, AKilledImportIsThereWholeOrNotAtAll)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    const std::string sample = (test::SharedDir() / "samples" / "extracts" / "kpt10_21_02_010107.xml").string();
    const std::string args =
        "import --app '" + App.string() + "' --project '" + Project.string() + "' --options chDelete=1 '" + sample + "'";
    const auto whole = Timed(args);
    const auto parcels = [&] {
        const auto run = Vardel(Folder, "mapbasic --project '" + Project.string() +
                                            "' 'Open Table \"ГКН_Участки.tab\"' '=TableInfo(ГКН_Участки, 8)'");
        return run.Out;
    };
    ASSERT_EQ(parcels(), "12\n");
    for (const double point : kKillPoints) {
        const std::string when = "killed at " + std::to_string(point);
        // with chDelete the file's parcels replace the ones before: 12 either way unless half written
        KillAfter(args, std::chrono::duration_cast<TClock::duration>(whole * point));
        ExpectProjectWhole(when);
        EXPECT_EQ(parcels(), "12\n") << when;
    }
    // the scratch folders of the killed runs are swept by the next one
    Timed(args);
    for (const auto& entry : fs::directory_iterator(Temp))
        EXPECT_EQ(entry.path().filename().string().rfind("vardel", 0), std::string::npos) << entry.path();
}
