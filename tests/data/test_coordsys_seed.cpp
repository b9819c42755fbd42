// A fresh application folder: every subject of the Federation listed and none marked, a coordinate
// system for each, the subjects worked in marked, and the window of a new project offering them.
#include "TestSupport.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create_dialog.h"
#include "platform/db/Database.h"
#include "platform/mapengine/CoordSys.h"
#include "platform/mapengine/Engine.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/ui/ListControls.h"

#include <gtest/gtest.h>

#include <set>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Each test gets a freshly set up application folder with its reference database open.
class TFreshApp : public ::testing::Test {
protected:
    os::TTempFolder Folder {"seed"};
    // Appending an empty component gives the path a trailing separator, the form in which
    // ConnectionString and AppPath receive it.
    std::string App = (Folder.Path() / "app" / "").string();
    std::unique_ptr<db::TDatabase> Ref;

    void SetUp() override
    {
        data::SetupAppFolder(Folder.Path() / "app");
        Ref = std::make_unique<db::TDatabase>(ConnectionString(App, kRefDatabase));
    }

    // A set makes the comparison ignore order and duplicates.
    std::set<std::string> Used()
    {
        std::set<std::string> used;
        for (const auto& row : QueryRows(*Ref, "Select ID From dRegionsRF Where Used=True")) used.insert(row[0]);
        return used;
    }
};

TEST_F(TFreshApp, EverySubjectIsListedUnmarkedWithZoneOneOfItsLocalSystem)
{
    // Subject "77", for example, must have exactly one system, "77.1", named "МСК-77 зона 1" with
    // zone 1.
    const Rows subjects = QueryRows(*Ref, "Select ID From dRegionsRF Order By ID");
    EXPECT_EQ(subjects.size(), 89u); // the subjects of the Federation in the registry's list
    EXPECT_TRUE(Used().empty());
    for (const auto& subject : subjects) {
        const std::string& id = subject[0];
        SCOPED_TRACE(id);
        EXPECT_EQ(QueryRows(*Ref, "Select ID, Content, CsZone From CoordSystems Where SRF=:SRF", {{"SRF", id}}),
                  (Rows {{id + ".1", "МСК-" + id + " зона 1", "1"}}));
    }
    // A total of 89 systems shows there is nothing beyond one system per subject.
    EXPECT_EQ(Ref->Scalar("Select Count(*) From CoordSystems").AsInteger(), 89);
}

// A native table keeps a coordinate as an integer from -1e9 to 1e9 over its bounds: the bounds of a
// seeded system must make that step a centimetre at most, over the whole range of МСК coordinates.
TEST_F(TFreshApp, SeededSystemsKeepCentimetres)
{
    // Each distinct projection clause is checked once, however many subjects share it.
    const Rows clauses = QueryRows(*Ref, "Select Distinct Projection From CoordSystems");
    ASSERT_FALSE(clauses.empty());
    const std::pair<const char*, const char*> points[] = {
        {"0.01", "-0.01"},
        {"1234567.89", "7654321.01"},
        {"9999999.99", "9999999.99"},
        {"-9999999.99", "-9999999.99"},
        {"2250123.45", "471234.56"},
        {"-35.07", "6543210.99"},
    };
    for (const auto& clause : clauses) {
        SCOPED_TRACE(clause[0]);
        const auto system = mapengine::TCoordSys::Parse(clause[0]);
        ASSERT_TRUE(system->Bounds());
        // With bounds from -10000000 to 10000000 the span is 2e7. Spread over the 2e9 integer
        // steps, that gives 0.01 per step.
        EXPECT_LE((system->Bounds()->MaxX - system->Bounds()->MinX) / 2e9, 0.01);
        EXPECT_LE((system->Bounds()->MaxY - system->Bounds()->MinY) / 2e9, 0.01);

        // The table is written in the temporary folder and removed before the next clause.
        const std::string table = (Folder.Path() / "Точки.tab").string();
        {
            // This engine lives only inside the block, so the table is committed and the engine
            // gone before a new engine reads the file back.
            mapengine::TMapEngine engine;
            engine.Do("Create Table Точки (Номер Integer) File \"" + table + "\"");
            engine.Do("Create Map For Точки CoordSys " + clause[0]);
            engine.Do("Set CoordSys Table Точки");
            int number = 0;
            for (const auto& [x, y] : points)
                engine.Do("Insert Into Точки (Номер, obj) Values (" + std::to_string(++number) + ", CreatePoint(" + x +
                          ", " + y + "))");
            engine.Do("Commit Table Точки");
        }
        mapengine::TMapEngine reopened;
        reopened.Do("Open Table \"" + table + "\"");
        reopened.Do("Set CoordSys Table Точки");
        reopened.Do("Fetch First From Точки");
        // Rows are read back in insertion order, and comparing exact strings exposes any loss
        // below a centimetre.
        for (const auto& [x, y] : points) {
            ASSERT_EQ(reopened.Eval("EOT(Точки)"), "F");
            EXPECT_EQ(reopened.Eval("CentroidX(Точки.obj)"), x);
            EXPECT_EQ(reopened.Eval("CentroidY(Точки.obj)"), y);
            reopened.Do("Fetch Next From Точки");
        }
        reopened.Do("Close Table Точки");
        fs::remove(table);
        // The table's other files are removed as well, so the next clause starts without a
        // leftover table.
        for (const char* extension : {".dat", ".map", ".id"}) fs::remove(fs::path(table).replace_extension(extension));
    }
}

TEST_F(TFreshApp, SubjectsWorkedInAreMarkedAllOrNone)
{
    // A duplicate code counts once. Any unknown code leaves every subject unmarked and is
    // returned, which is what "all or none" means.
    const struct {
        std::vector<std::string> Codes;
        std::vector<std::string> Unknown;
        std::set<std::string> Used;
    } cases[] = {
        {{"77"}, {}, {"77"}},
        {{"50", "77", "50"}, {}, {"50", "77"}},
        {{"77", "00", "7'"}, {"00", "7'"}, {}},
        {{"99"}, {"99"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Codes.front() + "...");
        // The marks are cleared between cases so that each case stands alone.
        Ref->Execute("Update dRegionsRF Set Used=False");
        EXPECT_EQ(data::MarkRegionsUsed(*Ref, c.Codes), c.Unknown);
        EXPECT_EQ(Used(), c.Used);
    }
    // marks given earlier stay
    ASSERT_TRUE(data::MarkRegionsUsed(*Ref, {"50"}).empty());
    ASSERT_TRUE(data::MarkRegionsUsed(*Ref, {"78"}).empty());
    EXPECT_EQ(Used(), (std::set<std::string> {"50", "78"}));
}

TEST_F(TFreshApp, NewProjectWindowOffersTheMarkedSubjectAndItsSystem)
{
    auto ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope(ui);
    ASSERT_TRUE(data::MarkRegionsUsed(*Ref, {"77"}).empty());
    TfmCreate form;
    // The form reads the reference database from this folder when it is shown.
    form.AppPath = App;
    form.FormShow();
    const auto texts = [&form](const char* name) {
        std::vector<std::string> items;
        for (const auto& item : form.Get<ui::TComboBox>(name).Items) items.push_back(item.Text);
        return items;
    };
    // Only the marked subject is offered.
    EXPECT_EQ(texts("cbRegion"), std::vector<std::string> {"77 - Москва"});
    // "Другая..." follows the subject's own systems.
    EXPECT_EQ(texts("cbCoordSys"), (std::vector<std::string> {"МСК-77 зона 1", "Другая..."}));
    form.Get<ui::TComboBox>("cbCoordSys").SetValueText("МСК-77 зона 1");
    // Choosing the system shows its projection clause.
    EXPECT_EQ(form.Get<ui::TLabel>("llCoordSys").Caption,
              "NonEarth Units \"m\" Bounds (-10000000, -10000000) (10000000, 10000000)");
    form.FormClose();
}

} // namespace
} // namespace vardel::test
