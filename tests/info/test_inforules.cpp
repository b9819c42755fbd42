// The rules of the general-information window that need no database: fixed lists, the region and
// contract rules, the symbols of geodetic points, the formulas and the stock-text placeholders.
#include "info/u_inforules.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

// Both lists are compared with their exact texts and order, as the window offers them.
TEST(InfoRules, FixedListsHoldTheSystemsItemsInOrder)
{
    EXPECT_EQ(WorkKinds(),
              (std::vector<std::string> {"Создание объекта недвижимости", "Образование объекта недвижимости",
                                         "Образование части объекта недвижимости", "Изменение объекта недвижимости",
                                         "Изменение части объекта недвижимости"}));
    EXPECT_EQ(ContractKinds(), (std::vector<std::string> {"Договор", "Контракт"}));
}

// An empty stored kind is shown as the first of ContractKinds. Any other text, even one that is
// not in the list such as "Договор подряда", is kept unchanged.
TEST(InfoRules, AnEmptyContractKindBecomesTheFirstOneAndAnyOtherIsKept)
{
    const struct {
        const char* Stored;
        const char* Shown;
    } cases[] = {
        {"", "Договор"}, {"Договор", "Договор"}, {"Контракт", "Контракт"}, {"Договор подряда", "Договор подряда"}};
    for (const auto& c : cases) EXPECT_EQ(ContractRule(c.Stored), c.Shown) << c.Stored;
}

// RegionRule looks the stored code up in the used region IDs. If found, that index and code are
// chosen. An empty or unused code falls back to index 0 and the first ID. With no IDs at all, the
// index is -1 and the code is empty.
TEST(InfoRules, RegionRuleKeepsAUsedRegionAndOtherwiseTakesTheFirst)
{
    const std::vector<std::string> used {"50", "77", "78"};
    const struct {
        std::vector<std::string> Ids;
        const char* Stored;
        int Index;
        const char* Code;
    } cases[] = {
        {used, "77", 1, "77"}, {used, "78", 2, "78"}, {used, "", 0, "50"}, // nothing stored
        {used, "01", 0, "50"}, // a region not in use
        {{}, "77", -1, ""}, // no region used at all: nothing chosen, nothing stored
    };
    for (const auto& c : cases) {
        const TRegionChoice choice = RegionRule(c.Ids, c.Stored);
        EXPECT_EQ(choice.Index, c.Index) << c.Stored;
        EXPECT_EQ(choice.Code, c.Code) << c.Stored;
    }
}

// Types 0 to 5 map to fixed symbol clauses, with 0 and 5 sharing one. Any other type, including 6
// and negatives, gives an empty string. The double blanks inside types 3 and 4 are part of the
// expected text.
TEST(InfoRules, EachKindOfGeodeticPointHasItsSymbol)
{
    const struct {
        int Type;
        const char* Symbol;
    } cases[] = {
        {0, "Symbol(33, 0, 14, \"ZEvizoridi\", 0, 0)"},
        {1, "Symbol(34, 0, 14, \"ZEvizoridi\", 0, 0)"},
        {2, "Symbol(36, 0, 14, \"ZEvizoridi\", 0, 0)"},
        {3, "Symbol(41, 0,  6, \"MapInfo Cartographic\", 0, 0)"},
        {4, "Symbol(40, 0,  9)"},
        {5, "Symbol(33, 0, 14, \"ZEvizoridi\", 0, 0)"},
        {6, ""},
        {-1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GeoPointSymbol(c.Type), c.Symbol) << c.Type;
}

// The twelve captions are checked by their 1-based place in the window. kPointFormulaCount splits
// them into the first seven and the remaining five.
TEST(InfoRules, TheFormulaWindowOffersTwelveCaptionsInTwoGroups)
{
    const struct {
        int Number; // as the window lists them, from 1
        const char* Caption;
    } cases[] = {
        {1, "Mt = √(m_0²+m_1²)"},
        {2, "Mt = √(m_н²+m_п²+m_к²)"},
        {3, "Mt = √(m_т²+m_пр²)"},
        {4, "m_1 = (m_β/ρ*sinγ)√(d_1²+d_2²)"},
        {5, "m_1 = (m_β/ρ*sin(γ+δ)√((d_1*d_1/a)²+(d_2*d_3/b)²)"},
        {6, "m_1 = √(m_d²+m_β²*d²/ρ²)"},
        {7, "Mt = √(m_s²+m_g²)"},
        {8, "m_p = m_s√(a²+b²)"},
        {9, "m_p = (m_s/2)√(a²+h²)"},
        {10, "m_p_эт = √Σᵢ₌₁ⁿ m_f²"},
        {11, "m_p = √Σᵢ₌₁ᶜ m_p_эт²"},
        {12, "m_p = 0.35m_t*√Σᵢ₌₁ⁿ((yᵢ₊₁-yᵢ₋₁)² + (xᵢ₊₁-xᵢ₋₁)²)"},
    };
    // Asserting the size first keeps the indexing by Number - 1 below within range.
    ASSERT_EQ(ErrorFormulas().size(), std::size(cases));
    for (const auto& c : cases) EXPECT_EQ(ErrorFormulas()[static_cast<size_t>(c.Number - 1)], c.Caption) << c.Number;
    EXPECT_EQ(kPointFormulaCount, 7); // the first group ends with the last "Mt" formula
}

// JoinFormulas takes zero-based indexes and emits the captions in list order, whatever order they
// were ticked in. Captions are separated by ",\r\n", and nothing ticked gives an empty string. For
// {7, 0}, caption 0 comes first, then caption 7.
TEST(InfoRules, TickedFormulasAreJoinedInTheirListOrder)
{
    const struct {
        std::vector<int> Ticked;
        const char* Text;
    } cases[] = {
        {{}, ""},
        {{0}, "Mt = √(m_0²+m_1²)"},
        {{0, 7}, "Mt = √(m_0²+m_1²),\r\nm_p = m_s√(a²+b²)"},
        {{7, 0}, "Mt = √(m_0²+m_1²),\r\nm_p = m_s√(a²+b²)"}, // the order of the list, not of the ticks
        {{10, 9}, "m_p_эт = √Σᵢ₌₁ⁿ m_f²,\r\nm_p = √Σᵢ₌₁ᶜ m_p_эт²"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinFormulas(c.Ticked), c.Text);
}

// Only %oks_type is replaced at every occurrence; each other placeholder only at its first.
// %oks_cads joins the previous numbers with ", ". %oks_param becomes a line of underscores.
// "%oks_cad из %oks_cads" shows the shorter name is not matched inside the longer one.
TEST(InfoRules, StockTextPlaceholdersAreReplacedInTheirOrder)
{
    TCauseValues v;
    v.PlanKind = "здания";
    v.ObjectCount = 2;
    v.Address = "г. Москва, ул. Ленина, д. 5";
    v.Method = "Раздел";
    v.PrevNumbers = {"77:01:0001001:11", "77:01:0001001:12"};
    v.CadastralNumber = "77:01:0001001:1001";
    v.PartNumber = "чзу1";
    v.PremisesCount = 3;
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"Подготовка технического плана %oks_type", "Подготовка технического плана здания"},
        {"%oks_type и %oks_type", "здания и здания"}, // every occurrence
        {"%oks_count объекта", "2 объекта"},
        {"%oks_count и %oks_count", "2 и %oks_count"}, // the others only at their first occurrence
        {"по адресу: %oks_addr", "по адресу: г. Москва, ул. Ленина, д. 5"},
        {"способом %oks_build", "способом Раздел"},
        {"из %oks_cads", "из 77:01:0001001:11, 77:01:0001001:12"},
        {"%oks_cad", "77:01:0001001:1001"},
        {"%oks_cad из %oks_cads", "77:01:0001001:1001 из 77:01:0001001:11, 77:01:0001001:12"},
        {"часть %prt_cad", "часть чзу1"},
        {"%flt_count помещений", "3 помещений"},
        {"площадью %oks_param кв. м", "площадью ______________ кв. м"},
        {"%OKS_TYPE", "%OKS_TYPE"}, // case matters
        {"без подстановок", "без подстановок"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandCauseTemplate(c.Text, v), c.Expected) << c.Text;
}

// Empty lists and an unset part give empty text, while counts give "0". An address left unset
// keeps its placeholder as written.
TEST(InfoRules, PlaceholdersOfAnObjectWithoutDataBecomeEmptyAndAnUnknownAddressStays)
{
    TCauseValues v; // no previous numbers, no part, no premises, the address not composed
    v.Address.reset();
    // Counts print as 0 rather than vanishing, unlike the text placeholders beside them.
    EXPECT_EQ(ExpandCauseTemplate("[%oks_cads][%oks_cad][%prt_cad][%flt_count][%oks_count]", v), "[][][][0][0]");
    EXPECT_EQ(ExpandCauseTemplate("по адресу %oks_addr", v), "по адресу %oks_addr");
    v.PrevNumbers = {"A", "B"};
    EXPECT_EQ(ExpandCauseTemplate("%oks_cads.", v), "A, B."); // one comma and blank between, none after
}

} // namespace
} // namespace vardel::test
