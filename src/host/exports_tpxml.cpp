// The export of the technical-plan XML window.
#include "host/HostBoundary.h"
#include "host/vardel_exports.h"
#include "tpxml/f_tpxml.h"

using namespace vardel;

extern "C" {

VARDEL_EXPORT void TPXmlDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath)
{
    host::Guarded([&] {
        // As with the document windows, the export runs the window under Guarded, so an error is
        // shown in a message box and the host call simply returns.
        RunTPXmlDialog(HostMapInfo(mapInfo), static_cast<ui::TWindowHandle>(parent), host::FromHost(appPath),
                       host::FromHost(prjPath));
    });
}

}
