// The table of kinds of registry document: one row per code, found by the code ExtractCode gives.
#include "import/u_extract.h"
#include "import/u_extractformat.h"
#include "platform/os/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace vardel {
namespace {

using ::testing::HasSubstr;

// Each code's row must carry the code, name, family and schema listed below. It must be reached
// the same way by enum and by int, and its label must be the fixed prefix plus the name.
TEST(ExtractFormats, EveryCodeHasItsRowWithItsFamilyAndName)
{
    using enum TExtractFamily;
    using enum TSchemaFamily;
    const struct {
        int Code;
        const char* Name;
        TExtractFamily Family;
        TSchemaFamily Schema;
    } cases[] = {
        {1, "Выписка", efOld, sfU},
        {2, "Выписка", efOld, sfC},
        {101, "План территории", efOld, sfU},
        {102, "План территории", efOld, sfC},
        {201, "Выписка", efOld, sfC},
        {202, "Паспорт", efOld, sfC},
        {301, "Схема ЗУ на КПТ", efOld, sfU},
        {401, "Выписка", efUnifiedLand, sfE},
        {501, "Выписка ЕГРН", efUnifiedLand, sfE},
        {601, "План территории", efUnifiedLand, sfE},
        {701, "Выписка ЕГРН", efUnified, sfE},
        {1001, "КВ о зонах", efOld, sfC},
        {1101, "Выписка ЕГРН о зонах", efOld, sfE},
        {1201, "КВ о границах", efOld, sfC},
        {1301, "Выписка ЕГРН о границах", efOld, sfE},
    };
    // The cases must cover kExtractCodes exactly, so adding a code without a case here fails.
    ASSERT_EQ(std::size(cases), kExtractCodes.size());
    std::set<const TExtractFormat*> rows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        const auto code = ExtractCodeOf(c.Code);
        ASSERT_TRUE(code);
        const TExtractFormat& format = ExtractFormat(*code);
        rows.insert(&format);
        EXPECT_EQ(static_cast<int>(format.Code), c.Code);
        // The int overload must return the very row the enum overload gives, not another object.
        EXPECT_EQ(&ExtractFormat(c.Code), &format);
        EXPECT_STREQ(ExtractName(*code), c.Name);
        EXPECT_EQ(KindLabel(c.Code), std::string("Тип файла:  ") + c.Name);
        EXPECT_EQ(format.Family, c.Family);
        EXPECT_EQ(format.Schema, c.Schema);
        // "Unified" is the register's records of every kind; "unified land" those with land parcels.
        EXPECT_EQ(format.Unified(), c.Family != efOld);
        EXPECT_EQ(format.UnifiedLand(), c.Family == efUnifiedLand);
    }
    // The row addresses are distinct: no two codes share a row.
    EXPECT_EQ(rows.size(), kExtractCodes.size());
}

TEST(ExtractFormats, ACodeWithoutARowIsToldApart)
{
    // These neighbours of the codes, the round hundreds among them, have no row and no label.
    for (const int code : {-1, 0, 3, 100, 103, 200, 300, 302, 400, 500, 600, 700, 1000, 1100, 1200, 1300}) {
        EXPECT_EQ(ExtractCodeOf(code), std::nullopt) << code;
        EXPECT_EQ(KindLabel(code), "") << code;
    }
    // ExtractFormat(int) throws TError for a code without a row. The message names the code and
    // lists every valid code in order.
    try {
        ExtractFormat(700);
        FAIL() << "a code without a row was taken";
    } catch (const TError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Неизвестный вид документа (код 700)"));
        EXPECT_THAT(e.what(), HasSubstr("1, 2, 101, 102, 201, 202, 301, 401, 501, 601, 701, 1001, 1101, 1201, 1301."));
    }
}

} // namespace
} // namespace vardel
