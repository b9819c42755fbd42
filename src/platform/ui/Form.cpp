/*
 * Tracks a window's open, modal and active state and passes showing to the user interface
 * services, which call back Opened and ActiveChanged. Every close goes through Finish, which
 * records the result, fires OnClose and tells the services when the window was modeless.
 */
#include "platform/ui/Form.h"

#include <atomic>

namespace vardel::ui {

namespace {

TWindowHandle NextHandle()
{
    // Each form gets its own handle, 0x1000, 0x1010, 0x1020 and so on, even when forms are made on
    // several threads.
    static std::atomic<TWindowHandle> next {0x1000};
    return next.fetch_add(0x10);
}

} // namespace

TForm::TForm(std::string name, std::string caption)
    : TControl(TControlKind::ckForm, std::move(name)), handle_(NextHandle())
{
    Caption = std::move(caption);
}

TForm::~TForm()
{
    // A form destroyed while still open and modeless is reported as closed, just as Finish would
    // have done.
    if (open_ && !modal_) Ui().FormClosed(*this);
}

TModalResult TForm::ShowModal()
{
    ModalResult = TModalResult::mrNone;
    return Ui().RunModal(*this);
}

void TForm::Show()
{
    if (!open_) Ui().ShowModeless(*this);
}

void TForm::Opened(bool modal)
{
    open_ = true;
    modal_ = modal;
    if (OnShow) OnShow();
}

void TForm::ActiveChanged(bool active)
{
    if (active == active_) return;
    active_ = active;
    const auto& handler = active ? OnActivate : OnDeactivate;
    if (handler) handler();
}

bool TForm::CloseWith(TModalResult result)
{
    // A form that is not open counts as closed without asking OnCloseQuery.
    if (!open_) return true;
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    if (!canClose) return false;
    Finish(result);
    return true;
}

void TForm::ForceClose(TModalResult result)
{
    if (open_) Finish(result);
}

void TForm::Finish(TModalResult result)
{
    // The result is set before OnClose runs, so the handler can read it.
    ModalResult = result;
    open_ = false;
    active_ = false;
    if (OnClose) OnClose();
    if (!modal_) Ui().FormClosed(*this);
}

} // namespace vardel::ui
