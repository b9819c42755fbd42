#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/UiServices.h"

namespace vardel::ui {

// A window. Shown modally it runs until it is closed and answers its modal result; shown
// modeless it stays until closed.
class TForm : public TControl {
public:
    explicit TForm(std::string name, std::string caption = {});
    ~TForm() override;

    TWindowHandle Handle() const { return handle_; }
    bool IsOpen() const { return open_; }
    bool IsModal() const { return modal_; }

    // Runs the window modally through the user interface in force.
    TModalResult ShowModal();
    // Shows the window without waiting.
    void Show();
    // Asks the window to close: OnCloseQuery may refuse; otherwise OnClose runs and the window is
    // closed with `result`. Returns whether it closed.
    bool CloseWith(TModalResult result);
    bool Close() { return CloseWith(TModalResult::mrCancel); }
    // Closes whatever OnCloseQuery says (the user interface going away).
    void ForceClose(TModalResult result = TModalResult::mrCancel);

    // Called by the user interface backends.
    void Opened(bool modal);
    // The window became the active one of the application, or stopped being it (another window of
    // the module or of the host took the focus); raises OnActivate / OnDeactivate on a change only.
    void ActiveChanged(bool active);
    bool IsActive() const { return active_; }

    TWindowHandle Owner = 0;
    TModalResult ModalResult = TModalResult::mrNone;
    bool ToolWindow = false;   // small caption, no system buttons
    bool Resizable = true;

    std::function<void()> OnShow;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnClose;
    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;

private:
    void Finish(TModalResult result);

    TWindowHandle handle_;
    bool open_ = false;
    bool modal_ = false;
    bool active_ = false;
};

} // namespace vardel::ui
