/*
 * Builds the template databases from compiled-in SQL scripts and answers questions about an open
 * database's structure. BuildDatabase creates a uniquely named temporary file beside the target
 * and runs the statements of the kind's resources in one transaction. The database is closed at
 * the end of an inner block, and only then is the file renamed over the target. TPendingFile
 * deletes the temporary file when any step before the rename throws.
 */
#include "data/Schema.h"

#include "data/Resources.h"
#include "data/SqlScript.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <atomic>
#include <system_error>
#include <unistd.h>

namespace vardel::data {

namespace fs = std::filesystem;

namespace {

// Removes a half-built file unless it was renamed into place.
class TPendingFile {
public:
    explicit TPendingFile(fs::path path) : path_(std::move(path)) {}
    ~TPendingFile()
    {
        // MoveTo has cleared path_, so a file renamed into place is not deleted here.
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;
    const fs::path& Path() const { return path_; }
    void MoveTo(const fs::path& destination)
    {
        std::error_code error;
        fs::rename(path_, destination, error);
        if (error)
            throw TError("Не удалось записать файл \"" + destination.string() + "\": " + error.message());
        // Cleared only after a successful rename; a failed one leaves the file for the destructor
        // to remove.
        path_.clear();
    }

private:
    fs::path path_;
};

fs::path BesideName(const fs::path& path)
{
    // The process id and an atomic counter keep builds in other processes and threads apart:
    // "a.mdb" -> ".a.mdb.<pid>.<n>.tmp".
    static std::atomic<unsigned> counter {0};
    return path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
                                 std::to_string(++counter) + ".tmp");
}

} // namespace

std::vector<std::string_view> SchemaResources(TDatabaseKind kind)
{
    // The order matters: tables must exist before the seed rows go in. Any kind other than
    // dkProject gets the reference scripts.
    if (kind == TDatabaseKind::dkProject) return {"schema/project.sql", "schema/window_state.sql", "seed/project.sql"};
    return {"schema/reference.sql", "seed/reference.sql", "seed/coordsystems.sql"};
}

void RunScript(db::TDatabase& db, std::string_view script)
{
    for (const std::string& statement : SplitSqlScript(script)) {
        try {
            db.Execute(statement);
        } catch (const TError& e) {
            // The database's file name and a line break are put before the original message.
            throw TError("Ошибка при создании структуры базы данных \"" + db.FileName().string() + "\":\n" + e.what());
        }
    }
}

void BuildDatabase(const fs::path& path, TDatabaseKind kind)
{
    TPendingFile pending(BesideName(path));
    {
        db::TDatabase::CreateFile(pending.Path());
        db::TDatabase db;
        db.OpenFile(pending.Path());
        db::TTransaction transaction(db);
        for (std::string_view resource : SchemaResources(kind)) RunScript(db, ResourceText(resource));
        transaction.Commit();
    }
    pending.MoveTo(path);
}

std::string SchemaVersion(db::TDatabase& db)
{
    return db.Scalar("Select Max(Версия) From Параметры").AsString();
}

std::string StoredTableName(db::TDatabase& db, const std::string& table)
{
    static const std::pair<const char*, const char*> twins[] = {{"PlansAppliedFiles", "Plans_AppliedFiles"}};
    // A table under the asked name wins. Otherwise its twin is used when it exists (the name is
    // matched ignoring case), and when neither exists the asked name comes back.
    if (db.TableExists(table)) return table;
    for (const auto& [first, second] : twins) {
        if (os::SameText(table, first) && db.TableExists(second)) return second;
        if (os::SameText(table, second) && db.TableExists(first)) return first;
    }
    return table;
}

} // namespace vardel::data
