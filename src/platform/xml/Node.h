#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

namespace vardel::xml {

class TDocument;
class TNode;
using TNodeList = std::vector<TNode>;

enum class TNodeKind {
    nkElement,
    nkAttribute,
    nkText,
    nkCData,
    nkComment,
    nkProcessingInstruction,
    nkDocument,
    nkOther
};

// A node of a TDocument (element, attribute, text, or the document itself). It does not own the
// node; the handle stays usable as long as its document lives, because nodes taken out of the
// tree are kept until the document goes away. Failures throw vardel::TError.
class TNode {
public:
    TNode() = default;
    explicit TNode(_xmlNode* node) : node_(node) {}

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const TNode&) const = default;
    _xmlNode* Raw() const { return node_; }
    TDocument& Document() const;

    TNodeKind Kind() const;
    std::string Name() const;          // as written, with its prefix: "w:t"
    std::string LocalName() const;     // "t"
    std::string NamespaceUri() const;  // "" for none
    // The same two without a copy, valid as long as the node: for walks over large documents.
    std::string_view LocalNameView() const;
    std::string_view NamespaceView() const;

    // Text content of the node and everything below it.
    std::string Text() const;
    // Replaces the content by one text node holding `text` as it stands ("&" stays "&").
    void SetText(std::string_view text);

    // Attribute by the name as written ("w:val", "xmlns:w"); nullopt when there is none.
    std::optional<std::string> Attribute(std::string_view qualifiedName) const;
    // Sets or replaces an attribute; a prefix must be declared in scope or registered with the
    // document (its declaration is then added once, at the root).
    void SetAttribute(std::string_view qualifiedName, std::string_view value);
    bool RemoveAttribute(std::string_view qualifiedName);

    TNode Parent() const;
    TNode FirstChild() const;
    TNode LastChild() const;
    TNode NextSibling() const;
    TNode PreviousSibling() const;
    TNodeList Children() const;
    // The attribute nodes of an element (their Text and SetText read and write the values).
    TNodeList Attributes() const;

    // Links `child` (a node of the same document, detached or moved from elsewhere) as the last
    // child, or before `reference`, a child of this node. Namespace declarations the new place
    // already has in scope are dropped from the child, so copies do not repeat them.
    TNode AppendChild(TNode child);
    TNode InsertBefore(TNode child, TNode reference);
    // Takes the node out of its tree (it is freed with the document).
    void Remove();

    // XPath 1.0 from this node, with the prefixes registered with the document.
    TNodeList SelectNodes(std::string_view xpath) const;
    TNode SelectSingleNode(std::string_view xpath) const;

private:
    _xmlNode* Require() const;
    _xmlNode* node_ = nullptr;
};

// `text` (UTF-8) with what XML 1.0 cannot carry taken out: each character that breaks a line in
// other programs (vertical tab, form feed, codes 28 to 31 and U+0085) becomes a blank; every other
// control character (codes 1 to 31 but tab, LF and CR, and 127 to 159), U+FFFE, U+FFFF and each
// byte that is not UTF-8 is dropped. Nullopt when the text is fit as it is.
std::optional<std::string> XmlCharsOnly(std::string_view text);

} // namespace vardel::xml
