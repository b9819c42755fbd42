/*
 * Reads where the signing certificates are kept from the reference database's settings table,
 * picks the one certificate to sign with, and writes or checks detached signature files named
 * after the signed file with ".sig" added. ReadSignSettings feeds ConfiguredSigner, and SignFile
 * takes the certificate it answers. SignFile and CheckSignedFile both find the signature through
 * SignatureFileOf, so they always agree on its name. Failures reach callers as TError with a
 * message for the user.
 */
#include "common/u_signfiles.h"

#include "common/u_config.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"
#include "platform/sign/CertStore.h"
#include "platform/sign/Cms.h"

#include <ctime>
#include <system_error>

namespace vardel {

namespace fs = std::filesystem;

namespace {

// The key is bound as a parameter, not pasted into the statement.
constexpr const char* kSettingsQuery = "Select Значение From Настройки Where Параметр = :Key";

// An absolute value is used as it is; a relative one is joined to `appPath`, e.g.
// "Certificates/Roots" under "/opt/app" gives "/opt/app/Certificates/Roots".
fs::path FromApp(const std::string& appPath, const std::string& value)
{
    fs::path path(value);
    return path.is_absolute() ? path : fs::path(appPath) / path;
}

} // namespace

TSignSettings ReadSignSettings(const std::string& appPath)
{
    std::string store = "Certificates";
    std::string roots = "Certificates/Roots";
    std::string certificate;
    std::string folder = appPath;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::error_code error;
    // Without the reference database the defaults stand; the error_code form keeps an unreadable
    // folder from throwing here.
    if (fs::exists(fs::path(folder) / kRefDatabase, error)) {
        GetConProvider(folder, 2);
        db::TDatabase db(ConnectionString(folder, kRefDatabase));
        // A blank or whitespace-only value keeps the default, so an empty setting cannot turn the
        // store into the application folder itself.
        auto read = [&db](const char* key, std::string& value) {
            std::string text = os::Trim(db.Scalar(kSettingsQuery, {{"Key", std::string(key)}}).AsString());
            if (!text.empty())
                value = text;
        };
        read("sign_store", store);
        read("sign_roots", roots);
        read("sign_certificate", certificate);
    }
    return {FromApp(appPath, store), FromApp(appPath, roots), certificate};
}

sign::TPasswordPrompt UiPasswordPrompt(ui::TWindowHandle owner)
{
    return [owner](const std::string& fileName) {
        return ui::Ui().InputQuery(owner, "Пароль", "Введите пароль к файлу \"" + fileName + "\":", true);
    };
}

sign::TCertificate ConfiguredSigner(const TSignSettings& settings, const sign::TPasswordPrompt& prompt)
{
    if (!settings.CertificateFile.empty()) {
        // A relative certificate file is looked up in the store folder, not the application
        // folder.
        fs::path file = FromApp(settings.StoreFolder.string(), settings.CertificateFile);
        std::optional<sign::TCertificate> certificate = sign::TCertificate::Load(file, prompt);
        // An empty result from Load is reported as a password not entered.
        if (!certificate)
            throw TError("Пароль к сертификату подписи не введён");
        if (!certificate->HasPrivateKey())
            throw TError("У сертификата \"" + certificate->SubjectName() + "\" нет закрытого ключа");
        if (!certificate->CanSign(std::time(nullptr)))
            throw TError("Сертификат \"" + certificate->SubjectName() +
                         "\" недействителен или не предназначен для электронной подписи");
        return std::move(*certificate);
    }
    std::vector<sign::TStoreEntry> entries =
        sign::SigningCertificates(settings.StoreFolder, prompt, std::time(nullptr));
    // With no file named the choice must be unambiguous: none or several usable certificates stop
    // signing rather than one being picked.
    if (entries.empty())
        throw TError("В папке " + settings.StoreFolder.string() + " нет действующего сертификата для подписи");
    if (entries.size() > 1)
        throw TError("В папке " + settings.StoreFolder.string() +
                     " несколько сертификатов для подписи: укажите нужный в настройке sign_certificate");
    return std::move(entries.front().Certificate);
}

fs::path SignatureFileOf(const fs::path& file)
{
    return fs::path(file.string() + ".sig");
}

TSignOutcome SignFile(const fs::path& file, const sign::TCertificate& signer)
{
    // A folder would read as empty content and a device as whatever it yields: neither is a document.
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        throw TError("\"" + file.string() + "\" не подписан: подписываются только файлы, а это " +
                     (fs::exists(file, error) ? "не обычный файл." : "не найдено."));
    const std::string content = os::ReadFile(file);
    const fs::path sigFile = SignatureFileOf(file);
    // An existing signature file is co-signed, its signatures kept and this signer added; the
    // outcome tells the caller which of the two happened.
    if (fs::exists(sigFile, error)) {
        std::string cosigned = sign::CoSignDetached(content, os::ReadFile(sigFile), signer);
        os::WriteFileReplacing(sigFile, cosigned);
        return TSignOutcome::soCoSigned;
    }
    os::WriteFileReplacing(sigFile, sign::SignDetached(content, signer));
    return TSignOutcome::soSigned;
}

std::size_t CheckSignedFile(const fs::path& file, const fs::path& rootsFolder)
{
    return sign::VerifyDetached(os::ReadFile(file), os::ReadFile(SignatureFileOf(file)),
                                sign::TVerifyMode::vmSignatureAndCertificate, rootsFolder)
        .size();
}

} // namespace vardel
