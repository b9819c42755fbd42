/*
 * Tests for the os helpers: Base64, GUID shape and uniqueness, file writes that replace a target,
 * file locks shared between processes, portable file names, tree removal, scratch folders and zip
 * packing. The file and folder tests follow one pattern: an operation, sometimes one that fails,
 * and then a count of the folder's entries to show nothing was left beside the target. Child
 * processes from TestSupport hold a lock or supply the PID of a process that has exited. libzip
 * reads the archives back without going through the code under test.
 */
#include "platform/os/Base64.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Guid.h"
#include "platform/os/Regex.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Zip.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <chrono>
#include <map>
#include <thread>
#include <unistd.h>
#include <set>
#include <zip.h>

using namespace vardel::os;
namespace fs = std::filesystem;

namespace {

// Entry names and contents of an archive, read back with libzip.
std::map<std::string, std::string> ReadArchive(const fs::path& path)
{
    // If the archive cannot be opened, the map comes back empty, so a missing archive compares as
    // having no entries.
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* archive = ::zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < ::zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        ::zip_stat_index(archive, i, 0, &stat);
        // Each entry is read whole into a buffer sized from its stat entry.
        std::string content(stat.size, '\0');
        zip_file_t* file = ::zip_fopen_index(archive, i, 0);
        ::zip_fread(file, content.data(), stat.size);
        ::zip_fclose(file);
        // Every entry must be deflated, so ZipFolder cannot pass by storing entries uncompressed.
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << stat.name;
        entries[stat.name] = content;
    }
    ::zip_close(archive);
    return entries;
}

} // namespace

TEST(Base64, StandardAlphabetWithPadding)
{
    // The bytes FB FF 00 split into the 6-bit groups 62, 63, 60 and 0. That gives "+/8A" and
    // covers both symbol characters and a zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {std::string("\xFB\xFF\x00", 3), "+/8A"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64Encode(bytes), text);
    // 100000 bytes must encode as one unbroken line, with no line wrapping inserted.
    EXPECT_EQ(Base64Encode(std::string(100000, 'x')).find('\n'), std::string::npos);
}

TEST(Guid, LowerCaseGroupsAndFresh)
{
    // The shape is a random version-4 UUID: version digit 4, variant digit 8 to b, lowercase hex.
    const TRegex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const auto guid = NewGuid();
        EXPECT_TRUE(shape.Matches(guid)) << guid;
        seen.insert(guid);
    }
    // All 100 values must be distinct.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(FileOps, CopyReplacesOnlyWhenWhole)
{
    TTempFolder folder;
    const auto source = folder.Path() / "source.bin";
    const auto target = folder.Path() / "target.bin";
    // The source has an embedded NUL and an explicit length of 11. A copy that stopped at the NUL
    // would fail the check.
    vardel::test::WriteText(source, std::string("new\0content", 11));
    vardel::test::WriteText(target, "old");

    CopyFileReplacing(source, target);
    EXPECT_EQ(vardel::test::ReadText(target), std::string("new\0content", 11));

    // A missing source must fail before the target is touched, so the target still holds the
    // earlier copy.
    EXPECT_ERROR(CopyFileReplacing(folder.Path() / "missing", target),
                 "Не удалось открыть файл \"" + (folder.Path() / "missing").string() + "\": ");
    EXPECT_EQ(vardel::test::ReadText(target), std::string("new\0content", 11));
    // The temporary file is made beside the target, so a target in a missing folder fails at
    // creation.
    EXPECT_ERROR(CopyFileReplacing(source, folder.Path() / "no-folder" / "x"),
                 "Не удалось создать файл рядом с \"" + (folder.Path() / "no-folder" / "x").string() + "\": ");
    // Only source and target remain, which shows neither failure left a temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

TEST(FileOps, PiecewiseWriteReplacesOnlyWhenCommitted)
{
    TTempFolder folder;
    const auto target = folder.Path() / "package.xml";
    vardel::test::WriteText(target, "old");
    {
        // The writer is destroyed without Commit, so it acts as an abandoned write.
        TReplacingWriter out(target);
        out.Write("<TP>");
        // abandoned (an error while writing): the old file stays, nothing is left beside it
    }
    EXPECT_EQ(vardel::test::ReadText(target), "old");
    // One entry means the abandoned temporary file was removed as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
    {
        TReplacingWriter out(target);
        out.Write("<TP>");
        // The second piece starts with NUL, giving 4 + 6 = 10 bytes in total.
        out.Write(std::string("\0</TP>", 6));
        out.Commit();
    }
    EXPECT_EQ(vardel::test::ReadText(target), std::string("<TP>\0</TP>", 10));
    EXPECT_ERROR(TReplacingWriter(folder.Path() / "no-folder" / "x"),
                 "Не удалось создать файл рядом с \"" + (folder.Path() / "no-folder" / "x").string() + "\": ");
}

// The file written beside a target has a short name of its own: a target whose name is near the file
// system's limit (255 bytes, 126 Cyrillic letters here) is still written.
TEST(FileOps, TargetsWithLongNamesAreWritten)
{
    TTempFolder folder;
    std::string name;
    // 124 two-byte UTF-8 letters make 248 bytes, and ".pdf" brings the name to 252. A temporary
    // name made by adding a suffix to this name would pass 255.
    for (int i = 0; i < 124; ++i) name += "ж";
    const auto target = folder.Path() / (name + ".pdf");
    ASSERT_EQ(target.filename().string().size(), 252u);
    WriteFileReplacing(target, "new");
    EXPECT_EQ(vardel::test::ReadText(target), "new");
    const auto copy = folder.Path() / (name + ".xml");
    CopyFileReplacing(target, copy);
    EXPECT_EQ(vardel::test::ReadText(copy), "new");
    // Two entries means no temporary file was left from either write.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

// A writer waits for the other holder of a lock (here a process of the test's own) and says so once.
TEST(FileLock, AConflictingLockIsWaitedForAndSaidOnce)
{
    TTempFolder folder;
    const auto file = folder.Path() / ".vardel.lock";
    const auto ready = folder.Path() / "ready";
    // flock holds the lock while the child creates the ready file and then sleeps 0.5 s.
    vardel::test::TChildProcess holder(
        {"/usr/bin/flock", file.string(), "-c", "touch '" + ready.string() + "'; sleep 0.5"});
    while (!fs::exists(ready)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int notices = 0;
    {
        // The exclusive request conflicts with the child's lock, so it blocks. The callback runs
        // once, before the wait.
        TFileLock lock(file, TLockMode::lmExclusive, [&] { ++notices; });
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(holder.Wait(), 0);   // it had its turn first
    }
    // The exclusive lock was released at the end of the block above, so these two shared locks
    // meet no conflict and the count stays at 1.
    TFileLock first(file, TLockMode::lmShared, [&] { ++notices; });
    TFileLock second(file, TLockMode::lmShared, [&] { ++notices; });   // readers go together
    EXPECT_EQ(notices, 1);
    // The lock file is in a missing folder, so it cannot be opened and an error is raised.
    EXPECT_ERROR(TFileLock(folder.Path() / "нет" / "x.lock", TLockMode::lmShared),
                 "Не удалось открыть файл блокировки \"" + (folder.Path() / "нет" / "x.lock").string() + "\": ");
}

TEST(FileOps, PortableFileNames)
{
    const struct {
        const char* Name;
        const char* Portable;
    } cases[] = {
        {"план.pdf", "план.pdf"},
        {"..\\..\\план.pdf", "план.pdf"},
        {"/etc/passwd", "passwd"},
        {"..", ""},
        {"a:b*c?\"<>|.pdf", "a_b_c_____.pdf"},
        {"Проект\r\nная\t_\x01.pdf", "Проект__ная___.pdf"},
        {"x\x7f.pdf", "x_.pdf"},
        {"отчет. . ", "отчет"},
        {"con", "_con"},
        {"Com1.pdf", "_Com1.pdf"},
        {"console.pdf", "console.pdf"},
        {"lpt0.pdf", "lpt0.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(PortableFileName(c.Name), c.Portable) << c.Name;
}

TEST(FileOps, RemoveTreeDoesNotFollowLinks)
{
    TTempFolder folder;
    const auto outside = folder.Path() / "outside";
    vardel::test::WriteText(outside / "keep.txt", "keep");
    vardel::test::WriteText(folder.Path() / "tree" / "a" / "b.txt", "b");
    // The tree holds a directory link to a folder outside it.
    fs::create_directory_symlink(outside, folder.Path() / "tree" / "link");

    EXPECT_TRUE(RemoveTree(folder.Path() / "tree"));
    EXPECT_FALSE(fs::exists(folder.Path() / "tree"));
    // The link was removed as a link, so the folder it points to keeps its file.
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(TempFolder, PrivateAndRemovedWithItsContent)
{
    fs::path path;
    {
        TTempFolder folder;
        path = folder.Path();
        // Permissions must be exactly owner read, write and execute, with nothing for group or
        // others.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        // Nested content is written so the check shows destruction removes a non-empty tree.
        vardel::test::WriteText(path / "sub" / "file", "x");
    }
    EXPECT_FALSE(fs::exists(path));
}

// The scratch folders of a process that was killed are swept; those of a living one and other
// programs' are left.
TEST(TempFolder, FoldersOfAGoneProcessAreSwept)
{
    TTempFolder mine("vardel-test");
    // The folder name carries the creating process's PID between dashes, which is how a sweep
    // tells whose it is.
    EXPECT_NE(mine.Path().filename().string().find("-" + std::to_string(::getpid()) + "-"), std::string::npos);
    // The child is waited for, so its PID belongs to a process that is no longer running.
    vardel::test::TChildProcess gone({"/bin/true"});
    const std::string dead = std::to_string(gone.Pid());
    ASSERT_EQ(gone.Wait(), 0);
    const fs::path stale = SystemTempDir() / ("vardel-mif-" + dead + "-aB3dE9");
    // This name shares the dead PID but has no vardel- prefix, so it stands for another program's
    // folder.
    const fs::path foreign = SystemTempDir() / ("other-" + dead + "-aB3dE9");
    vardel::test::WriteText(stale / "a.mif", "x");
    fs::create_directories(foreign);
    // At least 1, because other stale folders may also be swept.
    EXPECT_GE(SweepStaleTempFolders(), 1);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(mine.Path()));
    // The sweep leaves the foreign folder, so the test removes it itself.
    fs::remove_all(foreign);
}

// A folder built aside is hidden beside its place, swept there when its process is gone, and keeps
// what it holds when it is moved into place.
TEST(TempFolder, BuiltAsideThenMovedIntoPlace)
{
    TTempFolder work;
    vardel::test::TChildProcess gone({"/bin/true"});
    const std::string dead = std::to_string(gone.Pid());
    ASSERT_EQ(gone.Wait(), 0);
    // This is a hidden leftover from a dead process, made beside the place where a package would
    // go.
    const fs::path stale = work.Path() / (".vardel-package-" + dead + "-aB3dE9");
    vardel::test::WriteText(stale / "GKUOKS_1.xml", "<TP/>");
    const fs::path target = work.Path() / "GKUOKS_2";
    {
        TTempFolder aside(work.Path(), "vardel-package");
        // Making a folder aside in the same parent sweeps the dead process's leftover there.
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_EQ(aside.Path().parent_path(), work.Path());
        EXPECT_EQ(aside.Path().filename().string().rfind(".vardel-package-", 0), 0u);
        vardel::test::WriteText(aside.Path() / "GKUOKS_2.xml", "<TP/>");
        aside.MoveTo(target);
    }
    EXPECT_EQ(vardel::os::ReadFile(target / "GKUOKS_2.xml"), "<TP/>");
    // After the move the folder still has owner permission bits, which shows it kept usable
    // rights.
    EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_all, fs::perms::none);
    {
        TTempFolder aside(work.Path(), "vardel-package");
        vardel::test::WriteText(aside.Path() / "x", "x");
        // The target already exists, so the move fails with a rename error.
        EXPECT_ERROR(aside.MoveTo(target), "Не удалось переименовать папку");
    }
    // The failed aside folder was removed on destruction, so only the moved target is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.Path()), fs::directory_iterator()), 1);
}

TEST(Zip, PacksTreeWithSlashNamesAndSkipsLinksAndArchive)
{
    TTempFolder folder;
    const auto root = folder.Path() / "pkg";
    vardel::test::WriteText(root / "GKUOKS.xml", "<TP/>");
    vardel::test::WriteText(root / "AppliedFiles" / "план 1.jpg", "jpeg");
    vardel::test::WriteText(folder.Path() / "secret.txt", "outside");
    // The link inside the tree points outside it, and the archive must not follow it.
    fs::create_symlink(folder.Path() / "secret.txt", root / "link.txt");
    const auto archive = root / "pkg.zip";
    // The archive lies inside the tree being packed. It must not be packed into itself, and it
    // replaces the old file.
    vardel::test::WriteText(archive, "old archive");

    ZipFolder(root, archive);
    const auto entries = ReadArchive(archive);
    // The map matches exactly. That proves link.txt and pkg.zip are absent and that the subfolder
    // name uses a forward slash.
    EXPECT_EQ(entries, (std::map<std::string, std::string> {
                           {"AppliedFiles/план 1.jpg", "jpeg"}, {"GKUOKS.xml", "<TP/>"}}));
}

TEST(Zip, FailureLeavesNoArchive)
{
    TTempFolder folder;
    fs::create_directory(folder.Path() / "empty");
    // The archive path is inside the empty folder, and the folder must still be empty afterwards.
    EXPECT_ERROR(ZipFolder(folder.Path() / "empty", folder.Path() / "empty" / "a.zip"), "\": в папке нет файлов");
    // A missing source folder fails as an error while creating the archive.
    EXPECT_ERROR(ZipFolder(folder.Path() / "missing", folder.Path() / "a.zip"),
                 "Ошибка создания архива \"" + (folder.Path() / "a.zip").string() + "\": ");
    EXPECT_TRUE(fs::is_empty(folder.Path() / "empty"));
    // The failure must leave no partial archive.
    EXPECT_FALSE(fs::exists(folder.Path() / "a.zip"));
}
