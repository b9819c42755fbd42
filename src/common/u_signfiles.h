#pragma once

#include "platform/sign/Certificate.h"
#include "platform/ui/UiServices.h"

#include <filesystem>
#include <string>

namespace vardel {

// Where the signing certificates are, from the settings table "Настройки" of the reference
// database (keys "sign_store", "sign_roots", "sign_certificate"); a missing database or value
// gives the default. Relative folders are taken from the application folder.
struct TSignSettings {
    std::filesystem::path StoreFolder;   // default: "Certificates" in the application folder
    std::filesystem::path RootsFolder;   // default: "Certificates/Roots" in the application folder
    std::string CertificateFile;         // a file of the store; "" = the store's one signing certificate
};

TSignSettings ReadSignSettings(const std::string& appPath);

// The password of a protected key file, asked through the window layer (masked, never logged).
sign::TPasswordPrompt UiPasswordPrompt(ui::TWindowHandle owner);

// The certificate the settings name. Without a name, the store must hold exactly one certificate
// that can sign. Throws TError when there is none to use.
sign::TCertificate ConfiguredSigner(const TSignSettings& settings, const sign::TPasswordPrompt& prompt);

enum class TSignOutcome { soSigned, soCoSigned };

// The signature file of `file`: its name with ".sig" added.
std::filesystem::path SignatureFileOf(const std::filesystem::path& file);

// Signs `file` (a regular file: anything else is refused by name) into its signature file; when that exists already and its signatures match the file,
// adds `signer` to them. The new signature file replaces the old one through a file beside it, so a
// failure leaves the old one as it was. Throws TError with the reason.
TSignOutcome SignFile(const std::filesystem::path& file, const sign::TCertificate& signer);

// Checks the signature file of `file`: every signature against the file and every signer's
// certificate up to a root of `rootsFolder`. Throws TError with the reason. Answers the number of
// signers.
std::size_t CheckSignedFile(const std::filesystem::path& file, const std::filesystem::path& rootsFolder);

} // namespace vardel
