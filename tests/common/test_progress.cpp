/*
 * Tests the progress window through its handle. ProgressOpen creates it, ProgressStep advances it
 * and logs a line, ProgressClose ends it, and FindProgress maps the handle back to the form. A
 * headless UI records modeless windows and activated owners. The tests check the layout of the
 * two-bar and one-bar windows, the detail log with its percentages, the detail toggle, how closing
 * zeroes the handle, and a cancel that is noticed at the next step.
 */
#include "common/f_progress.h"
#include "platform/ui/HeadlessUi.h"

#include <gtest/gtest.h>

using namespace vardel;

namespace {

class ProgressTest : public ::testing::Test {
protected:
    std::shared_ptr<ui::THeadlessUi> ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope {ui};
};

} // namespace

TEST_F(ProgressTest, EnhancedWindowLogsBothPercentages)
{
    // The owner is 0x77 and the window has two bars: the main bar runs from 0 to 10 and the total
    // bar from 0 to 4.
    ui::TWindowHandle handle = ProgressOpen(0x77, true, "Создание технического плана", 0, 10, 0, 4, false);
    TfmProgress* w = FindProgress(handle);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Caption, "Создание технического плана");
    EXPECT_TRUE(w->pbTotal.Visible);
    EXPECT_FALSE(w->IsDetail);
    EXPECT_FALSE(w->mmMsg.Visible);
    EXPECT_EQ(w->Bounds.Height, 320 - 112);   // collapsed, no banner
    EXPECT_EQ(w->EOffset, 0);
    EXPECT_EQ(w->Owner, 0x77u);

    // A false return means the user has not cancelled.
    EXPECT_FALSE(ProgressStep(handle, "", "Раздел 1", 5, 10, 1, 4));
    // The new caption replaces the window's caption. An empty text adds no log line, and a maximum
    // of 0 leaves the bar at 0%.
    EXPECT_FALSE(ProgressStep(handle, "Новый заголовок", "", 3, 0, 1, 3));
    EXPECT_EQ(w->Caption, "Новый заголовок");
    // The log starts with the opening caption. The total bar's percentage comes first (1 of 4 is
    // 25%), then the main bar's (5 of 10 is 50%).
    EXPECT_EQ(w->mmMsg.Text(), "Создание технического плана\r\nРаздел 1 (25%, 50%)");
    EXPECT_EQ(w->pb.Percent(), 0);   // maximum 0

    w->llDetail.Click();
    // Showing the details adds 160 to the height, from 320 to 480, in both kinds of window.
    EXPECT_EQ(w->Bounds.Height, 480 - 112);
    EXPECT_EQ(w->llDetail.Caption, "Скрыть детали <<");
    w->llDetail.Click();
    EXPECT_EQ(w->llDetail.Caption, "Показать детали >>");

    ProgressClose(handle, "\r\nСоздание закончено.", false);
    // Closing zeroes the caller's handle and activates the owner once.
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(FindProgress(w->Handle()), nullptr);
    EXPECT_TRUE(ui->Modeless().empty());
    EXPECT_EQ(ui->Activated, std::vector<ui::TWindowHandle> {0x77});
}

TEST_F(ProgressTest, SimpleWindowMovesUpAndLogsOnePercentage)
{
    ui::TWindowHandle handle = ProgressOpen(0, false, "Импорт", 0, 4, 0, 0, true);
    TfmProgress* w = FindProgress(handle);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->pbTotal.Visible);
    // Without the total bar the controls move up by 45: the bar's top goes from 71 to 26.
    EXPECT_EQ(w->EOffset, 45);
    EXPECT_EQ(w->pb.Bounds.Top, 71 - 45);
    EXPECT_EQ(w->Bounds.Height, 320 - 45);   // with the banner
    EXPECT_TRUE(w->pnBanner.Visible);
    EXPECT_FALSE(ProgressStep(handle, "", "Участок 21:02:010106:15", 1, 4, 0, 0));
    // With one bar the line carries one percentage: 1 of 4 is 25%.
    EXPECT_EQ(w->mmMsg.Text(), "Импорт\r\nУчасток 21:02:010106:15 (25%)");
    w->llDetail.Click();
    EXPECT_EQ(w->Bounds.Height, 480 - 45);

    // With the list shown the window stays for the user to read it; the handle is released.
    ProgressClose(handle, "Импорт закончен.", true);
    EXPECT_EQ(handle, 0u);
    ASSERT_TRUE(w->IsOpen());
    // The cancel button becomes a close button, and the bar is filled to 100%.
    EXPECT_EQ(w->bbCancel.Caption, "&Закрыть");
    EXPECT_EQ(w->pb.Percent(), 100);
    w->bbCancel.Click();   // now closes
    EXPECT_FALSE(w->IsOpen());
}

TEST_F(ProgressTest, CancelIsNoticedAtTheNextStep)
{
    ui::TWindowHandle handle = ProgressOpen(0, false, "Экспорт", 0, 3, 0, 0, false);
    TfmProgress* w = FindProgress(handle);
    ASSERT_TRUE(w);
    // Close returns false while work is in progress.
    EXPECT_FALSE(w->Close());   // closing is refused while in progress

    ui->Click("fmProgress.bbCancel");   // the user presses "Отмена" while the step runs
    // The cancel is reported by the next step returning true, which also removes the window and
    // zeroes the handle.
    EXPECT_TRUE(ProgressStep(handle, "", "шаг", 1, 3, 0, 0));
    EXPECT_EQ(handle, 0u);
    EXPECT_TRUE(ui->Modeless().empty());

    // Once the handle is zero, a step returns false and does nothing.
    EXPECT_FALSE(ProgressStep(handle, "", "после отмены", 2, 3, 0, 0));
    ProgressClose(handle, "x", false);   // nothing happens with a zero handle
}
