/*
 * Implements a process-wide UI service slot and a scripted, screenless UI that plays queued
 * actions and answers against forms. Ui() and SetUi() guard one shared pointer with a mutex and
 * fall back to an echoing THeadlessUi, and TScopedUi swaps the slot for the length of a scope.
 * RunModal pushes the form on modal_, fires its timers once, then pops actions from actions_,
 * resolving each to a form with TargetForm and applying it through Perform and the virtual Act.
 * ProcessMessages performs only actions addressed to open modeless forms. MessageBox and the file
 * and text dialogs consume their own answer queues and append to the public records, and with echo
 * on they print to standard error.
 */
#include "platform/ui/HeadlessUi.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <utility>

namespace vardel::ui {

namespace {

// Guards every read and write of gUi in this file; SetUi and TScopedUi take it as well as Ui.
std::mutex gUiMutex;
std::shared_ptr<IUiServices> gUi;

// A single echoing THeadlessUi, created on the first call and shared by every later fallback, so
// resetting the slot never builds a new one.
std::shared_ptr<IUiServices> DefaultUi()
{
    static const auto console = std::make_shared<THeadlessUi>(true);
    return console;
}

// Whether a box with these buttons can return `answer`; for mbYesNoCancel every answer except maOK
// fits, so Yes, No and Cancel all pass.
bool Offers(TMsgButtons buttons, TMsgAnswer answer)
{
    switch (buttons) {
    case TMsgButtons::mbOK: return answer == TMsgAnswer::maOK;
    case TMsgButtons::mbOKCancel: return answer == TMsgAnswer::maOK || answer == TMsgAnswer::maCancel;
    case TMsgButtons::mbYesNo: return answer == TMsgAnswer::maYes || answer == TMsgAnswer::maNo;
    case TMsgButtons::mbYesNoCancel: return answer != TMsgAnswer::maOK;
    }
    return false;
}

// Drops every carriage return, so text with CRLF line ends prints without the cursor jumping back
// to the start of the line.
std::string WithoutCr(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != '\r') plain.push_back(c);
    return plain;
}

// Gathers bars depth-first in child order; a hidden control is skipped together with its whole
// subtree, so bars inside a hidden panel are not shown.
void CollectBars(TControl& control, std::vector<const TProgressBar*>& bars)
{
    for (const auto& child : control.Children()) {
        if (!child->Visible) continue;
        if (auto* bar = dynamic_cast<const TProgressBar*>(child.get())) bars.push_back(bar);
        CollectBars(*child, bars);
    }
}

} // namespace

// Fills an empty slot with the default on first use; a reference to the default stays valid after
// a later SetUi because the static in DefaultUi keeps it alive.
IUiServices& Ui()
{
    std::lock_guard lock(gUiMutex);
    if (!gUi) gUi = DefaultUi();
    return *gUi;
}

// A null pointer restores the default rather than leaving the slot empty.
void SetUi(std::shared_ptr<IUiServices> ui)
{
    std::lock_guard lock(gUiMutex);
    gUi = ui ? std::move(ui) : DefaultUi();
}

// Forces multiple selection on the copied dialog and splits its one answer at newlines, dropping a
// trailing CR and empty lines: "a\r\nb\n\n" gives {"a", "b"}. A cancelled dialog gives an empty
// vector.
std::vector<std::string> OpenFiles(TWindowHandle owner, TFileDialog dialog)
{
    dialog.AllowMultiple = true;
    std::vector<std::string> paths;
    const std::optional<std::string> answer = Ui().OpenFile(owner, dialog);
    if (!answer) return paths;
    std::stringstream lines(*answer);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.push_back(line);
    }
    return paths;
}

// The slot, possibly null, is saved under the lock, and the lock is released before SetUi because
// SetUi takes the same mutex.
TScopedUi::TScopedUi(std::shared_ptr<IUiServices> ui)
{
    {
        std::lock_guard lock(gUiMutex);
        previous_ = gUi;
    }
    SetUi(std::move(ui));
}

// If the saved pointer was null, SetUi installs the default, so the slot is not left empty.
TScopedUi::~TScopedUi() { SetUi(previous_); }

void THeadlessUi::Set(std::string target, std::string value)
{
    actions_.push_back({TAction::TKind::akSet, std::move(target), std::move(value)});
}

// A target ending in kDblClickMark is queued as a double click on the name without the mark:
// "dbgSpr:double" becomes a double click on "dbgSpr".
void THeadlessUi::Click(std::string target)
{
    if (target.ends_with(kDblClickMark)) {
        target.resize(target.size() - kDblClickMark.size());
        DblClick(std::move(target));
        return;
    }
    actions_.push_back({TAction::TKind::akClick, std::move(target), {}});
}

void THeadlessUi::DblClick(std::string target)
{
    actions_.push_back({TAction::TKind::akDblClick, std::move(target), {}});
}

// mbOK always gets maOK and leaves the answer queue untouched; otherwise the fallback is Cancel
// when the box offers it, else No, unless a scripted answer fits.
TMsgAnswer THeadlessUi::MessageBox(TWindowHandle owner, const std::string& text, const std::string& caption,
                                   TMsgButtons buttons)
{
    TMsgAnswer answer = TMsgAnswer::maOK;
    if (buttons != TMsgButtons::mbOK) {
        answer = Offers(buttons, TMsgAnswer::maCancel) ? TMsgAnswer::maCancel : TMsgAnswer::maNo;
        // Answers this box cannot give are consumed and lost, so a queued maYes is discarded by an
        // OK/Cancel box.
        while (!answers_.empty()) {
            const TMsgAnswer next = answers_.front();
            answers_.pop_front();
            if (Offers(buttons, next)) {
                answer = next;
                break;
            }
        }
    }
    Messages.push_back({owner, text, caption, buttons, answer});
    if (echo_) {
        // A progress line on screen has no newline yet; it is ended first so the message starts on
        // its own line, and forgotten so EchoProgress draws it again.
        if (!progressLine_.empty()) std::fputc('\n', stderr);
        progressLine_.clear();
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), WithoutCr(text).c_str());
        std::fflush(stderr);
    }
    return answer;
}

// Shared by the three file dialogs: pops the next scripted path, which may itself be nullopt and
// so cancel the dialog, and records kind, title and answer.
std::optional<std::string> THeadlessUi::NextFile(std::string kind, const std::string& title)
{
    std::optional<std::string> answer;
    if (!files_.empty()) {
        answer = files_.front();
        files_.pop_front();
    }
    Dialogs.push_back({std::move(kind), title, answer});
    return answer;
}

std::optional<std::string> THeadlessUi::OpenFile(TWindowHandle, const TFileDialog& dialog)
{
    return NextFile("open", dialog.Title);
}

std::optional<std::string> THeadlessUi::SaveFile(TWindowHandle, const TFileDialog& dialog)
{
    return NextFile("save", dialog.Title);
}

std::optional<std::string> THeadlessUi::ChooseFolder(TWindowHandle, const std::string& title, const std::string&)
{
    return NextFile("folder", title);
}

std::optional<std::string> THeadlessUi::InputQuery(TWindowHandle, const std::string& caption, const std::string&,
                                                   bool masked)
{
    std::optional<std::string> answer;
    if (!texts_.empty()) {
        answer = std::move(texts_.front());
        texts_.pop_front();
    }
    // A masked answer is recorded as "***" in place of the text; a cancelled masked query is
    // recorded as nullopt.
    Dialogs.push_back({"input", caption, masked && answer ? std::optional<std::string>("***") : answer});
    return answer;
}

// An unqualified target goes to `modal`, which is nullptr when called from ProcessMessages. A
// "form.control" target is matched by form name with os::SameText, first among modal forms from
// the innermost outward, then among modeless forms oldest first.
TForm* THeadlessUi::TargetForm(const TAction& action, TForm* modal) const
{
    const auto dot = action.Target.find('.');
    if (dot == std::string::npos) return modal;
    const std::string formName = action.Target.substr(0, dot);
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it)
        if (os::SameText((*it)->Name(), formName)) return *it;
    for (TForm* form : modeless_)
        if (os::SameText(form->Name(), formName)) return form;
    return nullptr;
}

namespace {

// The control `name` of `form` that a script may use; throws TError naming it otherwise.
TControl& ScriptTarget(TForm& form, const std::string& name)
{
    TControl* control = form.Find(name);
    if (!control) throw TError("В окне \"" + form.Caption + "\" нет элемента \"" + name + "\".");
    if (!control->Enabled || !control->Visible)
        throw TError("Элемент \"" + name + "\" окна \"" + form.Caption + "\" недоступен.");
    return *control;
}

} // namespace

// Calls SetValueText directly rather than through Act, so its exception reaches the caller instead
// of a message box.
void THeadlessUi::SetStrictly(TForm& form, const std::string& name, const std::string& value)
{
    ScriptTarget(form, name).SetValueText(value);
}

// Strips the form part of a qualified target and looks the control up in `form`; a double click is
// let through only on a TGrid, which is what makes the static_cast in Act valid.
void THeadlessUi::Perform(const TAction& action, TForm& form)
{
    const auto dot = action.Target.find('.');
    const std::string name = dot == std::string::npos ? action.Target : action.Target.substr(dot + 1);
    TControl* control = &ScriptTarget(form, name);
    if (action.Kind == TAction::TKind::akDblClick && !dynamic_cast<TGrid*>(control))
        throw TError("Элемент \"" + name + "\" окна \"" + form.Caption + "\" не принимает двойной щелчок.");
    Act(*control, action);
}

void THeadlessUi::Act(TControl& control, const TAction& action)
{
    // An error inside the window's own handler is shown, as the toolkit does, and the window goes on.
    try {
        if (action.Kind == TAction::TKind::akClick)
            control.Click();
        else if (action.Kind == TAction::TKind::akDblClick)
            static_cast<TGrid&>(control).DblClick();
        else
            control.SetValueText(action.Value);
    } catch (const std::exception& e) {
        // The error becomes an OK box owned by the control's form, or by handle 0 without one, so
        // it lands in Messages and the action loop goes on.
        TForm* form = control.OwnerForm();
        MessageBox(form ? form->Handle() : 0, e.what(), "Ошибка", TMsgButtons::mbOK);
    }
}

// The form is pushed and recorded before Opened, and TPop's destructor undoes this on every exit,
// normal or thrown: WindowClosing, pop modal_, then reactivate the window active before, which
// MakeActive ignores if it has closed meanwhile.
TModalResult THeadlessUi::RunModal(TForm& form)
{
    modal_.push_back(&form);
    Shown.push_back(form.Caption);
    // When the window goes, the one that was active before it gets the activation back.
    struct TPop {
        THeadlessUi& Ui;
        TForm& Form;
        TForm* Previous;
        ~TPop()
        {
            Ui.WindowClosing(Form);
            Ui.modal_.pop_back();
            Ui.MakeActive(Previous);
        }
    } pop {*this, form, active_};

    form.Opened(true);
    MakeActive(&form);
    WindowShown(form);
    try {
        // Timers of the whole tree are collected first and then fired once each in tree order;
        // once one closes the form, the rest are not fired.
        std::vector<TTimer*> timers;
        std::function<void(TControl&)> collect = [&](TControl& control) {
            for (const auto& child : control.Children()) {
                if (auto* timer = dynamic_cast<TTimer*>(child.get())) timers.push_back(timer);
                collect(*child);
            }
        };
        collect(form);
        for (TTimer* timer : timers)
            if (form.IsOpen()) timer->Fire();

        // The action is popped only after its window is found, so when that window is not open the
        // throw leaves it at the head of the script.
        while (form.IsOpen() && !actions_.empty()) {
            const TAction action = actions_.front();
            TForm* target = TargetForm(action, &form);
            if (!target) throw TError("Окно для действия \"" + action.Target + "\" не открыто.");
            actions_.pop_front();
            Perform(action, *target);
            ActionDone(*target);
        }
    } catch (...) {
        // Any failure closes the form without asking it, then rethrows; TPop still runs on the way
        // out.
        form.ForceClose();
        throw;
    }
    // With the script spent, the form is asked to close as by its close button, and a refusal is
    // overridden with ForceClose.
    if (form.IsOpen() && !form.Close()) form.ForceClose();
    return form.ModalResult;
}

void THeadlessUi::ShowModeless(TForm& form)
{
    // Showing an already listed form again records it in Shown but does not list it twice in
    // modeless_.
    if (std::find(modeless_.begin(), modeless_.end(), &form) == modeless_.end()) modeless_.push_back(&form);
    Shown.push_back(form.Caption);
    form.Opened(false);
    MakeActive(&form);
    WindowShown(form);
    EchoProgress();
}

// Each matching form overwrites `found`, so a modeless match wins over a modal one; no match makes
// none of the module's forms active.
void THeadlessUi::Activate(TWindowHandle window)
{
    Activated.push_back(window);
    TForm* found = nullptr;
    for (TForm* form : modal_)
        if (form->Handle() == window) found = form;
    for (TForm* form : modeless_)
        if (form->Handle() == window) found = form;
    MakeActive(found);
}

// Only an open form can become active. The old form gets ActiveChanged(false) only while still
// open, and nothing fires when the activation does not change.
void THeadlessUi::MakeActive(TForm* form)
{
    if (form && !form->IsOpen()) form = nullptr;
    if (form == active_) return;
    TForm* previous = std::exchange(active_, form);
    if (previous && previous->IsOpen()) previous->ActiveChanged(false);
    if (form) form->ActiveChanged(true);
}

// Removes the form from modeless_ and from the activation; modal_ is left to RunModal's TPop. A
// pending progress line is ended with a newline so later output starts on a fresh line.
void THeadlessUi::FormClosed(TForm& form)
{
    WindowClosing(form);
    modeless_.erase(std::remove(modeless_.begin(), modeless_.end(), &form), modeless_.end());
    if (active_ == &form) active_ = nullptr;
    if (echo_ && !progressLine_.empty()) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        progressLine_.clear();
    }
}

void THeadlessUi::ProcessMessages()
{
    // Actions addressed to an open modeless window are performed now.
    while (!actions_.empty()) {
        const TAction& head = actions_.front();
        if (head.Target.find('.') == std::string::npos) break;
        TForm* target = TargetForm(head, nullptr);
        if (!target || target->IsModal()) break;
        // Copied before pop_front because `head` refers into the deque.
        const TAction action = head;
        actions_.pop_front();
        Perform(action, *target);
        ActionDone(*target);
    }
    EchoProgress();
}

// Builds one line from all modeless forms with visible progress bars: the caption, then a 20-cell
// bar per bar, where 47 per cent gives 47/5 = 9 '#' and 11 '.'. It is printed only when it
// changes, after a carriage return and followed by the ANSI erase-to-end-of-line sequence, so a
// shorter line leaves no remains.
void THeadlessUi::EchoProgress()
{
    if (!echo_ || modeless_.empty()) return;
    std::string line;
    for (TForm* form : modeless_) {
        std::vector<const TProgressBar*> bars;
        CollectBars(*form, bars);
        if (bars.empty()) continue;
        line += form->Caption;
        for (const TProgressBar* bar : bars) {
            const int filled = bar->Percent() / 5;
            line += " [" + std::string(static_cast<size_t>(filled), '#') +
                    std::string(static_cast<size_t>(20 - filled), '.') + "] " + std::to_string(bar->Percent()) + "%";
        }
    }
    if (line.empty() || line == progressLine_) return;
    progressLine_ = line;
    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    std::fflush(stderr);
}

} // namespace vardel::ui
