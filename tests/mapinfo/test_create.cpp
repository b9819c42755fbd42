/*
 * Checks CreateProject against a scratch application folder. The fixture seeds the reference
 * database with one coordinate system of subject 77 whose clause carries quotes. Project builds a
 * new-project request either from that reference row or from the bare clause, and Rows reads the
 * finished project's database. One test follows a creation end to end, down to reopening the saved
 * workspace in a fresh engine. The other checks that an existing target folder or a missing
 * template makes CreateProject return false with no message and nothing left behind.
 */
#include "mapinfo/f_create.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "platform/db/Database.h"
#include "platform/mapengine/Engine.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

// A clause with quotes, as reference systems have them: it must arrive in the project intact.
constexpr const char* kClause = "Earth Projection 8, 1001, \"m\", 37.5, 0, 1, 1300000, -4511057.63 Bounds (-7000000, "
                                "-10000000) (7000000, 10000000)";

class TCreateProjectTest : public ::testing::Test {
protected:
    os::TTempFolder Folder {"create"};
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Ui};
    // App ends with a separator, because appending an empty path component adds one, so file names
    // such as kRefDatabase are joined by plain concatenation.
    std::string App = (Folder.Path() / "app" / "").string();

    TCreateProjectTest()
    {
        // The app folder is laid out before the reference database is opened inside it. The row is
        // inserted with a bound parameter, so the clause's quotes need no escaping in the SQL
        // text.
        data::SetupAppFolder(Folder.Path() / "app");
        db::TDatabase ref(ConnectionString(App, kRefDatabase));
        ref.Execute("Insert Into CoordSystems (ID, SRF, Content, CsZone, Projection) "
                    "Values ('МСК-77', '77', 'МСК \"Москва\"', '1', :P)",
                    {{"P", db::TValue(std::string(kClause))}});
    }

    TNewProject Project(const std::string& name, bool reference)
    {
        // The project folder is a subfolder named after the case, with a trailing separator.
        // Without reference the request keeps kClause as its own clause and carries no system ID.
        TNewProject p {App, (Folder.Path() / name / "").string(), "77", "", "", kClause, "2.0"};
        // With reference, the row's ID is assigned into p.CoordSysId within the same argument and
        // handed to ReferenceClause, which fills CoordSysText through the pointer; its result
        // replaces the clause.
        if (reference) p.Clause = ReferenceClause(App, p.CoordSysId = "МСК-77", "77", &p.CoordSysText);
        return p;
    }

    std::vector<std::vector<std::string>> Rows(const std::string& folder, const std::string& sql)
    {
        db::TDatabase prj(ConnectionString(folder, kPrjDatabase));
        return QueryRows(prj, sql);
    }
};

TEST_F(TCreateProjectTest, ProjectFolderHoldsDatabaseTablesAndWorkspace)
{
    // The reference case expects its system copied into the project as one CoordSystems row; the
    // case built only from a clause expects none.
    struct {
        const char* Name;
        bool Reference;
        size_t CoordRows;
    } cases[] = {{"с_справочной", true, 1}, {"с_другой", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TNewProject project = Project(c.Name, c.Reference);
        auto engine = std::make_shared<mapengine::TMapEngine>();
        TMapInfo mi(engine, App);
        // Both the return value and IsSuccess are checked, and ErrorStr is printed when the engine
        // side reports a failure.
        ASSERT_TRUE(CreateProject(mi, project));
        ASSERT_TRUE(mi.IsSuccess) << mi.ErrorStr;
        EXPECT_EQ(Rows(project.Folder, "Select Тип, SRF From TP"),
                  (std::vector<std::vector<std::string>> {{"0", "77"}}));
        const auto coords = Rows(project.Folder, "Select ID, Content, CsZone, Projection, CsId From CoordSystems");
        ASSERT_EQ(coords.size(), c.CoordRows);
        if (c.CoordRows) {
            EXPECT_EQ(coords[0][1], "МСК \"Москва\"");
            EXPECT_EQ(coords[0][3], kClause);
            EXPECT_EQ(coords[0][4].size(), 36u);
        }

        // A second engine opens the saved workspace, so the checks below see what was written to
        // disk rather than the creating engine's state. The map's CoordSys reply holds the clause
        // without its Bounds part.
        mapengine::TMapEngine reopened;
        reopened.Do("Run Application \"" + project.Folder + kProjectWorkspace + "\"");
        EXPECT_EQ(reopened.Eval("NumTables()"), "18");
        EXPECT_EQ(reopened.Eval("TableInfo(1,1)"), "ГКН_Кварталы");
        EXPECT_EQ(reopened.Eval("TableInfo(18,1)"), "Условные_знаки");
        reopened.Do("Map From ОКС");
        EXPECT_EQ(reopened.Eval("MapperInfo(FrontWindow(),17)"),
                  "CoordSys Earth Projection 8, 1001, \"m\", 37.5, 0, 1, 1300000, -4511057.63");
    }
}

TEST_F(TCreateProjectTest, ExistingFolderOrMissingTemplateStopsSilently)
{
    const TNewProject project = Project("есть", true);
    fs::create_directory(project.Folder);
    auto engine = std::make_shared<mapengine::TMapEngine>();
    TMapInfo mi(engine, App);
    // The folder exists before the call, so creation returns false, writes nothing into it and
    // shows no message.
    EXPECT_FALSE(CreateProject(mi, project));
    EXPECT_TRUE(fs::is_empty(project.Folder));
    EXPECT_TRUE(Ui->Messages.empty());

    // With the template removed, the next request also returns false: no project database appears
    // and the shared engine has no table open.
    fs::remove(App + kProjectTemplate);
    const TNewProject other = Project("нет_шаблона", false);
    EXPECT_FALSE(CreateProject(mi, other));
    EXPECT_FALSE(fs::exists(other.Folder + kPrjDatabase));
    EXPECT_EQ(engine->Eval("NumTables()"), "0");
}

} // namespace
} // namespace vardel::test
