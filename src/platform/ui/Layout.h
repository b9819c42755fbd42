#pragma once

#include <string>
#include <vector>

namespace vardel::ui {

class TForm;

// What is wrong with how a window lays out its controls, as it shows them now (hidden controls do not
// count): a control that reaches outside its window, container or page; two controls of the same
// parent that lie on each other; a label or button narrower than its caption in its font. One line
// each, naming the window and the controls. The checks of a window's layout use it; an empty answer
// means the window is laid out cleanly.
std::vector<std::string> LayoutProblems(const TForm& form);

} // namespace vardel::ui
