#pragma once

#include "CommandLine.h"
#include "common/u_projectlock.h"
#include "mapinfo/u_mapinfo.h"

#include <memory>
#include <string>

namespace vardel::app {

// The project's map application: its workspace loaded into an engine of the program's own.
struct TProjectMap {
    std::string AppPath, PrjPath;
    std::unique_ptr<TProjectLock> Lock;   // taken before anything of the project is read
    std::shared_ptr<mapengine::IMapInfoApp> App;
    std::unique_ptr<TMapInfo> MI;

    // From --app and --project, the project taken as `mode` says (a command that changes it takes it
    // alone); throws TError when the project has no workspace.
    TProjectMap(const TCommandLine& line, os::TLockMode mode);
    // Saves what the windows changed: every table of the project and the workspace.
    void Save();
};

} // namespace vardel::app
