/*
 * Builds a small certificate authority by running the openssl command through the shell. The
 * constructor makes a self-signed RSA root. Issue makes a key and a request for a signer and has
 * the root sign it, ExportPkcs12 packs an issued signer into a container, and SelfSigned makes a
 * signer outside the root. Each signer's files share the base path folder/name with the extensions
 * .key, .csr, .crt, .ext and .pem, so ExportPkcs12 needs Issue to have run for the same name
 * first. Any command that fails throws with the command text.
 */
#include "TestPki.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <sys/wait.h>

namespace vardel::test {

namespace fs = std::filesystem;

std::string Quote(const fs::path& path)
{
    // Wraps the path in single quotes and turns each single quote inside it into '\'' (close,
    // escaped quote, reopen), so O'x becomes 'O'\''x'.
    std::string text = "'";
    for (char c : path.string())
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

int RunCommand(const std::string& command)
{
    // Output is discarded; a command ended by a signal rather than by an exit answers -1.
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

void Run(const std::string& command)
{
    if (RunCommand(command) != 0)
        throw std::runtime_error("command failed: " + command);
}

std::string KeyOptions(const std::string& algorithm)
{
    if (algorithm == "rsa")
        return "-newkey rsa:2048";
    if (algorithm == "ec")
        return "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1";
    if (algorithm == "gost")
        return "-engine gost -newkey gost2012_256 -pkeyopt paramset:A";
    // Any other algorithm name is refused before openssl runs.
    throw std::runtime_error("unknown algorithm " + algorithm);
}

std::string Concat(const fs::path& a, const fs::path& b)
{
    return ReadText(a) + ReadText(b);
}

} // namespace

bool TTestPki::GostAvailable()
{
    return RunCommand("openssl engine gost -t") == 0;
}

TTestPki::TTestPki(const fs::path& folder) : folder_(folder)
{
    // create_directories makes the PKI folder itself as well as its roots subfolder.
    fs::create_directories(RootsFolder());
    // The root is valid for three days and is marked as a CA that may sign certificates and
    // revocation lists. Its key stays outside the roots folder, so that folder holds the
    // certificate alone.
    Run("openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3 -subj '/CN=Test Root' -keyout " +
        Quote(folder_ / "root.key") + " -out " + Quote(RootCertificate()) +
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
}

fs::path TTestPki::Issue(const std::string& name, const std::string& algorithm, const std::string& usage)
{
    fs::path base = folder_ / name;
    WriteText(base.string() + ".ext", "keyUsage=" + usage + "\n");
    // Only the signing step needs the engine named here; the gost key options name it themselves.
    std::string engine = algorithm == "gost" ? " -engine gost" : "";
    // The key is written without a passphrase (-nodes), so the later steps and the tests can read
    // it directly.
    Run("openssl req -utf8 -new -nodes " + KeyOptions(algorithm) + " -subj " + Quote("/CN=" + name) + " -keyout " +
        Quote(base.string() + ".key") + " -out " + Quote(base.string() + ".csr"));
    // Signers are valid for two days. root.srl is created on first use and then shared, so each
    // certificate issued gets a new serial number.
    Run("openssl x509" + engine + " -req -sha256 -days 2 -in " + Quote(base.string() + ".csr") + " -CA " +
        Quote(RootCertificate()) + " -CAkey " + Quote(folder_ / "root.key") + " -CAcreateserial -CAserial " +
        Quote(folder_ / "root.srl") + " -extfile " + Quote(base.string() + ".ext") + " -out " +
        Quote(base.string() + ".crt"));
    fs::path pem = base.string() + ".pem";
    WriteText(pem, Concat(base.string() + ".crt", base.string() + ".key"));
    return pem;
}

fs::path TTestPki::ExportPkcs12(const std::string& name, const std::string& password)
{
    fs::path base = folder_ / name;
    fs::path p12 = base.string() + ".p12";
    // The password reaches openssl through a file, not the command line, and the file is removed
    // after the export.
    WriteText(folder_ / "pass.txt", password + "\n");
    Run("openssl pkcs12 -export -engine gost -in " + Quote(base.string() + ".crt") + " -inkey " +
        Quote(base.string() + ".key") + " -passout file:" + Quote(folder_ / "pass.txt") + " -out " + Quote(p12));
    fs::remove(folder_ / "pass.txt");
    return p12;
}

fs::path TTestPki::SelfSigned(const std::string& name)
{
    fs::path base = folder_ / name;
    // Made without the root, so it fails any check that needs a trusted issuer; its PEM again
    // holds the certificate, then the key.
    Run("openssl req -utf8 -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj " + Quote("/CN=" + name) + " -keyout " +
        Quote(base.string() + ".key") + " -out " + Quote(base.string() + ".crt") +
        " -addext keyUsage=critical,digitalSignature");
    fs::path pem = base.string() + ".pem";
    WriteText(pem, Concat(base.string() + ".crt", base.string() + ".key"));
    return pem;
}

} // namespace vardel::test
