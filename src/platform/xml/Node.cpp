/*
 * Implements TNode, a non-owning handle over a libxml2 node, and the tree edits that keep such
 * handles valid. Reads go straight to libxml2's fields. An edit that takes a node out of the tree
 * hands it to the owning TDocument, found through the document's _private pointer, with
 * KeepDetached. Linking a node calls Link, then TDocument::Linked, then FitNamespaces.
 * XmlCharsOnly, at the end, strips bytes and characters that XML text cannot hold.
 */
#include "platform/xml/Node.h"

#include "platform/os/Error.h"
#include "platform/xml/Document.h"

#include <libxml/tree.h>

#include <memory>

namespace vardel::xml {

namespace {

const xmlChar* X(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }
// Maps a null libxml2 string to an empty std::string.
std::string S(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : std::string(); }

struct TXmlCharFree {
    void operator()(xmlChar* p) const { xmlFree(p); }
};

// Gives "prefix:name" when the namespace has a prefix; a default namespace or none gives the bare
// name.
std::string QualifiedName(const xmlNs* ns, const xmlChar* name)
{
    if (ns && ns->prefix)
        return S(ns->prefix) + ":" + S(name);
    return S(name);
}

// Splits at the first colon: "w:val" gives {"w", "val"} and "val" gives {"", "val"}.
std::pair<std::string, std::string> SplitName(std::string_view qualifiedName)
{
    const size_t colon = qualifiedName.find(':');
    if (colon == std::string_view::npos)
        return {std::string(), std::string(qualifiedName)};
    return {std::string(qualifiedName.substr(0, colon)), std::string(qualifiedName.substr(colon + 1))};
}

bool IsElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

// Only elements and the document node may receive children through InsertBefore.
bool CanHoldChildren(const xmlNode* node)
{
    return node && (node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE);
}

// The node kinds that may sit among children; attributes, documents and declarations fall to the
// default and are refused.
bool CanBeChild(const xmlNode* node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE: case XML_TEXT_NODE: case XML_CDATA_SECTION_NODE: case XML_COMMENT_NODE:
    case XML_PI_NODE: case XML_ENTITY_REF_NODE:
        return true;
    default:
        return false;
    }
}

// Matches the qualified name as written, prefix included, so "w:val" does not find an attribute
// whose namespace is bound to another prefix, even one with the same URI.
xmlAttrPtr FindAttribute(const xmlNode* node, std::string_view qualifiedName)
{
    if (!IsElement(node))
        return nullptr;
    for (xmlAttrPtr attr = node->properties; attr; attr = attr->next)
        if (QualifiedName(attr->ns, attr->name) == qualifiedName)
            return attr;
    return nullptr;
}

// The declaration of `prefix` in scope at `node`; else the document's registered namespace,
// declared once at the top element above `node` (the root when the node is in the tree).
xmlNsPtr ResolvePrefix(xmlNodePtr node, const std::string& prefix)
{
    // A declaration in scope is used even when its URI differs from the registered one.
    if (xmlNsPtr ns = xmlSearchNs(node->doc, node, X(prefix)))
        return ns;
    const std::string* uri = TNode(node).Document().RegisteredNamespace(prefix);
    if (!uri)
        throw TError("Префикс пространства имен \"" + prefix + "\" не объявлен.");
    // Climbs to the highest element ancestor; for a detached subtree that is its own top, so the
    // declaration travels with it when it is linked.
    xmlNodePtr top = node;
    while (IsElement(top->parent))
        top = top->parent;
    xmlNsPtr ns = xmlNewNs(top, X(*uri), X(prefix));
    if (!ns)
        throw TError("Не удалось объявить префикс пространства имен \"" + prefix + "\".");
    return ns;
}

// Repoints every element and attribute in the sibling chain starting at `node`, and in their
// descendants, from one declaration to another; the recursion goes as deep as the tree.
void Redirect(xmlNodePtr node, xmlNsPtr from, xmlNsPtr to)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (node->ns == from)
            node->ns = to;
        for (xmlAttrPtr attr = node->properties; attr; attr = attr->next)
            if (attr->ns == from)
                attr->ns = to;
        Redirect(node->children, from, to);
    }
}

// Drops from the top of a freshly linked subtree the declarations that its new place already has
// in scope with the same meaning, then declares whatever the subtree uses and no longer sees.
void FitNamespaces(xmlNodePtr node)
{
    if (!IsElement(node))
        return;
    // A subtree linked under the document node has no outer element scope to merge with.
    if (IsElement(node->parent)) {
        // `link` holds the address of the pointer to each entry, so an entry can be unhooked
        // without tracking the previous one.
        xmlNsPtr* link = &node->nsDef;
        while (xmlNsPtr def = *link) {
            xmlNsPtr outer = xmlSearchNs(node->doc, node->parent, def->prefix);
            // Only a declaration with the same prefix and the same URI is dropped; one whose URI
            // differs stays and shadows the outer one.
            if (outer && xmlStrEqual(outer->href, def->href)) {
                if (node->ns == def)
                    node->ns = outer;
                for (xmlAttrPtr attr = node->properties; attr; attr = attr->next)
                    if (attr->ns == def)
                        attr->ns = outer;
                // Every use in the subtree must point at `outer` before xmlFreeNs runs.
                Redirect(node->children, def, outer);
                *link = def->next;
                def->next = nullptr;
                xmlFreeNs(def);
            } else {
                link = &def->next;
            }
        }
    }
    // Then adds declarations on `node` for any namespace used inside it that is not in scope at
    // its new place.
    xmlReconciliateNs(node->doc, node);
}

// Links a detached node into `parent`, before `before` or last. Done by hand because libxml2's own
// calls merge adjacent text nodes and free the one given, which would leave handles dangling.
void Link(xmlNodePtr parent, xmlNodePtr node, xmlNodePtr before)
{
    // Sets the links of `node` and its neighbours; `node` must be detached, and `before`, when
    // given, must be a child of `parent`.
    node->parent = parent;
    node->next = before;
    node->prev = before ? before->prev : parent->last;
    if (node->prev)
        node->prev->next = node;
    else
        parent->children = node;
    if (before)
        before->prev = node;
    else
        parent->last = node;
}

} // namespace

// Every accessor starts here, so a null handle throws TError.
xmlNodePtr TNode::Require() const
{
    if (!node_)
        throw TError("Узел XML не задан.");
    return node_;
}

// Reads the owner through doc->_private, set by TDocument::Reset; a node whose document has no
// owner throws.
TDocument& TNode::Document() const
{
    xmlNodePtr node = Require();
    if (!node->doc || !node->doc->_private)
        throw TError("Узел XML не принадлежит документу.");
    return *static_cast<TDocument*>(node->doc->_private);
}

TNodeKind TNode::Kind() const
{
    switch (Require()->type) {
    case XML_ELEMENT_NODE: return TNodeKind::nkElement;
    case XML_ATTRIBUTE_NODE: return TNodeKind::nkAttribute;
    case XML_TEXT_NODE: return TNodeKind::nkText;
    case XML_CDATA_SECTION_NODE: return TNodeKind::nkCData;
    case XML_COMMENT_NODE: return TNodeKind::nkComment;
    case XML_PI_NODE: return TNodeKind::nkProcessingInstruction;
    case XML_DOCUMENT_NODE: return TNodeKind::nkDocument;
    default: return TNodeKind::nkOther;
    }
}

// Elements and attributes get their prefixed name; other kinds return libxml2's name field, or an
// empty string when it is null.
std::string TNode::Name() const
{
    xmlNodePtr node = Require();
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE)
        return QualifiedName(node->ns, node->name);
    return S(node->name);
}

std::string TNode::LocalName() const { return std::string(LocalNameView()); }

std::string TNode::NamespaceUri() const { return std::string(NamespaceView()); }

// Views into libxml2 memory: valid only until the node is changed or freed.
std::string_view TNode::LocalNameView() const
{
    const xmlChar* name = Require()->name;
    return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view();
}

std::string_view TNode::NamespaceView() const
{
    xmlNodePtr node = Require();
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns && node->ns->href)
        return reinterpret_cast<const char*>(node->ns->href);
    return {};
}

// For an element, xmlNodeGetContent joins the text of all its descendants.
std::string TNode::Text() const
{
    std::unique_ptr<xmlChar, TXmlCharFree> text(xmlNodeGetContent(Require()));
    return S(text.get());
}

void TNode::SetText(std::string_view text)
{
    xmlNodePtr node = Require();
    switch (node->type) {
    case XML_TEXT_NODE: case XML_CDATA_SECTION_NODE: case XML_COMMENT_NODE: case XML_PI_NODE:
        // For these kinds the content is stored as it stands, never parsed for entities.
        xmlNodeSetContentLen(node, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
        return;
    case XML_ELEMENT_NODE: case XML_ATTRIBUTE_NODE:
        break;
    default:
        throw TError("У этого узла XML нет текста.");
    }
    // The old children are unlinked and kept, not freed, so handles to them stay valid. One new
    // text node then replaces them, or none when `text` is empty.
    TDocument& document = Document();
    while (xmlNodePtr child = node->children) {
        xmlUnlinkNode(child);
        document.KeepDetached(child);
    }
    if (text.empty())
        return;
    xmlNodePtr textNode = document.CreateText(text).Raw();
    // Link is used so the new node is never merged away; CreateText kept it last, so Linked
    // removes it from the list again.
    Link(node, textNode, nullptr);
    document.Linked(textNode);
}

// Namespace declarations are not stored as attributes, so they are answered from nsDef: "xmlns"
// gives the default namespace and "xmlns:w" the URI bound to w.
std::optional<std::string> TNode::Attribute(std::string_view qualifiedName) const
{
    xmlNodePtr node = Require();
    if (!IsElement(node))
        return std::nullopt;
    if (qualifiedName == "xmlns" || qualifiedName.starts_with("xmlns:")) {
        // 6 is the length of "xmlns:"; for a bare "xmlns" the prefix stays empty and matches a
        // declaration with a null prefix.
        const std::string prefix(qualifiedName.size() > 6 ? qualifiedName.substr(6) : std::string_view());
        for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
            if (S(ns->prefix) == prefix)
                return S(ns->href);
        return std::nullopt;
    }
    if (xmlAttrPtr attr = FindAttribute(node, qualifiedName))
        return TNode(reinterpret_cast<xmlNodePtr>(attr)).Text();
    return std::nullopt;
}

void TNode::SetAttribute(std::string_view qualifiedName, std::string_view value)
{
    xmlNodePtr node = Require();
    if (!IsElement(node))
        throw TError("Атрибуты есть только у элементов XML.");
    const auto [prefix, local] = SplitName(qualifiedName);
    if (local.empty() || xmlValidateNCName(X(local), 0) != 0 ||
        (!prefix.empty() && xmlValidateNCName(X(prefix), 0) != 0))
        throw TError("Недопустимое имя атрибута XML \"" + std::string(qualifiedName) + "\".");
    const std::string text(value);

    // "xmlns" or "xmlns:p" changes or adds a declaration on this element; nodes already using that
    // declaration pick up the new URI.
    if (qualifiedName == "xmlns" || prefix == "xmlns") {
        const std::string declared = prefix.empty() ? std::string() : local;
        for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
            if (S(ns->prefix) == declared) {
                xmlFree(const_cast<xmlChar*>(ns->href));
                ns->href = xmlStrdup(X(text));
                return;
            }
        if (!xmlNewNs(node, X(text), declared.empty() ? nullptr : X(declared)))
            throw TError("Не удалось объявить пространство имен \"" + text + "\".");
        return;
    }

    xmlAttrPtr done = nullptr;
    // An existing attribute keeps its namespace; a new prefixed one goes through ResolvePrefix,
    // which may add a declaration higher up.
    if (xmlAttrPtr existing = FindAttribute(node, qualifiedName))
        done = xmlSetNsProp(node, existing->ns, X(local), X(text));
    else
        done = xmlSetNsProp(node, prefix.empty() ? nullptr : ResolvePrefix(node, prefix), X(local), X(text));
    if (!done)
        throw TError("Не удалось задать атрибут XML \"" + std::string(qualifiedName) + "\".");
}

// The attribute is unlinked and kept, not freed; a non-element finds nothing and returns false.
bool TNode::RemoveAttribute(std::string_view qualifiedName)
{
    xmlAttrPtr attr = FindAttribute(Require(), qualifiedName);
    if (!attr)
        return false;
    xmlNodePtr node = reinterpret_cast<xmlNodePtr>(attr);
    xmlUnlinkNode(node);
    Document().KeepDetached(node);
    return true;
}

TNode TNode::Parent() const
{
    xmlNodePtr parent = Require()->parent;
    return TNode(parent);
}

TNode TNode::FirstChild() const { return TNode(Require()->children); }
TNode TNode::LastChild() const { return TNode(Require()->last); }
TNode TNode::NextSibling() const { return TNode(Require()->next); }
TNode TNode::PreviousSibling() const { return TNode(Require()->prev); }

// An attribute's value is held in child text nodes, but an attribute lists no children here.
TNodeList TNode::Children() const
{
    TNodeList children;
    if (Require()->type == XML_ATTRIBUTE_NODE)
        return children;
    for (xmlNodePtr child = node_->children; child; child = child->next)
        children.emplace_back(child);
    return children;
}

TNodeList TNode::Attributes() const
{
    TNodeList attributes;
    if (Require()->type != XML_ELEMENT_NODE) return attributes;
    for (xmlAttrPtr attr = node_->properties; attr; attr = attr->next)
        attributes.emplace_back(reinterpret_cast<xmlNodePtr>(attr));
    return attributes;
}

TNode TNode::AppendChild(TNode child) { return InsertBefore(child, TNode()); }

TNode TNode::InsertBefore(TNode child, TNode reference)
{
    xmlNodePtr parent = Require();
    xmlNodePtr node = child.Require();
    xmlNodePtr before = reference.Raw();
    if (!CanHoldChildren(parent) || !CanBeChild(node))
        throw TError("Узел XML нельзя вставить в это место.");
    if (node->doc != parent->doc)
        throw TError("Узел XML принадлежит другому документу: сначала его нужно скопировать.");
    if (before && before->parent != parent)
        throw TError("Узел, перед которым выполняется вставка, не является дочерним.");
    // Inserting a node before itself leaves it in place.
    if (node == before)
        return child;
    // Walks up from `parent`; meeting `node` on the way means the insert would make a cycle.
    for (xmlNodePtr up = parent; up; up = up->parent)
        if (up == node)
            throw TError("Узел XML нельзя вставить внутрь него самого.");
    // A second element under the document node is refused.
    if (parent->type == XML_DOCUMENT_NODE && node->type == XML_ELEMENT_NODE && xmlDocGetRootElement(parent->doc))
        throw TError("У документа XML может быть только один корневой элемент.");

    TDocument& document = Document();
    // A node moved from elsewhere is unlinked and kept; Linked then pops it again, because it is
    // last in the list.
    if (node->parent) {
        xmlUnlinkNode(node);
        document.KeepDetached(node);
    }
    Link(parent, node, before);
    document.Linked(node);
    // Fitted after linking, because the search for outer declarations needs the new parent.
    FitNamespaces(node);
    return child;
}

// A node with no parent is left as it is; otherwise it is unlinked and kept, so handles to it stay
// valid.
void TNode::Remove()
{
    xmlNodePtr node = Require();
    if (node->type == XML_DOCUMENT_NODE)
        throw TError("Документ XML нельзя удалить из него самого.");
    if (!node->parent)
        return;
    xmlUnlinkNode(node);
    Document().KeepDetached(node);
}

TNodeList TNode::SelectNodes(std::string_view xpath) const { return Document().SelectNodes(xpath, *this); }

// Evaluates the whole expression and returns the first node of the result, or a null node when it
// is empty.
TNode TNode::SelectSingleNode(std::string_view xpath) const
{
    TNodeList nodes = SelectNodes(xpath);
    return nodes.empty() ? TNode() : nodes.front();
}

namespace {

// The length of the UTF-8 sequence at `at` and the character it holds; 0 when the bytes there are
// not a well-formed sequence (overlong forms and surrogates included).
size_t Utf8At(std::string_view text, size_t at, char32_t& code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // Lead byte below 0x80 gives length 1, 0xC2 to 0xDF gives 2, 0xE0 to 0xEF gives 3, and 0xF0 to
    // 0xF4 gives 4. Any other byte, such as a stray continuation byte, is invalid.
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // Keeps the payload bits of the lead byte: for length 3, 0x7F >> 3 = 0x0F keeps four bits.
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // The least value for each length rejects overlong forms: E0 80 80 decodes to 0, which is
    // below 0x800.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

enum class TCharFate { cfKeep, cfBlank, cfDrop };

// Tab, line feed and carriage return are kept. Vertical tab, form feed, 0x1C to 0x1F and 0x85
// become a space. Other C0 and C1 controls, U+FFFE and U+FFFF are dropped, and every other
// character is kept.
TCharFate FateOf(char32_t code)
{
    if (code == 0x09 || code == 0x0A || code == 0x0D) return TCharFate::cfKeep;
    if (code == 0x0B || code == 0x0C || (code >= 0x1C && code <= 0x1F) || code == 0x85) return TCharFate::cfBlank;
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0xFFFE || code == 0xFFFF) return TCharFate::cfDrop;
    return TCharFate::cfKeep;
}

} // namespace

// Returns nullopt when nothing changes, so unchanged text is not copied. For example "a\x0Bb"
// gives "a b", and a lone 0xFF byte is dropped.
std::optional<std::string> XmlCharsOnly(std::string_view text)
{
    std::string out;
    bool changed = false;
    for (size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const size_t length = Utf8At(text, at, code);
        const TCharFate fate = length == 0 ? TCharFate::cfDrop : FateOf(code);
        if (fate != TCharFate::cfKeep && !changed) {
            changed = true;
            // Copies the untouched prefix once, at the first character that is not kept.
            out.assign(text.substr(0, at));
        }
        if (fate == TCharFate::cfBlank) out.push_back(' ');
        else if (fate == TCharFate::cfKeep && changed) out.append(text.substr(at, length));
        // An invalid sequence advances by one byte, so the next byte is tried as a new lead.
        at += length == 0 ? 1 : length;
    }
    if (!changed) return std::nullopt;
    return out;
}

} // namespace vardel::xml
