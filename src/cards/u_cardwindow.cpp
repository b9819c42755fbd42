/*
 * Builds the pair of buttons that close a card and shows a card modally, turning its modal result
 * into true or false.
 */
#include "cards/u_cardwindow.h"

#include "common/u_messages.h"
#include "platform/os/Error.h"

namespace vardel {

ui::TButton& AddClosingButtons(ui::TForm& form, const char* ok, const char* okCaption, const char* cancel,
                               const char* cancelCaption, int right, int top, std::function<void()> onOk)
{
    constexpr int kWidth = 80, kHeight = 26, kGap = 4;
    auto& first = form.Add<ui::TButton>(ok, okCaption);
    // With right = 464 the first button starts at 464 - 164 = 300 and the second at 384.
    first.Bounds = {right - 2 * kWidth - kGap, top, kWidth, kHeight};
    first.Default = true;
    first.OnClick = std::move(onOk);
    // This button closes the window with mrCancel by itself.
    auto& second = form.Add<ui::TButton>(cancel, cancelCaption, ui::TModalResult::mrCancel);
    second.Bounds = {right - kWidth, top, kWidth, kHeight};
    second.Cancel = true;
    return first;
}

bool ShowCardModal(ui::TForm& form, ui::TWindowHandle owner, int winScale)
{
    form.Owner = owner;
    form.ScaleBy(winScale > 0 ? winScale : 100);
    try {
        return ui::Ui().RunModal(form) == ui::TModalResult::mrOK;
    } catch (const TError& e) {
        ShowMessage(owner, e.what(), kCaptionError);
        return false;
    }
}

} // namespace vardel
