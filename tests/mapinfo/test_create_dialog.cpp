/*
 * Drives the create-project dialog headlessly. The fixture marks subjects 77 and 78 as used in the
 * reference database and leaves a single coordinate system, for 77, so 78 is a subject with none.
 * In one test, answers are queued on the headless UI before RunCreateDialog runs. In the other,
 * the form is built and its handlers are called directly. The outcome is read from the engine, the
 * project database and the recorded messages.
 */
#include "mapinfo/f_create_dialog.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "platform/db/Database.h"
#include "platform/mapengine/Engine.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/ui/ListControls.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

class TCreateDialogTest : public ::testing::Test {
protected:
    os::TTempFolder Folder {"createdlg"};
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Ui};
    std::string App = (Folder.Path() / "app" / "").string();
    std::shared_ptr<mapengine::TMapEngine> Engine = std::make_shared<mapengine::TMapEngine>();

    TCreateDialogTest()
    {
        data::SetupAppFolder(Folder.Path() / "app");
        db::TDatabase ref(ConnectionString(App, kRefDatabase));
        ref.Execute("Update dRegionsRF Set Used=1 Where ID In ('77', '78')");
        // the test's own system in place of the seeded ones: 78 is a subject without systems
        ref.Execute("Delete From CoordSystems");
        ref.Execute("Insert Into CoordSystems (ID, SRF, Content, CsZone, Projection) Values "
                    "('МСК-77', '77', 'МСК Москва', '1', 'Nonearth Units \"m\" Bounds (0, 0) (1000, 1000)')");
    }

    // Runs with owner handle 0 and returns the created folder, which the test expects with a
    // trailing slash.
    std::string Run() { return RunCreateDialog(0, Engine, App, "2.0"); }
};

TEST_F(TCreateDialogTest, ReferenceSystemCreatesTheProject)
{
    const std::string folder = (Folder.Path() / "проект").string();
    // The scripted UI consumes these in order while the dialog runs: the folder picker's answer
    // for the path button, the two combo choices, then OK.
    Ui->AnswerFile(folder);
    Ui->Click("sbPath");
    Ui->Set("cbRegion", "77 - Москва");
    Ui->Set("cbCoordSys", "МСК Москва");
    Ui->Click("bbOk");
    EXPECT_EQ(Run(), folder + "/");
    // The created folder holds the workspace, the engine has 18 tables open and the project holds
    // the chosen reference system with its ID, subject and content.
    EXPECT_TRUE(fs::exists(folder + "/" + kProjectWorkspace));
    EXPECT_EQ(Engine->Eval("NumTables()"), "18");
    db::TDatabase prj(ConnectionString(folder + "/", kPrjDatabase));
    EXPECT_EQ(QueryRows(prj, "Select ID, SRF, Content From CoordSystems"),
              (std::vector<std::vector<std::string>> {{"МСК-77", "77", "МСК Москва"}}));
}

TEST_F(TCreateDialogTest, RegionWithoutSystemsOffersOnlyOtherAndExistingNameIsRefused)
{
    // The form is shown directly instead of through Run, so SRF and the combo items can be read
    // between steps.
    TfmCreate form;
    form.AppPath = App;
    form.FormShow();
    auto& systems = form.Get<ui::TComboBox>("cbCoordSys");
    // Subject 77 is preselected: its list holds its one system plus a closing "Другая..." entry.
    // Choosing 78, which has no system, leaves only that entry.
    EXPECT_EQ(form.SRF, "77");
    ASSERT_EQ(systems.Items.size(), 2u);
    EXPECT_EQ(systems.Items[1].Text, "Другая...");

    form.Get<ui::TComboBox>("cbRegion").SetValueText("78 - Санкт-Петербург");
    EXPECT_EQ(form.SRF, "78");
    ASSERT_EQ(systems.Items.size(), 1u);
    EXPECT_EQ(systems.Items[0].Text, "Другая...");

    // Picking an existing folder is refused with an information message; the path stays empty and
    // OK stays disabled, so creation cannot start.
    const std::string taken = (Folder.Path() / "занято").string();
    fs::create_directory(taken);
    Ui->AnswerFile(taken);
    form.sbPathClick();
    ASSERT_EQ(Ui->Messages.size(), 1u);
    EXPECT_EQ(Ui->Messages[0].Text, "Файл или папка с именем\r\n" + taken + "\r\nуже существует.");
    EXPECT_EQ(Ui->Messages[0].Caption, "Информация");
    EXPECT_EQ(form.Get<ui::TEdit>("edPath").Text(), "");
    EXPECT_FALSE(form.Get<ui::TButton>("bbOk").Enabled);
    form.FormClose();
}

} // namespace
} // namespace vardel::test
