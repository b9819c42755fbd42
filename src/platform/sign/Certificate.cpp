/*
 * Loads one certificate file into a TCertificate, which owns the certificate, its optional private
 * key and a chain stack that is never null. Load first calls LoadGostEngine. It then parses the
 * file as PKCS #12 for .p12/.pfx names and as PEM or DER otherwise, asking `prompt` only when the
 * key is protected. Password and file bytes are wiped after use. The accessors answer validity,
 * key usage, display names and which digest suits the key type.
 */
#include "platform/sign/Certificate.h"

#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace vardel::sign {

namespace {

bool IsPkcs12Name(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    return os::SameText(ext, ".p12") || os::SameText(ext, ".pfx");
}

std::string NameLine(const X509_NAME* name, bool commonNameOnly)
{
    // With commonNameOnly, the CN is returned as UTF-8; when it is missing or cannot be converted,
    // the whole name is printed instead.
    if (commonNameOnly) {
        int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
        if (index >= 0) {
            ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
            unsigned char* utf8 = nullptr;
            int length = ASN1_STRING_to_UTF8(&utf8, data);
            if (length >= 0) {
                std::string text(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
                OPENSSL_free(utf8);
                return text;
            }
        }
    }
    TBioPtr out = MemoryWriter();
    // The one-line format is used with the escaping of bytes above 127 removed, so non-ASCII names
    // come out as their UTF-8 bytes rather than as escapes.
    X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    return MemoryContent(out.get());
}

TPkcs12Ptr ReadPkcs12(const std::string& bytes)
{
    TBioPtr in = MemoryReader(bytes);
    TPkcs12Ptr p12(d2i_PKCS12_bio(in.get(), nullptr));
    if (!p12)
        ThrowOpenSsl("Файл не является контейнером PKCS #12");
    return p12;
}

std::optional<TCertificate> LoadPkcs12(const std::filesystem::path& path, const std::string& bytes,
                                       const TPasswordPrompt& prompt)
{
    TPkcs12Ptr p12 = ReadPkcs12(bytes);
    std::optional<std::string> password;
    // A container without a password opens as it is; any other one needs the user's password.
    if (PKCS12_verify_mac(p12.get(), "", 0) || PKCS12_verify_mac(p12.get(), nullptr, 0)) {
        password = std::string();
    } else {
        // The failed checks above leave OpenSSL errors queued; clearing them keeps them out of
        // later error messages.
        ERR_clear_error();
        if (!prompt)
            throw TError("Не задан пароль к файлу \"" + path.filename().string() + "\"");
        password = prompt(path.filename().string());
        if (!password)
            return std::nullopt;
        if (!PKCS12_verify_mac(p12.get(), password->c_str(), static_cast<int>(password->size()))) {
            OPENSSL_cleanse(password->data(), password->size());
            ERR_clear_error();
            throw TError("Неверный пароль к файлу \"" + path.filename().string() + "\"");
        }
    }
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;
    int parsed = PKCS12_parse(p12.get(), password->c_str(), &key, &certificate, &chain);
    OPENSSL_cleanse(password->data(), password->size());
    // The owners take key, certificate and chain at once, so every throw below still frees them.
    TKeyPtr keyOwner(key);
    TX509Ptr certificateOwner(certificate);
    TX509StackPtr chainOwner(chain);
    if (!parsed || !certificate)
        ThrowOpenSsl("Не удалось прочитать контейнер \"" + path.filename().string() + "\"");
    // A container without extra certificates yields a null chain; an empty stack replaces it so
    // the chain is never null.
    if (!chainOwner)
        chainOwner.reset(sk_X509_new_null());
    return TCertificate(std::move(certificateOwner), std::move(keyOwner), std::move(chainOwner));
}

// A PEM key that is protected asks for the password through this callback.
struct TPemPromptContext {
    const TPasswordPrompt* Prompt;
    std::string FileName;
    bool Declined = false;
};

// OpenSSL password callback: it returns the number of bytes written into `buffer`, or -1 to
// refuse. Declined tells a refusal apart from a wrong password, which fails the key read.
int PemPassword(char* buffer, int size, int /*rwflag*/, void* userData)
{
    auto* context = static_cast<TPemPromptContext*>(userData);
    if (!*context->Prompt) {
        context->Declined = true;
        return -1;
    }
    std::optional<std::string> password = (*context->Prompt)(context->FileName);
    if (!password) {
        context->Declined = true;
        return -1;
    }
    int length = static_cast<int>(password->size());
    // A password longer than OpenSSL's buffer is cut to `size` bytes.
    if (length > size)
        length = size;
    std::copy_n(password->data(), length, buffer);
    OPENSSL_cleanse(password->data(), password->size());
    return length;
}

std::optional<TCertificate> LoadPem(const std::filesystem::path& path, const std::string& bytes,
                                    const TPasswordPrompt& prompt)
{
    TBioPtr certIn = MemoryReader(bytes);
    // The first PEM certificate is the one the key must match; the PEM certificates after it
    // become the chain.
    TX509Ptr certificate(PEM_read_bio_X509(certIn.get(), nullptr, nullptr, nullptr));
    if (!certificate) {
        // A binary certificate (.cer, .der) carries no key.
        ERR_clear_error();
        TBioPtr derIn = MemoryReader(bytes);
        certificate.reset(d2i_X509_bio(derIn.get(), nullptr));
        if (!certificate)
            ThrowOpenSsl("Файл \"" + path.filename().string() + "\" не содержит сертификата");
        return TCertificate(std::move(certificate), nullptr, TX509StackPtr(sk_X509_new_null()));
    }
    TX509StackPtr chain(sk_X509_new_null());
    // Reads stop at the end of the data, which leaves an error on the queue; it is cleared below.
    while (X509* more = PEM_read_bio_X509(certIn.get(), nullptr, nullptr, nullptr))
        sk_X509_push(chain.get(), more);
    ERR_clear_error();

    TKeyPtr key;
    // Any PEM key header ends with "PRIVATE KEY-----", so this finds plain, encrypted and
    // algorithm-specific keys. A file without one loads as a certificate without a key.
    if (bytes.find("PRIVATE KEY-----") != std::string::npos) {
        // A new reader starts again at the top, because certIn has been read to the end.
        TBioPtr keyIn = MemoryReader(bytes);
        TPemPromptContext context {&prompt, path.filename().string()};
        key.reset(PEM_read_bio_PrivateKey(keyIn.get(), nullptr, PemPassword, &context));
        if (!key) {
            // A declined prompt is not an error: the file is simply left out.
            if (context.Declined) {
                ERR_clear_error();
                return std::nullopt;
            }
            ThrowOpenSsl("Не удалось прочитать закрытый ключ из файла \"" + path.filename().string() + "\"");
        }
        // Only 1 means the key matches; a failed check is reported the same way as a mismatch.
        if (X509_check_private_key(certificate.get(), key.get()) != 1) {
            ERR_clear_error();
            throw TError("Закрытый ключ в файле \"" + path.filename().string() + "\" не подходит к сертификату");
        }
    }
    return TCertificate(std::move(certificate), std::move(key), std::move(chain));
}

} // namespace

TCertificate::TCertificate(TX509Ptr certificate, TKeyPtr key, TX509StackPtr chain)
    : certificate_(std::move(certificate)), key_(std::move(key)), chain_(std::move(chain))
{
}

std::optional<TCertificate> TCertificate::Load(const std::filesystem::path& path, const TPasswordPrompt& prompt)
{
    LoadGostEngine();
    std::string bytes = os::ReadFile(path);
    std::optional<TCertificate> result = IsPkcs12Name(path) ? LoadPkcs12(path, bytes, prompt)
                                                            : LoadPem(path, bytes, prompt);
    // The file may hold an unencrypted private key, so its copy in memory is wiped before
    // returning.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return result;
}

bool TCertificate::ValidAt(std::time_t now) const
{
    // X509_cmp_time returns 0 when a time cannot be compared, so a malformed date makes the
    // certificate invalid; both bounds are strict.
    return X509_cmp_time(X509_get0_notBefore(certificate_.get()), &now) < 0 &&
           X509_cmp_time(X509_get0_notAfter(certificate_.get()), &now) > 0;
}

bool TCertificate::AllowsDigitalSignature() const
{
    uint32_t usage = X509_get_key_usage(certificate_.get());
    // UINT32_MAX means the certificate has no key-usage extension, which places no limit on usage.
    return usage == UINT32_MAX || (usage & KU_DIGITAL_SIGNATURE) != 0;
}

std::string TCertificate::SubjectName() const
{
    return NameLine(X509_get_subject_name(certificate_.get()), true);
}

std::string TCertificate::IssuerName() const
{
    return NameLine(X509_get_issuer_name(certificate_.get()), true);
}

std::string TCertificate::NotAfterText() const
{
    TBioPtr out = MemoryWriter();
    // The text is OpenSSL's printed form of the time.
    ASN1_TIME_print(out.get(), X509_get0_notAfter(certificate_.get()));
    return MemoryContent(out.get());
}

const EVP_MD* TCertificate::Digest() const
{
    // Without a private key the certificate's public key decides, since both have the same
    // algorithm.
    EVP_PKEY* key = key_ ? key_.get() : X509_get0_pubkey(certificate_.get());
    int id = key ? EVP_PKEY_get_base_id(key) : NID_undef;
    // GOST R 34.10-2012 keys take the GOST R 34.11-2012 hash of the same length; every other key
    // takes SHA-256.
    if (id == NID_id_GostR3410_2012_256)
        return EVP_get_digestbynid(NID_id_GostR3411_2012_256);
    if (id == NID_id_GostR3410_2012_512)
        return EVP_get_digestbynid(NID_id_GostR3411_2012_512);
    return EVP_sha256();
}

} // namespace vardel::sign
