#pragma once

#include "platform/xml/Namespaces.h"
#include "platform/xml/Node.h"
#include "platform/xml/XmlError.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _xmlDoc;

namespace vardel::xml {

// An XML document in memory (DOM). Parsing never reaches the network and never loads or expands
// external entities; the DTD is not loaded. Every XPath expression may use the prefixes
// registered with the document: those of WordprocessingML 2003 from the start, plus any added
// with RegisterNamespace.
class TDocument {
public:
    TDocument();   // empty: no document element
    ~TDocument();
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    // Replaces the content by the parsed file. Returns false, leaving the document empty, when the
    // file cannot be read or is not well-formed; `errors` (when given) receives every message of
    // the parser, also those of a document that was built (namespace errors). Nodes of the
    // previous content become invalid.
    bool Load(const std::filesystem::path& file, TXmlErrors* errors = nullptr);
    bool LoadXml(std::string_view text, TXmlErrors* errors = nullptr);
    // Replaces the content by a deep copy of `source` (much cheaper than parsing it again).
    // Throws TError when the copy cannot be made.
    void LoadCopy(const TDocument& source);

    // Serialisation in UTF-8 with the XML declaration.
    std::string Xml() const;
    // Writes Xml() beside `file` and renames it into place. Throws TError.
    void Save(const std::filesystem::path& file) const;

    TNode Node() const;   // the document node itself
    TNode Root() const;   // the document element, or a null node
    void SetRoot(TNode element);

    // New detached nodes of this document (link them with AppendChild / InsertBefore).
    TNode CreateElement(std::string_view qualifiedName);
    TNode CreateText(std::string_view text);
    // A copy of `source` (of any document) belonging to this one, detached.
    TNode ImportNode(TNode source, bool deep = true);

    void RegisterNamespace(std::string_view prefix, std::string_view uri);
    // The namespace registered under `prefix`, or nullptr.
    const std::string* RegisteredNamespace(std::string_view prefix) const;

    TNodeList SelectNodes(std::string_view xpath) const { return SelectNodes(xpath, Node()); }
    TNodeList SelectNodes(std::string_view xpath, TNode context) const;
    TNode SelectSingleNode(std::string_view xpath) const { return Node().SelectSingleNode(xpath); }

    _xmlDoc* Raw() const { return doc_; }
    // Keeps a node taken out of the tree (or never linked) until the document goes away.
    void KeepDetached(_xmlNode* node);
    // The node has been linked into a tree that frees it. A node made and linked at once is the
    // last one kept and is dropped from the list; one kept earlier stays listed and is passed
    // over when the document goes away, as any listed node with a parent is.
    void Linked(_xmlNode* node);

private:
    void Reset(_xmlDoc* doc);

    _xmlDoc* doc_ = nullptr;
    std::vector<std::pair<std::string, std::string>> namespaces_;
    // The XPath evaluation of this document, made on first use with the registered prefixes, and the
    // expressions compiled so far: a document is queried many times with the same few expressions.
    struct TXPath;
    struct TXPathFree {
        void operator()(TXPath* xpath) const;
    };
    mutable std::unique_ptr<TXPath, TXPathFree> xpath_;
    std::vector<_xmlNode*> detached_;   // in the order kept; a node may be listed twice
};

} // namespace vardel::xml
