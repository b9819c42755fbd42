#pragma once

#include "common/u_config.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/ui/Form.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vardel {

// The window of a dialog export with the fields every such window carries.
class TDialogWindow : public ui::TForm {
public:
    using ui::TForm::TForm;

    // Windows whose layout opens database connections when it is created close them here, so that
    // their show handler opens them against the right files.
    virtual void CloseDesignConnections() {}

    std::string AppPath;
    std::string PrjPath;
    TCfgBase CfgBase {};
    int WinScale = 100;
    std::unique_ptr<TMapInfo> MI;
};

// The map application the host passes to an export: not owned by the module. A null pointer gives
// a null application (the wrapper then runs an engine of its own).
std::shared_ptr<mapengine::IMapInfoApp> HostMapInfo(void* mapInfo);

// How the folders arrive in the window.
enum class TFolderCase { fcAsPassed, fcLowerCased, fcAppLowerCased };

// Log lines a frame writes around its work: "Начало <Name>" and "Конец <Name>".
struct TFrameLog {
    std::string Name;
    int ProgType = 2;
    bool AroundWholeFrame = true;   // before the window is made and after teardown; else after the
                                    // folders are stored and at the start of teardown
};

// Which steps of the common frame a dialog export runs.
struct TFrameSteps {
    bool CloseDesignConnections = false;
    TFolderCase Folders = TFolderCase::fcAsPassed;
    bool ReadConfig = true;                  // read the configuration and scale the window
    std::optional<int> ProviderCode = 2;     // resolve the connection template with this code
    bool CreateMapInfo = true;               // give the window its MapBasic wrapper
    std::optional<TFrameLog> Log;
};

// The scale of a window in per cent from the configuration's "win_scale" text: an integer; anything
// else, and a value that is not positive, gives 100.
int WinScaleFrom(const std::string& text);

// A folder as a window stores it. Lower-casing keeps the path as passed unless the lower-cased path
// names the same existing folder: on a case-sensitive file system it would name another one.
std::string StoredFolder(const std::string& folder, bool lowerCase);

// Runs a dialog export: makes the window, stores the folders, reads the configuration and scales
// the window, resolves the connection template, gives the window its MapBasic wrapper over
// `mapInfo`, shows the window modally, then tears down (the wrapper first) — also
// when a step failed, after which the failure propagates. `closed` sees the window after it closed
// and before it is freed. Answers the window's modal result.
ui::TModalResult RunDialogFrame(ui::TWindowHandle parent, std::shared_ptr<mapengine::IMapInfoApp> mapInfo,
                                const std::string& appPath, const std::string& prjPath, const TFrameSteps& steps,
                                const std::function<std::unique_ptr<TDialogWindow>()>& create,
                                const std::function<void(TDialogWindow&)>& closed = {});

// The one modeless window of an export, kept between calls until it is closed.
class TModelessSlot {
public:
    ~TModelessSlot();
    // The open window, or nullptr.
    TDialogWindow* Window() const;
    // Shows the window owned by `parent`: an open one is only made active and refreshed; otherwise a
    // new one is made, scaled by `winScale` per cent (not positive: 100), given `appPath` as passed
    // and its MapBasic wrapper, and shown without waiting. A failure while making it is shown in a
    // message box "Ошибка" owned by `parent` and leaves no window behind.
    void Show(ui::TWindowHandle parent, std::shared_ptr<mapengine::IMapInfoApp> mapInfo, const std::string& appPath,
              int winScale,
              const std::function<std::unique_ptr<TDialogWindow>()>& create,
              const std::function<void(TDialogWindow&)>& refresh);
    // Closes and frees the window, if any.
    void Close();

private:
    std::unique_ptr<TDialogWindow> window_;
};

} // namespace vardel
