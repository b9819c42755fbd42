// Exports of the drawing sheets window and the floor plans window.
#include "host/DialogFrame.h"
#include "host/HostBoundary.h"
#include "host/vardel_exports.h"
#include "mapinfo/f_papers.h"
#include "mapinfo/f_plans.h"

using namespace vardel;
using vardel::host::FromHost;
using vardel::host::Guarded;

namespace {

// The sheets window lives between calls until it is closed.
host::TModelessSlot& PapersSlot()
{
    static host::TModelessSlot slot;
    return slot;
}

TfmPapers* Papers() { return static_cast<TfmPapers*>(PapersSlot().Window()); }

} // namespace

extern "C" {

VARDEL_EXPORT void ShowPapers(void* mapInfo, uint64_t parent, const char* appPath, int32_t winScale)
{
    Guarded([&] {
        PapersSlot().Show(
            static_cast<ui::TWindowHandle>(parent), host::HostMapInfo(mapInfo), FromHost(appPath), winScale,
            [] { return std::make_unique<TfmPapers>(); },
            [](host::TDialogWindow& window) { static_cast<TfmPapers&>(window).FormActivate(); });
    });
}

VARDEL_EXPORT const char* UpdatePapers(void)
{
    static host::TResultBuffer result;
    return Guarded<const char*>("", [&] {
        TfmPapers* papers = Papers();
        return result.Set(papers ? papers->TakeUpdate() : std::string());
    });
}

VARDEL_EXPORT void AddPaper(uint64_t, double x, double y)
{
    Guarded([&] {
        if (TfmPapers* papers = Papers()) papers->AddPaper(x, y);
    });
}

VARDEL_EXPORT void ClosePapers(void)
{
    Guarded([&] {
        if (TfmPapers* papers = Papers(); papers && papers->MI) papers->MI->ErrorState(false, "");
        PapersSlot().Close();
    });
}

VARDEL_EXPORT void PlansDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath,
                               int32_t tpKind, int32_t planId)
{
    Guarded([&] {
        const std::string app = FromHost(appPath);
        host::TFrameSteps steps;
        steps.CloseDesignConnections = true;
        steps.Folders = host::TFolderCase::fcLowerCased;
        host::RunDialogFrame(static_cast<ui::TWindowHandle>(parent), host::HostMapInfo(mapInfo), app,
                             FromHost(prjPath), steps, [&] {
                                 auto window = std::make_unique<TfmPlans>();
                                 window->DicPath = host::StoredFolder(app, true);
                                 window->TPKind = tpKind;
                                 window->PlanID = planId;
                                 return window;
                             });
    });
}

} // extern "C"
