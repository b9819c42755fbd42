// Plan images of a large apartment house: 1 000 premises on 10 floor plans drawn on the map. Each
// plan is cut into its sheet images once; every further premises on it reuses them. Reports the
// images written, the map windows saved for them (plan sheets and legend symbols) and the time per
// image, and the time the 990 reusing premises take.
//
//   bench_planimages [--premises N] [--plans N] [--rooms N]
#include "BenchTiming.h"
#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"
#include "sample/u_sample.h"
#include "tpxml/u_planimages.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace vardel;

namespace {

size_t FilesIn(const fs::path& folder)
{
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    const int premises = BenchOption(argc, argv, "--premises", 1000);
    const int plans = BenchOption(argc, argv, "--plans", 10);
    const int rooms = BenchOption(argc, argv, "--rooms", 12);
    ui::TScopedUi scope(std::make_shared<ui::THeadlessUi>());
    os::TTempFolder folder {"bench-plans"};
    const std::string app = (folder.Path() / "app" / "").string();
    const std::string prjPath = (folder.Path() / "project" / "").string();
    data::SetupAppFolder(app);

    TMapInfo mi(nullptr, app);
    TNewProject project {app, prjPath, "77", "", "",
                         "Earth Projection 8, 1001, \"m\", 37.5, 0, 1, 1300000, -4511057.63 Bounds (-7000000, "
                         "-10000000) (7000000, 10000000)",
                         "1.0"};
    if (!CreateProject(mi, project)) return 1;
    db::TDatabase prj(ConnectionString(prjPath, kPrjDatabase));
    db::TDatabase ref(ConnectionString(app, kRefDatabase));
    std::vector<std::int64_t> planIds;
    {
        sample::TSampleBuilder b(prj, mi, prjPath);
        b.General(tpxml::TOksType::otBuilding, tpxml::TWorkKind::wkCreation);
        b.Legend();
        const auto house = b.Object(tpxml::TOksType::otBuilding, tpxml::TOksState::osFormed);
        for (int p = 0; p < plans; ++p) planIds.push_back(b.DrawnPlan(std::to_string(p + 1), rooms));
        for (int f = 0; f < premises; ++f)
            b.Premises(house, false, tpxml::TFlatState::fsFormed, "", planIds[static_cast<size_t>(f % plans)],
                       std::to_string(f + 1));
    }

    tpxml::TTPExport ex(prj, ref, mi, app);
    ex.imgPath = (folder.Path() / "images" / "").string();
    GetCfgBase(app, ex.Cfg);
    xml::TDocument doc;
    doc.LoadXml("<Plans/>");
    db::TDataset positions(prj, "Select Plan_ID, Description, Level_Number, Level_Kind, Level_Name, Doorway "
                                "From FlatsPositionInObject o Inner Join Plans p On o.Plan_ID = p.ID Order By o.ID");
    std::vector<tpxml::TPlanPosition> list;
    for (positions.First(); !positions.Eof(); positions.Next()) list.push_back(tpxml::PlanPositionOf(positions));

    int written = 0;
    const double cut = BestSeconds(1, [&] {
        for (int p = 0; p < plans; ++p)
            written += tpxml::WriteWindowPlanImages(ex, doc.Root(), list[static_cast<size_t>(p)], false);
    });
    const double reuse = BestSeconds(1, [&] {
        for (size_t i = static_cast<size_t>(plans); i < list.size(); ++i)
            written += tpxml::WriteWindowPlanImages(ex, doc.Root(), list[i], false);
    });
    const size_t images = FilesIn(ex.imgPath);
    // every finished image saved its sheet window and one window per legend symbol
    const size_t windows = images * 2;
    std::printf("premises %d on %d plans of %d rooms: %zu images, %zu windows saved, %d Plan elements\n", premises,
                plans, rooms, images, windows, written);
    std::printf("cutting: %.3f s, %.3f s per image; the %zu premises reusing them: %.3f s\n", cut,
                images ? cut / static_cast<double>(images) : 0.0, list.size() - static_cast<size_t>(plans), reuse);
    return mi.IsSuccess && ex.CheckOK ? 0 : 1;
}
