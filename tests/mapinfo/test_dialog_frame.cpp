/*
 * Exercises the frame that runs a dialog window for a host. It covers scaling from the win_scale
 * setting, handing paths, owner and the engine wrapper to the window, reading configuration and
 * logging. It also covers showing errors raised in the window and tearing down whether the run
 * succeeds or fails. TfmSample stands in for a dialog: it has one control of each kind that saved
 * window state covers, plus a button that throws. Its static Freed flag records destruction after
 * the object is gone. The fixture builds a reference database holding only an empty settings
 * table, so each test adds just the settings it needs. Further tests cover folder case handling,
 * the window-state round trip through a table and the modeless slot.
 */
#include "mapinfo/DialogFrame.h"

#include "common/u_config.h"
#include "common/u_winstate.h"
#include "platform/db/Database.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/ui/ListControls.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

// A window of the test suite: options of the kinds the dialogs keep, and a button that fails.
class TfmSample : public TDialogWindow {
public:
    // Sizes are given unscaled; at a scale of 125 the tests expect the 400 wide window to become
    // 500 and the 200 wide panel 250.
    TfmSample() : TDialogWindow("fmSample", "Образец")
    {
        Bounds = {0, 0, 400, 200};
        FontSize = 8;
        auto& panel = Add<ui::TPanel>("pnOptions");
        panel.Bounds = {8, 8, 200, 80};
        panel.Add<ui::TCheckBox>("cbZip", "Архивировать");
        auto& kind = panel.Add<ui::TComboBox>("cbKind");
        kind.AddItem("JPEG");
        kind.AddItem("PNG");
        auto& sections = Add<ui::TCheckList>("clSections");
        for (const char* text : {"Общие сведения", "Чертёж", "Схема"}) sections.AddItem(text);
        // Item 1 is disabled so the state round trip can show that a stored bit for it does not
        // check it.
        sections.Items[1].Enabled = false;
        Add<ui::TRadioGroup>("rgMode", std::vector<std::string> {"Новый", "Изменение"});
        Add<ui::TButton>("bbOk", "OK", ui::TModalResult::mrOK);
        // Throws from inside the running window; the frame is expected to show the message rather
        // than let it escape.
        Add<ui::TButton>("bbFail", "Сбой").OnClick = [] { throw TError("Сбой кнопки"); };
        OnShow = [this] { Events.push_back("show"); };
    }
    // Freed is static because the frame destroys the window before RunDialogFrame returns, when no
    // instance is left to ask.
    ~TfmSample() override { Freed = true; }

    static inline bool Freed = false;
    std::vector<std::string> Events;
};

class DialogFrameTest : public ::testing::Test {
protected:
    // Each test gets a fresh reference database with an empty Настройки table. Freed and the
    // connection provider are reset because both outlive a single test.
    DialogFrameTest()
    {
        db::TDatabase::CreateFile(folder.Path() / kRefDatabase);
        db::TDatabase ref;
        ref.OpenFile(folder.Path() / kRefDatabase);
        ref.Execute("Create Table Настройки (ID COUNTER PRIMARY KEY, Параметр TEXT(50), Значение TEXT(255))");
        TfmSample::Freed = false;
        ResetConProvider();
    }

    // Opens its own connection for each call and binds key and value as parameters.
    void SetSetting(const std::string& key, const std::string& value)
    {
        db::TDatabase ref;
        ref.OpenFile(folder.Path() / kRefDatabase);
        ref.Execute("Insert Into Настройки (Параметр, Значение) Values (:Key, :Value)",
                    {{"Key", key}, {"Value", value}});
    }

    // Ends with a slash; the window is expected to report this exact text in AppPath.
    std::string App() const { return folder.Path().string() + "/"; }

    os::TTempFolder folder;
    std::shared_ptr<ui::THeadlessUi> ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope {ui};
};

} // namespace

// Only text that is a whole positive integer, allowing leading spaces, gives a scale; "12a", "0",
// "-50", empty text and letters all fall back to 100.
TEST(DialogFrame, WinScaleFromTheSetting)
{
    const std::pair<const char*, int> cases[] = {
        {"100", 100}, {"125", 125}, {"abc", 100}, {"", 100}, {" 90", 90}, {"12a", 100}, {"0", 100}, {"-50", 100},
    };
    for (const auto& [text, scale] : cases) EXPECT_EQ(WinScaleFrom(text), scale) << text;
}

TEST_F(DialogFrameTest, RunsTheWindowScaledAndTearsDown)
{
    // With win_scale 125 every size grows by a quarter: width 400 becomes 500, font 8 becomes 10
    // and the panel's 200 becomes 250.
    SetSetting("win_scale", "125");
    TfmSample* seen = nullptr;
    // Answers are queued before the run: cbZip is ticked, and OK closes the modal window with the
    // result that RunDialogFrame returns.
    ui->Set("cbZip", "1");
    ui->Click("bbOk");
    const auto result = RunDialogFrame(
        0x55, nullptr, App(), "/prj/", {}, [] { return std::make_unique<TfmSample>(); },
        [&](TDialogWindow& window) {
            seen = static_cast<TfmSample*>(&window);
            EXPECT_EQ(window.WinScale, 125);
            EXPECT_EQ(window.Bounds.Width, 500);
            EXPECT_EQ(window.FontSize, 10);
            EXPECT_EQ(window.Find("pnOptions")->Bounds.Width, 250);
            EXPECT_EQ(window.AppPath, App());
            EXPECT_EQ(window.PrjPath, "/prj/");
            EXPECT_EQ(window.Owner, 0x55u);
            ASSERT_TRUE(window.MI);
            EXPECT_TRUE(window.MI->IsSuccess);
            // Only win_scale is stored, so the export kind comes from the configuration's
            // fallback, JPEG.
            EXPECT_EQ(CfgText(window.CfgBase.export_kind), "JPEG");
            EXPECT_EQ(window.Get<ui::TCheckBox>("cbZip").Checked(), true);
            EXPECT_EQ(static_cast<TfmSample&>(window).Events, std::vector<std::string> {"show"});
        });
    EXPECT_EQ(result, ui::TModalResult::mrOK);
    EXPECT_TRUE(seen);
    // After return the window is destroyed and the owner 0x55 has been activated, and the default
    // steps have written a provider line to log_vardel.txt.
    EXPECT_TRUE(TfmSample::Freed);
    EXPECT_EQ(ui->Activated, std::vector<ui::TWindowHandle> {0x55});
    EXPECT_NE(test::ReadText(folder.Path() / "log_vardel.txt").find("CON_PROVIDER__ - "), std::string::npos);
}

TEST_F(DialogFrameTest, FailureTearsDownThenPropagates)
{
    // No reference database: reading the configuration fails.
    fs::remove(folder.Path() / kRefDatabase);
    // The configuration error escapes RunDialogFrame, but only after the window is freed and the
    // owner reactivated; nothing was shown.
    EXPECT_ERROR(RunDialogFrame(0x66, nullptr, App(), "", {}, [] { return std::make_unique<TfmSample>(); }),
                 "Справочники.mdb\" не найден.");
    EXPECT_TRUE(TfmSample::Freed);
    EXPECT_EQ(ui->Activated, std::vector<ui::TWindowHandle> {0x66});
    EXPECT_TRUE(ui->Shown.empty());
}

TEST_F(DialogFrameTest, ErrorsInsideTheWindowAreShownAndLogLinesFollowTheVariant)
{
    // The throwing button is clicked during the run. Its message is shown, and RunDialogFrame
    // returns normally.
    ui->Click("bbFail");
    TFrameSteps steps;
    // With ReadConfig off and this provider code and log variant, begin and end lines go to
    // log_quorel.txt in the ANSI code page, hence FromAnsi, and no log_vardel.txt is written.
    steps.ReadConfig = false;
    steps.ProviderCode = 16;
    steps.Log = TFrameLog {"ImportDialog", 16, false};
    RunDialogFrame(0, nullptr, App(), "", steps, [] { return std::make_unique<TfmSample>(); });
    ASSERT_EQ(ui->Messages.size(), 1u);
    EXPECT_EQ(ui->Messages[0].Text, "Сбой кнопки");
    const std::string log = os::FromAnsi(test::ReadText(folder.Path() / "log_quorel.txt"));
    const auto begin = log.find("] Начало ImportDialog\r\n");
    const auto end = log.find("] Конец ImportDialog\r\n");
    ASSERT_NE(begin, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(begin, end);
    EXPECT_FALSE(fs::exists(folder.Path() / "log_vardel.txt"));
}

TEST_F(DialogFrameTest, FoldersAreLowerCasedOnlyWhenThatNamesTheSameFolder)
{
    // A mixed-case folder is stored as given under either flag, and a lower-case folder is also
    // returned unchanged.
    fs::create_directory(folder.Path() / "Проект");
    const std::string mixed = (folder.Path() / "Проект").string();
    EXPECT_EQ(StoredFolder(mixed, true), mixed);   // case-sensitive: "проект" is another folder
    EXPECT_EQ(StoredFolder(mixed, false), mixed);
    fs::create_directory(folder.Path() / "lower");
    const std::string lower = (folder.Path() / "lower").string();
    EXPECT_EQ(StoredFolder(lower, true), lower);
}

TEST_F(DialogFrameTest, WindowStateRoundTripThroughATable)
{
    db::TDatabase::CreateFile(folder.Path() / kPrjDatabase);
    db::TDatabase prj;
    prj.OpenFile(folder.Path() / kPrjDatabase);
    // One column per control, named after it, plus an extra Прочее column that saving must leave
    // alone.
    prj.Execute("Create Table Окно_образец (ID COUNTER PRIMARY KEY, cbZip YESNO, cbKind SMALLINT, "
                "clSections INTEGER, rgMode SMALLINT, Прочее TEXT(20))");
    // One row exists beforehand; saving is expected to update it, so the count stays 1 and Прочее
    // keeps its value.
    prj.Execute("Insert Into Окно_образец (cbZip, cbKind, clSections, rgMode, Прочее) Values (0, 0, 0, 0, 'своё')");

    TfmSample first;
    first.Get<ui::TCheckBox>("cbZip").SetChecked(true);
    first.Get<ui::TComboBox>("cbKind").SetItemIndex(1);
    // Items 0 and 2 are kept as bits 0 and 2 of clSections. The Update below adds 2, which sets
    // bit 1 for the disabled item, and loading still yields "0,2".
    first.Get<ui::TCheckList>("clSections").SetValueText("0,2");
    first.Get<ui::TRadioGroup>("rgMode").SetItemIndex(1);
    SaveWindowState(first, "Окно_образец", prj);

    // Bit 1 stored for the disabled item must not check it.
    prj.Execute("Update Окно_образец Set clSections = clSections + 2");
    TfmSample second;
    LoadWindowState(second, "Окно_образец", prj);
    EXPECT_TRUE(second.Get<ui::TCheckBox>("cbZip").Checked());
    EXPECT_EQ(second.Get<ui::TComboBox>("cbKind").ItemIndex(), 1);
    EXPECT_EQ(second.Get<ui::TCheckList>("clSections").ValueText(), "0,2");
    EXPECT_EQ(second.Get<ui::TRadioGroup>("rgMode").ItemIndex(), 1);
    EXPECT_EQ(prj.Scalar("Select Прочее From Окно_образец").AsString(), "своё");
    EXPECT_EQ(prj.Scalar("Select Count(*) From Окно_образец").AsInteger(), 1);
    // A table name that is not a single name is refused with an error quoting it.
    EXPECT_ERROR(LoadWindowState(second, "Окно; Drop Table Окно_образец", prj),
                 "Недопустимое имя таблицы: \"Окно; Drop Table Окно_образец\".");
}

TEST_F(DialogFrameTest, ModelessWindowIsKeptFocusedAndRefreshed)
{
    // Two Show calls on the same slot make one window and refresh once. The window is scaled to
    // 125, registered as the only modeless window and activated by its own handle.
    TModelessSlot slot;
    int made = 0;
    int refreshed = 0;
    const auto create = [&] {
        ++made;
        return std::make_unique<TfmSample>();
    };
    const auto refresh = [&](TDialogWindow&) { ++refreshed; };
    slot.Show(0x10, nullptr, App(), 125, create, refresh);
    slot.Show(0x10, nullptr, App(), 125, create, refresh);
    ASSERT_TRUE(slot.Window());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(slot.Window()->Bounds.Width, 500);
    EXPECT_EQ(ui->Modeless().size(), 1u);
    EXPECT_EQ(ui->Activated, std::vector<ui::TWindowHandle> {slot.Window()->Handle()});

    slot.Window()->Close();   // the user closes it: the next call makes a new one
    // Scale 0 gives the new window a scale of 100. Closing the slot empties it and removes the
    // modeless registration.
    slot.Show(0x10, nullptr, App(), 0, create, refresh);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(slot.Window()->WinScale, 100);
    slot.Close();
    EXPECT_FALSE(slot.Window());
    EXPECT_TRUE(ui->Modeless().empty());
}

TEST_F(DialogFrameTest, ModelessWindowThatFailsLeavesNothingBehind)
{
    TModelessSlot slot;
    // OnShow throws, so the error is shown with owner 0x20, and neither the slot nor the UI keeps
    // the window.
    slot.Show(0x20, nullptr, App(), 100, []() -> std::unique_ptr<TDialogWindow> {
        auto window = std::make_unique<TfmSample>();
        window->OnShow = [] { throw TError("Нет окна карты"); };
        return window;
    }, {});
    EXPECT_FALSE(slot.Window());
    ASSERT_EQ(ui->Messages.size(), 1u);
    EXPECT_EQ(ui->Messages[0].Text, "Нет окна карты");
    EXPECT_EQ(ui->Messages[0].Owner, 0x20u);
    EXPECT_TRUE(ui->Modeless().empty());
}
