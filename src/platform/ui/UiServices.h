#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardel::ui {

// A window of the host or of the module; 0 means none.
using TWindowHandle = std::uintptr_t;

enum class TMsgButtons { mbOK, mbOKCancel, mbYesNo, mbYesNoCancel };
enum class TMsgAnswer { maOK, maCancel, maYes, maNo };
enum class TModalResult;

class TForm;

// What a file dialog shows.
struct TFileDialog {
    std::string Title;
    std::string Filter;         // "Описание|*.xml;*.zip|Все файлы|*.*"
    std::string InitialDir;
    std::string FileName;
    std::string DefaultExt;
    // An open dialog may take several files; its answer then holds their paths one per line.
    bool AllowMultiple = false;
};

// The only way the module reaches the user: windows, message boxes, dialogs, the clipboard.
class IUiServices {
public:
    virtual ~IUiServices() = default;

    virtual TMsgAnswer MessageBox(TWindowHandle owner, const std::string& text, const std::string& caption,
                                  TMsgButtons buttons) = 0;
    // The chosen path, or nullopt when the user cancelled.
    virtual std::optional<std::string> OpenFile(TWindowHandle owner, const TFileDialog& dialog) = 0;
    virtual std::optional<std::string> SaveFile(TWindowHandle owner, const TFileDialog& dialog) = 0;
    virtual std::optional<std::string> ChooseFolder(TWindowHandle owner, const std::string& title,
                                                    const std::string& initial) = 0;
    // A line of text the user types in answer to `prompt`, or nullopt when the user cancelled.
    // A masked query (a password) shows no characters and its answer is never recorded.
    virtual std::optional<std::string> InputQuery(TWindowHandle owner, const std::string& caption,
                                                  const std::string& prompt, bool masked) = 0;
    virtual std::string ClipboardText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;

    // Lets the windows react to what happened since the last call (repaint, a cancel button).
    virtual void ProcessMessages() = 0;
    // Runs `form` modally until it closes; answers its modal result.
    virtual TModalResult RunModal(TForm& form) = 0;
    // Shows `form` without waiting; FormClosed tells that it went away.
    virtual void ShowModeless(TForm& form) = 0;
    virtual void FormClosed(TForm& form) = 0;
    // Makes a window the active one (gives it the keyboard focus).
    virtual void Activate(TWindowHandle window) = 0;
};

// The user interface in force. Until one is set: a headless one that prints message boxes to
// standard error and answers every question with its safe answer.
IUiServices& Ui();
// Sets the user interface in force; nullptr goes back to the default one.
void SetUi(std::shared_ptr<IUiServices> ui);

// The files the user picks in an open dialog that takes several at once; none when cancelled.
std::vector<std::string> OpenFiles(TWindowHandle owner, TFileDialog dialog);

// Sets a user interface for the life of the object, then puts the previous one back.
class TScopedUi {
public:
    explicit TScopedUi(std::shared_ptr<IUiServices> ui);
    ~TScopedUi();
    TScopedUi(const TScopedUi&) = delete;
    TScopedUi& operator=(const TScopedUi&) = delete;

private:
    std::shared_ptr<IUiServices> previous_;
};

} // namespace vardel::ui
