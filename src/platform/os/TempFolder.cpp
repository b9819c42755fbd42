#include "platform/os/TempFolder.h"

#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace vardel::os {

std::filesystem::path SystemTempDir()
{
    std::error_code ec;
    auto path = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : path;
}

namespace {

// The process id in a name "vardel…-<pid>-XXXXXX", or 0 when the name is not of that form.
pid_t OwnerOf(const std::string& name)
{
    if (name.rfind("vardel", 0) != 0 || name.size() < 15 || name[name.size() - 7] != '-') return 0;
    const std::string head = name.substr(0, name.size() - 7);
    const size_t dash = head.rfind('-');
    if (dash == std::string::npos) return 0;
    return ParseNumber<pid_t>(std::string_view(head).substr(dash + 1)).value_or(0);
}

bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

int SweepStaleTempFolders()
{
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(SystemTempDir(), ec)) {
        const pid_t owner = OwnerOf(entry.path().filename().string());
        struct stat info {};
        if (owner <= 0 || ::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid() || !ProcessGone(owner))
            continue;
        if (RemoveTree(entry.path())) ++removed;
    }
    return removed;
}

TTempFolder::TTempFolder(const char* prefix)
{
    static std::once_flag swept;
    std::call_once(swept, [] { SweepStaleTempFolders(); });
    std::string pattern =
        (SystemTempDir() / (std::string(prefix) + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw TError("Не удалось создать временную папку в " + SystemTempDir().string() + ": " +
                     SystemErrorText(errno));
    path_ = pattern;
}

TTempFolder::~TTempFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace vardel::os
