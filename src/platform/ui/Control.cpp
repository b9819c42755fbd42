/*
 * Keeps the control tree: parent links, depth-first look-up by name, proportional scaling and the
 * text value through which controls are set and read. Add hands each child to Adopt, which sets
 * the parent link that OwnerForm walks upward. Changed and Click run their handlers only when set,
 * and Refuse throws TError naming the control and the reason.
 */
#include "platform/ui/Control.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Form.h"

#include <charconv>
#include <cmath>

namespace vardel::ui {

TControl::TControl(TControlKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

TControl::~TControl() = default;

TForm* TControl::OwnerForm()
{
    // Starts at this control, so a form answers itself; a tree with no form above answers nullptr.
    for (TControl* control = this; control; control = control->parent_)
        if (control->kind_ == TControlKind::ckForm) return static_cast<TForm*>(control);
    return nullptr;
}

void TControl::Adopt(std::unique_ptr<TControl> child)
{
    child->parent_ = this;
    children_.push_back(std::move(child));
}

TControl* TControl::Find(std::string_view name)
{
    // Each child is matched before its own subtree is searched, and that subtree before the next
    // sibling; this control's own name is never compared.
    for (const auto& child : children_) {
        if (os::SameText(child->name_, name)) return child.get();
        if (TControl* found = child->Find(name)) return found;
    }
    return nullptr;
}

void TControl::ThrowMissing(std::string_view name) const
{
    throw TError("В окне \"" + name_ + "\" нет элемента \"" + std::string(name) + "\" нужного вида.");
}

void TControl::SetValueText(const std::string& value)
{
    Refuse(value, "у этого элемента нет значения");
}

std::string TControl::ValueText() const { return Caption; }

void TControl::Click()
{
    if (OnClick) OnClick();
}

void TControl::ScaleBy(int percent)
{
    // Rounds to the nearest: at 125 percent a width of 75 gives 93.75, so 94, and at 150 percent a
    // font of 8 points becomes 12.
    const auto scale = [percent](int value) { return static_cast<int>(std::lround(value * percent / 100.0)); };
    Bounds = {scale(Bounds.Left), scale(Bounds.Top), scale(Bounds.Width), scale(Bounds.Height)};
    FontSize = scale(FontSize);
    for (const auto& child : children_) child->ScaleBy(percent);
}

void TControl::Changed()
{
    if (OnChange) OnChange();
}

void TControl::Refuse(const std::string& value, const std::string& why) const
{
    throw TError("Значение \"" + value + "\" не подходит для элемента \"" + name_ + "\": " + why + ".");
}

TPage& TPageControl::AddPage(std::string name, std::string caption)
{
    TPage& page = Add<TPage>(std::move(name));
    page.Caption = std::move(caption);
    return page;
}

void TPageControl::SetValueText(const std::string& value)
{
    const auto& pages = Children();
    for (size_t i = 0; i < pages.size(); ++i)
        if (os::SameText(pages[i]->Name(), value) || pages[i]->Caption == value) {
            ActivePage = static_cast<int>(i);
            Changed();
            return;
        }
    // Text that is not a number becomes -1 and is refused like an index out of range. The change
    // event fires even when the page was already active.
    const int index = os::ParseNumber<int>(value).value_or(-1);
    if (index < 0 || index >= static_cast<int>(pages.size())) Refuse(value, "нет такой страницы");
    ActivePage = index;
    Changed();
}

std::string TPageControl::ValueText() const { return std::to_string(ActivePage); }

} // namespace vardel::ui
