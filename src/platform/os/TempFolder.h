#pragma once

#include <filesystem>

namespace vardel::os {

// The system temporary folder (TMPDIR, else /tmp).
std::filesystem::path SystemTempDir();

// A private folder made with mkdtemp under the system temporary folder (mode 0700), removed with
// everything in it when the object goes away.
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

} // namespace vardel::os
