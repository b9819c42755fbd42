/*
 * Tests for forms driven without a screen: actions queued on THeadlessUi before ShowModal are
 * played against whichever window is open, and questions, file dialogs and input queries take
 * queued answers. Every shown caption, message and dialog is recorded for the checks. The fixture
 * installs the headless UI through TScopedUi for each test, so calls through Ui() reach it. An
 * action names a control alone, as "form.control", or with a ":double" suffix for a double click.
 */
#include "platform/os/Error.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/ui/StdControls.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vardel;
using namespace vardel::ui;

namespace {

class HeadlessTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so ui must stay above scope, which is built
    // from it.
    std::shared_ptr<THeadlessUi> ui = std::make_shared<THeadlessUi>();
    TScopedUi scope {ui};
};

// A dialog with an edit, an OK button, a button that asks a question and one that opens a nested
// dialog.
class TDialog : public TForm {
public:
    // Every TDialog has the caption "Диалог" whatever its name, so error texts name "Диалог" while
    // qualified actions use the name ("fmMain", "fmNested").
    explicit TDialog(std::string name) : TForm(std::move(name), "Диалог")
    {
        Add<TEdit>("edName");
        // The mrOK result makes a click on this button close the modal window with that result.
        Add<TButton>("bbOk", "OK", TModalResult::mrOK);
        Add<TButton>("bbAsk", "Спросить").OnClick = [this] {
            // The answer is kept in order, and the message's owner is checked against Handle()
            // later.
            Answers.push_back(Ui().MessageBox(Handle(), "Удалить?", "Предупреждение", TMsgButtons::mbYesNo));
        };
        // The test expects the error to be shown under the caption "Ошибка" and the window to go
        // on.
        Add<TButton>("bbFail", "Сбой").OnClick = [] { throw TError("Нет файла"); };
        Add<TButton>("bbNested", "Вложенный").OnClick = [this] {
            // The nested dialog's ShowModal takes the script actions that follow, until one of
            // them closes it.
            TDialog nested("fmNested");
            NestedResult = nested.ShowModal();
            NestedName = nested.Get<TEdit>("edName").Text();
        };
    }
    std::vector<TMsgAnswer> Answers;
    // Starts at mrNone, so a nested dialog that never ran is told apart from one that closed.
    TModalResult NestedResult = TModalResult::mrNone;
    std::string NestedName;
};

} // namespace

TEST_F(HeadlessTest, ScriptDrivesTheModalWindowUntilItCloses)
{
    TDialog form("fmMain");
    ui->Set("edName", "Иванов");
    ui->Click("bbOk");
    // Queued after the closing click, so it stays pending: hence PendingActions() == 1.
    ui->Set("edName", "not for this window");
    EXPECT_EQ(form.ShowModal(), TModalResult::mrOK);
    EXPECT_EQ(form.Get<TEdit>("edName").Text(), "Иванов");
    EXPECT_EQ(ui->PendingActions(), 1u);
    EXPECT_EQ(ui->Shown, std::vector<std::string> {"Диалог"});
}

// With no actions queued the window closes as by its close button: OnCloseQuery runs once, its
// refusal is overridden, and the result is mrCancel.
TEST_F(HeadlessTest, ScriptRunningOutClosesAsTheCloseButtonDoes)
{
    TDialog form("fmMain");
    int queries = 0;
    form.OnCloseQuery = [&](bool& canClose) {
        ++queries;
        canClose = false;   // refuses: closed all the same, a script cannot hang
    };
    EXPECT_EQ(form.ShowModal(), TModalResult::mrCancel);
    EXPECT_FALSE(form.IsOpen());
    EXPECT_EQ(queries, 1);
}

// Unqualified actions go to the nested window while it is open; "fmMain.edName" reaches the outer
// one after bbOk closes the nested window, and the script then runs out, giving mrCancel.
TEST_F(HeadlessTest, NestedWindowTakesTheActionsThatFollow)
{
    TDialog form("fmMain");
    ui->Click("bbNested");
    ui->Set("edName", "внутри");
    ui->Click("bbOk");   // closes the nested window
    ui->Set("fmMain.edName", "снаружи");
    EXPECT_EQ(form.ShowModal(), TModalResult::mrCancel);
    EXPECT_EQ(form.NestedResult, TModalResult::mrOK);
    EXPECT_EQ(form.NestedName, "внутри");
    EXPECT_EQ(form.Get<TEdit>("edName").Text(), "снаружи");
}

// The first answer maOK is skipped as not offered by mbYesNo, so maYes answers the first question;
// with no answers left the second gets maNo.
TEST_F(HeadlessTest, QuestionsTakeScriptedAnswersThenTheSafeOne)
{
    TDialog form("fmMain");
    ui->Answer(TMsgAnswer::maOK);    // not offered by a yes/no question: skipped
    ui->Answer(TMsgAnswer::maYes);
    ui->Click("bbAsk");
    ui->Click("bbAsk");
    form.ShowModal();
    EXPECT_EQ(form.Answers, (std::vector<TMsgAnswer> {TMsgAnswer::maYes, TMsgAnswer::maNo}));
    ASSERT_EQ(ui->Messages.size(), 2u);
    EXPECT_EQ(ui->Messages[0].Owner, form.Handle());
    EXPECT_EQ(ui->Messages[0].Caption, "Предупреждение");
}

TEST_F(HeadlessTest, HandlerErrorsAreShownAndTheWindowGoesOn)
{
    TDialog form("fmMain");
    ui->Click("bbFail");
    ui->Set("edName", "после сбоя");
    form.ShowModal();
    ASSERT_EQ(ui->Messages.size(), 1u);
    EXPECT_EQ(ui->Messages[0].Text, "Нет файла");
    EXPECT_EQ(ui->Messages[0].Caption, "Ошибка");
    EXPECT_EQ(form.Get<TEdit>("edName").Text(), "после сбоя");
}

// Each of the three script faults makes ShowModal fail with a message that names the caption and
// the action.
TEST_F(HeadlessTest, ScriptErrorsStopTheRun)
{
    TDialog form("fmMain");
    ui->Click("bbMissing");
    EXPECT_ERROR(form.ShowModal(), "В окне \"Диалог\" нет элемента \"bbMissing\".");

    TDialog other("fmOther");
    other.Get<TButton>("bbOk").Enabled = false;
    ui->Click("bbOk");
    EXPECT_ERROR(other.ShowModal(), "Элемент \"bbOk\" окна \"Диалог\" недоступен.");

    TDialog third("fmThird");
    ui->Click("fmNowhere.bbOk");
    EXPECT_ERROR(third.ShowModal(), "Окно для действия \"fmNowhere.bbOk\" не открыто.");
}

TEST_F(HeadlessTest, ADoubleClickIsScriptedAsAClickOnTheGridWithItsMark)
{
    // A grid source with three rows whose current row the Set actions move.
    struct TRows : IGridSource {
        int RowCount() const override { return 3; }
        int CurrentRow() const override { return current; }
        void MoveTo(int row) override { current = row; }
        std::string Cell(int, std::string_view) const override { return {}; }
        int current = 0;
    } rows;
    TDialog form("fmMain");
    auto& grid = form.Add<TGrid>("grRows");
    grid.Bind(&rows);
    std::vector<std::string> events;
    grid.OnClick = [&] { events.push_back("click " + std::to_string(rows.current)); };
    grid.OnDblClick = [&] { events.push_back("double " + std::to_string(rows.current)); };
    // Set "2" moves to row 2 before the click; both ":double" and DblClick raise OnDblClick, and
    // the later Set "1" gives "double 1".
    ui->Set("grRows", "2");
    ui->Click("grRows");
    ui->Click("fmMain.grRows:double");
    ui->Set("grRows", "1");
    ui->DblClick("grRows");
    ui->Click("bbOk");
    EXPECT_EQ(form.ShowModal(), TModalResult::mrOK);
    EXPECT_EQ(events, (std::vector<std::string> {"click 2", "double 2", "double 1"}));

    TDialog other("fmOther");
    // A button takes no double click, so the script is refused.
    ui->Click("bbOk:double");
    EXPECT_ERROR(other.ShowModal(), "Элемент \"bbOk\" окна \"Диалог\" не принимает двойной щелчок.");
}

TEST_F(HeadlessTest, FileDialogsTakeScriptedPaths)
{
    ui->AnswerFile("/data/kpt.xml");
    EXPECT_EQ(Ui().OpenFile(0, {"Открыть", "XML|*.xml", "", "", "xml", false}), "/data/kpt.xml");
    // With no answer queued the folder dialog returns nullopt but is still recorded, so Dialogs
    // holds two entries.
    EXPECT_EQ(Ui().ChooseFolder(0, "Папка пакета", "/tmp"), std::nullopt);
    ASSERT_EQ(ui->Dialogs.size(), 2u);
    EXPECT_EQ(ui->Dialogs[1].Kind, "folder");
    Ui().SetClipboardText("21:02:010106:15");
    EXPECT_EQ(Ui().ClipboardText(), "21:02:010106:15");
}

TEST_F(HeadlessTest, AnOpenDialogForSeveralFilesAnswersTheirPaths)
{
    // The answer is split at line ends, dropping the "\r" and the empty last line; the nullopt
    // answer then makes the second call return an empty list.
    ui->AnswerFile("/data/План 1.pdf\n/data/Акт.pdf\r\n\n");
    ui->AnswerFile(std::nullopt);
    EXPECT_EQ(OpenFiles(0, {"Добавить", "Все|*.*", "", "", "", false}),
              (std::vector<std::string> {"/data/План 1.pdf", "/data/Акт.pdf"}));
    EXPECT_TRUE(OpenFiles(0, {"Добавить", "Все|*.*", "", "", "", false}).empty());
    EXPECT_EQ(ui->Dialogs.size(), 2u);
}

// A masked query's answer is recorded as "***"; the third query has no answer left and records
// nullopt.
TEST_F(HeadlessTest, InputQueriesTakeScriptedTextsAndNeverRecordMaskedOnes)
{
    ui->AnswerText("Иванов");
    ui->AnswerText("секрет");
    EXPECT_EQ(Ui().InputQuery(0, "Исполнитель", "Фамилия:", false), "Иванов");
    EXPECT_EQ(Ui().InputQuery(0, "Пароль", "Пароль к файлу:", true), "секрет");
    EXPECT_EQ(Ui().InputQuery(0, "Пароль", "Пароль к файлу:", true), std::nullopt);
    ASSERT_EQ(ui->Dialogs.size(), 3u);
    EXPECT_EQ(ui->Dialogs[0].Answer, "Иванов");
    EXPECT_EQ(ui->Dialogs[1].Kind, "input");
    EXPECT_EQ(ui->Dialogs[1].Answer, "***");
    EXPECT_EQ(ui->Dialogs[2].Answer, std::nullopt);
}

// The timer fires once after OnShow and disables itself; inside it, ProcessMessages plays
// "fmStatus.bbCancel" on the modeless window, so the loop stops after one step.
TEST_F(HeadlessTest, TimersFireOnceAfterShowAndModelessWindowsTakeTheirActions)
{
    TForm modal("fmUpdate", "Обновление");
    auto& timer = modal.Add<TTimer>("tmStart", 100);
    timer.Enabled = true;
    std::vector<std::string> events;
    modal.OnShow = [&] { events.push_back("show"); };
    timer.OnTimer = [&] {
        events.push_back("timer");
        timer.Enabled = false;
        // Work started by the timer reports to a modeless window, whose button the script clicks.
        TForm status("fmStatus", "Процесс");
        bool cancelled = false;
        status.Add<TButton>("bbCancel", "Отмена").OnClick = [&] { cancelled = true; };
        status.Show();
        EXPECT_EQ(ui->Modeless().size(), 1u);
        for (int step = 0; step < 3 && !cancelled; ++step) {
            events.push_back("step");
            Ui().ProcessMessages();
        }
        status.Close();
    };
    ui->Click("fmStatus.bbCancel");
    modal.ShowModal();
    EXPECT_EQ(events, (std::vector<std::string> {"show", "timer", "step"}));
    EXPECT_TRUE(ui->Modeless().empty());
}

// Activation trace: Show gives "+tool"; the nested modal opened by the script takes it ("-tool")
// and gives it back ("+tool"); Activate(0x77), a handle of no form here, gives "-tool"; repeating
// it gives nothing; activating the tool gives "+tool"; Close adds no event.
TEST_F(HeadlessTest, ActivationMovesBetweenTheModulesWindowsAndTheHosts)
{
    TDialog tool("fmTool");
    std::vector<std::string> events;
    tool.OnActivate = [&] { events.push_back("+tool"); };
    tool.OnDeactivate = [&] { events.push_back("-tool"); };
    tool.Show();
    EXPECT_TRUE(tool.IsActive());

    // a modal window opened from the tool takes the activation and gives it back when it closes
    ui->Click("fmTool.bbNested");
    ui->Click("fmNested.bbOk");
    ui->ProcessMessages();
    EXPECT_EQ(tool.NestedResult, TModalResult::mrOK);
    EXPECT_TRUE(tool.IsActive());

    ui->Activate(0x77);   // the host's window
    EXPECT_FALSE(tool.IsActive());
    EXPECT_EQ(ui->ActiveForm(), nullptr);
    ui->Activate(0x77);   // no change, no event
    ui->Activate(tool.Handle());
    tool.Close();         // closing is no deactivation
    EXPECT_EQ(events, (std::vector<std::string> {"+tool", "-tool", "+tool", "-tool", "+tool"}));
    EXPECT_EQ(ui->ActiveForm(), nullptr);
}
