// Text compares without regard to case at query time: the translation puts the module's
// collation on the comparisons and sort terms of text and only there, SQLite does with it what
// the translation expects of it, and the system's statements find and order Cyrillic text as
// they always have while number look-ups keep their indexes.
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/db/SqlFunctions.h"
#include "platform/db/SqlTranslator.h"
#include "platform/os/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vardel::db {
namespace {

using testing::HasSubstr;
using testing::Not;

// ---- where the translation puts the collation ----------------------------------------------

// T numbers its rows and kinds; U, a code list, has text for both.
TColumnKinds Kinds()
{
    // The third argument of Add marks a column as text (true) or as another kind (false), as
    // ColumnKinds checks below. A name added nowhere stays unknown and gets no collation, as
    // Unknown = :U and Label = Nn2 show in the cases.
    TColumnKinds kinds;
    // One Cyrillic column name lets the cases show that names match regardless of case:
    // наименование in a query finds Наименование here.
    for (const char* text : {"Name", "Code", "Наименование", "Content"}) kinds.Add("T", text, true);
    // These are T's number columns. A comparison with one of them on either side gets no
    // collation, so the index on that column stays usable.
    for (const char* other : {"ID", "Kind", "Nn", "Plan_ID"}) kinds.Add("T", other, false);
    // U has ID and Kind as text where T has them as numbers. The same name therefore gets a
    // collation or not depending on the table it resolves to: in the join case u.ID is collated
    // and t.ID is not.
    for (const char* text : {"ID", "Kind", "Code", "Name"}) kinds.Add("U", text, true);
    return kinds;
}

// One translation case: the Access text and the exact SQLite text it must become.
struct TFormCase {
    const char* access;
    const char* sqlite; // nullptr: as without column kinds
};

// Parameterised over the TFormCase values instantiated below.
class CollatedForm : public testing::TestWithParam<TFormCase> {};

// The Access text is translated with the kinds from Kinds(). A case with no expected text must
// equal the same text translated with no kinds. That shows the kinds changed nothing, while
// quoting, Top and Mid$ are still rewritten as usual.
TEST_P(CollatedForm, TranslatesWithColumnKinds)
{
    const TColumnKinds kinds = Kinds();
    const TFormCase& form = GetParam();
    EXPECT_EQ(TranslateSql(form.access, &kinds).Sql, form.sqlite ? form.sqlite : TranslateSql(form.access).Sql);
}

// The cases give the rule. COLLATE RU_NOCASE follows the left operand of =, <>, !=, >=, In, Not In
// or Between when one side is a text column and the other is not a number column, and a parameter,
// literal or substr call on the left gets it too. A sort or group term gets it after a text
// column, that column's alias or its select-list number: 3 is Code, 2 is Nn. Tables absent from
// the kinds, like W, look names up in any table, so Kind counts as text there.
INSTANTIATE_TEST_SUITE_P(
    Forms, CollatedForm,
    testing::Values(
        // a text column or a text literal next to the operator
        TFormCase {"Select * From T Where Name = :N", "Select * From T Where Name COLLATE RU_NOCASE = :N"},
        TFormCase {"Select * From T t Where t.Name <> \"x\" and [Code] >= 'a'",
                   "Select * From T t Where t.Name COLLATE RU_NOCASE <> 'x' and \"Code\" COLLATE RU_NOCASE >= 'a'"},
        TFormCase {"Select * From T Where :N = наименование",
                   "Select * From T Where :N COLLATE RU_NOCASE = наименование"},
        TFormCase {"Select * From T Where Mid$(Code, 1, 2) != \"01\"",
                   "Select * From T Where substr(Code, 1, 2) COLLATE RU_NOCASE != '01'"},
        TFormCase {
            "Select * From T Where Name In ('a', 'b') and Code Not In (Select Code From U)",
            "Select * From T Where Name COLLATE RU_NOCASE In ('a', 'b') and Code COLLATE RU_NOCASE Not In (Select "
            "Code From U)"},
        TFormCase {"Select * From W Where :P In (Select Code From T) and :Q In (Select Nn From T)",
                   "Select * From W Where :P COLLATE RU_NOCASE In (Select Code From T) and :Q In (Select Nn From T)"},
        TFormCase {"Select * From T Where Name Between 'а' And 'м'",
                   "Select * From T Where Name COLLATE RU_NOCASE Between 'а' And 'м'"},
        TFormCase {"Select IIf(Name = 'x', 1, 0) From T", "Select IIf(Name COLLATE RU_NOCASE = 'x', 1, 0) From T"},
        TFormCase {"Select * From T Where (Content Is Null or Name <> :C) and Kind <> 0",
                   "Select * From T Where (Content Is Null or Name COLLATE RU_NOCASE <> :C) and Kind <> 0"},
        // names are looked up in the tables of their own level, then outwards; t.Name in t's table
        TFormCase {"Select * From T Where ID = (Select Top 1 ID From U Where Name = \"x\" and Kind = T.Kind)",
                   "Select * From T Where ID = (Select ID From U Where Name COLLATE RU_NOCASE = 'x' and Kind = T.Kind "
                   "LIMIT 1)"},
        TFormCase {
            "Select * From T t Left Join U u On u.ID = t.Code Where u.Kind In ('a') and t.Kind In (1) Order By t.ID, "
            "u.ID",
            "Select * From T t Left Join U u On u.ID COLLATE RU_NOCASE = t.Code Where u.Kind COLLATE RU_NOCASE In "
            "('a') and t.Kind In (1) Order By t.ID, u.ID COLLATE RU_NOCASE"},
        TFormCase {"Select Nn, (Select Content From T Where ID = Nn) From W Where Label = Nn2",
                   "Select Nn, (Select Content From T Where ID = Nn) From W Where Label = Nn2"},
        TFormCase {"Select * From W Where Name = :N and Kind = 1",
                   "Select * From W Where Name COLLATE RU_NOCASE = :N and Kind COLLATE RU_NOCASE = 1"},
        TFormCase {"Explain Query Plan Select * From T Where Code = :C",
                   "Explain Query Plan Select * From T Where Code COLLATE RU_NOCASE = :C"},
        // number columns keep their indexes; Like ignores case by itself; a collation written stays
        TFormCase {"Select * From T Where Nn = :N and Plan_ID In (1, 2) and Nn = '5' and Nn Between 1 And 3", nullptr},
        TFormCase {"Select * From T Where Name = Nn or Plan_ID = Code or ID = :ID or Kind In (1, 2)", nullptr},
        TFormCase {"Select ID From T Order By ID Desc, Nn, Kind", nullptr},
        TFormCase {"Select * From T Where Name Like 'мос%' and Unknown = :U", nullptr},
        TFormCase {"Select * From T Where Name = 'x' Collate Binary and Code Collate Nocase = 'y'", nullptr},
        // Set assigns, it does not compare
        TFormCase {"Update T Set Name = :N, Nn = 1 Where Name = :Old",
                   "Update T Set Name = :N, Nn = 1 Where Name COLLATE RU_NOCASE = :Old"},
        // sort terms: a text column, also by its alias or its number in the select list
        TFormCase {"Select Top 1 Name From T Order By Name, Nn Desc",
                   "Select Name From T Order By Name COLLATE RU_NOCASE, Nn Desc LIMIT 1"},
        TFormCase {
            "Select t.Name As Title, Nn, Code From T t Order By Title Desc, 2, 3, t.Name",
            "Select t.Name As Title, Nn, Code From T t Order By Title COLLATE RU_NOCASE Desc, 2, 3 COLLATE RU_NOCASE, "
            "t.Name COLLATE RU_NOCASE"},
        TFormCase {
            "Select Kind, Count(*) From U Group By Kind Having Count(*) > 1 Order By Kind",
            "Select Kind, Count(*) From U Group By Kind COLLATE RU_NOCASE Having Count(*) > 1 Order By Kind COLLATE "
            "RU_NOCASE"},
        TFormCase {"Select * From T Order By Name Collate Binary, Name & Code, UCase(Name)", nullptr},
        // texts that SQLite stores, and no query at all
        TFormCase {"Create Index T_Name On T (Name) Where Name <> ''", nullptr},
        TFormCase {"Pragma encoding = 'UTF-8'", nullptr}));

// Kind(table, column) looks in that one table, while Kind(column) looks across tables. ID is other
// in Города and text in dRegionsRF, and id alone gives ckText. Every lookup here matches names
// regardless of case, Cyrillic included.
TEST(ColumnKinds, ByTableAndInAnyTableCaseIgnored)
{
    TColumnKinds kinds;
    kinds.Add("Города", "Название", true);
    kinds.Add("Города", "ID", false);
    kinds.Add("dRegionsRF", "ID", true);
    const struct {
        const char* Table; // "": any table
        const char* column;
        TColumnKind Kind;
    } cases[] = {
        {"ГОРОДА", "название", TColumnKind::ckText}, {"города", "id", TColumnKind::ckOther},
        {"DREGIONSRF", "Id", TColumnKind::ckText},   {"Города", "Нет", TColumnKind::ckUnknown},
        {"Нет", "ID", TColumnKind::ckUnknown},       {"", "id", TColumnKind::ckText},
        {"", "НАЗВАНИЕ", TColumnKind::ckText},        {"", "Нет", TColumnKind::ckUnknown},
    };
    for (const auto& c : cases) {
        // A table name of length zero picks the lookup by column alone.
        const TColumnKind kind = *c.Table ? kinds.Kind(c.Table, c.column) : kinds.Kind(c.column);
        // Kinds are compared through their names, and the streamed table and column identify the
        // failing case.
        EXPECT_EQ(ColumnKindName(kind), ColumnKindName(c.Kind)) << c.Table << "." << c.column;
    }
    // HasTable finds the table stored as dRegionsRF when given in lower case.
    EXPECT_TRUE(kinds.HasTable("dregionsrf"));
    // A type counts as text with or without a length in parentheses, under the Access name
    // LongText as well as VARCHAR, NCHAR and CLOB.
    for (const char* type : {"TEXT(50)", "LongText", "VARCHAR(10)", "NCHAR", "CLOB"})
        EXPECT_TRUE(IsTextType(type)) << type;
    // MEMO is not a text type by itself, though table definitions write it as LONGTEXT, which is
    // one. Types for numbers, dates and binary data, and an empty type, are not text either.
    for (const char* type : {"INTEGER", "DATETIME", "LONGBINARY", "DOUBLE", "MEMO", ""})
        EXPECT_FALSE(IsTextType(type)) << type;
}

// Without column kinds the translation puts no collation anywhere, neither on the comparison nor
// on the sort term.
TEST(CollatedForm, NoneWithoutColumnKinds)
{
    // A dataset's filter compares values it holds itself, as it always has.
    EXPECT_EQ(TranslateSql("Select * From T Where Name = 'x' Order By Name").Sql,
              "Select * From T Where Name = 'x' Order By Name");
}

// ---- what SQLite does with the collation ----------------------------------------------------

class SqliteRules : public testing::Test {
protected:
    // Each test opens its own in-memory database, so rows and plans don't carry over from one test
    // to the next.
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // The statements below name RU_NOCASE. If it is not registered on this connection they
        // fail to prepare, so Rows returns the error text and every expectation fails.
        RegisterTextFunctions(db_);
        // The indexes on n and code let the plans show when a collation stops an index from being
        // used, and id INTEGER PRIMARY KEY is the rowid. The rows mix a digit string, a word
        // starting with Ё and a lowercase word, so the orderings show where each kind of text
        // sorts.
        ASSERT_EQ(sqlite3_exec(db_,
                               "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, code TEXT);"
                               "CREATE INDEX t_n ON t (n); CREATE INDEX t_code ON t (code);"
                               "INSERT INTO t (n, code) VALUES (10, '10'), (9, 'Ёлка'), (2, 'москва');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db_); }

    // Every row's columns, "|" between columns and "," between rows.
    std::string Rows(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        // A statement that fails to prepare yields SQLite's message instead of rows, so the failed
        // expectation shows the reason.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
        std::string out;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (!out.empty()) out += ",";
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // A NULL column comes back as a null pointer and is written as empty text.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                out += (i ? "|" : "") + std::string(text ? text : "");
            }
        }
        sqlite3_finalize(statement);
        return out;
    }
    // EXPLAIN QUERY PLAN rows carry id, parent, notused and detail, joined here by "|". The checks
    // below therefore search for a substring of the detail inside that text.
    std::string Plan(const std::string& sql) { return Rows("EXPLAIN QUERY PLAN " + sql); }

    sqlite3* db_ = nullptr;
};

// SQLite uses an explicit collation on the left operand first, the one on the right only when the
// left has none, and byte comparison when neither has one. With RU_NOCASE on the left and BINARY
// on the right the result is 1; swapped, it is 0. RU_NOCASE folds Ё with ё but keeps Ё apart from
// Е.
TEST_F(SqliteRules, TheLeftOperandsCollationDecides)
{
    // In the number cases, 10 > 9 gives 1 because numbers still compare as numbers under the
    // collation, whereas '10' and '9' as text would give 0. code has TEXT affinity, so 10 becomes
    // '10' and finds one row. Ordering n under RU_NOCASE still gives 2,9,10, and ordering code
    // puts '10' before Ёлка before москва.
    const struct {
        const char* Sql;
        const char* result;
    } cases[] = {
        {"SELECT 'МОСКВА' COLLATE RU_NOCASE = 'москва', 'МОСКВА' = 'москва' COLLATE RU_NOCASE, 'МОСКВА' = 'москва'",
         "1|1|0"},
        {"SELECT 'МОСКВА' COLLATE RU_NOCASE = 'москва' COLLATE BINARY, 'МОСКВА' COLLATE BINARY = 'москва' COLLATE "
         "RU_NOCASE",
         "1|0"},
        {"SELECT 'Ёлка' COLLATE RU_NOCASE = 'ёлка', 'ЁЛКА' COLLATE RU_NOCASE = 'елка'", "1|0"},
        // In compares with the left operand's collation
        {"SELECT 'МОСКВА' COLLATE RU_NOCASE IN ('тверь', 'москва'), 'МОСКВА' IN ('тверь', 'москва'), "
         "'МОСКВА' COLLATE BINARY IN ('москва' COLLATE RU_NOCASE)",
         "1|0|0"},
        {"SELECT 'МОСКВА' COLLATE RU_NOCASE BETWEEN 'м' AND 'н', 'МОСКВА' COLLATE RU_NOCASE NOT IN ('москва')", "1|0"},
        // it reaches the comparison from the last name of an expression
        {"SELECT substr('МОСКВА', 1, 3) COLLATE RU_NOCASE = 'мос', 'Мос' || 'ква' COLLATE RU_NOCASE = 'москва'", "1|1"},
        // numbers stay numbers, and a text column keeps its affinity under it
        {"SELECT 10 COLLATE RU_NOCASE > 9, count(*) FROM t WHERE code COLLATE RU_NOCASE = 10", "1|1"},
        {"SELECT group_concat(n) FROM (SELECT n FROM t ORDER BY n COLLATE RU_NOCASE)", "2,9,10"},
        {"SELECT group_concat(code) FROM (SELECT code FROM t ORDER BY code COLLATE RU_NOCASE)", "10,Ёлка,москва"},
    };
    // The SQL is streamed so that a failure names its case.
    for (const auto& c : cases) EXPECT_EQ(Rows(c.Sql), c.result) << c.Sql;
}

// Indexes hold each column's own collation, so under RU_NOCASE t_n can neither find n nor deliver
// its order. The table is then scanned, or a temporary B-tree sorts it. This is why the
// translation keeps collations off number columns.
TEST_F(SqliteRules, ACollationCostsANumberColumnItsIndexButNotTheRowIdentifier)
{
    EXPECT_THAT(Plan("SELECT * FROM t WHERE n = 5"), HasSubstr("USING INDEX t_n"));
    EXPECT_THAT(Plan("SELECT * FROM t WHERE n COLLATE RU_NOCASE = 5"), Not(HasSubstr("INDEX")));
    EXPECT_THAT(Plan("SELECT * FROM t WHERE n COLLATE RU_NOCASE IN (1, 2)"), Not(HasSubstr("INDEX")));
    // Without a collation the index on n already gives the order, so no temporary B-tree is built.
    EXPECT_THAT(Plan("SELECT n FROM t ORDER BY n"), Not(HasSubstr("TEMP B-TREE")));
    EXPECT_THAT(Plan("SELECT n FROM t ORDER BY n COLLATE RU_NOCASE"), HasSubstr("TEMP B-TREE FOR ORDER BY"));
    // id is the rowid, and the rowid lookup survives the collation.
    EXPECT_THAT(Plan("SELECT * FROM t WHERE id COLLATE RU_NOCASE = 5"), HasSubstr("USING INTEGER PRIMARY KEY"));
}

// ---- the system's statements on a database --------------------------------------------------

class CaseInsensitiveText : public testing::Test {
protected:
    // Each test gets a fresh .mdb file in a new temporary folder, holding the same rows.
    void SetUp() override
    {
        const auto file = folder_.Path() / "Справочники.mdb";
        TDatabase::CreateFile(file);
        db_.OpenFile(file);
        // The table is written with Access types (COUNTER, TEXT(50)), which TDatabase translates
        // into SQLite definitions.
        db_.Execute("Create Table Города (ID COUNTER PRIMARY KEY, Name TEXT(50), Region_ID INTEGER, Code TEXT(10), Nn "
                    "INTEGER)");
        // NumberLookUpsKeepTheirIndexes expects every Region_ID look-up to use this index.
        db_.Execute("Create Index Города_Region On Города (Region_ID)");
        db_.Execute(
            "Create Table Регионы (ID TEXT(2) PRIMARY KEY, Content TEXT(100))"); // ID: text here, a counter there
        // Names repeat in different case (Москва and москва, three forms of ёлка), and Latin names
        // sit beside Cyrillic ones, so equality, grouping and ordering show whether case is
        // ignored.
        const struct {
            const char* Name;
            int region;
            const char* code;
        } rows[] = {{"Москва", 77, "msk"},  {"москва", 50, "MSK"}, {"Ёлка", 50, "el"},     {"ЁЛКА", 50, "EL"},
                    {"ёлка", 50, "eL"},     {"Абакан", 19, "aba"}, {"ВОРОНЕЖ", 36, "vrn"}, {"alpha", 1, "a"},
                    {"Zeta", 2, "z"}};
        // Nn numbers the rows from 1 in this order, so the expected lists name rows. 1 is Москва,
        // 2 москва, 3 to 5 the three ёлка forms, 6 Абакан, 7 ВОРОНЕЖ, 8 alpha and 9 Zeta.
        int nn = 0;
        for (const auto& row : rows)
            db_.Execute("Insert Into Города (Name, Region_ID, Code, Nn) Values (:N, :R, :C, :Nn)",
                        {{"N", row.Name}, {"R", row.region}, {"C", row.code}, {"Nn", ++nn}});
        // Регионы has text IDs '50' and '77' and a Content 'МОСКВА' that equals two Города names
        // only when case is ignored.
        db_.Execute("Insert Into Регионы (ID, Content) Values ('50', 'Московская область'), ('77', 'МОСКВА')");
    }

    // Results are read through TDataset, the way the system reads them, with "|" between fields
    // and "," between rows.
    std::string Rows(const std::string& sql, const TParams& params = {})
    {
        std::string out;
        for (TDataset q(db_, sql, params); !q.Eof(); q.Next()) {
            if (!out.empty()) out += ",";
            for (int i = 0; i < q.FieldCount(); ++i) out += (i ? "|" : "") + q.Field(i).AsString();
        }
        return out;
    }

    // Declared before db_, so it is constructed first and destroyed after db_.
    os::TTempFolder folder_ {"vardel-text"};
    TDatabase db_;
};

// Order By Name over rows 6 to 9 and 1 gives alpha before Zeta, where a byte order would put Zeta
// first. Group By Name gives one group per name regardless of case, so the counts are 2 for
// Москва, 3 for ёлка and 1 for each of the four other names. The self-join pairs msk with MSK once
// and el, EL, eL three times under h.Nn < g.Nn, which makes 4.
TEST_F(CaseInsensitiveText, FindsOrdersAndGroupsWithoutRegardToCase)
{
    const struct {
        const char* Sql;
        TParams params;
        const char* rows;
    } cases[] = {
        {"Select Nn From Города Where Name = 'москва' Order By Nn", {}, "1,2"},
        {"Select Nn From Города Where Name = :Name Order By Nn", {{"Name", "МОСКВА"}}, "1,2"},
        {"Select Nn From Города Where Name <> \"Ёлка\" and Name <> 'москва' and Region_ID = 50", {}, ""},
        {"Select Nn From Города Where Name In ('ЁЛКА', 'zeta') Order By Nn", {}, "3,4,5,9"},
        {"Select Nn From Города Where Name Not In ('ЁЛКА', 'МОСКВА', 'ZETA', 'ALPHA', 'абакан') Order By Nn", {}, "7"},
        {"Select Nn From Города Where Name Like 'мос%' or Name Like '%ЛК_' Order By Nn", {}, "1,2,3,4,5"},
        {"Select Nn From Города Where Name Between 'а' And 'Б' Order By Nn", {}, "6"},
        {"Select Name From Города Where Nn In (6, 7, 8, 9, 1) Order By Name", {}, "alpha,Zeta,Абакан,ВОРОНЕЖ,Москва"},
        {"Select Name As Город From Города Where Nn > 5 Order By Город Desc", {}, "ВОРОНЕЖ,Абакан,Zeta,alpha"},
        {"Select Count(*) From Города Group By Name Order By 1", {}, "1,1,1,1,2,3"},
        {"Select Content From Регионы r Where Exists (Select 1 From Города g Where g.Name = r.Content)", {}, "МОСКВА"},
        {"Select ID From Регионы Where :N In (Select Name From Города Where Region_ID = 50) Order By ID",
         {{"N", "ЁЛКА"}},
         "50,77"},
        {"Select Count(*) From Города g Join Города h On h.Code = g.Code And h.Nn < g.Nn", {}, "4"},
        {"Select Count(*) From Города Where Code = :C", {{"C", "Msk"}}, "2"},
        {"Select Nn From Города Where Mid(Code, 1, 1) = 'E' Order By Nn", {}, "3,4,5"},
    };
    // The SQL is streamed so that a failure names its case.
    for (const auto& c : cases) EXPECT_EQ(Rows(c.Sql, c.params), c.rows) << c.Sql;
    // Update and Delete find rows the same way: Name = 'ЁЛКА' reaches all three ёлка forms.
    EXPECT_EQ(db_.Execute("Update Города Set Region_ID = 0 Where Name = 'ЁЛКА'"), 3);
    // In ('МОСКВА') reaches both Москва rows, so two are deleted.
    EXPECT_EQ(db_.Execute("Delete From Города Where Name In ('МОСКВА')"), 2);
}

// Each number look-up must still be served by an index or the rowid, so the column got no
// collation, even when it is compared with the text '50'.
TEST_F(CaseInsensitiveText, NumberLookUpsKeepTheirIndexes)
{
    const struct {
        const char* Sql;
        const char* uses;
    } cases[] = {
        {"Select Name From Города Where Region_ID = :R", "USING INDEX Города_Region"},
        {"Select Name From Города Where Region_ID In (50, 77)", "USING INDEX Города_Region"},
        {"Select Name From Города Where Region_ID = '50'", "USING INDEX Города_Region"},
        {"Select Name From Города g Where g.Region_ID Between 1 And 50", "USING INDEX Города_Region"},
        {"Select Name From Города Where ID = :R", "USING INTEGER PRIMARY KEY"},
        {"Select Name From Города Where ID In (1, 2)", "USING INTEGER PRIMARY KEY"},
        {"Select Region_ID From Города Order By Region_ID", "USING COVERING INDEX Города_Region"},
    };
    for (const auto& c : cases) {
        std::string plan;
        // The plan query also goes through TDataset, and R is passed to every case, including
        // statements that name no :R.
        for (TDataset q(db_, std::string("Explain Query Plan ") + c.Sql, {{"R", 50}}); !q.Eof(); q.Next())
            plan += q.FieldByName("detail").AsString() + "; ";
        EXPECT_THAT(plan, HasSubstr(c.uses)) << c.Sql;
        // No temporary B-tree may appear, so Order By Region_ID is delivered by the index rather
        // than sorted afterwards.
        EXPECT_THAT(plan, Not(HasSubstr("TEMP B-TREE"))) << c.Sql;
    }
}

TEST_F(CaseInsensitiveText, TablesMadeOrChangedLaterAreKnownAtOnce)
{
    // This query text exists before its table does and is run on two databases below.
    const std::string count = "Select Count(*) From Новая Where Title = 'МОСКВА'";
    db_.Execute("Create Table Новая (ID COUNTER PRIMARY KEY, Title TEXT(20))");
    db_.Execute("Insert Into Новая (Title) Values ('Москва')");
    // Title was created after the database was opened, yet 'МОСКВА' finds 'Москва'.
    EXPECT_EQ(db_.Scalar(count).AsInteger(), 1);
    // A MEMO column added later is also compared without regard to case: 'ёлка' finds 'Ёлка'.
    db_.Execute("Alter Table Новая Add Column Note MEMO");
    db_.Execute("Update Новая Set Note = 'Ёлка'");
    EXPECT_EQ(db_.Scalar("Select Count(*) From Новая Where Note = 'ёлка'").AsInteger(), 1);

    // The same text on another database whose column holds numbers: translated for each.
    os::TTempFolder other("vardel-text");
    TDatabase::CreateFile(other.Path() / "б.mdb");
    TDatabase numbers;
    numbers.OpenFile(other.Path() / "б.mdb");
    numbers.Execute("Create Table Новая (ID COUNTER PRIMARY KEY, Title INTEGER)");
    numbers.Execute("Create Index Новая_Title On Новая (Title)");
    const std::string plan = "Explain Query Plan " + count;
    // On this database the same count text uses the covering index, so Title got no collation
    // there.
    EXPECT_THAT(TDataset(numbers, plan).FieldByName("detail").AsString(),
                HasSubstr("USING COVERING INDEX Новая_Title"));
    // Back on the first database the same text still finds the row without regard to case, so each
    // database's column kinds decide its own translation.
    EXPECT_EQ(db_.Scalar(count).AsInteger(), 1);
}

} // namespace
} // namespace vardel::db
