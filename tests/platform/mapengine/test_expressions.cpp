/*
 * Checks the engine's expression evaluator through the fixture's Do, Eval, EvalError and DoError.
 * Tables of cases run in loops, and each failure reports the text that caused it. The tests cover
 * how numbers, strings and styles print, errors that name the offending item, the bound on nesting
 * depth, and conversion of values assigned to declared variables. They also check that FoldKey and
 * SameName agree with os::FoldCase, and that texts evaluated again follow the current variables
 * and tables.
 */
#include "EngineFixture.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

namespace vardel::mapengine::test {
namespace {

using TExpressions = TEngineTest;

TEST_F(TExpressions, AnswersAsTheApplicationPrints)
{
    // The metre units give CartesianDistance a base to convert from: the 3-4 right triangle gives
    // 5 in m and 500 in cm.
    Do("Set CoordSys Nonearth Units \"m\"");
    // Answer is the exact printed text: numbers without trailing zeros ("2.50" prints 2.5), very
    // large or small ones in exponent form ("1e20" prints 1E+20), and comparisons as T or F.
    const struct {
        const char* Expression;
        const char* Answer;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"1 / 4", "0.25"},
        {"2 ^ 10", "1024"},
        {"-7 \\ 2", "-3"},
        {"7 mod 3", "1"},
        {"1234567.891", "1234567.891"},
        {"0.1 * 3", "0.3"},
        {"99999999999999.9", "99999999999999.9"},
        {"-123456789.125", "-123456789.125"},
        {"1e20", "1E+20"},
        {"0.000001", "1E-06"},
        {"\"а\"\"б\"", "а\"б"},
        {"\"Квартал\" + \":\" + 12", "Квартал:12"},
        {"Str$(2.50)", "2.5"},
        {"Val(\"12.5abc\")", "12.5"},
        {"Val(\"abc\")", "0"},
        {"Len(\"Ёжик\")", "4"},
        {"Round(2.345, 0.01)", "2.35"},
        {"Round(5, 0.1)", "5"},
        {"Round(1234.5678, 0.1)", "1234.6"},
        {"\"Абв\" = \"аБВ\"", "T"},
        {"\"а\" < \"Б\"", "T"},
        {"3 in (1, 2, 3)", "T"},
        {"\"сущ\" in (\"обр\", \"СУЩ\")", "T"},
        {"4 not in (1, 2)", "T"},
        {"not 1 = 2 and 2 > 1", "T"},
        {"1 = 2 or 2 <= 1", "F"},
        {"CartesianDistance(0, 0, 3, 4, \"m\")", "5"},
        {"CartesianDistance(0, 0, 3, 4, \"cm\")", "500"},
        {"MakePen(1, 2, 0)", "Pen (1,2,0)"},
        {"MakeBrush(2, 16777215, 0)", "Brush (2,16777215,0)"},
        {"MakeFont(\"Arial\", 0, 10, 0, 16777215)", "Font (\"Arial\",0,10,0,16777215)"},
        {"StyleAttr(MakeFont(\"Times New Roman\", 1, 12, 0, 16777215), 1)", "Times New Roman"},
        {"StyleAttr(MakeFont(\"Arial\", 1, 12, 0, 16777215), 3)", "12"},
        {"StyleAttr(MakePen(2, 2, 255), 4)", "255"},
        {"StyleAttr(\"Symbol (35,0,12)\", 3)", "12"},
        {"UCase$(\"ёлка\")", "ЁЛКА"},
        {"Mid$(\"Технический\", 3, 4)", "хнич"},
        {"NumTables()", "0"},
        {"SelectionInfo(3)", "0"},
        {"SystemInfo(5)", "WindowsCyrillic"},
    };
    // The expression is streamed into the failure message so a failing case names itself.
    for (const auto& c : cases) EXPECT_EQ(Eval(c.Expression), c.Answer) << c.Expression;
}

TEST_F(TExpressions, UnknownNamesAndBadTextAreErrorsNamingThem)
{
    // Statement chooses DoError over EvalError, and Named is a fragment the message must contain,
    // such as the unknown name, the window or the text from the error point on.
    const struct {
        const char* Text;
        bool Statement;
        const char* Named;
    } cases[] = {
        {"Frobnicate(1)", false, "Frobnicate"},
        {"nothing_here + 1", false, "nothing_here"},
        {"\"open", false, "строка"},
        {"1 +", false, "синтаксиса"},
        {"1 / 0", false, "ноль"},
        {"Len(\"Ёжик\" 1)", false, "у \"1)\""},
        {"Shade Window 1 With x", true, "Окно 1"},
        {"Set Window 5 Title \"x\"", true, "Окно 5"},
        {"Fetch First From nowhere", true, "nowhere"},
        {"Undim missing", true, "missing"},
        {"Dim v As Whatever", true, "whatever"},
    };
    // Five thousand nested parentheses, and a run of one hundred thousand minus signs, must both
    // be refused with the depth message, while fifty levels still evaluate to 1.
    EXPECT_THAT(EvalError(std::string(5000, '(') + "1" + std::string(5000, ')')),
                HasSubstr("слишком глубокая вложенность выражения"));
    EXPECT_THAT(EvalError(std::string(100000, '-') + "1"), HasSubstr("слишком глубокая вложенность выражения"));
    EXPECT_EQ(Eval(std::string(50, '(') + "1" + std::string(50, ')')), "1");
    for (const auto& c : cases)
        EXPECT_THAT(c.Statement ? DoError(c.Text) : EvalError(c.Text), HasSubstr(c.Named)) << c.Text;
}

TEST_F(TExpressions, VariablesKeepTheirTypeAndAreReleased)
{
    // One variable of each kind, so each assignment below is converted to the declared type.
    Do("Dim n As Integer, x As Float, s As String");
    // 2.5 + 1 is 3.5, which the Integer stores rounded, so n reads back 4.
    Do("n = 2.5 + 1");
    Do("x = 2.5");
    // A number assigned to a String keeps its printed text, so adding "!" concatenates to 1.5!.
    Do("s = 1.5");
    EXPECT_EQ(Eval("n"), "4");   // an Integer keeps the rounded value
    EXPECT_EQ(Eval("x * 2"), "5");
    EXPECT_EQ(Eval("s + \"!\""), "1.5!");
    // After Undim the name is unknown again, while x, still declared, cannot be declared a second
    // time.
    Do("Undim n");
    EXPECT_THAT(EvalError("n"), HasSubstr("Неизвестное имя: n"));
    EXPECT_THAT(DoError("Dim x As Object"), HasSubstr("Имя x уже используется"));
}

} // namespace
} // namespace vardel::mapengine::test

namespace vardel::mapengine::test {
namespace {

// Names and texts are compared by their folded keys: the quick folding of Latin and Russian
// letters must agree with the full one, and anything else must still fold.
TEST(TFoldKey, AgreesWithTheFullFolding)
{
    // Latin, Russian, other Cyrillic, Greek, Armenian and title-case texts, plus two short byte
    // strings that are not whole characters, must fold by FoldKey exactly as by os::FoldCase.
    std::vector<std::string> texts = {"ID_Контура",
                                      "ЁЖИК ёжик",
                                      "Ѐ Ђ Џ ѐ ђ џ",
                                      "ОКС_точки",
                                      "Straße",
                                      "ǅ",
                                      "ΣΑΣ",
                                      "Ѡ Ѣ",
                                      "ԱԲ",
                                      std::string("\xD0", 1),
                                      std::string("a\xD1", 2)};
    // Adds each code point from 0x400 to 0x45F in its two-byte UTF-8 form: 0x410 gives lead byte
    // 0xC0 | 0x10 = 0xD0 and continuation 0x80 | 0x10 = 0x90.
    for (char32_t c = 0x400; c < 0x460; ++c) {
        std::string one;
        one += static_cast<char>(0xC0 | (c >> 6));
        one += static_cast<char>(0x80 | (c & 0x3F));
        texts.push_back(one);
    }
    for (const auto& text : texts) EXPECT_EQ(FoldKey(text), os::FoldCase(text)) << text;
    // Names are compared in place: the answer must be the folded keys' equality, whatever
    // the lengths and wherever a character outside the quick range stands.
    texts.insert(texts.end(), {"id_контура", "ID_КОНТУР", "ID_КОНТУРАХ", "STRASSE", "strasse", "σας", "", "ОКС_ТОЧКИ"});
    // Every ordered pair, a text with itself included, must give SameName equal to comparing the
    // two folded keys.
    for (const auto& a : texts)
        for (const auto& b : texts) EXPECT_EQ(SameName(a, b), FoldKey(a) == FoldKey(b)) << a << " | " << b;
}

// Texts evaluated again and again are parsed once: the answers must still follow the variables
// and tables they name at the time of each evaluation.
TEST_F(TExpressions, RepeatedTextsFollowTheirNames)
{
    // The same text n + 1 is evaluated before and after n changes, so an answer kept from its
    // first evaluation would fail.
    Do("Dim n As Integer");
    Do("n = 1");
    EXPECT_EQ(Eval("n + 1"), "2");
    Do("n = 5");
    EXPECT_EQ(Eval("n + 1"), "6");
    Do("Create Table t (a Integer) File \"" + Path("t.tab") + "\"");
    Do("Insert Into t (a) Values (7)");
    Do("Insert Into t (a) Values (8)");
    Do("Fetch First From t");
    EXPECT_EQ(Eval("t.a"), "7");
    Do("Fetch Next From t");
    EXPECT_EQ(Eval("t.a"), "8");
    // Once the table is dropped the same text must fail, and once it is recreated with a in second
    // place it must read the new column.
    Do("Drop Table t");
    EXPECT_THAT(EvalError("t.a"), StartsWith("Таблица t не открыта"));
    Do("Create Table t (b Char(5), a Char(5)) File \"" + Path("t.tab") + "\"");
    Do("Insert Into t (b, a) Values (\"x\", \"y\")");
    Do("Fetch First From t");
    EXPECT_EQ(Eval("t.a"), "y");
    EXPECT_EQ(Eval("t.A"), "y");   // a column whatever the case of its name
    // More texts than are kept parsed, each seen twice: every one answers its own value.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 6000; ++i) ASSERT_EQ(Eval(std::to_string(i) + " + 1"), std::to_string(i + 1));
    // A text with a syntax error must be refused on its second evaluation as on its first.
    for (int time = 0; time < 2; ++time)   // a faulty text is refused every time
        EXPECT_THAT(EvalError("1 +"), HasSubstr("Ошибка синтаксиса")) << time;
}

} // namespace
} // namespace vardel::mapengine::test
