// The small windows of the object editor's lists: each row written as its window says, the required
// fields, what the lists offer, and what a deleted row takes with it.
#include "InfoFixture.h"
#include "TestSupport.h"

#include "common/u_ownernumber.h"
#include "info/u_oksops.h"
#include "objects/f_oksinfo.h"
#include "objects/f_flatedit.h"
#include "objects/f_rowedit.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ListControls.h"
#include "refbooks/u_fields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardel::test {
namespace {

using ::testing::ElementsAre;

class TRowEditTest : public ::testing::Test {
protected:
    TInfoFixture F;
    std::int64_t Oks = F.Insert("Insert Into OKS (Nn, OKS_Type) Values (1, 10)");

    void Run(int tpType, const TObjectEditors& editors = {})
    {
        int id = static_cast<int>(Oks);
        RunOksInfo(0, F.MI.get(), *F.PrjDb, *F.RefDb, F.App, F.Prj, tpType, 0, id, 100, editors);
    }
    // The object becomes another kind: a car-parking space (50) shows the page of its distances.
    void SetKind(int kind)
    {
        F.Insert("Update OKS Set OKS_Type = :K Where ID = :ID", {{"K", db::TValue(kind)}, {"ID", db::TValue(Oks)}});
    }
    std::string Rows(const std::string& sql)
    {
        std::string text;
        for (const auto& row : QueryRows(*F.PrjDb, sql, {{"ID", db::TValue(Oks)}})) {
            std::string line;
            for (const auto& value : row) line += (line.empty() ? "" : "|") + value;
            text += (text.empty() ? "" : "; ") + line;
        }
        return text;
    }
    void Script(const std::vector<std::pair<std::string, std::string>>& steps)
    {
        for (const auto& [name, value] : steps) {
            if (name.rfind("sb", 0) == 0 || name.rfind("bb", 0) == 0) F.Ui->Click(name);
            else F.Ui->Set(name, value);
        }
    }
};

// Each window adds its row under the object, with the list's number and the values a new row starts
// with, and shows it again for editing.
TEST_F(TRowEditTest, EachWindowWritesItsRow)
{
    F.Insert("Insert Into Plans (ID, Description, Level_Name, Level_Number) Values (7, 'План 1 этажа', 'Этаж', '1')");
    F.Insert("Insert Into OKSSub (Nn, OKS_ID, Number) Values (4, 999, 'чужая')");
    const struct {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Steps;
        const char* Sql;
        const char* Stored;
    } cases[] = {
        {"an earlier number",
         {{"sbPage2", ""}, {"sbOldNumAdd", ""}, {"cbKind", "Инвентарный номер"}, {"edNumber", "12-345"},
          {"deNumberDate", "01.02.2003"}, {"mmOrgan", "БТИ"}, {"bbOK", ""}},
         "Select Nn, Kind, Number, Number_Date, Organ From OKSOldNumbers Where OKS_ID = :ID",
         "1|01|12-345|2003-02-01|БТИ"},
        {"a permitted use",
         {{"sbPage6", ""}, {"sbUseAdd", ""}, {"mmObjectPermittedUse", "Жилой дом"}, {"bbOK", ""}},
         "Select ObjectPermittedUse From OKSObjectPermittedUses Where OKS_ID = :ID", "Жилой дом"},
        {"a position on a plan",
         {{"sbPage8", ""}, {"sbPosAdd", ""}, {"cbPlan", "0"}, {"edNumberOnPlan", "12"}, {"bbOK", ""}},
         "Select Nn, Plan_ID, NumberOnPlan From OKSPositionInObject Where OKS_ID = :ID", "1|7|12"},
        {"a part: Nn above every part's, the area, a decimal comma",
         {{"sbPage9", ""}, {"sbPartAdd", ""}, {"edNumber", "1"}, {"edParameterValue", "12,5"},
          {"mmEncumbrance", "Аренда"}, {"bbOK", ""}},
         "Select Nn, Kind, Number, Parameter_Type, Parameter_Value, Encumbrance From OKSSub Where OKS_ID = :ID",
         "5|0|1|05|12.5|Аренда"},
        {"a distance from a mark",
         {{"sbPage11", ""}, {"sbSMAdd", ""}, {"cbNumberMark", "1"}, {"cbNumberPoint", "3"}, {"edDistance", "2.15"},
          {"bbOK", ""}},
         "Select Nn, Owner_Kind, NumberMark, NumberPoint, Distance From SpecificMarkDistances Where OKS_ID = :ID",
         "1|0|1|3|2.15"},
        {"a distance between points",
         {{"sbPage11", ""}, {"sbCPAdd", ""}, {"cbNumberPoint1", "1"}, {"cbNumberPoint2", "2"}, {"bbOK", ""}},
         "Select Nn, Owner_Kind, NumberPoint1, NumberPoint2, Distance From CharacterPointDistances Where OKS_ID = :ID",
         "1|0|1|2|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const bool parking = c.Steps.front().first == "sbPage11";
        SetKind(parking ? 50 : 10);
        Script(c.Steps);
        F.Ui->Click("bbClose");
        Run(parking ? 50 : 10);
        EXPECT_THAT(F.Messages("Ошибка"), ::testing::IsEmpty());
        EXPECT_EQ(Rows(c.Sql), c.Stored);
        EXPECT_EQ(F.Ui->PendingActions(), 0u);
    }

    // edited: the window shows the row and writes it back in place
    SetKind(10);
    Script({{"sbPage9", ""}, {"sbPartEdit", ""}, {"edParameterValue", "13"}, {"bbOK", ""}, {"bbClose", ""}});
    Run(10);
    EXPECT_EQ(Rows("Select Nn, Number, Parameter_Value From OKSSub Where OKS_ID = :ID"), "5|1|13");
}

// A required field: its label maroon until it holds what its kind takes, then green; OK waits for all.
TEST_F(TRowEditTest, RequiredFieldsColourTheirLabelsAndHoldBackOk)
{
    TfmRowEdit form(TRowEditor::rePart, {*F.PrjDb, *F.RefDb, 10, Oks, 0, {}}, 0);
    form.OnShow();
    auto label = [&](const char* name) { return form.Get<ui::TLabel>(name).Color; };
    auto ok = [&] { return form.Get<ui::TButton>("bbOK").Enabled; };
    EXPECT_EQ(label("llNumber"), refbooks::kColorMissing);
    EXPECT_EQ(label("llParameterType"), refbooks::kColorFilled);   // "05" for a new part
    EXPECT_FALSE(ok());
    form.Get<ui::TEdit>("edNumber").SetValueText("ЧЗУ1");
    form.Get<ui::TMemo>("mmEncumbrance").SetValueText("Аренда");
    form.Get<ui::TEdit>("edParameterValue").SetValueText("двенадцать");
    EXPECT_EQ(label("llParameterValue"), refbooks::kColorMissing);
    EXPECT_FALSE(ok());
    form.Get<ui::TEdit>("edParameterValue").SetValueText("12.5");
    EXPECT_EQ(label("llNumber"), refbooks::kColorFilled);
    EXPECT_TRUE(ok());
    form.Get<ui::TEdit>("edParameterInaccuracy").SetValueText("x");   // optional, but not a number
    EXPECT_EQ(label("llParameterInaccuracy"), refbooks::kColorMissing);
    EXPECT_FALSE(ok());
    form.Get<ui::TEdit>("edParameterInaccuracy").SetValueText("");
    EXPECT_TRUE(ok());

    // the number of a changed part is its registered number
    EXPECT_EQ(form.Get<ui::TLabel>("llNumber").Caption, "Обозначение");
    form.Get<ui::TComboBox>("cbPartKind").SetValueText("Изменяемая часть здания");
    EXPECT_EQ(form.Get<ui::TLabel>("llNumber").Caption, "Учетный номер");
    form.OnClose();
}

TEST_F(TRowEditTest, PointNumbersMustBeWholeAndAboveZero)
{
    const struct {
        const char* Text;
        bool Filled;
    } cases[] = {{"1", true}, {"250", true}, {"0", false}, {"-3", false}, {"1.5", false}, {"", false}, {"a", false}};
    for (const auto& c : cases) EXPECT_EQ(FieldFilled(TFieldKind::fkPointNumber, c.Text), c.Filled) << c.Text;
    EXPECT_TRUE(FieldFilled(TFieldKind::fkNumber, " 1,25 "));
    EXPECT_FALSE(FieldFilled(TFieldKind::fkNumber, "1,2,5"));
}

// What the lists offer: the parameters a part may have by the plan's kind, the kinds of a complex's
// object, the points of the map and the marks already listed.
TEST_F(TRowEditTest, ListsOfferWhatThePlanAndTheMapAllow)
{
    auto codes = [&](TFieldItems items, int tpType, std::vector<std::int64_t> points = {}) {
        TRowContext context {*F.PrjDb, *F.RefDb, tpType, Oks, 0, std::move(points)};
        std::vector<std::string> result;
        for (const auto& item : FieldItems(items, context)) result.push_back(item.first);
        return result;
    };
    EXPECT_THAT(codes(TFieldItems::fiPartParameters, 10), ElementsAre("05"));
    EXPECT_THAT(codes(TFieldItems::fiPartParameters, 30), ElementsAre("01", "05"));
    EXPECT_GT(codes(TFieldItems::fiPartParameters, 20).size(), 2u);
    EXPECT_THAT(codes(TFieldItems::fiCompositeKinds, 20), ElementsAre("10", "20"));
    EXPECT_THAT(codes(TFieldItems::fiPointNumbers, 50, {3, 1, 2, 1}), ElementsAre("1", "2", "3"));
    F.Insert("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark) Values (1, :ID, 0, 2), "
             "(2, :ID, 0, 2), (3, :ID, 1, 9), (4, :ID, 0, 1)",
             {{"ID", db::TValue(Oks)}});
    EXPECT_THAT(codes(TFieldItems::fiMarkNumbers, 50), ElementsAre("1", "2"));

    // the distance window lists the map's points of the object
    TObjectEditors editors;
    std::vector<std::int64_t> owners;
    editors.Derived.PointNumbers = [&](TMapInfo&, std::int64_t owner) {
        owners.push_back(owner);
        return std::vector<std::int64_t> {5, 4};
    };
    SetKind(50);
    Script({{"sbPage11", ""}, {"sbCPAdd", ""}, {"cbNumberPoint1", "0"}, {"cbNumberPoint2", "1"}, {"bbOK", ""}});
    Run(50, editors);
    EXPECT_THAT(owners, ElementsAre(Oks));
    EXPECT_EQ(Rows("Select NumberPoint1, NumberPoint2 From CharacterPointDistances Where OKS_ID = :ID"), "4|5");
}

// An object of a complex is created first; then it takes its key parameters, the first being the area,
// and a building has no other. Deleted, it takes them along.
TEST_F(TRowEditTest, ObjectOfAComplexIsCreatedThenTakesItsKeyParameters)
{
    Script({{"sbPage12", ""}, {"sbIncObjAdd", ""}, {"mmObjectName", "Котельная"}, {"bbOK", ""},   // "Создать"
            {"edKeyValue", "45,5"}, {"sbKeyAdd", ""}, {"bbOK", ""}, {"bbClose", ""}});
    Run(20);
    EXPECT_EQ(Rows("Select c.ObjectType, c.ObjectName, k.KeyType, k.KeyValue From CompositeConstruction c Join "
                   "CompositeConstruction_KeyParameters k On k.Cc_ID = c.ID Where c.OKS_ID = :ID"),
              "10|Котельная|05|45.5");
    EXPECT_THAT(F.Messages("Информация"), ElementsAre("Для здания может быть внесена только одна характеристика."));
}

TEST_F(TRowEditTest, DeletedRowsTakeWhatDescribesThem)
{
    const auto part = F.Insert("Insert Into OKSSub (Nn, OKS_ID, Number) Values (1, :ID, '1')", {{"ID", db::TValue(Oks)}});
    F.Insert("Insert Into OKSSubPositionInObject (Sub_ID, Plan_ID, NumberOnPlan) Values (:P, 1, '1')",
             {{"P", db::TValue(part)}});
    const auto composite =
        F.Insert("Insert Into CompositeConstruction (Nn, OKS_ID, ObjectType) Values (1, :ID, 10)", {{"ID", db::TValue(Oks)}});
    F.Insert("Insert Into CompositeConstruction_KeyParameters (Cc_ID, KeyType) Values (:C, '05')",
             {{"C", db::TValue(composite)}});
    const auto flat = F.Insert("Insert Into Flats (Nn, OKS_ID) Values (1, :ID)", {{"ID", db::TValue(Oks)}});
    F.Insert("Insert Into FlatsOldNumbers (Flat_ID, Number) Values (:F, '1')", {{"F", db::TValue(flat)}});
    F.Insert("Insert Into CharacterPointDistances (Nn, OKS_ID, Owner_Kind) Values (1, :F, 1)", {{"F", db::TValue(flat)}});
    F.AddContour(true, part, "{part}");
    F.AddContour(false, PremisesOwnerNumber(Oks, flat), "{flat}");
    for (const char* page : {"sbPage9", "sbPage12", "sbPage10"}) {
        F.Ui->Click(page);
        F.Ui->Click(page == std::string("sbPage9") ? "sbPartDel" : page == std::string("sbPage12") ? "sbIncObjDel"
                                                                                                  : "sbFlatDel");
        F.Ui->Answer(ui::TMsgAnswer::maYes);
    }
    Run(20);
    EXPECT_THAT(F.Messages("Ошибка"), ::testing::IsEmpty());
    for (const char* table : {"OKSSub", "OKSSubPositionInObject", "CompositeConstruction",
                              "CompositeConstruction_KeyParameters", "Flats", "FlatsOldNumbers",
                              "CharacterPointDistances"})
        EXPECT_EQ(F.Count(table), 0) << table;
    for (const char* table : {"ОКС", "ОКС_точки", "ОКС_части", "ОКС_части_точки"}) {
        F.MI->Exec(std::string("Select * From ") + table + " Into q_count NoSelect");
        EXPECT_EQ(F.Eval("TableInfo(q_count, 8)"), "0") << table;
        F.MI->Exec("Close Table q_count");
    }
}

// Up and down move the marked rows by their numbers and keep them marked; a row at the end stays.
TEST_F(TRowEditTest, DistancesMoveUpAndDown)
{
    for (int nn = 1; nn <= 4; ++nn)
        F.Insert("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark, NumberPoint) Values (:N, :ID, "
                 "0, 1, :N)",
                 {{"N", db::TValue(nn)}, {"ID", db::TValue(Oks)}});
    SetKind(50);
    Script({{"sbPage11", ""}, {"grSM", "0,2"}, {"sbSMUp", ""}, {"sbSMDown", ""}, {"grSM", "3"}, {"sbSMDown", ""},
            {"grSM", "2"}, {"sbSMDown", ""}});
    Run(50);
    EXPECT_EQ(Rows("Select NumberPoint From SpecificMarkDistances Where OKS_ID = :ID Order By Nn"), "2; 1; 4; 3");
}

// The editors' windows are laid out cleanly as they show each kind: nothing outside its parent, nothing
// on anything else, every caption within its control (a page button's in two lines).
TEST_F(TRowEditTest, WindowsAreLaidOutCleanly)
{
    for (const auto& spec : RowEditorSpecs()) {
        TfmRowEdit form(spec.Editor, {*F.PrjDb, *F.RefDb, 10, Oks, 0, {}}, 0);
        form.OnShow();
        EXPECT_THAT(ui::LayoutProblems(form), ::testing::IsEmpty()) << spec.Name;
        form.OnClose();
    }
    for (const int kind : {1, 10, 20, 30, 40, 50}) {
        SetKind(kind);
        TfmOksInfo objects(*F.PrjDb, *F.RefDb, kind == 1 ? 1 : kind, 0, Oks);
        objects.OnShow();
        EXPECT_THAT(ui::LayoutProblems(objects), ::testing::IsEmpty()) << "объект вида " << kind;
        objects.OnClose();
    }
    for (const int type : {0, 1}) {
        const auto flat = F.Insert("Insert Into Flats (Nn, OKS_ID, Flat_Type, Flat_State) Values (1, :O, :T, 1)",
                                   {{"O", db::TValue(Oks)}, {"T", db::TValue(type)}});
        TfmFlatEdit premises(*F.PrjDb, *F.RefDb, 10, 0, Oks, flat);
        premises.OnShow();
        EXPECT_THAT(ui::LayoutProblems(premises), ::testing::IsEmpty()) << "помещение вида " << type;
        premises.OnClose();
    }
}

} // namespace
} // namespace vardel::test
