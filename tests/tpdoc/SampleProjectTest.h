#pragma once
// A sample project with its map open and the messages of the window layer collected: what the tests of the
// printed documents build on.

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/db/Database.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "sample/u_sample.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vardel::test {

class TSampleProjectTest : public ::testing::Test {
protected:
    // A sample project of `kind` in the folder `name` (the application folder laid once), opened as a document
    // window opens it; the previous one is closed first.
    void Make(sample::TSampleKind kind, const std::string& name = "проект")
    {
        if (!std::filesystem::exists(App)) data::SetupAppFolder(App);
        Prj = (Folder.Path() / name / "").string();
        Db.reset();
        Mi.reset();
        sample::MakeSampleProject(App, Prj, kind);
        GetCfgBase(App, Cfg);
        Mi = std::make_unique<TMapInfo>(nullptr, App);
        Mi->LoadWorkspace(Prj + kProjectWorkspace);
        Db = std::make_unique<db::TDatabase>(ConnectionString(Prj, kPrjDatabase));
    }
    // Every message shown is a failure of the test.
    void ExpectNoMessages()
    {
        for (const auto& m : Ui->Messages) ADD_FAILURE() << m.Caption << ": " << m.Text;
    }

    os::TTempFolder Folder {"tpdoc"};
    std::string App = (Folder.Path() / "app" / "").string();
    std::string Prj;
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Ui};
    TCfgBase Cfg {};
    std::unique_ptr<TMapInfo> Mi;
    std::unique_ptr<db::TDatabase> Db;
};

} // namespace vardel::test
