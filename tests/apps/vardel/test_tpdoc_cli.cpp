// The printed technical plan of every sample kind, as a user gets it from the command line: the document,
// its DOCX and PDF, read back with independent readers and held against the XML package of the same project.
#include "HostRun.h"
#include "TestSupport.h"

#include "platform/os/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <set>

using namespace vardel;
namespace fs = std::filesystem;
using test::Vardel;

namespace {

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Every X and Y of the package's characteristic points.
std::set<std::string> PackageOrdinates(const fs::path& xml)
{
    const std::string text = test::ReadText(xml);
    std::set<std::string> values;
    const std::regex ordinate(R"re(<Ordinate[^>]*\bX="([^"]+)"[^>]*\bY="([^"]+)")re");
    for (std::sregex_iterator at(text.begin(), text.end(), ordinate), end; at != end; ++at) {
        values.insert((*at)[1]);
        values.insert((*at)[2]);
    }
    return values;
}

std::set<std::string> PackageSheets(const fs::path& xml)
{
    const std::string text = test::ReadText(xml);
    std::set<std::string> names;
    // the sheets of the floor plans drawn in the project and the scanned plans
    const std::regex plan(R"re(<Plan Name="([^"]+)")re");
    for (std::sregex_iterator at(text.begin(), text.end(), plan), end; at != end; ++at) names.insert((*at)[1]);
    return names;
}

// The pictures of the PDF as pdfimages lists them: page and pixel width of each.
std::vector<std::pair<int, int>> PdfPictures(const fs::path& pdf, const fs::path& folder)
{
    std::vector<std::pair<int, int>> pictures;
    std::istringstream lines(test::CommandOutput({"pdfimages", "-list", pdf.string()}, folder));
    std::string line;
    while (std::getline(lines, line)) {
        int page = 0, number = 0, width = 0;
        char kind[16] = {};
        if (std::sscanf(line.c_str(), "%d %d %15s %d", &page, &number, kind, &width) == 4 && std::string(kind) == "image")
            pictures.push_back({page, width});
    }
    return pictures;
}

TEST(TPDocCli, EverySampleKindPrintsItsPlanTrueToThePackage)
{
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
    os::TTempFolder folder;
    const fs::path app = folder.Path() / "app";
    ASSERT_EQ(Vardel(folder, "setup-app " + Quoted(app)).Status, 0);
    fs::create_directory_symlink(test::SharedDir() / "schemas" / "TP_v07", app / "Схемы" / "TP_v07");
    const struct {
        const char* Kind;
        const char* Object;   // what the title says the plan is of
        bool Contours;        // premises have none of their own
    } kinds[] = {{"building", "Здания", true}, {"flats", "Помещения", false}, {"construction", "Сооружения", true},
                 {"complex", "Единого недвижимого комплекса", true}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Kind);
        const fs::path project = folder.Path() / k.Kind;
        auto run = Vardel(folder, "sample-project --app " + Quoted(app) + " --folder " + Quoted(project) + " --kind " + k.Kind);
        ASSERT_EQ(run.Status, 0) << run.Err;
        run = Vardel(folder, "tp-xml --app " + Quoted(app) + " --project " + Quoted(project));
        const fs::path package = run.Out.substr(0, run.Out.find('\n'));
        const fs::path packageXml = package / (package.filename().string() + ".xml");
        ASSERT_TRUE(fs::exists(packageXml)) << run.Err;

        run = Vardel(folder, "tp-doc --pdf --app " + Quoted(app) + " --project " + Quoted(project));
        ASSERT_EQ(run.Status, 0) << run.Err;
        const fs::path xml = project / "_Технический план.xml", docx = project / "_Технический план.docx",
                       pdf = project / "_Технический план.pdf";
        EXPECT_EQ(run.Out, xml.string() + "\n" + docx.string() + "\n" + pdf.string() + "\n");
        EXPECT_EQ(test::ReadText(docx).substr(0, 2), "PK");

        const std::string text = test::CommandOutput({"pdftotext", pdf.string(), "-"}, folder.Path());
        for (const char* shown : {"ТЕХНИЧЕСКИЙ ПЛАН", "Соколова Мария Андреевна", "Северный квартал", k.Object})
            EXPECT_NE(text.find(shown), std::string::npos) << "not in the document: " << shown;
        std::smatch left;
        EXPECT_FALSE(std::regex_search(text, left, std::regex("%[a-z_]+"))) << left.str();

        // the point tables: each ordinate of the package (a cell may wrap a number onto two lines)
        const std::string flat = std::regex_replace(text, std::regex("\\s+"), "");
        const auto ordinates = PackageOrdinates(packageXml);
        EXPECT_EQ(ordinates.empty(), !k.Contours);
        for (const std::string& value : ordinates)
            EXPECT_NE(flat.find(value), std::string::npos) << "ordinate not in the document: " << value;

        // the graphic section: a picture for each picture of the package's plans, on a page of its paper
        const auto plans = PackageSheets(packageXml);
        size_t sheets = 0;
        for (const auto& [page, width] : PdfPictures(pdf, folder.Path())) {
            if (width < 200) continue;   // the legend's signs
            ++sheets;
            const std::string info = test::CommandOutput(
                {"pdfinfo", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string()}, folder.Path());
            // the sample's sheets fit A4; its scanned A4 plan needs A3 to keep its margins
            EXPECT_TRUE(info.find("(A4)") != std::string::npos || info.find("(A3)") != std::string::npos) << info;
        }
        EXPECT_EQ(sheets, plans.size());
    }
}

TEST(TPDocCli, UnknownOrMissingSectionsAreRefusedBeforeAnythingIsWritten)
{
    os::TTempFolder folder;
    const fs::path app = folder.Path() / "app", project = folder.Path() / "стройка";
    ASSERT_EQ(Vardel(folder, "setup-app " + Quoted(app)).Status, 0);
    ASSERT_EQ(Vardel(folder, "sample-project --app " + Quoted(app) + " --folder " + Quoted(project) +
                                 " --kind construction").Status, 0);
    const std::string common = "tp-doc --app " + Quoted(app) + " --project " + Quoted(project);
    auto run = Vardel(folder, common + " --sections title,обложка");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("--sections: неизвестный раздел \"обложка\""), std::string::npos) << run.Err;
    run = Vardel(folder, common + " --sections flats");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("Раздел \"Характеристики помещений машино-мест в здании сооружении\" нельзя создать: в "
                           "проекте нет его данных или окна чертежа."),
              std::string::npos)
        << run.Err;
    EXPECT_FALSE(fs::exists(project / "_Технический план.xml"));

    run = Vardel(folder, common + " --sections title,resume");
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string document = test::ReadText(project / "_Технический план.xml");
    EXPECT_NE(document.find("Заключение кадастрового инженера"), std::string::npos);
    EXPECT_EQ(document.find("Исходные данные"), std::string::npos);
}

TEST(TPDocCli, TheDeclarationAndTheSurveyActAreWrittenBesideTheProject)
{
    os::TTempFolder folder;
    const fs::path app = folder.Path() / "app", project = folder.Path() / "дом";
    ASSERT_EQ(Vardel(folder, "setup-app " + Quoted(app)).Status, 0);
    ASSERT_EQ(Vardel(folder, "sample-project --app " + Quoted(app) + " --folder " + Quoted(project)).Status, 0);
    const struct {
        const char* Command;
        const char* Target;
        const char* Shown;   // a value of the project the document must carry
    } documents[] = {{"declaration-doc", "_Декларация.xml", "Многоквартирный дом"},
                     {"act-doc", "_Акт обследования.xml", "Соколова Мария Андреевна"}};
    for (const auto& d : documents) {
        SCOPED_TRACE(d.Command);
        const auto run = Vardel(folder, std::string(d.Command) + " --app " + Quoted(app) + " --project " + Quoted(project));
        ASSERT_EQ(run.Status, 0) << run.Err;
        const fs::path xml = project / d.Target, docx = fs::path(xml).replace_extension(".docx");
        EXPECT_EQ(run.Out, xml.string() + "\n" + docx.string() + "\n");
        const std::string text = test::ReadText(xml);
        EXPECT_NE(text.find(d.Shown), std::string::npos);
        EXPECT_FALSE(std::regex_search(text, std::regex(">%[a-z_0-9]+<")));
    }
}

} // namespace
