#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vardel::db {
class TDatabase;
}

namespace vardel::data {

// The folders an application folder holds beside its databases.
inline constexpr const char* kSchemasFolder = "Схемы";
inline constexpr const char* kKladrFolder = "КЛАДР";
inline constexpr const char* kWin64Folder = "Win64";

// What SetupAppFolder did.
struct TAppSetup {
    std::vector<std::filesystem::path> Made;   // files and folders laid down by this run
    bool ReferenceKept = false;                // an existing reference database was left alone
};

// Lays down an application folder at `dir` (made when missing): the template databases
// "Справочники_шаблон.mdb" and "Тех_план_шаблон.mdb" generated from the schema (replacing
// older ones), the folders "Схемы", "КЛАДР" and "Win64", and the reference database
// "Справочники.mdb" as a copy of its template. An existing reference database holds the user's
// reference books and is never replaced, not even by a run that races with another. The signing
// tool "vardel-sign", when it lies beside the running program, is copied into "Win64". The printed
// documents' templates go to "Отчеты" under their names; a template that is there already (the user may
// have changed it) is kept. Throws TError.
TAppSetup SetupAppFolder(const std::filesystem::path& dir);

// Marks the subjects of the Federation `codes` used in "dRegionsRF" of the reference database
// `ref` (the marks of the others stay as they are), so that the windows offer them. Answers the
// codes the list does not hold, in their order; when there is any, nothing is marked.
std::vector<std::string> MarkRegionsUsed(db::TDatabase& ref, const std::vector<std::string>& codes);

} // namespace vardel::data
