/*
 * Checks that TakeScript takes the scripted-window options out of a command line and hands back
 * the rest, and that a form shown afterwards on the headless UI gets those answers in the order
 * they were given; each malformed option throws TUsageError.
 */
#include "CommandLine.h"
#include "HostScript.h"

#include "platform/ui/Form.h"
#include "platform/ui/HeadlessUi.h"

#include <gtest/gtest.h>

using namespace vardel;

TEST(HostScript, WindowOptionsBecomeTheScriptInOrder)
{
    auto ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope(ui);
    // Options come both as "--x value" and as "--x=value"; the empty --file stands for a file
    // dialog that returns no file.
    const auto rest = app::TakeScript({"--app", "/app/", "--set", "edName=Иванов = И.", "--answer=yes", "--click",
                                       "bbOk", "--file", "", "--file=/data/a.xml", "FILE"},
                                      *ui);
    EXPECT_EQ(rest, (std::vector<std::string> {"--app", "/app/", "FILE"}));

    ui::TForm form("fmTest", "Тест");
    auto& name = form.Add<ui::TEdit>("edName");
    form.Add<ui::TButton>("bbOk", "OK", ui::TModalResult::mrOK).OnClick = [] {
        // The click runs after --set has filled the edit, so the queued answers reach the dialogs
        // it opens: yes to the box, then no file, then the path.
        EXPECT_EQ(ui::Ui().MessageBox(0, "?", "Предупреждение", ui::TMsgButtons::mbYesNo), ui::TMsgAnswer::maYes);
        EXPECT_EQ(ui::Ui().OpenFile(0, {}), std::nullopt);
        EXPECT_EQ(ui::Ui().OpenFile(0, {}), "/data/a.xml");
    };
    EXPECT_EQ(form.ShowModal(), ui::TModalResult::mrOK);
    // Only the first '=' of "edName=Иванов = И." splits the name from the value, so the value
    // keeps " = ".
    EXPECT_EQ(name.Text(), "Иванов = И.");
}

TEST(HostScript, MalformedOptionsAreUsageErrors)
{
    ui::THeadlessUi ui;
    // Cases: a --set with no '=', one with an empty name, an answer other than yes or no, and a
    // --click with nothing after it.
    for (const auto& args : std::vector<std::vector<std::string>> {
             {"--set", "novalue"}, {"--set", "=x"}, {"--answer", "maybe"}, {"--click"}})
        EXPECT_THROW(app::TakeScript(args, ui), app::TUsageError) << args[0];
}
