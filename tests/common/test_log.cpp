/*
 * Covers the program log: the program code picks the file name, lines carry a stamp to the second
 * or millisecond, text is written in the ANSI code page with CR LF endings, CreateLog starts the
 * file over and WriteLog appends to it.
 */
#include "common/u_log.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/Regex.h"
#include "platform/os/TempFolder.h"

#include "TestSupport.h"

#include <ctime>
#include <gtest/gtest.h>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second,
                                                int ms)
{
    std::tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide daylight saving itself, so the wall-clock fields are kept as given.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(ms);
}

} // namespace

TEST(Log, ProgramCodeSelectsTheFile)
{
    // Codes 1, 4 and 8 share one file. Any other code, including the combination 3, zero,
    // negatives and 32, gives an empty name, and so does an empty folder.
    const std::pair<int, const char*> cases[] = {
        {2, "log_vardel.txt"}, {1, "log_borvik.txt"}, {4, "log_borvik.txt"}, {8, "log_borvik.txt"},
        {16, "log_quorel.txt"}, {3, ""}, {0, ""}, {-1, ""}, {32, ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(LogFilePath("/app", code).filename().string(), name) << code;
    EXPECT_TRUE(LogFilePath("", 2).empty());
    EXPECT_EQ(LogFilePath("/app/", 2), fs::path("/app/log_vardel.txt"));
}

TEST(Log, TimeStamps)
{
    const auto when = LocalTime(2026, 3, 5, 7, 8, 9, 45);
    // Two-digit year, month and day, then the time; milliseconds are padded to three digits, 45
    // becoming 045.
    EXPECT_EQ(LogStamp(when), "26.03.05 07:08:09");
    EXPECT_EQ(LogStampMs(when), "26.03.05 07:08:09 045");
    // Two lines within one second are told apart by their milliseconds.
    EXPECT_NE(LogStampMs(when), LogStampMs(when + std::chrono::milliseconds(1)));
    EXPECT_EQ(LogStampMs(LocalTime(2009, 12, 31, 23, 59, 59, 999)), "09.12.31 23:59:59 999");
}

TEST(Log, LinesInAnsiWithCrLf)
{
    os::TTempFolder folder;
    const std::string dir = folder.Path().string() + "/";   // a trailing separator is fine
    // CreateLog stamps to the second, WriteLog to the millisecond, as the expected shape shows.
    CreateLog(dir, 2, "Начало работы");
    WriteLog(dir, 2, "строка 1");
    WriteLog(dir, 2, "строка 2");

    const std::string raw = test::ReadText(folder.Path() / "log_vardel.txt");
    EXPECT_NE(raw.find("] \xF1\xF2\xF0\xEE\xEA\xE0 1\r\n"), std::string::npos);   // CP1251 bytes
    const os::TRegex shape("^\\[\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\] Начало работы\\r\\n"
                           "\\[\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3}\\] строка 1\\r\\n"
                           "\\[\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3}\\] строка 2\\r\\n$");
    EXPECT_TRUE(shape.Matches(os::FromAnsi(raw))) << raw;

    CreateLog(dir, 2, "заново");   // truncates
    // The seconds stamp "[26.03.05 07:08:09" is 18 characters long, so what is left starts at "]
    // ".
    EXPECT_EQ(os::FromAnsi(test::ReadText(folder.Path() / "log_vardel.txt")).substr(18), "] заново\r\n");
}

TEST(Log, NothingWrittenWithoutFolderOrKnownCode)
{
    os::TTempFolder folder;
    // An unknown code or an empty folder writes nothing, and neither does CreateLog with code 0,
    // so the folder stays empty.
    WriteLog(folder.Path().string(), 3, "x");
    WriteLog("", 2, "x");
    CreateLog(folder.Path().string(), 0, "x");
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(Log, AppendCreatesAMissingLogButFailsOnAMissingFolder)
{
    os::TTempFolder folder;
    // WriteLog creates the file when it is missing.
    WriteLog(folder.Path().string(), 16, "первая");
    EXPECT_NE(test::ReadText(folder.Path() / "log_quorel.txt").find("\r\n"), std::string::npos);

    const std::string missing = (folder.Path() / "missing").string();
    // A missing folder makes WriteLog throw, while TryWriteLog reports false instead.
    EXPECT_ERROR(WriteLog(missing, 2, "x"), "Ошибка записи в журнал \"");
    EXPECT_FALSE(TryWriteLog(missing, 2, "x"));
}
