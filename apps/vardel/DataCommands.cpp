// Commands that lay down an application folder and fill its code lists from the published
// dictionary schemas.
#include "Commands.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "data/DictionaryImport.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/ui/UiServices.h"

#include <cstdio>
#include <filesystem>

namespace vardel::app {

namespace {

namespace fs = std::filesystem;

int SetupApp(const TCommandLine& line)
{
    if (line.Positional().size() != 1) throw TUsageError {"укажите одну папку приложения"};
    const fs::path dir = line.Positional()[0];
    const data::TAppSetup setup = data::SetupAppFolder(dir);
    for (const fs::path& made : setup.Made) std::printf("%s\n", made.string().c_str());
    if (setup.ReferenceKept)
        std::fprintf(stderr,
                     "База справочников \"%s\" уже существует и не перезаписана: в ней справочники "
                     "пользователя. Шаблоны баз данных обновлены.\n",
                     (dir / kRefDatabase).string().c_str());
    return 0;
}

int ImportDictionaries(const TCommandLine& line)
{
    if (line.Positional().size() != 1) throw TUsageError {"укажите одну папку схем справочников"};
    const std::string app = line.Get("app");
    if (app.empty()) throw TUsageError {"не указана папка приложения (--app DIR)"};
    const fs::path reference = fs::path(app) / kRefDatabase;
    std::error_code error;
    if (!fs::is_regular_file(reference, error))
        throw TError("В папке приложения \"" + app + "\" нет базы справочников \"" + kRefDatabase +
                     "\". Подготовьте папку командой vardel setup-app.");
    const std::string folder = (fs::path(app) / "").string();
    GetConProvider(folder, 2);
    db::TDatabase db(ConnectionString(folder, kRefDatabase));
    for (const data::TDictionaryImport& result : data::ImportDictionaries(db, line.Positional()[0])) {
        if (result.Tables.empty()) {
            std::printf("%s: %zu значений, %s - пропущен\n", result.File.c_str(), result.Values,
                        result.Skipped.c_str());
            continue;
        }
        std::string tables;
        for (const std::string& table : result.Tables) tables += (tables.empty() ? "" : ", ") + table;
        std::printf("%s -> %s: %zu значений (добавлено %zu, изменено %zu, удалено %zu)\n", result.File.c_str(),
                    tables.c_str(), result.Values, result.Added, result.Changed, result.Removed);
    }
    return 0;
}

} // namespace

void AddDataCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"setup-app", "подготовить папку приложения (базы данных, папки)",
                        "DIR\n"
                        "  DIR  папка приложения; существующая база справочников не перезаписывается",
                        {}, SetupApp});
    commands.push_back({"import-dictionaries", "заполнить справочники из опубликованных схем d*.xsd",
                        "--app DIR SCHEMAS_DIR\n"
                        "  --app DIR     папка приложения с базой справочников\n"
                        "  SCHEMAS_DIR   папка со схемами справочников (например, Схемы/TP_v07)",
                        {}, ImportDictionaries});
}

} // namespace vardel::app
