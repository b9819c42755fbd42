/*
 * Finds layout problems in a form and provides the caption helpers the checks use. LayoutProblems
 * starts Check at the form with the form's own size, and Check walks each parent's children
 * recursively, testing each placed control against its parent's room, against earlier siblings and
 * against its caption's width. Captions are measured with MeasureText in kWindowFont, enlarged by
 * kCaptionMargin. A button too narrow for its caption is instead judged by the height of the lines
 * CaptionLines breaks it into.
 */
#include "platform/ui/Layout.h"

#include "platform/ui/Form.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>

namespace vardel::ui {

namespace {

// The room a button's frame takes around its caption, both sides together.
constexpr int kButtonPadding = 8;
// Toolkits draw a font a little wider than Pango measures it: a caption needs this much more, in per cent.
constexpr int kCaptionMargin = 5;

// Enlarged with integer arithmetic: a measured width of 200 gives 200 * 105 / 100 = 210.
int CaptionWidth(const std::string& caption, int points)
{
    return MeasureText(caption, kWindowFont, points).Width * (100 + kCaptionMargin) / 100;
}

// The height of one line of text, taken from a sample that has both a tall and a descending
// letter.
int LineHeight(int points) { return MeasureText("Ag", kWindowFont, points).Height; }

// Strict comparisons, so rectangles that only touch at an edge do not overlap, and a zero-width or
// zero-height bound overlaps nothing.
bool Overlap(const TBounds& a, const TBounds& b)
{
    return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
           b.Top < a.Top + a.Height;
}

// Controls without an area of their own: timers; and pages, which fill their page control.
bool Placed(const TControl& control)
{
    return control.Visible && control.Kind() != TControlKind::ckTimer && control.Kind() != TControlKind::ckPage;
}

// `width` and `height` are the room inside `parent`. Each control is tested against the siblings
// placed before it, so an overlapping pair is reported once, under the later control.
void Check(const TForm& form, const TControl& parent, int width, int height, std::vector<std::string>& problems)
{
    const auto where = [&](const TControl& control) {
        return "Окно \"" + form.Caption + "\": элемент \"" + control.Name() + "\"";
    };
    // a container whose controls have no places of their own has them arranged by the toolkit
    const bool arranged = std::none_of(parent.Children().begin(), parent.Children().end(), [](const auto& child) {
        return Placed(*child) && child->Bounds.Width > 0 && child->Bounds.Height > 0;
    });
    std::vector<const TControl*> placed;
    for (const auto& child : parent.Children()) {
        const TControl& control = *child;
        if (control.Kind() == TControlKind::ckPage) {
            // a page is the size of its page control
            Check(form, control, width, height, problems);
            continue;
        }
        if (!Placed(control)) continue;
        // When no placed child has a positive size, the children are neither bounded nor
        // caption-checked; each is only descended into with its own size.
        if (arranged) {
            Check(form, control, control.Bounds.Width, control.Bounds.Height, problems);
            continue;
        }
        const TBounds& b = control.Bounds;
        if (b.Left < 0 || b.Top < 0 || b.Left + b.Width > width || b.Top + b.Height > height)
            problems.push_back(where(control) + " выходит за пределы \"" + parent.Name() + "\".");
        for (const TControl* other : placed)
            if (Overlap(b, other->Bounds))
                problems.push_back(where(control) + " лежит на элементе \"" + other->Name() + "\".");
        placed.push_back(&control);
        const bool captioned = control.Kind() == TControlKind::ckLabel || control.Kind() == TControlKind::ckLinkLabel ||
                               control.Kind() == TControlKind::ckButton || control.Kind() == TControlKind::ckCheckBox;
        if (captioned && !control.Caption.empty()) {
            // A label's caption is measured as written and without padding; the other captioned
            // kinds drop the access-key marks and add kButtonPadding.
            const int padding = control.Kind() == TControlKind::ckLabel ? 0 : kButtonPadding;
            const std::string shown =
                control.Kind() == TControlKind::ckLabel ? control.Caption : ShownCaption(control.Caption);
            const int needed = CaptionWidth(shown, control.FontSize) + padding;
            if (control.Kind() == TControlKind::ckButton && needed > b.Width) {
                // a button breaks its caption into lines at the blanks
                const auto lines = CaptionLines(shown, b.Width - padding, control.FontSize);
                // Needed height is the line count times the line height plus padding: three lines
                // at a line height of 15 need 3 * 15 + 8 = 53.
                const int height = static_cast<int>(lines.size()) * LineHeight(control.FontSize) + padding;
                if (height > b.Height)
                    problems.push_back(where(control) + " ниже своей надписи в " + std::to_string(lines.size()) +
                                       " строки: " + std::to_string(b.Height) + " из " + std::to_string(height) +
                                       " точек.");
            } else if (needed > b.Width) {
                problems.push_back(where(control) + " уже своей надписи: " + std::to_string(b.Width) + " из " +
                                   std::to_string(needed) + " точек.");
            }
        }
        // A control's children are tested within its own width and height, so their bounds count
        // from its corner.
        Check(form, control, b.Width, b.Height, problems);
    }
}

} // namespace

// Each '&' with a character after it is dropped and that character kept: "&Save" shows "Save",
// "A&&B" shows "A&B"; a final lone '&' stays.
std::string ShownCaption(const std::string& caption)
{
    std::string shown;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;   // the marked letter, or the second "&" of "&&"
        shown += caption[i];
    }
    return shown;
}

// Greedy: each word is appended to the current line while the widened line fits, a word that does
// not fit starts a new line, and a line's first word is taken whatever its width. The loop runs
// until start passes the end so the last word is taken; an empty caption gives no lines, and
// consecutive blanks yield empty words that keep their blanks inside a line.
std::vector<std::string> CaptionLines(const std::string& caption, int width, int points)
{
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start <= caption.size()) {
        size_t end = caption.find(' ', start);
        if (end == std::string::npos) end = caption.size();
        const std::string word = caption.substr(start, end - start);
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && CaptionWidth(longer, points) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> LayoutProblems(const TForm& form)
{
    std::vector<std::string> problems;
    Check(form, form, form.Bounds.Width, form.Bounds.Height, problems);
    return problems;
}

} // namespace vardel::ui
