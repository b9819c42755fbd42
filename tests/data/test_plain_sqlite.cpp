// The databases of an application folder are plain SQLite: the SQLite shell, which has nothing
// of the module, reads every table of them and finds them sound; and every statement the program
// runs still prepares once the translation compares text without regard to case.
#include "TestSupport.h"

#include "common/u_config.h"
#include "data/Schema.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace vardel;
namespace fs = std::filesystem;

namespace {

struct TRun {
    int Status = -1; // the exit status; -1 when the program did not end by itself
    std::string Out;
    std::string Err;
};

// Runs `program` (looked up in PATH) with `args` as a child process and waits for that child.
TRun RunChild(const os::TTempFolder& folder, const std::string& program, const std::vector<std::string>& args)
{
    const fs::path out = folder.Path() / "stdout";
    const fs::path err = folder.Path() / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    TRun run;
    if (spawned != 0) {
        run.Err = "cannot start " + program + ": " + SystemErrorText(spawned);
        return run;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    run.Out = test::ReadText(out);
    run.Err = test::ReadText(err);
    return run;
}

// The tables of a database, read with nothing of the module registered.
std::vector<std::string> Tables(const fs::path& file)
{
    std::vector<std::string> tables;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &statement,
                           nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return tables;
}

} // namespace

TEST(PlainSqlite, TheShellReadsEveryTableOfANewApplicationFolder)
{
    os::TTempFolder folder;
    const fs::path app = folder.Path() / "Программа";
    const TRun setup = RunChild(folder, VARDEL_HOST_PATH, {"setup-app", app.string()});
    ASSERT_EQ(setup.Status, 0) << setup.Err;

    for (const char* name : {kRefDatabase, data::kPrjTemplate, data::kRefTemplate}) {
        const fs::path file = app / name;
        const std::vector<std::string> tables = Tables(file);
        EXPECT_GT(tables.size(), 3u) << name;
        db::TDatabase module;
        module.OpenFile(file);
        for (const std::string& table : tables) {
            const std::string count = "select count(*) from \"" + table + "\"";
            const TRun shell = RunChild(folder, "sqlite3", {file.string(), count});
            EXPECT_EQ(shell.Status, 0) << name << ": " << count << "\n" << shell.Err;
            EXPECT_EQ(shell.Err, "") << name << ": " << count;
            EXPECT_EQ(shell.Out, module.Scalar(count).AsString() + "\n") << name << ": " << count;
        }
        const TRun check = RunChild(folder, "sqlite3", {file.string(), "pragma integrity_check"});
        EXPECT_EQ(check.Status, 0) << name << "\n" << check.Err;
        EXPECT_EQ(check.Out, "ok\n") << name;
    }
}

// The statements of the list, as the program runs them: translated for the database they run on.
TEST(PlainSqlite, EveryStatementPreparesWithTextComparedWithoutRegardToCase)
{
    os::TTempFolder folder;
    data::BuildDatabase(folder.Path() / "project.mdb", data::TDatabaseKind::dkProject);
    data::BuildDatabase(folder.Path() / "reference.mdb", data::TDatabaseKind::dkReference);
    db::TDatabase project;
    project.OpenFile(folder.Path() / "project.mdb");
    db::TDatabase reference;
    reference.OpenFile(folder.Path() / "reference.mdb");

    std::istringstream lines(test::ReadText(fs::path(VARDEL_DATA_TEST_DIR) / "statements.txt"));
    std::string line;
    int count = 0;
    int collated = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        db::TDatabase& db = line.substr(0, tab) == "project" ? project : reference;
        const std::string sql = line.substr(tab + 1);
        const std::string native = db.Translate(sql).Sql;
        try {
            db::TStatement statement(db.Handle(), native, sql);
        } catch (const TError& e) {
            ADD_FAILURE() << e.what() << "\n" << native;
        }
        collated += native.find(std::string("COLLATE ") + db::kTextCollation) != std::string::npos;
        ++count;
    }
    EXPECT_GT(count, 200);
    EXPECT_GT(collated, 20);
}
