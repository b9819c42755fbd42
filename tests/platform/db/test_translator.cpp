// The Access SQL forms of the system against SQLite: each form translates as expected, and every
// statement the system runs executes on a real database with the result Access would give.
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/db/SqlTranslator.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace vardel::db {
namespace {

// One form: the Access text and the exact SQLite text it must become.
struct TFormCase {
    const char* access;
    const char* sqlite;
};

// Parameterised over the forms instantiated below.
class SqlForm : public testing::TestWithParam<TFormCase> {};

// The forms are translated without column kinds, so none gets a collation, and the text must match
// exactly, spaces included. The definitions show several rewrites: COUNTER, also with a separate
// Primary Key constraint, becomes INTEGER PRIMARY KEY AUTOINCREMENT, and MEMO becomes LONGTEXT. A
// RU_NOCASE collation is dropped while Nocase stays. & in a Default becomes ifnull(x, '') terms,
// and UCase and LCase in a Check become upper and lower.
TEST_P(SqlForm, TranslatesToSqlite) { EXPECT_EQ(TranslateSql(GetParam().access).Sql, GetParam().sqlite); }

// Top n becomes a LIMIT at the end of its own Select, also in a subquery. A double-quoted string
// becomes single-quoted, with ' doubled and "" undone. & becomes a parenthesised chain of as_text
// terms, and / turns S into S*1.0 so the division keeps its fraction. IsNull(x) becomes ((x) IS
// NULL), Mid and Mid$ become substr, Len becomes length, band becomes &, Mod becomes % and True
// and False become 1 and 0. Desc is quoted as a column but not as a direction, and N--1 gets a
// space so -- opens no comment.
INSTANTIATE_TEST_SUITE_P(
    Forms, SqlForm,
    testing::Values(
        TFormCase {"Select Top 1 ID From OKS Order By Nn Desc", "Select ID From OKS Order By Nn Desc LIMIT 1"},
        TFormCase {"Select p.ID, (Select Top 1 Filename From F Where Plan_ID = p.ID) as PlanFile From Plans p",
                   "Select p.ID, (Select Filename From F Where Plan_ID = p.ID LIMIT 1) as PlanFile From Plans p"},
        TFormCase {"Select * From T Where Grp Like \"__00\"", "Select * From T Where Grp Like '__00'"},
        TFormCase {"Select \"O'Neil\", \"a \"\"b\"\"\", 'c & d' From T", "Select 'O''Neil', 'a \"b\"', 'c & d' From T"},
        TFormCase {"Select ID & \" - \" & Content From T",
                   "Select (as_text(ID) || as_text(' - ') || as_text(Content)) From T"},
        TFormCase {"Select Trim(A & \" \" & B) As N From T Where C & D = 'x'",
                   "Select Trim((as_text(A) || as_text(' ') || as_text(B))) As N From T Where "
                   "(as_text(C) || as_text(D)) = 'x'"},
        TFormCase {"Select A & Round(S/1024, 2) From T", "Select (as_text(A) || as_text(Round(S*1.0/1024, 2))) From T"},
        TFormCase {"Select IIF(IsNull(Max(Nn)), 0, Max(Nn))+1 From T",
                   "Select IIF(((Max(Nn)) IS NULL), 0, Max(Nn))+1 From T"},
        TFormCase {"Select Mid$(ID, 7, 6), Mid(ID, 1, 2), Len(ID), UCase(ID) From T",
                   "Select substr(ID, 7, 6), substr(ID, 1, 2), length(ID), UCase(ID) From T"},
        TFormCase {"Select * From T Where (Prg band 2) and Used=True and Old=False and N Mod 2 = 1",
                   "Select * From T Where (Prg & 2) and Used=1 and Old=0 and N % 2 = 1"},
        TFormCase {"Select [Kind], [Number], t.[Desc] From T t", "Select \"Kind\", \"Number\", t.\"Desc\" From T t"},
        TFormCase {"Select IssueOrgan, Desc, Nn From D Order By Desc, Nn Desc",
                   "Select IssueOrgan, \"Desc\", Nn From D Order By \"Desc\", Nn Desc"},
        TFormCase {"Select Min(Nn) as \"NnMin\", N--1 From OKS", "Select Min(Nn) as \"NnMin\", N- -1 From OKS"},
        TFormCase {"Select * From T Where ID=:ID and Name=:Имя", "Select * From T Where ID=:ID and Name=:Имя"},
        // Definitions name nothing that only this module has: no collation, no function of its own.
        TFormCase {
            "Create Table T (ID Counter Primary Key, Name Text(50), Desc Memo, Flag YesNo, Data LongBinary)",
            "Create Table T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name Text(50), \"Desc\" LONGTEXT, Flag YesNo, "
            "Data LongBinary)"},
        TFormCase {"Create Table T (ID COUNTER, Code TEXT, Constraint PK Primary Key (ID))",
                   "Create Table T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Code TEXT)"},
        TFormCase {"Alter Table T Add Column Note MEMO", "Alter Table T Add Column Note LONGTEXT"},
        TFormCase {"Create Table T (Code TEXT(12) Collate RU_NOCASE Primary Key, Name Text(50) Collate Nocase)",
                   "Create Table T (Code TEXT(12) Primary Key, Name Text(50) Collate Nocase)"},
        TFormCase {"Create Index T_Name On T (Name Collate \"ru_nocase\", Code)",
                   "Create Index T_Name On T (Name, Code)"},
        TFormCase {"Create Table T (A TEXT, B TEXT, C TEXT Default ('x' & 'y'), Check (UCase(A) <> LCase(B)))",
                   "Create Table T (A TEXT, B TEXT, C TEXT Default ((ifnull('x', '') || ifnull('y', ''))), "
                   "Check (upper(A) <> lower(B)))"}));

// Each text has an unclosed single or double quote, an unclosed or unopened parenthesis, or an
// unclosed bracket, and must throw TError rather than yield SQL.
TEST(SqlTranslator, RejectsBrokenText)
{
    for (const char* text : {"Select 'abc From T", "Select \"abc From T", "Select (a From T", "Select a) From T",
                             "Select [a From T"})
        EXPECT_THROW(TranslateSql(text), TError) << text;
}

// FirstTable is the first table after From, under its own name even when it has an alias.
TEST(SqlTranslator, FindsFirstTableAndRowIdentifier)
{
    const TTranslation joined =
        TranslateSql("Select b.ID, d.ID From Basic_Documents b Left Join Documents d On b.Document_ID = d.ID");
    EXPECT_EQ(joined.FirstTable, "Basic_Documents");
    // SqlWithRowId appends the first table's rowid, through its alias "b", as the last selected
    // column "__vardel_rowid". The other columns keep their order.
    EXPECT_EQ(joined.SqlWithRowId,
              "Select b.ID, d.ID, \"b\".rowid AS \"__vardel_rowid\" From Basic_Documents b Left Join Documents d On "
              "b.Document_ID = d.ID");
    // A grouped query gets no SqlWithRowId, since its rows are groups rather than single rows of
    // Plans, though FirstTable is still found.
    const TTranslation grouped = TranslateSql("Select Kind From Plans Group By Kind");
    EXPECT_EQ(grouped.FirstTable, "Plans");
    EXPECT_TRUE(grouped.SqlWithRowId.empty());
    // A statement without From, such as this Update, has no FirstTable.
    EXPECT_TRUE(TranslateSql("Update T Set A = 1").FirstTable.empty());
}

// ---- every statement of the system on a real database --------------------------------------

const char* const kSchema[] = {
    "Create Table TP (ID COUNTER PRIMARY KEY, Name TEXT(100))",
    "Create Table Clients (ID COUNTER PRIMARY KEY, Nn INTEGER, Client_Type SMALLINT, Person_FamilyName TEXT(100), "
    "Person_FirstName TEXT(100), Person_Patronymic TEXT(100), Person_SNILS TEXT(14), Organization_Name TEXT(255), "
    "Organization_INN TEXT(12), Organization_OGRN TEXT(15), Organization_Country TEXT(100))",
    "Create Table Documents (ID COUNTER PRIMARY KEY, Code_Document TEXT(12), NameDoc TEXT(255), ShortNameDoc "
    "TEXT(100), "
    "Series TEXT(50), Number TEXT(50), DateDoc DATETIME, IssueOrgan TEXT(255), Desc MEMO, AppliedFile LONGBINARY, "
    "AppliedFile_Type TEXT(10), AppliedFile_Name TEXT(255), AppliedFile_Sign LONGBINARY, AppliedFile_Size INTEGER, "
    "Insert_Date DATETIME DEFAULT CURRENT_TIMESTAMP)",
    "Create Table Basic_Documents (ID COUNTER PRIMARY KEY, Nn INTEGER, IsAppendix YESNO, IsInputData YESNO, "
    "Document_ID INTEGER, Scale TEXT(20), Date_Create DATETIME, Date_Update DATETIME)",
    "Create Table Геопункты (ID COUNTER PRIMARY KEY, Тип INTEGER, Наименование_сети TEXT(100), Класс_сети TEXT(50), "
    "Название TEXT(100), Тип_МЗ TEXT(50), X DOUBLE, Y DOUBLE, Состояние_наружное_знака TEXT(50), "
    "Состояние_центра_знака TEXT(50), Состояние_марки_знака TEXT(50), Состояние_дата DATETIME, CsCode TEXT(20))",
    "Create Table d_GeoNets (ID INTEGER PRIMARY KEY, Code TEXT(50))",
    "Create Table d_OKSTypes (ID TEXT(12) PRIMARY KEY, Content TEXT(255))",
    "Create Table OKS (ID COUNTER PRIMARY KEY, Nn INTEGER, OKS_Type TEXT(12), Cadastral_Number TEXT(40), Method "
    "SMALLINT, "
    "Ass_Code TEXT(12), Ass_Flat TEXT(12), Cultural_ID INTEGER)",
    "Create Table Culturals (ID COUNTER PRIMARY KEY, Nn INTEGER, Cultural_Type SMALLINT, Cultural_Obj TEXT(255), "
    "Cultural_Name TEXT(255), RegNumber TEXT(50), Ensure YESNO)",
    "Create Table OKSOldNumbers (ID COUNTER PRIMARY KEY, OKS_ID INTEGER, Nn INTEGER, Kind TEXT(12), Number TEXT(50), "
    "Number_Date DATETIME, Organ TEXT(255))",
    "Create Table OKSLocations (ID COUNTER PRIMARY KEY, Oks_ID INTEGER, Nn INTEGER, Location_ID TEXT(20))",
    "Create Table Locations (ID COUNTER PRIMARY KEY, Is_Address YESNO, Note_Value MEMO, RussianFederation TEXT(50), "
    "Region TEXT(2), District_Name TEXT(100), District_Type TEXT(20), City_Name TEXT(100), City_Type TEXT(20), "
    "SovietVillage_Name TEXT(100), SovietVillage_Type TEXT(20), Urban_District_Name TEXT(100), "
    "Urban_District_Type TEXT(20), Locality_Name TEXT(100), Locality_Type TEXT(20), PlanningElement_Name TEXT(100), "
    "PlanningElement_Type TEXT(20), Street_Name TEXT(100), Street_Type TEXT(20), Other MEMO, "
    "Insert_Date DATETIME DEFAULT CURRENT_TIMESTAMP)",
    "Create Table d_RegionSRF (ID TEXT(2) PRIMARY KEY, Content TEXT(100))",
    "Create Table SchemeGeodesicPlotting (ID COUNTER PRIMARY KEY, OKS_ID INTEGER, Filename TEXT(255))",
    "Create Table Flats (ID COUNTER PRIMARY KEY, Nn INTEGER, OKS_ID INTEGER, Flat_Number TEXT(20), Flat_Type SMALLINT, "
    "Flat_State SMALLINT, Location_ID TEXT(20))",
    "Create Table dGroups (ID COUNTER PRIMARY KEY, Content TEXT(255), Grp TEXT(4))",
    "Create Table dAllDocuments (ID TEXT(12) PRIMARY KEY, Content TEXT(255), Prg INTEGER)",
    "Create Table dRegionsRF (ID TEXT(2) PRIMARY KEY, Content TEXT(100), Used YESNO, Updated DATETIME)",
    "Create Table CoordSystems (ID COUNTER PRIMARY KEY, SRF TEXT(2), Content TEXT(255))",
    "Create Table Plans (ID COUNTER PRIMARY KEY, Description TEXT(255), Kind SMALLINT, Level_Name TEXT(50), "
    "Level_Number TEXT(10), Level_Kind SMALLINT, Doorway TEXT(50))",
    "Create Table PlansAppliedFiles (ID COUNTER PRIMARY KEY, Plan_ID INTEGER, Nn INTEGER, Filename TEXT(255), Scale "
    "TEXT(20))",
    "Create Table OKSPositionInObject (ID COUNTER PRIMARY KEY, Nn INTEGER, OKS_ID INTEGER, NumberOnPlan TEXT(20), "
    "Plan_ID INTEGER)",
    "Create Table Настройки (ID COUNTER PRIMARY KEY, Параметр TEXT(50), Наименование TEXT(255), Значение MEMO, "
    "ProgVCL INTEGER)",
    "Create Table Параметры (ID COUNTER PRIMARY KEY, Версия INTEGER)",
    "Create Table ADDR_OBJ (Id INTEGER PRIMARY KEY, AddrName TEXT(255))",
};

// The rows give each statement a known answer. SchemeGeodesicPlotting has OKS_ID Null, 1 and 2, so
// = 1 or Is Null finds two rows. dAllDocuments has Prg 3, 2 and 4, so band 2 keeps the first two,
// and only 558101000000 has '000000' from position 7 with '01' at position 5. The Locations row
// leaves most address parts Null, and the Flats row with Nn 2 has Flat_State 0, so it sorts first.
const char* const kRows[] = {
    "Insert Into TP (Name) Values ('План')",
    "Insert Into Clients (Nn, Client_Type, Person_FamilyName, Person_FirstName, Person_SNILS) "
    "Values (1, 0, 'Иванов', 'Иван', '123-456-789 01')",
    "Insert Into Clients (Nn, Client_Type, Organization_Name, Organization_INN) Values (2, 1, 'ООО \"Ромашка\"', "
    "'7701000000')",
    "Insert Into Documents (Code_Document, NameDoc, Desc, AppliedFile_Type, AppliedFile_Size, Insert_Date) "
    "Values ('558101010000', 'Акт согласования', 'особые', 'pdf', 2047, '2023-01-01 10:00:00')",
    "Insert Into Documents (Code_Document, NameDoc, Insert_Date) Values ('558101020000', 'Договор', '2023-01-02 "
    "10:00:00')",
    "Insert Into Basic_Documents (Nn, IsAppendix, IsInputData, Document_ID) Values (1, True, False, 1)",
    "Insert Into Basic_Documents (Nn, IsAppendix, IsInputData, Document_ID) Values (2, False, True, 2)",
    "Insert Into d_GeoNets (ID, Code) Values (1, 'ГГС')",
    "Insert Into Геопункты (Тип, Название, X, Y) Values (1, 'Пункт 1', 100.5, 200.25)",
    "Insert Into d_OKSTypes (ID, Content) Values ('002001002000', 'Здание')",
    "Insert Into OKS (Nn, OKS_Type, Cadastral_Number) Values (1, '002001002000', '50:01:0000000:1')",
    "Insert Into Culturals (Nn, Cultural_Type, Cultural_Name) Values (1, 2, 'Усадьба')",
    "Insert Into OKSOldNumbers (OKS_ID, Nn, Kind, Number) Values (1, 1, '01', 'А-1')",
    "Insert Into d_RegionSRF (ID, Content) Values ('50', 'Московская область')",
    "Insert Into Locations (Is_Address, RussianFederation, Region, City_Name, City_Type, Street_Name, Street_Type) "
    "Values (True, 'Российская Федерация', '50', 'Химки', 'г', 'Ленина', 'ул')",
    "Insert Into OKSLocations (Oks_ID, Nn, Location_ID) Values (1, 1, '1')",
    "Insert Into SchemeGeodesicPlotting (OKS_ID, Filename) Values (Null, 'общая.jpg')",
    "Insert Into SchemeGeodesicPlotting (OKS_ID, Filename) Values (1, 'своя.jpg')",
    "Insert Into SchemeGeodesicPlotting (OKS_ID, Filename) Values (2, 'чужая.jpg')",
    "Insert Into Flats (Nn, OKS_ID, Flat_Number, Flat_Type, Flat_State) Values (1, 1, '1', 0, 1)",
    "Insert Into Flats (Nn, OKS_ID, Flat_Number, Flat_Type, Flat_State) Values (2, 1, '2', 0, 0)",
    "Insert Into dGroups (Content, Grp) Values ('Группа', '0100')",
    "Insert Into dGroups (Content, Grp) Values ('Вид', '0101')",
    "Insert Into dAllDocuments (ID, Content, Prg) Values ('558101000000', 'Группа документов', 3)",
    "Insert Into dAllDocuments (ID, Content, Prg) Values ('558101010000', 'Акт', 2)",
    "Insert Into dAllDocuments (ID, Content, Prg) Values ('558102000000', 'Чужая группа', 4)",
    "Insert Into dRegionsRF (ID, Content, Used) Values ('50', 'Московская область', True)",
    "Insert Into dRegionsRF (ID, Content, Used) Values ('77', 'Москва', False)",
    "Insert Into CoordSystems (SRF, Content) Values ('50', 'МСК-50')",
    "Insert Into CoordSystems (SRF, Content) Values ('77', 'МСК-77')",
    "Insert Into Plans (Description, Kind, Level_Name, Level_Number, Doorway) Values ('План', 0, 'Этаж', '1', Null)",
    "Insert Into Plans (Description, Kind, Level_Name, Level_Number) Values ('Подвал', 2, 'Подвал', Null)",
    "Insert Into PlansAppliedFiles (Plan_ID, Nn, Filename) Values (1, 1, 'plan1.jpg')",
    "Insert Into PlansAppliedFiles (Plan_ID, Nn, Filename) Values (1, 2, 'plan1b.jpg')",
    "Insert Into OKSPositionInObject (Nn, OKS_ID, NumberOnPlan, Plan_ID) Values (1, 1, '5', 1)",
    "Insert Into Настройки (Параметр, Значение) Values ('update_use_proxy', 'да')",
    "Insert Into Настройки (Параметр, Значение) Values ('update_proxy_name', 'Proxy.local')",
    "Insert Into Параметры (Версия) Values (7)",
    "Insert Into ADDR_OBJ (Id, AddrName) Values (10, 'Ленинградская')",
    "Insert Into ADDR_OBJ (Id, AddrName) Values (11, 'Садовая')",
};

// One statement of the system, run on the shared file, together with what its first row and row
// count must be.
struct TRunCase {
    const char* Sql;
    TParams Params;
    const char* Column;                  // checked on the first row ("#n": by index; nullptr: not checked)
    std::optional<std::string> Expected; // its text; std::nullopt: no row at all
    int Rows = -1;                       // row count of a SELECT (-1: not checked)
};

// Every case opens the same database file, built once for the whole suite.
class SystemStatement : public testing::TestWithParam<TRunCase> {
protected:
    // Tech_план.mdb is built once by running every schema statement, then every row, through
    // TDatabase, so the definitions themselves pass through the translation.
    static void SetUpTestSuite()
    {
        folder_ = new os::TTempFolder("vardel-sql");
        TDatabase::CreateFile(folder_->Path() / "Тех_план.mdb");
        // This connection ends with the block, before any case opens the file again.
        TDatabase db;
        db.OpenFile(folder_->Path() / "Тех_план.mdb");
        for (const char* sql : kSchema) db.Execute(sql);
        for (const char* sql : kRows) db.Execute(sql);
    }
    // The folder is deleted after the last case, and the pointer goes back to null.
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }
    // Created in SetUpTestSuite and deleted in TearDownTestSuite, so it lives exactly as long as
    // the suite.
    static os::TTempFolder* folder_;
};

// The static member's definition; it stays null until the suite sets up.
os::TTempFolder* SystemStatement::folder_ = nullptr;

TEST_P(SystemStatement, RunsWithAccessResult)
{
    const TRunCase& run = GetParam();
    // Each case opens its own connection to the shared file.
    TDatabase db;
    db.OpenFile(folder_->Path() / "Тех_план.mdb");
    TTransaction transaction(db); // every case sees the same rows
    const std::string sql = run.Sql;
    // Only a text that begins with exactly "Select" or "select" is read as a query, and anything
    // else goes to Execute.
    const bool isSelect = sql.rfind("Select", 0) == 0 || sql.rfind("select", 0) == 0;
    if (!isSelect) {
        // A non-query case passes when Execute throws nothing, and its effect is not read back.
        // For example, the Culturals insert checks only that Insert … Select with
        // IIF(IsNull(Max(Nn)), 0, Max(Nn))+1 runs.
        db.Execute(sql, run.Params);
        return;
    }
    // Opening the dataset runs the query with the case's parameters. In the Clients query
    // Person_Patronymic is Null, so the & chain gives 'Иванов Иван ' and Trim leaves 'Иванов
    // Иван'.
    TDataset q(db, sql, run.Params);
    if (run.Rows >= 0) {
        // For example, SchemeGeodesicPlotting with OKS_ID 1 gives the Null row and the row with 1,
        // so 2 rows. Select Max(Nn) From OKS is checked on this count alone.
        EXPECT_EQ(q.RecordCount(), run.Rows);
    }
    // Without a Column, only the row count, if any, is checked.
    if (!run.Column) return;
    if (!run.Expected) {
        // std::nullopt expects no row at all, as for Location_ID with OKS_ID 5, which no row has.
        EXPECT_TRUE(q.IsEmpty());
        return;
    }
    // Stops the case here so that no field is read from an empty dataset.
    ASSERT_FALSE(q.IsEmpty());
    // A Column like "#1" selects by index, since std::stoi reads the digits after '#'. "#0" is
    // thus the first column, as for an unnamed Max(...).
    const TField& field = run.Column[0] == '#' ? q.Field(std::stoi(run.Column + 1)) : q.FieldByName(run.Column);
    // The first row's field is compared as text, and a Null reads as empty, as for Cultural_ID. In
    // the address, each Null part joins as empty, leaving runs of spaces between Московская
    // область and Химки. Round(2047/1024, 2) is 2.0 and joins as "2", which gives "pdf 2Mb".
    EXPECT_EQ(field.AsString(), *run.Expected);
}

// The expected values assume that no case's changes reach another case. Top 1 Id of Culturals is
// still 1 although a case inserts a copy with a higher Nn, and Top 1 ID of Basic_Documents by Nn
// Desc is still 2 although a case inserts Nn 3. Order By Content puts Акт before Группа
// документов, and Order By Flat_State puts Flat_Number 2 first.
INSTANTIATE_TEST_SUITE_P(
    Statements, SystemStatement,
    testing::Values(
        TRunCase {"Select Top 1 * From TP", {}, "Name", "План", 1},
        TRunCase {
            "Select ID, Nn, Client_Type, Person_FamilyName, Person_FirstName, Person_Patronymic, Person_SNILS, "
            "Organization_Name, Organization_INN, Organization_OGRN, Organization_Country, iif(Client_Type = 0, "
            "Trim(Person_FamilyName & \" \" & Person_FirstName & \" \" & Person_Patronymic), Organization_Name) "
            "As Заказчик, iif(Client_Type = 0, Person_SNILS, Organization_INN) As ИНН From Clients Order By Nn, ID",
            {},
            "Заказчик",
            "Иванов Иван",
            2},
        TRunCase {"Select b.ID, b.Nn, IsAppendix, IsInputData, Document_ID, Scale, Date_Create, Date_Update, d.ID, "
                  "NameDoc, ShortNameDoc, Series, Number, DateDoc, AppliedFile_Name From Basic_Documents b Left Join "
                  "Documents d On b.Document_ID = d.ID Order By b.Nn, b.ID",
                  {},
                  "IsAppendix",
                  "1",
                  2},
        TRunCase {"Select ID, Тип, (Select Code From d_GeoNets Where ID=Геопункты.Тип) as Geonet_Name, "
                  "Наименование_сети, Класс_сети, Название, Тип_МЗ, X, Y, Состояние_наружное_знака, "
                  "Состояние_центра_знака, Состояние_марки_знака, Состояние_дата, CsCode From Геопункты",
                  {},
                  "Geonet_Name",
                  "ГГС",
                  1},
        TRunCase {"Select ID, Nn, OKS_Type, (Select Content From d_OKSTypes d Where d.ID = OKS_Type) As OKSName, "
                  "Cadastral_Number, Method, Ass_Code, Ass_Flat, Cultural_ID From OKS Order By Nn, ID",
                  {},
                  "OKSName",
                  "Здание",
                  1},
        TRunCase {"Select Min(Nn) as \"NnMin\", Max(Nn) as \"NnMax\" From OKS", {}, "NnMax", "1", 1},
        TRunCase {"Insert Into Culturals (Nn, Cultural_Type, Cultural_Obj, Cultural_Name, RegNumber, Ensure) Select "
                  "(Select IIF(IsNull(Max(Nn)), 0, Max(Nn)) From Culturals)+1, Cultural_Type, Cultural_Obj, "
                  "Cultural_Name, RegNumber, Ensure From Culturals Where Id = \"1\"",
                  {},
                  nullptr,
                  {}},
        TRunCase {"Select Top 1 Id From Culturals Order By Nn Desc", {}, "Id", "1", 1},
        TRunCase {"Select Cultural_ID From OKS Where ID=1", {}, "Cultural_ID", "", 1},
        TRunCase {"Insert Into OKSOldNumbers (OKS_ID, Nn, [Kind], [Number], Number_Date, Organ) Select 2, Nn, [Kind], "
                  "[Number], Number_Date, Organ From OKSOldNumbers Where OKS_ID = 1",
                  {},
                  nullptr,
                  {}},
        TRunCase {"Insert Into OKSLocations (Oks_ID, Location_ID) Values (2, 1)", {}, nullptr, {}},
        TRunCase {"Select Location_Id From OKSLocations Where Oks_Id=:Oks_Id Order By Id",
                  {{"Oks_Id", 1}},
                  "Location_ID",
                  "1",
                  1},
        TRunCase {"Select Top 1 Location_ID From OKSLocations Where OKS_ID = :OKS_ID",
                  {{"OKS_ID", 5}},
                  "Location_ID",
                  std::nullopt,
                  0},
        TRunCase {
            "Select o.ID, Oks_ID, Nn, Location_ID, Trim(iif(Len(Note_Value) > 0, Note_Value, RussianFederation & "
            "\" \" & (Select Content From d_RegionSRF Where ID = Region) & \" \" & District_Name & \" \" & "
            "District_Type & \" \" & City_Name & \" \" & City_Type & \" \" & SovietVillage_Name & \" \" & "
            "SovietVillage_Type & \" \" & Urban_District_Name & \" \" & Urban_District_Type & \" \" & "
            "Locality_Name & \" \" & Locality_Type & \", \" & PlanningElement_Name & \" \" & "
            "PlanningElement_Type & \" \" & Street_Name & \" \" & Street_Type & \" \" & Other)) As LocationName "
            "From OKSLocations o Left Join Locations l On o.Location_ID=l.ID Where Oks_ID=:Oks_ID Order By Nn, o.ID",
            {{"Oks_ID", 1}},
            "LocationName",
            "Российская Федерация Московская область   Химки г      ,   Ленина ул",
            1},
        TRunCase {"Select * From SchemeGeodesicPlotting Where OKS_ID = :OKS_ID or OKS_ID Is Null",
                  {{"OKS_ID", 1}},
                  "Filename",
                  "общая.jpg",
                  2},
        TRunCase {"Select * From OKSOldNumbers Where OKS_ID=:OKS_ID", {{"OKS_ID", 1}}, "Number", "А-1", 1},
        TRunCase {
            "Insert Into Culturals (Nn, Cultural_Type) Select IIF(IsNull(Max(Nn)), 0, Max(Nn))+1, 0 From Culturals",
            {},
            nullptr,
            {}},
        TRunCase {"Select Max(Nn) From OKS", {}, nullptr, {}, 1},
        TRunCase {"Select Top 1 ID From OKS Order By ID Desc", {}, "ID", "1", 1},
        TRunCase {"Delete From Culturals Where ID = :ID", {{"ID", 1}}, nullptr, {}},
        TRunCase {"Insert Into Flats (Nn, OKS_ID, Flat_Number, Flat_Type, Flat_State, Location_ID) Select (Select "
                  "IIF(IsNull(Max(Nn)), 0, Max(Nn)) From Flats)+Nn, OKS_ID, Flat_Number, Flat_Type, Flat_State, \"5\" "
                  "From Flats Where Id=1",
                  {},
                  nullptr,
                  {}},
        TRunCase {"Select ID, Code_Document, NameDoc, Series, Number, DateDoc, IssueOrgan, Desc, AppliedFile, "
                  "AppliedFile_Type, AppliedFile_Name, AppliedFile_Sign, Insert_Date From Documents Where ID = :ID",
                  {{"ID", 1}},
                  "Desc",
                  "особые",
                  1},
        TRunCase {"Select ID, Content, Grp From dGroups Where Grp Like \"__00\"", {}, "Content", "Группа", 1},
        TRunCase {"Select ID, Content, Grp From dGroups Where Grp Like \"01%\" and Mid(Grp, 3, 2) <> \"00\"",
                  {},
                  "Content",
                  "Вид",
                  1},
        TRunCase {"Select top 1 ID From Documents Order By Insert_Date Desc", {}, "ID", "2", 1},
        TRunCase {"Delete From Documents Where ID=:ID", {{"ID", 2}}, nullptr, {}},
        TRunCase {"Insert Into Basic_Documents(IsAppendix, IsInputData, Document_ID, Scale, Date_Create, Date_Update, "
                  "Nn) Values(:IsAppendix, :IsInputData, :Document_ID, :Scale, :Date_Create, :Date_Update, :Nn)",
                  {{"IsAppendix", true},
                   {"IsInputData", false},
                   {"Document_ID", nullptr},
                   {"Scale", "1:500"},
                   {"Date_Create", "2023-02-01"},
                   {"Date_Update", nullptr},
                   {"Nn", 3}},
                  nullptr,
                  {}},
        TRunCase {
            "Update Basic_Documents Set IsAppendix=:IsAppendix, IsInputData=:IsInputData, "
            "Document_ID=:Document_ID, Scale=:Scale, Date_Create=:Date_Create, Date_Update=:Date_Update Where ID = :ID",
            {{"IsAppendix", false},
             {"IsInputData", true},
             {"Document_ID", 1},
             {"Scale", "1:1000"},
             {"Date_Create", nullptr},
             {"Date_Update", nullptr},
             {"ID", 1}},
            nullptr,
            {}},
        TRunCase {"Select top 1 ID From Basic_Documents Order By Nn Desc", {}, "ID", "2", 1},
        TRunCase {"Select b.ID, IsAppendix, IsInputData, Document_ID, Scale, Date_Create, Date_Update, d.ID, NameDoc, "
                  "Series, Number, DateDoc, IIf(Len(AppliedFile_Type) > 0, AppliedFile_Type & \" \" & "
                  "Round(AppliedFile_Size/1024, 2) & \"Mb\", \"\") as AppliedFile_Type From Basic_Documents b Left "
                  "Join Documents d On b.Document_ID = d.ID Where NameDoc Like '%акт%'",
                  {},
                  "AppliedFile_Type",
                  "pdf 2Mb",
                  1},
        TRunCase {"Select ID, Content From dAllDocuments Where (Prg band 2) and Mid$(ID, 7, 6) = \"000000\" and "
                  "Mid$(ID, 5, 2) <> \"00\" Order By ID",
                  {},
                  "Content",
                  "Группа документов",
                  1},
        TRunCase {
            "Select ID, Content From dAllDocuments Where (Prg band 2) and Mid$(ID, 1, 6) = \"558101\" Order By Content",
            {},
            "Content",
            "Акт",
            2},
        TRunCase {"Select cs.ID, cs.Content From CoordSystems cs Left Join dRegionsRF r On r.ID = cs.SRF Where r.Used "
                  "Order By cs.ID",
                  {},
                  "Content",
                  "МСК-50",
                  1},
        TRunCase {"Select ID, Content From dRegionsRF Where UCase(Content) Like \"%МОСК%\"",
                  {},
                  "Content",
                  "Московская область",
                  2},
        TRunCase {"Select ID, ID & \" - \" & Content From dRegionsRF Where Used=True Order By ID",
                  {},
                  "#1",
                  "50 - Московская область",
                  1},
        TRunCase {"Select p.ID, Description, Kind, Level_Name, Level_Number, Description & \"_\" & ID as PlanName, "
                  "(Select Top 1 Filename From PlansAppliedFiles Where Plan_ID = p.ID) as PlanFile From Plans p Order "
                  "By Description, ID",
                  {},
                  "PlanFile",
                  "plan1.jpg",
                  2},
        TRunCase {"Insert Into Plans (Description, Kind, Doorway) Values(:Description, :Kind, :Doorway)",
                  {{"Description", "Новый"}, {"Kind", 1}, {"Doorway", nullptr}},
                  nullptr,
                  {}},
        TRunCase {"Update Plans Set Description=:Description, Kind=:Kind, Level_Number=:Level_Number, "
                  "Level_Kind=:Level_Kind, Level_Name=:Level_Name, Doorway=:Doorway Where ID = :ID",
                  {{"Description", "План"},
                   {"Kind", 0},
                   {"Level_Number", "2"},
                   {"Level_Kind", 1},
                   {"Level_Name", "Этаж"},
                   {"Doorway", nullptr},
                   {"ID", 1}},
                  nullptr,
                  {}},
        TRunCase {"Select Max(Nn) From PlansAppliedFiles Where Plan_ID=:Plan_ID", {{"Plan_ID", 1}}, "#0", "2", 1},
        TRunCase {
            "Insert Into PlansAppliedFiles(Plan_ID, Nn, Filename, Scale) Values(:Plan_ID, :Nn, :Filename, :Scale)",
            {{"Plan_ID", 1}, {"Nn", 3}, {"Filename", "c.jpg"}, {"Scale", nullptr}},
            nullptr,
            {}},
        TRunCase {"Select * From PlansAppliedFiles Where Plan_ID = :Plan_ID Order By Nn",
                  {{"Plan_ID", 1}},
                  "Filename",
                  "plan1.jpg",
                  2},
        TRunCase {"Select ID, Oks_ID, Location_ID, (Select Is_Address From Locations Where ID = "
                  "OKSLocations.Location_ID) as Is_Address From OKSLocations Where Oks_ID = :Oks_ID",
                  {{"Oks_ID", 1}},
                  "Is_Address",
                  "1",
                  1},
        TRunCase {"Select Kind From Plans Where Kind <> 0 Group By Kind Order By Kind", {}, "Kind", "2", 1},
        TRunCase {"Select o.ID, o.Nn, NumberOnPlan, Plan_ID, Description, Kind, Level_Number, Level_Kind, Level_Name, "
                  "Description & \"_\" & p.ID as \"PlanName\", Level_Name & \" \" & Level_Number & \" \" & Doorway as "
                  "\"PlanLevel\" From OKSPositionInObject o Left Join Plans p On o.Plan_ID = p.ID Where OKS_ID=:OKS_ID "
                  "Order By o.Nn, o.ID",
                  {{"OKS_ID", 1}},
                  "PlanLevel",
                  "Этаж 1 ",
                  1},
        TRunCase {"Select * From Flats Where OKS_ID=:OKS_ID and Flat_Type=:Flat_Type Order By Flat_State, Nn, ID",
                  {{"OKS_ID", 1}, {"Flat_Type", 0}},
                  "Flat_Number",
                  "2",
                  2},
        TRunCase {"Insert Into Basic_Documents (Nn, IsAppendix, IsInputData, Document_ID) Values(:Nn, False, True, "
                  ":Document_ID)",
                  {{"Nn", 4}, {"Document_ID", 1}},
                  nullptr,
                  {}},
        TRunCase {"Select Значение, ID From Настройки Where Параметр in('update_use_proxy','update_proxy_name',"
                  "'update_proxy_port','update_proxy_user','update_proxy_password') Order By ID",
                  {},
                  "Значение",
                  "да",
                  2},
        TRunCase {
            "Select Параметр, Наименование, Значение, ProgVCL From Настройки", {}, "Параметр", "update_use_proxy", 2},
        TRunCase {"Select Max(Версия) From Параметры", {}, "#0", "7", 1},
        TRunCase {
            "Select ID, Content, Updated From dRegionsRF Where Used=True", {}, "Content", "Московская область", 1},
        TRunCase {"Update dRegionsRF Set Used=:Used, Updated=:Updated Where ID=:ID",
                  {{"Used", true}, {"Updated", "2023-05-01"}, {"ID", "77"}},
                  nullptr,
                  {}},
        TRunCase {"Select Id From ADDR_OBJ Where AddrName Like \"%лен%\"", {}, "Id", "10", 1},
        TRunCase {"Select ID, Content From CoordSystems Where SRF = \"77\"", {}, "Content", "МСК-77", 1},
        TRunCase {"Select Content From dRegionsRF Where ID=:Code", {{"Code", "77"}}, "Content", "Москва", 1},
        TRunCase {"Select Top 1 Content From dRegionsRF Where Used=True and ID=:ID",
                  {{"ID", "50"}},
                  "Content",
                  "Московская область",
                  1}));

} // namespace
} // namespace vardel::db
