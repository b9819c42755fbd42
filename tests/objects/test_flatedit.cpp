// The window "Информация о помещении": its rules as a table of cases, and the window driven by script
// from the object editor: a premises created and described, the states a plan offers, the address it
// starts with, the map numbering, the distances of a car-parking space.
#include "InfoFixture.h"
#include "TestSupport.h"

#include "objects/f_flatedit.h"
#include "objects/f_oksinfo.h"
#include "objects/u_flatrules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardel::test {
namespace {

using ::testing::ElementsAre;

TEST(FlatRules, ControlsFollowKindStateAndKindOfWorks)
{
    const struct {
        const char* What;
        TFlatFacts Facts;
        std::vector<std::tuple<const char*, bool, bool>> Expected;   // control, visible, enabled
    } cases[] = {
        {"a premises being formed, not yet created",
         {false, 0, 0, 1, "206001000000"},
         {{"edCadNum", false, true}, {"pnDescription", true, true}, {"pnPremises", true, true},
          {"cbAssFlatAssets", true, true}, {"cbAssFlatType", false, true}, {"sbPage1", true, false},
          {"sbPage4", true, false}, {"sbPage5", true, false}}},
        {"the same premises created, residential",
         {true, 0, 0, 1, "206002000000"},
         {{"cbAssFlatAssets", false, true}, {"cbAssFlatType", true, true}, {"sbPage1", true, true},
          {"sbPage3", true, true}, {"sbPage4", true, true}, {"sbPage5", true, false}}},
        {"a registered premises in a plan of creation: nothing to describe",
         {true, 0, 0, 0, ""},
         {{"edCadNum", true, true}, {"pnDescription", false, true}, {"sbPage1", true, false}}},
        {"a car-parking space",
         {true, 1, 1, 1, ""},
         {{"pnPremises", false, true}, {"sbPage4", true, false}, {"sbPage5", true, true}}},
        {"a premises being removed in a change plan",
         {true, 2, 0, 3, ""},
         {{"edCadNum", true, true}, {"pnDescription", false, true}, {"sbPage2", true, false}}},
        {"a premises changed in a change plan",
         {true, 2, 0, 2, "206001000000"},
         {{"pnDescription", true, true}, {"sbPage2", true, true}, {"sbPage4", true, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        for (const auto& [name, visible, enabled] : c.Expected) {
            const TControlState state = FlatControlState(c.Facts, name);
            EXPECT_EQ(state.Visible, visible) << name;
            EXPECT_EQ(state.Enabled, enabled) << name;
        }
    }
    EXPECT_THAT(OfferedFlatStates(0), ElementsAre(0, 1));
    EXPECT_THAT(OfferedFlatStates(1), ElementsAre(0, 1));
    EXPECT_THAT(OfferedFlatStates(2), ElementsAre(0, 1, 2, 3));
    EXPECT_ERROR(FlatControlState({}, "edNothing"), "Правила окна помещения не знают элемента \"edNothing\".");
}

class TFlatWindowTest : public ::testing::Test {
protected:
    TInfoFixture F;
    std::int64_t Oks = F.Insert("Insert Into OKS (Nn, OKS_Type) Values (1, 10)");

    // The object's address, as the object editor keeps it.
    std::int64_t GiveObjectAnAddress(const std::string& text)
    {
        const auto location = F.Insert("Insert Into Locations (Note_Value) Values (:T)", {{"T", db::TValue(text)}});
        F.Insert("Insert Into OKSLocations (Nn, OKS_ID, Location_ID) Values (1, :O, :L)",
                 {{"O", db::TValue(Oks)}, {"L", db::TValue(location)}});
        return location;
    }
    std::int64_t Run(int appType, std::int64_t flat, const TFlatEditors& editors = {})
    {
        RunFlatEdit(0, F.MI.get(), *F.PrjDb, *F.RefDb, 10, appType, Oks, flat, 100, editors);
        return flat;
    }
    std::string Row(const std::string& columns, std::int64_t flat)
    {
        const auto rows =
            QueryRows(*F.PrjDb, "Select " + columns + " From Flats Where ID = :ID", {{"ID", db::TValue(flat)}});
        if (rows.empty()) return "нет помещения";
        std::string text;
        for (const auto& value : rows[0]) text += (text.empty() ? "" : "|") + value;
        return text;
    }
};

// Opened from the object editor's list: "Создать" writes the premises (formed, non-residential, with
// a copy of the object's address) and the window stays to describe it; its lists take their rows.
TEST_F(TFlatWindowTest, PremisesCreatedFromTheObjectEditorAndDescribed)
{
    const auto objectAddress = GiveObjectAnAddress("г. Чебоксары, ул. Ленина, д. 1");
    TObjectEditors editors;
    editors.EditPremises = [](ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref, int tp,
                              int app, std::int64_t oks, std::int64_t& flat, int scale) {
        return RunFlatEdit(owner, mi, prj, ref, tp, app, oks, flat, scale);
    };
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>> {{"sbPage10", ""}, {"sbFlatAdd", ""}, {"bbOK", ""},
                                                           {"edArea", "45,6"}, {"edFlatNumber", "12"},
                                                           {"cbAssFlat", "Жилое"}, {"cbAssFlatType", "Квартира"},
                                                           {"sbPage1", ""}, {"sbOldNumsAdd", ""},
                                                           {"cbKind", "Условный номер"}, {"edNumber", "21-01/1"},
                                                           {"bbOK", ""}, {"sbPage4", ""}, {"sbUsesAdd", ""},
                                                           {"mmObjectPermittedUse", "Для проживания"}, {"bbOK", ""},
                                                           {"bbOK", ""}, {"bbOK", ""}}) {
        if (name.rfind("sb", 0) == 0 || name.rfind("bb", 0) == 0) F.Ui->Click(name);
        else F.Ui->Set(name, value);
    }
    int id = static_cast<int>(Oks);
    RunOksInfo(0, F.MI.get(), *F.PrjDb, *F.RefDb, F.App, F.Prj, 10, 0, id, 100, editors);
    EXPECT_THAT(F.Messages("Ошибка"), ::testing::IsEmpty());
    EXPECT_EQ(F.Ui->PendingActions(), 0u);
    const std::string flat = F.Value("Select ID From Flats Where OKS_ID = :O", {{"O", db::TValue(Oks)}});
    ASSERT_FALSE(flat.empty());
    const auto key = std::stoll(flat);
    EXPECT_EQ(Row("Nn, Flat_Type, Flat_State, Area, Flat_Number, Ass_Flat, Ass_FlatType", key),
              "1|0|1|45.6|12|206002000000|205001000000");
    // its own copy of the object's address
    const std::string location = Row("Location_ID", key);
    EXPECT_NE(location, std::to_string(objectAddress));
    EXPECT_EQ(F.Value("Select Note_Value From Locations Where ID = :L", {{"L", db::TValue(std::stoll(location))}}),
              "г. Чебоксары, ул. Ленина, д. 1");
    EXPECT_EQ(F.Count("FlatsOldNumbers", "Flat_ID = :F and Kind = '02' and Number = '21-01/1'", {{"F", db::TValue(key)}}),
              1);
    EXPECT_EQ(F.Count("FlatObjectPermittedUses", "Flat_ID = :F", {{"F", db::TValue(key)}}), 1);
}

// A new premises cancelled leaves neither its row nor an address behind.
TEST_F(TFlatWindowTest, CancelledNewPremisesLeavesNothing)
{
    GiveObjectAnAddress("г. Чебоксары, ул. Ленина, д. 1");
    const auto locations = F.Count("Locations");
    F.Ui->Set("edArea", "10");
    F.Ui->Click("bbClose");
    EXPECT_EQ(Run(0, 0), 0);
    EXPECT_EQ(F.Count("Flats"), 0);
    EXPECT_EQ(F.Count("Locations"), locations);
}

// A state the plan's kind of works does not offer is never stored (nor -1): the window says which
// ones it offers and keeps the row as it was until one is chosen.
TEST_F(TFlatWindowTest, StateTheKindOfWorksDoesNotOfferIsRefused)
{
    const auto flat = F.Insert("Insert Into Flats (Nn, OKS_ID, Flat_Type, Flat_State) Values (1, :O, 0, 3)",
                               {{"O", db::TValue(Oks)}});
    F.Ui->Click("bbOK");
    F.Ui->Set("cbFlatState", "Образуемое, сведения отсутствуют в ЕГРН ");
    F.Ui->Click("bbOK");
    Run(0, flat);
    EXPECT_THAT(F.Messages("Ошибка"),
                ElementsAre("Помещение не сохранено: статус не выбран или не предусмотрен видом работ плана; "
                            "выберите один из: \"Учтенное, сведения о котором НЕ изменились\", \"Образуемое, "
                            "сведения отсутствуют в ЕГРН\"."));
    EXPECT_EQ(Row("Flat_State", flat), "1");
}

TEST_F(TFlatWindowTest, AreaMustBeANumber)
{
    const auto flat = F.Insert("Insert Into Flats (Nn, OKS_ID, Flat_Type, Flat_State, Area) Values (1, :O, 0, 1, 5)",
                               {{"O", db::TValue(Oks)}});
    F.Ui->Set("edArea", "сорок");
    F.Ui->Click("bbOK");
    F.Ui->Set("edArea", "40,25");
    F.Ui->Click("bbOK");
    Run(0, flat);
    EXPECT_THAT(F.Messages("Ошибка"),
                ElementsAre("Помещение не сохранено: Поле \"Площадь помещения, кв. м.\": \"сорок\" не является числом."));
    EXPECT_EQ(Row("Area", flat), "40.25");
}

// A premises is numbered on the map by its object (object × 1000 + premises): a key of 1000 or more
// cannot be, and the premises is not created.
TEST_F(TFlatWindowTest, PremisesThatCannotBeNumberedOnTheMapIsNotCreated)
{
    F.Insert("Insert Into Flats (ID, Nn, OKS_ID) Values (999, 1, 0)");
    F.Ui->Click("bbOK");
    F.Ui->Click("bbClose");
    Run(0, 0);
    EXPECT_THAT(F.Messages("Ошибка"),
                ElementsAre("Помещение (машино-место) с ключом 1000 объекта недвижимости с ключом " +
                            std::to_string(Oks) + " нельзя обозначить на карте: номер " + std::to_string(Oks * 1000 + 1000) +
                            " совпадает с номерами помещений объекта с ключом " + std::to_string(Oks + 1) +
                            "; ключ помещения должен быть от 1 до 999."));
    EXPECT_EQ(F.Count("Flats", "OKS_ID = :O", {{"O", db::TValue(Oks)}}), 0);
}

// The distances of a car-parking space: recomputed from the map under its own owner number and kept
// under its key with Owner_Kind 1, apart from the object's rows of the same key.
TEST_F(TFlatWindowTest, CarParkingSpaceDistancesAreItsOwn)
{
    const auto flat = F.Insert("Insert Into Flats (Nn, OKS_ID, Flat_Type, Flat_State) Values (1, :O, 1, 1)",
                               {{"O", db::TValue(Oks)}});
    // an object whose key is the premises key, with a distance of its own
    F.Insert("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark, NumberPoint) Values (1, :F, 0, 7, 7)",
             {{"F", db::TValue(flat)}});
    std::vector<std::string> calls;
    TFlatEditors editors;
    editors.Derived.SpecificMarkDistances = [&](TMapInfo&, db::TDatabase& prj, std::int64_t owner, std::int64_t row) {
        calls.push_back("метки " + std::to_string(owner) + " " + std::to_string(row));
        prj.Execute("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark, NumberPoint) "
                    "Values (1, :R, 1, 1, 2)",
                    {{"R", db::TValue(row)}});
        return true;
    };
    editors.Derived.CharacterPointDistances = [&](TMapInfo&, db::TDatabase&, std::int64_t owner, std::int64_t row) {
        calls.push_back("точки " + std::to_string(owner) + " " + std::to_string(row));
        return true;
    };
    editors.Derived.PointNumbers = [&](TMapInfo&, std::int64_t owner) {
        calls.push_back("номера " + std::to_string(owner));
        return std::vector<std::int64_t> {2, 1};
    };
    F.Ui->Click("sbPage5");
    F.Ui->Click("sbDistMap");
    F.Ui->Answer(ui::TMsgAnswer::maYes);
    F.Ui->Click("sbCPAdd");
    F.Ui->Set("cbNumberPoint1", "0");   // the first point the map offers
    F.Ui->Set("cbNumberPoint2", "2");
    F.Ui->Click("bbOK");
    F.Ui->Click("bbOK");
    Run(2, flat, editors);
    EXPECT_THAT(F.Messages("Ошибка"), ::testing::IsEmpty());
    const std::string owner = std::to_string(Oks * 1000 + flat);
    EXPECT_THAT(calls, ElementsAre("метки " + owner + " " + std::to_string(flat),
                                   "точки " + owner + " " + std::to_string(flat), "номера " + owner));
    EXPECT_EQ(F.Count("CharacterPointDistances", "OKS_ID = :F and Owner_Kind = 1 and NumberPoint1 = 1 and NumberPoint2 = 2",
                      {{"F", db::TValue(flat)}}),
              1);
    EXPECT_EQ(F.Count("SpecificMarkDistances", "OKS_ID = :F and Owner_Kind = 0", {{"F", db::TValue(flat)}}), 1);
}

} // namespace
} // namespace vardel::test
