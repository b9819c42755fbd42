/*
 * Tests the databases that BuildDatabase generates and the helpers that go with the schema:
 * declared column types, version rows and single-row tables, insert stamps, indexes on link
 * columns, the lookup of a table stored under either of two spellings, rebuilding over an old
 * file, SQL script splitting and the layout table. SchemaDatabases builds the project and
 * reference files once per suite and opens them anew in each test. Rows a test writes therefore
 * stay for later tests, and a test that renames a table must rename it back.
 */
#include "data/MapInfoLayouts.h"
#include "data/Schema.h"
#include "data/SqlScript.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

using namespace vardel;
using namespace vardel::data;
namespace fs = std::filesystem;

namespace {

// Collects the first column of every row as text, in the order the query returns them.
std::vector<std::string> Rows(db::TDatabase& db, const std::string& sql, const db::TParams& params = {})
{
    std::vector<std::string> rows;
    db::TDataset query(db, sql, params);
    for (query.First(); !query.Eof(); query.Next()) rows.push_back(query.Field(0).AsString());
    return rows;
}

class SchemaDatabases : public ::testing::Test {
protected:
    // Built once for all tests of the suite; resetting folder_ afterwards deletes the temporary
    // folder with both files.
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<os::TTempFolder>();
        BuildDatabase(folder_->Path() / "project.mdb", TDatabaseKind::dkProject);
        BuildDatabase(folder_->Path() / "reference.mdb", TDatabaseKind::dkReference);
    }
    static void TearDownTestSuite() { folder_.reset(); }
    // Each test opens its own connections, but both point at the suite's shared files.
    void SetUp() override
    {
        project_.OpenFile(folder_->Path() / "project.mdb");
        reference_.OpenFile(folder_->Path() / "reference.mdb");
    }

    // Returns the declared type of a column matched without regard to case, or the marker "(нет
    // поля)" when the table has no such column, so a failed check shows that the column is missing
    // rather than mistyped.
    std::string TypeOf(db::TDatabase& db, const std::string& table, const std::string& column)
    {
        for (const auto& info : db.TableColumns(table))
            if (os::SameText(info.Name, column)) return info.Type;
        return "(нет поля)";
    }

    static std::unique_ptr<os::TTempFolder> folder_;
    db::TDatabase project_;
    db::TDatabase reference_;
};

// Definition of the static member the fixture declares.
std::unique_ptr<os::TTempFolder> SchemaDatabases::folder_;

} // namespace

// Declared type names must read back exactly as written, including any length, as in TEXT(12).
TEST_F(SchemaDatabases, AccessTypeNamesReadBack)
{
    const struct {
        const char* table;
        const char* column;
        const char* type;
    } cases[] = {
        {"TP", "ID", "COUNTER"},
        {"TP", "IsAllOks", "YESNO"},
        {"TP", "КИ_СРО", "MEMO"},
        {"Documents", "Code_Document", "TEXT(12)"},
        {"Documents", "AppliedFile", "LONGBINARY"},
        {"Documents", "AppliedFile_Size", "DOUBLE"},
        {"Documents", "Insert_Date", "DATETIME"},
        {"Окно_технический_план", "clb", "INTEGER"},
        {"Окно_технический_план", "cbUslPlan", "SMALLINT"},
        {"Окно_технический_план_xml", "cbZip", "YESNO"},
        {"SpecificMarkDistances", "Owner_Kind", "SMALLINT"},
    };
    for (const auto& c : cases) EXPECT_EQ(TypeOf(project_, c.table, c.column), c.type) << c.table << "." << c.column;
    EXPECT_EQ(TypeOf(reference_, "Настройки", "Значение"), "MEMO");
    EXPECT_EQ(TypeOf(reference_, "dRegionsRF", "Updated"), "DATETIME");
}

// Both database kinds carry the same non-empty schema version. Each window table holds exactly one
// seeded row, TP holds none, and each listed settings key appears exactly once.
TEST_F(SchemaDatabases, VersionRowsAndSingleRowTables)
{
    EXPECT_FALSE(SchemaVersion(project_).empty());
    EXPECT_EQ(SchemaVersion(project_), SchemaVersion(reference_));
    for (const char* table : {"Окно_технический_план_xml", "Окно_технический_план", "Окно_декларация_xml",
                              "Окно_акт_обследования_xml", "Декларация", "Акт_обследования"})
        EXPECT_EQ(project_.Scalar(std::string("Select Count(*) From ") + table).AsInteger(), 1) << table;
    // Project creation inserts the plan's row itself.
    EXPECT_EQ(project_.Scalar("Select Count(*) From TP").AsInteger(), 0);
    for (const char* key : {"projection", "export_kind", "export_size", "export_pdf", "win_scale", "usl_width",
                            "usl_height", "year", "kladr_update"})
        EXPECT_EQ(reference_.Scalar("Select Count(*) From Настройки Where Параметр = :Key", {{"Key", key}}).AsInteger(),
                  1)
            << key;
}

// Insert_Date is filled without being given and must carry three digits of milliseconds, e.g.
// 2026-01-01 00:00:00.000.
TEST_F(SchemaDatabases, InsertDateKeepsMilliseconds)
{
    project_.Execute("Insert Into Documents (NameDoc) Values ('Акт')");
    const std::string stamp = project_.Scalar("Select Insert_Date From Documents").AsString();
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})"))) << stamp;

    // Rows added within one millisecond: the editors' read-back still finds the last one.
    for (const char* other : {"первая", "вторая"})
        project_.Execute("Insert Into Locations (Other, Insert_Date) Values (:Other, '2026-01-01 00:00:00.000')",
                         {{"Other", other}});
    // Both rows carry the same stamp, so this query must still return the later insert, "вторая",
    // for the editors' read-back to find it.
    const auto last = project_.Scalar("Select Top 1 ID From Locations Order By Insert_Date Desc");
    EXPECT_EQ(project_.Scalar("Select Other From Locations Where ID = :ID", {{"ID", last}}).AsString(), "вторая");
}

// A link column is one whose upper-cased name is longer than three characters and ends in _ID
// (except REALTY_ID), or is ID_ПЛАНА. Only indexes with SQL text are read, and an index counts
// when the text right after its opening parenthesis starts with the column name, i.e. an index
// that leads with that column.
TEST_F(SchemaDatabases, EveryParentLinkHasAnIndex)
{
    for (db::TDatabase* db : {&project_, &reference_}) {
        for (const std::string& table :
             Rows(*db, "Select name From sqlite_master Where type = 'table' And name Not Like 'sqlite%'")) {
            const auto indexes =
                Rows(*db, "Select sql From sqlite_master Where type = 'index' And tbl_name = :T And sql Is Not Null",
                     {{"T", table}});
            for (const auto& column : db->TableColumns(table)) {
                const std::string upper = os::UpperCase(column.Name);
                const bool link =
                    (upper.size() > 3 && upper.ends_with("_ID") && upper != "REALTY_ID") || upper == "ID_ПЛАНА";
                if (!link) continue;
                const bool indexed = std::any_of(indexes.begin(), indexes.end(), [&](const std::string& sql) {
                    const size_t open = sql.find('(');
                    return open != std::string::npos &&
                           os::SameText(sql.substr(open + 1, column.Name.size()), column.Name);
                });
                EXPECT_TRUE(indexed) << table << "." << column.Name;
            }
        }
    }
}

// An object and a premises may have the same key; their distance rows must stay apart.
TEST_F(SchemaDatabases, DistanceRowsOfAnObjectAndAPremisesWithTheSameKeyStayApart)
{
    // The first row gives no Owner_Kind and the second gives 1; the delete for Owner_Kind 0
    // removes only the first, so its default is 0 and the two kinds stay apart under one OKS_ID.
    project_.Execute("Insert Into CharacterPointDistances (OKS_ID, Nn, Distance) Values (3, 1, 2.5)");
    project_.Execute("Insert Into CharacterPointDistances (OKS_ID, Owner_Kind, Nn, Distance) Values (3, 1, 1, 7.5)");
    project_.Execute("Delete From CharacterPointDistances Where Oks_ID = :Oks_ID and Owner_Kind = :Owner_Kind",
                     {{"Oks_ID", 3}, {"Owner_Kind", 0}});
    EXPECT_EQ(Rows(project_, "Select Distance From CharacterPointDistances"), std::vector<std::string>{"7.5"});
}

TEST_F(SchemaDatabases, PlansAppliedFilesIsFoundUnderBothSpellings)
{
    // Either spelling resolves to the name actually stored in the file.
    EXPECT_EQ(StoredTableName(project_, "Plans_AppliedFiles"), "PlansAppliedFiles");
    EXPECT_EQ(StoredTableName(project_, "PlansAppliedFiles"), "PlansAppliedFiles");
    project_.Execute("Alter Table PlansAppliedFiles Rename To Plans_AppliedFiles");
    EXPECT_EQ(StoredTableName(project_, "PlansAppliedFiles"), "Plans_AppliedFiles");
    // Renamed back, since later tests of the suite share this file.
    project_.Execute("Alter Table Plans_AppliedFiles Rename To PlansAppliedFiles");
    EXPECT_EQ(StoredTableName(project_, "OKS"), "OKS");
}

// A second build over an existing file must replace it whole: the row inserted in between is gone,
// and the folder holds only the one file, with nothing temporary left beside it.
TEST(Schema, BuildReplacesAnOlderFileWithACompleteOne)
{
    os::TTempFolder folder;
    const fs::path file = folder.Path() / "t.mdb";
    BuildDatabase(file, TDatabaseKind::dkReference);
    {
        db::TDatabase db;
        db.OpenFile(file);
        db.Execute("Insert Into Формулы_расчета (Формула) Values ('m = 0.1')");
    }
    BuildDatabase(file, TDatabaseKind::dkReference);
    db::TDatabase db;
    db.OpenFile(file);
    EXPECT_EQ(db.Scalar("Select Count(*) From Формулы_расчета").AsInteger(), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1); // nothing left beside
}

// Semicolons split statements only outside '…', "…" and […]. Line comments starting with -- are
// dropped, but not inside quotes, and empty statements vanish. An unclosed quote throws, quoting
// the rest of the script from that quote on.
TEST(SqlScript, SplitsAtSemicolonsOutsideQuotes)
{
    const struct {
        const char* script;
        std::vector<std::string> statements;
    } cases[] = {
        {"a; b;", {"a", "b"}},
        {"-- note; here\nSelect 1 -- tail\n;\n\n;", {"Select 1"}},
        {"Insert Into T Values ('x;y', 'it''s; ok'); Select \"a;b\"",
         {"Insert Into T Values ('x;y', 'it''s; ok')", "Select \"a;b\""}},
        {"Select [a;b] From T; Select '--' From T", {"Select [a;b] From T", "Select '--' From T"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitSqlScript(c.script), c.statements) << c.script;
    EXPECT_ERROR(SplitSqlScript("Select 'open; Select 2"),
                 "Незакрытая кавычка в сценарии базы данных: 'open; Select 2");
}

// Eighteen layouts are named tables and the rest are prefixes. The lookup ignores case, so
// "окс_точки" finds ОКС_точки, and a name like План_этажа_3 falls to its prefix layout. Column
// clauses split at commas outside parentheses and keep a type's inner spaces.
TEST(MapInfoLayouts, NamedTablesAndPrefixes)
{
    const auto& layouts = MapInfoLayouts();
    EXPECT_EQ(std::count_if(layouts.begin(), layouts.end(), [](const auto& l) { return !l.IsPrefix; }), 18);

    const struct {
        const char* table;
        const char* layout; // "" for none
        size_t columns;
    } cases[] = {
        {"ОКС", "ОКС", 14},
        {"окс_точки", "ОКС_точки", 9},
        {"ГКН_Участки", "ГКН_Участки", 17},
        {"План_листы_12", "План_листы", 2},
        {"План_этажа_3", "План", 1},
        {"Неизвестная", "", 0},
    };
    for (const auto& c : cases) {
        const TMapInfoLayout* layout = FindMapInfoLayout(c.table);
        if (!*c.layout) {
            EXPECT_EQ(layout, nullptr) << c.table;
            continue;
        }
        ASSERT_NE(layout, nullptr) << c.table;
        EXPECT_EQ(layout->Name, c.layout);
        EXPECT_EQ(layout->Columns.size(), c.columns) << c.table;
    }
    const auto columns = ParseColumnClause("Площадь Decimal(20,2),Номер Char (25), Mt Float");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].Type, "Decimal(20,2)");
    EXPECT_EQ(columns[1].Name, "Номер");
    EXPECT_EQ(columns[1].Type, "Char (25)");
    EXPECT_ERROR(ParseColumnClause("Площадь Decimal(20,2"),
                 "Незакрытая скобка в описании полей таблицы MapInfo: \"Площадь Decimal(20,2\".");
}
