/*
 * Lays down and fills the application folder. MakeFolder creates each folder, and every folder or
 * file a step creates is appended to the one TAppSetup passed through the helpers. The signing
 * tool is copied and both template databases are rebuilt on every run. The reference database and
 * the report templates go through PlaceIfAbsent, so they are placed only where nothing stands yet.
 * MarkRegionsUsed updates the reference database in one transaction and commits it only when every
 * code matched a row.
 */
#include "data/AppFolder.h"

#include "common/u_config.h"
#include "data/Resources.h"
#include "data/Schema.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"

#include <cerrno>
#include <functional>
#include <system_error>
#include <unistd.h>

namespace vardel::data {

namespace fs = std::filesystem;

namespace {

// A folder that is already there is neither touched nor recorded in Made.
void MakeFolder(const fs::path& folder, TAppSetup& setup)
{
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    // A false result that carries no error code is reported as the path being taken by a file.
    if (!fs::create_directories(folder, error) || error)
        throw TError("Не удалось создать папку \"" + folder.string() + "\": " +
                     (error ? error.message() : std::string("путь занят файлом")));
    // Only the folder named here is recorded; parents that create_directories made along the way
    // are not listed.
    setup.Made.push_back(folder);
}

// Puts a file at `destination` unless one is there: `write` makes it beside, and it is linked into
// place, which fails rather than replace a file that appeared meanwhile.
bool PlaceIfAbsent(const fs::path& destination, const std::function<void(const fs::path&)>& write)
{
    std::error_code error;
    // symlink_status is used so that a dangling link at the destination also counts as present and
    // is not replaced.
    if (fs::exists(fs::symlink_status(destination, error))) return false;
    // The temporary name sits in the same folder, as in "a.odt" -> ".a.odt.new", because a hard
    // link cannot cross file systems.
    const fs::path beside = destination.parent_path() / ("." + destination.filename().string() + ".new");
    // Clears a leftover from an interrupted run; copy_file in CopyIfAbsent would otherwise fail on
    // the existing file.
    fs::remove(beside, error);
    write(beside);
    const int linked = ::link(beside.c_str(), destination.c_str());
    // errno is read at once, before the remove below can overwrite it.
    const int code = errno;
    // The temporary name is removed on success as well: the destination is a second name of the
    // same file, so its content stays.
    fs::remove(beside, error);
    if (linked == 0) return true;
    // Another run placed the file between the check and the link; this is treated like the early
    // return, as a file that was already there.
    if (code == EEXIST) return false;
    throw TError("Не удалось создать файл \"" + destination.string() + "\": " + SystemErrorText(code));
}

bool CopyIfAbsent(const fs::path& source, const fs::path& destination)
{
    return PlaceIfAbsent(destination, [&](const fs::path& beside) {
        std::error_code error;
        if (!fs::copy_file(source, beside, error))
            throw TError("Не удалось создать файл \"" + destination.string() + "\": " + error.message());
    });
}

// The document templates: a template the user has changed stays as it is.
void PlaceTemplates(const fs::path& dir, TAppSetup& setup)
{
    constexpr std::string_view kPrefix = "reports/";
    for (const TResource& resource : EmbeddedResources()) {
        if (!resource.Name.starts_with(kPrefix)) continue;
        // The "reports/" prefix is cut off, so "reports/x/y.odt" becomes dir/"x/y.odt".
        const fs::path destination = dir / fs::path(std::string(resource.Name.substr(kPrefix.size())));
        // Called for each template; a parent that already exists returns early and is not recorded
        // again.
        MakeFolder(destination.parent_path(), setup);
        if (PlaceIfAbsent(destination, [&](const fs::path& beside) { os::WriteFileReplacing(beside, resource.Text); }))
            setup.Made.push_back(destination);
    }
}

} // namespace

// The folders are made first so that "Win64" exists before the tool is copied into it. The
// reference template must be built before the reference database is copied from it.
TAppSetup SetupAppFolder(const fs::path& dir)
{
    TAppSetup setup;
    MakeFolder(dir, setup);
    for (const char* folder : {kSchemasFolder, kKladrFolder, kWin64Folder}) MakeFolder(dir / folder, setup);

    // The signing tool the export runs from "Win64" is built beside the running program.
    std::error_code toolError;
    // Any failure to resolve /proc/self/exe or to find the tool leaves toolError set and skips the
    // copy without an error.
    const fs::path signTool = fs::read_symlink("/proc/self/exe", toolError).parent_path() / "vardel-sign";
    if (!toolError && fs::is_regular_file(signTool, toolError)) {
        os::CopyFileReplacing(signTool, dir / kWin64Folder / "vardel-sign");
        // Recorded on every run in which the tool is found, whether or not a copy was there
        // before.
        setup.Made.push_back(dir / kWin64Folder / "vardel-sign");
    }

    const fs::path referenceTemplate = dir / kRefTemplate;
    BuildDatabase(dir / kPrjTemplate, TDatabaseKind::dkProject);
    // Both templates are rebuilt on each run, so both are always listed in Made.
    setup.Made.push_back(dir / kPrjTemplate);
    BuildDatabase(referenceTemplate, TDatabaseKind::dkReference);
    setup.Made.push_back(referenceTemplate);

    if (CopyIfAbsent(referenceTemplate, dir / kRefDatabase)) setup.Made.push_back(dir / kRefDatabase);
    else setup.ReferenceKept = true;
    PlaceTemplates(dir, setup);
    return setup;
}

std::vector<std::string> MarkRegionsUsed(db::TDatabase& ref, const std::vector<std::string>& codes)
{
    db::TTransaction transaction(ref);
    std::vector<std::string> unknown;
    for (const std::string& code : codes)
        if (ref.Execute("Update dRegionsRF Set Used=True Where ID=:ID", {{"ID", db::TValue(code)}}) == 0)
            unknown.push_back(code);
    // When any code is unknown the transaction is never committed, so none of the updates are
    // kept.
    if (unknown.empty()) transaction.Commit();
    return unknown;
}

} // namespace vardel::data
