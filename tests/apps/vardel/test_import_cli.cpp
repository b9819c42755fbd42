#include "HostRun.h"
#include "TestSupport.h"

#include "platform/os/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace vardel;
namespace fs = std::filesystem;

using test::Vardel;

TEST(VardelImport, PlansGoIntoTheProjectLayersWithAProgressBar)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    os::TTempFolder folder;
    const std::string app = (folder.Path() / "app").string(), project = (folder.Path() / "проект").string();
    ASSERT_EQ(Vardel(folder, "setup-app '" + app + "'").Status, 0);
    auto run = Vardel(
        folder, "create --app '" + app + "' --folder '" + project +
                    "' --region 77 --coordsys 'CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000000, 10000000)'");
    ASSERT_EQ(run.Status, 0) << run.Err;

    const std::string sample = (test::SharedDir() / "samples" / "extracts" / "kpt10_21_02_010107.xml").string();
    const std::string broken = (folder.Path() / "обрыв.xml").string();
    test::WriteText(broken, "<KPT><CadastralBlocks>");
    run = Vardel(folder, "import --app '" + app + "' --project '" + project + "' '" + sample +
                              "' --options chDelete=1,rgPoints=Сквозная");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("участков 12, "), std::string::npos) << run.Out;
    EXPECT_NE(run.Err.find("kpt10_21_02_010107.xml [####################] 100%"), std::string::npos) << run.Err;
    // The layers were saved: the parcels are in the table's files.
    EXPECT_FALSE(test::ReadText(fs::path(project) / "ГКН_Участки.dat").empty());

    run = Vardel(folder, "import --app '" + app + "' --project '" + project + "' '" + broken + "'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("не является XML-документом"), std::string::npos) << run.Err;

    run = Vardel(folder, "import --app '" + app + "' '" + sample + "'");
    EXPECT_EQ(run.Status, 2);
    run = Vardel(folder, "import --app '" + app + "' --project '" + project + "' '" + sample + "' --options chDelete");
    EXPECT_EQ(run.Status, 2);
}

// Two imports into one project at once: the second waits for the first, and both files' parcels stay.
TEST(VardelImport, ImportsIntoOneProjectTakeTurns)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010108.xml");
    os::TTempFolder folder;
    const std::string app = (folder.Path() / "app").string(), project = (folder.Path() / "проект").string();
    ASSERT_EQ(Vardel(folder, "setup-app '" + app + "'").Status, 0);
    ASSERT_EQ(Vardel(folder, "create --app '" + app + "' --folder '" + project +
                                 "' --region 77 --coordsys 'CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000000, "
                                 "10000000)'")
                  .Status,
              0);
    const auto extracts = test::SharedDir() / "samples" / "extracts";
    std::vector<std::unique_ptr<test::TChildProcess>> imports;
    for (const char* file : {"kpt10_21_02_010107.xml", "kpt10_21_02_010108.xml"})
        imports.push_back(std::make_unique<test::TChildProcess>(std::vector<std::string> {
            "/bin/sh", "-c", std::string(VARDEL_HOST_PATH) + " import --app '" + app + "' --project '" + project +
                                 "' '" + (extracts / file).string() + "' >/dev/null 2>&1"}));
    for (auto& import : imports) EXPECT_EQ(import->Wait(), 0);
    const auto run = Vardel(folder, "mapbasic --project '" + project +
                                        "' 'Open Table \"ГКН_Участки.tab\"' '=TableInfo(ГКН_Участки, 8)'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "33\n");   // 12 parcels and 21
}
