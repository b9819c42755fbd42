#pragma once

#include <filesystem>
#include <set>

namespace vardel::os {

// Packs every regular file below `folder`, recursively, into a new archive `archive` with Deflate
// compression, each under its path relative to `folder` with "/" between the parts (names in
// UTF-8). Links are not followed; the files in `skip` and the archive itself are left out.
// A previous archive of that name is replaced only when the new one is complete; on failure no
// partial archive is left. Throws TError.
void ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
               const std::set<std::filesystem::path>& skip = {});

} // namespace vardel::os
