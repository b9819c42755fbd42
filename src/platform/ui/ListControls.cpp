/*
 * Implements the value handling of the radio group, combo box and check list. Each SetValueText
 * first matches the value against item texts, then reads it as an index with ParseIndex, and
 * otherwise passes it to Refuse; the editable combo instead keeps it as typed text. The index
 * setters turn an out-of-range index into -1 and call Changed only when the state really changes,
 * so setting the same value twice raises one change.
 */
#include "platform/ui/ListControls.h"

#include "platform/os/Text.h"

#include <charconv>
#include <sstream>

namespace vardel::ui {

// Blanks around the number are trimmed first, so " 2 " reads as 2.
std::optional<int> ParseIndex(const std::string& text) { return os::ParseNumber<int>(os::TrimView(text)); }

TRadioGroup::TRadioGroup(std::string name, std::vector<std::string> items)
    : TControl(TControlKind::ckRadioGroup, std::move(name)), Items(std::move(items))
{
}

// Any index outside -1 .. size-1 becomes -1, meaning no selection: with 3 items both 5 and -7
// clear it.
void TRadioGroup::SetItemIndex(int index)
{
    if (index < -1 || index >= static_cast<int>(Items.size())) index = -1;
    if (itemIndex_ == index) return;
    itemIndex_ = index;
    Changed();
}

// An item text wins over an index: with items "1" and "0", the value "0" selects item 1.
void TRadioGroup::SetValueText(const std::string& value)
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i] == value) return SetItemIndex(static_cast<int>(i));
    const auto index = ParseIndex(value);
    if (!index || *index < -1 || *index >= static_cast<int>(Items.size())) Refuse(value, "нет такого пункта");
    SetItemIndex(*index);
}

TComboBox::TComboBox(std::string name, bool dropDownList)
    : TControl(TControlKind::ckComboBox, std::move(name)), DropDownList(dropDownList)
{
}

void TComboBox::AddItem(std::string text, int data) { Items.push_back({std::move(text), data}); }

void TComboBox::Clear()
{
    Items.clear();
    itemIndex_ = -1;
    typed_.clear();
}

// Selecting copies the item's text into typed_ and -1 clears it, so an editable combo's Text does
// not keep earlier typed text.
void TComboBox::SetItemIndex(int index)
{
    if (index < -1 || index >= static_cast<int>(Items.size())) index = -1;
    if (itemIndex_ == index) return;
    itemIndex_ = index;
    typed_ = index >= 0 ? Items[static_cast<size_t>(index)].Text : std::string();
    Changed();
}

int TComboBox::SelectedData(int fallback) const
{
    return itemIndex_ >= 0 ? Items[static_cast<size_t>(itemIndex_)].Data : fallback;
}

std::string TComboBox::Text() const
{
    if (itemIndex_ >= 0) return Items[static_cast<size_t>(itemIndex_)].Text;
    return DropDownList ? std::string() : typed_;
}

// An editable combo keeps unmatched text as typed: the selection goes to -1 and Changed fires even
// when the text was already the same.
void TComboBox::SetValueText(const std::string& value)
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Text == value) return SetItemIndex(static_cast<int>(i));
    const auto index = ParseIndex(value);
    if (index && *index >= -1 && *index < static_cast<int>(Items.size())) return SetItemIndex(*index);
    if (DropDownList) Refuse(value, "нет такого пункта");
    itemIndex_ = -1;
    typed_ = value;
    Changed();
}

// A drop-down list reports its index, which SetValueText reads back through ParseIndex; an
// editable combo reports its text.
std::string TComboBox::ValueText() const { return DropDownList ? std::to_string(itemIndex_) : Text(); }

TCheckList::TCheckList(std::string name) : TControl(TControlKind::ckCheckList, std::move(name)) {}

void TCheckList::AddItem(std::string text, bool enabled) { Items.push_back({std::move(text), false, enabled}); }

// An index past the end is ignored, and a disabled item can only be unchecked.
void TCheckList::SetChecked(size_t index, bool checked)
{
    if (index >= Items.size()) return;
    checked = checked && Items[index].Enabled;
    if (Items[index].Checked == checked) return;
    Items[index].Checked = checked;
    Changed();
}

uint32_t TCheckList::Mask() const
{
    uint32_t mask = 0;
    // Items past the 32nd have no bit and are left out.
    for (size_t j = 0; j < Items.size() && j < 32; ++j)
        if (Items[j].Checked) mask |= 1u << j;
    return mask;
}

void TCheckList::SetMask(uint32_t mask)
{
    // Items past the 32nd are unchecked whatever the mask, since the mask has no bit for them.
    for (size_t j = 0; j < Items.size(); ++j) SetChecked(j, j < 32 && (mask >> j & 1u));
}

// The checks change only after the whole list has been read; blank parts are skipped and repeats
// count once: " 2,,0,2" checks items 0 and 2.
void TCheckList::SetValueText(const std::string& value)
{
    std::vector<bool> wanted(Items.size(), false);
    std::stringstream list(value);
    std::string part;
    while (std::getline(list, part, ',')) {
        if (os::Trim(part).empty()) continue;
        const auto index = ParseIndex(part);
        if (!index || *index < 0 || *index >= static_cast<int>(Items.size())) Refuse(value, "нет пункта " + part);
        if (!Items[static_cast<size_t>(*index)].Enabled) Refuse(value, "пункт " + part + " недоступен");
        wanted[static_cast<size_t>(*index)] = true;
    }
    for (size_t j = 0; j < Items.size(); ++j) SetChecked(j, wanted[j]);
}

// Indexes come out ascending, so "2,0" set through SetValueText reads back as "0,2".
std::string TCheckList::ValueText() const
{
    std::string text;
    for (size_t j = 0; j < Items.size(); ++j)
        if (Items[j].Checked) text += (text.empty() ? "" : ",") + std::to_string(j);
    return text;
}

} // namespace vardel::ui
