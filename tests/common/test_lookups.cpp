/*
 * Tests the helpers that fill a combo box or radio group from a reference table and select an
 * item. The fixture creates a database in a temporary folder with a three-row dWall table. Each
 * test fills controls from that table and checks the item texts, the selected index or the
 * attached data. It also checks that a table name carrying extra SQL is refused before it reaches
 * the database.
 */
#include "common/u_lookups.h"
#include "platform/db/Database.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/ListControls.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vardel;

namespace {

class LookupsTest : public ::testing::Test {
protected:
    LookupsTest()
    {
        // The file is created first and then opened, so every test starts from this table alone.
        db::TDatabase::CreateFile(folder.Path() / "Справочники.mdb");
        db.OpenFile(folder.Path() / "Справочники.mdb");
        db.Execute("Create Table dWall (ID COUNTER PRIMARY KEY, Code TEXT(20), Value TEXT(255))");
        // The rows are inserted in code order, and the later checks expect the IDs to follow that
        // order: Смешанные is expected to carry data 3.
        for (const auto& [code, value] : std::vector<std::pair<std::string, std::string>> {
                 {"01", "Каменные"}, {"02", "Деревянные"}, {"03", "Смешанные"}})
            db.Execute("Insert Into dWall (Code, Value) Values (:Code, :Value)", {{"Code", code}, {"Value", value}});
    }

    os::TTempFolder folder;
    db::TDatabase db;
};

std::vector<std::string> Texts(const ui::TComboBox& list)
{
    std::vector<std::string> texts;
    for (const auto& item : list.Items) texts.push_back(item.Text);
    return texts;
}

} // namespace

TEST_F(LookupsTest, FillsListsAndSelects)
{
    ui::TComboBox list("cbWall");
    list.AddItem("старый");
    // The item "старый" is gone afterwards, so filling replaces the items. The selection comes
    // from matching the text "Деревянные", which gives index 1.
    FillList(list, db, "dWall", "Value", "Деревянные");
    EXPECT_EQ(Texts(list), (std::vector<std::string> {"Каменные", "Деревянные", "Смешанные"}));
    EXPECT_EQ(list.ItemIndex(), 1);

    // The filter drops code 02 and leaves two items. Selection "3" is matched against the item
    // data, not the text.
    FillListWithIds(list, db, "dWall", "Value", "Code <> '02'", "3");
    EXPECT_EQ(Texts(list), (std::vector<std::string> {"Каменные", "Смешанные"}));
    EXPECT_EQ(list.SelectedData(), 3);

    // Selecting by "1" here lands on the first item, Каменные.
    FillListComparing(list, db, "dWall", "Value", 0, "1");
    EXPECT_EQ(list.ItemIndex(), 0);

    std::vector<std::string> codes;
    // With the flag true, a "-" item with an empty code comes first. Code > '01' leaves 02 and 03,
    // so "03" sits at index 2.
    FillListFromQuery(list, codes, db, "Select Code, Value From dWall Where Code > :From Order By Code",
                      {{"From", "01"}}, true, "03");
    EXPECT_EQ(Texts(list), (std::vector<std::string> {"-", "Деревянные", "Смешанные"}));
    EXPECT_EQ(codes, (std::vector<std::string> {"", "02", "03"}));
    EXPECT_EQ(list.ItemIndex(), 2);
    // No code matches "99", so the selection falls back to index 0.
    FillListFromQuery(list, codes, db, "Select Code, Value From dWall", {}, true, "99");
    EXPECT_EQ(list.ItemIndex(), 0);   // "-" stays selected

    ui::TRadioGroup radio("rgWall");
    FillList(radio, db, "dWall", "Value", "Смешанные");
    EXPECT_EQ(radio.ItemIndex(), 2);
}

TEST_F(LookupsTest, TableNamesMustBeThePrograms)
{
    ui::TComboBox list("cbWall");
    // The table still exists after the refusal, which shows the statement never ran.
    EXPECT_ERROR(FillList(list, db, "dWall; Drop Table dWall", "Value", ""),
                 "Недопустимое имя таблицы или поля: \"dWall; Drop Table dWall\".");
    EXPECT_TRUE(db.TableExists("dWall"));
}
