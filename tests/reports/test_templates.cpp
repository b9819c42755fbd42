// The document templates an application folder gets: each a WordprocessingML document whose placeholders
// are whole texts and whose tables have their template rows as the builders fill them; assembled and
// filled, they come out as a PDF with no placeholder left.
#include "TestSupport.h"

#include "data/AppFolder.h"
#include "platform/os/TempFolder.h"
#include "platform/raster/ImageWriter.h"
#include "platform/ui/HeadlessUi.h"
#include "reports/u_output.h"
#include "reports/u_xmlreport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

// One template file under the technical-plan report folder and what a test expects inside it. The
// same table drives the content check and the assembly test, so an entry added here is both
// checked and assembled.
struct TTemplate {
    const char* File;
    // Placeholders that must each appear as one whole w:t text somewhere under the document root,
    // headers included, since the check collects every w:t from the root.
    std::vector<const char*> Placeholders;
    std::vector<std::pair<size_t, size_t>> Rows;   // tables that repeat a row: its index, the texts of that row
};

// Paths are relative to the technical-plan folder, and the last one climbs to a sibling folder.
// The blank sheet has neither placeholders nor rows, so the assembly test skips it as a section
// and loads it only as the document's start.
const TTemplate kTemplates[] = {
    {"00 - Чистый лист.xml", {}, {}},
    {"01 - Общие сведения о кадастровых работах.xml",
     {"%oks_type", "%built_date", "%cause", "%cad_fio", "%cad_snils", "%cad_ogrnip", "%cad_sro_no", "%cad_sro_date",
      "%cad_phone", "%cad_addr", "%cad_email", "%cad_sro", "%cad_org", "%dog_type", "%dog_no", "%dog_date", "%cust_fl",
      "%cust_fl_snils", "%cust_fl_ogrnip", "%cust_fl_inn", "%cust_fl_doc", "%cust_fl_addr", "%cust_org", "%cust_org_ogrn",
      "%cust_org_inn", "%cust_org_foreign", "%cust_country"},
     {}},
    {"02 - Исходные данные.xml", {}, {{0, 6}}},
    {"03 - Сведения о пунктах геодезической сети и средствах измерений.xml", {"%geo_date"}, {{0, 9}, {1, 4}}},
    {"04 - Описание местоположения объекта недвижимости.xml", {"%coordsys", "%oks_zone", "%oks_h1", "%oks_h2", "%car"},
     {{1, 11}, {5, 3}, {6, 3}, {7, 4}}},
    {"05 - Характеристики объекта недвижимости.xml",
     {"%oks_type", "%oks_cad", "%oks_old", "%oks_prev", "%kv", "%oks_reg", "%zu", "%oks_flat_room", "%oks_other",
      "%oks_oldflat", "%flt_cad", "%cmx_cad", "%oks_addr", "%oks_location", "%oks_loc_other", "%oks_water_object",
      "%oks_ass", "%oks_ass_prj", "%flt_ass", "%flt_ass1", "%oks_permitted_uses", "%oks_name", "%levels",
      "%levels_undeground", "%wall", "%year_used", "%year_built", "%bld_param", "%unc_param", "%unc_readiness", "%flt_no",
      "%flt_level", "%car_level", "%cnas_name", "%cnas_doc_rf", "%cnas_doc"},
     {{1, 3}, {3, 3}, {4, 3}}},
    {"06 - Характеристики помещений машино-мест в здании сооружении.xml",
     {"%oks_cad", "%oks_type", "%flt_cad", "%oks_prev", "%flt_prev", "%flt_level", "%flt_no", "%flt_old", "%flt_addr",
      "%flt_location", "%flt_loc_other", "%flt_ass", "%flt_area", "%flt_name", "%oks_permitted_uses"},
     {}},
    {"07 - Сведения о части (частях) объекта недвижимости.xml", {"%cu", "%addr_other", "%coordsys", "%oks_zone"},
     {{0, 3}, {1, 11}}},
    {"08 - Заключение кадастрового инженера.xml", {}, {{0, 1}}},
    {"09 - Приложение.xml", {}, {{0, 2}}},
    {"10 - Графический раздел.xml", {"%act_page", "%rep_name", "%gr_title", "%page_title", "%scale"}, {{1, 1}}},
    {"50 - Декларация об объекте недвижимости.xml",
     {"%year", "%oks1", "%oks6", "%bld1", "%bld9", "%con1", "%con9", "%flt1", "%flt9", "%unc1", "%unc9", "%cmx1", "%cmx9",
      "%oks_name", "%oks_permitted_uses", "%oks_addr", "%oks_location", "%zu", "%bld_cad", "%flt_cad", "%car_cad",
      "%cmx_cad", "%flt_no", "%flt_level", "%bld_levels", "%con_levels", "%bld_levels_ug", "%con_levels_ug",
      "%bld_year_used", "%con_year_used", "%bld_year_built", "%con_year_built", "%unc_readiness", "%bld_par", "%con_par",
      "%unc_par", "%flt_par", "%wall", "%unc_basis", "%cnas_name", "%cnas_doc_rf", "%cnas_doc", "%fl_f", "%fl_i", "%fl_o",
      "%fl_snils", "%fl_doc", "%fl_doc_author", "%fl_email", "%fl_index", "%fl_region", "%fl_district", "%fl_city",
      "%fl_locality", "%fl_street", "%fl_level1", "%fl_level2", "%fl_level3", "%ul_name", "%ul_ogrn", "%ul_regdate",
      "%ul_inn", "%ul_country", "%ul_country_regdate", "%ul_regnumber", "%ul_email", "%ul_index", "%ul_addr", "%ul_region",
      "%ul_city", "%ul_district", "%ul_locality", "%ul_street", "%ul_level1", "%ul_level2", "%po0", "%po3", "%po_name1",
      "%po_name3", "%agent_fl_f", "%agent_fl_level3", "%agent_ul_name", "%agent_ul_level2", "%agent_fl_acceptdoc",
      "%agent_ul_acceptdoc"},
     {}},
    {"../Общие/Акт обследования.xml",
     {"%oks", "%zu", "%oks_right_egrn", "%oks_date_del", "%cust_org", "%cad_fio", "%cad_snils", "%cad_sro_no",
      "%cad_sro_date", "%cad_phone", "%cad_addr", "%cad_sro", "%cad_org", "%dog_type", "%dog_no", "%dog_date", "%date"},
     {{0, 1}}},
};

// Each test gets a fresh temporary folder whose application folder SetUp populates, and UI output
// goes to a headless sink that the tests inspect for stray messages.
class TemplatesTest : public ::testing::Test {
protected:
    void SetUp() override { data::SetupAppFolder(App); }
    fs::path Template(const char* file) const { return App / "Отчеты" / "Технический план" / file; }

    // Members initialise in declaration order, so Folder must stay above App, whose initialiser
    // calls Folder.Path(). Swapping them would read a folder that has not been constructed yet.
    os::TTempFolder Folder;
    fs::path App = Folder.Path() / "app";
    std::shared_ptr<ui::THeadlessUi> Messages = std::make_shared<ui::THeadlessUi>();
    // Declared after Messages, so the scope installs an already-built headless UI and keeps it for
    // the fixture's lifetime.
    ui::TScopedUi Scope {Messages};
};

TEST_F(TemplatesTest, EachTemplateHoldsItsPlaceholdersAndTemplateRows)
{
    for (const auto& t : kTemplates) {
        SCOPED_TRACE(t.File);
        // Starts true, so the assertion below passes only when loading reports that a body was
        // found.
        bool noBody = true;
        TXmlReport xml(Template(t.File).string(), noBody);
        ASSERT_FALSE(noBody);
        std::vector<std::string> texts;
        for (const auto& text : xml.Root()->SelectNodes("//w:t")) texts.push_back(text.Text());
        for (const char* placeholder : t.Placeholders) EXPECT_THAT(texts, ::testing::Contains(placeholder));
        const auto tables = xml.Body.SelectNodes("w:tbl");
        // The bound name texts shadows the vector above: here it is the expected count of w:t
        // texts in the template row, not the collected strings.
        for (const auto& [index, texts] : t.Rows) {
            ASSERT_LT(index, tables.size());
            // TXmlTable picks out the table's template row as tr. For "02 - Исходные данные.xml"
            // the pair {0, 6} asks table 0's template row to hold 6 texts.
            const TXmlTable table(tables[index]);
            ASSERT_TRUE(table.tr);
            EXPECT_EQ(table.tr.SelectNodes(".//w:t").size(), texts) << "table " << index + 1;
        }
        // a section template ends with the paragraph that closes its section
        if (std::string(t.File).starts_with("00")) continue;
        // Every template except the blank sheet must end in a paragraph whose properties hold a
        // sectPr with a page size. That paragraph is the section break, so each section keeps its
        // own page once the bodies are appended one after another.
        const auto paragraphs = xml.Body.SelectNodes("w:p");
        ASSERT_FALSE(paragraphs.empty());
        EXPECT_TRUE(paragraphs.back().SelectSingleNode("w:pPr/w:sectPr/w:pgSz"));
    }
    bool noBody = true;
    TXmlReport conclusion(Template("08 - Заключение кадастрового инженера.xml").string(), noBody);
    // The conclusion template also carries a table inside its section's header, reached through
    // the closing paragraph's sectPr.
    EXPECT_FALSE(conclusion.Body.SelectNodes("w:p/w:pPr/w:sectPr/w:hdr/w:tbl/w:tr").empty());
}

// Starts from the blank sheet, appends every other template with each placeholder and template row
// filled, writes the XML, DOCX and PDF, then reads the PDF's text back.
TEST_F(TemplatesTest, AnAssembledAndFilledDocumentLeavesNoPlaceholder)
{
    bool noBody = true;
    TXmlReport document(Template("00 - Чистый лист.xml").string(), noBody);
    ASSERT_FALSE(noBody);
    // The blank sheet's last paragraph is dropped before any section is appended. The long-table
    // test does the same before its own appends.
    document.Body.SelectNodes("w:p").back().Remove();
    for (const auto& t : kTemplates) {
        // Skips entries with nothing to fill, which leaves out the blank sheet already loaded
        // above.
        if (t.Rows.empty() && t.Placeholders.empty()) continue;
        // The result in noBody is not checked here, because every listed template was already
        // shown to load in the test above.
        TXmlReport section(Template(t.File).string(), noBody);
        // every placeholder of the template, as the builders fill them
        for (const auto& text : section.Root()->SelectNodes("//w:t"))
            if (const std::string name = text.Text(); std::regex_match(name, std::regex("%[a-z_0-9]+")))
                section.InsertXMLParam(section.Root()->Node(), name, "знач " + name.substr(1), "");
        // Tables are taken before any row is inserted, so the indices in kTemplates still point at
        // the right tables.
        const auto tables = section.Body.SelectNodes("w:tbl");
        for (const auto& [index, texts] : t.Rows) {
            TXmlTable table(tables[index]);
            std::vector<std::string> values;
            // Values name their table and column: table index 0 with 6 texts gives "Т1-1" to
            // "Т1-6".
            for (size_t v = 0; v < texts; ++v) values.push_back("Т" + std::to_string(index + 1) + "-" + std::to_string(v + 1));
            section.InsertRow(table.root, table.tr, table.tr, values);
            // Only the filled copy of the row stays. The template row's own texts are removed with
            // it.
            table.tr.Remove();
        }
        // Appends the section's body after what the document already holds, as the XmlReport
        // assembly test shows.
        document.Assign(section.Body);
    }
    const TDocumentFiles files = WriteDocumentFiles(document, Folder.Path() / "_Технический план.xml", true);
    // The "-" output argument makes pdftotext write to standard output, which CommandOutput
    // returns.
    const std::string shown = CommandOutput({"pdftotext", files.Pdf.string(), "-"}, Folder.Path());
    // "Т1-6" is the last value of "02"'s table, 6 texts at index 0. "Т2-4" is the last value of
    // the second table of "03", index 1 with 4 texts.
    for (const char* expected : {"ТЕХНИЧЕСКИЙ ПЛАН", "знач oks_type", "знач cad_fio", "Исходные данные", "Т1-6",
                                 "знач geo_date", "Т2-4", "Заключение кадастрового инженера", "Приложение", "Лист № 1"})
        EXPECT_THAT(shown, ::testing::HasSubstr(expected));
    // Any percent sign followed by a lowercase Latin letter in the PDF text counts as a
    // placeholder left unfilled.
    EXPECT_FALSE(std::regex_search(shown, std::regex("%[a-z]"))) << "a placeholder is left";
    EXPECT_THAT(Messages->Messages, ::testing::IsEmpty());
}

// The hard cases of a real plan: an "&" in the data, a table of 2 000 rows, and a drawing wider than any
// paper, which gets a page of its own size with the picture at its size.
TEST_F(TemplatesTest, LongTablesAndWideDrawingsComeOutRight)
{
    bool noBody = true;
    TXmlReport document(Template("00 - Чистый лист.xml").string(), noBody);
    document.Body.SelectNodes("w:p").back().Remove();

    // The table's template row takes six values per row. "&" and "<документ>" test that text is
    // escaped on its way to XML and back out in the PDF.
    TXmlReport data(Template("02 - Исходные данные.xml").string(), noBody);
    {
        TXmlTable table(data.Body.SelectSingleNode("w:tbl"));
        for (int row = 1; row <= 2000; ++row)
            data.InsertRow(table.root, table.tr, table.tr,
                           {std::to_string(row), "Выписка & план", "01.02.2024", "№ " + std::to_string(row), "<документ>", ""});
        // Removed only after all 2 000 inserts, because each insert clones this row.
        table.tr.Remove();
    }
    document.Assign(data.Body);

    TXmlReport page(Template("10 - Графический раздел.xml").string(), noBody);
    int pgW = 0;
    // At 567 twips per cm, 40 × 25 cm is 22680 × 14175 twips. The expected last page adds 1814
    // across and 6701 down. pgW is not used further here.
    page.SetPage(40, 25, pgW);   // wider than A3 landscape: the page is the picture's with margins
    const auto picture = Folder.Path() / "sheet.png";
    {
        auto writer = raster::MakeImageWriter(raster::ifPng, picture, 400, 250, 25);
        const std::vector<unsigned int> row(400, 0x336699);
        // A 400 × 250 picture, written one row per call. Each row is 400 four-byte values, hence
        // 1600 bytes.
        for (int y = 0; y < 250; ++y) writer->WriteRows(reinterpret_cast<const unsigned char*>(row.data()), 1600, 1);
        writer->Finish();
    }
    const TXmlTable frame(page.Body.SelectSingleNode("w:tbl"));
    // The picture goes into the last paragraph of the frame table's header row, at the full 40 ×
    // 25 cm.
    page.InsertXMLPicture(frame.th.SelectNodes("w:tc/w:p").back(), picture.string(), 40, 25, true);
    document.Assign(page.Body);

    const TDocumentFiles files = WriteDocumentFiles(document, Folder.Path() / "_Технический план.xml", true);
    // Counted after writing: 1 header row plus 2 000 inserted rows, with the template row gone.
    EXPECT_EQ(document.Body.SelectNodes("w:tbl")[0].SelectNodes("w:tr").size(), 2001u);   // the header and 2 000 rows
    const std::string text = CommandOutput({"pdftotext", "-layout", files.Pdf.string(), "-"}, Folder.Path());
    EXPECT_THAT(text, ::testing::HasSubstr("Выписка &"));   // the column wraps "план" to the next line
    EXPECT_THAT(text, ::testing::HasSubstr("<документ>"));
    EXPECT_THAT(text, ::testing::HasSubstr("№ 2000"));
    // the last page: (22680 + 1814) × (14175 + 6701) twips
    const std::string info = CommandOutput({"pdfinfo", files.Pdf.string()}, Folder.Path());
    // 6 is the length of "Pages:". stoi skips the spaces before the count.
    const int pages = std::stoi(info.substr(info.find("Pages:") + 6));
    const std::string last = CommandOutput(
        {"pdfinfo", "-f", std::to_string(pages), "-l", std::to_string(pages), files.Pdf.string()}, Folder.Path());
    // PDF points are twips divided by 20: 24494 / 20 = 1224.7 wide and 20876 / 20 = 1043.8 high.
    // The fractions are matched loosely.
    EXPECT_THAT(last, ::testing::ContainsRegex("size: +1224\\.[0-9]+ x 1043\\.[0-9]+ pts"));
    // pdfimages lists the picture on the last page at its 400 × 250 pixels, so it is embedded
    // unscaled.
    EXPECT_THAT(CommandOutput({"pdfimages", "-list", files.Pdf.string()}, Folder.Path()),
                ::testing::ContainsRegex(" +" + std::to_string(pages) + " +[0-9]+ +image +400 +250 "));
}

// Rerunning the folder setup keeps a template whose content was changed and restores one that was
// deleted.
TEST_F(TemplatesTest, ATemplateTheUserChangedIsKept)
{
    const fs::path changed = Template("09 - Приложение.xml");
    WriteText(changed, "свой шаблон");
    fs::remove(Template("02 - Исходные данные.xml"));
    data::SetupAppFolder(App);
    EXPECT_EQ(ReadText(changed), "свой шаблон");
    EXPECT_TRUE(fs::exists(Template("02 - Исходные данные.xml")));
}

} // namespace
} // namespace vardel::test
