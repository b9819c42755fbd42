#pragma once

#include "platform/ui/Control.h"

#include <memory>
#include <string>
#include <vector>

namespace vardel::ui {

// A tree of texts, each node with an attached integer.
// Value: the path of node texts from the root separated by "/", or the text of any node (the first
// depth-first) — selects that node.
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
    void Select(TNode* node);
    TNode* Selected() const { return selected_; }
    const std::vector<std::unique_ptr<TNode>>& Roots() const { return roots_; }
    void SetValueText(const std::string& value) override;
    std::string ValueText() const override;

private:
    std::vector<std::unique_ptr<TNode>> roots_;
    TNode* selected_ = nullptr;
};

} // namespace vardel::ui
