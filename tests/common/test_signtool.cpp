/*
 * Tests RunSignTool, which writes the given paths to a list file and runs the Win64 signing
 * program from the application folder with that file as its only argument. The tests check the
 * list's encoding and line ends, and that the list's private folder is gone afterwards. They also
 * check that the exit code reaches the caller unreported, and that a timeout and a missing program
 * are each shown to the user.
 */
#include "common/u_signtool.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vardel;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// An application folder whose signing tool is a script: it copies its list file and notes its
// arguments and working folder, then exits with the status in the file "status".
class SignToolTest : public ::testing::Test {
protected:
    SignToolTest()
    {
        // The script's relative names resolve in its working folder. The first test shows this is
        // the application folder, so status and delay are read from app.
        test::WriteText(app / "Win64" / "vardel-sign",
                        "#!/bin/sh\n"
                        "cp \"$1\" received.txt\n"
                        "echo \"$#|$1|$(pwd)\" > args.txt\n"
                        "sleep \"$(cat delay 2>/dev/null || echo 0)\"\n"
                        "exit \"$(cat status)\"\n");
        // owner_all includes execute permission, which the script needs to run.
        fs::permissions(app / "Win64" / "vardel-sign", fs::perms::owner_all);
        test::WriteText(app / "status", "0");
    }

    // args.txt holds count|list path|working folder. Index 0 gives the count, 1 the list path and
    // 2 the folder, and the trailing newline is cut off.
    std::string Arg(int index) const
    {
        std::string line = test::ReadText(app / "args.txt");
        for (int i = 0; i < index; ++i) line = line.substr(line.find('|') + 1);
        return line.substr(0, line.find_first_of("|\n"));
    }

    os::TTempFolder folder;
    // The space in the folder name checks that paths with blanks reach the tool intact.
    fs::path app = folder.Path() / "app dir";
    std::shared_ptr<ui::THeadlessUi> messages = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope {messages};
};

} // namespace

TEST_F(SignToolTest, ListFileIsPrivateAnsiWithCrLfAndRemovedAfterwards)
{
    // This call passes the folder with a trailing separator; the later tests pass it without one.
    const auto result = RunSignTool(app.string() + "/", {"/pkg/GKUOKS_1.xml", "/pkg/AppliedFiles/План 1.jpg"});
    EXPECT_TRUE(result.Succeeded());
    // The Cyrillic name arrives as single-byte ANSI codes, and every line, including the last,
    // ends with CRLF.
    EXPECT_EQ(test::ReadText(app / "received.txt"),
              "/pkg/GKUOKS_1.xml\r\n/pkg/AppliedFiles/\xCF\xEB\xE0\xED 1.jpg\r\n");
    EXPECT_EQ(Arg(0), "1");                       // the list path is one argument
    EXPECT_EQ(fs::path(Arg(2)), fs::path(app));   // run in the application folder
    const fs::path list = Arg(1);
    EXPECT_NE(list.parent_path(), fs::temp_directory_path());   // a private folder, not the shared one
    // Both the list file and its folder are removed once the tool has finished.
    EXPECT_FALSE(fs::exists(list));
    EXPECT_FALSE(fs::exists(list.parent_path()));
    EXPECT_TRUE(messages->Messages.empty());
}

TEST_F(SignToolTest, ExitStatusReachesTheCaller)
{
    test::WriteText(app / "status", "3");
    const auto result = RunSignTool(app.string(), {"/pkg/a.xml"});
    EXPECT_TRUE(result.Started);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_TRUE(messages->Messages.empty());   // the caller decides what a refusal means
}

TEST_F(SignToolTest, MissingOrHangingToolIsReported)
{
    test::WriteText(app / "delay", "30");
    // The 300 ms limit is far below the script's 30-second delay, so the run times out.
    const auto slow = RunSignTool(app.string(), {"/pkg/a.xml"}, 300ms);
    EXPECT_TRUE(slow.TimedOut);
    EXPECT_FALSE(slow.Succeeded());

    fs::remove(app / "Win64" / "vardel-sign");
    const auto missing = RunSignTool(app.string(), {"/pkg/a.xml"});
    // Started stays false when the program file is absent.
    EXPECT_FALSE(missing.Started);

    // The timeout and the missing program each show one box, in that order.
    ASSERT_EQ(messages->Messages.size(), 2u);
    EXPECT_NE(messages->Messages[0].Text.find("не завершилась"), std::string::npos);
    EXPECT_NE(messages->Messages[1].Text.find("Win64/vardel-sign"), std::string::npos);
    EXPECT_EQ(messages->Messages[1].Caption, "Ошибка");
}
