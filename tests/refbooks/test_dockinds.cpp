// Document kinds: the groups and kinds of both versions of the kind tables, the version a card
// opens with, the group it shows for a kind, when a document may be saved, and the two-step
// choice of the stock documents.
#include "RefFixture.h"
#include "TestSupport.h"

#include "refbooks/u_dockinds.h"
#include "refbooks/u_listfilter.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

using namespace refbooks;

std::vector<std::string> Codes(const std::vector<TDocKind>& kinds)
{
    std::vector<std::string> codes;
    for (const auto& kind : kinds) codes.push_back(kind.Code);
    return codes;
}

using TDocKindsTest = TRefFixture;

TEST_F(TDocKindsTest, GroupsAndKindsOfBothVersions)
{
    struct TCase {
        int Version;
        std::string Group; // "" lists the groups
        std::vector<std::string> Codes;
    };
    const TCase cases[] = {
        {0, "", {"008001000000", "558000000000"}},
        {2, "", {"008001000000", "558000000000", "555000000000"}},
        {1, "", {"008001000000", "558000000000", "555000000000"}},
        // the kinds of a group by its Grp, whatever the program bits say
        {0, "0100", {"008001001000", "008001002000"}},
        {0, "0700", {"558203000000", "558101000000", "558101001000"}},
        {2, "0700", {"558203000000", "558401000000"}},
        {2, "0900", {}},
        {0, "0900", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Version) + " " + c.Group);
        const std::string table = DocKindTable(c.Version);
        EXPECT_EQ(Codes(c.Group.empty() ? DocGroups(*RefDb, table) : DocKinds(*RefDb, table, c.Group)), c.Codes);
    }
}

TEST_F(TDocKindsTest, TheVersionTableAndTheItemACardOpensWith)
{
    EXPECT_STREQ(DocKindTable(0), "dAllDocuments");
    EXPECT_STREQ(DocKindTable(1), "dAllDocuments_05");
    EXPECT_STREQ(DocKindTable(2), "dAllDocuments_05");
    EXPECT_ERROR(DocKindTable(3), "Нет версии справочника документов с номером 3.");
    EXPECT_ERROR(DocGroups(*RefDb, "dAllDocuments; Drop Table TP"),
                 "Недопустимое имя справочника видов документов: \"dAllDocuments; Drop Table TP\".");
    EXPECT_EQ(kDocKindVersions[0].Caption, std::string("Версия 02 (Межевой план xml-06, Технический план xml-03)"));
    EXPECT_EQ(kDocKindVersions[1].Caption, std::string("Версия 03 (Карта-план xml-05)"));
    EXPECT_EQ(kDocKindVersions[2].Caption, std::string("Версия 05 (Межевой план xml-09, Технический план xml-06)"));
    const std::pair<int, int> masks[] = {{4, 1}, {1, 2}, {2, 2}, {6, 2}, {0, 2}};
    for (const auto& [mask, item] : masks) EXPECT_EQ(InitialDocVersion(mask), item) << mask;
}

TEST_F(TDocKindsTest, TheGroupOfAKindByTheVersionRule)
{
    struct TCase {
        int Version;
        std::string Code;
        std::string DefaultGroup;
        std::string Group;
    };
    const TCase cases[] = {
        {0, "558101001000", "0100", "0700"}, // Grp 0702 → 0700
        {0, "008001002000", "0700", "0100"},  {2, "558401000000", "0100", "0700"},
        {2, "558101001000", "0100", "0100"}, // a kind version 05 does not know
        {0, "5581010010", "0700", "0700"}, // not a complete code
        {0, "5581010010001", "0100", "0100"}, {2, "", "0100", "0100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocGroupOfKind(*RefDb, DocKindTable(c.Version), c.Code, c.DefaultGroup), c.Group)
            << c.Version << " " << c.Code;
}

TEST(TDocumentRules, ADocumentIsSavedWithACompleteKindAndANumber)
{
    struct TCase {
        std::string Kind;
        std::string Number;
        bool Saved;
    };
    const TCase cases[] = {
        {"558203000000", "RU-1", true}, {"55820300000", "RU-1", false}, {"5582030000000", "RU-1", false},
        {"558203000000", "", false},    {"558203000000", "  ", false},  {"", "RU-1", false},
        {"558203000000", "0", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanSaveDocument(c.Kind, c.Number), c.Saved) << "'" << c.Kind << "' '" << c.Number << "'";
        EXPECT_EQ(IsCompleteKindCode(c.Kind), c.Kind.size() == 12) << c.Kind;
    }
}

TEST_F(TDocKindsTest, StockDocumentsChooseAGroupThenAKind)
{
    // groups: codes ending in six zeros whose fifth and sixth characters are not "00", bit 2 set
    EXPECT_EQ(Codes(StockDocGroups(*RefDb)),
              (std::vector<std::string> {"008001000000", "558101000000", "558203000000"}));
    struct TCase {
        std::string Group;
        std::vector<std::string> Kinds; // ordered by name; the group's own row is among them
    };
    const TCase cases[] = {
        {"008001000000", {"008001000000", "008001001000"}}, // the seaman's passport is not offered (Prg 1)
        {"558101000000", {"558101001000", "558101000000"}},
        {"558203000000", {"558203000000"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Codes(StockDocKinds(*RefDb, c.Group)), c.Kinds) << c.Group;
    EXPECT_EQ(StockDocGroupOf("008001001000"), "008001000000");
    EXPECT_EQ(StockDocGroupOf(""), "");
    EXPECT_EQ(StockDocKindToStore("558203000000", ""), "558203000000");
    EXPECT_EQ(StockDocKindToStore("558101000000", "558101001000"), "558101001000");
}

TEST(TListFilter, TypedTextIsLookedForAsTyped)
{
    struct TCase {
        std::string Text;
        std::string Pattern;
    };
    const TCase cases[] = {
        {"акт", "%акт%"},
        {"100%", "%100\\%%"},
        {"План_", "%План\\_%"},
        {"a\\b", "%a\\\\b%"},
        {"О'Нил \"x\"", "%О'Нил \"x\"%"},
    };
    for (const auto& c : cases) EXPECT_EQ(ContainsPattern(c.Text), c.Pattern) << c.Text;
    EXPECT_EQ(PrefixPattern("0_"), "0\\_%");
}

} // namespace
} // namespace vardel::test
