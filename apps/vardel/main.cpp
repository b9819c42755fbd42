// vardel: the host program. Each command calls one export of libvardel.so the way the GIS host
// does; message boxes are printed to standard error.
#include "Commands.h"
#include "HostScript.h"

#include "platform/os/Process.h"
#include "platform/os/Error.h"
#include "platform/ui/Form.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/ui/Layout.h"
#ifdef VARDEL_WITH_QT
#include "platform/ui/QtUi.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <unistd.h>
#include <memory>

namespace vardel::app {

namespace {

// Prints message boxes and progress to standard error and remembers whether an error was shown. With
// pictures asked for, every window the script opens is also drawn (offscreen Qt) and saved as a PNG
// as the script leaves it: the first under the given name, the next ones numbered ("окно-2.png").
class THostUi : public ui::THeadlessUi {
public:
    THostUi() : THeadlessUi(true) {}
    ui::TMsgAnswer MessageBox(ui::TWindowHandle owner, const std::string& text, const std::string& caption,
                              ui::TMsgButtons buttons) override
    {
        if (caption == "Ошибка") ErrorShown = true;
        return THeadlessUi::MessageBox(owner, text, caption, buttons);
    }
    bool ErrorShown = false;

#ifdef VARDEL_WITH_QT
    void TakePictures(const std::string& file)
    {
        pictures_ = std::make_unique<ui::TQtUi>();
        file_ = std::filesystem::absolute(file);
        std::error_code ignored;   // a folder that cannot be made is reported with the first picture
        std::filesystem::create_directories(file_.parent_path(), ignored);
    }

protected:
    void WindowShown(ui::TForm& form) override
    {
        if (!pictures_ || !form.IsOpen()) return;
        // what is wrong with the window's layout as it opens goes with its picture
        for (const auto& problem : ui::LayoutProblems(form)) std::fprintf(stderr, "Раскладка: %s\n", problem.c_str());
        pictures_->ShowMirror(form);
        const std::string name = ++count_ == 1 ? file_.string()
                                              : (file_.parent_path() / (file_.stem().string() + "-" +
                                                                        std::to_string(count_) + file_.extension().string()))
                                                    .string();
        files_.emplace_back(&form, name);
        Save(form);
    }
    void ActionDone(ui::TForm& form) override
    {
        if (pictures_ && form.IsOpen()) Save(form);
    }
    void WindowClosing(ui::TForm& form) override
    {
        if (pictures_) pictures_->CloseMirror(form);
    }
    // With pictures the script's actions go to the window's widgets, as a user's would.
    void Act(ui::TControl& control, const TAction& action) override
    {
        using TKind = TAction::TKind;
        using TWidget = ui::TQtUi::TWidgetAction;
        const TWidget widget = action.Kind == TKind::akClick      ? TWidget::waClick
                               : action.Kind == TKind::akDblClick ? TWidget::waDblClick
                                                                  : TWidget::waSet;
        if (!pictures_ || !pictures_->Drive(control, widget, action.Value)) THeadlessUi::Act(control, action);
    }

private:
    // The picture of `form` as it is now, under its file name.
    void Save(ui::TForm& form)
    {
        pictures_->ShowMirror(form);
        for (const auto& [shown, name] : files_)
            if (shown == &form && !pictures_->SavePicture(form, name))
                throw TError("Снимок окна \"" + form.Caption + "\" не записан в файл \"" + name + "\".");
    }

    std::unique_ptr<ui::TQtUi> pictures_;
    std::filesystem::path file_;
    int count_ = 0;
    std::vector<std::pair<const ui::TForm*, std::string>> files_;
#endif
};

#ifdef VARDEL_WITH_QT
// The windows on the screen, message boxes included; remembers whether an error was shown.
class THostQtUi : public ui::TQtUi {
public:
    ui::TMsgAnswer MessageBox(ui::TWindowHandle owner, const std::string& text, const std::string& caption,
                              ui::TMsgButtons buttons) override
    {
        if (caption == "Ошибка") ErrorShown = true;
        return TQtUi::MessageBox(owner, text, caption, buttons);
    }
    bool ErrorShown = false;
};
#endif

// How a command's windows are shown: "--ui headless|qt" and "--screenshot FILE", taken out of the
// arguments.
struct TShowing {
    std::string Ui;
    std::string Screenshot;
};

TShowing TakeShowing(std::vector<std::string>& args)
{
    TShowing showing;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string* target = args[i] == "--ui" ? &showing.Ui : args[i] == "--screenshot" ? &showing.Screenshot : nullptr;
        if (!target) {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) throw TUsageError {args[i] + ": не задано значение"};
        *target = args[++i];
    }
    if (!showing.Ui.empty() && showing.Ui != "headless" && showing.Ui != "qt")
        throw TUsageError {"--ui: headless или qt, а не \"" + showing.Ui + "\""};
    args = std::move(rest);
    return showing;
}

const char* kShowingHelp = "  --ui headless|qt    окна без экрана (по сценарию) или на экране; по умолчанию на экране,\n"
                           "                      если он есть и сценарий не задан\n"
                           "  --screenshot FILE   снимки окон в PNG (FILE, FILE-2, ...) по ходу сценария\n";

const char* kPictureHelp = "  --screenshot FILE   снимки окон в PNG (FILE, FILE-2, ...) по ходу команды\n";

void PrintHelp()
{
    std::printf("Использование: vardel КОМАНДА [ПАРАМЕТРЫ]\n\nКоманды:\n");
    for (const auto& command : Commands()) std::printf("  %-12s %s\n", command.Name.c_str(), command.Summary.c_str());
    std::printf("\nvardel КОМАНДА --help описывает команду.\n");
}

void PrintUsage(const TCommand& command, std::FILE* out)
{
    std::fprintf(out, "%s", UsageText(command).c_str());
    if (command.Windowed) std::fprintf(out, "%s%s", ScriptHelp(), kShowingHelp);
    else if (command.Pictured) std::fprintf(out, "%s", kPictureHelp);
}

} // namespace

const std::vector<TCommand>& Commands()
{
    static const std::vector<TCommand> commands = [] {
        std::vector<TCommand> all;
        AddFileCommands(all);
        AddDataCommands(all);
        AddMapCommands(all);
        AddSignCommands(all);
        AddProjectCommands(all);
        AddImportCommands(all);
        AddDrawingCommands(all);
        AddInfoCommands(all);
        AddObjectCommands(all);
        AddContourCommands(all);
        AddDocumentCommands(all);
#ifdef VARDEL_WITH_QT
        AddGuiCommands(all);
#endif
        return all;
    }();
    return commands;
}

int Main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    const std::string name = argv[1];
    const TCommand* command = nullptr;
    for (const auto& candidate : Commands())
        if (candidate.Name == name) command = &candidate;
    if (!command) {
        std::fprintf(stderr, "vardel: неизвестная команда \"%s\"\n", name.c_str());
        PrintHelp();
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& arg : args)
        if (arg == "--help") {
            PrintUsage(*command, stdout);
            return 0;
        }

    auto messages = std::make_shared<THostUi>();
    ui::SetUi(messages);
    try {
        const TShowing showing = command->Windowed || command->Pictured ? TakeShowing(args) : TShowing {};
        if (!command->Windowed && !showing.Ui.empty())
            throw TUsageError {"окна команды выполняются по ее собственному сценарию: --ui не задается"};
        const auto rest = command->Windowed ? TakeScript(args, *messages) : args;
        const bool scripted = rest.size() != args.size();
#ifdef VARDEL_WITH_QT
        const bool onScreen = showing.Ui == "qt" || (showing.Ui.empty() && showing.Screenshot.empty() && !scripted &&
                                                    command->Windowed && os::DisplayAvailable());
        if (onScreen) {
            if (scripted || !showing.Screenshot.empty())
                throw TUsageError {"--ui qt не сочетается со сценарием и снимками: они выполняются без экрана"};
            auto screen = std::make_shared<THostQtUi>();
            ui::SetUi(screen);
            const int status = command->Run(TCommandLine(rest, command->Syntax));
            return status == 0 && screen->ErrorShown ? 1 : status;
        }
        std::string pictures = showing.Screenshot;
        // VARDEL_SCREENSHOTS=DIR: every scripted run draws its windows there ("<command>-<process>.png")
        if (const char* folder = std::getenv("VARDEL_SCREENSHOTS");
            pictures.empty() && folder && *folder && (scripted || command->Pictured))
            pictures = (std::filesystem::path(folder) / (name + "-" + std::to_string(getpid()) + ".png")).string();
        if (!pictures.empty()) messages->TakePictures(pictures);
#else
        if (showing.Ui == "qt" || !showing.Screenshot.empty())
            throw TUsageError {"окна на экране и снимки окон недоступны: программа собрана без Qt"};
        (void)scripted;
#endif
        const int status = command->Run(TCommandLine(rest, command->Syntax));
        return status == 0 && messages->ErrorShown ? 1 : status;
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "vardel %s: %s\n", name.c_str(), e.Message.c_str());
        PrintUsage(*command, stderr);
        return 2;
    } catch (const TError& e) {
        return ShowError(e.what());
    } catch (const std::exception& e) {
        // A failure no layer put into the system's words (a file system call refused, memory ran out):
        // still shown as an error of the command rather than ending the program.
        return ShowError("Команда \"" + name + "\" не выполнена: " + e.what());
    }
}

} // namespace vardel::app

int main(int argc, char** argv) { return vardel::app::Main(argc, argv); }
