/*
 * Tests the import of list schemas, XSD files named d*.xsd, into a reference database. Each test
 * builds a fresh reference database in its own temporary folder and trims the seeded region list
 * to three codes. It writes small schemas made by Schema into an empty subfolder, runs
 * ImportDictionaries, and checks two things: the per-file results (tables filled, rows added,
 * changed and removed, and the skip reason) and the rows left in the tables. Two tests read the
 * published schema set from the shared test folder instead. The last test checks the codes seeded
 * into both templates against those published lists.
 */
#include "TestSupport.h"

#include "data/DictionaryImport.h"
#include "data/Schema.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"

#include <gtest/gtest.h>

#include <map>

using namespace vardel;
using namespace vardel::data;
namespace fs = std::filesystem;

namespace {

// Builds a minimal XSD with one simpleType named `type`, restricting xs:string, and one
// enumeration per pair: the code goes into `value` and the name into the documentation annotation,
// in the order given. Values and names are pasted in unescaped, so they must not hold quotes, '<'
// or '&'. For example, Schema("dWall", {{"061001001001", "Кирпичные"}}) yields a single
// enumeration whose value is 061001001001.
std::string Schema(const std::string& type, const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                      " <xs:simpleType name=\"" + type + "\"><xs:restriction base=\"xs:string\">\n";
    for (const auto& [value, text] : items)
        xml += "  <xs:enumeration value=\"" + value + "\"><xs:annotation><xs:documentation>" + text +
               "</xs:documentation></xs:annotation></xs:enumeration>\n";
    return xml + " </xs:restriction></xs:simpleType>\n</xs:schema>\n";
}

// Every test gets a new temporary folder, a newly built reference database opened as db_, and an
// empty schemas folder, so no rows carry over between tests.
class DictionaryImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildDatabase(folder_.Path() / "ref.mdb", TDatabaseKind::dkReference);
        db_.OpenFile(folder_.Path() / "ref.mdb");
        // Three subjects of the seeded list, so that what an import adds and removes is counted on a few.
        db_.Execute("Delete From dRegionsRF Where ID Not In ('50', '77', '78')");
        // Created empty here; each test writes only the schema files it needs.
        fs::create_directory(schemas_);
    }
    // The table name is pasted into the SQL text, so callers pass only fixed names from the test
    // itself.
    std::int64_t Count(const std::string& table) { return db_.Scalar("Select Count(*) From " + table).AsInteger(); }
    std::string Content(const std::string& table, const std::string& id)
    {
        // A code with no row reads as an empty string; AFaultyFileChangesNothing relies on this to
        // show that code 01 was never written.
        return db_.Scalar("Select Content From " + table + " Where ID = :ID", {{"ID", id}}).AsString();
    }

    os::TTempFolder folder_;
    // Members are built in declaration order, so folder_ already exists when this initializer
    // calls its Path(); moving this line above folder_ would read an unbuilt folder.
    fs::path schemas_ = folder_.Path() / "schemas";
    db::TDatabase db_;
};

} // namespace

TEST_F(DictionaryImport, ListsFollowTheSchemaAndKeepTheirOtherColumns)
{
    // Marks one kept region, so the test can show that an import rewrites codes and names but
    // leaves the list's other columns as they were.
    db_.Execute("Update dRegionsRF Set Used = 1 Where ID = '77'");
    test::WriteText(schemas_ / "dRegionsRF_v03.xsd",
                    Schema("dRegionsRF", {{"77", "Москва"}, {"01", "Республика Адыгея (Адыгея)"}}));
    test::WriteText(schemas_ / "dWall_v02.xsd", Schema("dWall", {{"061001001001", "Кирпичные (полнотелые)"}}));
    test::WriteText(schemas_ / "dNetworkPoints_v02.xsd", Schema("dNetworkPoints", {{"627001000000", "Сохранился"}}));
    // No table exists for this list, so its result names no tables. The readme.txt below does not
    // match d*.xsd and yields no result at all, which is why four results come back for five
    // files.
    test::WriteText(schemas_ / "dUnknown_v01.xsd", Schema("dUnknown", {{"1", "x"}}));
    test::WriteText(schemas_ / "readme.txt", "not a schema");

    // Region list before the import: 50, 77, 78. The schema lists 77 and 01, so 01 is added (Added
    // 1), 50 and 78 are removed (Removed 2), and 77 stays with Used = 1, leaving two rows.
    const auto results = ImportDictionaries(db_, schemas_);
    ASSERT_EQ(results.size(), 4u);
    // Sorted by file name: dNetworkPoints, dRegionsRF, dUnknown, dWall.
    EXPECT_EQ(results[0].Tables, std::vector<std::string>{"dNetworkPoints_02"});   // by name and version
    EXPECT_EQ(results[1].Tables, std::vector<std::string>{"dRegionsRF"});          // by name
    EXPECT_TRUE(results[2].Tables.empty());                                       // no such list
    EXPECT_EQ(results[3].Tables, std::vector<std::string>{"dWalls"});              // dictionaries.txt
    EXPECT_EQ(results[1].Added, 1u);
    EXPECT_EQ(results[1].Removed, 2u);

    EXPECT_EQ(Count("dRegionsRF"), 2);
    EXPECT_EQ(db_.Scalar("Select Used From dRegionsRF Where ID = '77'").AsInteger(), 1);
    EXPECT_EQ(Content("dRegionsRF", "01"), "Республика Адыгея (Адыгея)");
    EXPECT_EQ(Count("dWalls"), 1);
    EXPECT_EQ(Content("dWalls", "061001001001"), "Кирпичные (полнотелые)");
    // The seeded wall row with this code had a different name, so the import counts it as changed
    // rather than added.
    EXPECT_EQ(results[3].Changed, 1u);

    // A second run over the same files must find every list already equal to its schema; any
    // nonzero count means the first run left something unequal.
    const auto again = ImportDictionaries(db_, schemas_);
    for (const auto& result : again) EXPECT_EQ(result.Added + result.Changed + result.Removed, 0u) << result.File;
}

// Lists keyed otherwise than by ID and Content take their codes too; a list kept at the version of
// the technical plan's schema set takes no other version of its schema.
TEST_F(DictionaryImport, ListsWithTheirOwnColumnsAndListsKeptAtTheirVersion)
{
    test::WriteText(schemas_ / "dCategories_v01.xsd",
                    Schema("dCategories", {{"003001000000", "Земли сельскохозяйственного назначения"},
                                           {"003002000000", "Земли населённых пунктов"}}));
    test::WriteText(schemas_ / "dUtilizations_v01.xsd",
                    Schema("dUtilizations", {{"141001000000", "Для сельскохозяйственного производства"}}));
    test::WriteText(schemas_ / "dWall_v01.xsd", Schema("dWall", {{"061001001001", "Кирпичные"}}));
    test::WriteText(schemas_ / "dRegionsRF_v01.xsd", Schema("dRegionsRF", {{"77", "Москва"}}));
    // Counted before the import, so the skipped files can be shown to leave their tables
    // untouched.
    const auto walls = Count("dWalls"), regions = Count("dRegionsRF");

    // The dCategories and dUtilizations lists land in tables whose key and name columns have other
    // names (Код or ID, and Наименование). dWall and dRegionsRF are kept at versions 02 and 03, so
    // their v01 files are skipped with a reason that names the kept version.
    const auto results = ImportDictionaries(db_, schemas_);
    ASSERT_EQ(results.size(), 4u);
    const struct {
        const char* File;
        std::vector<std::string> Tables;
        const char* Skipped;
    } expected[] = {
        {"dCategories_v01.xsd", {"Категории_земель"}, ""},
        {"dRegionsRF_v01.xsd", {}, "справочник базы ведется по версии 03"},
        {"dUtilizations_v01.xsd", {"Виды_использования"}, ""},
        {"dWall_v01.xsd", {}, "справочник базы ведется по версии 02"},
    };
    // The expected rows are listed in file-name order, matching the order in which the results
    // come back.
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].File, expected[i].File);
        EXPECT_EQ(results[i].Tables, expected[i].Tables) << expected[i].File;
        EXPECT_EQ(results[i].Skipped, expected[i].Skipped) << expected[i].File;
    }
    EXPECT_EQ(db_.Scalar("Select Наименование From Категории_земель Where Код = '003002000000'").AsString(),
              "Земли населённых пунктов");
    EXPECT_EQ(db_.Scalar("Select Наименование From Виды_использования Where ID = '141001000000'").AsString(),
              "Для сельскохозяйственного производства");
    EXPECT_EQ(Count("dWalls"), walls);
    EXPECT_EQ(Count("dRegionsRF"), regions);

    // A code the schema no longer lists leaves the list; a name follows the schema.
    test::WriteText(schemas_ / "dCategories_v01.xsd",
                    Schema("dCategories", {{"003002000000", "Земли населенных пунктов"}}));
    // The rewritten file drops 003001000000 and spells the other name with е instead of ё, so that
    // one file yields Removed 1 and Changed 1. It sorts first, so it is again[0].
    const auto again = ImportDictionaries(db_, schemas_);
    EXPECT_EQ(again[0].Removed, 1u);
    EXPECT_EQ(again[0].Changed, 1u);
    EXPECT_EQ(Count("Категории_земель"), 1);
}

// One versioned file fills two tables, the versioned dAllDocuments_05 and the plain dAllDocuments,
// in that order. In both, the import also fills the Grp and Prg columns of each code, checked here
// on the child code 008001002000.
TEST_F(DictionaryImport, DocumentKindsGetTheirGroupCodes)
{
    test::WriteText(schemas_ / "dAllDocuments_v05.xsd",
                    Schema("dAllDocuments", {{"008001000000", "Документы, удостоверяющие личность"},
                                             {"008001002000", "Паспорт гражданина СССР"}}));
    const auto results = ImportDictionaries(db_, schemas_);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Tables, (std::vector<std::string>{"dAllDocuments_05", "dAllDocuments"}));
    for (const char* table : {"dAllDocuments_05", "dAllDocuments"}) {
        EXPECT_EQ(db_.Scalar(std::string("Select Grp From ") + table + " Where ID = '008001002000'").AsString(),
                  "0102");
        EXPECT_EQ(db_.Scalar(std::string("Select Prg From ") + table + " Where ID = '008001002000'").AsInteger(), 2);
        EXPECT_EQ(Count(table), 2);
    }
}

// The region file is valid and sorts before the broken wall file. After the throw, the region list
// still has its old row count and no code 01, so the valid file's changes do not persist when a
// later file fails.
TEST_F(DictionaryImport, AFaultyFileChangesNothing)
{
    const auto before = Count("dRegionsRF");
    test::WriteText(schemas_ / "dRegionsRF_v03.xsd", Schema("dRegionsRF", {{"01", "Адыгея"}}));
    test::WriteText(schemas_ / "dWall_v02.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><oops>");
    try {
        ImportDictionaries(db_, schemas_);
        // Reached only when the import returns instead of throwing.
        FAIL() << "a broken schema was accepted";
    } catch (const TError& e) {
        // The message must name the faulty file, so the user can tell which of many schemas is
        // broken.
        EXPECT_NE(std::string(e.what()).find("dWall_v02.xsd"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Count("dRegionsRF"), before);
    EXPECT_TRUE(Content("dRegionsRF", "01").empty());

    // Recreated empty, so the folder exists but holds no d*.xsd file.
    fs::remove_all(schemas_);
    fs::create_directory(schemas_);
    EXPECT_ERROR(ImportDictionaries(db_, schemas_), "нет схем справочников (файлов d*.xsd)."); // no d*.xsd
    EXPECT_ERROR(ImportDictionaries(db_, folder_.Path() / "missing"),
                 "Папка схем \"" + (folder_.Path() / "missing").string() + "\" не найдена.");
}

// Needs the published schema set in the shared test folder. It checks whole-file reading (555
// document kinds; name and version taken from the file) before importing the full set.
TEST_F(DictionaryImport, PublishedSchemasLoadWhole)
{
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/dAllDocuments_v05.xsd");
    const fs::path published = test::SharedDir() / "schemas/TP_v07";
    EXPECT_EQ(ReadDictionarySchema(published / "dAllDocuments_v05.xsd").Items.size(), 555u);
    const TDictionary regions = ReadDictionarySchema(published / "dRegionsRF_v03.xsd");
    EXPECT_EQ(regions.Name, "dRegionsRF");
    EXPECT_EQ(regions.Version, "03");
    // A documentation text left in a comment does not count: the value keeps its current name.
    const TDictionary points = ReadDictionarySchema(published / "dNetworkPoints_v02.xsd");
    ASSERT_EQ(points.Items.size(), 4u);
    // The second item of the points list must carry its live documentation text, not a text that
    // sits inside an XML comment.
    EXPECT_EQ(points.Items[1], (std::pair<std::string, std::string>{"627002000000", "Отсутствует"}));

    ImportDictionaries(db_, published);
    EXPECT_EQ(Count("dAllDocuments_05"), 555);
    EXPECT_EQ(Count("dAllDocuments"), 555);
    // The region list ends up exactly as large as its schema, so every seeded region outside it is
    // removed.
    EXPECT_EQ(Count("dRegionsRF"), static_cast<std::int64_t>(regions.Items.size()));
    EXPECT_EQ(Count("dWalls"), 31);
    EXPECT_EQ(Content("dAllDocuments_05", "008001001000"), "Паспорт гражданина Российской Федерации");
}

// The codes seeded into the templates are codes of the published lists, under the same names.
TEST(SeededCodes, AgreeWithThePublishedLists)
{
    // Builds both template kinds. Each case pairs a query returning code and name with the
    // published schema that those rows must agree with.
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/dWall_v02.xsd");
    os::TTempFolder folder;
    BuildDatabase(folder.Path() / "p.mdb", TDatabaseKind::dkProject);
    BuildDatabase(folder.Path() / "r.mdb", TDatabaseKind::dkReference);
    db::TDatabase project, reference;
    project.OpenFile(folder.Path() / "p.mdb");
    reference.OpenFile(folder.Path() / "r.mdb");

    const struct {
        db::TDatabase* db;
        const char* sql; // code and name (name "" when only the code counts)
        const char* schema;
    } cases[] = {
        {&project, "Select ID, Content From d_AssBuilding", "dAssBuilding_v04.xsd"},
        {&project, "Select ID, Content From d_AssFlat", "dAssFlat_v02.xsd"},
        {&project, "Select ID, Content From d_AssFlatTypes", "dAssFlatType_v01.xsd"},
        {&project, "Select ID, Content From d_OKSWalls", "dWall_v02.xsd"},
        {&project, "Select ID, Content From d_Culturals", "dCultural_v01.xsd"},
        {&project, "Select ID, Content From d_TypeParameters", "dTypeParameter_v01.xsd"},
        {&project, "Select ID, Content From d_TypeStorey", "dTypeStorey_v01.xsd"},
        {&project, "Select ID, Content From d_NetworkPoints_02", "dNetworkPoints_v02.xsd"},
        {&project, "Select Realty_ID, '' From d_OKSTypes", "dRealty_v04.xsd"},
        {&reference, "Select ID, Content From dAssBuilding", "dAssBuilding_v04.xsd"},
        {&reference, "Select ID, Content From dWalls", "dWall_v02.xsd"},
        {&reference, "Select ID, Content From dTypeParameter", "dTypeParameter_v01.xsd"},
        {&reference, "Select ID, Content From dGeopointOpred", "dGeopointOpred_v01.xsd"},
        {&reference, "Select ID, Content From dNetworkPoints_02", "dNetworkPoints_v02.xsd"},
        {&reference, "Select ID, Content From dOldNumbers_02", "dOldNumber_v02.xsd"},
        {&reference, "Select ID, Content From dAllDocuments_05", "dAllDocuments_v05.xsd"},
        {&reference, "Select ID, Content From dRegionsRF", "dRegionsRF_v03.xsd"},
    };
    for (const auto& c : cases) {
        // Maps each published code to its case-folded name, so names compare without regard to
        // case; if a code appears twice, the later name wins.
        std::map<std::string, std::string> published;
        for (const auto& [code, text] : ReadDictionarySchema(test::SharedDir() / "schemas/TP_v07" / c.schema).Items)
            published[code] = os::FoldCase(text);
        db::TDataset rows(*c.db, c.sql);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const std::string code = rows.Field(0).AsString();
            const auto found = published.find(code);
            // ASSERT ends the whole test at the first seeded code that the published list lacks.
            ASSERT_NE(found, published.end()) << c.sql << ": " << code;
            // An empty name, as the d_OKSTypes query gives, means only the code is checked.
            if (!rows.Field(1).AsString().empty()) {
                EXPECT_EQ(os::FoldCase(rows.Field(1).AsString()), found->second) << c.sql << ": " << code;
            }
        }
    }
}
