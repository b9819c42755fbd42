// A WordprocessingML 2003 document with what the printed documents use — two sections of different paper,
// a header, styles, a table with merged cells, a bookmark and a field inside runs, a picture — written as
// .docx and made into a PDF by the office suite: the pages keep their sizes, the texts and the picture are
// there, a tick of the symbol font is a tick.
#include "TestSupport.h"

#include "platform/office/Docx.h"
#include "platform/os/Base64.h"
#include "platform/os/Process.h"
#include "platform/os/TempFolder.h"
#include "platform/raster/ImageWriter.h"
#include "platform/xml/Document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace vardel::test {
namespace {

// A PNG of `width` × `height` pixels, grey.
std::string Picture(const std::filesystem::path& file, int width, int height)
{
    // Each pixel is one 32-bit value, so a row is width * 4 bytes. The same row buffer is written
    // once per row, height times in all. The low three bytes of 0x808080 are equal, which is why
    // the picture is grey.
    auto writer = raster::MakeImageWriter(raster::ifPng, file, width, height, 96);
    const std::vector<unsigned int> row(static_cast<size_t>(width), 0x808080);
    for (int y = 0; y < height; ++y) writer->WriteRows(reinterpret_cast<const unsigned char*>(row.data()), width * 4, 1);
    writer->Finish();
    // The exact PNG bytes are returned so the test can base64 them into the document and later
    // compare them with the image stored in the archive.
    return ReadText(file);
}

std::string Document(const std::string& pictureBase64)
{
    // The document holds one case for each conversion the test checks. The bold run has escaped &
    // and < > characters. There is a Wingdings run, and a bookmark made of aml:annotation
    // Start/End with id 7. A PAGEREF field points at that bookmark. A table has a gridSpan of 2
    // and a lowercase vmerge restart/continue pair. The first section ends in a sectPr inside a
    // paragraph's pPr. The closing sectPr is landscape. In points, 11907 / 20 = 595.35 and 23814 /
    // 20 = 1190.7.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml" xmlns:v="urn:schemas-microsoft-com:vml"
  xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:aml="http://schemas.microsoft.com/aml/2001/core"
  xmlns:wx="http://schemas.microsoft.com/office/word/2003/auxHint">
 <w:styles>
  <w:style w:type="paragraph" w:default="on" w:styleId="Normal"><w:name w:val="Normal"/>
   <w:rPr><w:rFonts w:ascii="DejaVu Serif" w:h-ansi="DejaVu Serif" w:cs="DejaVu Serif"/><w:sz w:val="24"/></w:rPr></w:style>
 </w:styles>
 <w:body><wx:sect>
  <w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Первый раздел &amp; &lt;текст&gt;</w:t></w:r></w:p>
  <w:p><w:r><w:rPr><w:rFonts w:ascii="Wingdings" w:h-ansi="Wingdings"/></w:rPr><w:t>ü</w:t></w:r><w:r><w:t> Здание</w:t></w:r></w:p>
  <w:p><w:r><aml:annotation aml:id="7" w:type="Word.Bookmark.Start" w:name="Схема"/><w:t>Метка</w:t>
   <aml:annotation aml:id="7" w:type="Word.Bookmark.End"/></w:r>
   <w:r><w:t>Лист </w:t><w:fldSimple w:instr=" PAGEREF Схема \* MERGEFORMAT "><w:t>1</w:t></w:fldSimple></w:r></w:p>
  <w:tbl><w:tblPr><w:tblW w:w="6000" w:type="dxa"/></w:tblPr>
   <w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>
   <w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/><w:gridSpan w:val="2"/></w:tcPr><w:p><w:r><w:t>Объединенная</w:t></w:r></w:p></w:tc>
    <w:tc><w:tcPr><w:vmerge w:val="restart"/></w:tcPr><w:p><w:r><w:t>Столбец</w:t></w:r></w:p></w:tc></w:tr>
   <w:tr><w:tc><w:p><w:r><w:t>А1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Б1</w:t></w:r></w:p></w:tc>
    <w:tc><w:tcPr><w:vmerge/></w:tcPr></w:tc></w:tr>
  </w:tbl>
  <w:p><w:pPr><w:sectPr><w:hdr w:type="odd"><w:p><w:r><w:t>Верхний колонтитул</w:t></w:r></w:p></w:hdr>
   <w:pgSz w:w="11907" w:h="16840"/><w:pgMar w:top="1134" w:right="567" w:bottom="1134" w:left="1134" w:header="567" w:footer="567"/>
  </w:sectPr></w:pPr></w:p>
  <w:p><w:r><w:t>Графический раздел</w:t></w:r></w:p>
  <w:p><w:pict><v:shape id="x" type="" style="width:5.00cm;height:2.50cm"><v:imagedata src="wordml://x.png"/></v:shape>
   <w:binData w:name="wordml://x.png">)" +
           pictureBase64 + R"(</w:binData></w:pict></w:p>
  <w:sectPr><w:pgSz w:w="23814" w:h="16840" w:orient="landscape"/>
   <w:pgMar w:top="850" w:right="850" w:bottom="850" w:left="850" w:header="850" w:footer="567"/></w:sectPr>
 </wx:sect></w:body>
</w:wordDocument>)";
}

// The test checks the .docx at two levels: first its zip entries and XML, then the PDF the office
// suite makes from it.
TEST(Docx, TheOfficeSuiteMakesThePagesTextsAndPictureOfAWordMlDocument)
{
    os::TTempFolder folder("docx");
    const std::string png = Picture(folder.Path() / "picture.png", 200, 100);
    xml::TDocument wordml;
    // ASSERT stops the test here, since nothing after it means anything if the generated XML does
    // not parse.
    ASSERT_TRUE(wordml.LoadXml(Document(os::Base64Encode(png))));
    // The Cyrillic file name takes a non-ASCII path through WriteDocx, unzip and the PDF
    // converter.
    const auto docx = folder.Path() / "документ.docx";
    office::WriteDocx(wordml, docx);

    // unzip -l lists entry names. Each required part is then looked for as a substring.
    // header1.xml comes from the w:hdr, and media/image1.png comes from the w:binData.
    const std::string entries = CommandOutput({"unzip", "-l", docx.string()}, folder.Path());
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
                             "word/header1.xml", "word/media/image1.png", "word/_rels/document.xml.rels"})
        EXPECT_NE(entries.find(part), std::string::npos) << part;
    const std::string document = CommandOutput({"unzip", "-p", docx.string(), "word/document.xml"}, folder.Path());
    // The aml:annotation pair must become a w:bookmarkStart that keeps id 7 and the bookmark name.
    // The vmerge must become the vMerge spelling, and no aml: prefix may remain.
    EXPECT_NE(document.find("<w:bookmarkStart w:id=\"7\" w:name=\"Схема\"/>"), std::string::npos) << document;
    EXPECT_NE(document.find("<w:vMerge w:val=\"restart\"/>"), std::string::npos);
    EXPECT_EQ(document.find("aml:"), std::string::npos);
    // The picture must survive base64 decoding byte for byte.
    EXPECT_EQ(CommandOutput({"unzip", "-p", docx.string(), "word/media/image1.png"}, folder.Path()), png);

    const auto pdf = folder.Path() / "документ.pdf";
    office::ConvertToPdf(docx, pdf);
    // With -f 1 -l 2, pdfinfo prints a size line for each of the first two pages, next to the page
    // count.
    const std::string pages = CommandOutput({"pdfinfo", "-f", "1", "-l", "2", pdf.string()}, folder.Path());
    // The [^0-9] after 2 keeps a count such as 20 from matching.
    EXPECT_THAT(pages, ::testing::ContainsRegex("Pages: +2[^0-9]"));
    EXPECT_THAT(pages, ::testing::ContainsRegex("Page +1 size: +595\\.[0-9]+ x 841\\.[0-9]+ pts"));
    EXPECT_THAT(pages, ::testing::ContainsRegex("Page +2 size: +1190\\.[0-9]+ x 841\\.[0-9]+ pts"));
    const std::string text = CommandOutput({"pdftotext", "-layout", pdf.string(), "-"}, folder.Path());
    // The escaped characters must come out literally, and "Лист 1" is the field's text. The
    // Wingdings run is expected to appear as ✔ before " Здание".
    for (const char* shown : {"Первый раздел & <текст>", "Верхний колонтитул", "Объединенная", "А1", "Б1",
                              "Графический раздел", "Лист 1", "✔ Здание"})
        EXPECT_THAT(text, ::testing::HasSubstr(shown));
    const std::string images = CommandOutput({"pdfimages", "-list", pdf.string()}, folder.Path());
    // A pdfimages -list row must show the picture at 200 × 100 on page 2, the landscape section.
    EXPECT_THAT(images, ::testing::ContainsRegex(" +2 +[0-9]+ +image +200 +100 "));
}

TEST(Docx, WhatIsNotAWordMlDocumentOrNotConvertibleIsSaid)
{
    os::TTempFolder folder("docx-errors");
    xml::TDocument other;
    // The root element is not w:wordDocument, so WriteDocx must refuse it.
    ASSERT_TRUE(other.LoadXml("<html/>"));
    try {
        office::WriteDocx(other, folder.Path() / "x.docx");
        ADD_FAILURE() << "an HTML document was written";
    } catch (const TError& e) {
        EXPECT_STREQ(e.what(), "Документ не в формате WordprocessingML 2003: нет элемента wordDocument.");
    }
    // The refused document must leave no file at the target path.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "x.docx"));

    const auto broken = folder.Path() / "сломан.docx";
    // A file that is not a zip must make ConvertToPdf throw a message naming its path.
    WriteText(broken, "not a zip");
    try {
        office::ConvertToPdf(broken, folder.Path() / "x.pdf", std::chrono::seconds(60));
        ADD_FAILURE() << "a PDF was made of a broken file";
    } catch (const TError& e) {
        EXPECT_EQ(std::string(e.what()), "Файл \"" + broken.string() + "\" - не документ DOCX: PDF не создан.");
    }

    // without the office suite on the path
    xml::TDocument empty;
    // A w:wordDocument whose body is empty is still written, which gives a real .docx for the
    // check on the missing suite.
    ASSERT_TRUE(empty.LoadXml(R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml"><w:body/></w:wordDocument>)"));
    const auto docx = folder.Path() / "пустой.docx";
    office::WriteDocx(empty, docx);
    const std::string path = std::getenv("PATH");
    // PATH is pointed at the scratch folder, which has no soffice in it, so the converter cannot
    // find the suite. PATH is restored after the try so that later tests find their tools again.
    setenv("PATH", folder.Path().c_str(), 1);
    try {
        office::ConvertToPdf(docx, folder.Path() / "x.pdf");
        ADD_FAILURE() << "a PDF was made without the office suite";
    } catch (const TError& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("Не найден офисный пакет для создания PDF (LibreOffice, программа soffice)"));
    }
    setenv("PATH", path.c_str(), 1);
    // The failed lookup must not leave a PDF behind.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "x.pdf"));
}

} // namespace
} // namespace vardel::test
