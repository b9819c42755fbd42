/*
 * Tests for the UTF-8 text helpers and the INI reader. They cover case mapping, trimming and byte
 * limits that respect Cyrillic characters, optional short decimal forms, identifier checks, quote
 * doubling and whole-string number parsing. TIniFile is checked on a file written with CRLF line
 * ends and CP1251 text, and on a file that does not exist.
 */
#include "platform/os/IniFile.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using namespace vardel::os;

TEST(Text, CaseOperationsCoverCyrillic)
{
    EXPECT_EQ(LowerCase("/Home/ПРОЕКТ Ёж/"), "/home/проект ёж/");
    EXPECT_EQ(UpperCase("справочники.mdb"), "СПРАВОЧНИКИ.MDB");
    EXPECT_TRUE(SameText("Настройки", "НАСТРОЙКИ"));
    EXPECT_FALSE(SameText("Настройки", "Настройка"));
}

TEST(Text, TrimAndCharacterBoundaries)
{
    // Blanks, tabs, line ends and the control byte \x01 are all stripped from both ends.
    EXPECT_EQ(Trim(" \t\r\n текст \x01"), "текст");
    EXPECT_EQ(Trim("   "), "");
    // "Ёж1" is five bytes but three characters.
    EXPECT_EQ(CharCount("Ёж1"), 3u);
    // Ё and ж take two bytes each, so a limit of 3 bytes keeps only Ё; a limit past the end
    // returns the text whole.
    EXPECT_EQ(CutAtCharBoundary("Ёжик", 3), "Ё");   // "ж" would be split
    EXPECT_EQ(CutAtCharBoundary("Ёжик", 4), "Ёж");
    EXPECT_EQ(CutAtCharBoundary("ab", 5), "ab");
}

// The short form is given only where it is the rounded one; anything else is left to the
// caller's long way round.
TEST(Text, ShortDecimalOnlyWhereItIsTheRoundedForm)
{
    const double nan = std::nan("");
    const struct {
        double Value;
        int Digits;
        std::optional<std::string> Text;
    } cases[] = {
        {1234.5, 15, "1234.5"},           {-0.25, 15, "-0.25"},      {2.675, 15, "2.675"},
        {99999, 5, "99999"},              {0.1 * 3, 15, std::nullopt}, {123456, 6, "123456"},
        {123456, 5, std::nullopt},      {0.1, 16, std::nullopt},   {nan, 15, std::nullopt},
        {99999999999999.9, 15, "99999999999999.9"},
    };
    // 123456 needs six significant digits, so a limit of five gives no short form, and NaN has
    // none. In double arithmetic 0.1 * 3 is 0.30000000000000004, and it is expected to get none
    // either.
    for (const auto& c : cases) EXPECT_EQ(ShortDecimal(c.Value, c.Digits), c.Text) << c.Value << " " << c.Digits;
}

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase)
{
    TTempFolder folder;
    const auto path = folder.Path() / "tarmos_cfg.ini";
    vardel::test::WriteText(path,
        "; comment\r\n"
        "[Other]\r\nCON=wrong\r\n"
        "[win64]\r\n  con = Provider=X;Data Source=%s%s  \r\n"
        "Name=\xCF\xF0\xEE\xE5\xEA\xF2\r\n"   // "Проект" in CP1251
        "[Win64]\r\nCON=second definition is ignored\r\n");
    // Section and key names match whatever their case, and the value comes back trimmed. The
    // CP1251 bytes come back as UTF-8, and the first [Win64] section wins over the later one.
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Win64", "CON"), "Provider=X;Data Source=%s%s");
    EXPECT_EQ(ini.ReadString("WIN64", "name"), "Проект");
    // A missing key gives the default argument; without a default it gives an empty string, as
    // does a missing section.
    EXPECT_EQ(ini.ReadString("Win64", "missing", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadString("Nothing", "CON"), "");
}

TEST(IniFile, MissingFileReadsAsEmpty)
{
    // A file that does not exist is read as empty instead of throwing.
    TIniFile ini("/nonexistent/tarmos_cfg.ini");
    EXPECT_EQ(ini.ReadString("Win64", "CON", "x"), "x");
}

TEST(Text, IdentifiersAreLettersDigitsAndUnderscore)
{
    for (const char* name : {"Настройки", "Окно_технический_план_xml", "dAllDocuments_05", "ID"})
        EXPECT_TRUE(IsIdentifier(name)) << name;
    // Empty text, a blank, punctuation, brackets and a byte that is not UTF-8 all fail.
    for (const char* name : {"", "a b", "t;Drop", "[x]", "a.b", "\xFF"})
        EXPECT_FALSE(IsIdentifier(name)) << name;
}

TEST(Text, QuotesAreDoubledInsideLiteralsAndNames)
{
    EXPECT_EQ(DoubleQuotes("План \"А\""), "План \"\"А\"\"");
    // Only the quote character passed is doubled; the other kind is left alone.
    EXPECT_EQ(DoubleQuotes("it's \"x\"", '\''), "it''s \"x\"");
    EXPECT_EQ(Quoted(""), "\"\"");
    EXPECT_EQ(Quoted("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(Quoted("O'Brien", '\''), "'O''Brien'");
}

TEST(Text, NumbersAreReadWholeOrNotAtAll)
{
    EXPECT_EQ(ParseNumber<int>("42"), 42);
    EXPECT_EQ(ParseNumber<int>("-7"), -7);
    EXPECT_EQ(ParseNumber<double>("1234.5"), 1234.5);
    EXPECT_EQ(ParseNumber<double>("1.5e-6"), 1.5e-6);
    // An integer is read only when the whole text is digits with an optional minus sign. Blanks, a
    // plus sign, a decimal point or comma, trailing letters and a value beyond int's range all
    // give nullopt.
    for (const char* bad : {"", " 1", "1 ", "+1", "1.5", "12a", "99999999999", "1,5"})
        EXPECT_EQ(ParseNumber<int>(bad), std::nullopt) << bad;
    for (const char* bad : {"", "1,5", "1.5.1", "x", " 2"}) EXPECT_EQ(ParseNumber<double>(bad), std::nullopt) << bad;
}
