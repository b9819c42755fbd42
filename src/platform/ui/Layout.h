#pragma once

#include <string>
#include <vector>

namespace vardel::ui {

class TForm;

// The font the windows are drawn in, at each control's size: what captions are measured against.
inline constexpr const char* kWindowFont = "DejaVu Sans";

// What is wrong with how a window lays out its controls, as it shows them now (hidden controls do not
// count): a control that reaches outside its window, container or page; two controls of the same
// parent that lie on each other; a label or button narrower than its caption in its font. One line
// each, naming the window and the controls. A button may break its caption into lines (CaptionLines)
// when it is tall enough for them. The checks of a window's layout use it; an empty answer
// means the window is laid out cleanly.
std::vector<std::string> LayoutProblems(const TForm& form);

// A button's or check box's caption as it is shown: the "&" that marks its access key is not drawn, and
// "&&" stands for one "&".
std::string ShownCaption(const std::string& caption);

// A button's caption broken into lines at its blanks so that each fits `width` pixels at `points` (a
// word longer than that stands on its own line): how the windows draw a caption wider than its button.
std::vector<std::string> CaptionLines(const std::string& caption, int width, int points);

} // namespace vardel::ui
