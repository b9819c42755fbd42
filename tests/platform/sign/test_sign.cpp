/*
 * Tests for detached CMS signatures: signing, co-signing, verifying with or without a certificate
 * check, reading base64 and PEM forms of a signature, and listing usable certificates from a
 * folder. The suite shares one temporary folder and one TTestPki, both made in SetUpTestSuite.
 * Each signature is also checked with the openssl command, so the output stays readable by that
 * tool. The GOST signer exists only when the engine loads both in this process and for the openssl
 * command. Tests that would use it skip that case and report themselves as skipped after running
 * the rest.
 */
#include "platform/os/Base64.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/sign/CertStore.h"
#include "platform/sign/Cms.h"

#include "TestPki.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace vardel::sign {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::ReadText;
using test::RunCommand;
using test::WriteText;

// One set of test certificates for the whole suite: making keys is slow.
class SignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder holds everything the PKI writes; TearDownTestSuite drops the PKI before the
        // folder.
        folder_ = std::make_unique<os::TTempFolder>("vardel-sign-test");
        pki_ = std::make_unique<test::TTestPki>(folder_->Path() / "pki");
        pki_->Issue("Signer RSA", "rsa");
        pki_->Issue("Signer EC", "ec");
        // Key encipherment only, so it must never be offered for signing.
        pki_->Issue("Keys only", "rsa", "critical,keyEncipherment");
        pki_->SelfSigned("Stranger");
        // Both checks matter: LoadGostEngine covers the library used by the code under test, and
        // GostAvailable covers the openssl command run by the PKI and by OpensslVerifies.
        if (LoadGostEngine() && test::TTestPki::GostAvailable())
            pki_->Issue("Подписант ГОСТ", "gost");
    }
    static void TearDownTestSuite()
    {
        pki_.reset();
        folder_.reset();
    }

    static TCertificate Signer(const std::string& name)
    {
        // Asking for the GOST signer when it was not made throws a plain error instead of loading
        // a file that is not there.
        if (name.find("ГОСТ") != std::string::npos && !fs::exists(pki_->Folder() / (name + ".pem")))
            throw std::runtime_error("gost");
        return *TCertificate::Load(pki_->Folder() / (name + ".pem"), nullptr);
    }
    static bool HasGost() { return fs::exists(pki_->Folder() / "Подписант ГОСТ.pem"); }

    // `openssl cms -verify` over a signature file and its content, with the test root trusted.
    static bool OpensslVerifies(const fs::path& content, const fs::path& signature)
    {
        // -binary keeps the content bytes as they are, which matters for content holding CR LF and
        // a NUL byte. The engine is loaded so that GOST signatures verify too.
        return RunCommand("openssl cms -verify -engine gost -binary -inform DER -in " + Quote(signature) +
                          " -content " + Quote(content) + " -CAfile " + Quote(pki_->RootCertificate()) +
                          " -out /dev/null") == 0;
    }

    fs::path Work(const std::string& name) const { return folder_->Path() / name; }

    static std::unique_ptr<os::TTempFolder> folder_;
    static std::unique_ptr<test::TTestPki> pki_;
};

std::unique_ptr<os::TTempFolder> SignTest::folder_;
std::unique_ptr<test::TTestPki> SignTest::pki_;

TEST_F(SignTest, SignsAndVerifiesWithEveryAlgorithm)
{
    for (const char* name : {"Signer RSA", "Signer EC", "Подписант ГОСТ"}) {
        SCOPED_TRACE(name);
        if (std::string(name).find("ГОСТ") != std::string::npos && !HasGost())
            continue;
        // The explicit length of 23 keeps the embedded NUL byte, where the const char* constructor
        // would stop. The signer's name makes each content differ.
        const std::string content = std::string("Пакет\r\n\0двоичный", 23) + name;
        fs::path file = Work(std::string(name) + ".xml");
        WriteText(file, content);
        std::string der = SignDetached(content, Signer(name));
        WriteText(file.string() + ".sig", der);

        // Checked against the test root: exactly one signer, named by its certificate subject,
        // with a signing time.
        auto signers = VerifyDetached(content, der, TVerifyMode::vmSignatureAndCertificate, pki_->RootsFolder());
        ASSERT_EQ(signers.size(), 1u);
        EXPECT_EQ(signers[0].Subject, name);
        EXPECT_FALSE(signers[0].SigningTime.empty());
        EXPECT_TRUE(OpensslVerifies(file, file.string() + ".sig"));

        // One extra blank in the content must make even the signature-only check fail.
        EXPECT_ERROR(VerifyDetached(content + " ", der, TVerifyMode::vmSignatureOnly),
                     "Подпись не соответствует файлу");
    }
    // Reported as skipped only after the other algorithms have run.
    if (!HasGost())
        GTEST_SKIP() << "GOST engine cannot load: " << GostEngineError();
}

TEST_F(SignTest, CoSignKeepsEarlierSignersWhateverTheirDigest)
{
    const std::string content = "<Package/>";
    fs::path file = Work("cosign.xml");
    WriteText(file, content);
    std::vector<std::string> names {"Signer RSA", "Signer EC"};
    if (HasGost())
        names.insert(names.begin() + 1, "Подписант ГОСТ");

    names.push_back(names[0]);  // the first signer signs again, later
    // The first signature is made alone; each further name then co-signs the previous result. The
    // order is RSA, GOST when present, EC, then RSA again, so each co-signature is added to one
    // that already holds signers of other algorithms.
    std::string der = SignDetached(content, Signer(names[0]));
    for (std::size_t i = 1; i < names.size(); ++i)
        der = CoSignDetached(content, der, Signer(names[i]));
    WriteText(file.string() + ".sig", der);

    auto signers = VerifyDetached(content, der, TVerifyMode::vmSignatureAndCertificate, pki_->RootsFolder());
    // Signers form a set: DER orders them by their encoding, not by when they signed.
    std::vector<std::string> subjects;
    for (const auto& signer : signers) {
        subjects.push_back(signer.Subject);
        EXPECT_FALSE(signer.SigningTime.empty());
    }
    std::sort(subjects.begin(), subjects.end());
    std::sort(names.begin(), names.end());
    // Both lists hold Signer RSA twice, so the repeat signer must appear as two separate entries.
    EXPECT_EQ(subjects, names);
    EXPECT_TRUE(OpensslVerifies(file, file.string() + ".sig"));
    if (!HasGost())
        GTEST_SKIP() << "GOST engine cannot load: " << GostEngineError();
}

TEST_F(SignTest, CoSignRefusesASignatureOfOtherContent)
{
    std::string der = SignDetached("первый", Signer("Signer RSA"));
    // Co-signing checks the existing signature against the content first and refuses when they
    // differ.
    EXPECT_ERROR(CoSignDetached("второй", der, Signer("Signer EC")), "Подпись не соответствует файлу");
}

TEST_F(SignTest, Base64SignatureFilesAreReadAsWell)
{
    const std::string content = "content";
    std::string der = SignDetached(content, Signer("Signer RSA"));
    std::string base64 = os::Base64Encode(der);
    std::string wrapped;
    // Lines of 64 characters, each ending in CR LF.
    for (std::size_t i = 0; i < base64.size(); i += 64)
        wrapped += base64.substr(i, 64) + "\r\n";

    // Raw base64, the wrapped form, and the wrapped form between CMS armour lines must all turn
    // into the same DER and all verify.
    for (const std::string& text : {base64, wrapped, "-----BEGIN CMS-----\n" + wrapped + "-----END CMS-----\n"}) {
        EXPECT_EQ(SignatureDer(text), der);
        EXPECT_EQ(VerifyDetached(content, text, TVerifyMode::vmSignatureOnly).size(), 1u);
    }
    // Co-signing accepts the text form as input too, and the result holds both signers.
    std::string cosigned = CoSignDetached(content, wrapped, Signer("Signer EC"));
    EXPECT_EQ(VerifyDetached(content, cosigned, TVerifyMode::vmSignatureOnly).size(), 2u);

    // Empty text, text that is not base64, a short string in the base64 alphabet and three raw
    // bytes must each be refused with an error about the signature file.
    for (const std::string& bad : {std::string(), std::string("не подпись"), std::string("QUJD"),
                                   std::string("\x30\x82\x01", 3)})
        EXPECT_ERROR(VerifyDetached(content, bad, TVerifyMode::vmSignatureOnly), "Файл подписи ") << bad;
}

// A signature whose list of digest algorithms names one the library does not know is refused, and
// refusing it costs no memory: OpenSSL 3.0 lost the copy of the content it makes for the check
// when it could not set the digests up.
TEST_F(SignTest, UnknownDigestAlgorithmIsRefusedWithoutLeavingMemoryBehind)
{
    const std::string content = "content";
    std::string der = SignDetached(content, Signer("Signer EC"));
    // The first SHA-256 identifier of the signature stands in its list of digest algorithms.
    const std::string sha256("\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01", 11);
    const std::size_t at = der.find(sha256);
    ASSERT_NE(at, std::string::npos);
    // Overwriting the identifier's last byte makes it one the library does not know, so verifying
    // must fail with the mismatch error.
    der[at + sha256.size() - 1] = '\x7f';
    const auto refuse = [&](int times) {
        for (int i = 0; i < times; ++i)
            EXPECT_ERROR(VerifyDetached(content, der, TVerifyMode::vmSignatureOnly), "Подпись не соответствует файлу");
    };
    refuse(100);   // what the library and the allocator keep once
    // mallinfo2 reports in uordblks the bytes currently allocated from the heap.
    const auto inUse = [] { return static_cast<long long>(mallinfo2().uordblks); };
    const long long before = inUse();
    // At about 400 bytes a refusal, 2000 refusals would hold some 800 000 bytes, well above the
    // 128 KiB allowed here.
    refuse(2000);
    // Each refusal lost some 400 bytes.
    EXPECT_LT(inUse() - before, 128 * 1024);
}

TEST_F(SignTest, CertificateCheckNeedsATrustedRoot)
{
    // Stranger carries digitalSignature, so signing with it works, but no certificate in the roots
    // folder issued it.
    TCertificate stranger = *TCertificate::Load(pki_->Folder() / "Stranger.pem", nullptr);
    std::string der = SignDetached("x", stranger);
    // The signature alone is sound; only the certificate check must fail. A missing roots folder
    // gets its own error naming the path.
    EXPECT_EQ(VerifyDetached("x", der, TVerifyMode::vmSignatureOnly).size(), 1u);
    EXPECT_ERROR(VerifyDetached("x", der, TVerifyMode::vmSignatureAndCertificate, pki_->RootsFolder()),
                 "Подпись или сертификат подписавшего не прошли проверку");
    EXPECT_ERROR(VerifyDetached("x", der, TVerifyMode::vmSignatureAndCertificate, Work("no-such-folder")),
                 "Папка доверенных корневых сертификатов не найдена: " + Work("no-such-folder").string());
}

TEST_F(SignTest, StoreListsOnlyCertificatesThatCanSign)
{
    fs::path store = Work("store");
    fs::create_directories(store);
    // The store mixes a signing PEM, a certificate without its key, a certificate without signing
    // usage, a password-protected PKCS #12 file, a broken PEM and a text file.
    fs::copy_file(pki_->Folder() / "Signer RSA.pem", store / "a-rsa.pem");
    fs::copy_file(pki_->Folder() / "Signer EC.crt", store / "b-cert-only.crt");
    fs::copy_file(pki_->Folder() / "Keys only.pem", store / "c-no-signing.pem");
    fs::copy_file(pki_->ExportPkcs12("Signer EC", "пароль 1"), store / "d-ec.p12");
    WriteText(store / "e-broken.pem", "мусор");
    WriteText(store / "notes.txt", "не сертификат");

    const std::time_t now = std::time(nullptr);
    struct TCase {
        std::optional<std::string> password;
        std::vector<std::string> subjects;
        std::size_t problems;
    };
    // With the right password there are both signers and one problem. A cancelled prompt (nullopt)
    // skips the container without adding a problem. A wrong password makes the container a second
    // problem. The expected subjects follow the order of the file names.
    for (const TCase& c : {TCase {"пароль 1", {"Signer RSA", "Signer EC"}, 1},
                           TCase {std::nullopt, {"Signer RSA"}, 1},
                           TCase {"неверный", {"Signer RSA"}, 2}}) {
        SCOPED_TRACE(c.password.value_or("(cancelled)"));
        std::vector<std::string> asked;
        std::vector<std::string> problems;
        auto entries = SigningCertificates(
            store,
            [&](const std::string& file) {
                asked.push_back(file);
                return c.password;
            },
            now, &problems);
        std::vector<std::string> subjects;
        for (const auto& entry : entries)
            subjects.push_back(entry.Certificate.SubjectName());
        EXPECT_EQ(subjects, c.subjects);
        EXPECT_EQ(asked, std::vector<std::string> {"d-ec.p12"});
        EXPECT_EQ(problems.size(), c.problems);
        // No problem text may repeat the password.
        for (const auto& problem : problems)
            EXPECT_EQ(problem.find("пароль 1"), std::string::npos);
    }
    // Signers are issued for two days, so ten days on the certificate is no longer valid.
    EXPECT_FALSE(Signer("Signer RSA").ValidAt(now + 10 * 24 * 3600));
    // A store folder that does not exist is an error naming it, not an empty list.
    EXPECT_ERROR(SigningCertificates(Work("no-store"), nullptr, now),
                 "Папка сертификатов не найдена: " + Work("no-store").string());
}

} // namespace
} // namespace vardel::sign
