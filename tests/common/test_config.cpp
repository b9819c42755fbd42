// The connection template, the configuration record and the look-ups on real databases.
#include "common/u_config.h"
#include "platform/db/Database.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace vardel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using TSetting = std::pair<std::string, std::optional<std::string>>;

// Resets the cached provider before and after every test, because GetConProvider keeps the first
// value it reads for the life of the module.
class ConfigTest : public testing::Test {
protected:
    void SetUp() override { ResetConProvider(); }
    void TearDown() override { ResetConProvider(); }

    // Application folder with a trailing slash, the form every appPath argument below takes.
    std::string App() const { return folder_.Path().string() + "/"; }

    // Builds the reference database with a settings table; a nullopt value is stored as null
    // rather than as empty text.
    void MakeSettings(const std::vector<TSetting>& rows)
    {
        const auto file = folder_.Path() / kRefDatabase;
        db::TDatabase::CreateFile(file);
        db::TDatabase db;
        db.OpenFile(file);
        db.Execute("Create Table Настройки (ID COUNTER PRIMARY KEY, Параметр TEXT(50), Значение MEMO)");
        for (const auto& [key, value] : rows)
            db.Execute("Insert Into Настройки (Параметр, Значение) Values (:K, :V)",
                       {{"K", key}, {"V", value ? db::TValue(*value) : db::TValue()}});
    }

    // The texts of the log lines, without their time stamps.
    std::vector<std::string> LogLines() const
    {
        const std::string log = os::FromAnsi(test::ReadText(folder_.Path() / "log_vardel.txt"));
        std::vector<std::string> lines;
        for (size_t at = 0; at < log.size();) {
            const size_t end = log.find("\r\n", at);
            const std::string line = log.substr(at, end - at);
            // Each stamp ends with "] ", so "[26.03.05 07:08:09] Начало" gives "Начало"; a text
            // that starts with a space, such as " ConnectionString: ...", keeps it.
            lines.push_back(line.substr(line.find("] ") + 2));
            at = end + 2;
        }
        return lines;
    }

    // The nine fields in declaration order, as text, so a whole record compares with one list.
    static std::vector<std::string> Fields(const TCfgBase& cfg)
    {
        return {CfgText(cfg.projection), CfgText(cfg.export_kind), CfgText(cfg.export_size),
                CfgText(cfg.export_pdf),  CfgText(cfg.win_scale),   CfgText(cfg.usl_width),
                CfgText(cfg.usl_height),  CfgText(cfg.cur_year),    CfgText(cfg.kladr_update)};
    }

    os::TTempFolder folder_ {"vardel-cfg"};
};

TEST_F(ConfigTest, ProviderComesFromIniOnceElseBuiltIn)
{
    struct TCase {
        std::optional<std::string> ini;
        std::string provider;
    };
    // No file, a foreign section and an empty CON all give the built-in provider; the last case
    // shows the section and key matched regardless of case, with spaces around "=" trimmed.
    const TCase cases[] = {
        {std::nullopt, kDefaultConProvider},
        {"[Other]\r\nCON=Provider=X;Data Source=%s%s\r\n", kDefaultConProvider},
        {"[Win64]\r\nCON=\r\n", kDefaultConProvider},
        {"[win64]\r\ncon = Provider=SQLite3;Data Source=%s%s;Mode=ReadWrite\r\n",
         "Provider=SQLite3;Data Source=%s%s;Mode=ReadWrite"},
    };
    for (const TCase& c : cases) {
        os::TTempFolder app("vardel-cfg");
        const std::string appPath = app.Path().string() + "/";
        if (c.ini) test::WriteText(app.Path() / kConfigIni, *c.ini);
        ResetConProvider();
        // Code 2 makes the look-up log to log_vardel.txt, which the checks below read.
        EXPECT_EQ(GetConProvider(appPath, 2), c.provider);
        // Kept for the life of the module: a changed file is not read again.
        test::WriteText(app.Path() / kConfigIni, "[Win64]\r\nCON=Provider=Другой;Data Source=%s%s\r\n");
        EXPECT_EQ(GetConProvider(appPath, 2), c.provider);
        // The rewritten value is never read, so it never reaches the log.
        EXPECT_EQ(test::ReadText(app.Path() / "log_vardel.txt").find(os::ToAnsi("Другой")), std::string::npos);
        EXPECT_NE(
            test::ReadText(app.Path() / "log_vardel.txt").find("] CON_PROVIDER__ - " + os::ToAnsi(c.provider) + "\r\n"),
            std::string::npos);
    }
}

TEST_F(ConfigTest, ConnectionStringFillsTheTemplateVerbatim)
{
    struct TCase {
        const char* pattern;
        const char* expected;
    };
    // Both %s receive the folder and file name verbatim, even when the folder contains %d%n. %%
    // becomes % and placeholders after the first two stay literal, as "X=%s%d" shows.
    const TCase cases[] = {
        {"Provider=SQLite3;Data Source=%s%s", "Provider=SQLite3;Data Source=/app/%d%n/Справочники.mdb"},
        {"Data Source=%s%s;Ratio=100%%", "Data Source=/app/%d%n/Справочники.mdb;Ratio=100%"},
        {"Data Source=%s%s;X=%s%d", "Data Source=/app/%d%n/Справочники.mdb;X=%s%d"},
    };
    for (const TCase& c : cases) {
        test::WriteText(folder_.Path() / kConfigIni, std::string("[Win64]\nCON=") + c.pattern + "\n");
        ResetConProvider();
        // Loads the pattern under test after the reset; code 0 writes no log.
        GetConProvider(App(), 0);
        EXPECT_EQ(ConnectionString("/app/%d%n/", kRefDatabase), c.expected) << c.pattern;
    }
}

// A folder named with the connection string's own syntax still names that folder.
TEST_F(ConfigTest, PathsInTheConnectionStringAreNoSyntax)
{
    const struct {
        const char* Pattern;
        const char* Folder;
    } cases[] = {
        {"Provider=SQLite3;Data Source=%s%s", "/work/a;b/"},
        {"Provider=SQLite3;Data Source=%s%s", "/work/\"кавычки\" и 'апострофы'/"},
        {"Provider=SQLite3;Data Source=%s%s", " /work/пробел в начале/"},
        {"Provider=SQLite3;Data Source=\"%s%s\";Mode=Read", "/work/a;\"b\"/"},
        {"Provider=SQLite3;Data Source='%s%s'", "/work/it's;here/"},
    };
    for (const auto& c : cases) {
        test::WriteText(folder_.Path() / kConfigIni, std::string("[Win64]\nCON=") + c.Pattern + "\n");
        ResetConProvider();
        GetConProvider(App(), 0);
        // Parsing the result back must give the folder and file name unchanged, so semicolons,
        // quotes and a leading space in the folder must not end or alter the data source.
        const auto params = db::ParseConnectionString(ConnectionString(c.Folder, kPrjDatabase));
        EXPECT_EQ(params.DataSource, std::string(c.Folder) + kPrjDatabase) << c.Pattern;
        EXPECT_EQ(params.Provider, "SQLite3") << c.Pattern;
    }
    // and a project in such a folder opens
    std::filesystem::remove(folder_.Path() / kConfigIni);
    ResetConProvider();
    const std::filesystem::path odd = folder_.Path() / "проект;2";
    std::filesystem::create_directory(odd);
    db::TDatabase::CreateFile(odd / kPrjDatabase);
    EXPECT_NO_THROW(db::TDatabase(ConnectionString(odd.string() + "/", kPrjDatabase)));
}

TEST_F(ConfigTest, RecordTakesStoredValuesOrDefaults)
{
    const std::string projection = "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 1300000, -5500000";
    const std::string longProjection(200, 'p');
    struct TCase {
        std::vector<TSetting> rows;
        std::vector<std::string> fields;
    };
    // Empty and null values fall back to defaults; any other text is kept as stored, untrimmed and
    // unnormalized ("0125", " 6 ", "Да"). Over-long values are cut to the field: "JPEG2000" to
    // "JPEG20", "3.14159" to "3.141", "ДАДА" to "ДАД", the projection to 150 characters.
    const TCase cases[] = {
        {{},
         {"NonEarth Units \"m\" Bounds (0,0)(2000000,2000000)", "JPEG", "300", "да", "100", "6", "3.2", "2022", "да"}},
        {{{"projection", projection},
          {"export_kind", "PNG"},
          {"export_size", "600"},
          {"export_pdf", "нет"},
          {"win_scale", "125"},
          {"usl_width", "7"},
          {"usl_height", "4.5"},
          {"year", "2023"},
          {"kladr_update", "нет"}},
         {projection, "PNG", "600", "нет", "125", "7", "4.5", "2023", "нет"}},
        {{{"export_size", ""},
          {"win_scale", "0125"},
          {"year", "2023"},
          {"export_pdf", std::nullopt},
          {"kladr_update", "Да"},
          {"usl_width", " 6 "}},
         {"NonEarth Units \"m\" Bounds (0,0)(2000000,2000000)", "JPEG", "300", "да", "0125", " 6 ", "3.2", "2023",
          "Да"}},
        {{{"projection", longProjection},
          {"export_kind", "JPEG2000"},
          {"usl_height", "3.14159"},
          {"kladr_update", "ДАДА"}},
         {longProjection.substr(0, 150), "JPEG20", "300", "да", "100", "6", "3.141", "2022", "ДАД"}},
    };
    for (const TCase& c : cases) {
        std::filesystem::remove(folder_.Path() / kRefDatabase);
        MakeSettings(c.rows);
        TCfgBase cfg;
        // Filling with 'x' exposes any field the call leaves unwritten.
        std::memset(&cfg, 'x', sizeof cfg);
        GetCfgBase(App(), cfg);
        EXPECT_EQ(Fields(cfg), c.fields);
    }
    // The built-in template filled with the app folder and the reference database name is logged.
    EXPECT_THAT(LogLines(),
                testing::Contains(" ConnectionString: Provider=SQLite3;Data Source=" + App() + "Справочники.mdb"));
}

TEST_F(ConfigTest, ValuesAreCutAtCharacterBoundaries)
{
    const std::string previous = os::AnsiCodePage();
    // Under UTF-8 the fields keep only whole letters: four "ё" become three, the default for
    // export_pdf keeps a single letter, and the two-letter win_scale keeps one, with the rest
    // zero-filled.
    os::SetAnsiCodePage("UTF-8"); // two bytes a letter: "да" no longer fits three
    MakeSettings({{"export_kind", "ёёёё"}, {"win_scale", "漢字"}});
    TCfgBase cfg {};
    try {
        GetCfgBase(App(), cfg);
    } catch (...) {
        os::SetAnsiCodePage(previous);
        throw;
    }
    os::SetAnsiCodePage(previous);
    EXPECT_EQ(std::string(cfg.export_pdf, 3), std::string("\xD0\xB4\0", 3));
    EXPECT_EQ(std::string(cfg.export_kind, 6), "ёёё");
    EXPECT_EQ(std::string(cfg.win_scale, 5), std::string("漢\0\0", 5));
}

TEST_F(ConfigTest, LogsEveryStepAndTheUpdateFlag)
{
    MakeSettings({{"kladr_update", "нет"}});
    TCfgBase cfg {};
    GetCfgBase(App(), cfg);
    EXPECT_THAT(LogLines(), ElementsAre("Начало GetCfgBase", "CON_PROVIDER__ - " + std::string(kDefaultConProvider),
                                        " ConnectionString: Provider=SQLite3;Data Source=" + App() + "Справочники.mdb",
                                        " Обновление ФИАС: нет", "Конец GetCfgBase"));
}

TEST_F(ConfigTest, FailureLeavesTheRecordAndStillLogsTheFlag)
{
    struct TCase {
        bool database;
        const char* mentions;
    };
    // No database file gives an error naming the file; an empty database gives one naming the
    // missing settings table.
    for (const TCase& c : {TCase {false, "Справочники.mdb"}, TCase {true, "Настройки"}}) {
        std::filesystem::remove(folder_.Path() / kRefDatabase);
        std::filesystem::remove(folder_.Path() / "log_vardel.txt");
        if (c.database) db::TDatabase::CreateFile(folder_.Path() / kRefDatabase);
        TCfgBase cfg;
        std::memset(&cfg, 'x', sizeof cfg);
        try {
            GetCfgBase(App(), cfg);
            ADD_FAILURE() << "no error";
        } catch (const TError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.mentions));
        }
        // Every byte is still 'x': a failed read never writes part of the record.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cfg), sizeof cfg), std::string(sizeof cfg, 'x'));
        const auto lines = LogLines();
        ASSERT_FALSE(lines.empty());
        // The flag line is logged even on failure, with an empty value, and the closing line is
        // not.
        EXPECT_EQ(lines.back(), " Обновление ФИАС: ");
        EXPECT_THAT(lines, testing::Not(testing::Contains("Конец GetCfgBase")));
        // A failed attempt on a missing database does not create the file.
        EXPECT_FALSE(std::filesystem::exists(folder_.Path() / kRefDatabase) && !c.database);
    }
}

TEST_F(ConfigTest, LookupsUseParametersAndPlainNames)
{
    const auto file = folder_.Path() / kPrjDatabase;
    db::TDatabase::CreateFile(file);
    db::TDatabase db;
    db.OpenFile(file);
    db.Execute("Create Table dRegionsRF (ID TEXT(2), Content TEXT(100), Used YESNO)");
    db.Execute("Insert Into dRegionsRF Values ('50', 'Московская область', True), ('77', 'Москва', False), "
               "('78', 'Санкт-Петербург', True)");

    // The third argument is an expression evaluated per row for the item's text, and the fourth
    // filters rows.
    const auto used = LookupItems(db, "dRegionsRF", "ID & \" - \" & Content", "Used=True");
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[1].Id.AsInteger(), 78);
    EXPECT_EQ(used[1].Text, "78 - Санкт-Петербург");
    EXPECT_EQ(LookupItems(db, "dRegionsRF", "Content").size(), 3u);

    EXPECT_EQ(LookupValue(db, "dRegionsRF", "Content", "ID", "77"), "Москва");
    // The key is passed as a parameter, so the quotes in it are matched as text and nothing is
    // found.
    EXPECT_EQ(LookupValue(db, "dRegionsRF", "Content", "ID", "77' or '1'='1"), "");
    EXPECT_EQ(FirstValue(db, "dRegionsRF", "Content", "Used=True"), "Московская область");
    // The key narrows the whole filter, "or" included.
    EXPECT_EQ(FirstValue(db, "dRegionsRF", "Content", "Used=True or ID='77'", "ID", "50"), "Московская область");
    EXPECT_EQ(FirstValue(db, "dRegionsRF", "Content", "Used=True or ID='77'", "ID", "99"), "");
    // With an empty filter only the key selects the row.
    EXPECT_EQ(FirstValue(db, "dRegionsRF", "Content", "", "ID", "77"), "Москва");
    EXPECT_THAT(QueryRows(db, "Select ID, Content From dRegionsRF Where ID > :ID Order By ID", {{"ID", "70"}}),
                ElementsAre(ElementsAre("77", "Москва"), ElementsAre("78", "Санкт-Петербург")));

    // Letters, including Cyrillic, digits and underscores pass; spaces, punctuation, quotes,
    // brackets, dots and the empty name do not.
    for (const char* name : {"dRegionsRF", "Настройки", "Окно_технический_план_xml", "d_GeoNets2"})
        EXPECT_TRUE(IsPlainName(name)) << name;
    for (const char* name : {"", "a b", "T; Drop Table T", "T--", "\"T\"", "[T]", "T.ID"})
        EXPECT_FALSE(IsPlainName(name)) << name;
    // The table name is rejected before any query runs, and the table still exists afterwards.
    EXPECT_ERROR(LookupValue(db, "dRegionsRF; Drop Table dRegionsRF", "Content", "ID", "1"),
                 "Недопустимое имя таблицы или поля: \"dRegionsRF; Drop Table dRegionsRF\".");
    EXPECT_ERROR(FirstValue(db, "dRegionsRF", "Content", "", "ID=1 or ID", "1"),
                 "Недопустимое имя таблицы или поля: \"ID=1 or ID\".");
    EXPECT_TRUE(db.TableExists("dRegionsRF"));
}

} // namespace
} // namespace vardel
