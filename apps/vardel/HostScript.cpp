/*
 * Scripts a command's windows from its command line. TakeScript walks the arguments once, in
 * order. Each --set, --click, --answer or --file option, written as "--name value" or
 * "--name=value", is taken out and passed on to the headless interface at once, so the interface
 * receives the actions in the order they were typed. Every other argument is returned unchanged
 * and in its place, for the command's own parser.
 */
#include "HostScript.h"

#include "CommandLine.h"

#include "platform/os/Text.h"
#include "platform/ui/HeadlessUi.h"

namespace vardel::app {

namespace {

// Case is folded first, so "Yes", "ДА" and "Cancel" are all accepted; "ok" has only its English
// spelling.
ui::TMsgAnswer ParseAnswer(const std::string& text)
{
    const std::string folded = os::FoldCase(text);
    if (folded == "yes" || folded == "да") return ui::TMsgAnswer::maYes;
    if (folded == "no" || folded == "нет") return ui::TMsgAnswer::maNo;
    if (folded == "ok") return ui::TMsgAnswer::maOK;
    if (folded == "cancel" || folded == "отмена") return ui::TMsgAnswer::maCancel;
    throw TUsageError {"--answer принимает yes, no, ok или cancel: " + text};
}

} // namespace

std::vector<std::string> TakeScript(const std::vector<std::string>& args, ui::THeadlessUi& ui)
{
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Only an argument that starts with "--" is split, and only at its first '=': "--set=a=b"
        // gives the name "--set" and the value "a=b", which --set then splits again into "a" and
        // "b".
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }
        // Arguments that are not script options are kept exactly as given, including any "=value"
        // part, so the command's parser still sees them whole.
        if (name != "--set" && name != "--click" && name != "--answer" && name != "--file") {
            rest.push_back(args[i]);
            continue;
        }
        if (!inlineValue) {
            // The next argument is taken as the value even when it begins with "--"; only the end
            // of the list is an error.
            if (i + 1 >= args.size()) throw TUsageError {"не задано значение параметра " + name};
            value = args[++i];
        }
        if (name == "--set") {
            const auto equals = value.find('=');
            // A name is required, but the value may be empty: "a=" sets control a to "".
            if (equals == std::string::npos || equals == 0)
                throw TUsageError {"--set ожидает ИМЯ=ЗНАЧЕНИЕ: " + value};
            ui.Set(value.substr(0, equals), value.substr(equals + 1));
        } else if (name == "--click") {
            ui.Click(value);
        } else if (name == "--answer") {
            ui.Answer(ParseAnswer(value));
        } else {
            // An empty path becomes nullopt, which cancels the next file or folder dialog instead
            // of choosing a file.
            ui.AnswerFile(value.empty() ? std::nullopt : std::optional<std::string>(value));
        }
    }
    return rest;
}

const char* ScriptHelp()
{
    return "Управление окнами (в порядке следования):\n"
           "  --set ИМЯ=ЗНАЧЕНИЕ  задать значение элемента окна (окно.элемент - элемент окна окно)\n"
           "  --click ИМЯ         нажать элемент окна\n"
           "  --answer ОТВЕТ      ответ на следующий вопрос: yes, no, ok, cancel\n"
           "  --file ПУТЬ         ответ на следующий выбор файла или папки (\"\" - отказ)\n";
}

} // namespace vardel::app
