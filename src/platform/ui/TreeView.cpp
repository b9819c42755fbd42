#include "platform/ui/TreeView.h"

namespace vardel::ui {

namespace {

using TNode = TTreeView::TNode;

TNode* FindText(const std::vector<std::unique_ptr<TNode>>& nodes, const std::string& text)
{
    for (const auto& node : nodes) {
        if (node->Text == text) return node.get();
        if (TNode* found = FindText(node->Children, text)) return found;
    }
    return nullptr;
}

TNode* FindPath(const std::vector<std::unique_ptr<TNode>>& roots, const std::string& path)
{
    const std::vector<std::unique_ptr<TNode>>* level = &roots;
    TNode* node = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        node = nullptr;
        for (const auto& candidate : *level)
            if (candidate->Text == part) node = candidate.get();
        if (!node) return nullptr;
        level = &node->Children;
        start = end + 1;
    }
    return node;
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
    selected_ = nullptr;
    roots_.clear();
}

void TTreeView::Select(TNode* node)
{
    if (selected_ == node) return;
    selected_ = node;
    Changed();
}

void TTreeView::SetValueText(const std::string& value)
{
    TNode* node = FindText(roots_, value);
    if (!node) node = FindPath(roots_, value);
    if (!node) Refuse(value, "нет такого узла");
    Select(node);
}

std::string TTreeView::ValueText() const
{
    std::string path;
    for (const TNode* node = selected_; node; node = node->Parent)
        path = node->Text + (path.empty() ? "" : "/" + path);
    return path;
}

} // namespace vardel::ui
