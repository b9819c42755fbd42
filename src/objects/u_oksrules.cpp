/*
 * Works out, from the facts the object window gathers, which of its controls and page buttons are
 * shown and enabled, along with the small decisions a new or edited object needs. A private rule
 * table, built once on first use, pairs control names with two predicates over TDerived. TDerived
 * is a thin view of the facts that adds derived tests, such as whether the object is excluded or
 * whether a purpose control applies. ControlStates runs every line through ApplyRuleTable, and
 * ControlState and FindControlState pick one control out of that result. The other functions are
 * switches over the plan kind and object kind, or fixed lists built on first call.
 */
#include "objects/u_oksrules.h"

#include "platform/os/Error.h"

#include <algorithm>

namespace vardel {

namespace {

// Turns a kind into the integer TOksFacts.Kind holds, so rules can compare the two; being
// constexpr, it also serves as a case label in PurposeControl.
constexpr int K(TOksKind kind) { return static_cast<int>(kind); }

// What the rules read, worked out once from the facts.
struct TDerived {
    // Held by reference, so a TDerived must not outlive its facts; here each one is a temporary
    // inside a single call.
    const TOksFacts& F;
    // State 2 is the third entry of OksStates, and in that state most rules hide their controls.
    bool Excluded() const { return F.State == 2; }
    // The purpose control of the kind is shown (state 2 hides every one).
    bool Purpose(TOksKind kind) const { return !Excluded() && F.Kind == K(kind); }
    // Key parameters apply to every kind but the complex, and never to an excluded object.
    bool KeyParameters() const { return !Excluded() && F.Kind != K(TOksKind::okComplex); }
    bool PartsAllowed() const
    {
        // Parts need a saved row, and then either a shown building, construction or premises
        // purpose, or application type 2 or 4 whatever the kind: a new building gives false, and a
        // saved premises in state 0 gives true.
        return F.IsEdit && (Purpose(TOksKind::okBuilding) || Purpose(TOksKind::okConstruction) ||
                            Purpose(TOksKind::okPremises) || F.AppType == 2 || F.AppType == 4);
    }
};

using TRule = TRuleLine<TDerived>;

// Shared predicates are plain functions, and the lambdas below capture nothing, so all of them fit
// TRuleLine's function-pointer members.
bool Always(const TDerived&) { return true; }
bool Editing(const TDerived& d) { return d.F.IsEdit; }

// A function-local static built on first call; its line order is the order ControlStates returns,
// and a control named on two lines is found by FindControlState at its first line only.
const std::vector<TRule>& Rules()
{
    static const std::vector<TRule> rules {
        // the main page
        {{"cbState"}, Always, [](const TDerived& d) { return StateChoosable(d.F.TPType, d.F.Kind); }},
        {{"cbMethod", "llMethod"}, [](const TDerived& d) { return d.F.State == 0; }, Always},
        {{"edCadNum", "llCadNum"}, [](const TDerived& d) { return d.F.State != 0; }, Always},
        {{"cbName", "llName"}, [](const TDerived& d) { return !d.Excluded(); }, Editing},
        {{"pnLocations"}, [](const TDerived& d) { return !d.Excluded(); }, Editing},
        {{"cbAssBuilding"}, [](const TDerived& d) { return d.Purpose(TOksKind::okBuilding); }, Editing},
        {{"cbAssConstruction"}, [](const TDerived& d) { return d.Purpose(TOksKind::okConstruction); }, Editing},
        {{"cbAssPrj"}, [](const TDerived& d) { return d.Purpose(TOksKind::okUnfinished); }, Editing},
        {{"cbAssFlat"}, [](const TDerived& d) { return d.Purpose(TOksKind::okPremises); }, Editing},
        {{"edAssComplex"}, [](const TDerived& d) { return d.Purpose(TOksKind::okComplex); }, Editing},
        {{"llAss"}, [](const TDerived& d) { return !d.Excluded() && d.F.Kind != K(TOksKind::okCarPlace); }, Always},
        {{"pnKeyPars"}, [](const TDerived& d) { return d.KeyParameters(); }, Editing},
        {{"pnReadiness"}, [](const TDerived& d) { return d.F.Kind == K(TOksKind::okUnfinished); }, Always},
        {{"pnYears"},
         [](const TDerived& d) {
             // Years need key parameters, so an excluded building or construction hides them.
             return d.KeyParameters() &&
                    (d.F.Kind == K(TOksKind::okBuilding) || d.F.Kind == K(TOksKind::okConstruction));
         },
         Always},
        {{"pnAccuracy"}, [](const TDerived& d) { return d.KeyParameters() && d.F.Kind != K(TOksKind::okPremises); },
         Editing},
        {{"pnFlat"}, [](const TDerived& d) { return d.F.Kind == K(TOksKind::okPremises); }, Always},
        {{"cbFlatAssets", "llFlatAssets"},
         [](const TDerived& d) { return d.F.Kind == K(TOksKind::okPremises) && d.F.FlatPurpose == kNonResidential; },
         Always},
        {{"cbFlatType", "llFlatType"},
         [](const TDerived& d) { return d.F.Kind == K(TOksKind::okPremises) && d.F.FlatPurpose == kResidential; },
         Always},
        {{"pnCarPlace"}, [](const TDerived& d) { return d.F.Kind == K(TOksKind::okCarPlace); }, Always},
        {{"pnWater"}, [](const TDerived& d) { return d.F.Kind == K(TOksKind::okConstruction); }, Always},
        // the page buttons
        {{"sbPage0", "sbPage7"}, Always, Always},
        {{"sbPage1", "sbPage2", "sbPage8"}, Always, Editing},
        {{"sbPage3"}, Always,
         [](const TDerived& d) {
             return d.F.IsEdit && d.F.Kind != K(TOksKind::okPremises) && d.F.Kind != K(TOksKind::okCarPlace);
         }},
        {{"sbPage4"}, Always, [](const TDerived& d) { return d.F.IsEdit && d.F.State == 0; }},
        {{"sbPage5"}, Always, [](const TDerived& d) { return d.F.IsEdit && d.Purpose(TOksKind::okBuilding); }},
        // permitted uses hang on the object's key, so a row not yet created has none to offer
        {{"sbPage6"}, Always,
         [](const TDerived& d) {
             // Unlike sbPage5, this reads Kind directly rather than Purpose, so for these kinds
             // the page stays enabled even in state 2.
             return d.F.IsEdit && (d.F.Kind == K(TOksKind::okBuilding) || d.F.Kind == K(TOksKind::okConstruction) ||
                                   d.F.Kind == K(TOksKind::okPremises));
         }},
        {{"sbPage9"}, Always, [](const TDerived& d) { return d.PartsAllowed(); }},
        {{"sbPage10"}, [](const TDerived& d) { return d.F.Kind != K(TOksKind::okCarPlace); },
         [](const TDerived& d) { return d.PartsAllowed(); }},
        {{"sbPage11"}, [](const TDerived& d) { return d.F.Kind == K(TOksKind::okCarPlace); }, Editing},
        {{"sbPage12"}, Always, [](const TDerived& d) { return d.F.IsEdit && d.F.TPType == 20; }},
        // the image and plan panels of page 8
        {{"pnImages", "pnPlans"},
         [](const TDerived& d) { return d.F.IsEdit && d.F.Kind != K(TOksKind::okComplex); }, Always},
    };
    return rules;
}

} // namespace

const std::vector<std::string>& OksStates()
{
    // An entry's position is the value stored in OKS.OKS_State: Excluded tests index 2 and
    // ShownState answers 0 or 1, so reordering the entries would change what stored rows mean.
    static const std::vector<std::string> states {"Образуемый", "Учтенный", "Исключаемый", "Учтенный изменяемый"};
    return states;
}

const std::vector<std::string>& CulturalTypes()
{
    // An entry's position is the stored value, so reordering the entries would change what
    // existing rows show.
    static const std::vector<std::string> types {"ОН не является объектом культурного наследия",
                                                 "ОН отнесен к выявленным ОКН, не включен в ЕГРОКН",
                                                 "Объект недвижитости включен в ЕГРОКН"};
    return types;
}

std::string KindFilter(int tpType)
{
    // The answer is pasted after Where, so it must be valid SQL: plan 1 gives "ID in
    // (1,10,20,30)", plan 40 gives "ID=40", and an unknown plan kind gives "".
    switch (tpType) {
    case 1: return "ID in (1,10,20,30)";
    case 10:
    case 20: return "ID in (10,20)";
    case 30:
    case 40:
    case 50: return "ID=" + std::to_string(tpType);
    default: return "";
    }
}

int NewObjectKind(int tpType)
{
    // Plan kinds 1 and 10 start a building, and 20 to 50 start the kind with the same number; for
    // example, plan 30 gives okUnfinished (30). Any other plan kind gives 0, which matches no
    // TOksKind.
    switch (tpType) {
    case 1:
    case 10: return K(TOksKind::okBuilding);
    case 20:
    case 30:
    case 40:
    case 50: return tpType;
    default: return 0;
    }
}

// Only a plan of kind 1 lets the state be picked, and never for a complex.
bool StateChoosable(int tpType, int kind) { return tpType == 1 && kind != K(TOksKind::okComplex); }

int ShownState(int tpType, int appType, int kind, int stored)
{
    if (StateChoosable(tpType, kind)) return stored;
    // For example, plan 10 with application type 3 is not choosable, so it shows 1 whatever is
    // stored, while plan 1 with a building shows the stored value.
    return appType == 0 || appType == 1 ? 0 : 1;
}

// Answers nullptr for a car-parking space and for any unknown kind, so callers must test the
// result before using it as a name.
const char* PurposeControl(int kind)
{
    switch (kind) {
    case K(TOksKind::okBuilding): return "cbAssBuilding";
    case K(TOksKind::okConstruction): return "cbAssConstruction";
    case K(TOksKind::okUnfinished): return "cbAssPrj";
    case K(TOksKind::okPremises): return "cbAssFlat";
    case K(TOksKind::okComplex): return "edAssComplex";
    default: return nullptr;
    }
}

bool OnlyAreaKeyParameter(const TOksFacts& facts)
{
    // Reusing TDerived applies the same exclusion test, so an excluded building or premises
    // answers false.
    const TDerived d {facts};
    return d.Purpose(TOksKind::okBuilding) || d.Purpose(TOksKind::okPremises);
}

// Rebuilds the whole list on every call, and ControlState calls it for each control it is asked
// about.
std::vector<TRuledControl> ControlStates(const TOksFacts& facts) { return ApplyRuleTable(Rules(), TDerived {facts}); }

TControlState ControlState(const TOksFacts& facts, const std::string& name)
{
    return FindControlState(ControlStates(facts), name, "объекта");
}

TControlState FindControlState(const std::vector<TRuledControl>& states, const std::string& name,
                               const std::string& window)
{
    const auto found =
        std::find_if(states.begin(), states.end(), [&](const TRuledControl& c) { return c.Name == name; });
    // A name missing from the rules means the window and its rules disagree; this is reported as
    // TError rather than given a default state, and `window` names the caller's window in the
    // message.
    if (found == states.end()) throw TError("Правила окна " + window + " не знают элемента \"" + name + "\".");
    return found->State;
}

const std::vector<std::string>& PageCaptions()
{
    // The index is the page button's tag, so PageButton(i) names the button of captions[i]; the
    // thirteen entries match sbPage0 to sbPage12 in the rule table.
    static const std::vector<std::string> captions {
        "Характеристики объекта недвижимости",
        "Номера кадастровых кварталов, в пределах которых расположен ОН",
        "Ранее присвоенные учетные номера объекта недвижимости",
        "Номера земельных участков, в пределах которых расположен ОН",
        "Номера объектов недвижимости, из которых образован ОН",
        "Конструктивные элементы (Материал наружных стен)",
        "Вид (виды) разрешенного использования",
        "Сведения об объектах культурного наследия",
        "Схемы/Чертежи/Планы объекта недвижимости",
        "Сведения о частях объекта недвижимости",
        "Список помещений и машино-мест",
        "Описание местоположения машино-места",
        "Объекты, входящие в состав сложной вещи",
    };
    return captions;
}

std::string PageButton(int tag) { return "sbPage" + std::to_string(tag); }

} // namespace vardel
