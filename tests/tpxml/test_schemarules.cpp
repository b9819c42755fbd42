// The rules the export checks values by, against the published schema they mirror: what a rule
// passes the schema takes, and what a rule refuses is refused before the validator sees it.
#include "tpxml/u_schemarules.h"

#include "platform/os/Regex.h"
#include "platform/os/TempFolder.h"
#include "platform/xml/Document.h"
#include "platform/xml/Schema.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace vardel::tpxml {
namespace {

namespace fs = std::filesystem;

bool Passes(const TSchemaRule& rule, std::string_view value)
{
    // A value passes when the rule's pattern yields a non-empty match on it. An empty value can
    // have no such match, so the empty strings in the Fail lists are refused whatever the pattern.
    return os::TRegex(rule.Pattern).HasNonEmptyMatch(value);
}

// One rule with the values it must take and those it must refuse. Rule is a reference to the
// library's rule object, so the table holds no copy of the pattern.
struct TRuleCase {
    const TSchemaRule& Rule;
    std::vector<std::string> Pass;
    std::vector<std::string> Fail;
    // The rule mirrors a named type of P_AllSimpleType_v03.xsd, against which every passing value
    // is validated (the other rules mirror types the schema declares in place).
    bool NamedType = true;
};

const std::vector<TRuleCase>& RuleCases()
{
    // The table is built on the first call and shared by both test groups below. Some rows show
    // how neighbouring rules differ. kCadastralBlockNull takes "0:0:0", which kCadastralBlock
    // refuses. kPositiveDecimal1 wants exactly one decimal and a value above zero, so "12" and
    // "0.0" fail. kDecimal1 takes "-0.3" but not "+1.2".
    static const std::vector<TRuleCase> cases = {
        {kCadastralBlock,
         {"77:01:0001001", "77:01:000100"},
         {"0:0:0", "77:1:0001001", "77:01:00010011", "77:01:0001001:5", ""}},
        {kCadastralBlockNull, {"77:01:0001001", "0:0:0"}, {"0:0:1", "7:01:0001001", " 77:01:0001001"}},
        {kCadastralNumber,
         {"77:01:0001001:15", "77:01:000100:1"},
         {"0:0:0:15", "77:01:0001001", "77:01:0001001:", "77:01:0001001:1a"}},
        {kCadastralNumberNull, {"77:01:0001001:15", "0:0:0:7"}, {"0:0:0:", "0:0:1:7", "77:01:0001001"}},
        {kCadastralRegion, {"7", "77"}, {"777", "", "7a"}},
        {kNumberRecord, {"1", "12", "0012", "1234567890"}, {"0", "12345678901", "-1", "1.0"}},
        {kPositiveDecimal1, {"0.1", "12.3", "100.0"}, {"0.0", "12", "12.35", "-1.5", ".5"}},
        {kDecimal1, {"0.0", "1.2", "-0.3"}, {"1", "1.25", "+1.2"}},
        {kDepthHeight, {"12", "12.5", "-3.0"}, {"12.55", "1e3", "12."}},
        {kYear, {"2026", "1900"}, {"26", "20260", "2026г"}},
        {kDegreeReadiness, {"1", "45", "99"}, {"0", "100", "05", "50.5"}},
        {kPartParameterType, {"01", "05", "06"}, {"02", "5", "005"}, false},
        {kCompositeObjectType, {"002001002000", "002001004000"}, {"002001005000", "2001002000"}, false},
        {kPlanScale, {"100", "2000"}, {"1:100", "", "100.0"}, false},
        {kFias,
         {"0c5b2444-70a0-4932-980c-b4dc0d3f02b5", "0C5B2444-70A0-4932-980C-B4DC0D3F02B5"},
         {"0c5b2444-70a0-4932-980c-b4dc0d3f02b", "0c5b2444_70a0_4932_980c_b4dc0d3f02b5",
          "g0c5b244-70a0-4932-980c-b4dc0d3f02b5"}},
        {kPostalCode, {"107014"}, {"10701", "1070144", "10701а"}},
        {kName, {"ООО \"Кадастровое бюро\"", "Ассоциация «СРО» №1"}, {"Бюро\tКадастр", "Бюро  Кадастр", "Бюро <1>"}},
        {kEmail,
         {"sokolova@kadastr-moskva.ru", "a_b.c@mail.example.com"},
         {"sokolova@ru", "s@kadastr.ru", "соколова@kadastr.ru"}},
        {kSnils, {"12345678964"}, {"123-456-789 64", "1234567896"}},
        {kLegalInn, {"7701123451"}, {"770112345", "770112345112"}},
        {kOgrn, {"1027700012340", "5027700012340"}, {"3027700012340", "102770001234"}},
        {kOgrnip, {"304770001234567"}, {"104770001234567", "30477000123456"}},
        {kCsCode, {"77.1", "50.2"}, {"77.12", "77", "7.1", "77.", "77,1", "177.1"}},
    };
    return cases;
}

TEST(SchemaRules, EachRulePassesAndRefusesWhatItShould)
{
    // Each value is checked on its own. The message names the schema type and the value, so the
    // failing case can be found inside the loop.
    for (const TRuleCase& c : RuleCases()) {
        for (const std::string& value : c.Pass)
            EXPECT_TRUE(Passes(c.Rule, value)) << c.Rule.SchemaType << ": " << value;
        for (const std::string& value : c.Fail)
            EXPECT_FALSE(Passes(c.Rule, value)) << c.Rule.SchemaType << ": " << value;
    }
}

// A schema of one element per named type of the simple types file, to validate single values.
class SchemaTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared simple-types schema must be present before its path is used below.
        VARDEL_REQUIRE_SHARED("schemas/TP_v07/P_AllSimpleType_v03.xsd");
        // The schema is written to a temporary folder, so the include needs the absolute path of
        // the shared file.
        const fs::path types = fs::absolute(test::SharedDir() / "schemas/TP_v07/P_AllSimpleType_v03.xsd");
        std::string xsd = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" elementFormDefault=\"qualified\">\n"
                          "<xs:include schemaLocation=\"" +
                          types.string() + "\"/>\n";
        // These four types have no rule in RuleCases. They back the point scans tested in
        // PointScansPassWhatTheSchemaTakes, so their elements are added by hand.
        for (const char* type : {"p22", "d38_2", "dPos20_2", "d20_2"})
            xsd += std::string("<xs:element name=\"") + type + "\" type=\"" + type + "\"/>\n";
        // Only named types get an element, named after the type itself. Rules marked NamedType
        // false mirror types the schema declares in place, which the included file cannot supply.
        for (const TRuleCase& c : RuleCases())
            if (c.NamedType)
                xsd += "<xs:element name=\"" + std::string(c.Rule.SchemaType) + "\" type=\"" +
                       std::string(c.Rule.SchemaType) + "\"/>\n";
        xsd += "</xs:schema>\n";
        schemaFile_ = folder_.Path() / "values.xsd";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before Valid compiles it.
        std::ofstream(schemaFile_) << xsd;
    }

    // The schema's errors for `value` as the content of an element of `type`.
    bool Valid(std::string_view type, const std::string& value)
    {
        xml::TDocument document;
        // The root element is named after the type, which the generated schema declares as an
        // element of that same type. A name that does not parse as XML yields false instead of a
        // null node.
        xml::TNode root = document.LoadXml("<" + std::string(type) + "/>") ? document.Root() : xml::TNode();
        if (!root) return false;
        root.SetText(value);
        // The value counts as valid only when validation reports no error at all.
        return xml::CompiledSchema(schemaFile_)->Validate(document).empty();
    }

    // folder_ is declared before schemaFile_, and SetUp builds the schema path inside it.
    os::TTempFolder folder_ {"schemarules"};
    fs::path schemaFile_;
};

TEST_F(SchemaTypes, WhatARulePassesTheSchemaTakes)
{
    for (const TRuleCase& c : RuleCases()) {
        // Rules over in-place types have no element in the generated schema, so only their own
        // patterns are tested, in the test above.
        if (!c.NamedType) continue;
        for (const std::string& value : c.Pass)
            EXPECT_TRUE(Valid(c.Rule.SchemaType, value)) << c.Rule.SchemaType << ": " << value;
    }
}

TEST_F(SchemaTypes, TheCoordinateSystemCodeIsTheSchemasOwn)
{
    // The schema's pattern alone would take a two-digit zone; its length of four characters does not.
    for (const char* code : {"77.12", "77", "7.1", "77,1"}) {
        // Each of these codes is refused by both the schema and the rule. The comment above
        // explains why the schema refuses a two-digit zone.
        EXPECT_FALSE(Valid("sSk_Code", code)) << code;
        EXPECT_FALSE(Passes(kCsCode, code)) << code;
    }
    // The single accepted form is two digits, a dot and one digit.
    EXPECT_TRUE(Valid("sSk_Code", "77.1"));
}

TEST_F(SchemaTypes, PointScansPassWhatTheSchemaTakes)
{
    const struct {
        const char* Type;
        // A plain function pointer, so that the library scans IsPositiveInteger22, IsRadius,
        // IsDistance and HasHundredths fit one table.
        bool (*Scan)(std::string_view);
        std::vector<std::string> Pass;
        std::vector<std::string> Fail;
    } cases[] = {
        {"p22",
         IsPositiveInteger22,
         {"1", "1234567890123456789012"},
         {"0", "01", "12345678901234567890123", "1.0", ""}},
        {"d38_2", IsRadius, {"2", "2.5", "2.55"}, {"2.555", "-2", "2,5", ""}},
        {"dPos20_2", IsDistance, {"2.35", "0.01"}, {"2.3", "2", "2.355", "-1.00", ""}},
        {"d20_2", HasHundredths, {"0.05", "1.20"}, {"0.5", "1", ".05", ""}},
    };
    // An example from d20_2: exactly two decimals after a digit. "0.05" passes, while "0.5", "1"
    // and ".05" fail.
    for (const auto& c : cases) {
        for (const std::string& value : c.Pass) {
            EXPECT_TRUE(c.Scan(value)) << c.Type << ": " << value;
            // A value a scan passes must also be valid against the schema. This catches a scan
            // looser than the type it mirrors.
            EXPECT_TRUE(Valid(c.Type, value)) << c.Type << ": " << value;
        }
        // Refused values are checked against the scan only, not the schema.
        for (const std::string& value : c.Fail) EXPECT_FALSE(c.Scan(value)) << c.Type << ": " << value;
    }
}

} // namespace
} // namespace vardel::tpxml
