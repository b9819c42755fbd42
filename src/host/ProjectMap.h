#pragma once

#include "common/u_projectlock.h"
#include "mapinfo/u_mapinfo.h"

#include <memory>
#include <string>

namespace vardel::host {

// A project as a host program opens it: its workspace loaded into a map engine of the program's own.
struct TProjectMap {
    std::string AppPath, PrjPath;   // absolute, with the trailing separator
    std::unique_ptr<TProjectLock> Lock;   // taken before anything of the project is read
    std::shared_ptr<mapengine::IMapInfoApp> App;
    std::unique_ptr<TMapInfo> MI;

    // The project in `prjPath` of the application folder `appPath`, taken as `mode` says (a program that
    // changes it takes it alone); throws TError when the project has no workspace or is taken.
    TProjectMap(const std::string& appPath, const std::string& prjPath, os::TLockMode mode);
    // Saves what the windows changed: every edited table of the project and the workspace.
    void Save();
};

} // namespace vardel::host
