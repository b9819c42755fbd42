/*
 * Pieces the commands share: the error message box, the --app and --project options most commands
 * declare, and the help text built from a command's syntax.
 */
#include "Commands.h"

#include "platform/os/Text.h"
#include "platform/ui/UiServices.h"

#include <algorithm>
#include <filesystem>

namespace vardel::app {

int ShowError(const std::string& text)
{
    ui::Ui().MessageBox(0, text, "Ошибка", ui::TMsgButtons::mbOK);
    return 1;
}

TOption AppOption() { return {"app", "DIR", "папка приложения (vardel setup-app)", TValueKind::vkText, true}; }

TOption ProjectOption()
{
    return {"project", "DIR", "папка проекта технического плана", TValueKind::vkText, true};
}

std::string UsageText(const TCommand& command)
{
    std::string line = "Использование: vardel " + command.Name;
    std::vector<std::pair<std::string, std::string>> rows;   // "--name VALUE" or "NAME", its help
    for (const TOption& option : command.Syntax.Options) {
        const std::string shown = "--" + option.Name + (option.Value.empty() ? "" : " " + option.Value);
        // Required options show bare, optional ones in brackets: "--app DIR [--pdf]".
        line += option.Required ? " " + shown : " [" + shown + "]";
        rows.emplace_back(shown, option.Help);
    }
    const TArguments& arguments = command.Syntax.Arguments;
    if (!arguments.Name.empty()) {
        const std::string many = arguments.Most > 1 ? "..." : "";
        line += arguments.Least > 0 ? " " + arguments.Name + many : " [" + arguments.Name + many + "]";
        rows.emplace_back(arguments.Name, arguments.Help);
    }
    std::size_t width = 0;
    // CharCount counts characters, not bytes, so Cyrillic names line up; with rows "--app DIR" (9)
    // and "FILE" (4) the width is 9 and FILE gets 7 spaces of padding.
    for (const auto& row : rows) width = std::max(width, os::CharCount(row.first));
    std::string text = line + "\n";
    for (const auto& [shown, help] : rows) {
        const std::string pad(width + 2 - os::CharCount(shown), ' ');
        // a help of several lines goes on under its first line
        std::string body;
        // Each continuation is indented 2 + width + 2 columns, the column where the first help
        // line starts.
        for (const char c : help) body += c == '\n' ? "\n  " + std::string(width + 2, ' ') : std::string(1, c);
        text += "  " + shown + pad + body + "\n";
    }
    // Notes get a closing newline only when they lack one.
    return text + command.Notes + (command.Notes.empty() || command.Notes.back() == '\n' ? "" : "\n");
}

} // namespace vardel::app
