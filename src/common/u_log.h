#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace vardel {

// Program codes of the host programs that share the module.
inline constexpr int kProgVardel = 2;

// The log file of a host program in `folder`: "log_vardel.txt" for code 2, "log_borvik.txt" for
// 1, 4 and 8, "log_quorel.txt" for 16. Empty for an empty folder or any other code: no logging.
std::filesystem::path LogFilePath(const std::string& folder, int progType);

// Time stamps of log lines in local time: "yy.mm.dd hh:nn:ss", and with " zzz" milliseconds.
std::string LogStamp(std::chrono::system_clock::time_point when);
std::string LogStampMs(std::chrono::system_clock::time_point when);

// Creates the log anew (or truncates it) with one line under the short time stamp.
// Lines are "[stamp] text" in the ANSI code page ending with CR LF; each call opens, writes and
// closes the file, so the line is on disk when it returns. Throws TError when the file cannot be
// written.
void CreateLog(const std::string& folder, int progType, const std::string& text);

// Appends one line under the long time stamp; a missing log file is created.
void WriteLog(const std::string& folder, int progType, const std::string& text);

// WriteLog for diagnostics that must not disturb the operation they describe: a failure to write
// is swallowed. Returns whether the line was written.
bool TryWriteLog(const std::string& folder, int progType, const std::string& text) noexcept;

// Receives each line as it is written to any log from now on ("[stamp] text", UTF-8), for a messages
// panel of a desktop program; an empty listener stops it. It runs on the writer's thread.
using TLogListener = std::function<void(const std::string& line)>;
void SetLogListener(TLogListener listener);

} // namespace vardel
