// Exports of the project map tables and windows.
#include "host/vardel_exports.h"

#include "mapinfo/DialogFrame.h"
#include "host/HostBoundary.h"
#include "mapinfo/f_create_dialog.h"
#include "mapinfo/u_projectwindows.h"

using namespace vardel;
using vardel::host::FromHost;
using vardel::host::Guarded;

extern "C" {

// Each export here wraps the host's map application in a TMapInfo of its own that lives only for
// the call.
void CreateTab(void* mapInfo, const char* appPath, const char* folder, const char* table, const char* crdSys,
               const char* version)
{
    Guarded([&] {
        TMapInfo mi(HostMapInfo(mapInfo), FromHost(appPath));
        vardel::CreateTab(mi, FromHost(folder), FromHost(table), FromHost(crdSys), FromHost(version));
    });
}

int32_t CreateTPWindow(void* mapInfo, uint64_t, const char* appPath, int32_t kind, int32_t)
{
    return Guarded<int32_t>(0, [&] {
        // An unknown kind answers 0 before any map object is made; the parent and the last
        // argument are ignored.
        if (!IsTPWindowKind(kind)) return 0;
        TMapInfo mi(HostMapInfo(mapInfo), FromHost(appPath));
        return vardel::CreateTPWindow(mi, kind);
    });
}

void SetOksWindowStyle(void* mapInfo, const char* appPath, int32_t winId)
{
    Guarded([&] {
        TMapInfo mi(HostMapInfo(mapInfo), FromHost(appPath));
        vardel::SetOksWindowStyle(mi, winId);
    });
}

const char* CreateDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* version)
{
    static host::TResultBuffer result;
    // The chosen folder, or an empty string when cancelled or on failure, stays in the static
    // buffer until the next CreateDialog call.
    return Guarded<const char*>("", [&] {
        return result.Set(RunCreateDialog(static_cast<ui::TWindowHandle>(parent), HostMapInfo(mapInfo),
                                                FromHost(appPath), FromHost(version)));
    });
}

} // extern "C"
