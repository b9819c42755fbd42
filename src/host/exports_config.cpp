// Export of the configuration record.
#include "host/vardel_exports.h"

#include "common/u_config.h"
#include "host/HostBoundary.h"
#include "platform/os/Error.h"

#include <cstring>

using vardel::host::FromHost;
using vardel::host::Guarded;

extern "C" {

void GetCfgBase(const char* appPath, uint8_t* record)
{
    Guarded([&] {
        if (!record) throw vardel::TError("Не передан адрес записи настроек.");
        vardel::TCfgBase filled;
        // The host's bytes are copied in first, so any field GetCfgBase leaves alone keeps its
        // value; they are copied back only after it returns, so a throw leaves the record
        // untouched.
        std::memcpy(&filled, record, sizeof filled);
        vardel::GetCfgBase(FromHost(appPath), filled);
        std::memcpy(record, &filled, sizeof filled);
    });
}

} // extern "C"
