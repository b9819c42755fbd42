#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vardel::os {

// A Windows-style INI file read once: "[section]" headers, "key=value" lines, ";" and "#"
// comment lines. Section and key names compare without regard to case; values are trimmed.
// The file is in the ANSI code page; names and values are returned in UTF-8.
class TIniFile {
public:
    // A missing or unreadable file reads as an empty one.
    explicit TIniFile(const std::filesystem::path& path);

    // The value, or `fallback` when the section or the key is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback = {}) const;

private:
    std::map<std::string, std::string> values_;   // "section\nkey" folded -> value
};

} // namespace vardel::os
