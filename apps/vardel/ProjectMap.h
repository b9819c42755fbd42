#pragma once

#include "CommandLine.h"
#include "Commands.h"

#include "host/ProjectMap.h"

namespace vardel::app {

// The project of --app and --project.
struct TProjectMap : host::TProjectMap {
    TProjectMap(const TCommandLine& line, os::TLockMode mode)
        : host::TProjectMap(AbsoluteFolder(line.Get("app")), AbsoluteFolder(line.Get("project")), mode)
    {
    }
};

} // namespace vardel::app
