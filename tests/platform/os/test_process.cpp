/*
 * Tests for running external programs and for finding running ones by name, using only shell tools
 * and the system sleep program. RunProcess takes an argument vector, an optional working folder
 * and an optional time limit. Its result reports whether the program started, its exit code,
 * whether it timed out, and an error text. FindProcesses is checked against a copy of sleep
 * started under a name unique to this run, both while it runs and after it ends.
 */
#include "platform/os/Process.h"
#include "platform/os/TempFolder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <thread>

using namespace vardel::os;
using namespace std::chrono_literals;

TEST(Process, ArgumentsReachTheProgramAsGivenWithoutAShell)
{
    TTempFolder folder;
    const auto out = folder.Path() / "args.txt";
    // Each argument on its own line; "$(...)" and ";" must arrive as text, not be run.
    const auto run = RunProcess({"/bin/sh", "-c", "printf '%s\\n' \"$@\" > \"$0\"; pwd >> \"$0\"",
                                 out.string(), "a b", "$(touch hacked)", "x;y"},
                                folder.Path());
    ASSERT_TRUE(run.Succeeded()) << run.Error;
    // Under sh -c the word after the script becomes $0, which is the output file here, and the
    // rest become $@. So the file should hold the three arguments one per line, then the working
    // folder printed by pwd.
    EXPECT_EQ(vardel::test::ReadText(out), "a b\n$(touch hacked)\nx;y\n" + folder.Path().string() + "\n");
    // A file named hacked would only appear if the "$(...)" argument had been run by a shell.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "hacked"));
}

TEST(Process, ExitStatusAndFailures)
{
    EXPECT_EQ(RunProcess({"/bin/sh", "-c", "exit 3"}).ExitCode, 3);

    const auto missing = RunProcess({"/nonexistent/tool", "x"});
    EXPECT_FALSE(missing.Started);
    EXPECT_FALSE(missing.Error.empty());

    // Here sleep 30 meets a 200 ms limit: the program starts but is stopped as timed out, and that
    // does not count as success.
    const auto slow = RunProcess({"/bin/sleep", "30"}, {}, 200ms);
    EXPECT_TRUE(slow.Started);
    EXPECT_TRUE(slow.TimedOut);
    EXPECT_FALSE(slow.Succeeded());
}

TEST(Process, FindsRunningProcessesByName)
{
    TTempFolder folder;
    // A name of this run's own (at most 15 characters: the kernel cuts longer ones).
    const std::string folderName = folder.Path().filename().string();
    // "probe-" plus the last six characters of the folder name makes 12 characters, under the 15
    // the kernel keeps.
    const std::string name = "probe-" + folderName.substr(folderName.size() - 6);
    const auto program = folder.Path() / name;
    // A copy of sleep under that name, made executable for its owner, so the running process
    // carries the name while it sleeps.
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    vardel::test::TChildProcess probe({program.string(), "5", "0"});
    std::vector<std::vector<std::string>> found;
    // Polls for up to about a second in 10 ms steps, because the child may not be visible right
    // after it starts.
    for (int i = 0; i < 100 && found.empty(); ++i) {
        found = FindProcesses(name);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(found.size(), 1u);
    // Each match is answered as its full command line, program path first.
    EXPECT_EQ(found[0], (std::vector<std::string> {program.string(), "5", "0"}));
    probe.End();
    // Once the probe has ended, no process of that name may remain.
    EXPECT_TRUE(FindProcesses(name).empty());
}
