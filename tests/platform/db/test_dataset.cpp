// Datasets: navigation, fields, editing of the first table, binary fields, filter and locate.
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/db/Errors.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace vardel::db {
namespace {

class DatasetTest : public testing::Test {
protected:
    // Each test starts from the same two tables and five rows in a fresh file.
    void SetUp() override
    {
        const auto file = folder_.Path() / "Тех_план.mdb";
        TDatabase::CreateFile(file);
        db_.OpenFile(file);
        // Insert_Date gets CURRENT_TIMESTAMP by default, which
        // InsertReturnsKeyAndReadsBackDefaults reads back after Post.
        db_.Execute(
            "Create Table Documents (ID COUNTER PRIMARY KEY, NameDoc TEXT(255), Desc MEMO, "
            "AppliedFile LONGBINARY, AppliedFile_Size INTEGER, Insert_Date DATETIME DEFAULT CURRENT_TIMESTAMP)");
        db_.Execute(
            "Create Table Basic_Documents (ID COUNTER PRIMARY KEY, Nn INTEGER, Document_ID INTEGER, Scale TEXT(20))");
        // IDs 1 to 3. Desc holds a text, a Null and an empty string. 'Акт' and 'акт сверки' differ
        // in case for the Like and Locate tests.
        db_.Execute(
            "Insert Into Documents (NameDoc, Desc) Values ('Акт', 'первый'), ('Договор', Null), ('акт сверки', '')");
        // Row 1 links to document 1 with Scale '1:500'; row 2 links to document 2 with a null
        // Scale.
        db_.Execute("Insert Into Basic_Documents (Nn, Document_ID, Scale) Values (1, 1, '1:500'), (2, 2, Null)");
    }

    // Moves to the first row and reads every row to Eof, whatever the current position was. It
    // leaves the dataset at Eof, and every value is read through AsString.
    std::vector<std::string> Column(TDataset& q, const char* name)
    {
        std::vector<std::string> values;
        for (q.First(); !q.Eof(); q.Next()) values.push_back(q.FieldByName(name).AsString());
        return values;
    }

    // Declared before db_, so the database closes before its folder is removed.
    os::TTempFolder folder_ {"vardel-ds"};
    TDatabase db_;
};

TEST_F(DatasetTest, NavigatesAndReadsFields)
{
    // NameDoc is renamed through an alias, so the field is known only as Название.
    TDataset q(db_, "Select ID, NameDoc As Название, Desc, AppliedFile_Size From Documents Order By ID");
    EXPECT_EQ(q.RecordCount(), 3);
    // A newly opened dataset stands on its first row with Bof true.
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.FieldByName("название").AsString(), "Акт");
    // Index is the zero-based position in the select list: ID 0, Название 1.
    EXPECT_EQ(q.FieldByName("НАЗВАНИЕ").Index(), 1);
    EXPECT_EQ(q.Field(2).AsString(), "первый");
    q.Next();
    EXPECT_EQ(q.RecNo(), 2);
    // Row 2 has a null Desc and a null AppliedFile_Size. IsNull reports it, while AsString,
    // AsInteger and AsFloat read "", 0 and 0.0.
    EXPECT_TRUE(q.FieldByName("Desc").IsNull());
    EXPECT_EQ(q.FieldByName("Desc").AsString(), "");
    EXPECT_EQ(q.FieldByName("AppliedFile_Size").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("AppliedFile_Size").AsFloat(), 0.0);
    q.Last();
    // After Last, Eof is already true while the fields still show the last row, ID 3; Prior
    // returns to ID 2.
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 3);
    q.Prior();
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(Column(q, "ID"), (std::vector<std::string> {"1", "2", "3"}));
    EXPECT_THROW(q.FieldByName("Нет_такого"), TError);
    // FieldByName throws for an unknown name, while FindField returns null instead.
    EXPECT_EQ(q.FindField("Нет_такого"), nullptr);

    // No row has ID 99. Eof and Bof are both true, a field still resolves by name and reads "",
    // and Edit throws because there is no row to edit.
    TDataset empty(db_, "Select * From Documents Where ID = :ID", {{"ID", 99}});
    EXPECT_TRUE(empty.Eof() && empty.Bof() && empty.IsEmpty());
    EXPECT_EQ(empty.FieldByName("NameDoc").AsString(), "");
    EXPECT_THROW(empty.Edit(), TError);
}

TEST_F(DatasetTest, EditsOnlyTheFirstTable)
{
    // Basic_Documents (alias b) is the first table in From, so only its columns can be changed.
    // NameDoc comes from the joined Documents.
    TDataset q(db_, "Select b.ID, b.Nn, Scale, d.ID, NameDoc From Basic_Documents b Left Join Documents d On "
                    "b.Document_ID = d.ID Order By b.Nn");
    q.Edit();
    q.FieldByName("Scale").SetValue("1:1000");
    // NameDoc belongs to Documents, so SetValue throws even though the dataset is in edit state.
    EXPECT_THROW(q.FieldByName("NameDoc").SetValue("чужое"), TError);
    EXPECT_EQ(q.Post(), 1);
    EXPECT_EQ(q.FieldByName("Scale").AsString(), "1:1000");
    EXPECT_EQ(db_.Scalar("Select Scale From Basic_Documents Where ID = 1").AsString(), "1:1000");
    // The joined Documents row keeps its name; Post wrote only to Basic_Documents.
    EXPECT_EQ(db_.Scalar("Select NameDoc From Documents Where ID = 1").AsString(), "Акт");

    q.Next();
    q.Edit();
    q.FieldByName("Scale").SetValue("1:2000");
    // Cancel drops the pending value: the field is null again and nothing reaches the table.
    q.Cancel();
    EXPECT_TRUE(q.FieldByName("Scale").IsNull());
    EXPECT_TRUE(db_.Scalar("Select Scale From Basic_Documents Where ID = 2").IsNull());

    // After Cancel the dataset is no longer in edit state, so SetValue throws.
    EXPECT_THROW(q.FieldByName("Scale").SetValue("x"), TError); // not in edit state
    TDataset grouped(db_, "Select Nn, Count(*) As N From Basic_Documents Group By Nn");
    // A grouped row does not stand for one table row, so Edit is refused.
    EXPECT_THROW(grouped.Edit(), TError);
}

TEST_F(DatasetTest, InsertReturnsKeyAndReadsBackDefaults)
{
    // Like ignores case, so "акт%" matches 'Акт' and 'акт сверки': 2 rows.
    TDataset q(db_, "Select * From Documents Where NameDoc Like :Mask Order By ID", {{"Mask", "акт%"}});
    ASSERT_EQ(q.RecordCount(), 2);
    q.Insert();
    q.FieldByName("NameDoc").SetValue("Акт приёмки");
    // Rows 1 to 3 already exist, so the counter gives the new row key 4, which Post returns. The
    // row joins the dataset, which now has 3 records, and Insert_Date comes back filled by its
    // default.
    const auto key = q.Post();
    EXPECT_EQ(key, 4);
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 4);
    EXPECT_FALSE(q.FieldByName("Insert_Date").AsString().empty());

    // Navigation posts a pending edit, as the data grids expect.
    q.First();
    q.Edit();
    q.FieldByName("Desc").SetValue("изменено");
    // Moving with Next writes the pending Desc before leaving row 1.
    q.Next();
    EXPECT_EQ(db_.Scalar("Select Desc From Documents Where ID = 1").AsString(), "изменено");

    q.Insert();
    q.Cancel();
    // Insert followed by Cancel adds nothing: 3 seed rows plus the one posted above make 4.
    EXPECT_EQ(db_.Scalar("Select Count(*) From Documents").AsInteger(), 4);
}

TEST_F(DatasetTest, DeletesTheCurrentRow)
{
    TDataset q(db_, "Select * From Documents Order By ID");
    q.Next();
    // Delete removes ID 2 and leaves the dataset on the next row, ID 3.
    q.Delete();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 3);
    // Deleting ID 3, the last row, leaves the dataset on the row that remains, ID 1.
    q.Delete();
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 1);
    q.Delete();
    EXPECT_TRUE(q.IsEmpty());
    // An empty dataset has no current row, so Delete throws.
    EXPECT_THROW(q.Delete(), TError);
    EXPECT_EQ(db_.Scalar("Select Count(*) From Documents").AsInteger(), 0);
}

TEST_F(DatasetTest, BinaryFieldsGoToAndFromFiles)
{
    // The explicit length keeps the bytes after the embedded NUL, where a constructor taking only
    // a C string would stop.
    std::string bytes("PDF\0\x01\xFF\xD0\xB0 конец", 20);
    const auto source = folder_.Path() / "образ.pdf";
    const auto copy = folder_.Path() / "копия.pdf";
    test::WriteText(source, bytes);
    TDataset q(db_, "Select ID, AppliedFile From Documents Where ID = :ID", {{"ID", 2}});
    q.Edit();
    // The file's bytes go into the BLOB field of the edited row, and Post writes them.
    q.FieldByName("AppliedFile").LoadFromFile(source);
    q.Post();
    TDataset back(db_, "Select AppliedFile From Documents Where ID = 2");
    // Read back through a separate dataset and compared byte for byte with the source.
    back.FieldByName("AppliedFile").SaveToFile(copy);
    EXPECT_EQ(test::ReadText(copy), bytes);
    // Loading a file that does not exist throws.
    EXPECT_THROW(q.FieldByName("AppliedFile").LoadFromFile(folder_.Path() / "нет.pdf"), TError);
}

TEST_F(DatasetTest, FilterAndLocate)
{
    // A computed column built with & and a double-quoted "_": row 1 gives 'Акт_1'.
    TDataset q(db_, "Select ID, NameDoc & \"_\" & ID As PlanName From Documents Order By ID");
    // The filter is written over the dataset's own column names, and Like ignores case: 'Акт_1'
    // and 'акт сверки_3'.
    q.SetFilter("PlanName Like '%акт%'");
    EXPECT_EQ(Column(q, "PlanName"), (std::vector<std::string> {"Акт_1", "акт сверки_3"}));
    // A filter takes parameters like a statement; "ДОГ" matches 'Договор_2' without regard to
    // case.
    q.SetFilter("PlanName Like '%' & :Text & '%'", {{"Text", "ДОГ"}});
    EXPECT_EQ(Column(q, "ID"), (std::vector<std::string> {"2"}));
    q.SetFilter("");
    EXPECT_EQ(q.RecordCount(), 3);
    // A filter that cannot be parsed throws.
    EXPECT_THROW(q.SetFilter("PlanName Like"), TError);

    struct TCase {
        const char* field;
        TValue Value;
        TLocateOptions options;
        int id; // 0: not found
    };
    // From the expected results: "2" finds the integer ID 2. With default options, 'акт_1' misses
    // 'Акт_1' because case counts; the first option lifts that. The second option lets a value
    // that is only part of the field match, here its beginning. "Акт с" still misses 'акт
    // сверки_3' on case alone. Field names in Locate ignore case.
    const TCase cases[] = {
        {"ID", 3, {}, 3},
        {"ID", "2", {}, 2},
        {"PlanName", "акт_1", {}, 0},
        {"PlanName", "акт_1", {true, false}, 1},
        {"planname", "Акт с", {false, true}, 0},
        {"planname", "АКТ С", {true, true}, 3},
    };
    for (const TCase& c : cases) {
        // Every case starts on row 2, so a failed Locate can be seen to leave the position where
        // it was.
        q.SetRecNo(2);
        const bool found = q.Locate(c.field, c.Value, c.options);
        EXPECT_EQ(found, c.id != 0) << c.field << " " << c.Value.AsString();
        EXPECT_EQ(q.FieldByName("ID").AsInteger(), c.id ? c.id : 2);
    }
}

// Each recurring failure names what it is about and why; its text begins as it always has.
TEST_F(DatasetTest, FailuresNameTheirObjectAndReason)
{
    // A view over Documents gives one case something to edit that has no row identifiers of its
    // own.
    db_.Execute("Create View Документы As Select * From Documents");
    const std::string byId = "Select ID, NameDoc As Название From Documents Order By ID";
    // Each case has an action, the expected kind, Object(), the start of what() and a detail found
    // anywhere in it; an empty detail matches any message. Object() is the field, number, table or
    // statement concerned. Where there is no main table, Object() is the whole statement.
    const struct {
        std::function<void(TDatabase&)> action;
        TDbFailure Kind;
        std::string object;
        std::string beginning;
        std::string detail;
    } cases[] = {
        {[&](TDatabase& db) { TDataset(db, byId).FieldByName("Нет_такого"); }, TDbFailure::dfFieldNotFound,
         "Нет_такого", "Поле \"Нет_такого\" не найдено.\nЗапрос: " + byId, "\nПоля набора данных: ID, Название."},
        {[&](TDatabase& db) { TDataset(db, byId).Field(2); }, TDbFailure::dfNoSuchFieldIndex, "2",
         "Нет поля с номером 2.\nЗапрос: " + byId, "Полей в наборе данных: 2"},
        {[&](TDatabase& db) { TDataset(db, byId).SetRecNo(9); }, TDbFailure::dfNoSuchRow, "9",
         "Нет строки с номером 9.\nЗапрос: " + byId, "Строк в наборе данных: 3."},
        {[&](TDatabase& db) { TDataset(db, byId).FieldByName("Название").SetValue("x"); }, TDbFailure::dfNotEditing,
         byId, "Набор данных не находится в режиме изменения.\nЗапрос: " + byId, ""},
        {[](TDatabase& db) { TDataset(db, "Select NameDoc From Documents Group By NameDoc").Edit(); },
         TDbFailure::dfNotEditable, "Documents", "Набор данных нельзя изменить.\nЗапрос: ", "сгруппированы (Group By)"},
        {[](TDatabase& db) { TDataset(db, "Select Distinct NameDoc From Documents").Delete(); }, TDbFailure::dfNoDelete,
         "Documents", "Из набора данных нельзя удалить строку.\nЗапрос: ", "повторы строк (Distinct)"},
        {[](TDatabase& db) { TDataset(db, "Select ID From Documents Union Select ID From Basic_Documents").Edit(); },
         TDbFailure::dfNotEditable, "Documents",
         "Набор данных нельзя изменить.\nЗапрос: ", "нескольких запросов (Union"},
        {[](TDatabase& db) { TDataset(db, "Select * From Документы").Edit(); }, TDbFailure::dfNotEditable, "Документы",
         "Набор данных нельзя изменить.\nЗапрос: ", "представление или таблица без идентификаторов строк"},
        {[](TDatabase& db) { TDataset(db, "Select * From (Select ID From Documents)").Insert(); },
         TDbFailure::dfNoInsert, "Select * From (Select ID From Documents)",
         "В набор данных нельзя добавить строку.\nЗапрос: ", "нет основной таблицы"},
        {[](TDatabase& db) {
             // Basic_Documents is the first table, so NameDoc, which comes from Documents, is
             // read-only. The message names the table that can be edited.
             TDataset q(db, "Select b.Nn, NameDoc From Basic_Documents b Join Documents d On d.ID = b.Document_ID");
             q.Edit();
             q.FieldByName("NameDoc").SetValue("x");
         },
         TDbFailure::dfFieldReadOnly, "NameDoc",
         "Поле \"NameDoc\" нельзя изменить: оно не относится к таблице \"Basic_Documents\".", ""},
        {[](TDatabase& db) { db.Scalar("Select * From Documents Where ID = :ID"); }, TDbFailure::dfParameterMissing,
         "ID", "Не задано значение параметра \"ID\".\nЗапрос: ", ""},
        {[](TDatabase& db) { db.Execute("Select Nowhere From Documents"); }, TDbFailure::dfStatement,
         "Select Nowhere From Documents", "Ошибка базы данных: no such column: Nowhere\nЗапрос: ", ""},
    };
    for (const auto& c : cases) {
        try {
            c.action(db_);
            // ADD_FAILURE does not stop the test, so the remaining cases still run after an action
            // that did not throw.
            ADD_FAILURE() << "no error: " << c.beginning;
        } catch (const TDbError& e) {
            // Kinds are compared through FailureName, so a mismatch shows readable names, followed
            // by the whole message.
            EXPECT_EQ(FailureName(e.Kind()), FailureName(c.Kind)) << e.what();
            EXPECT_EQ(e.Object(), c.object) << e.what();
            EXPECT_THAT(std::string(e.what()), testing::StartsWith(c.beginning));
            EXPECT_THAT(std::string(e.what()), testing::HasSubstr(c.detail));
        }
    }
}

} // namespace
} // namespace vardel::db
