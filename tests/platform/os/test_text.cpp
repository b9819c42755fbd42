#include "platform/os/IniFile.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(Trim(" \t\r\n текст \x01"), "текст");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(CharCount("Ёж1"), 3u);
    EXPECT_EQ(CutAtCharBoundary("Ёжик", 3), "Ё");   // "ж" would be split
    EXPECT_EQ(CutAtCharBoundary("Ёжик", 4), "Ёж");
    EXPECT_EQ(CutAtCharBoundary("ab", 5), "ab");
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
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Win64", "CON"), "Provider=X;Data Source=%s%s");
    EXPECT_EQ(ini.ReadString("WIN64", "name"), "Проект");
    EXPECT_EQ(ini.ReadString("Win64", "missing", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadString("Nothing", "CON"), "");
}

TEST(IniFile, MissingFileReadsAsEmpty)
{
    TIniFile ini("/nonexistent/tarmos_cfg.ini");
    EXPECT_EQ(ini.ReadString("Win64", "CON", "x"), "x");
}

TEST(Text, IdentifiersAreLettersDigitsAndUnderscore)
{
    for (const char* name : {"Настройки", "Окно_технический_план_xml", "dAllDocuments_05", "ID"})
        EXPECT_TRUE(IsIdentifier(name)) << name;
    for (const char* name : {"", "a b", "t;Drop", "[x]", "a.b", "\xFF"})
        EXPECT_FALSE(IsIdentifier(name)) << name;
}
