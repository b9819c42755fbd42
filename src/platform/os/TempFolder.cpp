/*
 * Creates per-process temporary folders whose names carry the creating pid, and removes such
 * folders left by processes that no longer exist. OwnerOf recovers the pid from a name, and
 * ProcessGone tests it with a null signal. SweepStaleTempFolders adds an owner and type check
 * before deleting. Each TTempFolder constructor sweeps and then calls mkdtemp. The destructor
 * deletes the tree unless MoveTo has handed the folder off.
 */
#include "platform/os/TempFolder.h"

#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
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
    // When the standard lookup fails, /tmp is used rather than reporting an error.
    return ec ? std::filesystem::path("/tmp") : path;
}

namespace {

// The process id in a name "vardel…-<pid>-XXXXXX" or ".vardel…-<pid>-XXXXXX", or 0 when the name is
// not of that form.
pid_t OwnerOf(std::string name)
{
    if (name.rfind('.', 0) == 0) name.erase(0, 1);
    // The shortest valid name is 15 characters: "vardel", "-", one digit and "-XXXXXX". In
    // "vardel-1234-AbC123" (18 characters) the dash is at 11, so head is "vardel-1234" and the pid
    // read after its last dash is 1234.
    if (name.rfind("vardel", 0) != 0 || name.size() < 15 || name[name.size() - 7] != '-') return 0;
    const std::string head = name.substr(0, name.size() - 7);
    const size_t dash = head.rfind('-');
    if (dash == std::string::npos) return 0;
    return ParseNumber<pid_t>(std::string_view(head).substr(dash + 1)).value_or(0);
}

// Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH counts as
// gone.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

std::filesystem::path MakeTempFolder(const std::filesystem::path& parent, const std::string& prefix)
{
    std::string pattern = (parent / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in the string itself and creates the folder with mode 0700, so
    // pattern becomes the real path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw TError("Не удалось создать временную папку в " + parent.string() + ": " + SystemErrorText(errno));
    return pattern;
}

// The permissions of a folder made by mkdir under the process's mask.
std::filesystem::perms NewFolderPermissions()
{
    // umask can only be read by setting it, so it is set to 0 and put straight back. For example,
    // mask 022 gives 0755.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<std::filesystem::perms>(0777 & ~mask);
}

} // namespace

int SweepStaleTempFolders(const std::filesystem::path& folder)
{
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const pid_t owner = OwnerOf(entry.path().filename().string());
        struct stat info {};
        // lstat does not follow links, so a link named like a folder is never swept. Folders of
        // other users and of living processes are kept too.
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
    // The sweep of the system temporary folder runs once per process, however many folders are
    // made.
    std::call_once(swept, [] { SweepStaleTempFolders(); });
    path_ = MakeTempFolder(SystemTempDir(), prefix);
}

TTempFolder::TTempFolder(const std::filesystem::path& parent, const char* prefix)
{
    // Here the sweep runs on every construction, because each parent folder may differ.
    SweepStaleTempFolders(parent);
    path_ = MakeTempFolder(parent, std::string(".") + prefix);
}

TTempFolder::~TTempFolder()
{
    // After MoveTo the folder belongs to its new place and must survive this object.
    if (!owned_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TTempFolder::MoveTo(const std::filesystem::path& target)
{
    if (::rename(path_.c_str(), target.c_str()) != 0)
        throw TError("Не удалось переименовать папку \"" + path_.string() + "\" в \"" + target.string() +
                     "\": " + SystemErrorText(errno));
    owned_ = false;
    path_ = target;
    std::error_code ec;
    // The moved folder would otherwise keep mkdtemp's 0700. A failure here is ignored, since the
    // move itself succeeded.
    std::filesystem::permissions(target, NewFolderPermissions(), ec);
}

} // namespace vardel::os
