// Exports of the logging and file services.
#include "host/vardel_exports.h"

#include "common/u_log.h"
#include "common/u_procs.h"
#include "host/HostBoundary.h"

using namespace vardel;
using vardel::host::FromHost;
using vardel::host::Guarded;

extern "C" {

// Each export converts its strings from the host and runs under Guarded; the logging calls return
// nothing, so a failure there is only shown.
void CreateLogEx(const char* folder, int32_t progType, const char* text)
{
    Guarded([&] { CreateLog(FromHost(folder), progType, FromHost(text)); });
}

void WriteLogEx(const char* folder, int32_t progType, const char* text)
{
    Guarded([&] { WriteLog(FromHost(folder), progType, FromHost(text)); });
}

// The first argument is ignored; a thrown failure answers 0.
uint8_t CopyFileEx(uint64_t, const char* logFolder, int32_t progType, const char* source, const char* destination)
{
    return Guarded<uint8_t>(0, [&] {
        return CopyFileLogged(FromHost(logFolder), progType, FromHost(source), FromHost(destination));
    });
}

uint8_t MakeDir(const char* folder)
{
    // A thrown failure answers 0, just as a failed creation does.
    return Guarded<uint8_t>(0, [&] { return vardel::MakeDir(FromHost(folder)); });
}

const char* GetWindowsTempDirEx(void)
{
    static host::TResultBuffer result;
    // The folder stays in a static buffer, so the pointer is valid until this export is called
    // again.
    return Guarded<const char*>("", [&] { return result.Set(TempDir()); });
}

double StrWidthK(const char* text, const char* fontName)
{
    return Guarded(0.0, [&] { return vardel::StrWidthK(FromHost(text), FromHost(fontName)); });
}

} // extern "C"
