// vardel setup-app --region: the subjects worked in are marked, so that a new project offers them.
#include "HostRun.h"
#include "TestSupport.h"

#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/TempFolder.h"

#include <gtest/gtest.h>

#include <set>

using namespace vardel;
namespace fs = std::filesystem;

using test::Vardel;

namespace {

// Returns the IDs of dRegionsRF rows whose Used flag is set, reading the app's reference database
// opened read-only.
std::set<std::string> UsedSubjects(const fs::path& app)
{
    db::TDatabase ref;
    ref.OpenFile(app / "Справочники.mdb", db::TOpenMode::omReadOnly);
    std::set<std::string> used;
    for (db::TDataset q(ref, "Select ID From dRegionsRF Where Used=True"); !q.Eof(); q.Next())
        used.insert(q.Field(0).AsString());
    return used;
}

} // namespace

// Each case is refused with status 2 and quotes the item at fault. "77,,50" quotes the empty
// middle item, and "077" is refused for having three digits.
TEST(SetupAppRegions, CodesThatAreNotTwoDigitsAreRefusedBeforeTheFolderIsMade)
{
    os::TTempFolder folder;
    const std::string app = (folder.Path() / "app").string();
    const struct {
        std::string Region;
        std::string Message;
    } cases[] = {
        {"7", "--region: код субъекта РФ - две цифры (--region 77 или --region 50,77): \"7\""},
        {"77,5a", "две цифры (--region 77 или --region 50,77): \"5a\""},
        {"77,,50", "две цифры (--region 77 или --region 50,77): \"\""},
        {"077", "\"077\""},
        {",", "\"\""},
    };
    for (const auto& c : cases) {
        const auto run = Vardel(folder, "setup-app '" + app + "' --region '" + c.Region + "'");
        EXPECT_EQ(run.Status, 2) << c.Region;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Region << "\n" << run.Err;
    }
    // A refusal comes before setup-app creates anything, so the app folder does not exist
    // afterwards.
    EXPECT_FALSE(fs::exists(app));
}

TEST(SetupAppRegions, MarkedSubjectsGiveNewProjectsTheirSystem)
{
    os::TTempFolder folder;
    const fs::path app = folder.Path() / "app";
    // Code 00 is not in the reference table, so the whole list fails and 77 is not marked either.
    auto run = Vardel(folder, "setup-app '" + app.string() + "' --region 77,00");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("--region: субъект РФ с кодом 00 не найден в справочнике; ни один субъект не отмечен."),
              std::string::npos)
        << run.Err;
    // Status 2 here still leaves a reference database that can be opened, just with no marks.
    EXPECT_TRUE(UsedSubjects(app).empty());

    run = Vardel(folder, "setup-app '" + app.string() + "' --region 50,77");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(UsedSubjects(app), (std::set<std::string> {"50", "77"}));
    // run again on the folder: the reference database is kept, its marks with it
    run = Vardel(folder, "setup-app '" + app.string() + "' --region 78");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(UsedSubjects(app), (std::set<std::string> {"50", "77", "78"}));

    const fs::path project = folder.Path() / "Объект";
    // --coordsys 77.1 picks a system of subject 77; the new project gets exactly that one row,
    // with its Content text.
    run = Vardel(folder,
                 "create --app '" + app.string() + "' --folder '" + project.string() + "' --region 77 --coordsys 77.1");
    ASSERT_EQ(run.Status, 0) << run.Err;
    db::TDatabase prj;
    prj.OpenFile(project / "Тех_план.mdb", db::TOpenMode::omReadOnly);
    db::TDataset systems(prj, "Select ID, SRF, Content From CoordSystems");
    ASSERT_EQ(systems.RecordCount(), 1);
    EXPECT_EQ(systems.FieldByName("ID").AsString(), "77.1");
    EXPECT_EQ(systems.FieldByName("Content").AsString(), "МСК-77 зона 1");
}
