// The export of the printed technical plan's window.
#include "host/HostBoundary.h"
#include "host/vardel_exports.h"
#include "tpdoc/f_tpdoc.h"

using namespace vardel;

extern "C" {

VARDEL_EXPORT void TPDocDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath)
{
    host::Guarded([&] {
        tpdoc::RunTPDocDialog(HostMapInfo(mapInfo), static_cast<ui::TWindowHandle>(parent), host::FromHost(appPath),
                              host::FromHost(prjPath));
    });
}

}
