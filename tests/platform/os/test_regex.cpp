/*
 * Table tests for TRegex: HasNonEmptyMatch must handle Cyrillic ranges and \w over UTF-8 text, and
 * count only matches that hold some text. A pattern that fails to compile must throw a TError that
 * names the pattern. Text that is not valid UTF-8 must simply not match.
 */
#include "platform/os/Error.h"
#include "platform/os/Regex.h"

#include <gtest/gtest.h>

using namespace vardel::os;

TEST(Regex, NonEmptyMatchTable)
{
    struct TCase {
        const char* Pattern;
        const char* Text;
        bool Expected;
    };
    const TCase cases[] = {
        {"^[А-ЯЁ][а-яё]+$", "Иванов", true},
        {"^[А-ЯЁ][а-яё]+$", "Ivanov", false},
        {"^[А-ЯЁ][а-яё]+$", "Ёлкин", true},
        {"^\\d{3}-\\d{3}-\\d{3} \\d{2}$", "112-233-445 95", true},
        {"^\\d{3}-\\d{3}-\\d{3} \\d{2}$", "112-233-44595", false},
        {"^\\d{0,3}$", "", false},          // only an empty match: fails the check
        {"^\\d{0,3}$", "12", true},
        {"\\w+", "слово", true},            // \w covers Cyrillic
        {"^\\d{2}\\.\\d$", "63.1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRegex(c.Pattern).HasNonEmptyMatch(c.Text), c.Expected) << c.Pattern << " / " << c.Text;
}

TEST(Regex, InvalidPatternIsReportedWithItsText)
{
    try {
        TRegex("^[а-я$");
        // Reached only if the constructor did not throw.
        FAIL() << "no error";
    } catch (const vardel::TError& e) {
        EXPECT_NE(std::string(e.what()).find("^[а-я$"), std::string::npos) << e.what();
    }
}

TEST(Regex, MalformedSubjectDoesNotMatch)
{
    // These bytes are not valid UTF-8; the call must answer false rather than throw.
    EXPECT_FALSE(TRegex(".+").HasNonEmptyMatch("\xFF\xFE"));
}
