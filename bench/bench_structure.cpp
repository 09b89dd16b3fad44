// Time of buildStructure on a real board: every pattern at its default cell
// and at the smallest cell the panels allow, both wall styles.
//   bench_structure [board.stl] [repeats] [pattern] [cell] [style] [strip mm] [threads]
// Pattern, cell and style narrow the table ("all" or 0 keeps every value);
// strip width cuts the wall work, threads bound the whole structure step
// (0: the defaults).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/polygons.h"
#include "import/board_import.h"
#include "structure/build_structure.h"
#include "structure/build_structure_internal.h"

using namespace cvl;

namespace {

double seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 && argv[1][0] ? argv[1] : std::string(CVL_TESTDATA) + "/stl/MyShortboard.stl";
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const std::string onlyPattern = argc > 3 ? argv[3] : "all";
    const double onlyCell = argc > 4 ? std::strtod(argv[4], nullptr) : 0;
    const std::string onlyStyle = argc > 5 ? argv[5] : "all";
    WallTiling tiling;
    if (argc > 6 && std::strtod(argv[6], nullptr) > 0) tiling.stripWidth = std::strtod(argv[6], nullptr);
    const unsigned threads = argc > 7 ? unsigned(std::max(0, std::atoi(argv[7]))) : 0;
    std::printf("wall strips %.0f mm, threads %u\n", tiling.stripWidth, threads);
    if (!std::filesystem::exists(path)) {
        std::printf("board not found: %s\n", path.c_str());
        return 0;
    }
    LoadOptions load;
    load.units = "mm";
    const Board board = loadBoard(path, load);
    std::printf("%s: %.0f x %.0f mm, %zu triangles\n", path.c_str(), board.length, board.width,
                board.triangles.size());

    const char* patterns[] = {"hex", "voronoi", "isogrid", "diamond", "flow", "none"};
    const char* styles[] = {"ibeam", "solid"};
    // A cell given on the command line is measured even when not in the table.
    const std::vector<double> cells = onlyCell > 0 ? std::vector<double>{onlyCell} : std::vector<double>{75, 20};
    std::printf("%-8s %-6s %5s %9s %8s %8s %7s\n", "pattern", "style", "cell", "best s", "lines", "nodes",
                "cm2");
    for (double cell : cells)
        for (const char* style : styles)
            for (const char* pattern : patterns) {
                if ((onlyPattern != "all" && onlyPattern != pattern) || (onlyStyle != "all" && onlyStyle != style))
                    continue;
                StructureParams p;
                p.patternParams.pattern = pattern;
                p.patternParams.cell = cell;
                p.style = style;
                double best = 1e300;
                Structure s;
                for (int r = 0; r < repeats; ++r) {
                    auto t0 = std::chrono::steady_clock::now();
                    s = buildStructure(board, p, tiling, threads);
                    best = std::min(best, seconds(t0));
                }
                std::printf("%-8s %-6s %5.0f %9.3f %8zu %8zu %7.0f\n", pattern, style, cell, best,
                            s.lines.size(), s.nodes.size(), pathsAreaMm2(s.finalRegion) / 100);
                std::fflush(stdout);
            }
    return 0;
}
