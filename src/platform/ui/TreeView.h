#pragma once

#include "platform/ui/Control.h"

#include <memory>
#include <string>
#include <vector>

namespace vardel::ui {

// A tree of texts, each node with an attached integer. A tree with MultiSelect keeps several nodes
// selected at once; the focused one, the last chosen, is Selected().
// Value: the path of node texts from the root separated by "/", or the text of any node (the first
// depth-first) — selects that node alone; blanks around a text do not count. Where the tree takes
// several, nodes separated by "," are selected together ("a/b,c/d"), the last one focused; a "," or
// "\" inside a text is then written "\," or "\\". The value read back names the selected nodes by
// their paths in the same way.
class TTreeView : public TControl {
public:
    struct TNode {
        std::string Text;
        int Data = 0;
        TNode* Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;

        TNode& Add(std::string text, int data = 0);
    };

    explicit TTreeView(std::string name);
    TNode& AddRoot(std::string text, int data = 0);
    void Clear();
    // Selects `node` alone (nullptr: nothing).
    void Select(TNode* node);
    // Selects `nodes` together, the last one focused; a tree without MultiSelect takes only one.
    void Select(const std::vector<TNode*>& nodes);
    TNode* Selected() const { return selections_.empty() ? nullptr : selections_.back(); }
    // Every selected node, in the order chosen.
    const std::vector<TNode*>& Selections() const { return selections_; }
    const std::vector<std::unique_ptr<TNode>>& Roots() const { return roots_; }
    void SetValueText(const std::string& value) override;
    std::string ValueText() const override;
    // The nodes a script's value names (a text, a path "a/b/c", or several "a/b,c/d"), without selecting
    // them; throws TError in the control's words for a node that is not there or too many.
    std::vector<TNode*> NodesOf(const std::string& value) const;

    bool MultiSelect = false;

private:
    // The node `value` names by its text or path; nullptr when none.
    TNode* Find(const std::string& value) const;

    std::vector<std::unique_ptr<TNode>> roots_;
    std::vector<TNode*> selections_;
};

} // namespace vardel::ui
