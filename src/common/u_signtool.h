#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vardel {

// Relative path of the signing tool in the application folder.
inline constexpr const char* kSignToolPath = "Win64/vardel-sign";

// How long the signing tool may run before it is stopped, unless the caller says otherwise.
inline constexpr std::chrono::minutes kSignToolWaitLimit {30};

struct TSignToolResult {
    bool Started = false;
    bool TimedOut = false;
    int ExitCode = -1;

    // The tool ran to its end and said that every file was signed.
    bool Succeeded() const { return Started && !TimedOut && ExitCode == 0; }
};

// Runs the signing tool of `appPath` over `files`: their paths go one per line (ANSI code page,
// CR LF) into a list file of a private temporary folder, whose path is the tool's one argument;
// the tool runs in `appPath` and is waited for up to `limit`, then stopped. A tool that cannot be
// started or does not finish in time is reported in a message box "Ошибка". The list file is
// removed in every case.
TSignToolResult RunSignTool(const std::string& appPath, const std::vector<std::string>& files,
                            std::chrono::milliseconds limit = kSignToolWaitLimit);

} // namespace vardel
