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
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Removes the folders "vardel…-<pid>-XXXXXX" of the system temporary folder that belong to this user
// and whose process is gone. Answers how many it removed.
int SweepStaleTempFolders();

} // namespace vardel::os
