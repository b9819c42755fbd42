#pragma once

#include <filesystem>
#include <string>

namespace vardel::test {

// Test certificates made at run time with the openssl command: a root (RSA), and signers issued
// by it. Everything lives in a private folder of its own.
class TTestPki {
public:
    explicit TTestPki(const std::filesystem::path& folder);

    // Whether the GOST engine works with the openssl command here.
    static bool GostAvailable();

    const std::filesystem::path& Folder() const { return folder_; }
    // The root certificate alone (PEM), in a folder of its own.
    std::filesystem::path RootsFolder() const { return folder_ / "roots"; }
    std::filesystem::path RootCertificate() const { return RootsFolder() / "root.crt"; }

    // Issues a signer: `algorithm` is "rsa", "ec" or "gost"; `usage` its key usage extension.
    // Answers the PEM file that holds its certificate followed by its key.
    std::filesystem::path Issue(const std::string& name, const std::string& algorithm,
                                const std::string& usage = "critical,digitalSignature,nonRepudiation");
    // The same signer as a PKCS #12 container with `password`.
    std::filesystem::path ExportPkcs12(const std::string& name, const std::string& password);
    // A certificate that no root here issued (self-signed), with its key.
    std::filesystem::path SelfSigned(const std::string& name);

private:
    std::filesystem::path folder_;
};

// Runs a shell command; its output goes to `log` in the folder. Answers its exit status.
int RunCommand(const std::string& command);
// A path quoted for the shell.
std::string Quote(const std::filesystem::path& path);

} // namespace vardel::test
