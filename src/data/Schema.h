#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::db {
class TDatabase;
}

namespace vardel::data {

// The two databases the schema describes.
enum class TDatabaseKind { dkProject, dkReference };

// The template databases of the application folder: the project database of a new project is
// copied from the first, the reference database from the second.
inline constexpr const char* kPrjTemplate = "Тех_план_шаблон.mdb";
inline constexpr const char* kRefTemplate = "Справочники_шаблон.mdb";

// The resources whose statements make a database of `kind`, in the order they run: the table
// definitions first, then the seed rows.
std::vector<std::string_view> SchemaResources(TDatabaseKind kind);

// Runs every statement of `script` (Access SQL, see SplitSqlScript) on `db`. A failing statement
// gives a TError naming it; statements before it stay done unless the caller's transaction
// rolls them back.
void RunScript(db::TDatabase& db, std::string_view script);

// Makes the database file `path` of `kind` from the schema and its seed rows. The file is built
// beside `path` and renamed into place, so an existing file is replaced only by a complete one.
void BuildDatabase(const std::filesystem::path& path, TDatabaseKind kind);

// The version of a database's structure: the greatest "Версия" of "Параметры" ("" when none).
std::string SchemaVersion(db::TDatabase& db);

// The name under which `table` is stored in `db`: the table files of older releases spell
// "PlansAppliedFiles" as "Plans_AppliedFiles"; both names find the one table. A name without
// such a twin comes back as it is.
std::string StoredTableName(db::TDatabase& db, const std::string& table);

} // namespace vardel::data
