// The export of the extract viewer.
#include "host/HostBoundary.h"
#include "host/vardel_exports.h"
#include "import/f_import.h"

using namespace vardel;

extern "C" {

VARDEL_EXPORT void ImportDialog(void* mapInfo, uint64_t parent, int32_t prog, const char* appPath)
{
    host::Guarded([&] {
        // The viewer's result is discarded, and neither a file nor a progress callback is passed
        // on.
        RunImportDialog(static_cast<ui::TWindowHandle>(parent), HostMapInfo(mapInfo), prog, host::FromHost(appPath));
    });
}

}
