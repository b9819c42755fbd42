#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vardel::os {

// Packs every regular file below `folder`, recursively, into a new archive `archive` with Deflate
// compression, each under its path relative to `folder` with "/" between the parts (names in
// UTF-8). Links are not followed; the files in `skip` and the archive itself are left out.
// A previous archive of that name is replaced only when the new one is complete; on failure no
// partial archive is left. Throws TError.
void ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
               const std::set<std::filesystem::path>& skip = {});

// One file of an archive made in memory: its name in the archive ("word/document.xml") and its bytes;
// Stored files (already compressed, like pictures) go in as they are.
struct TZipEntry {
    std::string Name;
    std::string Bytes;
    bool Stored = false;
};

// Packs `entries` into a new archive `archive`, replaced only when the new one is complete; on failure no
// partial archive is left. Throws TError.
void ZipEntries(const std::vector<TZipEntry>& entries, const std::filesystem::path& archive);

} // namespace vardel::os
