// Commands that call the logging and file exports, the way a host program would.
#include "Commands.h"

#include "host/vardel_exports.h"
#include "platform/os/Encoding.h"

#include <cstdio>

namespace vardel::app {

namespace {

std::string Ansi(const std::string& utf8) { return os::ToAnsi(utf8); }

const std::string& Only(const TCommandLine& line, size_t count, size_t index)
{
    if (line.Positional().size() != count) throw TUsageError {"неверное число аргументов"};
    return line.Positional()[index];
}

int Log(const TCommandLine& line, bool create)
{
    const std::string folder = Ansi(line.Get("folder"));
    const std::string text = Ansi(Only(line, 1, 0));
    const int prog = line.GetInt("prog", 2);
    (create ? CreateLogEx : WriteLogEx)(folder.c_str(), prog, text.c_str());
    return 0;
}

} // namespace

void AddFileCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"log-create", "создать журнал и записать в него первую строку",
                        "--folder DIR [--prog N] TEXT\n"
                        "  --folder DIR  папка журнала\n"
                        "  --prog N      код программы (2: log_vardel.txt)",
                        {}, [](const TCommandLine& line) { return Log(line, true); }});
    commands.push_back({"log-write", "дописать строку в журнал",
                        "--folder DIR [--prog N] TEXT\n"
                        "  --folder DIR  папка журнала\n"
                        "  --prog N      код программы (2: log_vardel.txt)",
                        {}, [](const TCommandLine& line) { return Log(line, false); }});
    commands.push_back({"copy-file", "скопировать файл с заменой",
                        "[--log DIR] [--prog N] SOURCE DESTINATION\n"
                        "  --log DIR  папка журнала, в который записывается копирование",
                        {}, [](const TCommandLine& line) {
                            const std::string log = Ansi(line.Get("log"));
                            const std::string source = Ansi(Only(line, 2, 0));
                            const std::string destination = Ansi(Only(line, 2, 1));
                            return CopyFileEx(0, log.c_str(), line.GetInt("prog", 2), source.c_str(),
                                              destination.c_str()) ? 0 : 1;
                        }});
    commands.push_back({"make-dir", "создать папку (один уровень)", "FOLDER", {},
                        [](const TCommandLine& line) {
                            const std::string folder = Ansi(Only(line, 1, 0));
                            return MakeDir(folder.c_str()) ? 0 : 1;
                        }});
    commands.push_back({"temp-dir", "показать системную временную папку", "", {},
                        [](const TCommandLine& line) {
                            if (!line.Positional().empty()) throw TUsageError {"лишние аргументы"};
                            std::printf("%s\n", os::FromAnsi(GetWindowsTempDirEx()).c_str());
                            return 0;
                        }});
    commands.push_back({"str-width", "отношение ширины текста к высоте в шрифте 10 пт",
                        "[--font NAME] TEXT\n"
                        "  --font NAME  имя шрифта (по умолчанию Arial)",
                        {}, [](const TCommandLine& line) {
                            const std::string text = Ansi(Only(line, 1, 0));
                            const std::string font = Ansi(line.Get("font", "Arial"));
                            std::printf("%.6f\n", StrWidthK(text.c_str(), font.c_str()));
                            return 0;
                        }});
}

} // namespace vardel::app
