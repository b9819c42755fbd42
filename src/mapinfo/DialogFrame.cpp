/*
 * Runs the common frame around a dialog export's window. RunDialogFrame builds the window through
 * the caller's factory, fills in its folders, configuration, scale and MapBasic wrapper as
 * TFrameSteps asks, and shows it modally. A TTeardown on the stack then logs the end, frees the
 * wrapper before the window and reactivates the parent on every exit, exceptions included.
 * TModelessSlot keeps one modeless window between calls: it reuses the window while it is open,
 * and on close frees its wrapper before the window.
 */
#include "mapinfo/DialogFrame.h"

#include "common/u_log.h"
#include "common/u_messages.h"
#include "platform/os/Text.h"

#include <charconv>
#include <filesystem>

namespace vardel {

namespace {

// Writes the closing log line and gives the focus back to the parent on every way out.
class TTeardown {
public:
    TTeardown(ui::TWindowHandle parent, const std::string& logFolder, const std::optional<TFrameLog>& log)
        : parent_(parent), logFolder_(logFolder), log_(log)
    {
    }
    // The order matters. The inner end line is written while the window still exists. The wrapper
    // goes before the window that holds it. The parent is activated only once the window is gone,
    // and a whole-frame end line comes last. `begun` keeps an inner end line from being written
    // when a failure came before its opening line.
    ~TTeardown()
    {
        if (log_ && !log_->AroundWholeFrame && begun) TryWriteLog(logFolder_, log_->ProgType, "Конец " + log_->Name);
        if (window) window->MI.reset();
        window.reset();
        ui::Ui().Activate(parent_);
        if (log_ && log_->AroundWholeFrame) TryWriteLog(logFolder_, log_->ProgType, "Конец " + log_->Name);
    }
    TTeardown(const TTeardown&) = delete;
    TTeardown& operator=(const TTeardown&) = delete;

    std::unique_ptr<TDialogWindow> window;
    bool begun = false;   // the opening log line of a frame that logs around its window was written

private:
    ui::TWindowHandle parent_;
    std::string logFolder_;
    std::optional<TFrameLog> log_;
};

} // namespace

int WinScaleFrom(const std::string& text)
{
    // Text that does not parse gives 0, and anything not positive falls to 100: " 125 " gives 125,
    // while "abc" and "-5" give 100.
    const int value = os::ParseNumber<int>(os::TrimView(text)).value_or(0);
    return value > 0 ? value : 100;
}

std::string StoredFolder(const std::string& folder, bool lowerCase)
{
    if (!lowerCase) return folder;
    const std::string lower = os::LowerCase(folder);
    if (lower == folder) return folder;
    std::error_code ec;
    // If equivalent reports an error, for instance for a folder that does not exist, the path is
    // kept as passed.
    return std::filesystem::equivalent(lower, folder, ec) && !ec ? lower : folder;
}

std::shared_ptr<mapengine::IMapInfoApp> HostMapInfo(void* mapInfo)
{
    if (!mapInfo) return nullptr;
    // The no-op deleter leaves the host's application alive when the last shared_ptr to it is
    // released.
    return std::shared_ptr<mapengine::IMapInfoApp>(static_cast<mapengine::IMapInfoApp*>(mapInfo),
                                                   [](mapengine::IMapInfoApp*) {});
}

ui::TModalResult RunDialogFrame(ui::TWindowHandle parent, std::shared_ptr<mapengine::IMapInfoApp> mapInfo,
                                const std::string& appPath, const std::string& prjPath, const TFrameSteps& steps,
                                const std::function<std::unique_ptr<TDialogWindow>()>& create,
                                const std::function<void(TDialogWindow&)>& closed)
{
    const auto& log = steps.Log;
    if (log && log->AroundWholeFrame) TryWriteLog(appPath, log->ProgType, "Начало " + log->Name);
    // Made after the whole-frame opening line and before create(), so that a throw from create()
    // or any later step still ends the log and reactivates the parent.
    TTeardown frame(parent, appPath, log);

    frame.window = create();
    TDialogWindow& window = *frame.window;
    window.Owner = parent;
    if (steps.CloseDesignConnections) window.CloseDesignConnections();

    // Both fcLowerCased and fcAppLowerCased lower-case the application folder; only fcLowerCased
    // also lower-cases the project folder.
    window.AppPath = StoredFolder(appPath, steps.Folders != TFolderCase::fcAsPassed);
    window.PrjPath = StoredFolder(prjPath, steps.Folders == TFolderCase::fcLowerCased);
    if (log && !log->AroundWholeFrame) {
        TryWriteLog(appPath, log->ProgType, "Начало " + log->Name);
        frame.begun = true;
    }

    if (steps.ReadConfig) {
        GetCfgBase(appPath, window.CfgBase);
        window.WinScale = WinScaleFrom(CfgText(window.CfgBase.win_scale));
        if (window.WinScale != 100) window.ScaleBy(window.WinScale);
    }
    if (steps.ProviderCode) GetConProvider(appPath, *steps.ProviderCode);
    if (steps.CreateMapInfo) window.MI = std::make_unique<TMapInfo>(std::move(mapInfo), appPath, parent);

    const ui::TModalResult result = window.ShowModal();
    if (closed) closed(window);
    return result;
}

TModelessSlot::~TModelessSlot() { Close(); }

TDialogWindow* TModelessSlot::Window() const { return window_ && window_->IsOpen() ? window_.get() : nullptr; }

void TModelessSlot::Show(ui::TWindowHandle parent, std::shared_ptr<mapengine::IMapInfoApp> mapInfo,
                         const std::string& appPath, int winScale,
                         const std::function<std::unique_ptr<TDialogWindow>()>& create,
                         const std::function<void(TDialogWindow&)>& refresh)
{
    if (TDialogWindow* open = Window()) {
        open->Owner = parent;
        ui::Ui().Activate(open->Handle());
        if (refresh) refresh(*open);
        return;
    }
    // A window that is still held but no longer open is freed before a new one is made.
    window_.reset();
    try {
        auto window = create();
        window->Owner = parent;
        window->WinScale = winScale > 0 ? winScale : 100;
        if (window->WinScale != 100) window->ScaleBy(window->WinScale);
        window->AppPath = appPath;
        window->MI = std::make_unique<TMapInfo>(std::move(mapInfo), appPath, parent);
        // window_ is set only once the window is fully built, and it is reset again in the handler
        // in case Show throws after the move, so a failure leaves no window.
        window_ = std::move(window);
        window_->Show();
    } catch (const std::exception& e) {
        window_.reset();
        ShowMessage(parent, e.what(), kCaptionError);
    }
}

void TModelessSlot::Close()
{
    if (window_) {
        window_->ForceClose();
        window_->MI.reset();
    }
    window_.reset();
}

} // namespace vardel
