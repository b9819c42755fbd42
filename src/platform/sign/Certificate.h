#pragma once

#include "platform/sign/OpenSsl.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vardel::sign {

// Asks the password of a protected key file (its file name is given); nullopt when the user
// declined. The password is never kept beyond the call that uses it.
using TPasswordPrompt = std::function<std::optional<std::string>(const std::string& fileName)>;

// A certificate, with its private key when one came with it, and the other certificates that
// came in the same file (the rest of its chain).
class TCertificate {
public:
    TCertificate(TX509Ptr certificate, TKeyPtr key, TX509StackPtr chain);

    // A PEM file with a certificate and its key (the key may be missing), or a PKCS #12 file
    // (.p12, .pfx). A protected file asks `prompt`; nullopt when the user declined. Throws TError
    // when the file cannot be read or is not a certificate.
    static std::optional<TCertificate> Load(const std::filesystem::path& path, const TPasswordPrompt& prompt);

    X509* Certificate() const { return certificate_.get(); }
    EVP_PKEY* Key() const { return key_.get(); }
    STACK_OF(X509)* Chain() const { return chain_.get(); }

    bool HasPrivateKey() const { return key_ != nullptr; }
    // Valid at `now` (not before its start, not after its end).
    bool ValidAt(std::time_t now) const;
    // No key usage extension, or one that allows digital signatures.
    bool AllowsDigitalSignature() const;
    // Has a key, is valid now, allows signatures: it can sign.
    bool CanSign(std::time_t now) const { return HasPrivateKey() && ValidAt(now) && AllowsDigitalSignature(); }

    // The subject's common name (the whole subject line when it has none), UTF-8.
    std::string SubjectName() const;
    std::string IssuerName() const;
    std::string NotAfterText() const;
    // The digest the certificate's key signs with: GOST R 34.11-2012 of the key's size for GOST
    // keys, SHA-256 otherwise.
    const EVP_MD* Digest() const;

private:
    TX509Ptr certificate_;
    TKeyPtr key_;
    TX509StackPtr chain_;
};

} // namespace vardel::sign
