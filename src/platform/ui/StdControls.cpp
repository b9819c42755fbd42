/*
 * Models the standard controls without widgets: each keeps its state, reads a script's value text
 * through SetValueText and writes it back through ValueText, and calls Changed only when the state
 * really differs. A value a control cannot take goes to Refuse, which throws, so the state stays
 * as it was.
 */
#include "platform/ui/StdControls.h"

#include "platform/os/Text.h"
#include "platform/ui/Form.h"

#include <cstdio>

namespace vardel::ui {

TLabel::TLabel(std::string name, std::string caption, bool link)
    : TControl(link ? TControlKind::ckLinkLabel : TControlKind::ckLabel, std::move(name))
{
    Caption = std::move(caption);
    if (link) Color = 0x0000FF;
}

TButton::TButton(std::string name, std::string caption, TModalResult result)
    : TControl(TControlKind::ckButton, std::move(name)), ModalResult(result)
{
    Caption = std::move(caption);
}

void TButton::Click()
{
    // OnClick runs first, while the window is still open; a button that is on no form only clicks.
    TControl::Click();
    if (ModalResult != TModalResult::mrNone)
        if (TForm* form = OwnerForm()) form->CloseWith(ModalResult);
}

TCheckBox::TCheckBox(std::string name, std::string caption) : TControl(TControlKind::ckCheckBox, std::move(name))
{
    Caption = std::move(caption);
}

void TCheckBox::SetChecked(bool checked)
{
    if (checked_ == checked) return;
    checked_ = checked;
    Changed();
}

void TCheckBox::SetValueText(const std::string& value)
{
    const std::string folded = os::FoldCase(value);
    if (folded == "1" || folded == "true" || folded == "да")
        SetChecked(true);
    else if (folded == "0" || folded == "false" || folded == "нет")
        SetChecked(false);
    else
        Refuse(value, "ожидается 1 или 0");
}

std::string TCheckBox::ValueText() const { return checked_ ? "1" : "0"; }

void TCheckBox::Click()
{
    // Toggle before the base click, so whatever the click triggers already sees the new state.
    SetChecked(!checked_);
    TControl::Click();
}

TEdit::TEdit(std::string name) : TControl(TControlKind::ckEdit, std::move(name)) {}
TEdit::TEdit(TControlKind kind, std::string name) : TControl(kind, std::move(name)) {}

void TEdit::SetText(std::string text)
{
    if (text_ == text) return;
    text_ = std::move(text);
    Changed();
}

void TEdit::SetValueText(const std::string& value)
{
    if (ReadOnly) Refuse(value, "поле только для чтения");
    SetText(value);
}

TMemo::TMemo(std::string name) : TEdit(TControlKind::ckMemo, std::move(name)) {}

void TMemo::InsertAtCursor(const std::string& text)
{
    // Example: "ab" with Cursor 1 and "X" inserted gives "aXb" and Cursor 2, set before SetText so
    // Changed handlers see it; a cursor past the end is clamped first.
    const size_t at = std::min(Cursor, text_.size());
    std::string changed = text_;
    changed.insert(os::CutAtCharBoundary(changed, at).size(), text);
    Cursor = os::CutAtCharBoundary(changed, at).size() + text.size();
    SetText(std::move(changed));
}

void TMemo::AddLine(const std::string& line)
{
    // Lines are joined with "\r\n"; the first line gets no leading break.
    SetText(text_.empty() ? line : text_ + "\r\n" + line);
    Cursor = text_.size();
}

void TMemo::Clear()
{
    SetText({});
    Cursor = 0;
}

TDateEdit::TDateEdit(std::string name) : TControl(TControlKind::ckDateEdit, std::move(name)) {}

void TDateEdit::SetDate(std::optional<std::chrono::year_month_day> date)
{
    if (date_ == date) return;
    date_ = date;
    Changed();
}

void TDateEdit::SetValueText(const std::string& value)
{
    if (os::Trim(value).empty()) {
        SetDate(std::nullopt);
        return;
    }
    int day = 0, month = 0, year = 0;
    char tail = 0;
    // Each form must fill exactly three fields; a filled tail means trailing characters.
    // "2024-03-05" fails the Russian form right after "20" and is then read as ISO.
    const bool russian = std::sscanf(value.c_str(), "%2d.%2d.%4d%c", &day, &month, &year, &tail) == 3;
    const bool iso = !russian && std::sscanf(value.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) == 3;
    const std::chrono::year_month_day date {std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                            std::chrono::day(static_cast<unsigned>(day))};
    // Impossible dates such as "31.02.2024" fail ok(); years below 1000 are refused too.
    if ((!russian && !iso) || !date.ok() || year < 1000) Refuse(value, "ожидается дата дд.мм.гггг");
    SetDate(date);
}

std::string TDateEdit::ValueText() const
{
    if (!date_) return {};
    char text[16];
    // Written back in Russian form: "2024-03-05" reads back as "05.03.2024".
    std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(date_->day()),
                  static_cast<unsigned>(date_->month()), static_cast<int>(date_->year()));
    return text;
}

TProgressBar::TProgressBar(std::string name) : TControl(TControlKind::ckProgressBar, std::move(name)) {}

void TProgressBar::Set(int position, int max)
{
    // A negative maximum becomes 0 and the position is clamped into 0..max.
    max_ = std::max(max, 0);
    position_ = std::clamp(position, 0, max_);
}

int TProgressBar::Percent() const
{
    // Widened so position*100 cannot overflow int; the division truncates: 1 of 3 gives 33.
    return max_ > 0 ? static_cast<int>(static_cast<long long>(position_) * 100 / max_) : 0;
}

TTimer::TTimer(std::string name, int intervalMs)
    : TControl(TControlKind::ckTimer, std::move(name)), Interval(intervalMs)
{
    // Timers start disabled, so Fire does nothing until one is enabled.
    Enabled = false;
}

void TTimer::Fire()
{
    if (Enabled && OnTimer) OnTimer();
}

} // namespace vardel::ui
