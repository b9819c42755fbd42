#pragma once

#include "mapinfo/u_mapinfo.h"

#include <optional>
#include <string>
#include <vector>

namespace vardel {

// The project map tables in the order a new project creates them.
const std::vector<std::string>& ProjectTableNames();

// The field list a project table is created with, or nothing for a name the project does not know.
std::optional<std::string> ProjectTableFields(const std::string& table);

// Creates one project table as `folder` + table + ".tab", makes it mappable in `crdSys` ("Условные_знаки"
// always gets its own paper system) and writes the program and version metadata. A table whose file
// exists already is left alone: the user is told and nothing is created.
void CreateTab(TMapInfo& mi, const std::string& folder, const std::string& table, const std::string& crdSys,
               const std::string& version);

// Whether `kind` is one of the standard project windows.
bool IsTPWindowKind(int kind);
// The title of the standard project window of `kind`; nullptr for any other kind.
const char* TPWindowTitle(int kind);

// Opens (or brings to the front) the standard project window of `kind` (0, 1, 10, 20, 90) and answers its
// identifier; 0 for any other kind or when the window could not be made.
int CreateTPWindow(TMapInfo& mi, int kind);

// Shades the contour layers "ОКС" and "ОКС_части" of the window by owner type, contour kind and position.
void SetOksWindowStyle(TMapInfo& mi, int winId);

// The value entries of the two shadings, as they are sent.
std::vector<std::string> OksStyleValues();
std::vector<std::string> OksPartStyleValues();

} // namespace vardel
