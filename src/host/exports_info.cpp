// The export of the window of the general information of a plan.
#include "host/HostBoundary.h"
#include "host/InstalledEditors.h"
#include "host/vardel_exports.h"
#include "info/f_info.h"

using namespace vardel;

extern "C" {

VARDEL_EXPORT void InfoDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath)
{
    host::Guarded([&] {
        RunInfoDialog(HostMapInfo(mapInfo), static_cast<ui::TWindowHandle>(parent), host::FromHost(appPath),
                      host::FromHost(prjPath), host::InstalledInfoEditors());
    });
}

}
