#pragma once

#include "TestSupport.h"

#include "common/u_config.h"
#include "data/Schema.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vardel::test {

using TRows = std::vector<std::vector<std::string>>;

// A project database and a reference database built from the schema, and a window script.
class TCardsTest : public ::testing::Test {
protected:
    os::TTempFolder Folder {"cards"};
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Ui};
    db::TDatabase Prj;
    db::TDatabase Ref;

    TCardsTest()
    {
        data::BuildDatabase(Folder.Path() / kPrjDatabase, data::TDatabaseKind::dkProject);
        data::BuildDatabase(Folder.Path() / kRefDatabase, data::TDatabaseKind::dkReference);
        Prj.OpenFile(Folder.Path() / kPrjDatabase);
        Ref.OpenFile(Folder.Path() / kRefDatabase);
    }

    // The texts of the message boxes shown, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& message : Ui->Messages) texts.push_back(message.Caption + ": " + message.Text);
        return texts;
    }
};

} // namespace vardel::test
