#pragma once

#include <filesystem>

namespace vardel::os {

// The system temporary folder (TMPDIR, else /tmp).
std::filesystem::path SystemTempDir();

// A private folder made with mkdtemp under the system temporary folder (mode 0700), removed with
// everything in it when the object goes away. Its name carries the process id,
// "<prefix>-<pid>-XXXXXX", so that the folders of a process that was killed can be told and swept
// (the first folder a process makes sweeps them).
class TTempFolder {
public:
    explicit TTempFolder(const char* prefix = "vardel");
    // The same in the folder `parent`, hidden: "<parent>/.<prefix>-<pid>-XXXXXX" (`prefix` begins with
    // "vardel"), for what is built aside and then moved into place; the stale folders of the same
    // form in `parent` are swept first.
    TTempFolder(const std::filesystem::path& parent, const char* prefix);
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Renames the folder to `target` (missing, or an empty folder, on the same file system), gives
    // it the permissions a new folder gets, and lets it go: it is no longer removed. Throws TError.
    void MoveTo(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
    bool owned_ = true;
};

// Removes the folders "vardel…-<pid>-XXXXXX" (or ".vardel…-<pid>-XXXXXX") of `folder` that belong to
// this user and whose process is gone. Answers how many it removed.
int SweepStaleTempFolders(const std::filesystem::path& folder = SystemTempDir());

} // namespace vardel::os
