#pragma once

#include "platform/ui/UiServices.h"
#include "platform/xml/Document.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vardel {

// The system's XML document object: one DOM document with the WordprocessingML 2003 prefixes
// usable in every XPath expression, and the node list selected last. The printed-document
// engine derives from it.
class TXml {
public:
    // Create: an empty document, filled from `fn` when it names an existing file (a file that
    // does not parse leaves the document empty, without a message). CurrentNode is the document.
    // Should the document itself fail to come into being, the failure is shown ("Ошибка") and
    // the object is still made, without a document.
    explicit TXml(const std::string& fn = {});
    // Destroy: releases the document.
    virtual ~TXml();
    TXml(const TXml&) = delete;
    TXml& operator=(const TXml&) = delete;

    // The document; nullptr only when it could not be created.
    xml::TDocument* Root() const { return xmlRoot.get(); }

    // The node or node list selected last (after construction: the document).
    const xml::TNodeList& CurrentNode() const { return xmlCurrentNode; }
    void SetCurrentNode(xml::TNodeList nodes) { xmlCurrentNode = std::move(nodes); }

    // Selects nodes from the document, keeps them as CurrentNode and returns their number.
    // Throws TError for an expression that is not valid or selects no nodes.
    int SelectNodes(const std::string& xpath);
    // The attribute `name` (as written, "w:val") of item `index` (from 0) of CurrentNode; "" when
    // the item has no such attribute. Throws TError when `index` is out of range.
    std::string NodeAttribute(int index, const std::string& name) const;

    // Every carriage return becomes the two characters "\n"; everything else is kept.
    static std::string StrToXml(std::string_view s);
    // Every two characters "\n" become one carriage return; everything else is kept.
    static std::string XmlToStr(std::string_view s);

protected:
    std::unique_ptr<xml::TDocument> xmlRoot;
    xml::TNodeList xmlCurrentNode;
};

// The reasons why `xmlFile` does not satisfy the schema set of `xsdFile` (every error, parse
// errors included); empty when the file is valid. `ns` is the schema's target namespace, or empty
// for a schema without one or when it need not be checked. Schema sets are compiled once per
// process. Throws TError when the schema cannot be used (file missing, not compilable, other
// namespace than `ns`).
std::vector<std::string> SchemaErrors(const std::string& xmlFile, const std::string& xsdFile, const std::string& ns);

// A reason broken into lines: "\r\n" after every 80th character of a line; a carriage return
// of the reason starts a new count.
std::string ReflowReason(std::string_view reason);

// The report of a failed validation: "Первые 5 ошибок." ahead when there are more than five,
// then each reason reflowed and followed by an empty line; at most 4000 characters.
std::string ValidationReport(const std::vector<std::string>& reasons);

// Validates `xmlFile` against `xsdFile`. When it is not valid, shows "Ошибка XML-файла:" with the
// file's path and the report in a message box "Ошибка" owned by `owner`. A schema that cannot be
// used (a missing file among them) is shown the same way, naming the schema file. Returns
// whether the file is valid.
bool ValidateXml(ui::TWindowHandle owner, const std::string& xmlFile, const std::string& xsdFile,
                 const std::string& ns);

} // namespace vardel
