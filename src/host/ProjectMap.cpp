/*
 * Opens a project's workspace in a new map engine under a project lock, and saves edited tables
 * and the workspace back.
 */
#include "host/ProjectMap.h"

#include "common/u_config.h"
#include "mapinfo/f_create.h"
#include "platform/mapengine/Engine.h"
#include "platform/os/Error.h"

#include <filesystem>

namespace vardel::host {

TProjectMap::TProjectMap(const std::string& appPath, const std::string& prjPath, os::TLockMode mode)
    : AppPath(appPath), PrjPath(prjPath)
{
    GetConProvider(AppPath, 2);
    const std::string workspace = PrjPath + kProjectWorkspace;
    std::error_code ec;
    // Checked before the lock is taken, so a project without a workspace fails without locking
    // anything.
    if (!std::filesystem::exists(std::filesystem::path(workspace), ec))
        throw TError("Не найден рабочий набор проекта:\r\n" + workspace);
    Lock = std::make_unique<TProjectLock>(PrjPath, mode);
    App = mapengine::CreateMapEngine();
    MI = std::make_unique<TMapInfo>(App, AppPath);
    MI->LoadWorkspace(workspace);
}

void TProjectMap::Save()
{
    // Tables are numbered from 1, and the loop stops as soon as the engine's IsSuccess turns
    // false; the workspace is saved after the loop in either case.
    for (int i = 1, n = MI->NumTables(); i <= n && MI->IsSuccess; ++i) {
        const std::string name = MI->TableInfo(static_cast<std::int64_t>(i), 1).AsString;
        if (MI->TableInfo(name, 3).AsInteger == 1 && MI->TableInfo(name, 9).AsBoolean) MI->CommitTable(name, "", "");
    }
    MI->SaveWorkspace(PrjPath + kProjectWorkspace);
}

} // namespace vardel::host
