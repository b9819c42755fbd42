#pragma once

#include "platform/ui/UiServices.h"

#include <string>

namespace vardel {

// The window "Втавка формул": the formulas of the accuracy of points and of the error of areas as
// check boxes. Answers the ticked ones joined as JoinFormulas does when closed with "&Вставить", ""
// otherwise.
std::string RunFormulas(ui::TWindowHandle owner, int winScale);

} // namespace vardel
