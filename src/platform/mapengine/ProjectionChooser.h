#pragma once

#include "platform/ui/UiServices.h"

#include <string>
#include <vector>

namespace vardel::mapengine {

// One coordinate system offered for choice: what the list shows and the clause behind it.
struct TProjectionChoice {
    std::string Name;
    std::string Clause;             // "CoordSys ..." without bounds
    std::string ClauseWithBounds;   // the same with its bounds when they are known
};

// The standard systems every list offers after the ones in use.
std::vector<TProjectionChoice> StandardProjections();

// Lets the user choose one of `choices` in the window "fmProjection" (drop-down list
// "cbProjection", buttons "btOK" and "btCancel") of the user interface in force, `selected`
// chosen at first. Answers the chosen clause, with its bounds when `withBounds` and they are
// known, or an empty text when the user cancelled.
std::string ChooseProjection(const std::vector<TProjectionChoice>& choices, int selected, bool withBounds,
                             ui::TWindowHandle owner);

} // namespace vardel::mapengine
