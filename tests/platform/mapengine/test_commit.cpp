/*
 * Checks that committing map tables survives a process being killed, or a commit stage failing,
 * partway through. Each test starts from one committed table holding the row старый with area 1
 * and a point at (10, 20). KilledAt forks a child that makes edits and kills itself with SIGKILL
 * when a named commit stage is reported a given number of times. Rows then restarts the engine,
 * reopens the files and reads each row as Номер=Площадь@CentroidX, so expectations reflect what a
 * new process finds on disk.
 */
#include "EngineFixture.h"

#include "platform/mapengine/TabFile.h"

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace vardel::mapengine::test {
namespace {

class TCommit : public TEngineTest {
protected:
    void SetUp() override
    {
        Do("Create Table Участки (Номер Char(25), Площадь Decimal(20,2)) File \"" + Path("Участки.tab") + "\"");
        Do(std::string("Create Map For Участки ") + kPlane);
        // Points are created in the table's coordinate system, so CentroidX later reads back 10.
        Do("Set CoordSys Table Участки");
        Do("Dim p As Object");
        Do("Create Point Into Variable p (10, 20)");
        Do("Insert Into Участки (Номер, Площадь, obj) Values (\"старый\", 1, p)");
        Do("Commit Table Участки");
    }

    // Edits the table in a child process that is killed at `stage` of its commit.
    void CommitKilledAt(const std::string& stage)
    {
        KilledAt(stage, 1, [this] {
            Do("Update Участки Set Номер = \"новый\"");
            Do("Insert Into Участки (Номер, Площадь, obj) Values (\"второй\", 2, p)");
            Do("Commit Table Участки");
        });
    }

    // Runs `edits` in a child process that is killed when its commit reaches `stage` the `count`th time.
    void KilledAt(const std::string& stage, int count, const std::function<void()>& edits)
    {
        // The child inherits the engine and its open table, so the edits run against the same
        // state as the parent.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int reached = 0;
            // The counter lives in the child only; with count 2, the first report of the stage is
            // let through and the second kills the process.
            SetCommitObserver([stage, count, &reached](const std::string& now) {
                if (now == stage && ++reached == count) ::kill(::getpid(), SIGKILL);
            });
            // Errors are swallowed so the child always reaches _exit instead of unwinding into the
            // test framework.
            try {
                edits();
            } catch (...) {
            }
            ::_exit(3);   // the commit was meant to be killed before it ended
        }
        int status = 0;
        // The parent waits for the child to end; only a kill by signal counts, so a commit that
        // finishes or fails without reaching the stage fails the test.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed at " << stage << " " << count;
    }

    std::string Rows(const std::string& table = "Участки", bool restart = true)
    {
        // Reopening in a fresh engine makes the check read the files rather than the edited rows
        // held in memory.
        if (restart) Restart();
        Do("Open Table \"" + Path(table + ".tab") + "\"");
        Do("Set CoordSys Table " + table);
        std::string rows;
        // Fetches from the first row until EOT stops returning F, appending each row followed by a
        // semicolon.
        for (Do("Fetch First From " + table); Eval("EOT(" + table + ")") == "F"; Do("Fetch Next From " + table))
            rows += Eval(table + ".Номер + \"=\" + " + table + ".Площадь + \"@\" + CentroidX(" + table + ".obj)") + ";";
        return rows;
    }

    // A second table beside the first, committed with one row.
    void AddParts()
    {
        Do("Create Table Части (Номер Char(25), Площадь Decimal(20,2)) File \"" + Path("Части.tab") + "\"");
        Do(std::string("Create Map For Части ") + kPlane);
        Do("Insert Into Части (Номер, Площадь, obj) Values (\"часть\", 3, p)");
        Do("Commit Table Части");
    }

    void EditBoth()
    {
        Do("Update Участки Set Номер = \"новый\"");
        Do("Delete From Части");
        Do("Insert Into Части (Номер, Площадь, obj) Values (\"новая\", 4, p)");
    }

    // The files a commit leaves beside the tables while it runs.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path())) {
            const std::string name = entry.path().filename().string();
            // A tilde marks the temporary files a commit creates, such as the ~new copy and the
            // ~commit journal.
            if (name.find('~') != std::string::npos) names.push_back(name);
        }
        return names;
    }
};

TEST_F(TCommit, KilledWhileWritingLeavesThePreviousTable)
{
    CommitKilledAt("written");
    // The kill comes before the journal is written, so the old row survives.
    EXPECT_EQ(Rows(), "старый=1@10;");
    EXPECT_FALSE(std::filesystem::exists(Path("Участки~new.tab")));   // the half-made copy is swept away
}

TEST_F(TCommit, KilledWhileRenamingFinishesTheNewTable)
{
    CommitKilledAt("journaled");
    // Once the journal exists, opening the table completes the renames and removes the journal.
    EXPECT_EQ(Rows(), "новый=1@10;второй=2@10;");
    EXPECT_FALSE(std::filesystem::exists(Path("Участки~commit")));
}

TEST_F(TCommit, TablesCommittedTogetherAreAllOldOrAllNewWhereverTheCommitStops)
{
    AddParts();
    // Rows of both tables are joined by | in the order Участки then Части.
    const std::string oldBoth = "старый=1@10;|часть=3@10;", newBoth = "новый=1@10;|новая=4@10;";
    const struct {
        const char* Stage;
        int Count;
        const char* Opened;   // the table opened first after the crash
        std::string Expected;
    } cases[] = {
        {"written", 2, "Участки", oldBoth},    // the second table half written
        {"journaled", 1, "Части", newBoth},    // decided, nothing renamed yet
        {"renamed", 1, "Части", newBoth},      // between the two tables' renames
        {"renamed", 1, "Участки", newBoth},
    };
    // Each case forks, crashes, checks and then restores both tables to oldBoth before the next
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Stage) + " " + std::to_string(c.Count) + " " + c.Opened);
        KilledAt(c.Stage, c.Count, [this] {
            EditBoth();
            Do("Commit Table Участки, Части");
        });
        Restart();
        // Opening one table first checks that recovery does not depend on which table of the pair
        // is opened first.
        const std::string first = Rows(c.Opened, false);
        const std::string other = Rows(std::string(c.Opened) == "Участки" ? "Части" : "Участки", false);
        // Puts the rows back in Участки|Части order before comparing them.
        EXPECT_EQ(std::string(c.Opened) == "Участки" ? first + "|" + other : other + "|" + first, c.Expected);
        EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
        // Back to the old rows for the next case.
        Do("Dim p As Object");
        Do("Create Point Into Variable p (10, 20)");
        Do("Update Участки Set Номер = \"старый\"");
        Do("Delete From Части");
        Do("Insert Into Части (Номер, Площадь, obj) Values (\"часть\", 3, p)");
        Do("Commit Table Участки, Части");
        ASSERT_EQ(Rows("Участки", false) + "|" + Rows("Части", false), oldBoth);
    }
}

TEST_F(TCommit, ACommonCommitThatFailsLeavesTheFilesAndKeepsTheEdits)
{
    AddParts();
    EditBoth();
    int written = 0;
    SetCommitObserver([&written](const std::string& stage) {
        // The second report of "written" comes while the second table is being written, so the
        // commit fails partway.
        if (stage == "written" && ++written == 2) throw TError("диск полон");
    });
    EXPECT_EQ(DoError("Commit Table Участки, Части"), "диск полон");
    // The observer is removed so that later commits run unobserved.
    SetCommitObserver(nullptr);
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
    // Both tables still report T for this TableInfo query after the failure and F after the commit
    // that succeeds, showing that the edits are kept.
    EXPECT_EQ(Eval("TableInfo(Участки, 9)") + Eval("TableInfo(Части, 9)"), "TT");
    Do("Commit Table Участки, Части");
    EXPECT_EQ(Eval("TableInfo(Участки, 9)") + Eval("TableInfo(Части, 9)"), "FF");
    EXPECT_EQ(Rows("Участки") + "|" + Rows("Части", false), "новый=1@10;|новая=4@10;");

    Do("Select * From Участки Into q NoSelect");
    // Naming a table twice, a query result or a table that is not open are each rejected.
    EXPECT_THAT(DoError("Commit Table Участки, Участки"), HasSubstr("Участки указана для сохранения дважды"));
    EXPECT_THAT(DoError("Commit Table Участки, q"), HasSubstr("Таблица q не является базовой"));
    EXPECT_THAT(DoError("Commit Table Участки, Нет"), HasSubstr("Таблица Нет не открыта"));
}

} // namespace
} // namespace vardel::mapengine::test
