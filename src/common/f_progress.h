#pragma once

#include "platform/ui/Form.h"
#include "platform/ui/StdControls.h"

#include <string>

namespace vardel {

// The modeless progress window "Процесс" that long operations report to. It is reached through a
// handle (its window handle) by the three operations below; it frees itself when it closes.
class TfmProgress : public ui::TForm {
public:
    TfmProgress();

    // Shows or hides the message list (what a click on the link does).
    void ToggleDetail();

    ui::TLabel& lbTotal;
    ui::TProgressBar& pbTotal;
    ui::TLabel& lbOperation;
    ui::TProgressBar& pb;
    ui::TLabel& llDetail;
    ui::TMemo& mmMsg;
    ui::TButton& bbCancel;
    ui::TPanel& pnBanner;

    bool IsEnhanced = false;
    bool InProgress = false;
    bool IsDetail = true;
    bool IsCancel = false;
    int EOffset = 0;
    bool IsBanner = false;
};

// Opens a progress window owned by `owner` and shows it without waiting; answers its handle, or 0
// when it could not be opened (the failure is shown).
ui::TWindowHandle ProgressOpen(ui::TWindowHandle owner, bool enhanced, const std::string& caption, int position,
                               int max, int totalPosition, int totalMax, bool banner);

// Reports a step; answers true when the user asked to stop: the window is then closed and the
// handle cleared. With a zero handle nothing happens and the answer is false.
bool ProgressStep(ui::TWindowHandle& handle, const std::string& caption, const std::string& message, int position,
                  int max, int totalPosition, int totalMax);

// Ends the operation: fills the bars, adds `caption` to the list and closes the window unless the
// list is shown (the user closes it then); clears the handle.
void ProgressClose(ui::TWindowHandle& handle, const std::string& caption, bool showDetails);

// The open progress window of `handle`, or nullptr.
TfmProgress* FindProgress(ui::TWindowHandle handle);

} // namespace vardel
