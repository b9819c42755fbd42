// `vardel info`: the window of the general information of a plan run by the host program's script.
#include "HostRun.h"
#include "TestSupport.h"

#include "common/u_config.h"
#include "platform/db/Database.h"
#include "platform/os/TempFolder.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

TEST(InfoCli, TheWindowRunsByScriptAndTheListsArePrinted)
{
    os::TTempFolder folder("info-cli");
    // Neither path ends with a separator, so the database path below adds "/" itself.
    const std::string app = (folder.Path() / "app").string(), prj = (folder.Path() / "prj").string();
    // Each Vardel call runs the host program in the folder and returns its exit status and its
    // output and error streams.
    ASSERT_EQ(Vardel(folder, "setup-app '" + app + "'").Status, 0);
    const auto made =
        Vardel(folder, "create --app '" + app + "' --folder '" + prj +
                           "' --region 77 --coordsys "
                           "'CoordSys Earth Projection 8, 1001, \"m\", 37.5, 0, 1, 1300000, -4511057.63'");
    ASSERT_EQ(made.Status, 0) << made.Err;
    const std::string project = " --app '" + app + "' --project '" + prj + "'";
    // All cases run in turn on the same project, so the database check after the loop sees only
    // what the first case stored.
    const struct {
        const char* What;
        std::string Script;
        int Status;
        const char* Out;
        const char* Err;
    } cases[] = {
        {"a text and the object editor opened from its list, left without creating",
         "--set edDogNo=17-К --set cbApp='Изменение объекта недвижимости' --click sbOksAdd --click bbClose", 0,
         "Объекты недвижимости\t0\n", ""},
        {"a control the window lacks", "--set edNoSuchField=1", 1, "",
         "В окне \"Информация о техническом плане\" нет элемента \"edNoSuchField\"."},
        {"a wrong answer", "--answer maybe", 2, "", "--answer принимает yes, no, ok или cancel: maybe"},
    };
    // Out and Err are matched as substrings. An empty expected text is found at position 0, so it
    // matches any output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const auto run = Vardel(folder, "info" + project + " " + c.Script);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_NE(run.Out.find(c.Out), std::string::npos) << run.Out;
        EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
    }
    // The first case's contract number is stored, its kind of application is stored as code 3, and
    // the contract kind is the default "Договор".
    db::TDatabase file(ConnectionString(prj + "/", kPrjDatabase));
    EXPECT_EQ(QueryRows(file, "Select Номер_договора, Вид_заявления, Тип_договора From TP"),
              (std::vector<std::vector<std::string>> {{"17-К", "3", "Договор"}}));
}

} // namespace
} // namespace vardel::test
