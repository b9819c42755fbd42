// Pictures of the windows a script drives (--screenshot), and the choice of how windows are shown.
#include "HostRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vardel::test {
namespace {

// The width and height a PNG file's header gives.
std::pair<int, int> PngSize(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const auto number = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return {number(16), number(20)};
}

class VardelScreens : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }

    void SetUp() override
    {
        ASSERT_EQ(Vardel(Folder, "setup-app '" + App.string() + "'").Status, 0);
        const auto run = Vardel(Folder, "sample-project --kind building --app '" + App.string() + "' --folder '" +
                                            Project.string() + "'");
        ASSERT_EQ(run.Status, 0) << run.Err;
    }

    os::TTempFolder Folder;
    std::filesystem::path App = Folder.Path() / "app";
    std::filesystem::path Project = Folder.Path() / "Проект";
};

// Every window the script opens is saved as the script leaves it: the first under the given name, the
// next ones numbered; the database is changed as without pictures.
TEST_F(VardelScreens, EveryWindowOfAScriptIsSavedAsAPicture)
{
    const auto shots = Folder.Path() / "снимки";
    const auto run = Vardel(Folder, "object --app '" + App.string() + "' --project '" + Project.string() +
                                        "' --object 1 --screenshot '" + (shots / "объект.png").string() +
                                        "' --click sbPage9 --click sbPartAdd --set edNumber=2 --set edParameterValue=7"
                                        " --set mmEncumbrance=Аренда --click bbOK --click bbClose");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(PngSize(shots / "объект.png"), std::make_pair(1030, 640));
    EXPECT_EQ(PngSize(shots / "объект-2.png").first, 472);
    EXPECT_FALSE(std::filesystem::exists(shots / "объект-3.png"));
    EXPECT_NE(ReadText(Project / "Тех_план.mdb").find("Аренда"), std::string::npos);
}

// The windows of a plan's data entry, as they open over the sample building, are laid out cleanly:
// nothing outside its parent or on another control, every caption within its control.
TEST_F(VardelScreens, DataEntryWindowsAreLaidOutCleanly)
{
    const std::string project = "--app '" + App.string() + "' --project '" + Project.string() + "' ";
    const std::string shot = "--screenshot '" + (Folder.Path() / "снимки" / "окно.png").string() + "' ";
    const char* scripts[] = {
        "info --click sbClientAdd --click bbCancel --click sbDocAdd --click bbDocument --click bbCancel "
        "--click bbCancel --click sbCSSpr --click bbClose --click bbClose",
        "object --object 1 --click sbPage9 --click sbPartAdd --click bbCancel --click sbPage10 --set grFlats=3 "
        "--click sbFlatEdit --click bbClose --click bbClose",
        "plans --click bbClose",
    };
    for (const char* script : scripts) {
        const std::string command = script;
        const std::string name = command.substr(0, command.find(' '));
        const auto run = Vardel(Folder, name + " " + project + shot + command.substr(command.find(' ') + 1));
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err.find("Раскладка: "), std::string::npos) << run.Err;
    }
}

TEST_F(VardelScreens, HowWindowsAreShownIsCheckedBeforeAnythingRuns)
{
    const std::string project = "--app '" + App.string() + "' --project '" + Project.string() + "' --object 1 ";
    auto run = Vardel(Folder, "object " + project + "--ui qt --click bbClose");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("--ui qt не сочетается со сценарием и снимками: они выполняются без экрана"),
              std::string::npos)
        << run.Err;
    run = Vardel(Folder, "object " + project + "--ui tk");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("--ui: headless или qt, а не \"tk\""), std::string::npos) << run.Err;
}

} // namespace
} // namespace vardel::test
