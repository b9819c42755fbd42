#pragma once

#include "TestSupport.h"
#include "platform/os/TempFolder.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace vardel::test {

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Runs the host program with `args` (already quoted for the shell: test-made values only); its
// output goes through files of `folder`.
inline TRun Vardel(const os::TTempFolder& folder, const std::string& args)
{
    const auto out = folder.Path() / "stdout";
    const auto err = folder.Path() / "stderr";
    const std::string command = std::string(VARDEL_HOST_PATH) + " " + args + " >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

} // namespace vardel::test
