// The project's map on the screen of the desktop program: a house of 1 000 premises, each with its part
// contour and corner points on the map (1 000 regions, 4 000 labelled points), its main window drawn into
// the map view at 1920×1080 and painted, against the engine's own Save Window of the same pixel size
// (PNG). Rounds alternate; the figures are medians, the ratio is of the medians of one run.
//
//   bench_mapview [--premises N] [--rounds N] [--picture FILE]   (FILE: the view's last picture, PNG)
#include "BenchTiming.h"
#include "common/u_config.h"
#include "data/AppFolder.h"
#include "desktop/MapView.h"
#include "host/ProjectMap.h"
#include "mapinfo/f_create.h"
#include "mapinfo/u_projectwindows.h"
#include "platform/db/Database.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "sample/u_sample.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vardel;

namespace {

// A project whose house holds `premises` premises on 10 floor plans and as many part contours on the map.
void MakeProject(const std::string& app, const std::string& prjPath, int premises)
{
    TMapInfo mi(nullptr, app);
    TNewProject project {app, prjPath, "77", "", "",
                         "Earth Projection 8, 1001, \"m\", 37.5, 0, 1, 1300000, -4511057.63 Bounds (-7000000, "
                         "-10000000) (7000000, 10000000)",
                         "1.0"};
    if (!CreateProject(mi, project)) std::exit(1);
    db::TDatabase prj(ConnectionString(prjPath, kPrjDatabase));
    sample::TSampleBuilder b(prj, mi, prjPath);
    b.General(tpxml::TOksType::otBuilding, tpxml::TWorkKind::wkCreation);
    const double side = 4 * std::ceil(std::sqrt(premises));
    const auto house = b.Object(tpxml::TOksType::otBuilding, tpxml::TOksState::osFormed, "", "", 12000, 8000, side);
    std::vector<std::int64_t> plans;
    for (int p = 0; p < 10; ++p) plans.push_back(b.DrawnPlan(std::to_string(p + 1), 12));
    const int perRow = static_cast<int>(std::ceil(std::sqrt(premises)));
    for (int f = 0; f < premises; ++f) {
        b.Premises(house, false, tpxml::TFlatState::fsFormed, "", plans[static_cast<size_t>(f % 10)],
                   std::to_string(f + 1));
        b.Contour(house, "ЧЗД", "Образуемый", 12000 + 4 * (f % perRow) + 0.5, 8000 + 4 * (f / perRow) + 0.5, 3, 3, true);
    }
    b.Save();
}

} // namespace

int main(int argc, char** argv)
{
    const int premises = BenchOption(argc, argv, "--premises", 1000);
    const int rounds = BenchOption(argc, argv, "--rounds", 7);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ui::TScopedUi scope(std::make_shared<ui::THeadlessUi>());
    os::TTempFolder folder {"bench-mapview"};
    const std::string app = (folder.Path() / "app" / "").string();
    const std::string prjPath = (folder.Path() / "project" / "").string();
    data::SetupAppFolder(app);
    MakeProject(app, prjPath, premises);

    host::TProjectMap project(app, prjPath, os::TLockMode::lmShared);
    auto& engine = static_cast<mapengine::TMapEngine&>(*project.App);
    const int id = CreateTPWindow(*project.MI, 0);
    if (id == 0) return 1;
    desktop::TMapView view;
    view.resize(1920, 1080);
    view.show();
    view.ShowWindow(&engine, id);
    view.ZoomWhole();
    const double dpi = view.logicalDpiX();
    const std::string saved = (folder.Path() / "window.png").string();
    const std::string save = "Save Window " + std::to_string(id) + " As \"" + saved + "\" Type \"PNG\" Width " +
                             std::to_string(1920 / dpi) + " Units \"in\" Height " + std::to_string(1080 / dpi) +
                             " Units \"in\" Resolution " + std::to_string(dpi);

    std::vector<double> redraws, saves;
    for (int round = 0; round < rounds; ++round) {
        redraws.push_back(RunSeconds([&] {
            view.Redraw();
            view.repaint();   // painted on the widget, as the screen gets it
        }));
        saves.push_back(RunSeconds([&] { engine.Do(save); }));
    }
    const double redraw = Median(redraws), saving = Median(saves);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--picture") == 0) view.Picture().save(argv[i + 1], "PNG");
    std::printf("premises %d (part contours %d): map view redraw at 1920x1080 %.1f ms, Save Window %.1f ms, "
                "ratio %.2f (%d rounds)\n",
                premises, premises, redraw * 1e3, saving * 1e3, redraw / saving, rounds);
    return view.Problem().empty() ? 0 : 1;
}
