/*
 * Table tests for the text helpers: removing control characters, making file names, normalizing
 * blanks, quoting with doubled quotes, padding by repetition, substituting into one %s, and a
 * pattern check that shows an error.
 */
#include "common/u_text.h"

#include "platform/ui/HeadlessUi.h"
#include <gtest/gtest.h>

using namespace vardel;

TEST(TextUtils, Cleaners)
{
    struct TCase {
        const char* Text;
        const char* Clean;       // CleanControlChars(text, " ")
        const char* FileName;    // CleanFileName(text, "_")
    };
    // Both cleaners replace control characters and then trim blanks at the ends, while CR and LF
    // are kept. Only the file-name cleaner also replaces quotes and slashes, so a trailing \x1F
    // survives there as "_".
    const TCase cases[] = {
        {"Дом\tна\x01углу", "Дом на углу", "Дом_на_углу"},
        {"  строка 1\r\nстрока 2 \x1F", "строка 1\r\nстрока 2", "строка 1\r\nстрока 2 _"},
        {"\"План\" 1/2\\3", "\"План\" 1/2\\3", "_План_ 1_2_3"},
        {"\x02\x03", "", "__"},   // the replacement is no blank: it stays
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanControlChars(c.Text, " "), c.Clean) << c.Text;
        EXPECT_EQ(CleanFileName(c.Text, "_"), c.FileName) << c.Text;
    }
}

TEST(TextUtils, NormalizeBlanks)
{
    // A tab between words stays, but a mixed run of blanks and line breaks collapses to one space.
    // CRLF alone becomes CR, and the three-byte dash sequence becomes "-".
    const std::pair<const char*, const char*> cases[] = {
        {" ул.\tЛенина,  д. 5 \xE2\x80\x93 кв. 7 ", "ул.\tЛенина, д. 5 - кв. 7"},
        {"a \t\r\n b", "a b"},
        {"a\r\nb", "a\rb"},
        {"\xE2\x80\x93" "5", "-5"},   // a leading dash is a dash like the others
        {" \xE2\x80\x93 5", "- 5"},
        {"1\xE2\x80\x93\xE2\x80\x93" "2", "1--2"},
        {"   ", ""},
        {"Ё", "Ё"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(NormalizeBlanks(text), expected) << text;
}

TEST(TextUtils, QuoteRepeatFormat)
{
    // Inner quotes are doubled and the whole text is wrapped in quotes, so an empty text gives two
    // quotes.
    EXPECT_EQ(QuoteMI("C:\\План \"A\".TAB"), "\"C:\\План \"\"A\"\".TAB\"");
    EXPECT_EQ(QuoteMI(""), "\"\"");
    // The filler is repeated count times, before the text when the flag is false and after it when
    // true. A count of 0 leaves the text unchanged.
    EXPECT_EQ(RepeatStr("7", "0", 3, false), "0007");
    EXPECT_EQ(RepeatStr("7", "0", 3, true), "7000");
    EXPECT_EQ(RepeatStr("7", "ab", 0, true), "7");
    // Substituted text is not scanned again, so its % signs pass through. "%%" becomes "%", and
    // only the first %s is filled.
    EXPECT_EQ(FormatWith("Неверный СНИЛС: %s", "12%d%s"), "Неверный СНИЛС: 12%d%s");
    EXPECT_EQ(FormatWith("100%% от %s, %s", "X"), "100% от X, %s");
    EXPECT_EQ(FormatWith("без подстановки", "X"), "без подстановки");
}

TEST(TextUtils, CheckPatternClearsTheFlagAndShowsTheMessage)
{
    auto messages = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope(messages);

    bool ok = true;
    // A match leaves the flag set and shows nothing.
    EXPECT_TRUE(CheckPattern(7, "^\\d{12}$", ok, "500100732259", "Неверный ИНН: %s"));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(messages->Messages.empty());

    EXPECT_FALSE(CheckPattern(7, "^[А-ЯЁ][а-яё]+$", ok, "ivanov %s", "Неверная фамилия \"%s\""));
    EXPECT_FALSE(ok);
    ASSERT_EQ(messages->Messages.size(), 1u);
    // The value's own "%s" appears literally in the message.
    EXPECT_EQ(messages->Messages[0].Text, "Неверная фамилия \"ivanov %s\"");
    EXPECT_EQ(messages->Messages[0].Caption, "Ошибка");
    EXPECT_EQ(messages->Messages[0].Owner, 7u);

    // An empty match does not satisfy a check; an empty message clears the flag silently.
    ok = true;
    EXPECT_FALSE(CheckPattern(0, "^\\d{0,5}$", ok, "", ""));
    EXPECT_FALSE(ok);
    EXPECT_EQ(messages->Messages.size(), 1u);
}
