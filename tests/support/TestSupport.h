#pragma once

#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vardel::test {

// The shared data folder (published schemas, real extracts); tests that need it skip with a
// clear message when it is absent.
std::filesystem::path SharedDir();

// Writes `content` to `path` (binary), creating the parent folders.
void WriteText(const std::filesystem::path& path, const std::string& content);

// The whole content of a file, or "" when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

// What `argv` prints to standard output (run through the shell, each argument quoted; its output goes
// through a file of `folder`); a failing exit status fails the test.
std::string CommandOutput(const std::vector<std::string>& argv, const std::filesystem::path& folder);

// A program the test starts itself, without waiting for it; ended by its own process id (SIGTERM,
// then waited for) when the object goes, so a test never touches processes it did not start.
class TChildProcess {
public:
    explicit TChildProcess(const std::vector<std::string>& argv);   // throws std::runtime_error
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits for the program to end by itself; answers its exit status (-1 when it was killed).
    int Wait();
    // Ends the program now (idempotent).
    void End();
    // Kills the program at once (SIGKILL: nothing of it runs any more, as in a crash) and reaps it.
    void Kill();

private:
    pid_t pid_ = -1;
};

} // namespace vardel::test

// Expects `statement` to fail with a TError whose text contains `part`.
#define EXPECT_ERROR(statement, part)                                                            \
    EXPECT_THAT([&] { statement; }, ::testing::ThrowsMessage<::vardel::TError>(::testing::HasSubstr(part)))

// Skips the current test when the shared data folder lacks `relative`.
#define VARDEL_REQUIRE_SHARED(relative)                                                          \
    do {                                                                                         \
        if (!std::filesystem::exists(::vardel::test::SharedDir() / (relative)))                  \
            GTEST_SKIP() << "shared data missing: " << (::vardel::test::SharedDir() / (relative)); \
    } while (0)
