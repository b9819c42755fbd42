// Times the map engine against GDAL's own reading of the same tables (ogrinfo -al -q):
//  1. open the 100 000-point table, select by a column, fetch every row and read CentroidX;
//  2. a 10 000 x 10 000 point-in-region Within selection.
// Each figure is the best of several runs; the ratios are to the best ogrinfo read.
#include "BenchTiming.h"
#include "platform/mapengine/Engine.h"
#include "platform/os/Error.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using vardel::mapengine::TMapEngine;

namespace {

// Runs ogrinfo read-only over every layer of the table with its output discarded, passing a run
// count of 3. A non-zero exit status throws TError, so a missing or unreadable table stops the
// bench rather than giving a near-zero baseline.
double OgrinfoSeconds(const std::filesystem::path& table)
{
    const std::string command = "ogrinfo -ro -al -q '" + table.string() + "' > /dev/null";
    return BestSeconds(3, [&] {
        if (std::system(command.c_str()) != 0) throw vardel::TError("ogrinfo завершился с ошибкой: " + command);
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Использование: bench_mapengine ПАПКА (таблицы от bench_make_tables)\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        const double ogrPoints = OgrinfoSeconds(folder / "pts100k.tab");
        long rows = 0;
        double sum = 0;
        // Each run builds a new engine and reopens the table, so the timed work covers opening,
        // selecting, fetching and reading centroids together.
        const double scan = BestSeconds(3, [&] {
            TMapEngine mi;
            mi.SetBaseFolder(folder);
            mi.Do("Open Table \"pts100k.tab\"");
            mi.Do("Set CoordSys Table pts100k");
            mi.Do("Select * From pts100k Where Kind > 0 Into q NoSelect");
            // Both totals are reset inside the lambda, so after the repeated runs they hold the
            // figures of the last run only.
            rows = 0;
            sum = 0;
            // The loop goes on only while EOT(q) evaluates to exactly "F". Any other string,
            // including an unexpected one, ends it.
            for (mi.Do("Fetch First From q"); mi.Eval("EOT(q)") == "F"; mi.Do("Fetch Next From q")) {
                sum += std::atof(mi.Eval("CentroidX(q.obj)").c_str());
                ++rows;
            }
        });
        std::printf("ogrinfo -al -q pts100k:                 %.3f s\n", ogrPoints);
        std::printf("open + select + fetch + CentroidX:      %.3f s  (%ld rows)  ratio %.2f\n", scan, rows,
                    scan / ogrPoints);

        const double ogrRegions = OgrinfoSeconds(folder / "regions10k.tab");
        const double ogrPts10k = OgrinfoSeconds(folder / "pts10k.tab");
        // One engine with both tables already open serves every Within run, so opening the tables
        // is outside the timed part. Each run selects into w again.
        TMapEngine mi;
        mi.SetBaseFolder(folder);
        mi.Do("Open Table \"pts10k.tab\"");
        mi.Do("Open Table \"regions10k.tab\"");
        std::string found;
        const double within = BestSeconds(3, [&] {
            mi.Do("Select * From pts10k, regions10k Where pts10k.obj Within regions10k.obj Into w NoSelect");
            // The evaluated text is kept as it is and printed as the pair count.
            found = mi.Eval("TableInfo(w, 8)");
        });
        // The baseline for the Within selection is the sum of the two ogrinfo reads.
        std::printf("ogrinfo -al -q pts10k + regions10k:     %.3f s\n", ogrPts10k + ogrRegions);
        std::printf("10 000 x 10 000 Within selection:       %.3f s  (%s pairs)  ratio %.2f\n", within, found.c_str(),
                    within / (ogrPts10k + ogrRegions));
    } catch (const vardel::TError& e) {
        std::fprintf(stderr, "bench_mapengine: %s\n", e.what());
        return 1;
    }
    return 0;
}
