/*
 * Holds the project folder's lock file for the object's life, in shared or exclusive mode. The
 * lock gets a callback that shows the waiting notice: a shared request says another program is
 * changing the project, an exclusive one says it is using it.
 */
#include "common/u_projectlock.h"

#include "common/u_messages.h"

#include <filesystem>

namespace vardel {

TProjectLock::TProjectLock(const std::string& prjPath, os::TLockMode mode)
    : lock_(std::filesystem::path(prjPath) / kProjectLock, mode, [&prjPath, mode] {
          ShowMessage(0,
                      "Проект \"" + prjPath + "\" сейчас " +
                          (mode == os::TLockMode::lmShared ? "изменяет" : "использует") +
                          " другая программа: ожидание ее завершения.",
                      kCaptionInfo);
      })
{
}

} // namespace vardel
