#pragma once

#include "platform/ui/Control.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace vardel::ui {

// What closing a modal window answers its caller.
enum class TModalResult { mrNone, mrOK, mrCancel, mrYes, mrNo, mrClose };

// A label; as a link label it reacts to clicks and is drawn in its colour.
class TLabel : public TControl {
public:
    TLabel(std::string name, std::string caption, bool link = false);
    uint32_t Color = 0x000000;   // 0xRRGGBB
};

class TButton : public TControl {
public:
    TButton(std::string name, std::string caption, TModalResult result = TModalResult::mrNone);
    // Fires OnClick; a button with a modal result then closes its window with that result.
    void Click() override;

    int Tag = 0;
    bool Default = false;   // pressed by Enter
    bool Cancel = false;    // pressed by Escape
    TModalResult ModalResult;
};

// Value: "1"/"0" (also "true"/"false", "да"/"нет").
class TCheckBox : public TControl {
public:
    TCheckBox(std::string name, std::string caption);
    void SetChecked(bool checked);
    bool Checked() const { return checked_; }
    void SetValueText(const std::string& value) override;
    std::string ValueText() const override;
    void Click() override;

private:
    bool checked_ = false;
};

// A one-line text field. Value: the text.
class TEdit : public TControl {
public:
    explicit TEdit(std::string name);
    void SetText(std::string text);
    const std::string& Text() const { return text_; }
    void SetValueText(const std::string& value) override;
    std::string ValueText() const override { return text_; }

    bool ReadOnly = false;

protected:
    TEdit(TControlKind kind, std::string name);
    std::string text_;
};

// A multi-line text field with a cursor (a byte offset into the text, at a character boundary).
class TMemo : public TEdit {
public:
    explicit TMemo(std::string name);
    // Inserts at the cursor and leaves the cursor after the inserted text.
    void InsertAtCursor(const std::string& text);
    void AddLine(const std::string& line);
    void Clear();
    size_t Cursor = 0;
};

// A calendar date that may be empty. Value: "dd.mm.yyyy", "yyyy-mm-dd" or "" for none.
class TDateEdit : public TControl {
public:
    explicit TDateEdit(std::string name);
    void SetDate(std::optional<std::chrono::year_month_day> date);
    const std::optional<std::chrono::year_month_day>& Date() const { return date_; }
    void SetValueText(const std::string& value) override;
    std::string ValueText() const override;

private:
    std::optional<std::chrono::year_month_day> date_;
};

class TProgressBar : public TControl {
public:
    explicit TProgressBar(std::string name);
    void Set(int position, int max);
    int Position() const { return position_; }
    int Max() const { return max_; }
    // Whole per cent done; 0 when the maximum is 0.
    int Percent() const;

private:
    int position_ = 0;
    int max_ = 100;
};

// Fires OnTimer while enabled. The headless backend fires an enabled timer once after its window is
// shown (the system uses timers only to start work once a window is up).
class TTimer : public TControl {
public:
    explicit TTimer(std::string name, int intervalMs = 1000);
    void Fire();
    int Interval;
    std::function<void()> OnTimer;
};

} // namespace vardel::ui
