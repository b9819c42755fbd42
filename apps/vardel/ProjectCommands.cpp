// The command that creates a technical-plan project without its window.
#include "Commands.h"

#include "common/u_config.h"
#include "mapinfo/f_create.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/UiServices.h"

#include <cstdio>
#include <filesystem>

namespace vardel::app {

namespace {

namespace fs = std::filesystem;

int ShowError(const std::string& text)
{
    ui::Ui().MessageBox(0, text, "Ошибка", ui::TMsgButtons::mbOK);
    return 1;
}

std::string WithSeparator(const std::string& folder) { return (fs::path(folder) / "").string(); }

int CreateProjectCommand(const TCommandLine& line)
{
    const std::string app = line.Get("app"), folder = line.Get("folder"), region = line.Get("region"),
                      coordSys = line.Get("coordsys");
    if (app.empty()) throw TUsageError {"не указана папка приложения (--app DIR)"};
    if (folder.empty()) throw TUsageError {"не указана папка проекта (--folder DIR)"};
    if (region.size() != 2) throw TUsageError {"код субъекта РФ - две цифры (--region 77)"};
    if (coordSys.empty()) throw TUsageError {"не указана система координат (--coordsys ID или \"CoordSys ...\")"};
    try {
        TNewProject project;
        project.AppPath = WithSeparator(app);
        project.Folder = WithSeparator(folder);
        project.SRF = region;
        project.Version = line.Get("version", "1.0");
        GetConProvider(project.AppPath, 2);
        {
            db::TDatabase ref(ConnectionString(project.AppPath, kRefDatabase));
            if (LookupValue(ref, "dRegionsRF", "Content", "ID", db::TValue(region)).empty())
                throw TError("Субъект РФ с кодом " + region + " не найден в справочнике.");
        }
        if (os::SameText(coordSys.substr(0, 9), "CoordSys ")) {
            project.Clause = coordSys.substr(9);
        } else {
            project.CoordSysId = coordSys;
            project.Clause = ReferenceClause(project.AppPath, coordSys, region, &project.CoordSysText);
            if (project.Clause.empty())
                throw TError("Система координат " + coordSys + " для субъекта РФ " + region + " не найдена в справочнике.");
        }
        std::error_code ec;
        if (fs::exists(fs::path(folder), ec))
            throw TError("Файл или папка с именем\r\n" + folder + "\r\nуже существует.");
        TMapInfo mi(nullptr, project.AppPath);
        if (!CreateProject(mi, project)) throw TError("Не удалось создать проект в папке \"" + folder + "\".");
        if (!mi.IsSuccess) return 1;   // the failed statement has been shown
        std::printf("%s\n", project.Folder.c_str());
        return 0;
    } catch (const TError& e) {
        return ShowError(e.what());
    }
}

} // namespace

void AddProjectCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"create", "создать проект технического плана (папка, база, слои, рабочий набор)",
                        "--app DIR --folder DIR --region NN --coordsys ID|\"CoordSys ...\" [--version TEXT]\n"
                        "  --app DIR        папка приложения (vardel setup-app)\n"
                        "  --folder DIR     новая папка проекта (не должна существовать)\n"
                        "  --region NN      код субъекта РФ\n"
                        "  --coordsys ID    система координат из справочника или предложение CoordSys\n"
                        "  --version TEXT   версия программы для метаданных слоев",
                        {}, CreateProjectCommand, true});
}

} // namespace vardel::app
