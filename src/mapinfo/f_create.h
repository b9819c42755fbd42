#pragma once

#include "mapinfo/u_mapinfo.h"

#include <string>

namespace vardel {

// What a new technical-plan project is made of.
struct TNewProject {
    std::string AppPath;      // application folder, ending with a separator
    std::string Folder;       // the new project folder, ending with a separator
    std::string SRF;          // two-character region code
    std::string CoordSysId;   // reference coordinate system; empty for a clause picked elsewhere
    std::string CoordSysText; // the reference entry's name
    std::string Clause;       // the coordinate-system clause without the leading "CoordSys "
    std::string Version;      // host version text, written into the tables' metadata
};

inline constexpr const char* kProjectTemplate = "Тех_план_шаблон.mdb";
inline constexpr const char* kProjectWorkspace = "_тех_план.wor";

// Lays the project down: the folder (which must not exist yet), the project database copied from the
// template with its "TP" row and, for a reference system, its "CoordSystems" row, the map tables in
// their order and the workspace. Answers false, silently, when the folder cannot be made or the
// template cannot be copied; database failures propagate as TError; map statements fail through
// `mi`'s error latch.
bool CreateProject(TMapInfo& mi, const TNewProject& project);

// The clause of a reference coordinate system ("Projection" of "CoordSystems" in the reference
// database of `appPath`), "" when there is none with that identifier for the region.
std::string ReferenceClause(const std::string& appPath, const std::string& id, const std::string& srf,
                            std::string* content = nullptr);

} // namespace vardel
