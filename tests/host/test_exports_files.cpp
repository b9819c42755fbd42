/*
 * Loads the library through THostLibrary and calls its logging, copy, directory, temp-folder and
 * text-width exports with CP1251 strings, just as the host passes them. Results are checked on
 * disk and in the log bytes. Each test gets its own temp folder. Dir returns it with a trailing
 * slash so host paths can be built by concatenation, and Log reads log_vardel.txt from the
 * folder's root.
 */
#include "HostLibrary.h"
#include "TestSupport.h"

#include "platform/os/Regex.h"
#include "platform/os/TempFolder.h"

#include <cstdint>
#include <gtest/gtest.h>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

using TLogFn = void(const char*, int32_t, const char*);
using TCopyFn = uint8_t(uint64_t, const char*, int32_t, const char*, const char*);
using TMakeDirFn = uint8_t(const char*);
using TTempFn = const char*();
using TWidthFn = double(const char*, const char*);

// The host's strings are CP1251: "Проект" and "Журнал работы".
const std::string kProject = "\xCF\xF0\xEE\xE5\xEA\xF2";
const std::string kJournal = "\xC6\xF3\xF0\xED\xE0\xEB \xF0\xE0\xE1\xEE\xF2\xFB";

class ExportsTest : public ::testing::Test {
protected:
    std::string Dir() const { return folder.Path().string() + "/"; }
    std::string Log() const { return test::ReadText(folder.Path() / "log_vardel.txt"); }

    test::THostLibrary library;
    os::TTempFolder folder;
};

} // namespace

TEST_F(ExportsTest, LogLinesByteForByte)
{
    auto create = library.Get<TLogFn>("CreateLogEx");
    auto write = library.Get<TLogFn>("WriteLogEx");
    ASSERT_TRUE(create && write);
    const std::string dir = Dir() + kProject;
    fs::create_directory(folder.Path() / "Проект");

    // Code 2 names the log file that CreateLogEx starts with the caption. Code 3 and an empty
    // folder write nothing, and the size check below proves it.
    create(dir.c_str(), 2, kJournal.c_str());
    write(dir.c_str(), 2, "line 2");
    write(dir.c_str(), 3, "no file for code 3");
    write("", 2, "no folder");

    // "[yy.mm.dd hh:nn:ss] text" CR LF, then "[yy.mm.dd hh:nn:ss zzz] text" CR LF, in CP1251.
    const std::string log = test::ReadText(folder.Path() / "Проект" / "log_vardel.txt");
    ASSERT_EQ(log.size(), 19 + 1 + kJournal.size() + 2 + 23 + 1 + 6 + 2);
    // Offset 18 is the closing bracket of the first stamp. The slice covers "] ", the caption,
    // CRLF and the next line's "[".
    EXPECT_EQ(log.substr(18, 2 + kJournal.size() + 3), "] " + kJournal + "\r\n[");
    EXPECT_EQ(log.substr(log.size() - 10), "] line 2\r\n");
    // 35, where the second line's longer stamp begins.
    const size_t second = 19 + 1 + kJournal.size() + 2;
    EXPECT_TRUE(os::TRegex("^\\[\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\]$").Matches(log.substr(0, 19))) << log;
    EXPECT_TRUE(
        os::TRegex("^\\[\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3}\\]$").Matches(log.substr(second, 23)))
        << log;
    // Only log_vardel.txt exists in the folder, so the code-3 write made no file of its own.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "Проект"), fs::directory_iterator()), 1);
}

TEST_F(ExportsTest, CopyFileAndMakeDirWithAnsiPaths)
{
    auto copy = library.Get<TCopyFn>("CopyFileEx");
    auto makeDir = library.Get<TMakeDirFn>("MakeDir");
    ASSERT_TRUE(copy && makeDir);

    const std::string project = Dir() + kProject;
    // MakeDir gives 1 both when it creates the folder and when the folder is already there. It
    // gives 0 for "a/b" while "a" is missing, so it creates no parents.
    EXPECT_EQ(makeDir(project.c_str()), 1);
    EXPECT_TRUE(fs::is_directory(folder.Path() / "Проект"));
    EXPECT_EQ(makeDir(project.c_str()), 1);
    EXPECT_EQ(makeDir((project + "/a/b").c_str()), 0);

    test::WriteText(folder.Path() / "src.txt", "data");
    const std::string source = Dir() + "src.txt";
    const std::string target = project + "/" + kJournal + ".txt";
    // The second and third arguments send the copy's log line to log_vardel.txt in Dir(), which
    // Log() reads.
    EXPECT_EQ(copy(0xDEADBEEF, Dir().c_str(), 2, source.c_str(), target.c_str()), 1);
    EXPECT_EQ(test::ReadText(folder.Path() / "Проект" / "Журнал работы.txt"), "data");
    // The log line carries the paths in CP1251 as the host passed them.
    EXPECT_NE(Log().find("] \xCA\xEE\xEF\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5: \xE8\xE7 \"" + source + "\" \xE2 \"" +
                         target + "\"\r\n"),
              std::string::npos);

    const std::string nowhere = Dir() + "missing/x.txt";
    // A target in a missing folder makes the copy return 0. The failure is still logged with the
    // export's name.
    EXPECT_EQ(copy(0, Dir().c_str(), 2, source.c_str(), nowhere.c_str()), 0);
    EXPECT_NE(Log().find("] CopyFileEx: "), std::string::npos);
}

TEST_F(ExportsTest, TempFolderAndTextWidth)
{
    auto temp = library.Get<TTempFn>("GetWindowsTempDirEx");
    auto width = library.Get<TWidthFn>("StrWidthK");
    ASSERT_TRUE(temp && width);
    // The temp folder comes back as an existing directory whose path ends in '/'.
    const std::string dir = temp();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_GT(width(kJournal.c_str(), "Arial"), 1.0);
    // Empty and null strings measure 0, and a null font name must not crash.
    EXPECT_EQ(width("", "Arial"), 0.0);
    EXPECT_EQ(width(nullptr, nullptr), 0.0);
}
