// Access SQL statements as the data layer translates them: alone, through the module-wide cache,
// and through a real project database (made once from the schema in a private folder), whose
// column kinds decide the collations and whose stored names respell the statement. Nothing is
// run on the database.
#include "FuzzSupport.h"

#include "data/Schema.h"
#include "platform/db/Database.h"
#include "platform/db/SqlTranslator.h"
#include "platform/os/TempFolder.h"

#include <string>

namespace {

using namespace vardel;

struct TProjectDatabase {
    TProjectDatabase()
    {
        const auto file = Folder.Path() / "Тех_план.mdb";
        try {
            data::BuildDatabase(file, data::TDatabaseKind::dkProject);
            Database.OpenFile(file);
        } catch (const TError& e) {
            fuzz::SetupFailed("project database", e.what());
        }
    }

    os::TTempFolder Folder {"fuzz-sql"};
    db::TDatabase Database;
};

} // namespace

VARDEL_FUZZ_SESSION(TProjectDatabase)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string sql(fuzz::Text(data, size));
    fuzz::Refusable([&] { db::TranslateSql(sql); });
    fuzz::Refusable([&] { db::TranslateSqlCached(sql); });
    fuzz::Refusable([&] { fuzz::Session<TProjectDatabase>().Database.Translate(sql); });
    return 0;
}
