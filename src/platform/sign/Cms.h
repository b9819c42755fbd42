#pragma once

#include "platform/sign/Certificate.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::sign {

// Detached CMS (PKCS #7) signatures in DER: the signed content is the file's bytes, the signing
// time is an authenticated attribute, the signer's certificate travels in the signature.

// A new signature of `content` by `signer` (which must have its key).
std::string SignDetached(std::string_view content, const TCertificate& signer);

// The signature `signature` (DER or Base64 text) with one more signer added: the existing
// signers are kept as they are. The existing signature must verify against `content` first.
// The new signer uses its own key's digest, whatever digests the others used.
std::string CoSignDetached(std::string_view content, std::string_view signature, const TCertificate& signer);

// A signature file's bytes as DER: DER stays as it is, Base64 text (with or without PEM armour
// and line breaks) is decoded. Throws TError when it is neither.
std::string SignatureDer(std::string_view bytes);

struct TSignerInfo {
    std::string Subject;
    std::string SigningTime;  // as the signature states it; "" when it carries none
};

// Whether the certificate of every signer is checked up to a trusted root.
enum class TVerifyMode { vmSignatureOnly, vmSignatureAndCertificate };

// Checks every signer of `signature` (DER or Base64) against `content`. With
// vmSignatureAndCertificate the signers' certificates must chain to a certificate of
// `trustedRoots` (PEM or DER files in that folder). Throws TError with the reason on failure;
// answers the signers on success.
std::vector<TSignerInfo> VerifyDetached(std::string_view content, std::string_view signature, TVerifyMode mode,
                                        const std::filesystem::path& trustedRoots = {});

} // namespace vardel::sign
