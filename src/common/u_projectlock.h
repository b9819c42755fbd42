#pragma once

#include "platform/os/FileOps.h"

#include <string>

namespace vardel {

// The lock file of a project folder: every command that writes the project holds it alone, every
// command that only reads it holds it together with the other readers.
inline constexpr const char* kProjectLock = ".vardel.lock";

// Takes the project in `prjPath` for the life of the object. When another program holds it, a notice
// says so once (message box "Информация") and the lock is waited for; the kernel releases it when
// that program ends, however it ends.
class TProjectLock {
public:
    TProjectLock(const std::string& prjPath, os::TLockMode mode);

private:
    os::TFileLock lock_;
};

} // namespace vardel
