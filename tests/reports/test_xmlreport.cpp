// The report engine over a small WordprocessingML template: placeholders, template rows, bookmarks,
// fields, pictures, paper sizes and the last section of an assembled document.
#include "TestSupport.h"

#include "platform/os/Base64.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"
#include "reports/u_output.h"
#include "reports/u_xmlreport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardel::test {
namespace {

constexpr const char* kTemplate =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml"
    xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"
    xmlns:aml="http://schemas.microsoft.com/aml/2001/core">
 <w:body>
  <w:p><w:r><w:t>%cad_fio</w:t></w:r><w:r><w:t>, </w:t></w:r><w:r><w:t>%cad_fio</w:t></w:r></w:p>
  <w:tbl>
   <w:tr><w:tc><w:p><w:r><w:t>Номер</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>X</w:t></w:r></w:p></w:tc></w:tr>
   <w:tr><w:tc><w:p><w:r><w:t>1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>2</w:t></w:r></w:p></w:tc>
    <w:tc><w:p><w:r><w:t>3</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>4</w:t></w:r></w:p></w:tc>
    <w:tc><w:p><w:r><w:t>5</w:t></w:r></w:p></w:tc></w:tr>
  </w:tbl>
  <w:p><w:pPr><w:sectPr><w:hdr w:type="odd"><w:p><w:r><w:t>%head</w:t></w:r></w:p></w:hdr>
   <w:pgSz w:w="11907" w:h="16840"/><w:pgMar w:top="1134" w:left="1701" w:header="709"/></w:sectPr></w:pPr></w:p>
 </w:body>
</w:wordDocument>)";

class XmlReportTest : public ::testing::Test {
protected:
    // Writes the template to disk and loads it afresh. Tests call it again to start from a clean
    // report.
    void SetUp() override
    {
        WriteText(File, kTemplate);
        bool noBody = true;
        Report = std::make_unique<TXmlReport>(File.string(), noBody);
        ASSERT_FALSE(noBody);
    }
    // Collects the w:t texts under a node in document order, which is how every expectation here
    // is written.
    std::vector<std::string> Texts(xml::TNode below) const
    {
        std::vector<std::string> texts;
        for (const auto& text : below.SelectNodes(".//w:t")) texts.push_back(text.Text());
        return texts;
    }
    // Returns the body's first table. It is null once the table has been removed, as the rows test
    // relies on.
    xml::TNode Table() const { return Report->Body.SelectSingleNode("w:tbl"); }

    // Folder must stay above File, whose initialiser uses Folder.Path(). Messages must stay above
    // Scope, which installs it.
    os::TTempFolder Folder;
    std::filesystem::path File = Folder.Path() / "шаблон.xml";
    std::shared_ptr<ui::THeadlessUi> Messages = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Messages};
    std::unique_ptr<TXmlReport> Report;
};

TEST_F(XmlReportTest, PlaceholdersAreWholeTextsReplacedAsText)
{
    const struct {
        const char* What;
        const char* Par;
        const char* Value;
        const char* Default;
        bool FirstOnly;
        std::vector<std::string> Body;   // the texts of the first paragraph afterwards
    } cases[] = {
        {"every occurrence", "%cad_fio", "Иванов & <Сын>", "", false, {"Иванов & <Сын>", ", ", "Иванов & <Сын>"}},
        {"the first only", "%cad_fio", "А", "", true, {"А", ", ", "%cad_fio"}},
        {"the default for an empty value", "%cad_fio", "", "нет", false, {"нет", ", ", "нет"}},
        {"empty and no default", "%cad_fio", "", "", false, {"", ", ", ""}},
        {"a name that is not there", "%none", "А", "", false, {"%cad_fio", ", ", "%cad_fio"}},
        {"part of a text is no placeholder", "%cad", "А", "", false, {"%cad_fio", ", ", "%cad_fio"}},
        {"a quote in the name is only text", "%a\"] | //w:t[\"", "А", "", false, {"%cad_fio", ", ", "%cad_fio"}},
    };
    // SetUp reloads the template for each case, so an earlier case's replacement cannot leak into
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        // A placeholder matches only a whole w:t text. "%cad" misses "%cad_fio", and the quoted
        // name full of query syntax must match nothing.
        Report->InsertXMLParam(Report->Body, c.Par, c.Value, c.Default, c.FirstOnly);
        EXPECT_EQ(Texts(Report->Body.SelectSingleNode("w:p")), c.Body);
    }
    EXPECT_THAT(Messages->Messages, ::testing::IsEmpty());

    // the text survives the file: written as text, read back as the same text
    Report->InsertXMLParam(Report->Body, "%cad_fio", "Иванов & <Сын>", "");
    // Saving and reloading shows that "&" and "<" were stored as escaped text rather than markup.
    // The reload matches the t element by local name, whatever its prefix.
    const auto saved = Folder.Path() / "saved.xml";
    Report->Root()->Save(saved);
    xml::TDocument back;
    ASSERT_TRUE(back.Load(saved));
    EXPECT_EQ(back.SelectSingleNode("//*[local-name()='t']").Text(), "Иванов & <Сын>");

    // a header takes the value only when the whole document is searched
    Report->InsertXMLParam(Report->Body.SelectSingleNode("w:p"), "%head", "Лист", "");
    // The header sits in the last paragraph's sectPr, outside the first paragraph, so a search
    // from that paragraph leaves "%head" untouched.
    EXPECT_THAT(Texts(Report->Body), ::testing::Contains("%head"));
    // Searching from the document root reaches the header too.
    Report->InsertXMLParam(Report->Root()->Node(), "%head", "Лист", "");
    EXPECT_THAT(Texts(Report->Body), ::testing::Contains("Лист"));
}

TEST_F(XmlReportTest, RowsAreClonedFromTheTemplateRow)
{
    TXmlTable table(Table());
    ASSERT_TRUE(table.tr);
    ASSERT_TRUE(table.th);
    // The empty second value shows as "-". Cells past the given values keep the template's "4" and
    // "5".
    Report->InsertRow(table.root, table.tr, table.tr, {"a", "", "c"});
    // Six values for a five-cell row: the sixth has no cell and is dropped.
    Report->InsertRow(table.root, table.tr, table.tr, {"1", "2", "3", "4", "5", "6"});
    table.tr.Remove();
    const auto rows = table.root.SelectNodes("w:tr");
    // 1 header row plus 2 inserted rows, with the template row removed.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Texts(rows[1]), (std::vector<std::string> {"a", "-", "c", "4", "5"}));   // the rest as drawn
    EXPECT_EQ(Texts(rows[2]), (std::vector<std::string> {"1", "2", "3", "4", "5"}));   // the sixth dropped

    xml::TDocument rowless;
    // A table with a single row: that row is taken as the template row, and there is no header
    // row.
    ASSERT_TRUE(rowless.LoadXml(R"(<w:tbl xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml"><w:tr/></w:tbl>)"));
    const TXmlTable single(rowless.Root());
    EXPECT_TRUE(single.tr);
    EXPECT_FALSE(single.th);
    rowless.Root().FirstChild().Remove();
    // With no rows left, there is no template row either.
    const TXmlTable none(rowless.Root());
    EXPECT_FALSE(none.tr);

    {
        // Marking the TXmlTable as a template and letting it go out of scope removes the whole
        // table, so Table() then finds nothing.
        TXmlTable pattern(Table());
        pattern.IsTemplate = true;
    }
    EXPECT_FALSE(Table());
}

TEST_F(XmlReportTest, BookmarksEachHaveTheirOwnIdAndEnd)
{
    const auto rows = Table().SelectNodes("w:tr");
    // Each bookmark is placed in the row's first run, around its text.
    Report->InsertBookmark(rows[0], "План1");
    Report->InsertBookmark(rows[1], "План2");
    // a text that is the last of its run gets its end after it all the same
    for (const auto& [row, name] : {std::pair {rows[0], "План1"}, std::pair {rows[1], "План2"}}) {
        const xml::TNode run = row.SelectSingleNode(".//w:r");
        const auto children = run.Children();
        // The run holds exactly 3 children: the start annotation, the text, and the end
        // annotation, with the end placed even though the text was last.
        ASSERT_EQ(children.size(), 3u) << name;
        EXPECT_EQ(children[0].Attribute("w:name"), name);
        EXPECT_EQ(children[0].Attribute("w:type"), "Word.Bookmark.Start");
        EXPECT_EQ(children[1].Name(), "w:t");
        EXPECT_EQ(children[2].Attribute("w:type"), "Word.Bookmark.End");
        // Start and end share one aml:id, and two bookmarks get different ids, as checked just
        // below.
        EXPECT_EQ(children[2].Attribute("aml:id"), children[0].Attribute("aml:id"));
    }
    EXPECT_NE(rows[0].SelectSingleNode(".//aml:annotation").Attribute("aml:id"),
              rows[1].SelectSingleNode(".//aml:annotation").Attribute("aml:id"));
    EXPECT_THAT(Messages->Messages, ::testing::IsEmpty());
}

TEST_F(XmlReportTest, FieldsAndPicturesAreWrittenAsTheWordProcessorReadsThem)
{
    // AddField pads the instruction with a space on each side and appends "\* MERGEFORMAT". The
    // given text becomes the field's result.
    const xml::TNode field = Report->AddField("PAGEREF Легенда \\h", "1");
    EXPECT_EQ(field.Attribute("w:instr"), " PAGEREF Легенда \\h \\* MERGEFORMAT ");
    EXPECT_EQ(Texts(field), (std::vector<std::string> {"1"}));
    // The returned field is not attached to any parent. The caller decides where it goes.
    EXPECT_FALSE(field.Parent());

    const auto picture = Folder.Path() / "sheet.png";
    // Ten bytes: the PNG signature and two more. The picture is never decoded, only
    // base64-encoded, so a complete image is not needed.
    WriteText(picture, std::string("\x89PNG\r\n\x1a\n\0\1", 10));
    const xml::TNode paragraph = Report->Body.SelectSingleNode("w:p");
    Report->InsertXMLPicture(paragraph, picture.string(), 1.5, 2.25, true);
    const xml::TNode pict = paragraph.SelectSingleNode("w:pict");
    ASSERT_TRUE(pict);
    // The shape type carries 12 formulas.
    EXPECT_EQ(pict.SelectNodes("v:shapetype/v:formulas/v:f").size(), 12u);
    const xml::TNode data = pict.SelectSingleNode("w:binData");
    EXPECT_EQ(data.Text(), os::Base64Encode(std::string("\x89PNG\r\n\x1a\n\0\1", 10)));
    const xml::TNode shape = pict.SelectSingleNode("v:shape");
    // Sizes are written in cm with two decimals: 1.5 becomes "1.50cm".
    EXPECT_EQ(shape.Attribute("style"), "width:1.50cm;height:2.25cm");
    EXPECT_EQ(shape.Attribute("type"), "");
    EXPECT_EQ(shape.SelectSingleNode("v:imagedata").Attribute("src"), data.Attribute("w:name"));
    // Binary data and image link by name: the src equals the binData name, which is "wordml:"
    // followed by the shape's ID.
    EXPECT_EQ(*data.Attribute("w:name"), "wordml:" + *shape.Attribute("ID"));

    // a picture that cannot be read is said and leaves nothing behind
    Report->InsertXMLPicture(paragraph, (Folder.Path() / "нет.png").string(), 1, 1, false);
    EXPECT_EQ(paragraph.SelectNodes("w:pict").size(), 1u);
    ASSERT_EQ(Messages->Messages.size(), 1u);
    EXPECT_EQ(Messages->Messages[0].Caption, "Ошибка");
    EXPECT_THAT(Messages->Messages[0].Text, ::testing::StartsWith("Не удалось открыть файл рисунка"));
}

TEST_F(XmlReportTest, ThePaperFitsThePicture)
{
    const struct {
        double Width, Height;   // cm
        int PageWidth, PageHeight;
        const char* Orient;
        const char* Left;
    } cases[] = {
        {18.0, 24.0, 11907, 16840, "portrait", "1134"},
        {27.0, 14.0, 16840, 11907, "landscape", "850"},
        {27.0, 35.0, 16840, 23814, "portrait", "1134"},
        {39.0, 24.0, 23814, 16840, "landscape", "850"},
        {39.1, 10.0, 22170 + 1814, 5670 + 6701, "portrait", "1134"},
        {28.0, 30.0, 15876 + 1814, 17010 + 6701, "portrait", "1134"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        int pgW = 0;
        // pgW receives the chosen page width in twips, the same value written to w:pgSz.
        Report->SetPage(c.Width, c.Height, pgW);
        EXPECT_EQ(pgW, c.PageWidth);
        const xml::TNode size = Report->Body.SelectSingleNode(".//w:pgSz");
        EXPECT_EQ(size.Attribute("w:w"), std::to_string(c.PageWidth));
        EXPECT_EQ(size.Attribute("w:h"), std::to_string(c.PageHeight));
        EXPECT_EQ(size.Attribute("w:orient"), c.Orient);
        const xml::TNode margins = Report->Body.SelectSingleNode(".//w:pgMar");
        EXPECT_EQ(margins.Attribute("w:left"), c.Left);
        EXPECT_EQ(margins.Attribute("w:top"), "1134");   // the other margins as the template has them
    }
}

TEST_F(XmlReportTest, AnAssembledDocumentEndsWithItsLastSection)
{
    // Starts false: a missing file must set it to true and show no message.
    bool noBody = false;
    TXmlReport assembled((Folder.Path() / "нет.xml").string(), noBody);
    EXPECT_TRUE(noBody);   // a missing template only says so
    EXPECT_THAT(Messages->Messages, ::testing::IsEmpty());

    TXmlReport document(File.string(), noBody);
    // Appends the fixture's two body paragraphs after this report's own two, giving four.
    document.Assign(Report->Body);   // a second template's body after the first
    ASSERT_EQ(document.Body.SelectNodes("w:p").size(), 4u);
    // Finishing leaves the body ending in a sectPr, with one paragraph fewer. Only the first
    // template's paragraph keeps its section break.
    document.Finish();
    const auto children = document.Body.SelectNodes("*");
    EXPECT_EQ(children.back().Name(), "w:sectPr");
    EXPECT_EQ(document.Body.SelectNodes("w:p").size(), 3u);
    EXPECT_EQ(document.Body.SelectNodes("w:p/w:pPr/w:sectPr").size(), 1u);   // the first template's own break
    document.Finish();   // once finished, nothing more goes
    EXPECT_EQ(document.Body.SelectNodes("w:p").size(), 3u);
}

// Templates are parsed once and copied for every page; a page filled leaves the next copy untouched, and a
// template changed on disk (same size, within the same instant) is read anew.
TEST_F(XmlReportTest, EachPageStartsFromTheTemplateAsItIsOnDisk)
{
    // Filling the first copy must not reach the next copy made from the same file.
    Report->InsertXMLParam(Report->Body, "%cad_fio", "Иванов", "");
    bool noBody = true;
    TXmlReport second(File.string(), noBody);
    ASSERT_FALSE(noBody);
    EXPECT_EQ(Texts(second.Body).front(), "%cad_fio");

    std::string changed = kTemplate;
    // 8 is the length of "%cad_fio". Only the first occurrence is renamed, so the file keeps its
    // size.
    changed.replace(changed.find("%cad_fio"), 8, "%cad_xyz");
    WriteText(File, changed);
    TXmlReport third(File.string(), noBody);
    EXPECT_EQ(Texts(third.Body).front(), "%cad_xyz");

    // Malformed XML loads as no body, just as a missing file does.
    WriteText(File, "<w:wordDocument");   // broken: an empty document, as before
    TXmlReport broken(File.string(), noBody);
    EXPECT_TRUE(noBody);
}

// A filled template as the files a build leaves: the document, its DOCX and the PDF the office suite makes
// of the DOCX, with the filled text and the template's own paper.
TEST_F(XmlReportTest, TheDocumentIsWrittenWithItsDocxAndPdf)
{
    // Filled from the root, so the header's "%head" is replaced too.
    Report->InsertXMLParam(Report->Root()->Node(), "%cad_fio", "Петров П. П.", "");
    Report->InsertXMLParam(Report->Root()->Node(), "%head", "Технический план", "");
    const auto target = Folder.Path() / "_Технический план.xml";
    const TDocumentFiles files = WriteDocumentFiles(*Report, target, true);
    EXPECT_EQ(files.Xml, target);
    EXPECT_EQ(files.Docx, Folder.Path() / "_Технический план.docx");
    ASSERT_EQ(files.Pdf, Folder.Path() / "_Технический план.pdf");
    xml::TDocument saved;
    ASSERT_TRUE(saved.Load(target));
    // The saved file ends its body with a sectPr, so writing finishes the document.
    EXPECT_TRUE(saved.SelectSingleNode("/*/*[local-name()='body']/*[local-name()='sectPr']"));

    const std::string shown = CommandOutput({"pdftotext", files.Pdf.string(), "-"}, Folder.Path());
    // Both placeholders sit in one paragraph, so the PDF shows them joined by the ", " run between
    // them.
    for (const char* value : {"Петров П. П., Петров П. П.", "Технический план", "Номер", "X"})
        EXPECT_THAT(shown, ::testing::HasSubstr(value));
    EXPECT_EQ(shown.find("%"), std::string::npos);
}

// Showing a build: the report is copied over the project's document, its DOCX written beside it and opened
// with the desktop's program; without a report nothing happens, and a target that cannot be replaced or a
// report that is not XML is said.
TEST_F(XmlReportTest, ABuiltDocumentIsShownAsItsDocx)
{
    const auto report = Folder.Path() / "report.xml", target = Folder.Path() / "_Технический план.xml";
    // With no report file, nothing is written, nothing is said, and no result comes back.
    EXPECT_FALSE(ShowDocument({}, report, target));
    EXPECT_THAT(Messages->Messages, ::testing::IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(target));

    Report->InsertXMLParam(Report->Body, "%cad_fio", "Петров & сын", "");
    Report->Root()->Save(report);
    WriteText(target, "прежний документ");
    const auto files = ShowDocument({}, report, target);
    ASSERT_TRUE(files);
    // The target is replaced byte for byte by the report.
    EXPECT_EQ(ReadText(target), ReadText(report));
    EXPECT_EQ(files->Docx, Folder.Path() / "_Технический план.docx");
    // A DOCX is a ZIP archive, whose files begin with "PK".
    EXPECT_EQ(ReadText(files->Docx).substr(0, 2), "PK");
    ASSERT_EQ(Messages->Dialogs.size(), 1u);
    // Opening the DOCX is recorded as a "shell" dialog titled with its path.
    EXPECT_EQ(Messages->Dialogs[0].Kind, "shell");
    EXPECT_EQ(Messages->Dialogs[0].Title, files->Docx.string());
    EXPECT_THAT(Messages->Messages, ::testing::IsEmpty());

    const auto busy = Folder.Path() / "занят.xml";
    // A directory with content at the target path cannot be replaced by a copied file.
    std::filesystem::create_directories(busy / "внутри");   // a target the copy cannot replace
    EXPECT_FALSE(ShowDocument({}, report, busy));
    WriteText(report, "не XML");
    EXPECT_FALSE(ShowDocument({}, report, target));
    // The two failures give one message each, in order, and open no further dialog.
    ASSERT_EQ(Messages->Messages.size(), 2u);
    EXPECT_EQ(Messages->Messages[0].Text, "Файл \"" + busy.string() + "\" используется другим приложением.");
    EXPECT_EQ(Messages->Messages[0].Caption, "Ошибка");
    EXPECT_EQ(Messages->Messages[1].Text, "Файл \"" + target.string() + "\" - не документ XML: показать его нельзя.");
    EXPECT_EQ(Messages->Dialogs.size(), 1u);
}

} // namespace
} // namespace vardel::test
