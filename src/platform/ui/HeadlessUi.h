#pragma once

#include "platform/ui/UiServices.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::ui {

class TControl;

// A user interface without a screen, driven by a script: used by the tests and the host program.
//
// A modal window, once shown (OnShow, then each enabled timer fired once), performs the script's
// actions in order — set a named control's value, click or double-click a named control (a grid
// takes a double click on its current row) — until it closes; when
// the script runs out it is closed as by its close button, and closed regardless when it refuses.
// A window opened by an action takes the actions that follow, until it closes. An action may name
// its window ("fmProgress.bbCancel"); such an action waits at the head of the script until that
// window is open, which for a modeless window is noticed at ProcessMessages.
//
// Message boxes and file or folder dialogs take the next scripted answer of their kind; with none
// left a question gets its safe answer (Cancel, else No) and a dialog is cancelled. Everything shown
// is recorded, and with `echo` printed to standard error, progress bars of modeless windows as a
// live line.
class THeadlessUi : public IUiServices {
public:
    struct TMessageRecord {
        TWindowHandle Owner;
        std::string Text;
        std::string Caption;
        TMsgButtons Buttons;
        TMsgAnswer Answer;
    };
    struct TDialogRecord {
        std::string Kind;    // "open", "save", "folder", "input"
        std::string Title;
        std::optional<std::string> Answer;
    };
    struct TAction {
        enum class TKind { akSet, akClick, akDblClick } Kind;
        std::string Target;   // "control" or "form.control"
        std::string Value;
    };

    explicit THeadlessUi(bool echo = false) : echo_(echo) {}

    // The script. A click whose target ends in kDblClickMark ("dbgSpr:double") is a double click.
    static constexpr std::string_view kDblClickMark = ":double";
    void Set(std::string target, std::string value);
    void Click(std::string target);
    void DblClick(std::string target);
    void Answer(TMsgAnswer answer) { answers_.push_back(answer); }
    void AnswerFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }
    void AnswerText(std::optional<std::string> text) { texts_.push_back(std::move(text)); }
    size_t PendingActions() const { return actions_.size(); }
    // Sets the control `name` of `form` as a scripted --set would, but a missing or unavailable
    // control and a value it does not take throw TError instead of being shown: for trying a
    // script's values on a window before anything is done with them.
    static void SetStrictly(TForm& form, const std::string& name, const std::string& value);

    TMsgAnswer MessageBox(TWindowHandle owner, const std::string& text, const std::string& caption,
                          TMsgButtons buttons) override;
    std::optional<std::string> OpenFile(TWindowHandle owner, const TFileDialog& dialog) override;
    std::optional<std::string> SaveFile(TWindowHandle owner, const TFileDialog& dialog) override;
    std::optional<std::string> ChooseFolder(TWindowHandle owner, const std::string& title,
                                            const std::string& initial) override;
    // Takes the next scripted text; the record of a masked query holds "***" in place of it.
    std::optional<std::string> InputQuery(TWindowHandle owner, const std::string& caption,
                                          const std::string& prompt, bool masked) override;
    std::string ClipboardText() override { return clipboard_; }
    void SetClipboardText(const std::string& text) override { clipboard_ = text; }
    void ProcessMessages() override;
    TModalResult RunModal(TForm& form) override;
    void ShowModeless(TForm& form) override;
    void FormClosed(TForm& form) override;
    // Records the request and moves the activation: to the module's open window with that handle, or
    // away from the module's windows when it names another (the host's).
    void Activate(TWindowHandle window) override;

    // The module's window that is active, or nullptr when the host's is.
    TForm* ActiveForm() const { return active_; }
    // Open modeless windows, oldest first.
    const std::vector<TForm*>& Modeless() const { return modeless_; }

    std::vector<TMessageRecord> Messages;
    std::vector<TDialogRecord> Dialogs;
    std::vector<TWindowHandle> Activated;
    std::vector<std::string> Shown;   // captions of the windows shown, in order

protected:
    // What a backend that also shows the windows (pictures of a scripted run) hooks into: a window was
    // opened, a scripted action on it was done (it may have closed), it is about to go.
    virtual void WindowShown(TForm& form) { (void)form; }
    virtual void ActionDone(TForm& form) { (void)form; }
    virtual void WindowClosing(TForm& form) { (void)form; }
    // Does a scripted action on its control (found, shown and enabled): on the control itself here; a
    // backend that shows the window may do it on the control's widget instead.
    virtual void Act(TControl& control, const TAction& action);

private:
    std::optional<std::string> NextFile(std::string kind, const std::string& title);
    // The open window the action addresses, or nullptr when it is not open (yet).
    TForm* TargetForm(const TAction& action, TForm* modal) const;
    void Perform(const TAction& action, TForm& form);
    void EchoProgress();
    // Makes `form` (nullptr: none of the module's) the active window, raising the events.
    void MakeActive(TForm* form);

    bool echo_;
    std::deque<TAction> actions_;
    std::deque<TMsgAnswer> answers_;
    std::deque<std::optional<std::string>> files_;
    std::deque<std::optional<std::string>> texts_;
    std::vector<TForm*> modal_;
    std::vector<TForm*> modeless_;
    TForm* active_ = nullptr;
    std::string clipboard_;
    std::string progressLine_;
};

} // namespace vardel::ui
