#pragma once

#include "platform/db/Database.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vardel::test {

// An application folder with its reference database, a project database made from the template,
// the document kinds the tests choose from, and a headless window layer that records what is shown.
class TRefFixture : public ::testing::Test {
protected:
    TRefFixture();

    // Runs a statement of the system's SQL directly, as SQLite reads it (triggers and the like).
    static void Native(db::TDatabase& db, const std::string& sql);
    // Adds a Documents row and answers its key.
    static std::int64_t AddDocument(db::TDatabase& db, const std::string& name, const db::TParams& more = {});
    // The texts of the message boxes shown so far.
    std::vector<std::string> Messages() const;
    std::string LastMessage() const;
    // A file in the test folder with `content`.
    std::filesystem::path MakeFile(const std::string& name, const std::string& content);

    os::TTempFolder Folder {"refbooks"};
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Ui};
    std::string App; // ending with a separator
    std::string Prj;
    std::unique_ptr<db::TDatabase> PrjDb;
    std::unique_ptr<db::TDatabase> RefDb;
};

} // namespace vardel::test
