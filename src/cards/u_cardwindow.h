#pragma once

#include "platform/ui/Form.h"

#include <functional>

namespace vardel {

// An edit of a card with its label and the column of the row it shows.
struct TBoundEdit {
    const char* Label;
    const char* Caption;
    const char* Control;
    const char* Column;
};

// The two buttons that close a card, 80 wide, the second ending at `right` on the row `top`: the first,
// the default one, runs `onOk` (which closes the window once its work is done); the second closes it
// with mrCancel.
ui::TButton& AddClosingButtons(ui::TForm& form, const char* ok, const char* okCaption, const char* cancel,
                               const char* cancelCaption, int right, int top, std::function<void()> onOk);

// Shows `form` modally, owned by `owner` and scaled by `winScale` per cent (not positive: 100); answers
// whether it closed with OK. A failure that ends the window is shown ("Ошибка") and answers false.
bool ShowCardModal(ui::TForm& form, ui::TWindowHandle owner, int winScale);

} // namespace vardel
