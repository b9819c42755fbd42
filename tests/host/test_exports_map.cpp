/*
 * Calls the map exports, linked in directly, on a real map engine whose headless UI records
 * message boxes. The calls are also made on TFakeMapInfo, which records the texts sent to it. The
 * first test needs all eight tables before it can open a window, then styles the window and a
 * missing one. The second test checks that an unknown window kind is refused before anything is
 * sent.
 */
#include "host/vardel_exports.h"

#include "platform/mapengine/Engine.h"
#include "platform/os/Encoding.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"

#include "FakeMapInfo.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

std::string Ansi(const std::string& text) { return os::ToAnsi(text); }

TEST(TMapExports, TableAndWindowOverTheHostApplication)
{
    auto ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope {ui};
    os::TTempFolder folder {"mapexports"};
    mapengine::TMapEngine engine;
    const std::string dir = folder.Path().string() + "/";
    for (const char* table : {"ОКС", "ОКС_части", "ОКС_точки", "ОКС_части_точки", "ГКН_Кварталы", "ГКН_Границы",
                              "ГКН_Зоны", "ОКС_листы"})
        CreateTab(&engine, "", Ansi(dir).c_str(), Ansi(table).c_str(),
                  "CoordSys Nonearth Units \"m\" Bounds (0, 0) (1000, 1000)", "1.0");
    EXPECT_EQ(engine.Eval("NumTables()"), "8");
    const int32_t id = CreateTPWindow(&engine, 0, "", 1, 0);
    ASSERT_GT(id, 0) << (ui->Messages.empty() ? "" : ui->Messages[0].Text);
    // A second request for the same kind returns the open window's id instead of opening another.
    EXPECT_EQ(CreateTPWindow(&engine, 0, "", 1, 0), id);
    SetOksWindowStyle(&engine, "", id);
    EXPECT_TRUE(ui->Messages.empty()) << ui->Messages[0].Text;

    // id + 1 names no window. Styling it must give exactly one message, which quotes the failing
    // Shade Window command.
    SetOksWindowStyle(&engine, "", id + 1);
    ASSERT_EQ(ui->Messages.size(), 1u) << "a window that does not exist is reported once";
    EXPECT_NE(ui->Messages[0].Text.find("Shade Window"), std::string::npos) << ui->Messages[0].Text;
}

TEST(TMapExports, UnknownWindowKindSendsNothing)
{
    TFakeMapInfo fake;
    // Kind 5 returns 0, and the fake receives no command text at all.
    EXPECT_EQ(CreateTPWindow(&fake, 0, "", 5, 0), 0);
    EXPECT_TRUE(fake.Texts().empty());
}

} // namespace
} // namespace vardel::test
