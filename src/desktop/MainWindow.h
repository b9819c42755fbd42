#pragma once

#include "desktop/MapView.h"
#include "host/ProjectMap.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTimer;

namespace vardel::desktop {

// The desktop program in place of the map application: a menu whose commands call the module's exports
// with the project's map application, the project's map drawn by the engine, its layers, and the log
// lines written since the program started. After every command the project's edited tables and its
// workspace are saved and the map is drawn anew.
class TMainWindow : public QMainWindow {
public:
    // `appPath` may be empty: the first command that needs the application folder asks for it.
    explicit TMainWindow(const std::string& appPath);
    ~TMainWindow() override;

    // Opens the project in `prjPath` (taken for this program alone) with its main window on the map;
    // throws TError when it cannot be opened, leaving the project open before as it was.
    void OpenProject(const std::string& prjPath);
    const host::TProjectMap* Project() const { return project_.get(); }

    // The menu command with this text (without the "&" marks); false when there is none.
    bool RunCommand(const std::string& text);
    // The texts of the menu commands, in the order of the menus.
    std::vector<std::string> CommandTexts() const;

    TMapView& View() { return *view_; }
    TLayerList& Layers() { return *layers_; }
    QPlainTextEdit& Messages() { return *messages_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string appPath_;
    std::unique_ptr<host::TProjectMap> project_;
    std::unique_ptr<mapengine::IMapInfoApp> idle_;   // the map application while no project is open
    TMapView* view_ = nullptr;
    TLayerList* layers_ = nullptr;
    QPlainTextEdit* messages_ = nullptr;
    QLabel* position_ = nullptr;
    QTimer* papers_ = nullptr;   // asks the sheets window what it changed while it is open
    std::vector<QAction*> commands_;

    mapengine::TMapEngine& Engine();
    void BuildMenus();
    QAction* AddCommand(QMenu* menu, const char* text, bool needsProject, std::function<void()> body);
    bool NeedApp();
    void AfterCommand();
    void SaveProject();
    void ShowProjectWindow(int kind);
    void ShowHits(const std::vector<mapengine::TMapEngine::THit>& hits);
    void ShowError(const std::string& text);
    void UpdateTitle();
};

} // namespace vardel::desktop
