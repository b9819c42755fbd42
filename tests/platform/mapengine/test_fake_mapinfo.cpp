/*
 * Checks TFakeMapInfo: fixed answers, regex answers with capture substitution, regex failures, and
 * the Strict switch that turns an unanswered expression into an error. It also checks the ordered
 * record of every call with its kind, and cursors over rows supplied by SetRows.
 */
#include "EngineFixture.h"
#include "FakeMapInfo.h"

#include "platform/os/Error.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

using mapengine::test::ErrorOf;
using testing::HasSubstr;

TEST(FakeMapInfo, RecordsAnswersAndFails)
{
    TFakeMapInfo mi;
    mi.Answer("NumTables()", "2");
    // $1 is replaced by the first capture group, so TableInfo(2,1) answers t2.
    mi.AnswerPattern(R"(TableInfo\((\d+),1\))", "t$1");
    mi.FailPattern(R"(Drop Table .*)", "Нельзя");
    mi.Do("Set ProgressBars Off");
    EXPECT_EQ(mi.Eval("NumTables()"), "2");
    EXPECT_EQ(mi.Eval("TableInfo(2,1)"), "t2");
    // Without Strict an unanswered expression yields an empty string.
    EXPECT_EQ(mi.Eval("Timer()"), "");
    EXPECT_THAT(ErrorOf([&] { mi.Do("Drop Table x"); }), HasSubstr("Нельзя"));
    mi.Strict = true;
    EXPECT_THAT(ErrorOf([&] { mi.Eval("Timer()"); }), HasSubstr("Нет ответа для выражения: Timer()"));
    // Every call is recorded in order, the failed Drop Table and both Timer() calls included.
    EXPECT_EQ(mi.Texts(), (std::vector<std::string> {"Set ProgressBars Off", "NumTables()", "TableInfo(2,1)", "Timer()",
                                                      "Drop Table x", "Timer()"}));
    EXPECT_TRUE(mi.Calls[1].IsEval);
    EXPECT_FALSE(mi.Calls[0].IsEval);
}

TEST(FakeMapInfo, CursorsOverGivenRows)
{
    TFakeMapInfo mi;
    mi.SetRows("q_bld_pnt", {"Номер_точки", "Mt"}, {{"1", "0.1"}, {"2", "0.2"}});
    std::string seen;
    for (mi.Do("Fetch First From q_bld_pnt"); mi.Eval("EOT(q_bld_pnt)") == "F"; mi.Do("Fetch Next From q_bld_pnt"))
        seen += mi.Eval("q_bld_pnt.Номер_точки") + "/" + mi.Eval("q_bld_pnt.Col2") + ";";
    EXPECT_EQ(seen, "1/0.1;2/0.2;");
    EXPECT_EQ(mi.Eval("TableInfo(q_bld_pnt, 8)"), "2");
    // past the end there is no current row
    EXPECT_THAT(ErrorOf([&] { mi.Eval("q_bld_pnt.Mt"); }), HasSubstr("Нет текущей записи в таблице q_bld_pnt"));
    EXPECT_THAT(ErrorOf([&] { mi.Do("Fetch Rec 3 From q_bld_pnt"); }), HasSubstr("Неверный номер записи 3"));
}

} // namespace
} // namespace vardel::test
