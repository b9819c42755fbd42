// Databases of earlier versions, whose definitions name the module's collation: opening one
// rebuilds it without it, keeping every row, BLOB, row identifier, sequence, index, trigger and
// view, after which a plain SQLite connection (nothing registered) reads every table; a failed
// rebuild leaves the file as it was; a read-only one is converted in memory only.
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/SchemaUpgrade.h"
#include "platform/db/SqlFunctions.h"
#include "platform/os/TempFolder.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

namespace vardel::db {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// A raw SQLite connection; `withModule` registers what the module registers.
class TRawDb {
public:
    // Opens read-write and creates the file if it is missing. A failed open is recorded as a test
    // failure instead of throwing, and SQLite's message for that handle explains it.
    TRawDb(const std::filesystem::path& file, bool withModule)
    {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db_);
        // Without this registration, any table whose definition names RU_NOCASE cannot be read, as
        // the first upgrade test shows.
        if (withModule) RegisterTextFunctions(db_);
    }
    ~TRawDb() { sqlite3_close(db_); }
    // Copies are forbidden because two copies would close the same handle twice.
    TRawDb(const TRawDb&) = delete;
    TRawDb& operator=(const TRawDb&) = delete;

    // "" when it runs, else SQLite's message.
    std::string Exec(const std::string& sql)
    {
        char* message = nullptr;
        // sqlite3_exec runs every statement in the text, in order, and stops at the first one that
        // fails.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return "";
        // On failure the message may still be null, which gives "?". Any message SQLite allocated
        // must be released with sqlite3_free.
        std::string text = message ? message : "?";
        sqlite3_free(message);
        return text;
    }
    // Every row, its values joined by "|" (BLOBs in hex); an error gives one row "error: ...".
    std::vector<std::string> Rows(const std::string& sql)
    {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        // Only the first statement of the text is prepared. If preparing fails, the result is a
        // single error row and no statement is left to finalize.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return {"error: " + std::string(sqlite3_errmsg(db_))};
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                row += i ? "|" : "";
                // BLOBs are written as x'..' literals, two hex digits per byte. Byte 0x0D becomes
                // "0D" from its high half (>> 4) and its low half (& 15). Zeroblob(3) gives
                // x'000000', and an empty BLOB gives x'' because the loop runs zero times.
                if (sqlite3_column_type(statement, i) == SQLITE_BLOB) {
                    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, i));
                    static const char digits[] = "0123456789ABCDEF";
                    row += "x'";
                    for (int k = 0; k < sqlite3_column_bytes(statement, i); ++k)
                        row += std::string {digits[bytes[k] >> 4], digits[bytes[k] & 15]};
                    row += "'";
                } else if (const auto* text = sqlite3_column_text(statement, i)) {
                    row += reinterpret_cast<const char*>(text);
                } else {
                    row += "NULL";
                }
            }
            rows.push_back(row);
        }
        // An error while stepping is appended after the rows read so far, so a partial result is
        // still visible.
        if (rc != SQLITE_DONE) rows.push_back("error: " + std::string(sqlite3_errmsg(db_)));
        sqlite3_finalize(statement);
        return rows;
    }
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Double quotes make names with spaces or SQL words, such as "Имена COLLATE RU_NOCASE", one
// identifier.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The earlier definitions: text columns and indexes with the collation; a sequence past the
// largest key; BLOBs; row identifiers with a gap; a view, a trigger, a foreign key (with one
// broken link the database already had); and a name, a literal and a comment that only spell it.
const char* const kOldDatabase[] = {
    "CREATE TABLE Справочник (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(50) COLLATE RU_NOCASE, "
    "Note LONGTEXT COLLATE RU_NOCASE, Data LONGBINARY, Nn INTEGER)",
    "CREATE INDEX Справочник_Name ON Справочник (Name)",
    "CREATE UNIQUE INDEX Справочник_Nn ON Справочник (Nn)",
    "CREATE TABLE Коды (ID TEXT(2) COLLATE RU_NOCASE PRIMARY KEY, Content TEXT(100) COLLATE \"RU_NOCASE\")",
    "CREATE TABLE Ссылки (Title TEXT COLLATE ru_nocase, Ref INTEGER REFERENCES Справочник (ID))",
    "CREATE INDEX Ссылки_Title ON Ссылки (Title COLLATE RU_NOCASE, Ref)",
    "CREATE TABLE Числа (N INTEGER, Label TEXT)",
    "CREATE INDEX Числа_Label ON Числа (Label COLLATE RU_NOCASE)",
    "CREATE TABLE [Имена COLLATE RU_NOCASE] (\"Имя COLLATE RU_NOCASE\" TEXT COLLATE RU_NOCASE, "
    "Val TEXT DEFAULT 'COLLATE RU_NOCASE' /* COLLATE RU_NOCASE */)",
    "CREATE VIEW Названия AS SELECT Name FROM Справочник WHERE Name COLLATE RU_NOCASE <> 'x'",
    "CREATE TRIGGER Ссылки_новая AFTER INSERT ON Ссылки BEGIN UPDATE Справочник SET Nn = Nn + 100 WHERE ID = new.Ref; "
    "END",
    "INSERT INTO Справочник (Name, Note, Data, Nn) VALUES ('Москва', 'столица', x'00FF0D0A00', 1), "
    "('Ёлка', NULL, zeroblob(3), 2), ('Тверь', 'x', NULL, 3)",
    "DELETE FROM Справочник WHERE ID = 3",
    "UPDATE sqlite_sequence SET seq = 10 WHERE name = 'Справочник'",
    "INSERT INTO Коды VALUES ('50', 'Московская область'), ('77', 'Москва')",
    "INSERT INTO Ссылки (Title, Ref) VALUES ('а', 1), ('б', 2), ('в', 1), ('г', 99)",
    "DELETE FROM Ссылки WHERE Title = 'б'",
    "INSERT INTO Числа VALUES (1, 'один')",
    "INSERT INTO [Имена COLLATE RU_NOCASE] (\"Имя COLLATE RU_NOCASE\") VALUES ('имя')",
};

void WriteOldDatabase(const std::filesystem::path& file)
{
    // Writing uses a connection with the module registered, because inserting into tables and
    // indexes that name RU_NOCASE needs the collation.
    TRawDb db(file, true);
    for (const char* sql : kOldDatabase) ASSERT_EQ(db.Exec(sql), "") << sql;
}

// Names and kinds of the schema, and every row of every table with its row identifier.
std::map<std::string, std::vector<std::string>> Content(TRawDb& db)
{
    std::map<std::string, std::vector<std::string>> content;
    // type, name and tbl_name only: the stored SQL text is expected to change in the rebuild, so
    // it is not compared.
    content["(schema)"] = db.Rows("SELECT type, name, tbl_name FROM sqlite_master ORDER BY type, name");
    // sqlite_sequence is left out of this loop and read by name below. rowid is selected
    // explicitly so that row identifiers, including the gap left by deleting ID 3, must survive.
    for (const std::string& table :
         db.Rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'"))
        content[table] = db.Rows("SELECT rowid, * FROM " + Quoted(table) + " ORDER BY rowid");
    content["sqlite_sequence"] = db.Rows("SELECT name, seq FROM sqlite_sequence ORDER BY name");
    // The link to the missing row 99 was already broken. It must still be reported afterwards,
    // neither lost nor repaired.
    content["(broken links)"] = db.Rows("PRAGMA foreign_key_check");
    return content;
}

TEST(SchemaUpgrade, AnOldDatabaseIsRebuiltKeepingEverythingAndOpensWithoutTheModule)
{
    os::TTempFolder folder("vardel-upgrade");
    const auto file = folder.Path() / "Справочники.mdb";
    WriteOldDatabase(file);
    std::map<std::string, std::vector<std::string>> before;
    {
        TRawDb plain(file, false);
        // what a user of the SQLite shell met
        EXPECT_THAT(plain.Rows("SELECT count(*) FROM Коды").front(),
                    HasSubstr("no such collation sequence: RU_NOCASE"));
        TRawDb module(file, true);
        before = Content(module);
        // The old file is recognised as naming the collation before anything converts it.
        EXPECT_TRUE(NamesModuleCollation(module.Handle()));
    }
    {
        TDatabase db;
        // Opening through TDatabase performs the rebuild. The block closes it before the plain
        // connection below opens the file.
        db.OpenFile(file);
        EXPECT_EQ(db.Scalar("Select Count(*) From Справочник Where Name = 'МОСКВА'").AsInteger(), 1);
    }

    TRawDb plain(file, false);
    // Same schema objects, every row with its rowid and BLOB, the same sequence and the same
    // broken link as before.
    EXPECT_EQ(Content(plain), before);
    for (const std::string& sql : plain.Rows("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL"))
        EXPECT_EQ(WithoutModuleCollation(sql), sql);
    for (const std::string& object : plain.Rows("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')")) {
        for (const std::string& row : plain.Rows("SELECT * FROM " + Quoted(object)))
            EXPECT_THAT(row, Not(StartsWith("error")));
    }
    EXPECT_EQ(plain.Rows("PRAGMA integrity_check"), std::vector<std::string> {"ok"});
    // what only spelled the collation is kept as written
    EXPECT_THAT(plain.Rows("SELECT sql FROM sqlite_master WHERE name = 'Имена COLLATE RU_NOCASE'").front(),
                AllOf(HasSubstr("\"Имя COLLATE RU_NOCASE\" TEXT,"),
                      HasSubstr("DEFAULT 'COLLATE RU_NOCASE' /* COLLATE RU_NOCASE */")));
    // the trigger and the sequence still work (two links to row 1 made it 201 before)
    EXPECT_EQ(plain.Rows("SELECT Nn FROM Справочник WHERE ID = 1"), std::vector<std::string> {"201"});
    EXPECT_EQ(plain.Exec("INSERT INTO Ссылки (Title, Ref) VALUES ('д', 1)"), "");
    EXPECT_EQ(plain.Rows("SELECT Nn FROM Справочник WHERE ID = 1"), std::vector<std::string> {"301"});
    // The sequence was set to 10 while the largest ID is 2, so the next key being 11 shows that
    // sqlite_sequence was carried over.
    EXPECT_EQ(plain.Exec("INSERT INTO Справочник (Name) VALUES ('Новая')"), "");
    EXPECT_EQ(plain.Rows("SELECT max(ID) FROM Справочник"), std::vector<std::string> {"11"});
}

TEST(SchemaUpgrade, AFailedRebuildLeavesTheFileAsItWasAndSaysSo)
{
    os::TTempFolder folder("vardel-upgrade");
    const auto file = folder.Path() / "Тех_план.mdb";
    {
        // Created with the module so that the collation can be named. ignore_check_constraints
        // lets the row N = -1 in, and the rebuild's copy into the new table then fails the CHECK.
        TRawDb db(file, true);
        // A row that breaks its table's own check: the new table refuses to take it.
        for (const char* sql :
             {"CREATE TABLE Т (ID INTEGER PRIMARY KEY, Name TEXT COLLATE RU_NOCASE, N INTEGER CHECK (N > 0))",
              "CREATE TABLE Другая (Name TEXT COLLATE RU_NOCASE)", "INSERT INTO Другая VALUES ('x')",
              "PRAGMA ignore_check_constraints = ON", "INSERT INTO Т (Name, N) VALUES ('а', -1)"})
            ASSERT_EQ(db.Exec(sql), "") << sql;
    }
    // The whole file is kept as bytes so that any change at all can be seen.
    const std::string bytes = test::ReadText(file);
    TDatabase db;
    try {
        db.OpenFile(file);
        FAIL() << "opened";
    } catch (const TDbError& e) {
        EXPECT_EQ(e.Kind(), TDbFailure::dfConversion);
        // A dfConversion error names the file itself as its object.
        EXPECT_EQ(e.Object(), file.string());
        EXPECT_THAT(std::string(e.what()),
                    AllOf(StartsWith("Не удалось обновить структуру базы данных \"" + file.string()),
                          HasSubstr("CHECK constraint failed"), HasSubstr("Файл оставлен без изменений.")));
    }
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(test::ReadText(file), bytes);
    // Besides the bytes being unchanged, no rollback journal is left next to the file.
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
}

TEST(SchemaUpgrade, AReadOnlyDatabaseIsConvertedInMemoryOnly)
{
    os::TTempFolder folder("vardel-upgrade");
    const auto file = folder.Path() / "Справочники.mdb";
    WriteOldDatabase(file);
    const std::string bytes = test::ReadText(file);
    {
        TDatabase db;
        // Mode=Read: the conversion can only take place in memory.
        db.Open("Provider=SQLite3;Data Source=" + file.string() + ";Mode=Read");
        // In this session the comparison ignores case: 'МОСКВА' finds 'Москва'.
        EXPECT_EQ(db.Scalar("Select Content From Коды Where Content = 'МОСКВА'").AsString(), "Москва");
        // Two rows remain in Справочник, because ID 3 was deleted in the old file.
        EXPECT_EQ(db.Scalar("Select Count(*) From Справочник").AsInteger(), 2);
        // Inside the session, sqlite_master already shows the definition without the collation.
        EXPECT_THAT(std::string(db.Scalar("Select sql From sqlite_master Where name = 'Коды'").AsString()),
                    Not(HasSubstr("RU_NOCASE")));
        try {
            // The converted copy is still read-only, and writes fail as they do on any read-only
            // connection.
            db.Execute("Insert Into Коды (ID, Content) Values ('01', 'Адыгея')");
            ADD_FAILURE() << "written";
        } catch (const TError& e) {
            EXPECT_THAT(std::string(e.what()), HasSubstr("readonly database"));
        }
    }
    // The file on disk is not changed by the in-memory conversion.
    EXPECT_EQ(test::ReadText(file), bytes);
}

TEST(SchemaUpgrade, TheCollationIsDroppedOnlyWhereItIsWritten)
{
    // The collation is removed with the space before it in any case and any quoting, including
    // across a line break ("A COLLATE\n  RU_NOCASE DESC" becomes "A DESC"). NOCASE, RU_NOCASE_2
    // and a column named RU_NOCASE are kept. So is the text inside a quoted identifier, a string
    // literal or a comment.
    const struct {
        const char* Sql;
        const char* without;
    } cases[] = {
        {"CREATE TABLE T (A TEXT COLLATE RU_NOCASE, B TEXT(5) collate \"ru_nocase\" NOT NULL, C TEXT COLLATE "
         "[RU_NOCASE])",
         "CREATE TABLE T (A TEXT, B TEXT(5) NOT NULL, C TEXT)"},
        {"CREATE INDEX I ON T (A COLLATE\n  RU_NOCASE DESC, B COLLATE NOCASE)",
         "CREATE INDEX I ON T (A DESC, B COLLATE NOCASE)"},
        {"CREATE TABLE \"COLLATE RU_NOCASE\" (A TEXT DEFAULT 'x COLLATE RU_NOCASE' -- COLLATE RU_NOCASE\n)",
         "CREATE TABLE \"COLLATE RU_NOCASE\" (A TEXT DEFAULT 'x COLLATE RU_NOCASE' -- COLLATE RU_NOCASE\n)"},
        {"CREATE TABLE T (A TEXT COLLATE RU_NOCASE_2, RU_NOCASE TEXT)",
         "CREATE TABLE T (A TEXT COLLATE RU_NOCASE_2, RU_NOCASE TEXT)"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutModuleCollation(c.Sql), c.without) << c.Sql;
}

} // namespace
} // namespace vardel::db
