// Commands that lay down an application folder and fill its code lists from the published
// dictionary schemas.
#include "Commands.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "data/DictionaryImport.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/UiServices.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace vardel::app {

namespace {

namespace fs = std::filesystem;

// The subjects of --region: two digits each, separated by commas; refused before anything is made.
std::vector<std::string> RegionCodes(const std::string& text)
{
    std::vector<std::string> codes;
    std::stringstream list(text);
    // Codes are split on commas and trimmed, so "50, 77" gives 50 and 77.
    for (std::string code; std::getline(list, code, ',');) {
        code = os::Trim(code);
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        // "5", "077" or "50,,77" (with an empty code) fail this two-digit test.
        if (code.size() != 2 || !digit(code[0]) || !digit(code[1]))
            throw TUsageError {"--region: код субъекта РФ - две цифры (--region 77 или --region 50,77): \"" + code +
                               "\""};
        codes.push_back(code);
    }
    if (codes.empty()) throw TUsageError {"--region: не указан код субъекта РФ"};
    return codes;
}

int SetupApp(const TCommandLine& line)
{
    const fs::path dir = line.Positional()[0];
    // The codes are checked before SetupAppFolder, so a wrong --region leaves the folder
    // untouched.
    const std::vector<std::string> regions =
        line.Has("region") ? RegionCodes(line.Get("region")) : std::vector<std::string> {};
    const data::TAppSetup setup = data::SetupAppFolder(dir);
    // Each path SetupAppFolder made is printed on its own line on standard output.
    for (const fs::path& made : setup.Made) std::printf("%s\n", made.string().c_str());
    // An existing reference database is kept; the note goes to standard error, so standard output
    // holds only the made paths.
    if (setup.ReferenceKept)
        std::fprintf(stderr,
                     "База справочников \"%s\" уже существует и не перезаписана: в ней справочники "
                     "пользователя. Шаблоны баз данных обновлены.\n",
                     (dir / kRefDatabase).string().c_str());
    // Without --region the command ends once the folder is laid down.
    if (regions.empty()) return 0;
    // Appending an empty component gives the folder a trailing separator, the form the exports
    // take.
    const std::string folder = (dir / "").string();
    // The connection provider is set up for the folder before its database is opened.
    GetConProvider(folder, 2);
    db::TDatabase ref(ConnectionString(folder, kRefDatabase));
    // MarkRegionsUsed answers the codes it did not find; only the first is named in the error.
    const std::vector<std::string> unknown = data::MarkRegionsUsed(ref, regions);
    if (!unknown.empty())
        throw TUsageError {"--region: субъект РФ с кодом " + unknown.front() +
                           " не найден в справочнике; ни один субъект не отмечен."};
    return 0;
}

int ImportDictionaries(const TCommandLine& line)
{
    const std::string app = line.Get("app");
    const fs::path reference = fs::path(app) / kRefDatabase;
    std::error_code error;
    // The reference database is checked before connecting, so an application folder never set up
    // gets a message naming setup-app.
    if (!fs::is_regular_file(reference, error))
        throw TError("В папке приложения \"" + app + "\" нет базы справочников \"" + kRefDatabase +
                     "\". Подготовьте папку командой vardel setup-app.");
    const std::string folder = (fs::path(app) / "").string();
    GetConProvider(folder, 2);
    db::TDatabase db(ConnectionString(folder, kRefDatabase));
    // One result per schema file; a result with no tables is a skipped file, printed with its
    // value count and the reason.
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

// setup-app takes only an optional --region and one DIR; import-dictionaries requires --app and
// one schemas folder.
void AddDataCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"setup-app",
                        "подготовить папку приложения (базы данных, папки)",
                        {{{"region", "NN[,NN...]", "отметить субъекты РФ, в которых ведутся работы (через запятую)"}},
                         {"DIR", "папка приложения; существующая база справочников не перезаписывается", 1, 1}},
                        "",
                        SetupApp});
    commands.push_back({"import-dictionaries",
                        "заполнить справочники из опубликованных схем d*.xsd",
                        {{{"app", "DIR", "папка приложения с базой справочников", TValueKind::vkText, true}},
                         {"SCHEMAS_DIR", "папка со схемами справочников (например, Схемы/TP_v07)", 1, 1}},
                        "",
                        ImportDictionaries});
}

} // namespace vardel::app
