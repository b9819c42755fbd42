// Exports of the drawing sheets window and the floor plans window.
#include "mapinfo/DialogFrame.h"
#include "host/HostBoundary.h"
#include "host/vardel_exports.h"
#include "mapinfo/f_papers.h"
#include "mapinfo/f_plans.h"

using namespace vardel;
using vardel::host::FromHost;
using vardel::host::Guarded;

namespace {

// The sheets window lives between calls until it is closed.
TModelessSlot& PapersSlot()
{
    // A function-local static, so the slot is made on first use and shared by every export in this
    // file; it keeps the sheets window between host calls.
    static TModelessSlot slot;
    return slot;
}

// Callers treat a null result as no open sheets window and then do nothing.
TfmPapers* Papers() { return static_cast<TfmPapers*>(PapersSlot().Window()); }

} // namespace

extern "C" {

VARDEL_EXPORT void ShowPapers(void* mapInfo, uint64_t parent, const char* appPath, int32_t winScale)
{
    Guarded([&] {
        // The slot is given a factory for a new TfmPapers and a callback that runs FormActivate on
        // the window.
        PapersSlot().Show(
            static_cast<ui::TWindowHandle>(parent), HostMapInfo(mapInfo), FromHost(appPath), winScale,
            [] { return std::make_unique<TfmPapers>(); },
            [](TDialogWindow& window) { static_cast<TfmPapers&>(window).FormActivate(); });
    });
}

VARDEL_EXPORT const char* UpdatePapers(void)
{
    static host::TResultBuffer result;
    // The text stays in the static buffer, so the host's pointer is valid until the next
    // UpdatePapers call; with no window, or on failure, the answer is an empty string.
    return Guarded<const char*>("", [&] {
        TfmPapers* papers = Papers();
        return result.Set(papers ? papers->TakeUpdate() : std::string());
    });
}

// The first argument is ignored; without an open sheets window the call does nothing.
VARDEL_EXPORT void AddPaper(uint64_t, double x, double y)
{
    Guarded([&] {
        if (TfmPapers* papers = Papers()) papers->AddPaper(x, y);
    });
}

VARDEL_EXPORT void ClosePapers(void)
{
    Guarded([&] {
        // The map object's error state is cleared while the window still exists, before the slot
        // closes it.
        if (TfmPapers* papers = Papers(); papers && papers->MI) papers->MI->ErrorState(false, "");
        PapersSlot().Close();
    });
}

VARDEL_EXPORT void PlansDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath,
                               int32_t tpKind, int32_t planId)
{
    Guarded([&] {
        const std::string app = FromHost(appPath);
        TFrameSteps steps;
        // The plans window runs in a dialog frame that closes design connections and uses
        // lower-cased folders; the factory fills in the dictionary folder, the plan kind and the
        // plan.
        steps.CloseDesignConnections = true;
        steps.Folders = TFolderCase::fcLowerCased;
        RunDialogFrame(static_cast<ui::TWindowHandle>(parent), HostMapInfo(mapInfo), app,
                             FromHost(prjPath), steps, [&] {
                                 auto window = std::make_unique<TfmPlans>();
                                 window->DicPath = StoredFolder(app, true);
                                 window->TPKind = tpKind;
                                 window->PlanID = planId;
                                 return window;
                             });
    });
}

} // extern "C"
