#pragma once

#include "common/u_messages.h"
#include "platform/os/Error.h"
#include "platform/ui/Control.h"
#include "platform/ui/Grid.h"
#include "platform/ui/StdControls.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vardel {

// The small pieces the data-entry windows are made of.

// Asks `question` with Yes and No, caption "Предупреждение"; true for Yes.
inline bool Ask(ui::TWindowHandle owner, const std::string& question)
{
    return ShowMessage(owner, question, kCaptionWarning, ui::TMsgButtons::mbYesNo) == ui::TMsgAnswer::maYes;
}

// Runs a handler of a window: a failure is shown ("Ошибка") and the window goes on.
template <typename TBody>
void Guarded(ui::TWindowHandle owner, TBody&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        ShowMessage(owner, e.what(), kCaptionError);
    }
}

// Whether an editor handed to a window is there; when it is not, the user is told which one is missing.
template <typename TFunction>
bool Installed(ui::TWindowHandle owner, const TFunction& editor, const std::string& missing)
{
    if (editor) return true;
    ShowMessage(owner, missing, kCaptionInfo);
    return false;
}

// A control of kind T named `name` made in `parent` at `bounds`.
template <typename T, typename... TArgs>
T& AddAt(ui::TControl& parent, std::string name, ui::TBounds bounds, TArgs&&... args)
{
    auto& control = parent.Add<T>(std::move(name), std::forward<TArgs>(args)...);
    control.Bounds = bounds;
    return control;
}

// One line of a window's layout: a control by name and its place in its parent.
struct TPlace {
    const char* Name;
    ui::TBounds Bounds;
};

// Puts the named controls below `window` where the table says, so that a window's layout is data one
// can read at a glance. A name the window lacks is a mistake of the table: TError.
inline void PlaceControls(ui::TControl& window, std::initializer_list<TPlace> places)
{
    for (const auto& place : places) window.Get<ui::TControl>(place.Name).Bounds = place.Bounds;
}

// A button of a list: the action its tag selects, its control's name and hint.
struct TListButton {
    int Tag;
    const char* Name;
    const char* Hint;
};

// A list of a window (TList names the window's lists): its grid, the table its rows live in, its
// statement, its buttons and columns.
template <typename TList>
struct TListSpec {
    TList List;
    const char* Grid;
    const char* Table;
    const char* Sql;
    std::vector<TListButton> Buttons;
    std::vector<ui::TGrid::TColumn> Columns;
};

// The list `list` among a window's `specs`.
template <typename TList>
const TListSpec<TList>& SpecOf(const std::vector<TListSpec<TList>>& specs, TList list)
{
    for (const auto& spec : specs)
        if (spec.List == list) return spec;
    throw TError("Неизвестный список окна.");
}

// The controls of a list on `parent`: its buttons in a row at `top`, each named by `nameOf`, and its grid
// under them, `height` in all. A button runs `action` with its tag, a double click on the grid the tag 1
// (edit).
inline ui::TGrid& AddListControls(ui::TControl& parent, const char* grid, const std::vector<ui::TGrid::TColumn>& columns,
                                  const std::vector<TListButton>& buttons, int top, int height,
                                  const std::function<std::string(const TListButton&)>& nameOf,
                                  const std::function<void(int tag)>& action)
{
    // as wide as its parent leaves room for, 700 at most
    const int width = parent.Bounds.Width > 16 ? std::min(700, parent.Bounds.Width - 16) : 700;
    auto& list = AddAt<ui::TGrid>(parent, grid, {8, top + 30, width, height - 30});
    list.Columns = columns;
    list.OnDblClick = [action] { action(1); };
    int left = 8;
    for (const auto& button : buttons) {
        auto& b = AddAt<ui::TButton>(parent, nameOf(button), {left, top, 25, 25}, "");
        b.Tag = button.Tag;
        b.Hint = button.Hint;
        b.OnClick = [action, tag = button.Tag] { action(tag); };
        left += 27;
    }
    return list;
}

// Shows the page `tag` of the window's page control "pcMain" (the side buttons of the editors select it).
inline void ShowMainPage(ui::TControl& window, int tag)
{
    auto& pages = window.Get<ui::TPageControl>("pcMain");
    if (pages.ActivePage != tag) pages.SetValueText(std::to_string(tag));
}

inline ui::TLabel& AddLabel(ui::TControl& parent, std::string name, std::string caption, ui::TBounds bounds)
{
    return AddAt<ui::TLabel>(parent, std::move(name), bounds, std::move(caption));
}

} // namespace vardel
