// Commands that call the logging and file exports, the way a host program would.
#include "Commands.h"

#include "host/vardel_exports.h"
#include "platform/os/Encoding.h"

#include <cstdio>

namespace vardel::app {

namespace {

// The exports take narrow strings in the ANSI code page, so every text from the command line is
// converted before it is passed on.
std::string Ansi(const std::string& utf8) { return os::ToAnsi(utf8); }

// Creating and appending share one body and differ only in which export is called. The program
// code defaults to 2, and 0 is returned whatever the export does.
int Log(const TCommandLine& line, bool create)
{
    const std::string folder = Ansi(line.Get("folder"));
    const std::string text = Ansi(line.Positional()[0]);
    const int prog = line.GetInt("prog", 2);
    (create ? CreateLogEx : WriteLogEx)(folder.c_str(), prog, text.c_str());
    return 0;
}

// --prog N of the logging commands.
TOption ProgOption() { return {"prog", "N", "код программы (2: log_vardel.txt)", TValueKind::vkInteger}; }

} // namespace

void AddFileCommands(std::vector<TCommand>& commands)
{
    // Both logging commands share this syntax: --folder, --prog and exactly one positional TEXT,
    // since the last two numbers are the least and greatest argument counts.
    const TSyntax log {{{"folder", "DIR", "папка журнала", TValueKind::vkText, true}, ProgOption()},
                       {"TEXT", "строка журнала", 1, 1}};
    commands.push_back({"log-create", "создать журнал и записать в него первую строку", log, "",
                        [](const TCommandLine& line) { return Log(line, true); }});
    commands.push_back({"log-write", "дописать строку в журнал", log, "",
                        [](const TCommandLine& line) { return Log(line, false); }});
    commands.push_back({"copy-file", "скопировать файл с заменой",
                        {{{"log", "DIR", "папка журнала, в который записывается копирование"}, ProgOption()},
                         {"SOURCE DESTINATION", "что скопировать и куда", 2, 2}},
                        "", [](const TCommandLine& line) {
                            const std::string log = Ansi(line.Get("log"));
                            const std::string source = Ansi(line.Positional()[0]);
                            const std::string destination = Ansi(line.Positional()[1]);
                            // The copy uses the same default program code 2 for its log. The
                            // export's true or false result becomes exit code 0 or 1.
                            return CopyFileEx(0, log.c_str(), line.GetInt("prog", 2), source.c_str(),
                                              destination.c_str())
                                       ? 0
                                       : 1;
                        }});
    commands.push_back({"make-dir", "создать папку (один уровень)", {{}, {"FOLDER", "новая папка", 1, 1}}, "",
                        [](const TCommandLine& line) {
                            const std::string folder = Ansi(line.Positional()[0]);
                            return MakeDir(folder.c_str()) ? 0 : 1;
                        }});
    commands.push_back({"temp-dir", "показать системную временную папку", {}, "", [](const TCommandLine&) {
                            // The temporary folder arrives in ANSI and is converted back before
                            // printing.
                            std::printf("%s\n", os::FromAnsi(GetWindowsTempDirEx()).c_str());
                            return 0;
                        }});
    commands.push_back({"str-width", "отношение ширины текста к высоте в шрифте 10 пт",
                        {{{"font", "NAME", "имя шрифта (по умолчанию Arial)"}}, {"TEXT", "текст", 1, 1}}, "",
                        [](const TCommandLine& line) {
                            const std::string text = Ansi(line.Positional()[0]);
                            const std::string font = Ansi(line.Get("font", "Arial"));
                            // The width ratio is printed with six decimals, in the font given by
                            // --font or Arial by default.
                            std::printf("%.6f\n", StrWidthK(text.c_str(), font.c_str()));
                            return 0;
                        }});
}

} // namespace vardel::app
