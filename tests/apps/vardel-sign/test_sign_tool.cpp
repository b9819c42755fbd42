/*
 * Tests the external signing tool, run through RunSignTool and through the host `vardel sign`
 * command. Each test builds an application folder holding a copy of the tool in Win64, one signer
 * certificate and its trusted root. It signs files placed in a temporary package folder, then
 * checks the detached .sig files by counting the signers that verify. The cases cover co-signing,
 * partial failure, non-regular files, usage, certificate choice, trust and the tool's installation
 * by setup-app.
 */
#include "common/u_signfiles.h"
#include "common/u_signtool.h"
#include "platform/os/Encoding.h"
#include "platform/os/TempFolder.h"
#include "platform/sign/Certificate.h"
#include "platform/sign/Cms.h"
#include "platform/ui/HeadlessUi.h"

#include "TestPki.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/wait.h>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

// An application folder with the signing tool in Win64, a store with one signer and its root.
class SignToolRunTest : public ::testing::Test {
protected:
    SignToolRunTest()
    {
        fs::create_directories(app / "Win64");
        fs::copy_file(VARDEL_SIGN_TOOL_PATH, app / "Win64" / "vardel-sign");
        fs::create_directories(app / "Certificates" / "Roots");
        // Only this certificate goes into the application's store, so the tool sees exactly one
        // candidate signer.
        fs::copy_file(pki.Issue("Исполнитель", "rsa"), app / "Certificates" / "signer.pem");
        fs::copy_file(pki.RootCertificate(), app / "Certificates" / "Roots" / "root.crt");
        // The second certificate stays only in the PKI folder. Tests load it as an earlier signer,
        // or copy it in as a second candidate.
        pki.Issue("Прежний подписант", "ec");
    }

    // Runs the tool as the export does.
    TSignToolResult Sign(const std::vector<fs::path>& files)
    {
        std::vector<std::string> list;
        for (const auto& file : files)
            list.push_back(file.string());
        // While the scope lives, messages raised during the run go to the headless UI, which lets
        // a test assert that none were shown.
        ui::TScopedUi scope(messages);
        // The application folder is passed with a trailing slash.
        return RunSignTool(app.string() + "/", list);
    }

    fs::path Data(const std::string& name, const std::string& content)
    {
        // Every data file lives under the "Пакет" subfolder of the temporary folder; WriteText is
        // expected to create that folder on the first call.
        fs::path path = folder.Path() / "Пакет" / name;
        test::WriteText(path, content);
        return path;
    }

    std::size_t Signers(const fs::path& file)
    {
        // Verifies the file against its .sig in the signature-and-certificate mode, trusting the
        // PKI roots, and answers how many signers verified. A co-signed file gives 2.
        return sign::VerifyDetached(test::ReadText(file), test::ReadText(file.string() + ".sig"),
                                    sign::TVerifyMode::vmSignatureAndCertificate, pki.RootsFolder())
            .size();
    }

    // Members initialise in declaration order, so the folder exists before pki and app take paths
    // from it; the constructor body runs after all of them.
    os::TTempFolder folder {"vardel-signtool"};
    test::TTestPki pki {folder.Path() / "pki"};
    fs::path app = folder.Path() / "app";
    std::shared_ptr<ui::THeadlessUi> messages = std::make_shared<ui::THeadlessUi>();
};

TEST_F(SignToolRunTest, SignsAndCoSignsEveryListedFile)
{
    fs::path fresh = Data("Тех план 1.xml", "<TP/>");
    // The length argument keeps the embedded zero byte, so binary content with a NUL is signed in
    // full.
    fs::path image = Data("Схема.jpg", std::string("\xFF\xD8\x00\x01", 4));
    fs::path signedBefore = Data("Декларация.xml", "<D/>");
    auto previous = sign::TCertificate::Load(pki.Folder() / "Прежний подписант.pem", nullptr);
    // The declaration already carries a signature by the earlier signer, so the tool must add its
    // own signature beside it, making two.
    test::WriteText(signedBefore.string() + ".sig", sign::SignDetached("<D/>", *previous));

    TSignToolResult result = Sign({fresh, image, signedBefore});
    EXPECT_TRUE(result.Succeeded()) << result.ExitCode;
    EXPECT_EQ(Signers(fresh), 1u);
    EXPECT_EQ(Signers(image), 1u);
    EXPECT_EQ(Signers(signedBefore), 2u);
    // An independent check: OpenSSL must verify each DER detached signature over its content
    // against the same root.
    for (const auto& file : {fresh, image, signedBefore})
        EXPECT_EQ(test::RunCommand("openssl cms -verify -binary -inform DER -in " +
                                   test::Quote(file.string() + ".sig") + " -content " + test::Quote(file) +
                                   " -CAfile " + test::Quote(pki.RootCertificate()) + " -out /dev/null"),
                  0)
            << file;
    EXPECT_TRUE(messages->Messages.empty());
}

TEST_F(SignToolRunTest, AnyFailureGivesAFailedStatusAndTheOthersAreStillSigned)
{
    fs::path good = Data("a.xml", "<A/>");
    fs::path damaged = Data("b.xml", "<B/>");
    // The unreadable signature must be left as it was, and the missing file must get no .sig. The
    // run still counts as started, with exit code 1, while the good file is signed.
    test::WriteText(damaged.string() + ".sig", "не подпись");
    fs::path missing = folder.Path() / "Пакет" / "нет.xml";

    TSignToolResult result = Sign({good, damaged, missing});
    EXPECT_TRUE(result.Started);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(Signers(good), 1u);
    EXPECT_EQ(test::ReadText(damaged.string() + ".sig"), "не подпись");
    EXPECT_FALSE(fs::exists(missing.string() + ".sig"));
}

TEST_F(SignToolRunTest, OnlyRegularFilesAreSigned)
{
    fs::path good = Data("a.xml", "<A/>");
    const fs::path folderEntry = folder.Path() / "Пакет" / "Папка";
    fs::create_directory(folderEntry);
    const fs::path device = folder.Path() / "Пакет" / "устройство";
    // A symlink to a device is not a regular file, just as a folder is not, so neither may be
    // signed.
    fs::create_symlink("/dev/null", device);

    EXPECT_EQ(Sign({good, folderEntry, device}).ExitCode, 1);
    EXPECT_EQ(Signers(good), 1u);
    EXPECT_FALSE(fs::exists(folderEntry.string() + ".sig"));
    EXPECT_FALSE(fs::exists(device.string() + ".sig"));

    const auto signer = sign::TCertificate::Load(app / "Certificates" / "signer.pem", nullptr);
    // A direct SignFile call on the folder must fail with the message that only regular files are
    // signed.
    EXPECT_ERROR(SignFile(folderEntry, *signer),
                 "\"" + folderEntry.string() + "\" не подписан: подписываются только файлы, а это не обычный файл.");
}

TEST_F(SignToolRunTest, HelpIsUsageAndOptionsAreNoFiles)
{
    const std::string tool = test::Quote(app / "Win64" / "vardel-sign");
    const fs::path out = folder.Path() / "help.txt";
    // std::system answers a wait status, so the exit code is read only after WIFEXITED holds.
    const int help = std::system((tool + " --help > " + test::Quote(out)).c_str());
    ASSERT_TRUE(WIFEXITED(help));
    EXPECT_EQ(WEXITSTATUS(help), 0);
    // rfind at position 0 checks that the help text starts with the usage line.
    EXPECT_EQ(test::ReadText(out).rfind("Использование: vardel-sign СПИСОК_ФАЙЛОВ", 0), 0u);
    // Run inside the temporary folder so that, if the option were taken as a file name, the
    // "--verbose.sig" checked below would appear there.
    EXPECT_EQ(test::RunCommand("cd " + test::Quote(folder.Path()) + " && " + tool + " --verbose"), 2);
    EXPECT_FALSE(fs::exists(folder.Path() / "--verbose.sig"));
}

TEST_F(SignToolRunTest, NoUsableCertificateSignsNothing)
{
    fs::path file = Data("a.xml", "<A/>");
    fs::copy_file(pki.Folder() / "Прежний подписант.pem", app / "Certificates" / "second.pem");
    // After this case, removing both certificates leaves no candidate at all; either way nothing
    // may be signed.
    EXPECT_EQ(Sign({file}).ExitCode, 1);  // two candidates and none configured
    fs::remove(app / "Certificates" / "second.pem");
    fs::remove(app / "Certificates" / "signer.pem");
    EXPECT_EQ(Sign({file}).ExitCode, 1);
    EXPECT_FALSE(fs::exists(file.string() + ".sig"));
}

TEST_F(SignToolRunTest, UntrustedSignerIsAFailure)
{
    // Without the root, the signer's chain cannot be trusted, and the run must fail.
    fs::remove(app / "Certificates" / "Roots" / "root.crt");
    fs::path file = Data("a.xml", "<A/>");
    EXPECT_EQ(Sign({file}).ExitCode, 1);
}

} // namespace

namespace {

// `vardel sign` runs the signing window headless over the files it is given.
TEST_F(SignToolRunTest, HostCommandRunsTheSigningWindow)
{
    fs::path first = Data("a.xml", "<A/>");
    fs::path second = Data("b.xml", "<B/>");
    fs::path log = folder.Path() / "stderr.txt";
    // Runs the host headless, with scripted clicks on the sign button and on the OK of the
    // certificate choice. Its stderr goes to the log, and it answers -1 when the process did not
    // exit normally.
    auto run = [&](const std::vector<fs::path>& files) {
        std::string command = test::Quote(VARDEL_HOST_PATH) + " sign --app " + test::Quote(app) +
                              " --click bbSign --click fmCertChoice.bbOk";
        for (const auto& file : files)
            command += " " + test::Quote(file);
        int status = std::system((command + " 2>" + test::Quote(log)).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run({first, second}), 0) << test::ReadText(log);
    EXPECT_NE(test::ReadText(log).find("Все файлы успешно подписаны."), std::string::npos);
    EXPECT_EQ(Signers(first), 1u);
    EXPECT_EQ(Signers(second), 1u);

    // With a missing file the run fails and the success message is absent, yet the existing file
    // is still signed a second time.
    EXPECT_EQ(run({first, folder.Path() / "нет.xml"}), 1) << test::ReadText(log);
    EXPECT_EQ(test::ReadText(log).find("Все файлы успешно подписаны."), std::string::npos);
    EXPECT_EQ(Signers(first), 2u) << test::ReadText(log);
}

} // namespace

namespace {

// The application folder that `vardel setup-app` lays down carries the signing tool.
TEST(SignToolSetupTest, SetupAppInstallsTheTool)
{
    os::TTempFolder folder {"vardel-signsetup"};
    const fs::path app = folder.Path() / "app";
    ASSERT_EQ(test::RunCommand(test::Quote(VARDEL_HOST_PATH) + " setup-app " + test::Quote(app)), 0);
    const fs::path tool = app / "Win64" / "vardel-sign";
    ASSERT_TRUE(fs::is_regular_file(tool));
    // The installed copy must be executable by its owner and byte-identical to the built tool.
    EXPECT_NE(fs::status(tool).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(test::ReadText(tool), test::ReadText(VARDEL_SIGN_TOOL_PATH));
}

} // namespace
