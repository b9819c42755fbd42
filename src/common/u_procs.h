#pragma once

#include "platform/ui/UiServices.h"

#include <string>

namespace vardel {

// Writes the log line "place: message", then shows the message in a box with `caption` owned by
// `owner` (0: none). A log that cannot be written does not keep the message from the user.
void ReportError(ui::TWindowHandle owner, const std::string& logFolder, int progType, const std::string& caption,
                 const std::string& place, const std::string& message);

// Copies `source` over `destination` (the old destination stays intact until the copy is whole).
// Logs the copy; a failure is reported (place "CopyFileEx") and gives false.
bool CopyFileLogged(const std::string& logFolder, int progType, const std::string& source,
                    const std::string& destination);

// True when the folder exists or was created (one level: a missing parent gives false).
bool MakeDir(const std::string& folder);

// The system temporary folder, ending with "/".
std::string TempDir();

// Removes a folder with all its contents, silently. Returns success.
bool DeleteFolder(const std::string& folder);

// Packs everything below `folder` into folder/<name>.zip with Deflate (a previous archive of that
// name is replaced and never packed into the new one). With `clean`, everything inside `folder`
// except the archive is then removed; nothing outside it is touched. A failure is shown in a
// message box "Ошибка" and leaves no archive. Returns whether the archive exists.
bool ZipFolder(const std::string& folder, const std::string& name, bool clean);

// The whole file in standard Base64, no line breaks. Throws TError when it cannot be read.
std::string FileToBase64(const std::string& path);

// A fresh random GUID, 36 lower-case characters without braces.
std::string NewGuid();

// True when the office suite has a document window open.
bool WordRunning();

// Width divided by height of `text` drawn in the font `font` at 10 points; 0 when measuring fails.
double StrWidthK(const std::string& text, const std::string& font);

} // namespace vardel
