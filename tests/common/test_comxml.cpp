/*
 * Exercises the XML helpers: newline escaping between text and XML, the reflow of validator
 * reasons into 80-character lines, the capped report built from those reasons, XPath selection
 * with attribute reads on a loaded document, and schema validation that reports through a headless
 * UI. The pure functions are checked with tables of cases. The validation tests run in a fixture
 * whose THeadlessUi stays installed for the whole test, so every message shown is captured in
 * order and can be inspected afterwards.
 */
#include "TestSupport.h"

#include "common/u_comxml.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Schema.h"

#include <gtest/gtest.h>

#include <regex>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

// Paths are relative; every file access below joins them to test::SharedDir().
const fs::path kTpSchema = "schemas/TP_v07/TP_v07.xsd";
const fs::path kActSchema = "schemas/InspectionAct_v01/InspectionAct/InspectionAct_v01.xsd";
const fs::path kKptSchema = "schemas/KPT_v10/KPT/KPT_v10.xsd";
const fs::path kKptSample = "samples/extracts/kpt10_21_02_010108.xml";
// Default namespace written into the act document and passed as the expected namespace to
// SchemaErrors and Validate.
const char* kActNamespace = "urn://x-artefacts-rosreestr-ru/incoming/inspection/1.0.1";

// Keeps empty pieces, so n separators always give n+1 parts: Split("a\r\n", "\r\n") is {"a", ""}.
// The tests rely on that trailing empty piece to see a closing line break.
std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    // The search resumes past the whole separator, so matches never overlap: six characters
    // "\r\n\r\n\r\n" hold one "\r\n\r\n", not two.
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// Occurrences as pieces minus one: Count("x,y,z", ",") is 2.
size_t Count(const std::string& text, const std::string& what) { return Split(text, what).size() - 1; }

} // namespace

// The cases show each CR becoming the two characters backslash and n while LF passes unchanged, so
// "a\r\nb" maps to a, backslash-n, LF, b. XmlToStr must turn each backslash-n back into CR for the
// round trip to hold.
TEST(ComXml, StrToXmlAndBack)
{
    struct {
        std::string text, xml;
    } const cases[] = {
        {"a\r\nb", "a\\n\nb"},
        {"", ""},
        {"\r\r", "\\n\\n"},
        {"Дом\rкв. 5\n", "Дом\\nкв. 5\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TXml::StrToXml(c.text), c.xml);
        EXPECT_EQ(TXml::XmlToStr(c.xml), c.text);
    }
    // A lone backslash at the end has nothing to pair with and is kept as it is.
    EXPECT_EQ(TXml::XmlToStr("a\\"), "a\\");
}

TEST(ComXml, ReasonsAreReflowedAtEightyCharacters)
{
    struct {
        std::string reason;
        // Lengths of the Split pieces: a trailing 0 shows a break inserted at the very end, as for
        // exactly 80 characters, while 79 needs none.
        std::vector<size_t> lines;  // characters per line after reflow
    } const cases[] = {
        {std::string(200, 'x'), {80, 80, 40}},
        {std::string(80, 'x'), {80, 0}},
        {std::string(79, 'x'), {79}},
        // The reason's own carriage return restarts the count; its line feed is counted.
        {std::string(50, 'x') + "\r\n" + std::string(100, 'y'), {50, 79, 21}},
    };
    for (const auto& c : cases) {
        // The reason's own CR LF is also a split point, which is why the fourth case shows a
        // 79-character middle piece.
        const std::vector<std::string> lines = Split(ReflowReason(c.reason), "\r\n");
        ASSERT_EQ(lines.size(), c.lines.size()) << c.reason;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), c.lines[i]) << c.reason << " line " << i;
    }
    // Characters, not bytes: 100 Cyrillic letters break after the 80th letter.
    std::string cyrillic;
    for (int i = 0; i < 100; ++i)
        cyrillic += "ж";
    const std::vector<std::string> lines = Split(ReflowReason(cyrillic), "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(os::CharCount(lines[0]), 80u);
    EXPECT_EQ(os::CharCount(lines[1]), 20u);
}

TEST(ComXml, ReportTakesFiveReasonsAndAtMostFourThousandCharacters)
{
    const std::vector<std::string> twelve(12, "причина");
    // Twelve reasons exceed five: a heading and a blank line come first, then only the first five,
    // each followed by a blank line.
    EXPECT_EQ(ValidationReport(twelve),
              "Первые 5 ошибок.\r\n\r\n" + std::string() +
                  "причина\r\n\r\nпричина\r\n\r\nпричина\r\n\r\nпричина\r\n\r\nпричина\r\n\r\n");
    // With two reasons there is no heading.
    EXPECT_EQ(ValidationReport({"a", "b"}), "a\r\n\r\nb\r\n\r\n");

    std::string longReason;
    for (int i = 0; i < 1500; ++i)
        longReason += "ш";
    // Five reasons of 1500 letters are too long together, so the report is cut to exactly 4000
    // characters, leaving just two double line breaks.
    const std::string report = ValidationReport(std::vector<std::string>(5, longReason));
    EXPECT_EQ(os::CharCount(report), 4000u);
    // Three reasons make more than 4000 characters: the fourth is never taken.
    EXPECT_EQ(Count(report, "\r\n\r\n"), 2u);
}

// Loading keeps the document node as the current node. SelectNodes returns the count found and
// makes that selection the target of NodeAttribute by index. A missing attribute reads as empty,
// while an index outside the selection in either direction raises an error naming the index and
// the count.
TEST(ComXml, DocumentObjectAndAttributes)
{
    os::TTempFolder dir;
    test::WriteText(
        dir.Path() / "doc.xml",
        R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml"><w:body>)"
        R"(<w:p w:rsidR="0001"><w:pPr><w:jc w:val="center"/></w:pPr></w:p><w:p/></w:body></w:wordDocument>)");
    TXml xml((dir.Path() / "doc.xml").string());
    ASSERT_NE(xml.Root(), nullptr);
    ASSERT_EQ(xml.CurrentNode().size(), 1u);
    EXPECT_EQ(xml.CurrentNode()[0].Kind(), xml::TNodeKind::nkDocument);

    EXPECT_EQ(xml.SelectNodes("//w:p"), 2);
    EXPECT_EQ(xml.NodeAttribute(0, "w:rsidR"), "0001");
    EXPECT_EQ(xml.NodeAttribute(1, "w:rsidR"), "");
    EXPECT_ERROR(xml.NodeAttribute(2, "w:rsidR"), "Индекс узла вне допустимого диапазона: 2 (выбрано узлов: 2).");
    EXPECT_ERROR(xml.NodeAttribute(-1, "w:rsidR"), "Индекс узла вне допустимого диапазона: -1 (выбрано узлов: 2).");
    // A new selection replaces the old one, so index 0 now refers to the jc element.
    EXPECT_EQ(xml.SelectNodes("//w:jc"), 1);
    EXPECT_EQ(xml.NodeAttribute(0, "w:val"), "center");
    EXPECT_ERROR(xml.SelectNodes("//w:p["), "Ошибка в выражении XPath \"//w:p[\"");

    // A missing file, a malformed file and an empty path all leave an empty but usable document:
    // Root is set and selecting every element finds nothing.
    for (const char* file : {"missing.xml", "broken.xml", ""}) {
        test::WriteText(dir.Path() / "broken.xml", "<a><b></a>");
        // An empty name passes an empty path rather than the temp folder itself.
        TXml empty(file[0] ? (dir.Path() / file).string() : std::string());
        ASSERT_NE(empty.Root(), nullptr);
        EXPECT_EQ(empty.SelectNodes("//*"), 0) << file;
    }
}

// Validation against the published schema sets; TP_v07 is large and is compiled once here.
class ComXmlValidation : public ::testing::Test {
protected:
    // The existence check lets the suite start when the shared files are absent.
    static void SetUpTestSuite()
    {
        if (fs::exists(test::SharedDir() / kTpSchema))
            xml::CompiledSchema(test::SharedDir() / kTpSchema);
    }

    // Owner 42 is expected back as the Owner of the message shown on failure.
    bool Validate(const fs::path& file, const fs::path& schema, const std::string& ns = {})
    {
        return ValidateXml(42, file.string(), schema.string(), ns);
    }
    // at() throws when nothing was shown, so callers assert the message count first.
    const std::string& Message() const { return messages->Messages.at(0).Text; }

    // Declared before scope: members are built in order, so the UI exists when scope installs it
    // and is destroyed after scope ends.
    std::shared_ptr<ui::THeadlessUi> messages = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope{messages};
    os::TTempFolder dir;
};

TEST_F(ComXmlValidation, RealExtractIsValidWithoutMessage)
{
    VARDEL_REQUIRE_SHARED(kKptSample);
    EXPECT_TRUE(Validate(test::SharedDir() / kKptSample, test::SharedDir() / kKptSchema));
    EXPECT_TRUE(messages->Messages.empty());
}

// Twelve spoiled coordinates must produce one message whose reasons are capped at five and wrapped
// to 80 characters.
TEST_F(ComXmlValidation, TwelveErrorsReportTheFirstFive)
{
    VARDEL_REQUIRE_SHARED(kKptSample);
    std::string text = test::ReadText(test::SharedDir() / kKptSample);
    // Each pass rewrites only the first numeric X; once it reads "bad" it no longer matches, so
    // the next pass reaches the next one and twelve passes spoil twelve values.
    const std::regex x(R"( X="[0-9.]+")");
    for (int i = 0; i < 12; ++i)
        text = std::regex_replace(text, x, " X=\"bad\"", std::regex_constants::format_first_only);
    const fs::path file = dir.Path() / "Пакет" / "kpt.xml";
    test::WriteText(file, text);

    EXPECT_FALSE(Validate(file, test::SharedDir() / kKptSchema));
    ASSERT_EQ(messages->Messages.size(), 1u);
    EXPECT_EQ(messages->Messages[0].Caption, "Ошибка");
    EXPECT_EQ(messages->Messages[0].Owner, 42u);
    // The heading repeats the file path, Cyrillic folder name included, before the report.
    const std::string head = "Ошибка XML-файла:\r\n" + file.string() + "\r\n\r\nПервые 5 ошибок.\r\n\r\n";
    EXPECT_EQ(Message().substr(0, head.size()), head);
    EXPECT_EQ(Count(Message(), "'bad'"), 5u);
    for (const std::string& line : Split(Message(), "\r\n"))
        EXPECT_LE(os::CharCount(line), 80u) << line;
}

TEST_F(ComXmlValidation, ReasonOfTwoHundredCharactersTakesThreeLines)
{
    VARDEL_REQUIRE_SHARED(kTpSchema);
    // The validator's reason for an unknown root names the element: lengthen the name until the
    // reason is exactly 200 characters.
    const fs::path file = dir.Path() / "tp.xml";
    test::WriteText(file, "<R/>");
    // SchemaErrors returns reasons without showing anything. Since the reason names the element
    // once, each x added to the name adds one character: a 60-character probe gets 140 x's to make
    // 200.
    const std::vector<std::string> probe = SchemaErrors(file.string(), (test::SharedDir() / kTpSchema).string(), "");
    ASSERT_EQ(probe.size(), 1u);
    ASSERT_LT(probe[0].size(), 200u);
    test::WriteText(file, "<R" + std::string(200 - probe[0].size(), 'x') + "/>");

    EXPECT_FALSE(Validate(file, test::SharedDir() / kTpSchema));
    ASSERT_EQ(messages->Messages.size(), 1u);
    const std::vector<std::string> lines = Split(Message(), "\r\n");
    // Heading, path, empty line, then the reason on three lines and the closing empty line.
    ASSERT_EQ(lines.size(), 8u) << Message();
    EXPECT_EQ(lines[3].size(), 80u);
    EXPECT_EQ(lines[4].size(), 80u);
    EXPECT_EQ(lines[5].size(), 40u);
    // The lengthened name may be split across the wrapped lines, so the three lines are joined
    // before searching.
    EXPECT_NE((lines[3] + lines[4] + lines[5]).find("Rxxx"), std::string::npos);
}

TEST_F(ComXmlValidation, SchemaWithTargetNamespace)
{
    VARDEL_REQUIRE_SHARED(kActSchema);
    const fs::path file = dir.Path() / "act.xml";
    test::WriteText(file, std::string("<InspectionAct xmlns=\"") + kActNamespace + "\"><Unknown/></InspectionAct>");
    const fs::path schema = test::SharedDir() / kActSchema;
    // With the right namespace the unknown child yields reasons; a different expected namespace
    // raises an error instead of returning reasons.
    EXPECT_FALSE(SchemaErrors(file.string(), schema.string(), kActNamespace).empty());
    EXPECT_ERROR(SchemaErrors(file.string(), schema.string(), "urn:other"), "не совпадает с ожидаемым \"urn:other\".");

    EXPECT_FALSE(Validate(file, schema, kActNamespace));
    ASSERT_EQ(messages->Messages.size(), 1u);
    EXPECT_NE(Message().find("InspectionAct"), std::string::npos);
}

// A schema path that does not exist fails validation with a message naming it in full.
TEST_F(ComXmlValidation, MissingSchemaOrFileIsNotValid)
{
    const fs::path file = dir.Path() / "declaration.xml";
    test::WriteText(file, "<Declaration/>");
    const fs::path schema = dir.Path() / "Схемы" / "DeclareObject_v01_R03" / "DeclareObject_v01.xsd";
    EXPECT_FALSE(Validate(file, schema));
    ASSERT_EQ(messages->Messages.size(), 1u);
    EXPECT_NE(Message().find("Не найден файл схемы"), std::string::npos) << Message();
    EXPECT_NE(Message().find(schema.string()), std::string::npos) << Message();

    // The first half uses only files in the temp folder; the shared schema is needed only from
    // here on.
    VARDEL_REQUIRE_SHARED(kKptSchema);
    EXPECT_FALSE(Validate(dir.Path() / "gone.xml", test::SharedDir() / kKptSchema));
    ASSERT_EQ(messages->Messages.size(), 2u);
    EXPECT_NE(messages->Messages[1].Text.find("Файл не найден."), std::string::npos);
}
