// The window of the printed plan: the sections a project offers, a build from the ticks, the document shown,
// and the ticks and legend options kept in the project.
#include "TestSupport.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "host/ProjectMap.h"
#include "mapinfo/f_create.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "sample/u_sample.h"
#include "tpdoc/f_tpdoc.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;
using tpdoc::Bit;
using tpdoc::TDocSection;

TEST(TfmTPDocTest, SectionsFollowTheProjectAndABuildShowsItsDocument)
{
    os::TTempFolder folder {"tpdoc"};
    const std::string app = (folder.Path() / "app" / "").string();
    data::SetupAppFolder(app);
    auto ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope(ui);

    // a construction has no premises and no floor plan; a house has both
    const struct {
        sample::TSampleKind Kind;
        const char* Name;
        bool Premises;
    } kinds[] = {{sample::TSampleKind::skConstruction, "стройка", false}, {sample::TSampleKind::skBuilding, "дом", true}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Name);
        const std::string prj = (folder.Path() / k.Name / "").string();
        sample::MakeSampleProject(app, prj, k.Kind);
        TMapInfo mi(nullptr, app);
        mi.LoadWorkspace(prj + kProjectWorkspace);
        db::TDatabase db(ConnectionString(prj, kPrjDatabase));
        const std::uint32_t available = tpdoc::AvailableSections(mi, db);
        EXPECT_EQ((available & Bit(TDocSection::dsFlats)) != 0, k.Premises);
        EXPECT_EQ((available & Bit(TDocSection::dsFloorPlans)) != 0, k.Premises);
        EXPECT_NE(available & Bit(TDocSection::dsTitle), 0u);
        EXPECT_NE(available & Bit(TDocSection::dsPlace), 0u);
    }

    // "Все" ticks what the house offers; the build's document is shown as its DOCX, and the ticks stay
    const std::string prj = (folder.Path() / "дом" / "").string();
    ui->Click("cbCheckAll");
    ui->Set("cbUslPlan", "1");
    ui->Click("bbOk");
    ui->Click("bbCancel");
    std::optional<fs::path> shown;
    {
        host::TProjectMap map(app, prj, os::TLockMode::lmShared);
        shown = tpdoc::RunTPDocDialog(map.App, 0, app, prj);
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, fs::path(prj) / "_Технический план.docx");
    EXPECT_TRUE(fs::exists(fs::path(prj) / "_Технический план.xml"));
    ASSERT_FALSE(ui->Dialogs.empty());
    EXPECT_EQ(ui->Dialogs.back().Kind, "shell");
    EXPECT_EQ(ui->Dialogs.back().Title, shown->string());
    for (const auto& m : ui->Messages)
        if (m.Caption == "Ошибка") ADD_FAILURE() << m.Text;

    db::TDatabase db(ConnectionString(prj, kPrjDatabase));
    TMapInfo mi(nullptr, app);
    mi.LoadWorkspace(prj + kProjectWorkspace);
    const auto state = QueryRows(db, "Select clb, cbUslPlan From Окно_технический_план");
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(std::stoul(state[0][0]), tpdoc::AvailableSections(mi, db));
    EXPECT_EQ(state[0][1], "1");
}

} // namespace
} // namespace vardel::test
