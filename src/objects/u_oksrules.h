#pragma once

#include <string>
#include <vector>

namespace vardel {

// The rules of the object editor that need no database: which kinds a plan offers, what a new object
// starts with, and which pages and controls the window shows and enables for the row it edits.

// Object kinds (OKS.OKS_Type, list d_OKSTypes).
enum class TOksKind { okComplex = 1, okBuilding = 10, okConstruction = 20, okUnfinished = 30, okPremises = 40,
                      okCarPlace = 50 };

// The purposes of premises (d_AssFlat) the rules tell apart.
inline constexpr const char* kNonResidential = "206001000000";
inline constexpr const char* kResidential = "206002000000";

// The states of cbOKSState (OKS.OKS_State stores the index).
const std::vector<std::string>& OksStates();
// The items of the heritage drop-down (Culturals.Cultural_Type stores the index).
const std::vector<std::string>& CulturalTypes();

// The condition appended to "Select * From d_OKSTypes Where " for a plan of kind `tpType`; "" when
// every kind is offered.
std::string KindFilter(int tpType);
// The kind a new object of a plan of kind `tpType` gets (0 when the plan kind names none).
int NewObjectKind(int tpType);

// What the window knows when it decides what to show.
struct TOksFacts {
    bool IsEdit = false; // the row exists
    int TPType = 0; // TP.Тип
    int AppType = 0; // TP.Вид_заявления
    int Kind = 0; // OKS.OKS_Type
    int State = 0; // the state shown (see ShownState)
    std::string FlatPurpose; // OKS.Ass_Flat
};

// Whether the state drop-down may be changed, and the state it shows: the stored one when it may,
// otherwise "Образуемый" for the first two kinds of works and "Учтенный" for the others.
bool StateChoosable(int tpType, int kind);
int ShownState(int tpType, int appType, int kind, int stored);

// Whether a purpose control is shown for the kind (and which: the one named by PurposeControl).
const char* PurposeControl(int kind);
// Whether only the key-parameter kind "05" (area) is offered.
bool OnlyAreaKeyParameter(const TOksFacts& facts);

// What a control of the window is: shown and enabled.
struct TControlState {
    bool Visible = true;
    bool Enabled = true;
};
// The controls the rules decide, each with its state for `facts`, in the order of the rule table.
struct TRuledControl {
    std::string Name;
    TControlState State;
};
std::vector<TRuledControl> ControlStates(const TOksFacts& facts);

// A line of a window's rule table over what the window knows (TKnown): the controls it decides, when
// they are shown and when enabled.
template <typename TKnown>
struct TRuleLine {
    std::vector<const char*> Controls;
    bool (*Visible)(const TKnown&);
    bool (*Enabled)(const TKnown&);
};
// Every control of the table with its state, in the table's order.
template <typename TKnown>
std::vector<TRuledControl> ApplyRuleTable(const std::vector<TRuleLine<TKnown>>& rules, const TKnown& known)
{
    std::vector<TRuledControl> states;
    for (const auto& rule : rules)
        for (const char* name : rule.Controls) states.push_back({name, {rule.Visible(known), rule.Enabled(known)}});
    return states;
}
// The state of `name` among `states`; throws TError naming the rules of `window` when they lack it.
TControlState FindControlState(const std::vector<TRuledControl>& states, const std::string& name,
                               const std::string& window);
// The state of one control; throws TError when the rules do not name it.
TControlState ControlState(const TOksFacts& facts, const std::string& name);

// The captions of the page buttons, by tag.
const std::vector<std::string>& PageCaptions();
// The name of the page button of `tag` ("sbPage0" …).
std::string PageButton(int tag);

} // namespace vardel
