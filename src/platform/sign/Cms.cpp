/*
 * Makes, extends and checks detached CMS signatures over content held in memory. Signature bytes
 * from outside pass through SignatureDer, which keeps DER and decodes Base64 text, and then
 * ParseDer, which accepts only signed data. Results leave through ToDer. Each public entry loads
 * the GOST engine first so that GOST keys and digests resolve. CoSignDetached verifies the
 * existing signature before adding a signer, and it computes that signer's message digest itself
 * because the parsed signature holds no content. VerifyDetached builds a trust store from a folder
 * only when certificates are to be checked.
 */
#include "platform/sign/Cms.h"

#include "platform/os/Error.h"
#include "platform/os/FileOps.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <system_error>

namespace vardel::sign {

namespace {

// Detached: the content is not embedded in the signature. Binary: line endings are not converted
// as text. No S/MIME capabilities attribute is added.
constexpr unsigned kSignFlags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP;

std::string ToDer(CMS_ContentInfo* cms)
{
    TBioPtr out = MemoryWriter();
    if (!i2d_CMS_bio(out.get(), cms))
        ThrowOpenSsl("Не удалось записать подпись");
    return MemoryContent(out.get());
}

// Signed data is the only CMS type accepted: an enveloped or other type is refused with its own
// message.
TCmsPtr ParseDer(std::string_view der)
{
    TBioPtr in = MemoryReader(der);
    TCmsPtr cms(d2i_CMS_bio(in.get(), nullptr));
    if (!cms)
        ThrowOpenSsl("Файл подписи повреждён или не является подписью");
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        throw TError("Файл подписи не содержит подписанных данных");
    return cms;
}

// A second byte with the high bit set means a long-form or indefinite length. A DER structure
// whose body is under 128 bytes has a short-form length, so it does not match here and goes to the
// Base64 decoder.
bool LooksLikeDer(std::string_view bytes)
{
    // A SEQUENCE with a definite or indefinite length: Base64 text never starts with 0x30 0x8x.
    return bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0x30 &&
           (static_cast<unsigned char>(bytes[1]) & 0x80) != 0;
}

// Gathers the Base64 characters of every line, skipping lines that start with five dashes and
// dropping spaces, tabs and carriage returns. Any other character is an error rather than being
// ignored. The result must be non-empty, a multiple of four characters and small enough for
// EVP_DecodeBlock's int length.
std::string DecodeBase64Text(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.starts_with("-----"))
            continue;  // PEM armour
        for (char c : line) {
            if (c == ' ' || c == '\t' || c == '\r')
                continue;
            bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '+' || c == '/' || c == '=';
            if (!alphabet)
                throw TError("Файл подписи не является ни подписью DER, ни текстом Base64");
            compact += c;
        }
    }
    if (compact.empty() || compact.size() % 4 != 0 || compact.size() > static_cast<std::size_t>(INT_MAX))
        throw TError("Файл подписи не является ни подписью DER, ни текстом Base64");
    std::string bytes(compact.size() / 4 * 3, '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                 reinterpret_cast<const unsigned char*>(compact.data()),
                                 static_cast<int>(compact.size()));
    if (length < 0)
        throw TError("Файл подписи не является ни подписью DER, ни текстом Base64");
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t padding = compact.ends_with("==") ? 2 : compact.ends_with("=") ? 1 : 0;
    // With 8 characters ending in one '=', the buffer is 6 bytes, EVP_DecodeBlock reports 6, and
    // the result keeps 5.
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

void RequireKey(const TCertificate& signer)
{
    if (!signer.HasPrivateKey())
        throw TError("У сертификата \"" + signer.SubjectName() + "\" нет закрытого ключа");
}

// A null digest is reported together with the reason the GOST engine loader kept.
const EVP_MD* SignerDigest(const TCertificate& signer)
{
    const EVP_MD* md = signer.Digest();
    if (!md)
        throw TError("Алгоритм хэширования ГОСТ Р 34.11-2012 недоступен: " + GostEngineError());
    return md;
}

std::string DigestOf(std::string_view content, const EVP_MD* md)
{
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(content.data(), content.size(), value, &length, md, nullptr))
        ThrowOpenSsl("Не удалось вычислить хэш файла");
    return std::string(reinterpret_cast<char*>(value), length);
}

// Reads the first value of the signed signingTime attribute and prints it with ASN1_TIME_print. It
// answers "" when the attribute is absent or holds anything but UTCTime or GeneralizedTime.
std::string SigningTimeOf(CMS_SignerInfo* si)
{
    int index = CMS_signed_get_attr_by_NID(si, NID_pkcs9_signingTime, -1);
    if (index < 0)
        return {};
    X509_ATTRIBUTE* attribute = CMS_signed_get_attr(si, index);
    ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
    if (!value || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME))
        return {};
    TBioPtr out = MemoryWriter();
    ASN1_TIME_print(out.get(), value->value.utctime);
    return MemoryContent(out.get());
}

// Fills a store from the regular files directly in `folder`. All PEM certificates of a file are
// added, and a file with none is tried once as a single DER certificate. Files that are neither
// are skipped without an error. An empty or missing folder throws before any file is read.
TStorePtr TrustedStore(const std::filesystem::path& folder)
{
    TStorePtr store(X509_STORE_new());
    if (!store)
        ThrowOpenSsl("Недостаточно памяти");
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        throw TError("Папка доверенных корневых сертификатов не найдена: " + folder.string());
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error))
            continue;
        std::string bytes = os::ReadFile(entry.path());
        TBioPtr in = MemoryReader(bytes);
        bool any = false;
        while (X509* certificate = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr)) {
            // The store keeps its own reference, so the certificate read here is still freed.
            X509_STORE_add_cert(store.get(), certificate);
            X509_free(certificate);
            any = true;
        }
        if (!any) {
            TBioPtr der = MemoryReader(bytes);
            if (TX509Ptr certificate {d2i_X509_bio(der.get(), nullptr)})
                X509_STORE_add_cert(store.get(), certificate.get());
        }
        // Drops the errors left by failed reads, the PEM loop ending on one, so they do not
        // surface in a later ThrowOpenSsl message.
        ERR_clear_error();
    }
    if (error)
        throw TError("Не удалось прочитать папку доверенных корневых сертификатов " + folder.string() + ": " +
                     error.message());
    return store;
}

// The signed content for CMS_verify. Given a memory BIO, OpenSSL 3.0 reads a copy of it and loses the
// copy when the signature's digest algorithms cannot be set up; behind a null filter the content is
// read where it is.
TBioPtr ContentReader(std::string_view content)
{
    // If creating the filter fails, `memory` still owns its BIO and frees it. After BIO_push the
    // returned pointer owns both, as BIO_free_all frees the whole chain.
    TBioPtr memory = MemoryReader(content);
    BIO* filter = BIO_new(BIO_f_null());
    if (!filter)
        ThrowOpenSsl("Недостаточно памяти");
    return TBioPtr(BIO_push(filter, memory.release()));
}

} // namespace

std::string SignatureDer(std::string_view bytes)
{
    if (LooksLikeDer(bytes))
        return std::string(bytes);
    return DecodeBase64Text(bytes);
}

std::string SignDetached(std::string_view content, const TCertificate& signer)
{
    LoadGostEngine();
    RequireKey(signer);
    const EVP_MD* md = SignerDigest(signer);
    TBioPtr in = MemoryReader(content);
    // With no certificate or key, CMS_PARTIAL gives an empty signed-data structure to which the
    // signer is added next. CMS_final then reads the content, fills in the digest and signs.
    TCmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, kSignFlags | CMS_PARTIAL));
    if (!cms)
        ThrowOpenSsl("Не удалось создать подпись");
    if (!CMS_add1_signer(cms.get(), signer.Certificate(), signer.Key(), md, kSignFlags))
        ThrowOpenSsl("Не удалось подписать файл сертификатом \"" + signer.SubjectName() + "\"");
    if (!CMS_final(cms.get(), in.get(), nullptr, kSignFlags))
        ThrowOpenSsl("Не удалось подписать файл сертификатом \"" + signer.SubjectName() + "\"");
    return ToDer(cms.get());
}

std::string CoSignDetached(std::string_view content, std::string_view signature, const TCertificate& signer)
{
    LoadGostEngine();
    RequireKey(signer);
    // Throws when the existing signature does not match the content, so a co-signature is never
    // added to a signature of other content. Only signatures are checked here, not certificates.
    VerifyDetached(content, signature, TVerifyMode::vmSignatureOnly);
    const EVP_MD* md = SignerDigest(signer);
    TCmsPtr cms = ParseDer(SignatureDer(signature));

    // The new signer's digest of the content goes in as its message digest attribute, so a
    // co-signature may use another digest than the signers before it.
    // A signer who signed before is in the certificates already: adding it twice is refused.
    unsigned flags = kSignFlags | CMS_PARTIAL;
    TX509StackPtr present(CMS_get1_certs(cms.get()));
    // X509_cmp compares whole certificates; a match sets CMS_NOCERTS so the certificate is not
    // added again.
    for (int i = 0; present && i < sk_X509_num(present.get()); ++i)
        if (X509_cmp(sk_X509_value(present.get(), i), signer.Certificate()) == 0)
            flags |= CMS_NOCERTS;
    // CMS_PARTIAL leaves the new signer unsigned, so attributes can still be added before
    // CMS_SignerInfo_sign.
    CMS_SignerInfo* si = CMS_add1_signer(cms.get(), signer.Certificate(), signer.Key(), md, flags);
    if (!si)
        ThrowOpenSsl("Не удалось добавить подпись сертификатом \"" + signer.SubjectName() + "\"");
    std::string digest = DigestOf(content, md);
    if (!CMS_signed_add1_attr_by_NID(si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest.data(),
                                     static_cast<int>(digest.size())))
        ThrowOpenSsl("Не удалось добавить подпись");
    // The content type attribute is added only when CMS_add1_signer has not added it already, so
    // each signer keeps one.
    if (CMS_signed_get_attr_by_NID(si, NID_pkcs9_contentType, -1) < 0) {
        ASN1_OBJECT* type = OBJ_nid2obj(NID_pkcs7_data);
        if (!CMS_signed_add1_attr_by_NID(si, NID_pkcs9_contentType, V_ASN1_OBJECT, type, -1))
            ThrowOpenSsl("Не удалось добавить подпись");
    }
    // Signs the new signer's signed attributes, message digest included; the earlier signers are
    // left as they were.
    if (!CMS_SignerInfo_sign(si))
        ThrowOpenSsl("Не удалось подписать файл сертификатом \"" + signer.SubjectName() + "\"");
    return ToDer(cms.get());
}

std::vector<TSignerInfo> VerifyDetached(std::string_view content, std::string_view signature, TVerifyMode mode,
                                        const std::filesystem::path& trustedRoots)
{
    LoadGostEngine();
    TCmsPtr cms = ParseDer(SignatureDer(signature));
    // Signature-only mode builds no store and skips the signer certificate check. Certificate mode
    // reads the trusted folder, and with the default empty path TrustedStore throws.
    TStorePtr store = mode == TVerifyMode::vmSignatureAndCertificate ? TrustedStore(trustedRoots) : nullptr;
    unsigned flags = CMS_DETACHED | CMS_BINARY;
    if (mode == TVerifyMode::vmSignatureOnly)
        flags |= CMS_NO_SIGNER_CERT_VERIFY;
    TBioPtr in = ContentReader(content);
    if (CMS_verify(cms.get(), nullptr, store.get(), in.get(), nullptr, flags) != 1)
        ThrowOpenSsl(mode == TVerifyMode::vmSignatureOnly ? "Подпись не соответствует файлу"
                                                          : "Подпись или сертификат подписавшего не прошли проверку");

    std::vector<TSignerInfo> signers;
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
    for (int i = 0; i < sk_CMS_SignerInfo_num(infos); ++i) {
        CMS_SignerInfo* si = sk_CMS_SignerInfo_value(infos, i);
        TSignerInfo info;
        X509* certificate = nullptr;
        // The certificate CMS_verify matched to this signer; when there is none, Subject stays
        // empty.
        CMS_SignerInfo_get0_algs(si, nullptr, &certificate, nullptr, nullptr);
        if (certificate)
            info.Subject = TCertificate(TX509Ptr(X509_dup(certificate)), nullptr, nullptr).SubjectName();
        info.SigningTime = SigningTimeOf(si);
        signers.push_back(std::move(info));
    }
    return signers;
}

} // namespace vardel::sign
