// Connections, statements, parameters, transactions and the text rules of the data layer.
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardel::db {
namespace {

using testing::AllOf;
using testing::HasSubstr;

// Runs the action and returns the text of the TError it throws, or "(no error)" if it returns
// normally. Exceptions of any other type pass through to the test, so tests can match parts of a
// message without a try block each.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TError& e) {
        return e.what();
    }
    // This marker contains none of the substrings the tests look for, so an action that does not
    // throw fails each HasSubstr expectation.
    return "(no error)";
}

class DatabaseTest : public testing::Test {
protected:
    // Each test gets a fresh, empty file in its own temporary folder. CreateFile must come before
    // Open, because Open refuses a file that does not exist (see
    // RefusesWhatIsNotAnExistingDatabaseAndCreatesNothing).
    void SetUp() override
    {
        TDatabase::CreateFile(File());
        db_.Open("Provider=SQLite3;Data Source=" + File().string());
    }
    // The Cyrillic file name puts non-ASCII paths through the connection string in every test.
    std::filesystem::path File() const { return folder_.Path() / "Справочники.mdb"; }

    // Declared before db_, so it is constructed first and destroyed last; the database is closed
    // before the folder that holds its file is removed.
    os::TTempFolder folder_ {"vardel-db"};
    TDatabase db_;
};

TEST(ConnectionString, ReadsProviderAndFile)
{
    // A plain string: the value after Data Source is taken whole, path and extension included.
    const auto plain = ParseConnectionString("Provider=SQLite3;Data Source=/app/Справочники.mdb");
    EXPECT_EQ(plain.Provider, "SQLite3");
    EXPECT_EQ(plain.DataSource, "/app/Справочники.mdb");
    // Keys match without regard to case and surrounding spaces, and values keep their case
    // ("sqlite3"). A double-quoted value may contain semicolons, and an unknown key such as
    // Persist Security Info does not make parsing fail.
    const auto quoted =
        ParseConnectionString("provider = sqlite3 ; DATA SOURCE=\"/a;b/x.mdb\";Persist Security Info=False");
    EXPECT_EQ(quoted.Provider, "sqlite3");
    EXPECT_EQ(quoted.DataSource, "/a;b/x.mdb");
}

TEST(ConnectionString, ModeReadOpensReadOnly)
{
    // Only the value Read, in any case and with spaces around it, gives read-only. A missing Mode
    // key, "Share Deny None" and "ReadWrite" all give read-write.
    const struct {
        const char* Text;
        TOpenMode Mode;
    } cases[] = {
        {"Provider=SQLite3;Data Source=a.mdb", TOpenMode::omReadWrite},
        {"Provider=SQLite3;Data Source=a.mdb;Mode=Read", TOpenMode::omReadOnly},
        {"Provider=SQLite3;Data Source=a.mdb; mode = read ", TOpenMode::omReadOnly},
        {"Provider=SQLite3;Data Source=a.mdb;Mode=Share Deny None", TOpenMode::omReadWrite},
        {"Provider=SQLite3;Data Source=a.mdb;Mode=ReadWrite", TOpenMode::omReadWrite},
    };
    // Modes are compared through OpenModeName, so a failure shows the names of the two modes, and
    // the streamed text shows which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(OpenModeName(ParseConnectionString(c.Text).Mode), OpenModeName(c.Mode)) << c.Text;

    os::TTempFolder folder("vardel-db");
    const auto file = folder.Path() / "Справочники.mdb";
    TDatabase::CreateFile(file);
    // The table is made through a temporary read-write connection that ends with this statement,
    // before the read-only connection is opened.
    TDatabase("Provider=SQLite3;Data Source=" + file.string()).Execute("Create Table T (ID COUNTER PRIMARY KEY)");
    TDatabase db("Provider=SQLite3;Data Source=" + file.string() + ";Mode=Read");
    EXPECT_EQ(db.Scalar("Select Count(*) From T").AsInteger(), 0);
    // A write on the read-only connection fails with SQLite's own "readonly database" message, and
    // the error text carries the statement as well.
    EXPECT_THAT(ErrorOf([&] { db.Execute("Insert Into T Default Values"); }),
                AllOf(HasSubstr("readonly database"), HasSubstr("Insert Into T Default Values")));
}

TEST(Connection, RefusesWhatIsNotAnExistingDatabaseAndCreatesNothing)
{
    os::TTempFolder folder("vardel-db");
    const auto missing = folder.Path() / "Тех_план.mdb";
    const auto foreign = folder.Path() / "чужой.mdb";
    // These bytes are not a SQLite file. The end of the test checks that they are still exactly
    // what was written, so a refused Open must not touch the file.
    const std::string foreignBytes = "Standard Jet DB, not a SQLite file: just bytes of another format";
    test::WriteText(foreign, foreignBytes);
    struct TCase {
        std::string connection;
        std::string mentions;
    };
    // A missing file, a file of another format, a folder, a provider other than SQLite3, and no
    // Data Source at all. Each error must name the offending path or provider, or say that no file
    // is given ("не указан файл").
    const TCase cases[] = {
        {"Provider=SQLite3;Data Source=" + missing.string(), missing.string()},
        {"Provider=SQLite3;Data Source=" + foreign.string(), foreign.string()},
        {"Provider=SQLite3;Data Source=" + folder.Path().string(), folder.Path().string()},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + foreign.string(), "Microsoft.ACE.OLEDB.12.0"},
        {"Provider=SQLite3", "не указан файл"},
    };
    for (const TCase& c : cases) {
        // A fresh TDatabase for each case, so Connected() reflects only this one failed Open.
        TDatabase db;
        EXPECT_THAT(ErrorOf([&] { db.Open(c.connection); }), HasSubstr(c.mentions)) << c.connection;
        EXPECT_FALSE(db.Connected());
    }
    // Refusing a missing file must not leave an empty database behind in its place.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(test::ReadText(foreign), foreignBytes);
}

TEST_F(DatabaseTest, ErrorsCarryDatabaseMessageAndStatement)
{
    // The message joins SQLite's own reason with the text of the statement that failed.
    const std::string message = ErrorOf([&] { db_.Execute("Select Name From Nowhere"); });
    EXPECT_THAT(message, AllOf(HasSubstr("no such table: Nowhere"), HasSubstr("Select Name From Nowhere")));
    // A text holding two statements is refused, and the message contains "больше одного".
    EXPECT_THAT(ErrorOf([&] { db_.Execute("Create Table A (X INTEGER); Drop Table A"); }), HasSubstr("больше одного"));
}

TEST_F(DatabaseTest, NamedParametersBindByNameIgnoringCase)
{
    db_.Execute("Create Table T (ID COUNTER PRIMARY KEY, Код TEXT(10), Nn INTEGER)");
    // The names in the map differ in case from those in the text (:код against КОД, :NN against
    // nn), including the case of Cyrillic letters. Binding still finds each one.
    db_.Execute("Insert Into T (Код, Nn) Values (:код, :NN)", {{"КОД", "0125"}, {"nn", 3}});
    // "0125" goes in and comes out as text, leading zero kept.
    EXPECT_EQ(db_.Scalar("Select Код From T Where Nn = :Nn and Код = :Код", {{"nn", 3}, {"код", "0125"}}).AsString(),
              "0125");
    // A parameter in the text with no value in the map raises an error that quotes its name and
    // carries the statement.
    EXPECT_THAT(ErrorOf([&] { db_.Scalar("Select * From T Where ID = :ID"); }),
                AllOf(HasSubstr("\"ID\""), HasSubstr("Select * From T Where ID = :ID")));
    // A value never becomes statement text.
    const std::string hostile = "x'); Drop Table T; --";
    // The value is bound, not spliced into the text. One row with exactly this text is counted
    // afterwards, and the table T still exists for the count.
    db_.Execute("Insert Into T (Код) Values (:Код)", {{"Код", hostile}});
    EXPECT_EQ(db_.Scalar("Select Count(*) From T Where Код = :Код", {{"Код", hostile}}).AsInteger(), 1);
}

// Statement texts run again and again are prepared once: a reused statement must carry no
// binding or position over from its last run, must see the tables as they are now and must
// still name the caller's own text in its errors.
TEST_F(DatabaseTest, ReusedStatementsStartAfresh)
{
    db_.Execute("Create Table T (ID COUNTER PRIMARY KEY, V INTEGER)");
    // Three rows: V = 1, 2, 3.
    for (int v = 1; v <= 3; ++v) db_.Execute("Insert Into T (V) Values (:V)", {{"V", v}});
    const std::string sum = "Select Sum(V) From T Where V >= :V";
    // The same text run twice with different values: V >= 2 sums to 2 + 3 = 5, then V >= 3 sums to
    // 3.
    EXPECT_EQ(db_.Scalar(sum, {{"V", 2}}).AsInteger(), 5);
    EXPECT_EQ(db_.Scalar(sum, {{"V", 3}}).AsInteger(), 3);
    // Run without its parameter, the reused statement must fail and must not use the 3 bound on
    // the previous run.
    EXPECT_THAT(ErrorOf([&] { db_.Scalar(sum); }), HasSubstr("\"V\""));
    {
        TDataset first(db_, "Select V From T Order By V");
        // Two datasets over one text are open at once. Each keeps its own position, so moving the
        // second to its last row leaves the first on V = 1.
        TDataset second(db_, "Select V From T Order By V");   // while the first is open
        second.Last();
        EXPECT_EQ(first.FieldByName("V").AsInteger(), 1);
        EXPECT_EQ(second.FieldByName("V").AsInteger(), 3);
        // Select * sees the two columns ID and V.
        EXPECT_EQ(TDataset(db_, "Select * From T").FieldCount(), 2);
    }
    // The table gains a column after Select * From T has already been run.
    db_.Execute("Alter Table T Add Column W INTEGER");
    db_.Execute("Update T Set W = V * 10");
    {
        // the same text describes the columns the table has now
        TDataset all(db_, "Select * From T Order By V");
        ASSERT_EQ(all.FieldCount(), 3);
        EXPECT_EQ(all.Field(2).Name(), "W");
        // Names are looked up without regard to case. The first row, V = 1, has W = 1 * 10 = 10.
        EXPECT_EQ(all.FieldByName("w").AsInteger(), 10);
        // The new column belongs to the single table T, so it can be edited.
        EXPECT_TRUE(all.FieldByName("W").CanModify());
    }
    // The largest V is 3, so the largest W is 3 * 10 = 30.
    EXPECT_EQ(db_.Scalar("Select Max(W) From T").AsInteger(), 30);
    db_.Execute("Drop Table T");
    // Once the table is dropped, the cached text fails with SQLite's "no such table", and the
    // error still quotes the caller's own text in sum.
    EXPECT_THAT(ErrorOf([&] { db_.Scalar(sum, {{"V", 1}}); }), AllOf(HasSubstr("no such table"), HasSubstr(sum)));
}

TEST_F(DatabaseTest, InsertReturnsItsOwnKeyWhereReadBackPicksAnother)
{
    db_.Execute("Create Table Clients (ID COUNTER PRIMARY KEY, Nn INTEGER, Name TEXT(50))");
    // ExecuteInsert returns the key of the row that this statement itself added.
    const auto first = db_.ExecuteInsert("Insert Into Clients (Nn, Name) Values (5, 'первый')");
    const auto second = db_.ExecuteInsert("Insert Into Clients (Nn, Name) Values (5, 'второй')");
    EXPECT_NE(first, second);
    EXPECT_EQ(db_.Scalar("Select Name From Clients Where ID = :ID", {{"ID", second}}).AsString(), "второй");
    // The read-back by the largest Nn cannot tell the two rows apart.
    const auto readBack = db_.Scalar("Select Top 1 ID From Clients Order By Nn Desc").AsInteger();
    EXPECT_TRUE(readBack == first || readBack == second);
    // The Select finds no row with ID -1, so nothing is inserted, and ExecuteInsert throws instead
    // of returning a key.
    EXPECT_THROW(db_.ExecuteInsert("Insert Into Clients (Nn) Select Nn From Clients Where ID = -1"), TError);
}

TEST_F(DatabaseTest, TransactionsCommitOrRollBack)
{
    db_.Execute("Create Table T (ID COUNTER PRIMARY KEY, V INTEGER)");
    // An explicit BeginTrans/RollbackTrans pair discards the insert of 1, so the count is 0.
    db_.BeginTrans();
    db_.Execute("Insert Into T (V) Values (1)");
    EXPECT_TRUE(db_.InTransaction());
    db_.RollbackTrans();
    EXPECT_EQ(db_.Scalar("Select Count(*) From T").AsInteger(), 0);
    {
        // A committed TTransaction keeps the insert of 2.
        TTransaction transaction(db_);
        db_.Execute("Insert Into T (V) Values (2)");
        transaction.Commit();
    }
    // The insert into Missing throws before Commit. Leaving the block must then roll back the
    // insert of 3 and end the transaction, so the sum stays 2.
    try {
        TTransaction transaction(db_);
        db_.Execute("Insert Into T (V) Values (3)");
        db_.Execute("Insert Into Missing (V) Values (4)");
        transaction.Commit();
    } catch (const TError&) {
    }
    EXPECT_FALSE(db_.InTransaction());
    EXPECT_EQ(db_.Scalar("Select Sum(V) From T").AsInteger(), 2);
}

TEST_F(DatabaseTest, AccessTypesAreKeptAndReadBack)
{
    // Column types are written in the type names the data layer accepts: COUNTER, TEXT(n), MEMO,
    // YESNO, LONGBINARY and others.
    db_.Execute("Create Table Все_типы (ID COUNTER PRIMARY KEY, Код TEXT(12), Описание MEMO, Флаг YESNO, "
                "Вид SMALLINT, Число INTEGER, Площадь DOUBLE, Дата DATETIME, Файл LONGBINARY)");
    std::vector<std::pair<std::string, std::string>> columns;
    // The table is named in lower case, yet TableColumns finds it and reports each type as it was
    // written, with the length for TEXT(12).
    for (const TColumnInfo& column : db_.TableColumns("все_типы")) columns.emplace_back(column.Name, column.Type);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ID", "COUNTER"}, {"Код", "TEXT(12)"}, {"Описание", "MEMO"},   {"Флаг", "YESNO"},       {"Вид", "SMALLINT"},
        {"Число", "INTEGER"}, {"Площадь", "DOUBLE"}, {"Дата", "DATETIME"}, {"Файл", "LONGBINARY"}};
    EXPECT_EQ(columns, expected);
    // TableExists also ignores the case of the table name.
    EXPECT_TRUE(db_.TableExists("ВСЕ_ТИПЫ"));

    // Texts that look like numbers stay texts; the counter numbers the rows.
    db_.Execute("Insert Into Все_типы (Код, Описание, Флаг) Values (:A, :B, True)", {{"A", "0125"}, {"B", "007"}});
    db_.Execute("Insert Into Все_типы (Код) Values ('x')");
    TDataset q(db_, "Select * From Все_типы Order By ID");
    EXPECT_EQ(q.FieldByName("Код").AsString(), "0125");
    EXPECT_EQ(q.FieldByName("Описание").AsString(), "007");
    EXPECT_TRUE(q.FieldByName("Флаг").AsBool());
    // The counter numbers the two inserted rows 1 and 2 in order of insertion.
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 1);
    q.Next();
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
}

TEST_F(DatabaseTest, TextComparesAsAccessDoes)
{
    db_.Execute("Create Table Города (ID COUNTER PRIMARY KEY, Name TEXT(50))");
    // Mixed-case Cyrillic and Latin names, two of which contain Ё or ё.
    for (const char* name : {"москва", "Ёлкино", "Абакан", "ВОРОНЕЖ", "берёзовский", "Zeta", "alpha"})
        db_.Execute("Insert Into Города (Name) Values (:N)", {{"N", name}});
    struct TCase {
        const char* where;
        int count;
    };
    // = ignores case but not trailing spaces ('Москва ' finds 0). Like ignores case and treats Ё
    // and ё as one letter: '%Ё%' finds Ёлкино and берёзовский, so 2. '%ква_' needs one more
    // character after "ква", so москва does not match. UCase and LCase convert Cyrillic letters.
    // No name sorts after 'я'.
    const TCase cases[] = {
        {"Name = 'МОСКВА'", 1},     {"Name = 'Москва '", 0},   {"Name Like 'мос%'", 1},   {"Name Like '%Ё%'", 2},
        {"Name Like '_бакан'", 1},  {"Name Like 'воронеж'", 1}, {"Name Like 'ALPHA'", 1}, {"Name Like '%ква_'", 0},
        {"UCase(Name) = 'БЕРЁЗОВСКИЙ'", 1}, {"LCase(Name) = 'воронеж'", 1}, {"Name > 'я'", 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(db_.Scalar(std::string("Select Count(*) From Города Where ") + c.where).AsInteger(), c.count)
            << c.where;
    // The expected order ignores case, puts Latin before Cyrillic, and places Ёлкино after ВОРОНЕЖ
    // and before москва rather than by code point.
    std::vector<std::string> order;
    for (TDataset q(db_, "Select Name From Города Order By Name"); !q.Eof(); q.Next())
        order.push_back(q.Field(0).AsString());
    EXPECT_EQ(order,
              (std::vector<std::string> {"alpha", "Zeta", "Абакан", "берёзовский", "ВОРОНЕЖ", "Ёлкино", "москва"}));
}

TEST(NameSpelling, CyrillicNamesMatchWithoutRegardToCase)
{
    os::TTempFolder folder;
    const auto file = folder.Path() / "Тех_план.mdb";
    TDatabase::CreateFile(file);
    TDatabase db;
    // OpenFile opens the file without a connection string.
    db.OpenFile(file);
    db.Execute("Create Table Заказчики (ID COUNTER PRIMARY KEY, Адрес_Организации TEXT(50))");
    // The table and column are named in lower case, while the Create statement spelled them in
    // mixed case. The literal also contains the column's name.
    db.Execute("insert into заказчики (адрес_организации) values ('ул. \"Мира\", адрес_организации')");
    // A bracketed upper-case column, an upper-case table and a parameter spelled differently from
    // the column all resolve to the same objects.
    EXPECT_EQ(db.Scalar("Select [АДРЕС_ОРГАНИЗАЦИИ] From ЗАКАЗЧИКИ Where адрес_Организации Like :адрес_организации",
                        {{"адрес_организации", "ул.%"}})
                  .AsString(),
              "ул. \"Мира\", адрес_организации");   // the literal keeps its case

    TDataset q(db, "Select адрес_организации From заказчики");
    // An edit through a dataset whose text and field name differ in case from the definition still
    // writes the right column.
    q.Edit();
    q.FieldByName("Адрес_организации").SetValue("новый");
    q.Post();
    EXPECT_EQ(db.Scalar("Select Адрес_Организации From Заказчики").AsString(), "новый");

    // A table made later is known at once.
    db.Execute("Create Table Листы (ID COUNTER PRIMARY KEY, Номер INTEGER)");
    // Execute returns the number of rows changed, 1 here. A table created after the open is found
    // at once under another spelling.
    EXPECT_EQ(db.Execute("Insert Into листы (номер) Values (1)"), 1);
}

} // namespace
} // namespace vardel::db
