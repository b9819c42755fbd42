#pragma once

#include "platform/os/TempFolder.h"

#include <filesystem>
#include <string>

namespace vardel::test {

// The shared data folder (published schemas, real extracts); tests that need it skip with a
// clear message when it is absent.
std::filesystem::path SharedDir();

// Writes `content` to `path` (binary), creating the parent folders.
void WriteText(const std::filesystem::path& path, const std::string& content);

// The whole content of a file, or "" when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

} // namespace vardel::test

// Skips the current test when the shared data folder lacks `relative`.
#define VARDEL_REQUIRE_SHARED(relative)                                                          \
    do {                                                                                         \
        if (!std::filesystem::exists(::vardel::test::SharedDir() / (relative)))                  \
            GTEST_SKIP() << "shared data missing: " << (::vardel::test::SharedDir() / (relative)); \
    } while (0)
