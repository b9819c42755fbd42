#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::ui {

enum class TControlKind {
    ckForm, ckPanel, ckGroupBox, ckPageControl, ckPage, ckLabel, ckLinkLabel, ckButton, ckCheckBox,
    ckRadioGroup, ckComboBox, ckCheckList, ckEdit, ckMemo, ckDateEdit, ckGrid, ckTreeView, ckProgressBar,
    ckTimer
};

struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

class TForm;

// A named control of a window. Controls form a tree: a window owns its children, a container
// (panel, group box, page) owns its own. Names are unique within a window by convention; a look-up
// finds the first match depth-first.
class TControl {
public:
    TControl(TControlKind kind, std::string name);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TControlKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    TControl* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<TControl>>& Children() const { return children_; }
    TForm* OwnerForm();

    // Creates a child of type T: `Add<TButton>("bbOk", ...)`.
    template <typename T, typename... TArgs>
    T& Add(std::string name, TArgs&&... args)
    {
        auto child = std::make_unique<T>(std::move(name), std::forward<TArgs>(args)...);
        T& ref = *child;
        Adopt(std::move(child));
        return ref;
    }

    // The first control named `name` below this one, depth-first through nested containers
    // (case-insensitive, as the window toolkit matches names); nullptr when there is none.
    TControl* Find(std::string_view name);

    // The control named `name` as a T; throws TError when it is missing or of another kind.
    template <typename T>
    T& Get(std::string_view name)
    {
        T* control = dynamic_cast<T*>(Find(name));
        if (!control) ThrowMissing(name);
        return *control;
    }

    // Sets the control's state from text, as a user would (fires its change event). What the text
    // means depends on the kind: see each control. Throws TError for a value the control refuses.
    virtual void SetValueText(const std::string& value);
    // The control's state as text, in the form SetValueText takes.
    virtual std::string ValueText() const;
    // What a click on the control does (fires OnClick; buttons may also close their window).
    virtual void Click();

    // Scales positions, sizes and fonts of this control and everything below it by percent / 100.
    void ScaleBy(int percent);

    std::string Caption;
    std::string Hint;   // shown when the pointer rests on the control
    TBounds Bounds;
    int FontSize = 8;   // points
    bool Visible = true;
    bool Enabled = true;

    std::function<void()> OnClick;
    std::function<void()> OnChange;

protected:
    void Changed();
    [[noreturn]] void Refuse(const std::string& value, const std::string& why) const;

private:
    void Adopt(std::unique_ptr<TControl> child);
    [[noreturn]] void ThrowMissing(std::string_view name) const;

    TControlKind kind_;
    std::string name_;
    TControl* parent_ = nullptr;
    std::vector<std::unique_ptr<TControl>> children_;
};

// Containers: they only hold and arrange other controls.
class TPanel : public TControl {
public:
    explicit TPanel(std::string name) : TControl(TControlKind::ckPanel, std::move(name)) {}
};

class TGroupBox : public TControl {
public:
    explicit TGroupBox(std::string name) : TControl(TControlKind::ckGroupBox, std::move(name)) {}
};

class TPage : public TControl {
public:
    explicit TPage(std::string name) : TControl(TControlKind::ckPage, std::move(name)) {}
};

// Pages are its children; the value is the active page's index or name.
class TPageControl : public TControl {
public:
    explicit TPageControl(std::string name) : TControl(TControlKind::ckPageControl, std::move(name)) {}
    TPage& AddPage(std::string name, std::string caption);
    void SetValueText(const std::string& value) override;
    std::string ValueText() const override;

    int ActivePage = 0;
};

} // namespace vardel::ui
