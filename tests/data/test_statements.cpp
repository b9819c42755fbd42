// Every statement the program runs on its databases must prepare against the databases the
// schema generates: a table or column missing from the schema fails here.
#include "TestSupport.h"

#include "data/Schema.h"
#include "platform/db/Database.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/Statement.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

// Builds the project and reference databases once, opens them once for the whole suite and keeps
// the connections static, so that preparing hundreds of statements does not rebuild anything.
class StatementsPrepare : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<os::TTempFolder>();
        data::BuildDatabase(folder_->Path() / "project.mdb", data::TDatabaseKind::dkProject);
        data::BuildDatabase(folder_->Path() / "reference.mdb", data::TDatabaseKind::dkReference);
        project_ = std::make_unique<db::TDatabase>();
        project_->OpenFile(folder_->Path() / "project.mdb");
        reference_ = std::make_unique<db::TDatabase>();
        reference_->OpenFile(folder_->Path() / "reference.mdb");
    }
    // The connections are closed before the folder holding their files is deleted.
    static void TearDownTestSuite()
    {
        project_.reset();
        reference_.reset();
        folder_.reset();
    }

    // "" when the statement prepares, else the database's message.
    static std::string Prepare(db::TDatabase& db, const std::string& sql)
    {
        try {
            // Runs the same two steps as the program, SQL translation and then name spelling,
            // before preparing. The untranslated text is passed along for the error message.
            // Preparing only compiles the statement, so nothing is written.
            db::TStatement statement(db.Handle(), db.SpellNames(db::TranslateSql(sql).Sql), sql);
            return {};
        } catch (const TError& e) {
            return e.what();
        }
    }

    static std::unique_ptr<os::TTempFolder> folder_;
    static std::unique_ptr<db::TDatabase> project_;
    static std::unique_ptr<db::TDatabase> reference_;
};

std::unique_ptr<os::TTempFolder> StatementsPrepare::folder_;
std::unique_ptr<db::TDatabase> StatementsPrepare::project_;
std::unique_ptr<db::TDatabase> StatementsPrepare::reference_;

} // namespace

TEST_F(StatementsPrepare, EveryStatementOfTheListPrepares)
{
    // Each line of the list reads as the database name, a tab, then the statement; blank lines and
    // lines starting with '#' are skipped.
    std::istringstream lines(test::ReadText(fs::path(VARDEL_DATA_TEST_DIR) / "statements.txt"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string where = line.substr(0, tab);
        const std::string sql = line.substr(tab + 1);
        ASSERT_TRUE(where == "project" || where == "reference") << line;
        EXPECT_EQ(Prepare(where == "project" ? *project_ : *reference_, sql), "") << where;
        ++count;
    }
    // The count guards against an empty or truncated list passing silently.
    EXPECT_GT(count, 200);
}

TEST_F(StatementsPrepare, AMissingColumnOrTableFails)
{
    // A misspelled column, and tables that exist only in the other database, must fail to prepare.
    EXPECT_NE(Prepare(*project_, "Select Flat_Nomber From Flats"), "");
    EXPECT_NE(Prepare(*project_, "Select * From Настройки"), ""); // settings live in the reference database
    EXPECT_NE(Prepare(*reference_, "Select * From OKS"), "");
}

TEST_F(StatementsPrepare, ColumnNamesIgnoreCase)
{
    // The same columns named in two spellings, across both tables, must prepare, because name
    // lookup ignores case.
    EXPECT_EQ(Prepare(*project_, "Select Filename, FileName, OKS_ID, Oks_ID From PlansAppliedFiles, OKSSub"), "");
}

// Names in Cyrillic letters match without regard to case too.
TEST_F(StatementsPrepare, CyrillicColumnNamesIgnoreCase)
{
    EXPECT_EQ(Prepare(*project_, "Select КИ_Организация_адрес, КИ_Организация_Адрес From TP"), "");
}
