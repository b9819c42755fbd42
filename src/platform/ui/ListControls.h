#pragma once

#include "platform/ui/Control.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardel::ui {

// A list of texts one of which is selected (radio group). Value: the selected item's text, or its
// index when no item has that text; "-1" selects nothing.
class TRadioGroup : public TControl {
public:
    explicit TRadioGroup(std::string name, std::vector<std::string> items = {});
    void SetItemIndex(int index);
    int ItemIndex() const { return itemIndex_; }
    void SetValueText(const std::string& value) override;
    std::string ValueText() const override { return std::to_string(itemIndex_); }

    std::vector<std::string> Items;

private:
    int itemIndex_ = -1;
};

// A combo box: items with an attached integer each; as a drop-down list only an item can be
// chosen, as an editable combo any text can be typed. Value: as TRadioGroup; an editable combo
// takes any other text as typed text.
class TComboBox : public TControl {
public:
    struct TItem {
        std::string Text;
        int Data = 0;
    };

    TComboBox(std::string name, bool dropDownList = true);
    void AddItem(std::string text, int data = 0);
    void Clear();
    void SetItemIndex(int index);
    int ItemIndex() const { return itemIndex_; }
    // The attached integer of the selected item, or `fallback` when nothing is selected.
    int SelectedData(int fallback = -1) const;
    // The selected item's text (drop-down list) or the text typed (editable combo).
    std::string Text() const;
    void SetValueText(const std::string& value) override;
    std::string ValueText() const override;

    const bool DropDownList;
    std::vector<TItem> Items;

private:
    int itemIndex_ = -1;
    std::string typed_;
};

// Items with a check box each; a disabled item cannot be checked. Value: the indexes of the
// checked items separated by commas ("" for none).
class TCheckList : public TControl {
public:
    struct TItem {
        std::string Text;
        bool Checked = false;
        bool Enabled = true;
    };

    explicit TCheckList(std::string name);
    void AddItem(std::string text, bool enabled = true);
    void SetChecked(size_t index, bool checked);
    // Bit j set for each checked item j (the first 32 items).
    uint32_t Mask() const;
    // Checks item j when bit j is set and the item is enabled; everything else is unchecked.
    void SetMask(uint32_t mask);
    void SetValueText(const std::string& value) override;
    std::string ValueText() const override;

    std::vector<TItem> Items;
};

// The index written in `text` (digits, optional minus), or nullopt.
std::optional<int> ParseIndex(const std::string& text);

} // namespace vardel::ui
