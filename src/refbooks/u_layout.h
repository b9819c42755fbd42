#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/StdControls.h"

#include <functional>
#include <memory>
#include <string>

namespace vardel::refbooks {

class TAttachedFile;

// Runs the window `make` answers (none: nothing is shown, and the answer is false) modally, owned by
// `owner` and scaled by `winScale` per cent (100 when not positive), and answers what `done` makes of
// it once it closed. A failure while the window is made or runs is shown in a message box "Ошибка"
// owned by `owner` and answers false.
bool RunEditorWindow(ui::TWindowHandle owner, int winScale, const std::function<std::unique_ptr<ui::TForm>()>& make,
                     const std::function<bool(ui::TForm&, ui::TModalResult)>& done);

// `control` at its place in its parent.
template <typename T>
T& Place(T& control, int left, int top, int width, int height)
{
    control.Bounds = {left, top, width, height};
    return control;
}

// The two closing buttons of an editor side by side, ending at `right`: `name` with `caption`
// closes the window with OK once `onOk` went through (a failure keeps it open), "Отмена" ("bbCancel")
// closes it otherwise.
void AddCloseButtons(ui::TControl& window, const char* name, const char* caption, int right, int top,
                     std::function<void()> onOk);

// What the buttons of the attached files do; an empty View leaves its button out.
struct TAttachmentActions {
    std::function<void()> Attach;
    std::function<void()> View;
    std::function<void()> Clear;
    std::function<void()> AttachSign;
    std::function<void()> ClearSign;
};

// The actions of the boxes below for the files of `window`: picking and clearing each file, then
// `changed`; `view` as it is.
TAttachmentActions FileActions(ui::TForm& window, TAttachedFile& image, TAttachedFile& sign,
                               const std::function<void()>& changed, std::function<void()> view = {});

// The group boxes "Образ документа" (llApplied, bbAttach, bbView, bbClear) and "Электронная подпись"
// (llSign, bbAttachSign, bbClearSign) side by side at `top`, `width` wide together; answers their height.
int AddAttachmentBoxes(ui::TControl& parent, int top, int width, const TAttachmentActions& actions);

// Shows the state of the files in those boxes: the image's type and name (the picked file's, or the
// stored ones), "ЭЦП" for a signature, "Отсутствует" for none; "Очистить" only where there is a file.
void ShowAttachments(ui::TControl& parent, const TAttachedFile& image, const std::string& storedType,
                     const std::string& storedName, const TAttachedFile& sign);

} // namespace vardel::refbooks
