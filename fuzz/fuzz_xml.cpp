// The XML layer as the reports and the viewer use it: the bytes loaded as a document, selections
// with the WordprocessingML prefixes every document knows, the nodes read, a copy of the document
// element carried into a document of Word's own (where the namespace declarations in scope are
// not repeated), a selected node taken out, and both documents serialised.
#include "FuzzSupport.h"

#include "platform/xml/Document.h"

#include <array>
#include <string>

namespace {

using namespace vardel;

constexpr std::array kSelections {
    "//w:p",
    "/w:wordDocument/w:body//w:r[w:rPr]/w:t",
    "//w:tbl//w:tc[.//w:t[contains(., 'а')]]",
    "//@w:val | //@wx:font",
    "//v:shape | //o:p | //w10:wrap | //aml:annotation | //dt:dt | //ve:AlternateContent | //wsp:rsid | //sl:schema",
    "//*[local-name()='CadastralBlock']//*[@CadastralNumber]",
    ".//*[local-name()='EntitySpatial']/*/*[1]",
    "//comment() | //processing-instruction() | //text()[normalize-space()]",
};

void ReadNode(const xml::TNode& node)
{
    node.Kind();
    node.Name();
    node.LocalName();
    node.NamespaceUri();
    node.Text();
    node.Attribute("w:val");
    node.Attribute("xmlns:w");
    node.Parent();
}

void Read(xml::TDocument& document)
{
    const xml::TNode root = document.Root();
    xml::TNode taken;
    for (const char* selection : kSelections)
        fuzz::Refusable([&] {
            for (const xml::TNode& node : document.SelectNodes(selection)) {
                ReadNode(node);
                if (!taken && node.Kind() == xml::TNodeKind::nkElement && node != root) taken = node;
            }
        });

    xml::TDocument word;
    fuzz::Refusable([&] {
        xml::TNode body = word.CreateElement("w:wordDocument");
        word.SetRoot(body);
        body = body.AppendChild(word.CreateElement("w:body"));
        if (root) body.AppendChild(word.ImportNode(root));
        word.Xml();
    });
    fuzz::Refusable([&] {
        if (taken) taken.Remove();
        document.Xml();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    xml::TDocument document;
    xml::TXmlErrors errors;
    if (document.LoadXml(fuzz::Text(data, size), &errors)) Read(document);
    return 0;
}
