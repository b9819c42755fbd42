#pragma once

#include "CommandLine.h"
#include "mapinfo/u_mapinfo.h"

#include <memory>
#include <string>

namespace vardel::app {

// The project's map application: its workspace loaded into an engine of the program's own.
struct TProjectMap {
    std::string AppPath, PrjPath;
    std::shared_ptr<mapengine::IMapInfoApp> App;
    std::unique_ptr<TMapInfo> MI;

    // From --app and --project; throws TUsageError when one is missing and TError when the project
    // has no workspace.
    explicit TProjectMap(const TCommandLine& line);
    // Saves what the windows changed: every table of the project and the workspace.
    void Save();
};

} // namespace vardel::app
