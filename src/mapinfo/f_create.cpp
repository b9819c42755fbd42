/*
 * Lays a new technical-plan project down on disk and looks up coordinate clauses in the reference
 * database. CreateProject makes the folder, closes the open map tables, copies the template
 * database and writes its TP row. When a reference system was picked, it also writes a
 * CoordSystems row taken from the reference entry. It then creates each project map table with the
 * coordinate clause and saves the workspace, logging every stage.
 */
#include "mapinfo/f_create.h"

#include "common/u_config.h"
#include "common/u_log.h"
#include "common/u_procs.h"
#include "mapinfo/u_projectwindows.h"
#include "platform/db/Database.h"

#include <filesystem>

namespace vardel {

namespace {

constexpr int kProgType = 2;
constexpr const char* kLegendTable = "Условные_знаки";

} // namespace

// Only the first matching row is used; when `content` is given it receives that row's Content
// column.
std::string ReferenceClause(const std::string& appPath, const std::string& id, const std::string& srf,
                            std::string* content)
{
    db::TDatabase ref(ConnectionString(appPath, kRefDatabase));
    const auto rows = QueryRows(ref, "Select Projection, Content From CoordSystems Where ID=:ID And SRF=:SRF",
                                {{"ID", db::TValue(id)}, {"SRF", db::TValue(srf)}});
    if (rows.empty()) return {};
    if (content) *content = rows[0][1];
    return rows[0][0];
}

bool CreateProject(TMapInfo& mi, const TNewProject& project)
{
    const std::string& f = project.Folder;
    WriteLog(project.AppPath, kProgType, "Создание нового проекта. Начало...");
    WriteLog(project.AppPath, kProgType, "Создание папки");
    std::error_code ec;
    // create_directory answers false both on an error and when the path already exists, so an
    // existing folder stops the project before anything else is touched.
    if (!std::filesystem::create_directory(std::filesystem::path(f), ec)) return false;

    mi.CloseAll(true);

    WriteLog(project.AppPath, kProgType, "Копирование базы проекта из шаблона");
    if (!CopyFileLogged(project.AppPath, kProgType, project.AppPath + kProjectTemplate, f + kPrjDatabase)) return false;

    WriteLog(project.AppPath, kProgType, "Открытие базы проекта");
    db::TDatabase prj(ConnectionString(f, kPrjDatabase));
    prj.Execute("Insert Into TP (Тип, SRF) Values (0, :SRF)", {{"SRF", db::TValue(project.SRF)}});
    if (!project.CoordSysId.empty()) {
        db::TDatabase ref(ConnectionString(project.AppPath, kRefDatabase));
        // The zone comes from the reference entry; the row's Projection is the clause as the
        // dialog gathered it.
        const std::string zone = LookupValue(ref, "CoordSystems", "CsZone", "ID", db::TValue(project.CoordSysId));
        prj.Execute("Insert Into CoordSystems (ID, SRF, Content, CsZone, Projection, CsId) "
                    "Values (:ID, :SRF, :Content, :CsZone, :Projection, :CsId)",
                    {{"ID", db::TValue(project.CoordSysId)},
                     {"SRF", db::TValue(project.SRF)},
                     {"Content", db::TValue(project.CoordSysText)},
                     {"CsZone", db::TValue(zone)},
                     {"Projection", db::TValue(project.Clause)},
                     {"CsId", db::TValue(NewGuid())}});
    }
    const std::string clause = "CoordSys " + project.Clause;

    WriteLog(project.AppPath, kProgType, "Создание слоев: " + f);
    for (const auto& table : ProjectTableNames())
        CreateTab(mi, f, table, table == kLegendTable ? std::string() : clause, project.Version);
    mi.SaveWorkspace(f + kProjectWorkspace);
    prj.Close();
    WriteLog(project.AppPath, kProgType, "Создание нового проекта. Конец");
    return true;
}

} // namespace vardel
