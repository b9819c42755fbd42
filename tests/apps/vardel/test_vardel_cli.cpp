#include "TestSupport.h"

#include "platform/os/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Runs the host program with `args` (already quoted for the shell: test-made values only).
TRun Vardel(const os::TTempFolder& folder, const std::string& args)
{
    const auto out = folder.Path() / "stdout";
    const auto err = folder.Path() / "stderr";
    const std::string command = std::string(VARDEL_HOST_PATH) + " " + args + " >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadText(out), test::ReadText(err)};
}

} // namespace

TEST(VardelCli, ExitStatusTellsSuccessErrorAndUsage)
{
    os::TTempFolder folder;
    const std::string dir = folder.Path().string();

    auto run = Vardel(folder, "log-create --folder '" + dir + "' 'Начало'");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(test::ReadText(folder.Path() / "log_vardel.txt").find("] \xCD\xE0\xF7\xE0\xEB\xEE\r\n"),
              std::string::npos);

    run = Vardel(folder, "copy-file --log '" + dir + "' '" + dir + "/missing' '" + dir + "/x'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err.rfind("Ошибка: Ошибка копирования:\n", 0), 0u) << run.Err;

    run = Vardel(folder, "make-dir");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("Использование: vardel make-dir FOLDER"), std::string::npos) << run.Err;

    run = Vardel(folder, "no-such-command");
    EXPECT_EQ(run.Status, 2);

    run = Vardel(folder, "--help");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("copy-file"), std::string::npos);

    run = Vardel(folder, "str-width --help");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("--font NAME"), std::string::npos);

    run = Vardel(folder, "str-width --font 'DejaVu Sans' 'Текст'");
    EXPECT_EQ(run.Status, 0);
    EXPECT_GT(std::stod(run.Out), 1.0);
}
