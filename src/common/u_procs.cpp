/*
 * Gathers file, folder, logging and text-measuring helpers used across the module. Most are thin
 * wrappers over platform services that turn a failure into a logged message box, a false return or
 * zero. Copies and errors go to the log through TryWriteLog, so a log that cannot be written never
 * stops the operation or hides the message.
 */
#include "common/u_procs.h"

#include "common/u_log.h"
#include "common/u_messages.h"
#include "platform/office/OfficeSuite.h"
#include "platform/os/Base64.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Guid.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Zip.h"
#include "platform/ui/TextMeasure.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace vardel {

namespace fs = std::filesystem;

void ReportError(ui::TWindowHandle owner, const std::string& logFolder, int progType, const std::string& caption,
                 const std::string& place, const std::string& message)
{
    TryWriteLog(logFolder, progType, place + ": " + message);
    ShowMessage(owner, message, caption);
}

bool CopyFileLogged(const std::string& logFolder, int progType, const std::string& source,
                    const std::string& destination)
{
    try {
        os::CopyFileReplacing(source, destination);
    } catch (const std::exception& e) {
        // The exception text follows a blank line, and the log line carries the place name
        // CopyFileEx.
        ReportError(0, logFolder, progType, kCaptionError, "CopyFileEx",
                    "Ошибка копирования:\r\nиз \"" + source + "\"\r\nв \"" + destination + "\"\r\n\r\n" + e.what());
        return false;
    }
    TryWriteLog(logFolder, progType, "Копирование: из \"" + source + "\" в \"" + destination + "\"");
    return true;
}

bool MakeDir(const std::string& folder)
{
    std::error_code ec;
    // An existing folder counts as success; an error while testing it just falls through to mkdir.
    if (fs::is_directory(folder, ec)) return true;
    // mkdir creates a single level, and the process umask narrows the 0777 mode.
    return ::mkdir(folder.c_str(), 0777) == 0;
}

std::string TempDir()
{
    std::string path = os::SystemTempDir().string();
    // The slash is added only when missing, so callers can append a file name directly.
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

bool DeleteFolder(const std::string& folder) { return os::RemoveTree(folder); }

bool ZipFolder(const std::string& folder, const std::string& name, bool clean)
{
    const fs::path root(folder);
    const fs::path archive = root / (name + ".zip");
    try {
        std::error_code ec;
        // Any old archive is removed first, so packing the folder cannot put it inside the new
        // one.
        fs::remove(archive, ec);
        os::ZipFolder(root, archive);
    } catch (const std::exception& e) {
        ShowError(e.what());
        std::error_code ec;
        // A partly written archive is removed, so a failure leaves none behind.
        fs::remove(archive, ec);
        return false;
    }
    // The archive is whole now: a failure to clean up keeps it, since it may already hold the
    // only copy of what was removed.
    if (clean) {
        try {
            for (const auto& entry : fs::directory_iterator(root)) {
                if (entry.path() == archive) continue;
                fs::remove_all(entry.path());   // links are removed, never followed
            }
        } catch (const std::exception& e) {
            ShowError("Архив \"" + archive.string() + "\" создан, но папка не очищена:\r\n" + e.what());
        }
    }
    std::error_code ec;
    // The result reports whether the archive exists, not whether cleaning succeeded.
    return fs::exists(archive, ec);
}

std::string FileToBase64(const std::string& path) { return os::Base64Encode(os::ReadFile(path)); }

std::string NewGuid() { return os::NewGuid(); }

bool WordRunning() { return office::IsDocumentWindowOpen(); }

double StrWidthK(const std::string& text, const std::string& font)
{
    try {
        const auto extent = ui::MeasureText(text, font, 10);
        // At 10 points, text 50 units wide and 10 high gives 5.0; a zero height gives 0 instead of
        // dividing.
        return extent.Height > 0 ? static_cast<double>(extent.Width) / extent.Height : 0.0;
    } catch (const std::exception&) {
        return 0.0;
    }
}

} // namespace vardel
