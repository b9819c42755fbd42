/*
 * Reports whether any soffice.bin process runs without a headless flag, by scanning each found
 * process's arguments.
 */
#include "platform/office/OfficeSuite.h"

#include "platform/os/Process.h"

#include <algorithm>

namespace vardel::office {

bool IsDocumentWindowOpen()
{
    for (const auto& args : os::FindProcesses("soffice.bin")) {
        const bool headless = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
            return arg == "--headless" || arg == "-headless";
        });
        // One windowed instance is enough; headless ones are passed over.
        if (!headless) return true;
    }
    return false;
}

} // namespace vardel::office
