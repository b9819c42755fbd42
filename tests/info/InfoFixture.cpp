/*
 * Builds a golden application folder and project once per test run, then gives each fixture its
 * own recursive copy of both, so every test can change data without affecting the others. The
 * constructor installs the recording UI scope, copies the golden folders, opens the copied
 * project's workspace in a new map engine, and connects to the reference and project databases.
 * The helper methods run SQL on the project database, evaluate engine expressions, draw a small
 * test contour, run the information window modally over the same engine, and read back the message
 * boxes recorded so far.
 */
#include "InfoFixture.h"

#include "TestSupport.h"
#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "platform/mapengine/Engine.h"

#include <filesystem>

namespace vardel::test {

namespace {

// Golden uses this clause twice: it is written into the seeded coordinate system 77.1 in the
// reference database, and it is passed in the TNewProject initializer.
constexpr const char* kClause = "Earth Projection 8, 1001, \"m\", 37.5, 0, 1, 1300000, -4511057.63 Bounds (-7000000, "
                                "-10000000) (7000000, 10000000)";

// The application folder and the project every test starts from, made once per run (a project takes
// seconds to lay down) and copied for each test.
const std::filesystem::path& Golden()
{
    static os::TTempFolder folder("info-golden");
    // The lambda runs only once, as part of initialising the function-local static. Its result is
    // cached, so a failed build makes every later call throw again instead of retrying.
    static const bool made = [] {
        // The trailing empty component makes the string end with a separator, the same form the
        // fixture keeps for App and Prj.
        const std::string app = (folder.Path() / "app" / "").string();
        data::SetupAppFolder(folder.Path() / "app");
        db::TDatabase ref(ConnectionString(app, kRefDatabase));
        // the seeded system of the subject, in the projection these tests draw in
        ref.Execute("Update CoordSystems Set Projection = :P Where ID = '77.1'", {{"P", db::TValue(std::string(kClause))}});
        // Regions 50 and 77 are marked as used. The window tests expect a region that is not used,
        // or a missing one, to be stored as 50.
        ref.Execute("Update dRegionsRF Set Used = 1 Where ID In ('50', '77')");
        TMapInfo mi(std::make_shared<mapengine::TMapEngine>(), app);
        TNewProject project {app, (folder.Path() / "project" / "").string(), "77", "", "", kClause, "2.0"};
        // The assignment inside the argument list sets CoordSysId to "77.1" before the call, and
        // the call fills CoordSysText. Its result replaces the Clause given in the initializer.
        project.Clause = ReferenceClause(app, project.CoordSysId = "77.1", "77", &project.CoordSysText);
        // The project counts as made only when CreateProject returns true and the engine also
        // reports success.
        return CreateProject(mi, project) && mi.IsSuccess;
    }();
    if (!made) throw std::runtime_error("the test project could not be made");
    return folder.Path();
}

} // namespace

TInfoFixture::TInfoFixture()
{
    // The UI scope is created before Golden() and the workspace load run.
    scope_ = std::make_unique<ui::TScopedUi>(Ui);
    for (const char* part : {"app", "project"})
        std::filesystem::copy(Golden() / part, Folder.Path() / part, std::filesystem::copy_options::recursive);
    App = (Folder.Path() / "app" / "").string();
    Prj = (Folder.Path() / "project" / "").string();
    Engine = std::make_shared<mapengine::TMapEngine>();
    MI = std::make_unique<TMapInfo>(Engine, App);
    MI->LoadWorkspace(Prj + kProjectWorkspace);
    if (!MI->IsSuccess) throw std::runtime_error("the test project could not be opened: " + MI->ErrorStr);
    RefDb = std::make_unique<db::TDatabase>(ConnectionString(App, kRefDatabase));
    PrjDb = std::make_unique<db::TDatabase>(ConnectionString(Prj, kPrjDatabase));
}

// MI is released first. Otherwise, in reverse declaration order, it would be destroyed after PrjDb
// and RefDb; Folder, declared first, is still destroyed last.
TInfoFixture::~TInfoFixture() { MI.reset(); }

std::int64_t TInfoFixture::Insert(const std::string& sql, const db::TParams& params)
{
    return PrjDb->ExecuteInsert(sql, params);
}

std::int64_t TInfoFixture::Count(const std::string& table, const std::string& condition, const db::TParams& params)
{
    // The table and condition are pasted into the SQL text, and params only bind named values in
    // the condition. With the default "1=1" condition, every row is counted.
    return PrjDb->Scalar("Select Count(*) From " + table + " Where " + condition, params).AsInteger();
}

std::string TInfoFixture::Value(const std::string& sql, const db::TParams& params)
{
    return PrjDb->Scalar(sql, params).AsString();
}

std::string TInfoFixture::Eval(const std::string& expression) { return Engine->Eval(expression); }

// The part flag chooses the part tables and the owner column. A triangle region and one point at
// its first vertex are drawn, and both are tied together by contourId.
void TInfoFixture::AddContour(bool part, std::int64_t owner, const std::string& contourId)
{
    const std::string contours = part ? "ОКС_части" : "ОКС";
    const std::string points = part ? "ОКС_части_точки" : "ОКС_точки";
    const std::string ownerColumn = part ? "Номер_части" : "Номер_ОН";
    // Coordinates in the Create statements below are read in ОКС's coordinate system.
    MI->Exec("Set CoordSys Table ОКС");
    MI->Exec("Dim fixture_o As Object");
    MI->Exec("Create Region Into Variable fixture_o 1 3 (2200000, 460000) (2200020, 460000) (2200020, 460010)");
    MI->Exec("Insert Into " + contours + " (" + ownerColumn + ", Номер_контура, ID_контура, obj) Values (" +
             std::to_string(owner) + ", \"1\", " + TMapInfo::QuotedStr(contourId) + ", fixture_o)");
    MI->Exec("Create Point Into Variable fixture_o (2200000, 460000)");
    MI->Exec("Insert Into " + points + " (Nn, Nпол, Номер_точки, ID_контура, obj) Values (1, 1, 1, " +
             TMapInfo::QuotedStr(contourId) + ", fixture_o)");
    // The engine variable is released only after both inserts have used it.
    MI->Exec("UnDim fixture_o");
    MI->Exec("Commit Table " + contours);
    MI->Exec("Commit Table " + points);
    // Success is checked once, after all the statements have run.
    if (!MI->IsSuccess) throw std::runtime_error("the test contour could not be drawn: " + MI->ErrorStr);
}

void TInfoFixture::RunWindow(const TInfoEditors& editors)
{
    TfmInfo window(editors);
    window.AppPath = App;
    window.PrjPath = Prj;
    // The window gets its own TMapInfo, but over the fixture's Engine, so the window and F.MI
    // drive the same engine.
    window.MI = std::make_unique<TMapInfo>(Engine, App);
    window.ShowModal();
}

std::vector<std::string> TInfoFixture::Messages(const std::string& caption) const
{
    std::vector<std::string> texts;
    // An empty caption matches every message. Texts keep the order in which the UI recorded them.
    for (const auto& message : Ui->Messages)
        if (caption.empty() || message.Caption == caption) texts.push_back(message.Text);
    return texts;
}

} // namespace vardel::test
