// What the object editor shows and enables, as a table of cases over the row's existence, the plan
// kind, the kind of works, the object kind, its state and its purpose.
#include "TestSupport.h"
#include "objects/u_oksrules.h"

#include <gtest/gtest.h>

#include <map>

namespace vardel::test {
namespace {

// One control's expected pair, compared field by field with what ControlState returns.
struct TExpectation {
    const char* Control;
    bool Visible;
    bool Enabled;
};

struct TRuleCase {
    const char* What;
    TOksFacts Facts;
    std::vector<TExpectation> Expected;
};

// Builds TOksFacts positionally: whether the row already exists, plan kind, kind of works, object
// kind, state, and the premises purpose code, which is empty unless given.
TOksFacts Facts(bool edit, int tpType, int appType, int kind, int state, std::string flat = {})
{
    return {edit, tpType, appType, kind, state, std::move(flat)};
}

// Each case lists only the controls it checks, not every control. A new building (edit false)
// shows most pages but enables only cbMethod, sbPage0 and sbPage7. With edit true, the same facts
// enable the pages and make pnImages visible.
TEST(ObjectRules, ControlsFollowTheRow)
{
    // Neighbouring cases differ in one or two facts. Plan kind 1 with state 2 hides name,
    // addresses and key parameters and disables sbPage9, while kind of works 4 with the same facts
    // enables sbPage9 again.
    const TRuleCase cases[] = {
        {"a new building: only kind, state and method until it is created",
         Facts(false, 10, 0, 10, 0),
         {{"cbState", true, false},
          {"cbMethod", true, true},
          {"edCadNum", false, true},
          {"cbName", true, false},
          {"cbAssBuilding", true, false},
          {"pnKeyPars", true, false},
          {"pnLocations", true, false},
          {"sbPage0", true, true},
          {"sbPage1", true, false},
          {"sbPage3", true, false},
          {"sbPage4", true, false},
          {"sbPage5", true, false},
          {"sbPage6", true, false},
          {"sbPage7", true, true},
          {"sbPage9", true, false},
          {"sbPage10", true, false},
          {"sbPage11", false, false},
          {"pnImages", false, true}}},
        {"a created building",
         Facts(true, 10, 0, 10, 0),
         {{"cbName", true, true},
          {"cbAssBuilding", true, true},
          {"cbAssConstruction", false, true},
          {"llAss", true, true},
          {"pnYears", true, true},
          {"pnAccuracy", true, true},
          {"pnReadiness", false, true},
          {"pnWater", false, true},
          {"sbPage1", true, true},
          {"sbPage3", true, true},
          {"sbPage4", true, true},
          {"sbPage5", true, true},
          {"sbPage6", true, true},
          {"sbPage9", true, true},
          {"sbPage10", true, true},
          {"sbPage12", true, false},
          {"pnImages", true, true}}},
        {"a building already registered: the number instead of the method, no source objects",
         Facts(true, 10, 2, 10, 1),
         {{"cbMethod", false, true}, {"edCadNum", true, true}, {"sbPage4", true, false}}},
        {"a building being excluded hides name, addresses, purpose and key parameters",
         Facts(true, 1, 0, 10, 2),
         {{"cbState", true, true},
          {"cbName", false, true},
          {"pnLocations", false, true},
          {"cbAssBuilding", false, true},
          {"llAss", false, true},
          {"pnKeyPars", false, true},
          {"pnYears", false, true},
          {"pnAccuracy", false, true},
          {"sbPage5", true, false},
          {"sbPage9", true, false}}},
        {"excluded, but the kind of works allows parts", Facts(true, 1, 4, 10, 2), {{"sbPage9", true, true}}},
        {"a construction of a construction plan: water object, composite objects",
         Facts(true, 20, 0, 20, 0),
         {{"cbAssConstruction", true, true},
          {"pnWater", true, true},
          {"pnYears", true, true},
          {"sbPage5", true, false},
          {"sbPage6", true, true},
          {"sbPage9", true, true},
          {"sbPage12", true, true}}},
        {"an object of unfinished construction",
         Facts(true, 30, 0, 30, 0),
         {{"cbAssPrj", true, true},
          {"pnReadiness", true, true},
          {"pnYears", false, true},
          {"pnAccuracy", true, true},
          {"sbPage6", true, false},
          {"sbPage9", true, false},
          {"sbPage10", true, false}}},
        {"unfinished construction with a kind of works that allows parts", Facts(true, 30, 2, 30, 0),
         {{"sbPage9", true, true}, {"sbPage10", true, true}}},
        {"a non-residential premises",
         Facts(true, 40, 0, 40, 0, "206001000000"),
         {{"cbAssFlat", true, true},
          {"pnFlat", true, true},
          {"cbFlatAssets", true, true},
          {"cbFlatType", false, true},
          {"pnAccuracy", false, true},
          {"sbPage3", true, false},
          {"sbPage9", true, true}}},
        {"a residential premises", Facts(true, 40, 0, 40, 0, "206002000000"),
         {{"cbFlatAssets", false, true}, {"cbFlatType", true, true}}},
        {"a car-parking space: its own page instead of the premises list",
         Facts(true, 50, 0, 50, 0),
         {{"llAss", false, true},
          {"pnCarPlace", true, true},
          {"pnKeyPars", true, true},
          {"sbPage3", true, false},
          {"sbPage10", false, false},
          {"sbPage11", true, true}}},
        {"a new car-parking space", Facts(false, 50, 0, 50, 0), {{"sbPage11", true, false}}},
        {"a unified complex: a text purpose, no key parameters, no images",
         Facts(true, 1, 0, 1, 0),
         {{"cbState", true, false},
          {"edAssComplex", true, true},
          {"llAss", true, true},
          {"pnKeyPars", false, true},
          {"pnAccuracy", false, true},
          {"pnImages", false, true},
          {"pnPlans", false, true}}},
    };
    // Every expectation of every case gets its own ControlState call, and the two traces name the
    // case and the control when one fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        for (const auto& e : c.Expected) {
            SCOPED_TRACE(e.Control);
            const TControlState state = ControlState(c.Facts, e.Control);
            EXPECT_EQ(state.Visible, e.Visible);
            EXPECT_EQ(state.Enabled, e.Enabled);
        }
    }
}

// ControlStates with empty facts lists all ruled controls. Counting names in a map catches any
// listed twice, and a name no rule knows raises an error rather than returning a default state.
TEST(ObjectRules, EveryRuledControlIsNamedOnce)
{
    std::map<std::string, int> seen;
    for (const auto& control : ControlStates({})) ++seen[control.Name];
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
    EXPECT_ERROR(ControlState({}, "edNoSuchControl"), "не знают элемента \"edNoSuchControl\"");
}

// StateChoosable takes only plan kind and object kind, while ShownState may replace the stored
// state. Plan 1, works 0, kind 10 is choosable and shows the stored 3; plan 1, works 3, kind 1
// shows 1; plan 10, works 0, kind 10 shows 0 over a stored 2.
TEST(ObjectRules, StateShownFollowsPlanAndWorks)
{
    const struct {
        int TPType, AppType, Kind, Stored;
        bool Choosable;
        int Shown;
    } cases[] = {
        {1, 0, 10, 3, true, 3},   {1, 3, 1, 3, false, 1},  {10, 0, 10, 2, false, 0},
        {10, 1, 20, 2, false, 0}, {10, 2, 10, 0, false, 1}, {40, 5, 40, 0, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.TPType) + "/" + std::to_string(c.AppType) + "/" + std::to_string(c.Kind));
        EXPECT_EQ(StateChoosable(c.TPType, c.Kind), c.Choosable);
        EXPECT_EQ(ShownState(c.TPType, c.AppType, c.Kind, c.Stored), c.Shown);
    }
}

// KindFilter returns the filter text for the kinds offered under a plan kind, and NewObjectKind
// gives the kind a new object takes. Plan kind 1 offers 1, 10, 20 and 30 but gives 10; plan kind
// 60 gives an empty filter and kind 0.
TEST(ObjectRules, KindsOfferedAndGivenByPlanKind)
{
    const struct {
        int TPType;
        const char* Filter;
        int NewKind;
    } cases[] = {
        {1, "ID in (1,10,20,30)", 10}, {10, "ID in (10,20)", 10}, {20, "ID in (10,20)", 20}, {30, "ID=30", 30},
        {40, "ID=40", 40},             {50, "ID=50", 50},         {60, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TPType);
        EXPECT_EQ(KindFilter(c.TPType), c.Filter);
        EXPECT_EQ(NewObjectKind(c.TPType), c.NewKind);
    }
}

TEST(ObjectRules, OnlyAreaForBuildingsAndPremisesShown)
{
    const struct {
        int Kind, State;
        bool OnlyArea;
    } cases[] = {{10, 0, true}, {40, 1, true}, {10, 2, false}, {20, 0, false}, {30, 0, false}, {50, 0, false}};
    // Existence, plan kind and works are fixed, so only object kind and state vary. Kind 10 with
    // state 0 and kind 40 with state 1 show only the area; kind 10 with state 2 and kinds 20, 30
    // and 50 do not.
    for (const auto& c : cases) EXPECT_EQ(OnlyAreaKeyParameter(Facts(true, 1, 0, c.Kind, c.State)), c.OnlyArea);
}

} // namespace
} // namespace vardel::test
