#pragma once

#include "platform/ui/UiServices.h"

#include <memory>
#include <string>

class QWidget;

namespace vardel::ui {

class TControl;

// The user interface on a screen: every window of the module shown as a Qt 6 Widgets window built
// from its tree of controls (positions and sizes as the window gives them, already scaled), message
// boxes, file and folder dialogs, masked input and the clipboard of the desktop. A window's controls
// stay the model: what the user does goes to them as a script's action would (value, click, double
// click), their handlers run, and the widgets then show the controls as the handlers left them. An
// error a handler throws is shown in a message box captioned "Ошибка" and the window goes on.
//
// Needs a display: a desktop session, or QT_QPA_PLATFORM=offscreen for tests and screenshots.
class TQtUi : public IUiServices {
public:
    TQtUi();
    ~TQtUi() override;

    TMsgAnswer MessageBox(TWindowHandle owner, const std::string& text, const std::string& caption,
                          TMsgButtons buttons) override;
    std::optional<std::string> OpenFile(TWindowHandle owner, const TFileDialog& dialog) override;
    std::optional<std::string> SaveFile(TWindowHandle owner, const TFileDialog& dialog) override;
    std::optional<std::string> ChooseFolder(TWindowHandle owner, const std::string& title,
                                            const std::string& initial) override;
    std::optional<std::string> InputQuery(TWindowHandle owner, const std::string& caption, const std::string& prompt,
                                          bool masked) override;
    std::string ClipboardText() override;
    void SetClipboardText(const std::string& text) override;
    void ProcessMessages() override;
    TModalResult RunModal(TForm& form) override;
    void ShowModeless(TForm& form) override;
    void FormClosed(TForm& form) override;
    void Activate(TWindowHandle window) override;

    // Shows `form` as it is, without running it (its events are the caller's): for pictures of a window
    // that a script drives. ShowMirror again shows it anew from its controls; CloseMirror takes it away.
    void ShowMirror(TForm& form);
    void CloseMirror(const TForm& form);

    // What a user does to a control's widget: types or picks a value (as a script's value text), clicks,
    // double-clicks. Drive does it on the widget of `control` of a shown window, so that it reaches the
    // control as from the screen; false when the control has no widget that takes it (the caller then
    // acts on the control itself).
    enum class TWidgetAction { waSet, waClick, waDblClick };
    bool Drive(TControl& control, TWidgetAction action, const std::string& value);

    // The host program's own window (a desktop program's main window): the owner of the module's windows
    // and message boxes that name no window of the module.
    void SetHostWindow(QWidget* window);

    // The widget that shows `control` of an open window; nullptr when it is not shown.
    QWidget* WidgetOf(const TControl& control) const;
    // Saves a picture of the open window `form` as a PNG file; false when the window is not shown or
    // the file cannot be written.
    bool SavePicture(const TForm& form, const std::string& file) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

// Qt's file-dialog filter for the module's "Описание|*.xml;*.zip|Все файлы|*.*".
std::string QtFileFilter(const std::string& filter);

} // namespace vardel::ui
