#pragma once

#include "platform/sign/Certificate.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace vardel::sign {

// A certificate of the store and the file it came from.
struct TStoreEntry {
    std::filesystem::path File;
    TCertificate Certificate;
};

// The certificates of a store folder (PEM certificate-and-key files, PKCS #12 containers) that
// can sign at `now`: they have their private key, are valid and allow digital signatures.
// Protected files ask `prompt`; a declined file is left out. A file that cannot be read is left
// out and its reason added to `problems` (when given). In file name order.
std::vector<TStoreEntry> SigningCertificates(const std::filesystem::path& folder, const TPasswordPrompt& prompt,
                                             std::time_t now, std::vector<std::string>* problems = nullptr);

} // namespace vardel::sign
