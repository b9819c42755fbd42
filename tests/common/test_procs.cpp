/*
 * Tests file and process helpers: logged copying, one-level folder creation, zipping a folder,
 * error reporting, the temporary folder, Base64, GUIDs, text width and detecting an office suite.
 * The fixture routes user messages to a headless UI that collects message boxes. The log file is
 * read from the same temporary folder the tests pass as the log folder. This lets each test check
 * both what the user was shown and what was logged.
 */
#include "common/u_procs.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"

#include "TestSupport.h"

#include <cstdlib>
#include "platform/ui/HeadlessUi.h"
#include <gtest/gtest.h>
#include <thread>
#include <zip.h>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

class ProcsTest : public ::testing::Test {
protected:
    // The log is stored in the ANSI code page, so it is converted before being compared against
    // the UTF-8 literals.
    std::string Log() const { return os::FromAnsi(test::ReadText(folder.Path() / "log_vardel.txt")); }
    std::string Dir() const { return folder.Path().string(); }

    os::TTempFolder folder;
    std::shared_ptr<ui::THeadlessUi> messages = std::make_shared<ui::THeadlessUi>();
    // Members are built in declaration order, so messages exists before the scope that installs it
    // for the fixture's lifetime.
    ui::TScopedUi scope {messages};
};

std::vector<std::string> ArchiveNames(const fs::path& path)
{
    std::vector<std::string> names;
    int error = 0;
    // An archive that cannot be opened yields an empty list instead of failing the helper.
    zip_t* archive = ::zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return names;
    // Names come out in archive order, so callers sort them before comparing.
    for (zip_int64_t i = 0; i < ::zip_get_num_entries(archive, 0); ++i) names.push_back(::zip_get_name(archive, i, 0));
    ::zip_close(archive);
    return names;
}

std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // The listing is sorted because directory_iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(ProcsTest, CopyReplacesTheDestinationAndLogs)
{
    test::WriteText(folder.Path() / "a.txt", "новое");
    test::WriteText(folder.Path() / "b.txt", "старое");
    const std::string a = Dir() + "/a.txt";
    const std::string b = Dir() + "/b.txt";
    // b.txt already exists, so success here together with its new content shows the copy
    // overwrites it.
    EXPECT_TRUE(CopyFileLogged(Dir(), 2, a, b));
    EXPECT_EQ(test::ReadText(folder.Path() / "b.txt"), "новое");
    // The "]" ends the prefix of the log line, and each line ends with CRLF.
    EXPECT_NE(Log().find("] Копирование: из \"" + a + "\" в \"" + b + "\"\r\n"), std::string::npos);
    EXPECT_TRUE(messages->Messages.empty());
}

TEST_F(ProcsTest, CopyFailureIsLoggedAndShown)
{
    test::WriteText(folder.Path() / "a.txt", "x");
    const std::string a = Dir() + "/a.txt";
    const std::string target = Dir() + "/нет/b.txt";
    // The folder "нет" does not exist, so the copy fails and exactly one box is shown.
    EXPECT_FALSE(CopyFileLogged(Dir(), 2, a, target));
    ASSERT_EQ(messages->Messages.size(), 1u);
    const auto& box = messages->Messages[0];
    EXPECT_EQ(box.Caption, "Ошибка");
    EXPECT_EQ(box.Owner, 0u);
    // rfind with position 0 is a starts-with check: a header line, the source line, the target
    // line, then a blank line.
    EXPECT_EQ(box.Text.rfind("Ошибка копирования:\r\nиз \"" + a + "\"\r\nв \"" + target + "\"\r\n\r\n", 0), 0u);
    EXPECT_GT(box.Text.size(), box.Text.rfind("\r\n") + 2);   // the system's reason follows
    // The log line is filed under CopyFileEx and carries the same text as the box.
    EXPECT_NE(Log().find("] CopyFileEx: " + box.Text + "\r\n"), std::string::npos);
}

TEST_F(ProcsTest, MakeDirCreatesOneLevel)
{
    // An existing folder counts as success.
    EXPECT_TRUE(MakeDir(Dir()));
    EXPECT_TRUE(MakeDir(Dir() + "/Новая папка"));
    EXPECT_TRUE(fs::is_directory(folder.Path() / "Новая папка"));
    // A missing parent makes the call fail, and no level of the path is created.
    EXPECT_FALSE(MakeDir(Dir() + "/нет/вложенная"));
    EXPECT_FALSE(fs::exists(folder.Path() / "нет"));
}

TEST_F(ProcsTest, ZipReplacesTheArchiveAndNeverPacksItIntoItself)
{
    const auto pkg = folder.Path() / "GKUOKS_1";
    test::WriteText(pkg / "GKUOKS_1.xml", "<TP/>");
    test::WriteText(pkg / "GKUOKS_1.xml.sig", "sig");
    test::WriteText(pkg / "AppliedFiles" / "plan.jpg", "jpg");
    // The archive's own name already lies in the folder being packed.
    test::WriteText(pkg / "GKUOKS_1.zip", "an old archive");

    // With false the packed files stay in place, as the listing below shows. With true, further
    // down, they are removed.
    EXPECT_TRUE(ZipFolder(pkg.string() + "/", "GKUOKS_1", false));
    auto names = ArchiveNames(pkg / "GKUOKS_1.zip");
    std::sort(names.begin(), names.end());
    // The old archive is not among the entries, and the subfolder file is named with "/".
    EXPECT_EQ(names, (std::vector<std::string> {"AppliedFiles/plan.jpg", "GKUOKS_1.xml", "GKUOKS_1.xml.sig"}));
    EXPECT_EQ(Listing(pkg),
              (std::vector<std::string> {"AppliedFiles", "GKUOKS_1.xml", "GKUOKS_1.xml.sig", "GKUOKS_1.zip"}));
}

TEST_F(ProcsTest, ZipCleanRemovesOnlyWhatIsInsideTheFolder)
{
    // The folder is named without a trailing separator, beside siblings whose names start alike.
    const auto pkg = folder.Path() / "pkg";
    test::WriteText(pkg / "a.xml", "a");
    test::WriteText(pkg / "sub" / "b.jpg", "b");
    test::WriteText(folder.Path() / "pkg-sibling.txt", "keep");
    test::WriteText(folder.Path() / "outside" / "target.txt", "keep");
    // A link inside the folder points outside it, so the clean-up must not reach through the link.
    fs::create_directory_symlink(folder.Path() / "outside", pkg / "link");

    EXPECT_TRUE(ZipFolder(pkg.string(), "pkg", true));
    EXPECT_EQ(Listing(pkg), std::vector<std::string> {"pkg.zip"});
    // The archive holds two entries, while the sibling and the file behind the link both survive.
    EXPECT_EQ(ArchiveNames(pkg / "pkg.zip").size(), 2u);
    EXPECT_EQ(test::ReadText(folder.Path() / "pkg-sibling.txt"), "keep");
    EXPECT_EQ(test::ReadText(folder.Path() / "outside" / "target.txt"), "keep");
    EXPECT_TRUE(messages->Messages.empty());
}

TEST_F(ProcsTest, ZipFailureIsShownAndLeavesNoArchive)
{
    const auto pkg = folder.Path() / "empty";
    fs::create_directory(pkg);
    // An empty folder fails to zip, and no archive is left inside it.
    EXPECT_FALSE(ZipFolder(pkg.string(), "empty", true));
    EXPECT_TRUE(fs::is_empty(pkg));
    // A missing folder fails too. Each failure shows one box, which makes two in all.
    EXPECT_FALSE(ZipFolder((folder.Path() / "missing").string(), "x", false));
    ASSERT_EQ(messages->Messages.size(), 2u);
    EXPECT_EQ(messages->Messages[0].Caption, "Ошибка");
}

TEST_F(ProcsTest, ReportErrorLogsThePlaceAndShowsTheMessage)
{
    // The owner 42 becomes the box's owner, and the place name prefixes the logged text.
    ReportError(42, Dir(), 2, "Ошибка", "bbOkClick", "Нет файла");
    EXPECT_NE(Log().find("] bbOkClick: Нет файла\r\n"), std::string::npos);
    ASSERT_EQ(messages->Messages.size(), 1u);
    EXPECT_EQ(messages->Messages[0].Owner, 42u);

    // A log that cannot be written does not keep the message from the user.
    ReportError(0, Dir() + "/missing", 2, "Ошибка", "X", "Сообщение");
    EXPECT_EQ(messages->Messages.size(), 2u);
}

TEST_F(ProcsTest, TempDirBase64AndGuid)
{
    // The path ends with a separator, so a file name can be appended directly.
    EXPECT_EQ(TempDir().back(), '/');
    EXPECT_TRUE(fs::is_directory(TempDir()));
    test::WriteText(folder.Path() / "pic.bin", std::string("\x89PNG\r\n\x1a\n", 8));
    // Eight bytes encode to twelve characters: two full groups of three bytes give eight, and the
    // last two bytes give three plus one "=".
    EXPECT_EQ(FileToBase64(Dir() + "/pic.bin"), "iVBORw0KGgo=");
    EXPECT_ERROR(FileToBase64(Dir() + "/missing.bin"), "Не удалось открыть файл \"" + Dir() + "/missing.bin\": ");
    // 36 is the text form of a GUID: 32 hex digits and 4 hyphens.
    EXPECT_EQ(NewGuid().size(), 36u);
}

TEST(TextWidth, RatioOfWidthToHeight)
{
    const double one = StrWidthK("М", "Arial");
    const double many = StrWidthK("ММММММММММ", "Arial");
    EXPECT_GT(one, 0.1);
    // Ten letters measure about ten times one, within a tolerance of 1.0.
    EXPECT_NEAR(many / one, 10.0, 1.0);
    EXPECT_EQ(StrWidthK("", "Arial"), 0.0);
    EXPECT_GT(StrWidthK("Текст", "Шрифт, которого нет"), 0.0);   // falls back to the default sans
    // Two fonts give different widths, which shows the font name is actually used.
    EXPECT_NE(StrWidthK("Текст", "DejaVu Sans Mono"), StrWidthK("Текст", "DejaVu Serif"));
}

TEST(OfficeSuite, DocumentWindowMeansANonHeadlessOfficeProcess)
{
    // An office process that is already running would make the checks below meaningless.
    if (WordRunning()) GTEST_SKIP() << "an office suite is open on this machine";
    os::TTempFolder folder;
    const auto program = folder.Path() / "soffice.bin";
    // The script closes its output streams and sleeps three seconds, long enough for the checks
    // below to see it running.
    test::WriteText(program, "#!/bin/sh\nexec 1>&- 2>&-\nsleep 3\n");
    fs::permissions(program, fs::perms::owner_all);
    // The helper polls up to 200 times, 10 ms apart (about two seconds), and then checks once
    // more.
    const auto settles = [](bool expected) {
        for (int i = 0; i < 200 && WordRunning() != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return WordRunning() == expected;
    };

    test::TChildProcess converter({program.string(), "--headless", "--convert-to", "pdf"});
    // The pause lets the process start, so the negative check is not passed merely because nothing
    // is running yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(WordRunning());   // a converter started by the module is no document window
    converter.End();

    test::TChildProcess writer({program.string(), "--writer"});
    EXPECT_TRUE(settles(true));
    writer.End();
    // After the process ends, detection must turn false again.
    EXPECT_TRUE(settles(false));
}
