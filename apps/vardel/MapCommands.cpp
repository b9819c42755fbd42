// The map engine at the command line: statements and expressions against the project's tables.
#include "Commands.h"

#include "common/u_projectlock.h"
#include "platform/mapengine/Engine.h"
#include "platform/os/Error.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace vardel::app {

namespace {

// Printed lines of the map application go to standard output.
class TPrintToStdout : public mapengine::IMapInfoCallBack {
public:
    void Print(const std::string& text) override { std::printf("%s\n", text.c_str()); }
};

// Runs one line: "=expression" prints its value, anything else is a statement.
void RunLine(mapengine::TMapEngine& engine, const std::string& line)
{
    if (!line.empty() && line.front() == '=') {
        std::printf("%s\n", engine.Eval(line.substr(1)).c_str());
        return;
    }
    engine.Do(line);
}

int MapBasic(const TCommandLine& line)
{
    mapengine::TMapEngine engine;
    engine.SetCallBack(std::make_shared<TPrintToStdout>());
    // Statements may change the project's tables: the project is taken for this command alone.
    std::optional<TProjectLock> lock;
    if (line.Has("project")) {
        const std::filesystem::path folder = line.Get("project");
        if (!std::filesystem::is_directory(folder)) throw TUsageError {"папка проекта не найдена: " + folder.string()};
        lock.emplace(folder.string(), os::TLockMode::lmExclusive);
        engine.SetBaseFolder(folder);
    }
    auto run = [&engine](const std::string& text) {
        try {
            RunLine(engine, text);
            std::fflush(stdout);
            return true;
        } catch (const TError& e) {
            std::fflush(stdout);
            std::fprintf(stderr, "vardel mapbasic: %s\n  в строке: %s\n", e.what(), text.c_str());
            return false;
        }
    };
    if (!line.Positional().empty()) {
        for (const auto& text : line.Positional())
            if (!run(text)) return 1;
        return 0;
    }
    for (std::string text; std::getline(std::cin, text);) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        if (!run(text)) return 1;
    }
    return 0;
}

} // namespace

void AddMapCommands(std::vector<TCommand>& commands)
{
    commands.push_back(
        {"mapbasic", "выполнить команды и выражения встроенного картографического ядра",
         {{{"project", "DIR", "папка проекта: от нее отсчитываются относительные имена файлов"}},
          {"TEXT",
           "команда; текст, начинающийся с \"=\", вычисляется и печатается его значение.\n"
           "Без TEXT команды читаются со стандартного ввода, по одной в строке.",
           0, TArguments::kAny}},
         "Первая ошибка прекращает работу с кодом 1.", MapBasic});
}

} // namespace vardel::app
