/*
 * Collects the certificates in one folder that can be used for signing. It keeps files whose
 * extension is .pem, .crt, .p12 or .pfx, sorts them by path and loads each through
 * TCertificate::Load with the caller's password prompt. It keeps those whose CanSign(now) is true.
 * A load that throws is skipped and its message is gathered; a declined password (nullopt) is
 * skipped without a message.
 */
#include "platform/sign/CertStore.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <system_error>

namespace vardel::sign {

namespace {

bool IsCertificateFile(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (const char* known : {".pem", ".crt", ".p12", ".pfx"})
        if (os::SameText(ext, known))
            return true;
    return false;
}

} // namespace

std::vector<TStoreEntry> SigningCertificates(const std::filesystem::path& folder, const TPasswordPrompt& prompt,
                                             std::time_t now, std::vector<std::string>* problems)
{
    std::error_code error;
    // The error_code overload does not throw, so a folder that cannot be checked is also reported
    // as not found.
    if (!std::filesystem::is_directory(folder, error))
        throw TError("Папка сертификатов не найдена: " + folder.string());
    std::vector<std::filesystem::path> files;
    // The iterator and the per-entry checks share `error`; whatever it holds after the loop is
    // reported as a read failure.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && IsCertificateFile(entry.path()))
            files.push_back(entry.path());
    if (error)
        throw TError("Не удалось прочитать папку сертификатов " + folder.string() + ": " + error.message());
    std::sort(files.begin(), files.end());

    std::vector<TStoreEntry> result;
    for (const auto& file : files) {
        try {
            std::optional<TCertificate> certificate = TCertificate::Load(file, prompt);
            if (certificate && certificate->CanSign(now))
                result.push_back({file, std::move(*certificate)});
        } catch (const TError& e) {
            if (problems)
                problems->push_back(e.what());
        }
    }
    return result;
}

} // namespace vardel::sign
