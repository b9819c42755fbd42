// The row editor "Редактирование" / "Создание" of the stock tables: the panel of each table, its
// save rules, the two-step kind of a stock document, the lists of the geodetic points from the
// reference or the project database and the fields of each customer kind.
#include "RefFixture.h"
#include "TestSupport.h"

#include "common/u_config.h"
#include "platform/db/Dataset.h"
#include "refbooks/f_spredit.h"
#include "refbooks/u_stocktables.h"

#include <gtest/gtest.h>

#include <set>

namespace vardel::test {
namespace {

using namespace refbooks;

// Turns the text's bytes into a blob value, so blob columns can be compared byte for byte.
db::TValue Bytes(const std::string& text) { return db::TValue(db::TBlob(text.begin(), text.end())); }

class TSprEditTest : public TRefFixture {
protected:
    // Adds a row to `table` of `db` through the editor with the script given.
    bool Create(db::TDatabase& db, const std::string& table)
    {
        db::TDataset rows(db, "Select * From " + table);
        // false marks a new row: the editor opens as "Создание" and adds the row to `rows`.
        return RunSprEdit(0, nullptr, db, table, rows, false, 100);
    }

    // Edits the row `id` of `table`.
    bool Change(db::TDatabase& db, const std::string& table, std::int64_t id)
    {
        db::TDataset rows(db, "Select * From " + table);
        // Locate makes the row with this key current, and the editor edits the current row; EXPECT
        // lets a missing row fail the test without stopping it.
        EXPECT_TRUE(rows.Locate("ID", db::TValue(id)));
        return RunSprEdit(0, nullptr, db, table, rows, true, 100);
    }
};

// For each stock table, one control of its own panel takes a value, and then a control found only
// on another table's panel is set. That second set must fail with "no such element", and since the
// script never saves, the row count must stay the same.
TEST_F(TSprEditTest, EveryStockTableHasItsPanelAndNothingElse)
{
    const auto& tables = StockTables();
    for (size_t t = 0; t < tables.size(); ++t) {
        const TStockTable& stock = tables[t];
        SCOPED_TRACE(stock.Table);
        // a control of the panel takes a value; one of another table's panel is not there
        std::set<std::string> own;
        for (const auto& field : stock.Fields) own.insert(EditorControlName(field));
        // The search walks the other tables starting from the next one and wraps around, taking
        // the first control name that is not on the own panel.
        std::string foreign;
        for (size_t k = 1; k < tables.size() && foreign.empty(); ++k)
            for (const auto& field : tables[(t + k) % tables.size()].Fields)
                if (foreign.empty() && !own.count(EditorControlName(field))) foreign = EditorControlName(field);
        Ui->Messages.clear();
        Ui->Shown.clear();
        // Index controls take the position "0"; every other kind takes the empty text.
        Ui->Set(EditorControlName(stock.Fields.front()), stock.Fields.front().Kind == TEditorKind::ekIndex ? "0" : "");
        Ui->Set(foreign, "");
        const std::int64_t before = RefDb->Scalar("Select Count(*) From " + std::string(stock.Table)).AsInteger();
        EXPECT_FALSE(Create(*RefDb, stock.Table));
        EXPECT_EQ(Messages(), std::vector<std::string> {"В окне \"Создание\" нет элемента \"" + foreign + "\"."});
        EXPECT_EQ(Ui->Shown, std::vector<std::string> {"Создание"});
        // closing without "Сохранить" adds nothing
        EXPECT_EQ(RefDb->Scalar("Select Count(*) From " + std::string(stock.Table)).AsInteger(), before);
    }
}

// Настройки is not among the stock tables, so the editor refuses it before showing a window.
TEST_F(TSprEditTest, ATableOfAnotherKindIsRefused)
{
    db::TDataset rows(*RefDb, "Select * From Настройки");
    EXPECT_FALSE(RunSprEdit(0, nullptr, *RefDb, "Настройки", rows, false, 100));
    EXPECT_EQ(LastMessage(), "Таблица \"Настройки\" не редактируется в справочнике.");
}

// An empty dataset has no current row to edit, so the editor returns false without a window or a
// message.
TEST_F(TSprEditTest, EditingAnEmptyTableShowsNothing)
{
    db::TDataset rows(*RefDb, "Select * From Формулы_расчета");
    EXPECT_FALSE(RunSprEdit(0, nullptr, *RefDb, "Формулы_расчета", rows, true, 100));
    EXPECT_TRUE(Ui->Shown.empty());
    EXPECT_TRUE(Ui->Messages.empty());
}

// The save rules checked here: dCadastralContents always stores kind 2, a comma decimal is read
// like a dot ("42,0" is stored as 42), a day.month.year date is stored in ISO order, and an
// untouched text column comes back as "".
TEST_F(TSprEditTest, SaveRulesOfTheTables)
{
    struct TCase {
        std::string Table;
        std::vector<std::pair<std::string, std::string>> Sets;
        std::string Check; // a statement whose first row is expected
        std::vector<std::string> Row;
    };
    const TCase cases[] = {
        {"dCadastralContents",
         {{"mmContent", "Подготовка технического плана сооружения"}},
         "Select Kind, Content From dCadastralContents Order By ID Desc",
         {"2", "Подготовка технического плана сооружения"}},
        {"Средства_измерения",
         {{"edНаименование", "Тахеометр"}, {"edСертификат", "123"}, {"mmСвидетельство", "№ 5 до 2027"}},
         "Select Наименование, Сертификат, Свидетельство, Регистрация_номер From Средства_измерения",
         {"Тахеометр", "123", "№ 5 до 2027", ""}},
        {"Размеры_листов",
         {{"edНаименование", "A2"}, {"edШирина", "42,0"}, {"edВысота", "59.4"}},
         "Select Наименование, Ширина, Высота From Размеры_листов Order By ID Desc",
         {"A2", "42", "59.4"}},
        {"Кадастровые_инженеры",
         {{"edКИ_Фамилия", "Петров"}, {"edКИ_ИНН", "770000000000"}, {"deКИ_СРО_Дата", "12.05.2017"}},
         "Select КИ_Фамилия, КИ_ИНН, КИ_СРО_Дата From Кадастровые_инженеры",
         {"Петров", "770000000000", "2017-05-12"}},
        {"Заключения_КИ",
         {{"mmЗаключение_КИ", "Работы выполнены."}},
         "Select Заключение_КИ From Заключения_КИ",
         {"Работы выполнены."}},
        {"Формулы_расчета",
         {{"mmФормула", "Mt = √(m0² + m1²)"}},
         "Select Формула From Формулы_расчета",
         {"Mt = √(m0² + m1²)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        for (const auto& [name, value] : c.Sets) Ui->Set(name, value);
        Ui->Click("bbSave");
        ASSERT_TRUE(Create(*RefDb, c.Table)) << LastMessage();
        EXPECT_EQ(QueryRows(*RefDb, c.Check).at(0), c.Row);
    }
}

// Editing rewrites the kind as well, so a row stored with kind 0 comes back as kind 2.
TEST_F(TSprEditTest, ARowIsEditedInPlace)
{
    const std::int64_t id = RefDb->ExecuteInsert("Insert Into dCadastralContents (Kind, Content) Values (0, 'Старый')");
    Ui->Set("mmContent", "Новый");
    Ui->Click("bbSave");
    ASSERT_TRUE(Change(*RefDb, "dCadastralContents", id)) << LastMessage();
    EXPECT_EQ(Ui->Shown, std::vector<std::string> {"Редактирование"});
    EXPECT_EQ(QueryRows(*RefDb, "Select Kind, Content From dCadastralContents Where ID = " + std::to_string(id)).at(0),
              (std::vector<std::string> {"2", "Новый"}));
}

// A width that is not a number names the field by its caption, quotes the input, and stops the
// save.
TEST_F(TSprEditTest, ANumberThatIsNoNumberIsNamedAndNothingIsSaved)
{
    Ui->Set("edНаименование", "A2");
    Ui->Set("edШирина", "сорок два");
    Ui->Click("bbSave");
    EXPECT_FALSE(Create(*RefDb, "Размеры_листов"));
    EXPECT_EQ(Ui->Messages.front().Text, "Значение поля \"Ширина, см\" должно быть числом: \"сорок два\".");
    EXPECT_EQ(RefDb->Scalar("Select Count(*) From Размеры_листов Where Наименование = 'A2'").AsInteger(), 0);
}

// cbGroup picks the group and cbKind picks a kind inside it. With no kind chosen, the group's own
// code is stored. Вид_документа receives the short name of whichever one was stored.
TEST_F(TSprEditTest, AStockDocumentTakesItsKindInTwoSteps)
{
    struct TCase {
        std::string Group;
        std::string Kind; // "" when no kind is chosen
        std::string Stored;
        std::string ShortName;
    };
    const TCase cases[] = {
        {"Документы, удостоверяющие личность физического лица", "Паспорт гражданина Российской Федерации",
         "008001001000", "Паспорт"},
        {"Разрешение на строительство", "Изменение разрешения на строительство", "558101001000",
         "Изменение разрешения"},
        // a group without kinds of its own is stored itself
        {"Разрешение на ввод объекта в эксплуатацию", "", "558203000000", "Разрешение на ввод"},
        {"Разрешение на строительство", "", "558101000000", "Разрешение на строительство"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        Ui->Set("cbGroup", c.Group);
        if (!c.Kind.empty()) Ui->Set("cbKind", c.Kind);
        Ui->Set("edНаименование", "Документ " + c.Stored);
        Ui->Set("edНомер", "1");
        Ui->Click("bbSave");
        ASSERT_TRUE(Create(*RefDb, "Перечень_документов")) << LastMessage();
        EXPECT_EQ(QueryRows(*RefDb, "Select Тип, Вид_документа From Перечень_документов Where Наименование = :N",
                            {{"N", db::TValue("Документ " + c.Stored)}})
                      .at(0),
                  (std::vector<std::string> {c.Stored, c.ShortName}));
    }
}

// Opening the row shows its stored kind's group, so choosing the group's own item stores the
// group's code. Clearing the signature nulls only the signature, and the image, its type and its
// name stay.
TEST_F(TSprEditTest, AStockDocumentShowsItsKindAndKeepsItsFiles)
{
    const std::int64_t id = RefDb->ExecuteInsert(
        "Insert Into Перечень_документов (Тип, Наименование, Изображение, Изображение_тип, Изображение_название, "
        "Изображение_подпись) Values ('558101001000', 'Разрешение', :I, 'PDF', 'r.pdf', :S)",
        {{"I", Bytes("pdf")}, {"S", Bytes("sig")}});
    // the stored kind is shown in its group: the kind list offers the group's kinds
    Ui->Set("cbKind", "Разрешение на строительство");
    Ui->Answer(ui::TMsgAnswer::maYes);
    Ui->Click("bbClearSign");
    Ui->Set("cbВ_приложение", "1");
    Ui->Click("bbSave");
    ASSERT_TRUE(Change(*RefDb, "Перечень_документов", id)) << LastMessage();
    db::TDataset row(*RefDb, "Select * From Перечень_документов Where ID = :ID", {{"ID", db::TValue(id)}});
    EXPECT_EQ(row.FieldByName("Тип").AsString(), "558101000000");
    EXPECT_EQ(row.FieldByName("Изображение").Value(), Bytes("pdf"));
    EXPECT_EQ(row.FieldByName("Изображение_название").AsString(), "r.pdf");
    EXPECT_TRUE(row.FieldByName("Изображение_подпись").IsNull());
    EXPECT_TRUE(row.FieldByName("В_приложение").AsBool());
    EXPECT_EQ(Ui->Messages.at(0).Text, "Вы действительно хотите удалить прикрепленную электронную подпись документа?");

    // a new file replaces the stored one, with its type and name
    const auto file = MakeFile("новый.zip", "zip");
    // Attaching replaces the image and takes the new file's type and name from the file.
    Ui->AnswerFile(file.string());
    Ui->Click("bbAttach");
    Ui->Click("bbSave");
    ASSERT_TRUE(Change(*RefDb, "Перечень_документов", id)) << LastMessage();
    // Requery rereads the row after the second run has saved it.
    row.Requery();
    EXPECT_EQ(row.FieldByName("Изображение").Value(), Bytes("zip"));
    EXPECT_EQ(row.FieldByName("Изображение_тип").AsString(), "ZIP");
    EXPECT_EQ(row.FieldByName("Изображение_название").AsString(), "новый.zip");
}

// The lists of a geodetic point come from the database the editor works on.
TEST_F(TSprEditTest, GeodeticPointListsOfTheReferenceOrTheProject)
{
    // The network is renamed in the project only, so the two databases offer different names for
    // the same entry.
    PrjDb->Execute("Update d_GeoNets Set Наименование = 'Съемочное обоснование проекта' Where ID = 2");
    const char* coordSystems = "Insert Into CoordSystems (ID, SRF, Content) Values "
                               "('77.1', '77', 'МСК-77 зона 1'), ('50.1', '50', 'МСК-50 зона 1')";
    RefDb->Execute("Delete From CoordSystems");   // the seeded ones: only these two are listed
    RefDb->Execute(coordSystems);
    PrjDb->Execute(coordSystems);
    // Only region 77 is marked as used in the reference database: the reference list of coordinate
    // systems offers only that region's systems, while the project list offers both.
    RefDb->Execute("Update dRegionsRF Set Used = 1 Where ID = '77'");
    struct TCase {
        bool Reference;
        std::string Item;
        std::string Control;
        bool Offered;
    };
    const TCase cases[] = {
        {true, "Съемочное обоснование", "cbТип", true},
        {true, "Съемочное обоснование проекта", "cbТип", false},
        {false, "Съемочное обоснование проекта", "cbТип", true},
        {false, "Съемочное обоснование", "cbТип", false},
        {true, "МСК-77 зона 1", "cbCsCode", true},
        {true, "МСК-50 зона 1", "cbCsCode", false}, // a subject the user does not work in
        {false, "МСК-50 зона 1", "cbCsCode", true},
        {true, "железная труба", "cbТип_МЗ", true},
        {true, "утрачен", "cbСостояние_центра_знака", true},
        {true, "потерян", "cbСостояние_центра_знака", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item);
        db::TDatabase& db = c.Reference ? *RefDb : *PrjDb;
        Ui->Messages.clear();
        Ui->Set(c.Control, c.Item);
        // bbCancel closes without saving, so only whether the list accepted the item matters.
        Ui->Click("bbCancel");
        Create(db, "Геопункты");
        if (c.Offered) EXPECT_TRUE(Ui->Messages.empty()) << LastMessage();
        else EXPECT_THAT(LastMessage(), ::testing::HasSubstr("нет такого пункта"));
    }
}

// The lists are stored by code: "Опорная межевая сеть" becomes 1 and the coordinate system becomes
// "77.1". The Y typed with a comma is stored with a dot, and an untouched list is stored as "". On
// a second save, a code that is no longer offered ("99.9") is kept as it is.
TEST_F(TSprEditTest, AGeodeticPointIsSavedWithTheCodesOfItsLists)
{
    PrjDb->Execute("Insert Into CoordSystems (ID, SRF, Content) Values ('77.1', '77', 'МСК-77 зона 1')");
    Ui->Set("cbТип", "Опорная межевая сеть");
    Ui->Set("cbНаименование_сети", "Своя сеть");
    Ui->Set("edНазвание", "Пункт 12");
    Ui->Set("edX", "6120345.678");
    Ui->Set("edY", "2201234,567");
    Ui->Set("cbСостояние_наружное_знака", "разрушен (поврежден)");
    Ui->Set("cbCsCode", "МСК-77 зона 1");
    Ui->Set("deСостояние_дата", "01.10.2026");
    Ui->Click("bbSave");
    ASSERT_TRUE(Create(*PrjDb, "Геопункты")) << LastMessage();
    const auto row = QueryRows(*PrjDb, "Select ID, Тип, Наименование_сети, Название, X, Y, Состояние_наружное_знака, "
                                       "Состояние_центра_знака, CsCode, Состояние_дата From Геопункты")
                         .at(0);
    EXPECT_EQ(row, (std::vector<std::string> {"1", "1", "Своя сеть", "Пункт 12", "6120345.678", "2201234.567",
                                              "разрушен (поврежден)", "", "77.1", "2026-10-01"}));
    // shown again, the row keeps everything, a code no longer offered included
    PrjDb->Execute("Update Геопункты Set CsCode = '99.9'");
    Ui->Click("bbSave");
    ASSERT_TRUE(Change(*PrjDb, "Геопункты", 1)) << LastMessage();
    EXPECT_EQ(QueryRows(*PrjDb, "Select ID, Тип, Наименование_сети, Название, X, Y, Состояние_наружное_знака, "
                                "Состояние_центра_знака, CsCode, Состояние_дата From Геопункты")
                  .at(0),
              (std::vector<std::string> {"1", "1", "Своя сеть", "Пункт 12", "6120345.678", "2201234.567",
                                         "разрушен (поврежден)", "", "99.9", "2026-10-01"}));
}

// For each customer kind, every control of that kind accepts text and saves a row with that kind;
// every control hidden for that kind is refused as disabled. The kind is set as a position in the
// first loop and as the item text from kClientKinds in the second.
TEST_F(TSprEditTest, TheFieldsOfEachCustomerKind)
{
    struct TCase {
        int Kind;
        std::vector<std::string> Shown;
        std::vector<std::string> Hidden;
    };
    const TCase cases[] = {
        {0, {"edЗаказчик_фамилия", "edЗаказчик_СНИЛС"}, {"edЗаказчик", "edАгент_фамилия", "edЗаказчик_страна"}},
        {1,
         {"edЗаказчик", "edЗаказчик_ОГРН", "edАгент_имя", "edЗаказчик_должность"},
         {"edЗаказчик_фамилия", "edЗаказчик_страна"}},
        {2, {"edЗаказчик", "edАгент_отчество"}, {"edЗаказчик_имя", "edЗаказчик_страна"}},
        {3, {"edЗаказчик", "edЗаказчик_страна"}, {"edЗаказчик_отчество"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        for (const auto& name : c.Shown) {
            Ui->Messages.clear();
            Ui->Set("cbТип_заказчика", std::to_string(c.Kind));
            Ui->Set(name, "Текст");
            Ui->Click("bbSave");
            EXPECT_TRUE(Create(*RefDb, "Заказчики_ТП")) << name << ": " << LastMessage();
            EXPECT_EQ(RefDb->Scalar("Select Тип_заказчика From Заказчики_ТП Order By ID Desc").AsInteger(), c.Kind);
        }
        for (const auto& name : c.Hidden) {
            Ui->Messages.clear();
            Ui->Set("cbТип_заказчика", kClientKinds[static_cast<size_t>(c.Kind)]);
            Ui->Set(name, "Текст");
            // There is no bbSave here: the run stops at the disabled control, and nothing is
            // saved.
            EXPECT_FALSE(Create(*RefDb, "Заказчики_ТП")) << name;
            EXPECT_EQ(LastMessage(), "Элемент \"" + name + "\" окна \"Создание\" недоступен.");
        }
    }
    // a new customer is a person until another kind is chosen
    Ui->Set("edЗаказчик_фамилия", "Иванов");
    Ui->Click("bbSave");
    ASSERT_TRUE(Create(*RefDb, "Заказчики_ТП"));
    EXPECT_EQ(RefDb->Scalar("Select Тип_заказчика From Заказчики_ТП Order By ID Desc").AsInteger(), 0);
}

} // namespace
} // namespace vardel::test
