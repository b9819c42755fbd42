// vardel: the host program. Each command calls one export of libvardel.so the way the GIS host
// does; message boxes are printed to standard error.
#include "Commands.h"
#include "HostScript.h"

#include "platform/os/Error.h"
#include "platform/ui/HeadlessUi.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace vardel::app {

namespace {

// Prints message boxes and progress to standard error and remembers whether an error was shown.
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
};

void PrintHelp()
{
    std::printf("Использование: vardel КОМАНДА [ПАРАМЕТРЫ]\n\nКоманды:\n");
    for (const auto& command : Commands()) std::printf("  %-12s %s\n", command.Name.c_str(), command.Summary.c_str());
    std::printf("\nvardel КОМАНДА --help описывает команду.\n");
}

void PrintUsage(const TCommand& command, std::FILE* out)
{
    std::fprintf(out, "%s", UsageText(command).c_str());
    if (command.Windowed) std::fprintf(out, "%s", ScriptHelp());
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
        const auto rest = command->Windowed ? TakeScript(args, *messages) : args;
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
