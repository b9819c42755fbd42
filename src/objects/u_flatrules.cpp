/*
 * Decides the premises editor's control states from a rule table read against facts wrapped once
 * per call, and holds the fixed lists of states and page captions. Each rule names its controls
 * and gives them two tests, both read from the same TDerived. ApplyRuleTable turns the whole table
 * into states. FindControlState picks one state out of that result.
 */
#include "objects/u_flatrules.h"

#include <algorithm>

namespace vardel {

namespace {

// What the rules read, worked out once from the facts.
struct TDerived {
    const TFlatFacts& F;
    // Compared as ints because Kind holds the stored Flats.Flat_Type value, not the enum.
    bool Premises() const { return F.Kind == static_cast<int>(TFlatKind::fkPremises); }
    bool CarPlace() const { return F.Kind == static_cast<int>(TFlatKind::fkCarPlace); }
    // The panel of area, inaccuracy, address and purpose: a premises being formed in a plan of creation
    // or formation, any premises but one being removed in the other plans.
    bool Described() const
    {
        // For example, kind of works 1 with state 1 is described, kind 3 with state 3 is not, and
        // kind 5 never is, whatever the state.
        return ((F.AppType == 0 || F.AppType == 1) && F.State == 1) ||
               (F.AppType >= 2 && F.AppType <= 4 && F.State != 3);
    }
};

using TRule = TRuleLine<TDerived>;

// The test of a rule side that has no condition.
bool Always(const TDerived&) { return true; }

const std::vector<TRule>& Rules()
{
    // Built once, on first use; this order is the order FlatControlStates returns. The cadastral
    // number is shown for every state but 1; the page buttons 1 to 5 depend only on the second
    // test, and page 5 only for a car place.
    static const std::vector<TRule> rules {
        {{"edCadNum", "llCadNum"}, [](const TDerived& d) { return d.F.State != 1; }, Always},
        {{"pnDescription"}, [](const TDerived& d) { return d.Described(); }, Always},
        {{"pnPremises"}, [](const TDerived& d) { return d.Premises(); }, Always},
        {{"cbAssFlatAssets", "llAssFlatAssets"},
         [](const TDerived& d) { return d.Premises() && d.F.Purpose == kNonResidential; }, Always},
        {{"cbAssFlatType", "llAssFlatType"},
         [](const TDerived& d) { return d.Premises() && d.F.Purpose == kResidential; }, Always},
        {{"sbPage0"}, Always, Always},
        {{"sbPage1", "sbPage2", "sbPage3"}, Always, [](const TDerived& d) { return d.F.IsEdit && d.Described(); }},
        {{"sbPage4"}, Always, [](const TDerived& d) { return d.F.IsEdit && d.Described() && d.Premises(); }},
        {{"sbPage5"}, Always, [](const TDerived& d) { return d.F.IsEdit && d.CarPlace(); }},
    };
    return rules;
}

} // namespace

const std::vector<std::string>& FlatStates()
{
    // the second keeps its trailing blank: it is the text users know from the registry's forms
    static const std::vector<std::string> states {"Учтенное, сведения о котором НЕ изменились",
                                                  "Образуемое, сведения отсутствуют в ЕГРН ",
                                                  "Уточняемое, сведения о котором изменились",
                                                  "Подлежащее снятию с ГКУ"};
    return states;
}

std::vector<int> OfferedFlatStates(int appType)
{
    // Kinds 0 and 1 offer states 0 and 1; any other value, negative ones included, offers all
    // four.
    if (appType == 0 || appType == 1) return {0, 1};
    return {0, 1, 2, 3};
}

bool FlatStateOffered(int appType, int state)
{
    const auto offered = OfferedFlatStates(appType);
    return std::find(offered.begin(), offered.end(), state) != offered.end();
}

std::vector<TRuledControl> FlatControlStates(const TFlatFacts& facts)
{
    return ApplyRuleTable(Rules(), TDerived {facts});
}

TControlState FlatControlState(const TFlatFacts& facts, const std::string& name)
{
    // Evaluates the whole table and then looks the name up in it.
    return FindControlState(FlatControlStates(facts), name, "помещения");
}

const std::vector<std::string>& FlatPageCaptions()
{
    // Six captions for sbPage0 to sbPage5, in tag order.
    static const std::vector<std::string> captions {
        "Характеристики помещения",
        "Ранее присвоенные государств. учетные номера помещения",
        "Кадастровые номера исх. пом., из которых образовано данное пом.",
        "Расположение помещения в пределах объекта недвижимости",
        "Вид (виды) разрешенного использования",
        "Описание местоположения машино-места",
    };
    return captions;
}

} // namespace vardel
