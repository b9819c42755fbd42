// The reference-book picker "Справочник" in its four modes, with its toolbar, its filter and the
// message for a reference database that cannot be opened.
#include "RefFixture.h"
#include "TestSupport.h"

#include "platform/db/Dataset.h"
#include "refbooks/f_spr.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

// The fixture seeds one TP row to write picks into, two engineers, one dCadastralContents row of
// kind 0 and three formulas.
class TSprTest : public TRefFixture {
protected:
    TSprTest()
    {
        // The pickers write into this single TP row through an edited dataset, and TP() reads it
        // back.
        PrjDb->Execute("Insert Into TP (Тип) Values (10)");
        RefDb->Execute("Insert Into Кадастровые_инженеры (КИ_Фамилия, КИ_Имя, КИ_СНИЛС) Values "
                       "('Петров', 'Пётр', '11111111111'), ('Сидорова', 'Анна', '22222222222')");
        // This row has kind 0, which the picker's statement for this table leaves out.
        RefDb->Execute("Insert Into dCadastralContents (Kind, Content) Values (0, 'Межевание участка')");
        RefDb->Execute("Insert Into Формулы_расчета (Формула) Values ('Mt = 0.1'), ('Mt = 100% от 0.2'), "
                       "('Mt = 1000 от 0.3')");
    }

    // Sets the fields every mode needs; each test adds the target, the fields and the value it
    // uses.
    TSprRequest Request(TSprKind kind, const std::string& table)
    {
        TSprRequest request;
        request.Kind = kind;
        request.AppPath = App;
        request.Table = table;
        return request;
    }

    // The picker on "dCadastralContents" putting the column at `index` into TP.Описание_КР of `tp`.
    TSprRequest CauseRequest(db::TDataset& tp, int index)
    {
        // With fsByIndex, Index gives the position of the column in the picked row, and Fields
        // names the TP column that receives it.
        auto request = Request(TSprKind::skSelectFields, "dCadastralContents");
        request.Target = &tp;
        request.Fields = {"Описание_КР"};
        request.FieldSearch = TFieldSerch::fsByIndex;
        request.Index = {index};
        return request;
    }

    // Reads a column of the single TP row through the project connection, after Post has written
    // it.
    std::string TP(const std::string& column) { return PrjDb->Scalar("Select " + column + " From TP").AsString(); }
};

// bbSelect copies the named columns of the selected row into the same-named columns of the target.
TEST_F(TSprTest, FieldsByNameTakeThePickedRow)
{
    db::TDataset tp(*PrjDb, "Select * From TP");
    tp.Edit();
    auto request = Request(TSprKind::skSelectFields, "Кадастровые_инженеры");
    request.Target = &tp;
    request.Fields = {"КИ_Фамилия", "КИ_Имя", "КИ_СНИЛС"};
    // Rows are counted from zero, so "1" selects Сидорова, the second engineer.
    Ui->Set("dbgSpr", "1");
    Ui->Click("bbSelect");
    ASSERT_TRUE(RunSpr(0, request)) << LastMessage();
    // Post writes the values the picker put into the edited record.
    tp.Post();
    EXPECT_EQ(TP("КИ_Фамилия"), "Сидорова");
    EXPECT_EQ(TP("КИ_Имя"), "Анна");
    EXPECT_EQ(TP("КИ_СНИЛС"), "22222222222");
    EXPECT_EQ(Ui->Shown, std::vector<std::string> {"Справочник"});
}

// With the kind-0 row left out the picker shows two rows, so a selection of "2" is past the end
// and names the missing row.
TEST_F(TSprTest, FieldsByPositionAndOnlyTheRowsOfKind2OfTheKindsOfWorks)
{
    db::TDataset tp(*PrjDb, "Select * From TP");
    tp.Edit();
    const auto request = CauseRequest(tp, 2);
    // the third row of the table is of kind 0: the picker shows two rows, a double click takes one
    Ui->Set("dbgSpr", "1");
    // A double click on the grid picks the selected row just as bbSelect does.
    Ui->DblClick("dbgSpr");
    ASSERT_TRUE(RunSpr(0, request)) << LastMessage();
    tp.Post();
    EXPECT_EQ(TP("Описание_КР"), "Подготовка технического плана в связи с изменением сведений о здании");
    tp.Edit();
    Ui->Set("dbgSpr", "2");
    EXPECT_FALSE(RunSpr(0, request));
    EXPECT_THAT(LastMessage(), ::testing::HasSubstr("нет строки 2"));
    // Cancel drops the edit left pending by the failed pick.
    tp.Cancel();
}

// Index 7 is past the last column of dCadastralContents, and the message names the table and the
// position.
TEST_F(TSprTest, APositionOutsideTheRowIsNamed)
{
    db::TDataset tp(*PrjDb, "Select * From TP");
    tp.Edit();
    const auto request = CauseRequest(tp, 7);
    Ui->Click("bbSelect");
    EXPECT_FALSE(RunSpr(0, request));
    EXPECT_EQ(LastMessage(), "В справочнике \"dCadastralContents\" нет столбца с номером 7.");
}

// skSelectDataSet appends each marked row to the target. The keys 50 and 52 are not copied: the
// rows get 2 and 3, after the project's own row 1, while their other columns are copied.
TEST_F(TSprTest, MarkedRowsAreAppendedWithKeysOfTheTarget)
{
    RefDb->Execute("Insert Into Средства_измерения (ID, Наименование, Сертификат) Values "
                   "(50, 'Тахеометр Leica TS06', '1234'), (51, 'GNSS-приемник', '5678'), (52, 'Рулетка', '9')");
    PrjDb->Execute("Insert Into Средства_измерения (Наименование) Values ('Свой прибор')");
    db::TDataset devices(*PrjDb, "Select * From Средства_измерения");
    auto request = Request(TSprKind::skSelectDataSet, "Средства_измерения");
    request.Target = &devices;
    // "0,2" marks the first and the third row.
    Ui->Set("dbgSpr", "0,2");
    Ui->Click("bbSelect");
    ASSERT_TRUE(RunSpr(0, request)) << LastMessage();
    const auto rows = QueryRows(*PrjDb, "Select ID, Наименование, Сертификат From Средства_измерения Order By ID");
    const std::vector<std::vector<std::string>> expected {
        {"1", "Свой прибор", ""}, {"2", "Тахеометр Leica TS06", "1234"}, {"3", "Рулетка", "9"}};
    EXPECT_EQ(rows, expected);
}

// The filter is matched as literal text. "%" and "_" match only themselves, and quotes or a
// statement in the filter find nothing and leave the table whole. When several rows match, the
// first is picked: "от 0." matches rows 2 and 3 and yields row 2. When nothing matches, the run
// returns false and `value` keeps what it held.
TEST_F(TSprTest, AStringOfThePickedRowAndTheFilterAsTyped)
{
    struct TCase {
        std::string Filter;
        std::string Picked; // "" when the filter leaves nothing to pick
    };
    const TCase cases[] = {
        {"", "Mt = 0.1"},
        {"100%", "Mt = 100% от 0.2"},
        {"%", "Mt = 100% от 0.2"},
        {"1000", "Mt = 1000 от 0.3"},
        {"от 0.", "Mt = 100% от 0.2"},
        {"0_3", ""},
        {"'", ""},
        {"\"", ""},
        {"'; Drop Table Формулы_расчета; --", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Filter);
        std::string value = "прежнее";
        auto request = Request(TSprKind::skSelectStr, "Формулы_расчета");
        request.Fields = {"Формула"};
        request.Value = &value;
        Ui->Messages.clear();
        if (!c.Filter.empty()) Ui->Set("edFilter", c.Filter);
        Ui->Click("bbSelect");
        EXPECT_EQ(RunSpr(0, request), !c.Picked.empty());
        // An empty result is not an error, so no message is shown in any case.
        EXPECT_TRUE(Ui->Messages.empty()) << LastMessage();
        EXPECT_EQ(value, c.Picked.empty() ? "прежнее" : c.Picked);
    }
    EXPECT_EQ(RefDb->Scalar("Select Count(*) From Формулы_расчета").AsInteger(), 3);
}

// skOpen offers no bbSelect, skSelectStr without a toolbar offers no sbAdd, and the other
// combinations accept the click.
TEST_F(TSprTest, WhatEachModeShows)
{
    struct TCase {
        TSprKind Kind;
        bool ToolBar;
        std::string Click;
        bool Refused;
    };
    const TCase cases[] = {
        {TSprKind::skOpen, true, "bbSelect", true},           {TSprKind::skOpen, true, "sbAdd", false},
        {TSprKind::skSelectStr, false, "sbAdd", true},        {TSprKind::skSelectStr, true, "bbSelect", false},
        {TSprKind::skSelectDataSet, true, "bbSelect", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Click);
        std::string value;
        db::TDataset target(*PrjDb, "Select * From Средства_измерения Where 1 = 0");
        auto request = Request(c.Kind, "Размеры_листов");
        request.ToolBar = c.ToolBar;
        request.Fields = {"Наименование"};
        request.Value = &value;
        request.Target = &target;
        Ui->Messages.clear();
        Ui->Click(c.Click);
        // The result is ignored: the case checks only whether the click was refused as disabled.
        RunSpr(0, request);
        if (c.Refused) EXPECT_THAT(LastMessage(), ::testing::EndsWith("недоступен."));
        else EXPECT_THAT(LastMessage(), ::testing::Not(::testing::EndsWith("недоступен.")));
    }
}

// In skOpen the toolbar adds, edits and deletes through the row editor. The picker shows only
// kind-2 rows, so selections 0 and 1 never reach the kind-0 row, which stays second in key order.
TEST_F(TSprTest, TheToolbarKeepsTheTableWithTheRowEditor)
{
    auto request = Request(TSprKind::skOpen, "dCadastralContents");
    // a new text of the kind of works is of kind 2 and shows in the picker
    Ui->Click("sbAdd");
    Ui->Set("mmContent", "Подготовка технического плана помещения");
    Ui->Click("bbSave");
    // the first row is changed
    Ui->Set("dbgSpr", "0");
    Ui->Click("sbEdit");
    Ui->Set("mmContent", "Создание здания");
    Ui->Click("bbSave");
    // the second is deleted after the question
    Ui->Set("dbgSpr", "1");
    Ui->Answer(ui::TMsgAnswer::maYes);
    Ui->Click("sbDelete");
    Ui->Click("bbClose");
    // bbClose ends without a pick, so the run returns false even though the edits were saved.
    EXPECT_FALSE(RunSpr(0, request)) << LastMessage();
    EXPECT_EQ(Ui->Shown, (std::vector<std::string> {"Справочник", "Создание", "Редактирование"}));
    EXPECT_EQ(LastMessage(), "Вы действительно хотите удалить выбранную строку?");
    const auto rows = QueryRows(*RefDb, "Select Kind, Content From dCadastralContents Order By ID");
    const std::vector<std::vector<std::string>> expected {
        {"2", "Создание здания"}, {"0", "Межевание участка"}, {"2", "Подготовка технического плана помещения"}};
    EXPECT_EQ(rows, expected);
}

// An AppPath with no reference database shows one error naming Справочники.mdb, captioned
// "Ошибка", and no window opens.
TEST_F(TSprTest, AReferenceDatabaseThatCannotBeOpened)
{
    auto request = Request(TSprKind::skSelectStr, "Формулы_расчета");
    // The trailing empty part adds a separator, so the path ends in a folder that does not exist.
    request.AppPath = (Folder.Path() / "нет" / "").string();
    EXPECT_FALSE(RunSpr(0, request));
    ASSERT_EQ(Ui->Messages.size(), 1u);
    EXPECT_THAT(Ui->Messages[0].Text,
                ::testing::StartsWith("Файл справочников не найден.\r\nПроверьте настройки программы.\r\n\r\n"));
    EXPECT_THAT(Ui->Messages[0].Text, ::testing::HasSubstr("Справочники.mdb"));
    EXPECT_EQ(Ui->Messages[0].Caption, "Ошибка");
    EXPECT_TRUE(Ui->Shown.empty());
}

// When Connection is given, it is used directly and the missing AppPath is never opened.
TEST_F(TSprTest, AnOpenConnectionIsUsedAsItIs)
{
    std::string value;
    auto request = Request(TSprKind::skSelectStr, "Формулы_расчета");
    request.AppPath = (Folder.Path() / "нет" / "").string();
    request.Connection = RefDb.get();
    request.Fields = {"Формула"};
    request.Value = &value;
    Ui->Click("bbSelect");
    EXPECT_TRUE(RunSpr(0, request)) << LastMessage();
    EXPECT_EQ(value, "Mt = 0.1");
}

// SprSql filters dCadastralContents to kind 2, selects any other accepted name whole, and rejects
// a name that carries a statement.
TEST(TSprSql, TableNamesAreThePrograms)
{
    EXPECT_EQ(SprSql("dCadastralContents"), "Select * From dCadastralContents Where Kind = 2");
    EXPECT_EQ(SprSql("Заключения_КИ"), "Select * From Заключения_КИ");
    EXPECT_ERROR(SprSql("TP; Delete From TP"), "Недопустимое имя справочника: \"TP; Delete From TP\".");
}

} // namespace
} // namespace vardel::test
