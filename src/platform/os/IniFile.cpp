/*
 * Reads an INI file once into a sorted map and answers lookups from it. The constructor walks the
 * lines in order and remembers the current section. Each key=value line is stored under a slot
 * built from the case-folded section and key, and ReadString folds the same way when it looks a
 * value up. An unopenable file simply yields no lines, so every lookup falls back.
 */
#include "platform/os/IniFile.h"

#include "platform/os/Encoding.h"
#include "platform/os/Text.h"

#include <fstream>

namespace vardel::os {

namespace {

// The newline cannot occur inside one line of the file, so "a\nb" can never come from a different
// section and key pair.
std::string Slot(const std::string& section, const std::string& key)
{
    return FoldCase(section) + '\n' + FoldCase(key);
}

} // namespace

TIniFile::TIniFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        std::string text = Trim(FromAnsi(line));
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            // For "[Main]" the close is at 5, so substr(1, 4) gives "Main". A header with no "]"
            // takes the rest of the line.
            section = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        // A line with no "=" is neither a header nor a pair and is ignored.
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        const auto slot = Slot(section, Trim(text.substr(0, equals)));
        // try_emplace keeps the first value when a key repeats in a section, so later duplicates
        // have no effect.
        values_.try_emplace(slot, Trim(text.substr(equals + 1)));
    }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const
{
    const auto it = values_.find(Slot(section, key));
    return it == values_.end() ? fallback : it->second;
}

} // namespace vardel::os
