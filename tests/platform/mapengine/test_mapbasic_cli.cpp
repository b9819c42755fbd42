/*
 * Runs the built vardel binary as `vardel mapbasic` through a shell and checks its combined output
 * and exit status. Statements come from arguments and from standard-input lines, are run against
 * the project folder, and a text starting with = prints its value. The first unknown command ends
 * the run with status 1 and no later line runs.
 */
#include "TestSupport.h"

#include "platform/os/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sys/wait.h>

namespace vardel::test {
namespace {

// Status stays -1 unless the process exited normally.
struct TRun {
    int Status = -1;
    std::string Out;
};

// Runs `vardel mapbasic` with the arguments (already quoted for the shell) and standard input.
TRun MapBasic(const std::string& args, const std::string& input, const std::filesystem::path& folder)
{
    const auto inputFile = folder / "input.txt";
    WriteText(inputFile, input);
    const std::string command =
        std::string(VARDEL_HOST_PATH) + " mapbasic " + args + " < '" + inputFile.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    TRun run;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe.get())) > 0;) run.Out.append(buf, n);
    // release hands the pipe to this pclose, which returns the wait status, so the unique_ptr does
    // not close it again; WEXITSTATUS is read only when WIFEXITED holds.
    const int status = pclose(pipe.release());
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(MapBasicCommand, RunsArgumentsAndStandardInputAgainstTheProjectFolder)
{
    os::TTempFolder folder("mapbasic");
    const std::string project = "--project '" + folder.Path().string() + "' ";
    auto run =
        MapBasic(project + "'Create Table Точки (Номер Char(10)) File \"Точки.tab\"' "
                           "'Insert Into Точки (Номер) Values (\"н1\")' 'Commit Table Точки' '=TableInfo(Точки, 8)'",
                 "", folder.Path());
    EXPECT_EQ(run.Status, 0) << run.Out;
    // Only the = argument prints; the other statements produce no output.
    EXPECT_EQ(run.Out, "1\n");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Точки.tab"));

    run = MapBasic(project,
                   "Open Table \"Точки.tab\"\n\nFetch First From Точки\n=Точки.Номер + \"!\"\nPrint \"готово\"\n",
                   folder.Path());
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(run.Out, "н1!\nготово\n");

    run = MapBasic(project, "=1+1\nПерекрасить Точки\n=2+2\n", folder.Path());
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find("2\n"), std::string::npos);
    EXPECT_NE(run.Out.find("Неизвестная команда: Перекрасить"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("4\n"), std::string::npos);   // the first error stops the run
}

} // namespace
} // namespace vardel::test
