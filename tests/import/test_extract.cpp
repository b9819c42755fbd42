/*
 * Tests how a registry document is recognised: the numeric code ExtractCode derives from the root
 * element's name and the first Version attribute, and the kind, label and refusal message each
 * code maps to. Also covered are the path FilteredPath builds for the parcel filter, with
 * XPathLiteral quoting the text, and the header ReadHeader takes from sample documents. Real
 * samples come from the shared samples/extracts folder.
 */
#include "import/u_extract.h"

#include "platform/xml/Document.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vardel;

namespace {

// The load result is ignored, so for an empty or broken string ExtractCode answers on whatever the
// document holds, -1 in the empty case.
int CodeOf(const std::string& xml)
{
    xml::TDocument document;
    document.LoadXml(xml);
    return ExtractCode(document);
}

} // namespace

TEST(Extract, CodeFromRootAndVersion)
{
    // Worked case: KPT with Version 264 gives 264 mod 256 = 8, so it gets 101, the same code
    // Version 08 gives Region_Cadastr. KVZU with a missing or non-numeric Version answers 2, as
    // Version 7 does.
    const std::pair<const char*, int> cases[] = {
        {"<KVZU Version=\"7\"/>", 2},
        {"<KVZU><Parcel Version=\"06\"/></KVZU>", 1},   // the first Version anywhere
        {"<KVZU/>", 2},
        {"<KVZU Version=\"abc\"/>", 2},                 // not a number: as if absent
        {"<Region_Cadastr_Vidimus_KV Version=\"9\"/>", 0},
        {"<Region_Cadastr Version=\"08\"/>", 101},
        {"<KPT Version=\"264\"/>", 101},                // modulo 256
        {"<KPT/>", 102},
        {"<KVOKS Version=\"03\"/>", 201},
        {"<SchemaParcels Version=\"1\"/>", 301},
        {"<extract_about_zone/>", 1101},
        {"<extract_base_params_build Version=\"1\"/>", 700},
        {"<ns:KPT xmlns:ns=\"urn:x\"/>", -1},           // the name as written, prefix included
        {"<Other/>", -1},
        {"", -1},
    };
    for (const auto& [xml, code] : cases) EXPECT_EQ(CodeOf(xml), code) << xml;
}

TEST(Extract, KindsLabelsAndMessages)
{
    EXPECT_EQ(KindOf(102), TExtractKind::ekAccepted);
    EXPECT_EQ(KindLabel(102), "Тип файла:  План территории");
    EXPECT_EQ(KindLabel(1301), "Тип файла:  Выписка ЕГРН о границах");
    EXPECT_EQ(KindOf(0), TExtractKind::ekOutdatedExtract);
    EXPECT_EQ(KindOf(100), TExtractKind::ekOutdatedPlan);
    // Each of these codes is of unknown kind and has no label. 700 is among them even though
    // ExtractCode answers 700 for extract_base_params_build.
    for (int code : {-1, 300, 302, 400, 500, 600, 700, 1000, 1100, 1200, 1300}) {
        EXPECT_EQ(KindOf(code), TExtractKind::ekUnknown) << code;
        EXPECT_EQ(KindLabel(code), "") << code;
    }
    // The refusal text breaks its lines with carriage returns, not newlines.
    EXPECT_EQ(RefusalMessage(TExtractKind::ekOutdatedPlan),
              "Выбранный КПТ является устаревшим.\rДля его импорта воспользуйтесь инструментом:\r\r"
              "Тармос - Импорт - Импорт КВ и КПТ (старые)");
    EXPECT_EQ(RefusalMessage(TExtractKind::ekUnknown), "Выбранный неизвестный тип файла.");
}

TEST(Extract, RealDocumentsAreRecognised)
{
    // Each sample must load, give its listed code and be of an accepted kind.
    VARDEL_REQUIRE_SHARED("samples/extracts");
    const std::pair<const char*, int> cases[] = {
        {"kpt10_doc9415874.xml", 102}, {"kpt10_doc9359401.xml", 102}, {"kpt10_21_02_010106.xml", 102},
        {"kpt10_21_02_010107.xml", 102}, {"kpt10_21_02_010108.xml", 102}, {"kpt08_MK.xml", 101},
        {"kvzu7_sample.xml", 2}, {"kvzu7_doc14347518.xml", 2}, {"kvoks3_building_212flats.xml", 201},
        {"extract_about_boundary_sample.xml", 1301},
    };
    for (const auto& [file, code] : cases) {
        xml::TDocument document;
        ASSERT_TRUE(document.Load(test::SharedDir() / "samples/extracts" / file)) << file;
        EXPECT_EQ(ExtractCode(document), code) << file;
        EXPECT_EQ(KindOf(code), TExtractKind::ekAccepted) << file;
    }
}

TEST(Extract, ParcelFilterFindsTextAndAttributesWhateverTheirCase)
{
    xml::TDocument document;
    ASSERT_TRUE(document.LoadXml(
        "<KPT><Parcel CadastralNumber=\"21:02:1:15\"><Address><Note>Чувашия, УЛ. Мира, д. 5</Note></Address></Parcel>"
        "<Parcel CadastralNumber=\"21:02:1:16\"><Address><Note>пер. Садовый \"Дом\" 'А'</Note></Address></Parcel>"
        "<Parcel CadastralNumber=\"21:02:1:17\"/></KPT>"));
    // The CadastralNumber of each Parcel the filtered path selects, in document order. A Parcel
    // without one gives an empty string.
    const auto numbers = [&](const std::string& filter) {
        std::vector<std::string> found;
        for (const auto& node : document.SelectNodes(FilteredPath("//Parcel", filter)))
            found.push_back(node.Attribute("CadastralNumber").value_or(""));
        return found;
    };
    EXPECT_EQ(numbers(""), (std::vector<std::string> {"21:02:1:15", "21:02:1:16", "21:02:1:17"}));
    // ул finds УЛ. Мира whatever the case, and 1:17 finds a parcel through its attribute alone.
    EXPECT_EQ(numbers("ул"), std::vector<std::string> {"21:02:1:15"});
    EXPECT_EQ(numbers("1:17"), std::vector<std::string> {"21:02:1:17"});
    EXPECT_EQ(numbers("\"дом\" 'а'"), std::vector<std::string> {"21:02:1:16"});   // both quotes: a literal still
    EXPECT_TRUE(numbers("\")] | //* | //*[(\"").empty());                        // text, never a path
    // Text holding both quote kinds is built with concat: "a" in double quotes, the double quote
    // in single quotes, then "b'c" in double quotes.
    EXPECT_EQ(XPathLiteral("a\"b'c"), "concat(\"a\",'\"',\"b'c\")");
}

TEST(Extract, HeaderOfRealDocuments)
{
    VARDEL_REQUIRE_SHARED("samples/extracts");
    for (const char* file : {"kpt10_21_02_010107.xml", "kvzu7_sample.xml", "extract_about_boundary_sample.xml"}) {
        xml::TDocument document;
        ASSERT_TRUE(document.Load(test::SharedDir() / "samples/extracts" / file)) << file;
        // The code's row decides which names the header is read from. Every sample must yield a
        // number and a date.
        const TExtractHeader header = ReadHeader(document, ExtractFormat(*ExtractCodeOf(ExtractCode(document))));
        EXPECT_FALSE(header.Number.empty()) << file;
        EXPECT_FALSE(header.Date.empty()) << file;
    }
    xml::TDocument boundary;
    boundary.Load(test::SharedDir() / "samples/extracts/extract_about_boundary_sample.xml");
    EXPECT_EQ(ReadHeader(boundary, ExtractFormat(TExtractCode::ecBoundRegister)).Date.size(), 10u);   // YYYY-MM-DD
}
