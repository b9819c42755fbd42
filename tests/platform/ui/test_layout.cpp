// The layout check of a window: controls outside their parent, controls on each other, captions wider
// than their controls; hidden controls and timers do not count.
#include "TestSupport.h"

#include "platform/ui/Form.h"
#include "platform/ui/Layout.h"
#include "platform/ui/StdControls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardel::test {
namespace {

using namespace vardel::ui;

template <typename T, typename... TArgs>
T& Put(TControl& parent, std::string name, TBounds bounds, TArgs&&... args)
{
    auto& control = parent.Add<T>(std::move(name), std::forward<TArgs>(args)...);
    control.Bounds = bounds;
    return control;
}

TEST(Layout, ProblemsOfAWindowAreNamed)
{
    TForm form("fmTest", "Окно");
    form.Bounds = {0, 0, 300, 200};
    Put<TLabel>(form, "llFits", {8, 8, 200, 16}, "Имя");
    Put<TLabel>(form, "llNarrow", {8, 30, 20, 16}, "Наименование объекта");
    Put<TEdit>(form, "edOutside", {250, 30, 100, 21});
    Put<TEdit>(form, "edUnder", {8, 60, 100, 21});
    Put<TEdit>(form, "edOver", {50, 65, 100, 21});
    Put<TEdit>(form, "edHidden", {8, 60, 100, 21}).Visible = false;
    Put<TTimer>(form, "tmStart", {0, 0, 0, 0});
    auto& pages = Put<TPageControl>(form, "pcMain", {8, 100, 280, 90});
    Put<TButton>(pages.AddPage("ts0", "Страница"), "bbLow", {8, 80, 60, 25}, "OK");
    EXPECT_THAT(LayoutProblems(form),
                ::testing::ElementsAre(::testing::StartsWith("Окно \"Окно\": элемент \"llNarrow\" уже своей надписи: 20 из "),
                                       "Окно \"Окно\": элемент \"edOutside\" выходит за пределы \"fmTest\".",
                                       "Окно \"Окно\": элемент \"edOver\" лежит на элементе \"edUnder\".",
                                       "Окно \"Окно\": элемент \"bbLow\" выходит за пределы \"ts0\"."));
}

// The "&" of an access key is not drawn, so it takes no room: "&Импорт" fits where "Импорт" does.
TEST(Layout, AccessKeyMarksAreNotShown)
{
    const struct {
        const char* Caption;
        const char* Shown;
    } cases[] = {{"&Импорт", "Импорт"}, {"Сохранить && выйти", "Сохранить & выйти"}, {"A&", "A&"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(ShownCaption(c.Caption), c.Shown) << c.Caption;

    TForm form("fmKeys", "Клавиши");
    form.Bounds = {0, 0, 300, 100};
    auto& box = Put<TCheckBox>(form, "chImport", {8, 8, 20, 17}, "Импорт");
    while (!LayoutProblems(form).empty() && box.Bounds.Width < 300) ++box.Bounds.Width;
    box.Caption = "&Импорт";
    EXPECT_THAT(LayoutProblems(form), ::testing::IsEmpty());
}

} // namespace
} // namespace vardel::test
