/*
 * Tests for the XML wrapper TDocument and its TNode handles. The cases cover XPath with the w and
 * wx prefixes known without declaring them, faulty expressions raised as errors, escaping and
 * UTF-8 output, and removal of characters XML cannot carry. They also check a declared 8-bit
 * encoding, no external entities or DTD, copying nodes and whole documents with namespace
 * declarations kept single, building from registered prefixes, and node handles that stay usable
 * after removal and moves.
 */
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/xml/Document.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace vardel;
using namespace vardel::xml;

namespace {

// A small Word 2003 document: two w:p, three w:t of which two hold "%a", and one wx:sect; the
// counts in the tests below follow from it.
constexpr const char* kWordDoc =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml")"
    R"( xmlns:wx="http://schemas.microsoft.com/office/word/2003/auxHint">)"
    R"(<w:body><w:p><w:r><w:t>%a</w:t></w:r></w:p><w:p><w:r><w:t>%b</w:t></w:r><w:r><w:t>%a</w:t></w:r></w:p>)"
    R"(<wx:sect/></w:body></w:wordDocument>)";

// Counts non-overlapping matches by resuming the search just after each one; for example, "abab"
// holds "ab" twice.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace

TEST(XmlDocument, XPathUsesWordPrefixesWithoutDeclaringThem)
{
    TDocument doc;
    ASSERT_TRUE(doc.LoadXml(kWordDoc));
    struct {
        const char* xpath;
        size_t count;
    } const cases[] = {
        {"//w:p", 2},
        {"/w:wordDocument/w:body", 1},
        {".//w:t[. = \"%a\"]", 2},
        {"//wx:sect", 1},
        {"//w:tbl", 0},
        {"//p", 0},  // no prefix: no namespace, so Word elements do not match
    };
    // With kWordDoc, ".//w:t[. = \"%a\"]" finds 2, one in each paragraph; "//p" finds none because
    // an unprefixed name is in no namespace.
    for (const auto& c : cases)
        EXPECT_EQ(doc.SelectNodes(c.xpath).size(), c.count) << c.xpath;

    // Relative to a node.
    TNode second = doc.SelectNodes("//w:p")[1];
    // Paths are relative to the node: the second paragraph has two w:t, and its first w:r/w:t
    // holds "%b".
    EXPECT_EQ(second.SelectNodes(".//w:t").size(), 2u);
    EXPECT_EQ(second.SelectSingleNode("w:r/w:t").Text(), "%b");
}

TEST(XmlDocument, BadXPathIsAnErrorNotACrash)
{
    TDocument doc;
    ASSERT_TRUE(doc.LoadXml(kWordDoc));
    // An unclosed predicate, an undeclared prefix, an expression that yields no node set, and an
    // empty path each raise an error whose text starts with the quoted expression.
    for (const char* xpath : {"//w:p[", "//zz:p", "count(//w:p)", ""})
        EXPECT_ERROR(doc.SelectNodes(xpath), "XPath \"" + std::string(xpath) + "\"") << xpath;
}

TEST(XmlDocument, EmptyDocumentSelectsNothing)
{
    TDocument doc;
    // An empty document has no root, and selecting on it returns nothing instead of failing.
    EXPECT_FALSE(doc.Root());
    EXPECT_TRUE(doc.SelectNodes("//w:p").empty());
    xml::TXmlErrors errors;
    // A failed parse fills the error list and leaves no root.
    EXPECT_FALSE(doc.LoadXml("<a><b></a>", &errors));
    EXPECT_FALSE(errors.empty());
    EXPECT_FALSE(doc.Root());
    EXPECT_TRUE(doc.SelectNodes("//*").empty());
}

TEST(XmlDocument, TextIsSetAsTextAndSerialisedInUtf8)
{
    TDocument doc;
    ASSERT_TRUE(doc.LoadXml("<r><t>old<b/>tail</t></r>"));
    TNode t = doc.SelectSingleNode("//t");
    const std::string text = "Иванов & сыновья <ООО> &amp; \"кавычки\"";
    // SetText replaces all children, including <b/>; the literal "&amp;" in the text is escaped
    // again to "&amp;amp;".
    t.SetText(text);
    t.SetAttribute("note", "a & b < c");
    EXPECT_EQ(t.Text(), text);

    const std::string xml = doc.Xml();
    EXPECT_NE(xml.find("encoding=\"UTF-8\""), std::string::npos);
    EXPECT_NE(xml.find("Иванов &amp; сыновья &lt;ООО&gt; &amp;amp;"), std::string::npos) << xml;

    TDocument again;
    ASSERT_TRUE(again.LoadXml(xml));
    EXPECT_EQ(again.SelectSingleNode("//t").Text(), text);
    EXPECT_EQ(again.SelectSingleNode("//t").Attribute("note"), "a & b < c");
    EXPECT_TRUE(again.SelectNodes("//b").empty());
}

TEST(XmlDocument, TextIsCleanedOfWhatXmlCannotCarry)
{
    const struct {
        std::string Text;
        std::optional<std::string> Fit;   // nullopt: fit as it is
    } cases[] = {
        {"Привет, мир \t\r\n😀", std::nullopt},
        {"a\vb\fc", "a b c"},                              // what word processors paste for a break
        {"a\x1c\x1f\xC2\x85" "b", "a   b"},               // separators and NEL
        {"\x01x\x1b\x7f\xC2\x9F", "x"},                   // other controls, C1 included
        {"x\xEF\xBF\xBE\xEF\xBF\xBF", "x"},              // U+FFFE, U+FFFF
        {"x\xC0\xBC\xED\xA0\x80\xFF\xD0", "x"},          // overlong, surrogate, stray and cut bytes
    };
    // XmlCharsOnly returns nullopt when the text is fit as it is; tab, CR, LF and characters
    // beyond the BMP are kept.
    for (const auto& c : cases) EXPECT_EQ(XmlCharsOnly(c.Text), c.Fit) << c.Text;

    TDocument doc;
    ASSERT_TRUE(doc.LoadXml("<r a=\"1\"/>"));
    TNodeList attributes = doc.Root().Attributes();
    ASSERT_EQ(attributes.size(), 1u);
    // An attribute node's SetText changes the attribute's value.
    attributes[0].SetText("2");
    EXPECT_EQ(doc.Root().Attribute("a"), "2");
}

TEST(XmlDocument, ReadsDeclaredEightBitEncoding)
{
    os::TTempFolder dir;
    // "Дом" in CP1251.
    test::WriteText(dir.Path() / "cp.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r n=\"\xC4\xEE\xEC\"/>");
    TDocument doc;
    ASSERT_TRUE(doc.Load(dir.Path() / "cp.xml"));
    EXPECT_EQ(doc.Root().Attribute("n"), "Дом");
}

TEST(XmlDocument, NeverLoadsExternalEntitiesOrDtd)
{
    os::TTempFolder dir;
    test::WriteText(dir.Path() / "secret.txt", "SECRET-CONTENT");
    test::WriteText(dir.Path() / "defaults.dtd", "<!ATTLIST r a CDATA \"from-dtd\">");
    const std::string secret = (dir.Path() / "secret.txt").string();
    test::WriteText(dir.Path() / "xxe.xml",
                    "<!DOCTYPE r SYSTEM \"defaults.dtd\" [<!ENTITY x SYSTEM \"file://" + secret +
                        "\">]><r>[&x;]</r>");
    TDocument doc;
    // The load result is not checked; the test only needs a root, whose text must not contain the
    // file's content, and no attribute default from the DTD.
    doc.Load(dir.Path() / "xxe.xml");
    ASSERT_TRUE(doc.Root());
    EXPECT_EQ(doc.Root().Text().find("SECRET"), std::string::npos);
    EXPECT_EQ(doc.Xml().find("SECRET"), std::string::npos);
    EXPECT_FALSE(doc.Root().Attribute("a").has_value());
}

TEST(XmlDocument, CopyBetweenDocumentsRepeatsNoNamespaceDeclaration)
{
    TDocument source;
    ASSERT_TRUE(source.LoadXml(kWordDoc));
    TDocument target;
    ASSERT_TRUE(target.LoadXml(
        R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml"><w:body/></w:wordDocument>)"));
    TNode body = target.SelectSingleNode("//w:body");
    for (TNode child : source.SelectSingleNode("//w:body").Children())
        body.AppendChild(target.ImportNode(child));

    const std::string xml = target.Xml();
    // The target already declares w, so the imported nodes add no second declaration of it.
    EXPECT_EQ(Count(xml, "xmlns:w="), 1u) << xml;
    // wx is not declared in the target: the copy brings its declaration along.
    EXPECT_EQ(Count(xml, "xmlns:wx="), 1u) << xml;
    TDocument reparsed;
    ASSERT_TRUE(reparsed.LoadXml(xml));
    EXPECT_EQ(reparsed.SelectNodes("/w:wordDocument/w:body/w:p").size(), 2u);
    EXPECT_EQ(reparsed.SelectNodes("/w:wordDocument/w:body/wx:sect").size(), 1u);
    // The source is untouched.
    EXPECT_EQ(source.SelectNodes("//w:p").size(), 2u);
}

TEST(XmlDocument, AWholeCopyIsEqualAndIndependent)
{
    TDocument source;
    ASSERT_TRUE(source.LoadXml(kWordDoc));
    TDocument copy;
    // LoadCopy makes a deep copy: changing the copy and importing into it leave the source equal
    // to a fresh parse of kWordDoc.
    copy.LoadCopy(source);
    EXPECT_EQ(copy.Xml(), source.Xml());

    // changed, added to and copied from, the copy leaves the source as it was
    for (TNode text : copy.SelectNodes("//w:t"))
        text.SetText("новое & <значение>");
    copy.SelectSingleNode("//w:body").AppendChild(copy.ImportNode(source.SelectSingleNode("//w:p")));
    EXPECT_EQ(source.Xml(), [] {
        TDocument original;
        original.LoadXml(kWordDoc);
        return original.Xml();
    }());
    TDocument reparsed;
    ASSERT_TRUE(reparsed.LoadXml(copy.Xml()));
    EXPECT_EQ(reparsed.SelectNodes("//w:p").size(), 3u);
    EXPECT_EQ(reparsed.SelectSingleNode("//w:t").Text(), "новое & <значение>");

    TDocument empty, emptyCopy;
    // Copying an empty document gives a document with no root.
    emptyCopy.LoadCopy(empty);
    EXPECT_FALSE(emptyCopy.Root());
}

TEST(XmlDocument, BuildsWithRegisteredPrefixesDeclaredOnceAtRoot)
{
    TDocument doc;
    // The w, wx and aml prefixes are registered, so elements and attributes use them freely and
    // the output declares each once.
    doc.SetRoot(doc.CreateElement("w:wordDocument"));
    TNode body = doc.Root().AppendChild(doc.CreateElement("w:body"));
    for (const char* text : {"one", "two"}) {
        TNode p = body.AppendChild(doc.CreateElement("w:p"));
        p.SetAttribute("wx:hint", text);
        p.AppendChild(doc.CreateText(text));
    }
    TNode annotation = doc.CreateElement("aml:annotation");
    annotation.SetAttribute("aml:id", "0");
    annotation.SetAttribute("w:type", "Word.Bookmark.Start");
    // Inserted before the first paragraph, the annotation becomes child 0 of three.
    body.InsertBefore(annotation, body.FirstChild());

    const std::string xml = doc.Xml();
    for (const char* decl : {"xmlns:w=", "xmlns:wx=", "xmlns:aml="})
        EXPECT_EQ(Count(xml, decl), 1u) << decl << "\n" << xml;
    TDocument reparsed;
    ASSERT_TRUE(reparsed.LoadXml(xml));
    TNodeList children = reparsed.SelectSingleNode("//w:body").Children();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].Name(), "aml:annotation");
    EXPECT_EQ(children[0].Attribute("w:type"), "Word.Bookmark.Start");
    EXPECT_EQ(children[2].Attribute("wx:hint"), "two");
    EXPECT_EQ(children[2].Text(), "two");

    // An unregistered prefix and a name with a space are both refused, for elements and for
    // attributes alike.
    EXPECT_ERROR(doc.CreateElement("zz:x"), "Префикс пространства имен \"zz\" не объявлен.");
    EXPECT_ERROR(body.SetAttribute("zz:x", "1"), "Префикс пространства имен \"zz\" не объявлен.");
    EXPECT_ERROR(doc.CreateElement("bad name"), "Недопустимое имя элемента XML \"bad name\".");
}

TEST(XmlDocument, RemovedAndMovedNodesStayUsable)
{
    TDocument doc;
    ASSERT_TRUE(doc.LoadXml(kWordDoc));
    TNodeList ts = doc.SelectNodes("//w:t");
    ASSERT_EQ(ts.size(), 3u);
    TNode firstP = doc.SelectNodes("//w:p")[0];
    // The removed handle and the nodes below it stay readable; the document then holds 2 w:t.
    firstP.Remove();
    // The handle and the nodes below it are still readable after removal.
    EXPECT_EQ(firstP.Name(), "w:p");
    EXPECT_EQ(ts[0].Text(), "%a");
    EXPECT_EQ(doc.SelectNodes("//w:t").size(), 2u);

    // Text nodes next to each other stay separate nodes (no merging behind the handle's back).
    TNode t = ts[1];
    // The new text node stays separate from "%b", so the element reads "%b+" while the handle
    // reads "+".
    TNode extra = t.AppendChild(doc.CreateText("+"));
    EXPECT_EQ(t.Text(), "%b+");
    EXPECT_EQ(extra.Text(), "+");

    // Moving within the document, and refusals.
    TNode body = doc.SelectSingleNode("//w:body");
    // Appending a node already in the document moves it to the end of body.
    body.AppendChild(firstP);
    EXPECT_EQ(body.LastChild(), firstP);
    // Inserting an ancestor into its own descendant and inserting a node from another document are
    // both refused.
    EXPECT_ERROR(firstP.AppendChild(body), "Узел XML нельзя вставить внутрь него самого.");
    TDocument other;
    EXPECT_ERROR(body.AppendChild(other.CreateElement("w:p")), "Узел XML принадлежит другому документу");
    // Removing an attribute that does not exist returns false.
    EXPECT_TRUE(t.RemoveAttribute("none") == false);
}
