/*
 * Wraps a libxml2 document for editing in memory: parsing from a file or from text, deep copying,
 * writing to a string or a file, creating and importing nodes, and running XPath with a list of
 * registered prefixes. Loading, copying and destruction all go through Reset. Reset drops the
 * cached XPath context, frees the kept detached nodes that have no parent, and frees the old
 * document. It also stores a pointer to this object in the new document's _private field, which
 * TNode::Document reads back. Nodes made here start detached and are recorded with KeepDetached,
 * and Node.cpp calls Linked once it links one in. Parser and XPath messages are gathered through a
 * TErrorCapture that lives while libxml2 runs.
 */
#include "platform/xml/Document.h"

#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/xml/ErrorCapture.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <unordered_map>

namespace vardel::xml {

namespace {

// Never XML_PARSE_NOENT (entity expansion) nor XML_PARSE_DTDLOAD / DTDATTR / DTDVALID.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES;

// Views a std::string's bytes as xmlChar without copying; the pointer is valid only while `text`
// lives unchanged.
const xmlChar* X(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// Deleter for unique_ptr that picks the libxml2 release call by pointer type, so one type serves
// strings, XPath contexts and XPath results.
struct TXmlFree {
    void operator()(xmlChar* p) const { xmlFree(p); }
    void operator()(xmlXPathContext* p) const { xmlXPathFreeContext(p); }
    void operator()(xmlXPathObject* p) const { xmlXPathFreeObject(p); }
};

// Builds a version 1.0 document with no children; an allocation failure becomes std::bad_alloc, so
// Reset(NewEmptyDoc()) is not handed a null document.
xmlDocPtr NewEmptyDoc()
{
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!doc)
        throw std::bad_alloc();
    return doc;
}

// Gives the URI libxml2 records as the document URL; when xmlPathToURI returns null, the plain
// path string is used instead.
std::string FileUri(const std::filesystem::path& file)
{
    std::unique_ptr<xmlChar, TXmlFree> uri(xmlPathToURI(X(file.string())));
    return uri ? reinterpret_cast<const char*>(uri.get()) : file.string();
}

// Parses `text` into `result` and returns whether a document was built; captured messages are
// appended to `errors` even on success.
bool Parse(std::string_view text, const std::string& url, xmlDocPtr& result, TXmlErrors* errors)
{
    // xmlReadMemory takes an int length, so text longer than INT_MAX is refused before the cast.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        if (errors)
            errors->push_back({0, "Файл слишком велик для разбора."});
        return false;
    }
    // Must be alive across xmlReadMemory so that libxml2's messages are collected here and do not
    // reach standard error.
    TErrorCapture capture;
    // An empty `url` is passed as null, so no URL is recorded for text parsed from memory.
    result = xmlReadMemory(text.data(), static_cast<int>(text.size()), url.empty() ? nullptr : url.c_str(), nullptr,
                           kParseOptions);
    if (errors) {
        TXmlErrors found = capture.Take();
        if (!result && found.empty())
            found.push_back({0, "Документ XML не разобран."});
        errors->insert(errors->end(), found.begin(), found.end());
    }
    return result != nullptr;
}

} // namespace

// Prefixes are copied into owned strings because RegisterNamespace may later change or add to
// them; the document starts with no root element.
TDocument::TDocument()
{
    InitLibrary();
    for (const TNamespace& ns : WordMl2003Namespaces())
        namespaces_.emplace_back(ns.Prefix, ns.Uri);
    Reset(NewEmptyDoc());
}

TDocument::~TDocument() { Reset(nullptr); }

// Takes ownership of `doc`, which may be null, as it is from the destructor.
void TDocument::Reset(xmlDocPtr doc)
{
    xpath_.reset();   // it belongs to the document that goes
    // Detached nodes first (they may use the old document's dictionary). A detached node that
    // was linked again, or sits under another detached node, is freed with its parent: decide
    // for all of them before freeing any.
    std::sort(detached_.begin(), detached_.end());
    // Duplicates are adjacent after the sort. For example, a node kept when created and kept again
    // when removed appears twice and must be freed once.
    detached_.erase(std::unique(detached_.begin(), detached_.end()), detached_.end());
    std::erase_if(detached_, [](xmlNodePtr node) { return node->parent != nullptr; });
    for (xmlNodePtr node : detached_)
        xmlFreeNode(node);
    detached_.clear();
    if (doc_)
        xmlFreeDoc(doc_);
    doc_ = doc;
    // Ties the raw document back to this TDocument; TNode::Document casts it back to reach the
    // prefixes and the detached list.
    if (doc_)
        doc_->_private = this;
}

bool TDocument::Load(const std::filesystem::path& file, TXmlErrors* errors)
{
    std::string content;
    try {
        content = os::ReadFile(file);
    } catch (const TError& e) {
        if (errors)
            errors->push_back({0, e.what()});
        Reset(NewEmptyDoc());
        return false;
    }
    xmlDocPtr doc = nullptr;
    // The URI of the absolute path is recorded as the document URL, so a relative path still names
    // the file.
    const bool parsed = Parse(content, FileUri(std::filesystem::absolute(file)), doc, errors);
    Reset(parsed ? doc : NewEmptyDoc());
    return parsed;
}

// Same as Load but from text, so no URL is recorded.
bool TDocument::LoadXml(std::string_view text, TXmlErrors* errors)
{
    xmlDocPtr doc = nullptr;
    const bool parsed = Parse(text, {}, doc, errors);
    Reset(parsed ? doc : NewEmptyDoc());
    return parsed;
}

// Expects `source` to hold a document. Every failure throws before Reset, so this document keeps
// its old content then; a failed copy frees the partial copy first.
void TDocument::LoadCopy(const TDocument& source)
{
    // Like xmlCopyDoc, but the copy gets a dictionary of its own: element and attribute names are then
    // shared within it instead of allocated once per node, here and in every copy made into it later.
    xmlDocPtr copy = xmlNewDoc(source.doc_->version ? source.doc_->version : reinterpret_cast<const xmlChar*>("1.0"));
    if (!copy)
        throw std::bad_alloc();
    copy->dict = xmlDictCreate();
    if (source.doc_->encoding)
        copy->encoding = xmlStrdup(source.doc_->encoding);
    if (source.doc_->URL)
        copy->URL = xmlStrdup(source.doc_->URL);
    copy->standalone = source.doc_->standalone;
    // The dictionary must already be set, so that the copied names are taken from copy->dict.
    xmlNodePtr children = source.doc_->children ? xmlDocCopyNodeList(copy, source.doc_->children) : nullptr;
    // A missing dictionary and a failed copy of a non-empty child list are checked together, after
    // the copy.
    if (!copy->dict || (source.doc_->children && !children)) {
        xmlFreeDoc(copy);
        throw TError("Не удалось скопировать документ XML.");
    }
    if (children)
        xmlAddChildList(reinterpret_cast<xmlNodePtr>(copy), children);
    Reset(copy);
}

// libxml2 allocates the buffer and `owned` frees it on every path; a null buffer means the dump
// failed.
std::string TDocument::Xml() const
{
    xmlChar* buffer = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc_, &buffer, &size, "UTF-8");
    std::unique_ptr<xmlChar, TXmlFree> owned(buffer);
    if (!buffer)
        throw TError("Не удалось записать документ XML.");
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
}

// Streams the output into a TReplacingWriter, and Commit is reached only after saving and closing
// both succeeded.
void TDocument::Save(const std::filesystem::path& file) const
{
    // Written as it is serialised: a package runs to megabytes and is not held twice in memory.
    struct TSink {
        os::TReplacingWriter Out;
        std::exception_ptr Failure;
    } sink {os::TReplacingWriter(file), nullptr};
    // C callback for xmlSaveToIO. It returns the byte count on success, or -1 after storing the
    // exception, which makes libxml2 report the write as failed.
    auto write = [](void* context, const char* buffer, int length) -> int {
        auto* target = static_cast<TSink*>(context);
        try {
            target->Out.Write(std::string_view(buffer, static_cast<size_t>(length)));
            return length;
        } catch (...) {
            target->Failure = std::current_exception();   // never thrown through the library
            return -1;
        }
    };
    xmlSaveCtxtPtr context = xmlSaveToIO(write, nullptr, &sink, "UTF-8", 0);
    if (!context)
        throw std::bad_alloc();
    const long saved = xmlSaveDoc(context, doc_);
    const int closed = xmlSaveClose(context);
    // A stored writer exception takes precedence over libxml2's return codes, so the caller sees
    // the writer's own error.
    if (sink.Failure)
        std::rethrow_exception(sink.Failure);
    if (saved < 0 || closed < 0)
        throw TError("Не удалось записать документ XML в файл \"" + file.string() + "\".");
    sink.Out.Commit();
}

// The document viewed as a node: libxml2 lets an xmlDoc be cast to an xmlNode, since both begin
// with the same fields.
TNode TDocument::Node() const { return TNode(reinterpret_cast<xmlNodePtr>(doc_)); }

TNode TDocument::Root() const { return TNode(xmlDocGetRootElement(doc_)); }

// Accepts only an element of this document; making the current root the root again does nothing.
void TDocument::SetRoot(TNode element)
{
    xmlNodePtr node = element.Raw();
    if (!node || node->type != XML_ELEMENT_NODE || node->doc != doc_)
        throw TError("Корнем документа XML может быть только элемент этого документа.");
    if (node == xmlDocGetRootElement(doc_))
        return;
    // Unlinking first takes the node out of any parent it had. The replaced root returned by
    // xmlDocSetRootElement is then outside the tree and is kept until the document goes.
    xmlUnlinkNode(node);
    if (xmlNodePtr old = xmlDocSetRootElement(doc_, node))
        KeepDetached(old);
}

// Splits at the first colon, and each part must be an NCName: "a:b:c" fails because "b:c" holds a
// colon.
TNode TDocument::CreateElement(std::string_view qualifiedName)
{
    const std::string name(qualifiedName);
    const size_t colon = name.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
    const std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
    if (local.empty() || xmlValidateNCName(X(local), 0) != 0 ||
        (!prefix.empty() && xmlValidateNCName(X(prefix), 0) != 0))
        throw TError("Недопустимое имя элемента XML \"" + name + "\".");

    // Made without a namespace and kept before the prefix is resolved, so if the lookup throws,
    // the node is still freed with the document.
    xmlNodePtr node = xmlNewDocNode(doc_, nullptr, X(local), nullptr);
    if (!node)
        throw std::bad_alloc();
    KeepDetached(node);
    if (prefix.empty())
        return TNode(node);

    // The declaration lives at the root (added there once when missing), so that elements made
    // with the same prefix repeat none of their own once linked.
    xmlNodePtr root = xmlDocGetRootElement(doc_);
    // Only declarations in scope at the root are searched; a prefix declared only deeper in the
    // tree must also be registered.
    xmlNsPtr ns = root ? xmlSearchNs(doc_, root, X(prefix)) : nullptr;
    if (!ns) {
        const std::string* uri = RegisteredNamespace(prefix);
        if (!uri)
            throw TError("Префикс пространства имен \"" + prefix + "\" не объявлен.");
        // With no root yet, the declaration goes on the new element itself.
        ns = xmlNewNs(root ? root : node, X(*uri), X(prefix));
    }
    xmlSetNs(node, ns);
    return TNode(node);
}

TNode TDocument::CreateText(std::string_view text)
{
    xmlNodePtr node =
        xmlNewDocTextLen(doc_, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
    if (!node)
        throw std::bad_alloc();
    KeepDetached(node);
    return TNode(node);
}

// The copy belongs to this document but is linked nowhere. With deep false, mode 2 of
// xmlDocCopyNode copies the node with its attributes and namespaces but not its children.
TNode TDocument::ImportNode(TNode source, bool deep)
{
    xmlNodePtr node = source.Raw();
    // Document, attribute and namespace nodes are refused, because they cannot be copied in as
    // detached children.
    if (!node || node->type == XML_DOCUMENT_NODE || node->type == XML_ATTRIBUTE_NODE ||
        node->type == XML_NAMESPACE_DECL)
        throw TError("Этот узел XML нельзя скопировать.");
    xmlNodePtr copy = xmlDocCopyNode(node, doc_, deep ? 1 : 2);
    if (!copy)
        throw TError("Не удалось скопировать узел XML.");
    KeepDetached(copy);
    return TNode(copy);
}

// Replaces the URI of an existing prefix or appends a new pair. Declarations already in the tree
// are untouched; only XPath and later name resolution see the change.
void TDocument::RegisterNamespace(std::string_view prefix, std::string_view uri)
{
    xpath_.reset();   // made again with the new prefix
    for (auto& [p, u] : namespaces_)
        if (p == prefix) {
            u = uri;
            return;
        }
    namespaces_.emplace_back(prefix, uri);
}

// Linear search over the ten starting prefixes plus any registered since.
const std::string* TDocument::RegisteredNamespace(std::string_view prefix) const
{
    for (const auto& [p, u] : namespaces_)
        if (p == prefix)
            return &u;
    return nullptr;
}

// Owns the XPath context and the compiled expressions keyed by their text; each compiled
// expression is freed when the cache is emptied or TXPath is destroyed.
struct TDocument::TXPath {
    std::unique_ptr<xmlXPathContext, TXmlFree> Context;
    std::unordered_map<std::string, xmlXPathCompExprPtr> Compiled;
    ~TXPath()
    {
        for (auto& [text, expression] : Compiled) xmlXPathFreeCompExpr(expression);
    }
};

// Defined here because TXPath is complete only in this file; the header names this deleter so that
// the unique_ptr can hold an incomplete type.
void TDocument::TXPathFree::operator()(TXPath* xpath) const { delete xpath; }

// `context` must be null or belong to this document; null means the document node. Only node sets
// are accepted: "count(//w:p)" evaluates to a number and throws.
TNodeList TDocument::SelectNodes(std::string_view xpath, TNode context) const
{
    const std::string expression(xpath);
    if (context && context.Raw()->doc != doc_)
        throw TError("Узел XML принадлежит другому документу.");
    // Messages from compiling or evaluating are collected here and become the text of the thrown
    // error.
    TErrorCapture capture;
    if (!xpath_) {
        auto made = std::unique_ptr<TXPath, TXPathFree>(new TXPath);
        made->Context.reset(xmlXPathNewContext(doc_));
        if (!made->Context)
            throw std::bad_alloc();
        // The context is built on first use with the prefixes as they are now; RegisterNamespace
        // and Reset drop it, so the next query builds it again.
        for (const auto& [prefix, uri] : namespaces_)
            xmlXPathRegisterNs(made->Context.get(), X(prefix), X(uri));
        xpath_ = std::move(made);
    }
    xmlXPathContext* ctx = xpath_->Context.get();
    // One context serves every query, so its node is set again on each call.
    ctx->node = context ? context.Raw() : reinterpret_cast<xmlNodePtr>(doc_);

    constexpr size_t kCompiledKept = 256;   // a document's own expressions; text built from data does not pile up
    auto found = xpath_->Compiled.find(expression);
    if (found == xpath_->Compiled.end()) {
        xmlXPathCompExprPtr compiled = xmlXPathCtxtCompile(ctx, X(expression));
        if (!compiled)
            throw TError("Ошибка в выражении XPath \"" + expression + "\": " + capture.Text("выражение не вычислено") +
                         ".");
        // A full cache is emptied whole, not trimmed: with 256 kept, the new expression is then
        // the only entry.
        if (xpath_->Compiled.size() >= kCompiledKept) {
            for (auto& [text, kept] : xpath_->Compiled) xmlXPathFreeCompExpr(kept);
            xpath_->Compiled.clear();
        }
        found = xpath_->Compiled.emplace(expression, compiled).first;
    }
    // `result` frees the XPath object; the node pointers copied out of it point into the document
    // and outlive it.
    std::unique_ptr<xmlXPathObject, TXmlFree> result(xmlXPathCompiledEval(found->second, ctx));
    if (!result)
        throw TError("Ошибка в выражении XPath \"" + expression + "\": " + capture.Text("выражение не вычислено") +
                     ".");
    if (result->type != XPATH_NODESET)
        throw TError("Выражение XPath \"" + expression + "\" не выбирает узлы.");

    TNodeList nodes;
    if (const xmlNodeSet* set = result->nodesetval) {
        nodes.reserve(static_cast<size_t>(set->nodeNr));
        for (int i = 0; i < set->nodeNr; ++i)
            // Namespace nodes are temporary copies owned by the result: they cannot be kept.
            if (set->nodeTab[i]->type != XML_NAMESPACE_DECL)
                nodes.emplace_back(set->nodeTab[i]);
    }
    return nodes;
}

// A null node is ignored; duplicates are allowed and removed in Reset.
void TDocument::KeepDetached(xmlNodePtr node)
{
    if (node)
        detached_.push_back(node);
}

void TDocument::Linked(xmlNodePtr node)
{
    if (!detached_.empty() && detached_.back() == node)
        detached_.pop_back();
}

} // namespace vardel::xml
