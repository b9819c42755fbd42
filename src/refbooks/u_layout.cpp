/*
 * Builds and runs the modal editor windows of the reference books, along with their boxes for
 * attached files. RunEditorWindow creates the form through make, scales and shows it, then hands
 * the form and its modal result to done. Any exception raised on the way is shown in an error box
 * and answers false. FileActions binds the attach, view and clear handlers to two TAttachedFile
 * objects, and AddAttachmentBoxes places the buttons that call them. ShowAttachments then
 * refreshes the labels and clear buttons, found by their control names, after each change.
 */
#include "refbooks/u_layout.h"

#include "common/u_messages.h"
#include "refbooks/u_docfiles.h"

namespace vardel::refbooks {

bool RunEditorWindow(ui::TWindowHandle owner, int winScale, const std::function<std::unique_ptr<ui::TForm>()>& make,
                     const std::function<bool(ui::TForm&, ui::TModalResult)>& done)
{
    try {
        const std::unique_ptr<ui::TForm> form = make();
        // A factory that answers null cancels without showing anything.
        if (!form) return false;
        form->Owner = owner;
        // A scale of zero or less falls back to 100.
        form->ScaleBy(winScale > 0 ? winScale : 100);
        const ui::TModalResult result = ui::Ui().RunModal(*form);
        // done runs for every modal result, cancel included, and decides the answer.
        return done(*form, result);
    } catch (const std::exception& e) {
        ShowMessage(owner, e.what(), kCaptionError);
        return false;
    }
}

void AddCloseButtons(ui::TControl& window, const char* name, const char* caption, int right, int top,
                     std::function<void()> onOk)
{
    // Both buttons are 85 wide and right-aligned to `right`: OK starts 176 to its left and Отмена
    // 85, e.g. right 500 places them at 324 and 415.
    auto& ok = Place(window.Add<ui::TButton>(name, caption, ui::TModalResult::mrOK), right - 176, top, 85, 25);
    ok.Default = true;
    ok.OnClick = std::move(onOk);
    Place(window.Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel), right - 85, top, 85, 25).Cancel =
        true;
}

TAttachmentActions FileActions(ui::TForm& window, TAttachedFile& image, TAttachedFile& sign,
                               const std::function<void()>& changed, std::function<void()> view)
{
    using TStep = bool (*)(ui::TWindowHandle, TAttachedFile&);
    // changed is captured by value because the handlers outlive this call; window and the files
    // are captured by reference, so they must outlive the buttons that hold the handlers.
    const auto action = [&window, changed](TStep step, TAttachedFile& file) {
        return [&window, &file, changed, step] {
            // changed runs only when the dialog or the question reports a change.
            if (step(window.Handle(), file)) changed();
        };
    };
    // View is passed through as given; an empty one leaves the view button out of
    // AddAttachmentBoxes.
    return {action(PickImage, image), std::move(view), action(ClearImage, image), action(PickSignature, sign),
            action(ClearSignature, sign)};
}

int AddAttachmentBoxes(ui::TControl& parent, int top, int width, const TAttachmentActions& actions)
{
    // The image box takes three fifths of the width less 4, and the signature box takes the rest
    // less 8; e.g. width 500 gives 296 and 196.
    const int imageWidth = width * 3 / 5 - 4;
    auto& image = Place(parent.Add<ui::TGroupBox>("gbApplied"), 8, top, imageWidth, 64);
    image.Caption = "Образ документа";
    Place(image.Add<ui::TLabel>("llApplied", "Отсутствует"), 8, 16, imageWidth - 16, 16);
    const int buttons = actions.View ? 3 : 2;
    // The buttons share the inner width equally: with View, width 296 gives a step of 93 and
    // buttons 87 wide.
    const int step = (imageWidth - 16) / buttons;
    int left = 8;
    Place(image.Add<ui::TButton>("bbAttach", "Прикрепить"), left, 34, step - 6, 24).OnClick = actions.Attach;
    if (actions.View)
        Place(image.Add<ui::TButton>("bbView", "Просмотреть"), left += step, 34, step - 6, 24).OnClick = actions.View;
    // left + step puts Очистить after Просмотреть when that is present, otherwise after
    // Прикрепить.
    Place(image.Add<ui::TButton>("bbClear", "Очистить"), left + step, 34, step - 6, 24).OnClick = actions.Clear;

    const int signWidth = width - imageWidth - 8;
    auto& sign = Place(parent.Add<ui::TGroupBox>("gbSign"), 16 + imageWidth, top, signWidth, 64);
    sign.Caption = "Электронная подпись";
    Place(sign.Add<ui::TLabel>("llSign", "Отсутствует"), 8, 16, signWidth - 16, 16);
    const int half = (signWidth - 16) / 2;
    Place(sign.Add<ui::TButton>("bbAttachSign", "Прикрепить"), 8, 34, half - 6, 24).OnClick = actions.AttachSign;
    Place(sign.Add<ui::TButton>("bbClearSign", "Очистить"), 8 + half, 34, half - 6, 24).OnClick = actions.ClearSign;
    // Answers the height of the boxes, so the caller can place what comes below them.
    return 64;
}

void ShowAttachments(ui::TControl& parent, const TAttachedFile& image, const std::string& storedType,
                     const std::string& storedName, const TAttachedFile& sign)
{
    // A picked file shows its own type and name; otherwise the type and name read from the row are
    // shown.
    const bool picked = image.State() == TAppliedState::asChanged;
    parent.Get<ui::TLabel>("llApplied").Caption =
        AppliedText(image.State(), picked ? image.Type() : storedType, picked ? image.Name() : storedName);
    // The signature shows only whether one is present.
    parent.Get<ui::TLabel>("llSign").Caption = sign.State() == TAppliedState::asEmpty ? "Отсутствует" : "ЭЦП";
    parent.Get<ui::TButton>("bbClear").Enabled = image.State() != TAppliedState::asEmpty;
    parent.Get<ui::TButton>("bbClearSign").Enabled = sign.State() != TAppliedState::asEmpty;
}

} // namespace vardel::refbooks
