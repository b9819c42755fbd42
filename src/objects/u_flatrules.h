#pragma once

#include "objects/u_oksrules.h"

#include <string>
#include <vector>

namespace vardel {

// The rules of the premises editor that need no database: the kinds and states it offers and which
// pages and controls it shows and enables for the row it edits.

// Flats.Flat_Type: a premises or a car-parking space (list d_FlatTypes).
enum class TFlatKind { fkPremises = 0, fkCarPlace = 1 };

// The states of cbFlatState (Flats.Flat_State stores the index).
const std::vector<std::string>& FlatStates();
// The states a plan of the kind of works `appType` offers, as indexes of FlatStates: creation and
// formation (0, 1) only the first two, the others all four.
std::vector<int> OfferedFlatStates(int appType);
// Whether the kind of works offers the state.
bool FlatStateOffered(int appType, int state);

// What the window knows when it decides what to show.
struct TFlatFacts {
    bool IsEdit = false;      // the row exists
    int AppType = 0;          // TP.Вид_заявления
    int Kind = 0;             // Flats.Flat_Type
    int State = 0;            // Flats.Flat_State
    std::string Purpose;      // Flats.Ass_Flat
};

// The controls the rules decide, each with its state for `facts`, in the order of the rule table.
std::vector<TRuledControl> FlatControlStates(const TFlatFacts& facts);
// The state of one control; throws TError when the rules do not name it.
TControlState FlatControlState(const TFlatFacts& facts, const std::string& name);

// The captions of the page buttons, by tag (their names are PageButton's).
const std::vector<std::string>& FlatPageCaptions();

} // namespace vardel
