/*
 * Routes message boxes through the user interface service in force; ShowError fixes the error
 * caption and passes no owner window.
 */
#include "common/u_messages.h"

namespace vardel {

ui::TMsgAnswer ShowMessage(ui::TWindowHandle owner, const std::string& text, const std::string& caption,
                           ui::TMsgButtons buttons)
{
    return ui::Ui().MessageBox(owner, text, caption, buttons);
}

void ShowError(const std::string& text) { ShowMessage(0, text, kCaptionError); }

} // namespace vardel
