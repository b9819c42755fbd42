// Writes the benchmark tables into a folder: pts100k (100 000 points with an ID, a Kind of 1..10
// and a name), pts10k (10 000 points) and regions10k (a 100 x 100 grid of square regions
// covering the same extent), all in one plane system.
#include "platform/mapengine/Engine.h"
#include "platform/os/Error.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

using vardel::mapengine::TMapEngine;

namespace {

// The plane system all three tables share, 0 to 100000 m on both axes, so the 100 x 100 grid of
// 1000 m cells built in main covers it exactly.
const char* const kSystem = "CoordSys Nonearth Units \"m\" Bounds (0, 0) (100000, 100000)";

// Creates the table and its map, adds one random point per row, then commits. It needs the Object
// variable p that main declares, and main's Set of the same system, before it is called.
void MakePoints(TMapEngine& mi, const std::string& name, int count, unsigned seed)
{
    mi.Do("Create Table " + name + " (ID Integer, Kind Integer, Name Char(20)) File \"" + name + ".tab\"");
    mi.Do("Create Map For " + name + " " + kSystem);
    // A fixed seed per table, so with the same standard library a run repeats its points; the
    // range keeps each point at least 0.5 m inside the bounds.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(0.5, 99999.5);
    for (int i = 1; i <= count; ++i) {
        const std::string x = std::to_string(coordinate(random)), y = std::to_string(coordinate(random));
        mi.Do("Create Point Into Variable p (" + x + ", " + y + ")");
        // Kind is i % 10 + 1: i = 9 gives 10 and i = 10 gives 1, so the values 1..10 each take a
        // tenth of the rows.
        mi.Do("Insert Into " + name + " (ID, Kind, Name, obj) Values (" + std::to_string(i) + ", " +
              std::to_string(i % 10 + 1) + ", \"точка " + std::to_string(i) + "\", p)");
    }
    mi.Do("Commit Table " + name);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Использование: bench_make_tables ПАПКА\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        TMapEngine mi;
        mi.SetBaseFolder(argv[1]);
        mi.Do(std::string("Set ") + kSystem);
        mi.Do("Dim p As Object");
        // Every table is checked before any is made, so an existing table stops the run before
        // anything is written.
        for (const char* name : {"pts100k", "pts10k", "regions10k"})
            if (std::filesystem::exists(std::filesystem::path(argv[1]) / (std::string(name) + ".tab")))
                throw vardel::TError(std::string("Таблица ") + name + " уже есть в папке " + argv[1]);
        MakePoints(mi, "pts100k", 100000, 1);
        MakePoints(mi, "pts10k", 10000, 2);
        mi.Do("Create Table regions10k (Cell Char(10)) File \"regions10k.tab\"");
        mi.Do(std::string("Create Map For regions10k ") + kSystem);
        for (int row = 0; row < 100; ++row)
            for (int column = 0; column < 100; ++column) {
                // The cell's lower-left corner: row 3, column 7 gives x 7000, y 3000, and the
                // square runs to (8000, 4000).
                const double x = column * 1000.0, y = row * 1000.0;
                mi.Do("Create Region Into Variable p 4 (" + std::to_string(x) + ", " + std::to_string(y) + ") (" +
                      std::to_string(x + 1000) + ", " + std::to_string(y) + ") (" + std::to_string(x + 1000) + ", " +
                      std::to_string(y + 1000) + ") (" + std::to_string(x) + ", " + std::to_string(y + 1000) + ")");
                // Cell holds "row-column", for example "3-7".
                mi.Do("Insert Into regions10k (Cell, obj) Values (\"" + std::to_string(row) + "-" +
                      std::to_string(column) + "\", p)");
            }
        mi.Do("Commit Table regions10k");
    } catch (const vardel::TError& e) {
        std::fprintf(stderr, "bench_make_tables: %s\n", e.what());
        return 1;
    }
    return 0;
}
