// The streaming writer: what it writes reads back as the same texts and values, whatever characters they
// hold, and a document left unfinished is refused.
#include "platform/os/Error.h"
#include "platform/xml/Document.h"
#include "platform/xml/Writer.h"

#include <gtest/gtest.h>

#include <string>

using namespace vardel;
using namespace vardel::xml;

namespace {

TEST(XmlWriter, TextsAndValuesReadBackAsWritten)
{
    // The cases cover markup characters, both quote kinds, tab, LF and CR LF line ends, an empty
    // value, and text that already looks like an entity reference, which must come back unchanged.
    const std::string cases[] = {
        "План & схема",   "<w:t>не разметка</w:t>", "кавычки \" и ' и >", "строки\nи\tтабуляция",
        "возврат\r\nкаретки", "", "&amp; уже ссылка",
    };
    for (const std::string& value : cases) {
        TWriter writer;
        writer.Start("root");
        writer.Attribute("value", value);
        writer.Start("text");
        writer.Text(value);
        writer.End();
        writer.Start("empty");
        writer.End();
        writer.End();
        // Take is called only after every Start has its End; otherwise it throws, as the next test
        // shows.
        const std::string xml = writer.Take();
        TDocument document;
        ASSERT_TRUE(document.LoadXml(xml)) << xml;
        // value_or("?") turns a missing attribute into an ordinary mismatch instead of an
        // exception.
        EXPECT_EQ(document.Root().Attribute("value").value_or("?"), value) << xml;
        EXPECT_EQ(document.SelectSingleNode("/root/text").Text(), value) << xml;
        // An element closed with no content must be written in the self-closing form.
        EXPECT_NE(xml.find("<empty/>"), std::string::npos) << xml;
    }
}

TEST(XmlWriter, UnfinishedDocumentsAreRefused)
{
    TWriter open;
    open.Start("w:body");
    try {
        // Take refuses while any element is still open and names that element in the error.
        open.Take();
        FAIL() << "an open element was let through";
    } catch (const TError& e) {
        EXPECT_STREQ(e.what(), "Элемент XML \"w:body\" не закрыт.");
    }

    TWriter late;
    late.Start("w:p");
    late.Text("текст");
    try {
        // Once text has been written the opening tag is finished, so a later attribute is refused.
        late.Attribute("w:val", "1");
        FAIL() << "an attribute after the text was let through";
    } catch (const TError& e) {
        EXPECT_STREQ(e.what(), "Атрибут XML \"w:val\" записывается вне открывающего тега.");
    }

    TWriter closed;
    try {
        // End with nothing open is refused instead of writing a stray closing tag.
        closed.End();
        FAIL() << "closing nothing was let through";
    } catch (const TError& e) {
        EXPECT_STREQ(e.what(), "Закрывается элемент XML, который не был открыт.");
    }
}

} // namespace
