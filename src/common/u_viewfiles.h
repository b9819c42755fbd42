#pragma once

#include "platform/ui/UiServices.h"

#include <filesystem>
#include <string>

namespace vardel::db {
class TField;
} // namespace vardel::db

namespace vardel {

// Writes the file kept in `blob` into the module's private temporary folder (made once per process,
// removed when it ends), in a folder of its own named `folderKey` (so that two rows with one file name
// can be open at once), under the bare file name `storedName` was stored with: no folders, nothing that
// leaves the folder, cut to the length a file name may have. A name without an extension takes
// `kind` (lower-cased) as one; an empty name is `fallback` with it. Answers the file's path.
std::filesystem::path WriteViewFile(const db::TField& blob, const std::string& folderKey,
                                    const std::string& storedName, const std::string& kind,
                                    const std::string& fallback);

// Opens `file` with the program the desktop gives its type (the system's "open" action). A window
// layer without a screen only records the request: a dialog record of the kind "shell" whose title
// and answer are the path. Without a display (no X or Wayland) the path is printed on standard output. A failure to start the program is shown in a message box "Ошибка".
void ShellOpen(ui::TWindowHandle owner, const std::filesystem::path& file);

} // namespace vardel
