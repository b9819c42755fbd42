// The command that creates a technical-plan project without its window.
#include "Commands.h"
#include "ProjectMap.h"

#include "common/u_config.h"
#include "common/u_procs.h"
#include "mapinfo/f_create.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/UiServices.h"
#include "sample/u_sample.h"
#include "tpxml/u_tpexport.h"

#include <cstdio>
#include <filesystem>

namespace vardel::app {

namespace {

namespace fs = std::filesystem;

// Checks the region and coordinate system against the reference database and refuses an existing
// folder. It then creates the project and prints its folder. Usage errors come out of Main as
// status 2, and other errors through TError.
int CreateProjectCommand(const TCommandLine& line)
{
    const std::string app = line.Get("app"), folder = line.Get("folder"), region = line.Get("region"),
                      coordSys = line.Get("coordsys");
    // The region must be exactly two characters that parse as a number: 77 passes, 7 and 770 do
    // not.
    if (region.size() != 2 || !os::ParseNumber<int>(region)) throw TUsageError {"код субъекта РФ - две цифры (--region 77)"};
    TNewProject project;
    project.AppPath = WithSeparator(app);
    project.Folder = WithSeparator(folder);
    project.SRF = region;
    project.Version = line.Get("version", "1.0");
    // Called before the reference database is opened below, as SampleProjectCommand also calls it
    // before its own work.
    GetConProvider(project.AppPath, 2);
    {
        // The reference connection lives only in this block and is gone before the project is
        // created.
        db::TDatabase ref(ConnectionString(project.AppPath, kRefDatabase));
        if (LookupValue(ref, "dRegionsRF", "Content", "ID", db::TValue(region)).empty())
            throw TError("Субъект РФ с кодом " + region + " не найден в справочнике.");
    }
    // A value whose first nine characters are CoordSys and a space is a clause itself: "CoordSys
    // Earth Projection 1, 104" keeps "Earth Projection 1, 104". A shorter value just fails the
    // comparison and is taken as an ID.
    if (os::SameText(coordSys.substr(0, 9), "CoordSys ")) {
        project.Clause = coordSys.substr(9);
    } else {
        project.CoordSysId = coordSys;
        // The ID is resolved for the region, and ReferenceClause also fills CoordSysText. An empty
        // clause means there was no match.
        project.Clause = ReferenceClause(project.AppPath, coordSys, region, &project.CoordSysText);
        if (project.Clause.empty())
            throw TError("Система координат " + coordSys + " для субъекта РФ " + region + " не найдена в справочнике.");
    }
    std::error_code ec;
    // The check uses folder as typed, not the separator-ended copy. An error while checking leaves
    // exists false, so creation goes on.
    if (fs::exists(fs::path(folder), ec))
        throw TError("Файл или папка с именем\r\n" + folder + "\r\nуже существует.");
    TMapInfo mi(nullptr, project.AppPath);
    if (!CreateProject(mi, project)) throw TError("Не удалось создать проект в папке \"" + folder + "\".");
    // CreateProject can succeed as a call and still leave MI unsuccessful; then the status is 1
    // without another message.
    if (!mi.IsSuccess) return 1;   // the failed statement has been shown
    std::printf("%s\n", project.Folder.c_str());
    return 0;
}

// Where the package folder goes: --out, made when only its last level is missing, or the project.
fs::path PackageParent(const TCommandLine& line)
{
    // --out falls back to --project. An existing folder is used as it is. Anything else that
    // exists, or a missing parent, is a usage error. Otherwise one level is made, so /tmp/a/b is
    // created only when /tmp/a exists.
    const fs::path out = fs::absolute(line.Get("out", line.Get("project")));
    std::error_code ec;
    if (fs::is_directory(out, ec)) return out;
    if (fs::exists(out, ec)) throw TUsageError {"--out: \"" + out.string() + "\" не папка"};
    if (!fs::is_directory(out.parent_path(), ec))
        throw TUsageError {"--out: папка \"" + out.parent_path().string() + "\" не найдена"};
    if (!fs::create_directory(out, ec))
        throw TUsageError {"--out: не удалось создать папку \"" + out.string() + "\": " + SystemErrorText(ec.value())};
    return out;
}

// The package of a project, written as the export window writes it.
int TPXmlCommand(const TCommandLine& line)
{
    // The parent is resolved before the project is opened, so a bad --out fails without taking the
    // lock.
    const fs::path out = PackageParent(line);
    // A shared lock is taken here, where the object command takes an exclusive one.
    TProjectMap map(line, os::TLockMode::lmShared);
    if (!map.MI->IsSuccess) return 1;   // the failed statement has been shown
    db::TDatabase ref(ConnectionString(map.AppPath, kRefDatabase));
    db::TDatabase prj(ConnectionString(map.PrjPath, kPrjDatabase));
    tpxml::TTPExport exporter(prj, ref, *map.MI, map.AppPath);
    // A fresh GUID on each run names the package folder GKUOKS_<GUID> under out, so runs into one
    // parent never share a folder.
    exporter.DocGUID = NewGuid();
    tpxml::TExportRequest request;
    request.Folder = (out / ("GKUOKS_" + exporter.DocGUID)).string();
    request.SeparateFolder = line.Has("folder");
    request.Zip = line.Has("zip");
    request.Sign = line.Has("sign");
    const bool ok = exporter.Run(request);
    std::error_code ec;
    // The folder is printed whenever it exists after Run, also when Run reported errors, so a
    // partial package can still be found.
    if (fs::exists(request.Folder, ec)) std::printf("%s\n", request.Folder.c_str());
    return ok ? 0 : 1;
}

// Unknown kind names are usage errors. Both folders are made absolute before the connection
// provider is set up and the sample is written.
int SampleProjectCommand(const TCommandLine& line)
{
    const std::string app = line.Get("app"), folder = line.Get("folder"), kindName = line.Get("kind", "building");
    const auto kind = sample::SampleKindOf(kindName);
    if (!kind)
        throw TUsageError {"неизвестный вид примера \"" + kindName + "\" (building, flats, construction, complex)"};
    const std::string appPath = AbsoluteFolder(app);
    const std::string prjPath = AbsoluteFolder(folder);
    GetConProvider(appPath, 2);
    sample::MakeSampleProject(appPath, prjPath, *kind);
    std::printf("%s\n", prjPath.c_str());
    return 0;
}

} // namespace

void AddProjectCommands(std::vector<TCommand>& commands)
{
    // This option is shared by create and sample-project.
    const TOption newFolder {"folder", "DIR", "новая папка проекта (не должна существовать)", TValueKind::vkText,
                             true};
    commands.push_back(
        {"create", "создать проект технического плана (папка, база, слои, рабочий набор)",
         {{AppOption(), newFolder, {"region", "NN", "код субъекта РФ", TValueKind::vkText, true},
           {"coordsys", "ID", "система координат из справочника или предложение \"CoordSys ...\"",
            TValueKind::vkText, true},
           {"version", "TEXT", "версия программы для метаданных слоев"}},
          {}},
         "", CreateProjectCommand, true});
    commands.push_back({"tp-xml", "выгрузить технический план в XML-пакет (проверка по схеме, подпись, zip)",
                        {{AppOption(), ProjectOption(),
                          {"out", "DIR",
                           "где создать папку пакета GKUOKS_<GUID> (по умолчанию папка проекта);\n"
                           "создается, если нет, в существующей папке"},
                          {"folder", "", "приложения в отдельной папке AppliedFiles", TValueKind::vkFlag},
                          {"zip", "", "упаковать пакет в GKUOKS_<GUID>.zip", TValueKind::vkFlag},
                          {"sign", "", "подписать файлы пакета (Win64/vardel-sign)", TValueKind::vkFlag}},
                         {}},
                        "Код выхода 0 - \"Экспорт завершен.\", 1 - \"Экспорт выполнен с ошибками.\"",
                        TPXmlCommand, false});
    commands.push_back({"sample-project", "создать пример проекта технического плана с данными и контурами",
                        {{AppOption(), newFolder,
                          {"kind", "KIND",
                           "building - многоквартирный дом с помещениями, машино-местом, частью\n"
                           "и поэтажным планом; flats - помещение; construction - сооружение;\n"
                           "complex - единый недвижимый комплекс (по умолчанию building)"}},
                         {}},
                        "", SampleProjectCommand, false});
}

} // namespace vardel::app
