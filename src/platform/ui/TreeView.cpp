/*
 * Finds nodes by a script's texts and keeps the selection as node pointers. A value is tried whole
 * as one node, by text anywhere and then as a "/" path, and only then split into a ","-separated
 * list with "\" escapes. Nodes live in unique_ptr, so Parent and the selection keep valid
 * addresses as siblings are added.
 */
#include "platform/ui/TreeView.h"

#include "platform/os/Text.h"

#include <algorithm>

namespace vardel::ui {

namespace {

using TNode = TTreeView::TNode;

// Whether a node's text is `wanted`: the blanks around either do not count (a tree may pad its
// texts, as the extract viewer pads those of objects with geometry).
bool SameText(const std::string& text, const std::string& wanted)
{
    return os::TrimView(text) == os::TrimView(wanted);
}

TNode* FindText(const std::vector<std::unique_ptr<TNode>>& nodes, const std::string& text)
{
    // Depth-first, a node before its children: the first match in that order wins.
    for (const auto& node : nodes) {
        if (SameText(node->Text, text)) return node.get();
        if (TNode* found = FindText(node->Children, text)) return found;
    }
    return nullptr;
}

TNode* FindPath(const std::vector<std::unique_ptr<TNode>>& roots, const std::string& path)
{
    const std::vector<std::unique_ptr<TNode>>* level = &roots;
    TNode* node = nullptr;
    size_t start = 0;
    // Each "/"-separated part is sought among the children of the node the previous part matched;
    // "a/b" finds "b" under "a". An empty part, as in "a/", must match a blank text.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        node = nullptr;
        for (const auto& candidate : *level)
            if (SameText(candidate->Text, part)) node = candidate.get();
        if (!node) return nullptr;
        level = &node->Children;
        start = end + 1;
    }
    return node;
}

// "a/b,c\,d" -> {"a/b", "c,d"}: the items of a list separated by "," with "\" taking the next
// character as it is.
std::vector<std::string> SplitList(const std::string& value)
{
    std::vector<std::string> items(1);
    for (size_t i = 0; i < value.size(); ++i) {
        // A trailing "\" has nothing to take and is kept as it is.
        if (value[i] == '\\' && i + 1 < value.size()) items.back() += value[++i];
        else if (value[i] == ',') items.emplace_back();
        else items.back() += value[i];
    }
    return items;
}

std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == ',' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string PathOf(const TNode* node)
{
    std::string path;
    // Texts are joined as they are, untrimmed; a root gives just its own text.
    for (; node; node = node->Parent) path = node->Text + (path.empty() ? "" : "/" + path);
    return path;
}

} // namespace

TNode& TNode::Add(std::string text, int data)
{
    Children.push_back(std::make_unique<TNode>(TNode {std::move(text), data, this, {}}));
    return *Children.back();
}

TTreeView::TTreeView(std::string name) : TControl(TControlKind::ckTreeView, std::move(name)) {}

TNode& TTreeView::AddRoot(std::string text, int data)
{
    roots_.push_back(std::make_unique<TNode>(TNode {std::move(text), data, nullptr, {}}));
    return *roots_.back();
}

void TTreeView::Clear()
{
    // selections_ points into the tree, so it is emptied along with it.
    selections_.clear();
    roots_.clear();
}

void TTreeView::Select(TNode* node)
{
    Select(node ? std::vector<TNode*> {node} : std::vector<TNode*> {});
}

void TTreeView::Select(const std::vector<TNode*>& nodes)
{
    std::vector<TNode*> chosen;
    for (TNode* node : nodes)
        if (node && std::find(chosen.begin(), chosen.end(), node) == chosen.end()) chosen.push_back(node);
    if (chosen.size() > 1 && !MultiSelect) {
        std::string paths;
        for (const TNode* node : chosen) paths += (paths.empty() ? "" : ",") + Escaped(PathOf(node));
        Refuse(paths, "можно выбрать только один узел");
    }
    // An unchanged selection fires no Changed.
    if (chosen == selections_) return;
    selections_ = std::move(chosen);
    Changed();
}

TNode* TTreeView::Find(const std::string& value) const
{
    // Text before path, so a node whose text holds "/" is still found by its text.
    if (TNode* node = FindText(roots_, value)) return node;
    return FindPath(roots_, value);
}

std::vector<TNode*> TTreeView::NodesOf(const std::string& value) const
{
    // One node first, whatever its text holds; then a list of them.
    if (TNode* node = Find(value)) return {node};
    // Only now is the value a list; "x,y" naming a single node with that text was already taken
    // above without escapes.
    std::vector<TNode*> nodes;
    for (const std::string& item : SplitList(value)) {
        TNode* node = Find(item);
        if (!node) Refuse(value, item == value ? "нет такого узла" : "нет узла \"" + item + "\"");
        if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
    }
    if (nodes.size() > 1 && !MultiSelect) Refuse(value, "можно выбрать только один узел");
    return nodes;
}

void TTreeView::SetValueText(const std::string& value) { Select(NodesOf(value)); }

std::string TTreeView::ValueText() const
{
    // A single selection reads back as its bare path, unescaped, which NodesOf takes whole as one
    // node.
    if (selections_.size() == 1) return PathOf(selections_.front());
    std::string value;
    for (const TNode* node : selections_) value += (value.empty() ? "" : ",") + Escaped(PathOf(node));
    return value;
}

} // namespace vardel::ui
