#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardel::os {

struct TProcessResult {
    bool Started = false;     // false: the program could not be started (see Error)
    bool TimedOut = false;    // the time limit ran out; the process was killed
    int ExitCode = -1;        // exit status, or 128 + signal when it was killed by one
    std::string Error;        // why it could not be started

    bool Succeeded() const { return Started && !TimedOut && ExitCode == 0; }
};

// Runs `argv[0]` with the argument vector as given (no shell), in `workDir` when not empty, and
// waits for it to end. The program leads a new process group; with a limit, a group still
// running when it runs out is killed whole. With `output`, what the program prints (standard output
// and error) goes to that file instead of ours.
// Whether this process has a screen a user sees, for its windows and for the programs it starts: a Qt
// platform named in QT_QPA_PLATFORM other than the offscreen ones, else a desktop session (DISPLAY or
// WAYLAND_DISPLAY).
bool DisplayAvailable();

TProcessResult RunProcess(const std::vector<std::string>& argv,
                          const std::filesystem::path& workDir = {},
                          std::optional<std::chrono::milliseconds> limit = std::nullopt,
                          const std::filesystem::path& output = {});
// Command lines (arguments in order) of the running processes whose program name is `name`.
std::vector<std::vector<std::string>> FindProcesses(const std::string& name);

} // namespace vardel::os
