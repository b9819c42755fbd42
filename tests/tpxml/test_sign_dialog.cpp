/*
 * Tests the signing window TfmSign through a headless window layer that records message boxes and
 * dialogs and plays back queued answers and clicks. Each fixture builds an application folder
 * whose Certificates store holds one signer issued by a test PKI root, with that root under
 * Certificates/Roots. A test queues its file answers and button clicks on the layer before
 * ShowModal, because Run queues everything first and shows the window last. Results are read from
 * the detached .sig files, verified against the test roots, from the recorded messages and
 * dialogs, and from the window's entry list, colours and button states.
 */
#include "platform/os/TempFolder.h"
#include "platform/sign/Cms.h"
#include "platform/ui/HeadlessUi.h"
#include "tpxml/f_sign.h"

#include "TestPki.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

// An application folder whose store holds one signer issued by the trusted test root.
class SignDialogTest : public ::testing::Test {
protected:
    SignDialogTest()
    {
        // The store layout the window reads: signers directly in Certificates, trusted roots in
        // Certificates/Roots.
        fs::create_directories(store / "Roots");
        fs::copy_file(pki.Issue("Исполнитель", "rsa"), store / "signer.pem");
        fs::copy_file(pki.RootCertificate(), store / "Roots" / "root.crt");
    }

    fs::path Data(const std::string& name, const std::string& content)
    {
        fs::path path = folder.Path() / "files" / name;
        test::WriteText(path, content);
        return path;
    }

    // Opens the window, adds `files` to its list, then clicks `clicks`.
    void Run(TfmSign& window, const std::vector<fs::path>& files, const std::vector<std::string>& clicks)
    {
        // The window is pointed at the application folder, with a trailing separator, before any
        // queued action is played.
        window.AppPath = app.string() + "/";
        for (const auto& file : files) {
            // Each file needs its own answer queued ahead of the bbAdd click that opens the file
            // dialog, because answers and clicks are consumed in order.
            ui->AnswerFile(file.string());
            ui->Click("bbAdd");
        }
        for (const auto& click : clicks)
            ui->Click(click);
        // Only here, once the window is shown, are the queued clicks played. Everything the tests
        // check afterwards comes from this call.
        window.ShowModal();
    }

    std::size_t Signers(const fs::path& file)
    {
        // Counts the signers whose signature and certificate chain verify against the test roots.
        // The file's .sig is read from beside it.
        return sign::VerifyDetached(test::ReadText(file), test::ReadText(file.string() + ".sig"),
                                    sign::TVerifyMode::vmSignatureAndCertificate, pki.RootsFolder())
            .size();
    }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (const auto& message : ui->Messages)
            captions.push_back(message.Caption);
        return captions;
    }

    os::TTempFolder folder {"vardel-signdlg"};
    test::TTestPki pki {folder.Path() / "pki"};
    fs::path app = folder.Path() / "app";
    fs::path store = app / "Certificates";
    std::shared_ptr<ui::THeadlessUi> ui = std::make_shared<ui::THeadlessUi>();
    // Members are built in declaration order. pki needs folder, store needs app, and the scope
    // needs ui, so this order must be kept.
    ui::TScopedUi scope {ui};
};

TEST_F(SignDialogTest, SignsAndCoSignsTheListAndSaysSoOnlyWhenAllSucceeded)
{
    fs::path first = Data("a.xml", "<A/>");
    fs::path second = Data("b.xml", "<B/>");
    // The second file already carries a signature by another signer with an EC key. Signing the
    // list therefore co-signs it, and two signers are expected.
    auto previous = *sign::TCertificate::Load(pki.Issue("Прежний", "ec"), nullptr);
    test::WriteText(second.string() + ".sig", sign::SignDetached("<B/>", previous));

    TfmSign window;
    Run(window, {first, second}, {"bbSign", "fmCertChoice.bbOk"});

    EXPECT_EQ(Signers(first), 1u);
    EXPECT_EQ(Signers(second), 2u);
    ASSERT_EQ(ui->Messages.size(), 1u);
    EXPECT_EQ(ui->Messages[0].Text, "Все файлы успешно подписаны.");
    ASSERT_EQ(window.Entries().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(window.Entries()[i].Signed);
        // Each entry reports itself signed and shows the same colour once signing has succeeded.
        EXPECT_EQ(window.EntryColor(i), 0x000080u);
    }
}

TEST_F(SignDialogTest, EveryFileIsReportedAndCheckedNotOnlyTheFirst)
{
    fs::path good = Data("a.xml", "<A/>");
    fs::path damaged = Data("b.xml", "<B/>");
    // A damaged signature: co-signing this file fails. The test checks that the files around it
    // are still handled and that this .sig is left byte for byte.
    test::WriteText(damaged.string() + ".sig", "повреждено");
    // A valid signature by a signer nobody trusts: co-signing works, the check of the result fails.
    fs::path untrusted = Data("c.xml", "<C/>");
    auto stranger = *sign::TCertificate::Load(pki.SelfSigned("Чужой"), nullptr);
    test::WriteText(untrusted.string() + ".sig", sign::SignDetached("<C/>", stranger));

    TfmSign window;
    Run(window, {good, damaged, untrusted}, {"bbSign", "fmCertChoice.bbOk"});

    // Two messages come in this order, one captioned for the signing error and one for the failed
    // check.
    EXPECT_EQ(Captions(), (std::vector<std::string> {"Ошибка подписи", "Ошибка"}));
    ASSERT_EQ(ui->Messages.size(), 2u);
    EXPECT_EQ(ui->Messages[1].Text.rfind("Ошибка ЭЦП:\r\r", 0), 0u);
    EXPECT_EQ(Signers(good), 1u);
    EXPECT_EQ(test::ReadText(damaged.string() + ".sig"), "повреждено");
    // A signature-only check shows the co-signature was added, two signers in all, although the
    // certificate of the first is not trusted.
    EXPECT_EQ(
        sign::VerifyDetached("<C/>", test::ReadText(untrusted.string() + ".sig"), sign::TVerifyMode::vmSignatureOnly)
            .size(),
        2u);
}

TEST_F(SignDialogTest, CancelledChoiceIsSilentAndAnEmptyStoreIsReported)
{
    fs::path file = Data("a.xml", "<A/>");
    {
        TfmSign window;
        // Cancelling the certificate choice shows no message at all.
        Run(window, {file}, {"bbSign", "fmCertChoice.bbCancel"});
        EXPECT_TRUE(ui->Messages.empty());
    }
    // Removing the only signer leaves the store empty for the second run.
    fs::remove(store / "signer.pem");
    {
        TfmSign window;
        Run(window, {file}, {"bbSign"});
        ASSERT_EQ(ui->Messages.size(), 1u);
        EXPECT_EQ(ui->Messages[0].Text.rfind("Сертификат не найден.", 0), 0u);
    }
    // Neither the cancelled run nor the run without a certificate wrote a signature.
    EXPECT_FALSE(fs::exists(file.string() + ".sig"));
}

TEST_F(SignDialogTest, ProtectedContainerAsksItsPasswordThroughTheWindowLayer)
{
    fs::remove(store / "signer.pem");
    fs::copy_file(pki.ExportPkcs12("Исполнитель", "пароль"), store / "signer.p12");
    fs::path file = Data("a.xml", "<A/>");
    TfmSign window;
    // The password answer is queued before Run. The dialog is recorded as an "input" whose answer
    // is masked as "***".
    ui->AnswerText("пароль");
    Run(window, {file}, {"bbSign", "fmCertChoice.bbOk"});
    EXPECT_EQ(Signers(file), 1u);
    ASSERT_FALSE(ui->Dialogs.empty());
    EXPECT_EQ(ui->Dialogs.back().Kind, "input");
    EXPECT_EQ(ui->Dialogs.back().Answer, "***");
}

TEST_F(SignDialogTest, AddTakesSeveralFilesAtOnce)
{
    TfmSign window;
    const fs::path a = Data("a.xml", "a");
    const fs::path b = Data("b.pdf", "b");
    // b already has a .sig beside it, so it is listed as signed when added.
    test::WriteText(b.string() + ".sig", "x");
    // Two paths joined by a newline in one answer make a single multi-file selection for one bbAdd
    // click.
    ui->AnswerFile(a.string() + "\n" + b.string());
    Run(window, {}, {"bbAdd"});
    ASSERT_EQ(window.Entries().size(), 2u);
    EXPECT_EQ(window.Entries()[0].Path, a.string());
    EXPECT_FALSE(window.Entries()[0].Signed);
    EXPECT_EQ(window.Entries()[1].Path, b.string());
    EXPECT_TRUE(window.Entries()[1].Signed);
}

TEST_F(SignDialogTest, ListButtonsFollowTheList)
{
    TfmSign window;
    auto enabled = [&] {
        return std::vector<bool> {window.Get<ui::TButton>("bbDelete").Enabled,
                                  window.Get<ui::TButton>("bbClear").Enabled,
                                  window.Get<ui::TButton>("bbSign").Enabled};
    };
    EXPECT_EQ(enabled(), std::vector<bool>(3, false));
    for (const char* name : {"a", "b", "c"})
        window.AddFile(Data(name, name).string());
    // Data rewrites b. Adding the same path again gives a fourth entry, now with a .sig beside it,
    // which shows the list keeps a path added twice.
    test::WriteText(Data("b", "b").string() + ".sig", "x");
    window.AddFile(folder.Path() / "files" / "b");
    EXPECT_EQ(enabled(), std::vector<bool>(3, true));
    EXPECT_FALSE(window.Entries()[0].Signed);
    EXPECT_TRUE(window.Entries()[3].Signed);
    EXPECT_EQ(window.EntryHint(0), (folder.Path() / "files" / "a").string());

    // Rows 0 and 2 (a and c) are selected and deleted. The two entries for b remain, so entry 0 is
    // b.
    window.Get<ui::TGrid>("lbFiles").SetValueText("0,2");
    window.DeleteSelected();
    ASSERT_EQ(window.Entries().size(), 2u);
    EXPECT_EQ(fs::path(window.Entries()[0].Path).filename(), "b");

    // bbClear asks first. No keeps the list; Yes empties it, and all three buttons are disabled
    // again.
    ui->Answer(ui::TMsgAnswer::maNo);
    window.Get<ui::TButton>("bbClear").Click();
    EXPECT_EQ(window.Entries().size(), 2u);
    ui->Answer(ui::TMsgAnswer::maYes);
    window.Get<ui::TButton>("bbClear").Click();
    EXPECT_TRUE(window.Entries().empty());
    EXPECT_EQ(enabled(), std::vector<bool>(3, false));
}

} // namespace
