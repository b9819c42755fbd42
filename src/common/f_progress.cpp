/*
 * Runs progress windows that stay open during a long operation and are addressed by handle.
 * ProgressOpen builds a window, stores it in a static map and shows it. ProgressStep moves the
 * bars, logs messages, pumps events and reports whether the user cancelled. ProgressClose
 * completes the bars and closes the window, unless its details are shown. Closed windows stay in
 * the map until the next ProgressOpen frees them, and FindProgress returns only open ones. The
 * caller's handle variable is set to 0 once the window is gone, cancelled or closed.
 */
#include "common/f_progress.h"

#include "common/u_messages.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace vardel {

namespace {

constexpr int kWidth = 420;
// Height with details shown; kShortHeight is the height without them.
constexpr int kDetailHeight = 480;
constexpr int kShortHeight = 320;
// The banner strip sits at the bottom of the short layout, its top at 320 - 112 = 208.
constexpr int kBannerHeight = 112;
// The space the total label and bar take (lbOperation at 53 minus lbTotal at 8), removed when the
// window is not enhanced.
constexpr int kTotalOffset = 45;

// Open progress windows by handle. A window that closed is freed at the next operation, never
// inside its own close handler.
std::map<ui::TWindowHandle, std::unique_ptr<TfmProgress>>& Windows()
{
    static std::map<ui::TWindowHandle, std::unique_ptr<TfmProgress>> windows;
    return windows;
}

void FreeClosed()
{
    // Called only from ProgressOpen, so no window is destroyed inside its own close handler.
    std::erase_if(Windows(), [](const auto& entry) { return !entry.second->IsOpen(); });
}

ui::TBounds At(int left, int top, int width, int height) { return {left, top, width, height}; }

template <typename T, typename... TArgs>
T& Placed(ui::TForm& form, ui::TBounds bounds, std::string name, TArgs&&... args)
{
    T& control = form.Add<T>(std::move(name), std::forward<TArgs>(args)...);
    control.Bounds = bounds;
    return control;
}

void MoveUp(ui::TControl& control, int pixels) { control.Bounds.Top -= pixels; }

int Percent(int position, int max)
{
    // Clamped to 0..max, and widened to long long so position × 100 cannot overflow; for example 1
    // of 3 gives 33, 150 of 100 gives 100, and max 0 gives 0.
    return max > 0 ? static_cast<int>(static_cast<long long>(std::clamp(position, 0, max)) * 100 / max) : 0;
}

std::string WithPercent(const std::string& message, int percent)
{
    char tail[32];
    // Appends " (42%)" for 42.
    std::snprintf(tail, sizeof tail, " (%d%%)", percent);
    return message + tail;
}

std::string WithPercents(const std::string& message, int total, int operation)
{
    char tail[48];
    // The total percent comes first, then the operation's.
    std::snprintf(tail, sizeof tail, " (%d%%, %d%%)", total, operation);
    return message + tail;
}

} // namespace

TfmProgress::TfmProgress()
    : ui::TForm("fmProgress", "Процесс"),
      lbTotal(Placed<ui::TLabel>(*this, At(8, 8, 300, 16), "lbTotal", "Общий статус")),
      pbTotal(Placed<ui::TProgressBar>(*this, At(8, 26, kWidth - 16, 17), "pbTotal")),
      lbOperation(Placed<ui::TLabel>(*this, At(8, 53, 300, 16), "lbOperation", "Статус операции")),
      pb(Placed<ui::TProgressBar>(*this, At(8, 71, kWidth - 16, 17), "pb")),
      llDetail(Placed<ui::TLabel>(*this, At(8, 100, 200, 16), "llDetail", "Скрыть детали <<", true)),
      mmMsg(Placed<ui::TMemo>(*this, At(8, 128, kWidth - 16, 160), "mmMsg")),
      bbCancel(Placed<ui::TButton>(*this, At(kWidth - 98, 96, 90, 25), "bbCancel", "&Отмена")),
      pnBanner(Placed<ui::TPanel>(*this, At(0, kShortHeight - kBannerHeight, kWidth, kBannerHeight), "pnBanner"))
{
    Bounds = At(0, 0, kWidth, kDetailHeight);
    ToolWindow = true;
    Resizable = false;
    mmMsg.ReadOnly = true;
    llDetail.OnClick = [this] { ToggleDetail(); };
    bbCancel.OnClick = [this] {
        // Cancel during a run only sets the flag for ProgressStep to see; after the run it closes
        // the window.
        if (InProgress)
            IsCancel = true;
        else
            Close();
    };
    // The window cannot be closed mid-run unless cancellation was asked for.
    OnCloseQuery = [this](bool& canClose) { canClose = !InProgress || IsCancel; };
    OnClose = [this] {
        pnBanner.Visible = false;
        // A closed window also counts as cancelled, and focus returns to the owner.
        IsCancel = true;
        ui::Ui().Activate(Owner);
    };
}

void TfmProgress::ToggleDetail()
{
    IsDetail = !IsDetail;
    mmMsg.Visible = IsDetail;
    llDetail.Caption = IsDetail ? "Скрыть детали <<" : "Показать детали >>";
    // For example, details hidden, no banner and not enhanced: 320 - 112 - 45 = 163.
    const int height = (IsDetail ? kDetailHeight : kShortHeight) - (IsBanner ? 0 : kBannerHeight) - EOffset;
    Bounds.Height = height;
}

ui::TWindowHandle ProgressOpen(ui::TWindowHandle owner, bool enhanced, const std::string& caption, int position,
                               int max, int totalPosition, int totalMax, bool banner)
{
    try {
        FreeClosed();
        auto window = std::make_unique<TfmProgress>();
        TfmProgress& w = *window;
        w.Owner = owner;
        w.Caption = caption;
        w.IsEnhanced = enhanced;
        w.InProgress = true;
        w.IsBanner = banner;
        // Every window opens with its details hidden.
        if (w.IsDetail) w.ToggleDetail();
        w.pb.Set(position, max);
        w.lbTotal.Visible = enhanced;
        w.pbTotal.Visible = enhanced;
        if (enhanced) {
            w.pbTotal.Set(totalPosition, totalMax);
        } else {
            // Without the total bar, each control below it moves up by 45.
            for (ui::TControl* control :
                 {static_cast<ui::TControl*>(&w.pb), static_cast<ui::TControl*>(&w.lbOperation),
                  static_cast<ui::TControl*>(&w.llDetail), static_cast<ui::TControl*>(&w.bbCancel),
                  static_cast<ui::TControl*>(&w.mmMsg)})
                MoveUp(*control, kTotalOffset);
            w.Bounds.Height -= kTotalOffset;
            // Kept so ToggleDetail keeps subtracting the removed space.
            w.EOffset = kTotalOffset;
        }
        w.mmMsg.Clear();
        w.mmMsg.AddLine(caption);
        w.pnBanner.Visible = banner;
        // The handle is read before the window moves into the map, which then owns it.
        const ui::TWindowHandle handle = w.Handle();
        Windows().emplace(handle, std::move(window));
        w.Show();
        return handle;
    } catch (const std::exception& e) {
        ShowError(e.what());
        // 0 is the handle FindProgress treats as no window.
        return 0;
    }
}

bool ProgressStep(ui::TWindowHandle& handle, const std::string& caption, const std::string& message, int position,
                  int max, int totalPosition, int totalMax)
{
    TfmProgress* w = FindProgress(handle);
    if (!w) {
        // A window that is gone answers false, not a cancellation, but still clears the caller's
        // handle.
        handle = 0;
        return false;
    }
    if (!caption.empty()) w->Caption = caption;
    w->pb.Set(position, max);
    if (w->IsEnhanced) {
        w->pbTotal.Set(totalPosition, totalMax);
        if (!message.empty())
            w->mmMsg.AddLine(WithPercents(message, Percent(totalPosition, totalMax), Percent(position, max)));
    } else if (!message.empty()) {
        w->mmMsg.AddLine(WithPercent(message, Percent(position, max)));
    }
    // Pumping events lets a click on Cancel set IsCancel before it is tested.
    ui::Ui().ProcessMessages();
    if (!w->IsCancel) return false;
    handle = 0;
    // On cancellation the caller's handle is cleared, the window is force-closed, and events are
    // pumped again so the close takes effect.
    w->ForceClose();
    ui::Ui().ProcessMessages();
    return true;
}

void ProgressClose(ui::TWindowHandle& handle, const std::string& caption, bool showDetails)
{
    TfmProgress* w = FindProgress(handle);
    // Cleared before anything can throw, so the caller never keeps a stale handle.
    handle = 0;
    if (!w) return;
    try {
        w->Caption = caption;
        w->InProgress = false;
        w->bbCancel.Caption = "&Закрыть";
        if (!caption.empty()) w->mmMsg.AddLine(caption);
        if (showDetails && !w->IsDetail) w->ToggleDetail();
        // Both bars are filled to their maximum.
        w->pb.Set(w->pb.Max(), w->pb.Max());
        w->pbTotal.Set(w->pbTotal.Max(), w->pbTotal.Max());
        // With details shown the window stays open and its button now reads "&Закрыть"; since
        // InProgress is false, a click closes it.
        if (!w->IsDetail) w->Close();
        ui::Ui().ProcessMessages();
    } catch (...) {
        // Closing the window must never disturb the operation that ends.
    }
}

TfmProgress* FindProgress(ui::TWindowHandle handle)
{
    if (handle == 0) return nullptr;
    const auto it = Windows().find(handle);
    // A closed window that is still in the map answers nullptr.
    return it != Windows().end() && it->second->IsOpen() ? it->second.get() : nullptr;
}

} // namespace vardel
