// The command that imports registry extracts into the cadastral map tables of a project.
#include "Commands.h"

#include "common/u_projectlock.h"

#include "common/u_config.h"
#include "import/f_import.h"
#include "import/u_contenttree.h"
#include "mapinfo/u_mapinfo.h"
#include "mapinfo/u_projectwindows.h"
#include "platform/mapengine/MapInfoApp.h"
#include "platform/os/Error.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace vardel::app {

namespace {

namespace fs = std::filesystem;

// The cadastral tables of a project that receive the objects.
const char* const kTables[] = {"ГКН_Кварталы", "ГКН_Участки", "ГКН_Участки_части", "ГКН_Участки_точки",
                               "ГКН_Пункты_ОМС", "ГКН_Границы", "ГКН_Зоны", "ГКН_Объекты_КС"};

using TOptions = std::vector<std::pair<std::string, std::string>>;

// "name=value,name=value" as the settings of the options window.
TOptions ParseOptions(const std::string& text)
{
    TOptions options;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, end - start);
        const size_t equal = item.find('=');
        if (equal == std::string::npos || equal == 0)
            throw TUsageError {"параметр импорта \"" + item + "\" не в виде ИМЯ=ЗНАЧЕНИЕ"};
        options.emplace_back(item.substr(0, equal), item.substr(equal + 1));
        start = end + 1;
    }
    return options;
}

// The viewer offers the transfer of a document it takes, with a quarter; its options window is made
// for that document.
struct TImportable {
    std::unique_ptr<xml::TDocument> Document = std::make_unique<xml::TDocument>();   // the tree's nodes
    std::optional<TExtractFormat> Format;
    TContentTree Tree;
};

TImportable ReadImportable(const std::string& file)
{
    TImportable importable;
    if (!importable.Document->Load(file)) return importable;
    const auto code = ExtractCodeOf(ExtractCode(*importable.Document));
    if (!code) return importable;
    importable.Tree = BuildContentTree(*importable.Document, ExtractFormat(*code), "");
    if (importable.Tree.Built) importable.Format = ExtractFormat(*code);
    return importable;
}

// The options are tried on the options window of each file before anything is imported: a name the
// window lacks, a control it disables for that file or a value the control does not take is a
// mistake of the command line, never a default silently used.
void CheckOptions(TMapInfo& mi, const std::string& file, const TOptions& options)
{
    if (options.empty()) return;
    const TImportable importable = ReadImportable(file);
    if (!importable.Format) return;
    TfmImportDialog window(mi, *importable.Format, importable.Tree);
    for (const auto& [name, value] : options) {
        try {
            ui::THeadlessUi::SetStrictly(window, name, value);
        } catch (const TError& e) {
            throw TUsageError {"--options " + name + "=" + value + " (" + file + "): " + e.what()};
        }
    }
}

// A live bar on standard error.
void ShowProgress(const std::string& name, int position, int max)
{
    const int percent = max > 0 ? static_cast<int>(100LL * std::min(position, max) / max) : 0;
    const int filled = percent / 5;
    std::fprintf(stderr, "\r%s [%s%s] %d%%\x1b[K", name.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(20 - filled), '.').c_str(), percent);
    std::fflush(stderr);
}

int ImportCommand(const TCommandLine& line)
{
    const std::string app = line.Get("app"), project = line.Get("project");
    const auto options = ParseOptions(line.Get("options"));
    auto* script = dynamic_cast<ui::THeadlessUi*>(&ui::Ui());
    if (!script) throw TError("Команда работает только без окон.");

    const std::string appPath = WithSeparator(app), folder = WithSeparator(project);
    std::error_code missing;
    if (!fs::is_directory(folder, missing)) throw TError("Папка проекта \"" + project + "\" не найдена.");
    const TProjectLock lock(folder, os::TLockMode::lmExclusive);
    std::shared_ptr<mapengine::IMapInfoApp> engine = mapengine::CreateMapEngine();
    TMapInfo mi(engine, appPath);
    std::vector<std::string> opened;
    std::error_code error;
    for (const char* table : kTables) {
        const fs::path file = fs::path(folder) / (std::string(table) + ".tab");
        if (!fs::exists(file, error)) continue;
        mi.OpenTable(file.string(), 0, table);
        if (mi.IsSuccess) opened.push_back(table);
    }
    if (opened.empty()) throw TError("В папке проекта \"" + project + "\" нет слоев ГКН.");
    // Projects made before the point layer existed get it in the parcels' coordinate system.
    if (std::find(opened.begin(), opened.end(), std::string("ГКН_Участки_точки")) == opened.end() &&
        std::find(opened.begin(), opened.end(), std::string("ГКН_Участки")) != opened.end()) {
        CreateTab(mi, folder, "ГКН_Участки_точки", mi.TableInfo(std::string("ГКН_Участки"), 29).AsString, "1.0");
        if (mi.IsSuccess) opened.push_back("ГКН_Участки_точки");
    }
    if (!mi.IsSuccess) return 1;
    for (const std::string& file : line.Positional()) CheckOptions(mi, file, options);

    int status = 0;
    for (const std::string& file : line.Positional()) {
        const bool importable = ReadImportable(file).Format.has_value();
        if (importable) {
            script->Click("sbImport");
            for (const auto& [name, value] : options) script->Set(name, value);
            script->Click("bbImport");
        }
        const std::string name = fs::path(file).filename().string();
        try {
            const TImportResult result =
                RunImportDialog(0, engine, 2, appPath, file,
                                [&](const std::string&, int position, int max) { ShowProgress(name, position, max); });
            if (!importable) {
                status = 1;
            } else if (!result.Failure.empty()) {
                // The message box has told why; the layers are as they were before this file.
                std::fprintf(stderr, "\n");
                std::printf("%s: не импортирован, слои не изменены\n", file.c_str());
                status = 1;
            } else {
                ShowProgress(name, 1, 1);
                std::fprintf(stderr, "\n");
                std::printf("%s: участков %d, строк %d, точек %d%s\n", file.c_str(), result.Parcels, result.Rows,
                            result.Points, result.Registered ? ", добавлен в исходные документы" : "");
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "\n%s: %s\n", file.c_str(), e.what());
            status = 1;
        }
    }
    // Each import saved its layers together as it ended (a failed one left them as they were): there is
    // nothing pending to save here.
    return mi.IsSuccess ? status : 1;
}

} // namespace

void AddImportCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"import", "импорт КВ и КПТ в слои ГКН проекта",
                        {{AppOption(), {"project", "DIR", "папка проекта со слоями ГКН_*", TValueKind::vkText, true},
                          {"options", "ИМЯ=ЗНАЧЕНИЕ,...",
                           "значения окна \"Импорт КВ или КПТ\", например\n"
                           "chDelete=1,chXY=0,rgPoints=Сквозная,chOKS=0,cbParcel=ГКН_Участки"}},
                         {"FILE", "файлы выписок и планов территории, по очереди", 1, TArguments::kAny}},
                        "Каждый файл импортируется целиком или не импортируется совсем: слои\n"
                        "сохраняются вместе после его импорта, а при ошибке остаются прежними.",
                        ImportCommand, false, true});
}

} // namespace vardel::app
