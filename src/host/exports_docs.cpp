// The exports of the printed documents' windows: the technical plan, the declaration and the survey act.
#include "host/HostBoundary.h"
#include "host/InstalledEditors.h"
#include "host/vardel_exports.h"
#include "tpdoc/f_actdoc.h"
#include "tpdoc/f_declarationdoc.h"
#include "tpdoc/f_tpdoc.h"

using namespace vardel;

extern "C" {

// Each export here runs one window under Guarded, converting the host paths from ANSI and using
// the 64-bit parent as a window handle; a failure is shown and the call returns normally.
VARDEL_EXPORT void TPDocDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath)
{
    host::Guarded([&] {
        tpdoc::RunTPDocDialog(HostMapInfo(mapInfo), static_cast<ui::TWindowHandle>(parent), host::FromHost(appPath),
                              host::FromHost(prjPath));
    });
}

VARDEL_EXPORT void DeclarationDocDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath)
{
    host::Guarded([&] {
        tpdoc::RunDeclarationDocDialog(HostMapInfo(mapInfo), static_cast<ui::TWindowHandle>(parent),
                                       host::FromHost(appPath), host::FromHost(prjPath));
    });
}

VARDEL_EXPORT void ActDocDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath)
{
    host::Guarded([&] {
        // Of the three windows, only the survey act receives the installed editors, which are
        // built anew on each call.
        tpdoc::RunActDocDialog(HostMapInfo(mapInfo), static_cast<ui::TWindowHandle>(parent), host::FromHost(appPath),
                               host::FromHost(prjPath), host::InstalledInfoEditors());
    });
}

}
