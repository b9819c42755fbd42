#include "EngineFixture.h"

#include "platform/mapengine/TabFile.h"

#include <csignal>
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
        Do("Set CoordSys Table Участки");
        Do("Dim p As Object");
        Do("Create Point Into Variable p (10, 20)");
        Do("Insert Into Участки (Номер, Площадь, obj) Values (\"старый\", 1, p)");
        Do("Commit Table Участки");
    }

    // Edits the table in a child process that is killed at `stage` of its commit.
    void CommitKilledAt(const std::string& stage)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetCommitObserver([stage](const std::string& reached) {
                if (reached == stage) ::kill(::getpid(), SIGKILL);
            });
            try {
                Do("Update Участки Set Номер = \"новый\"");
                Do("Insert Into Участки (Номер, Площадь, obj) Values (\"второй\", 2, p)");
                Do("Commit Table Участки");
            } catch (...) {
            }
            ::_exit(3);   // the commit was meant to be killed before it ended
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed at " << stage;
    }

    std::string Rows()
    {
        Restart();
        Do("Open Table \"" + Path("Участки.tab") + "\"");
        Do("Set CoordSys Table Участки");
        std::string rows;
        for (Do("Fetch First From Участки"); Eval("EOT(Участки)") == "F"; Do("Fetch Next From Участки"))
            rows += Eval("Участки.Номер + \"=\" + Участки.Площадь + \"@\" + CentroidX(Участки.obj)") + ";";
        return rows;
    }
};

TEST_F(TCommit, KilledWhileWritingLeavesThePreviousTable)
{
    CommitKilledAt("written");
    EXPECT_EQ(Rows(), "старый=1@10;");
    EXPECT_FALSE(std::filesystem::exists(Path("Участки~new.tab")));   // the half-made copy is swept away
}

TEST_F(TCommit, KilledWhileRenamingFinishesTheNewTable)
{
    CommitKilledAt("journaled");
    EXPECT_EQ(Rows(), "новый=1@10;второй=2@10;");
    EXPECT_FALSE(std::filesystem::exists(Path("Участки~commit")));
}

} // namespace
} // namespace vardel::mapengine::test
