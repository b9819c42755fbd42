// The export of the signing window.
#include "host/HostBoundary.h"
#include "host/vardel_exports.h"
#include "tpxml/f_sign.h"

using namespace vardel;

extern "C" {

// Only the parent handle and the application folder reach the signing window; no map application
// is involved.
VARDEL_EXPORT void SignDialog(uint64_t parent, const char* appPath)
{
    host::Guarded([&] { RunSignDialog(static_cast<ui::TWindowHandle>(parent), host::FromHost(appPath)); });
}

}
