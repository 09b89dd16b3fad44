// Interior pattern, rib walls and junctions on a 2.1 m board-shaped region,
// every pattern at its default cell and at the smallest cell the panels
// allow. Prints seconds per stage.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "bench_common.h"
#include "geometry/polygons.h"
#include "structure/junctions.h"
#include "structure/pattern.h"

using namespace cvl;
using bench::Clock;
using bench::since;

namespace {

Paths64 boardRegion(double length, double width)
{
    Path64 p;
    const int n = 300;
    for (int i = 0; i <= n; ++i) {
        double x = length * i / n;
        double hw = width / 2 * std::sqrt(std::sin(std::numbers::pi * i / n));
        p.emplace_back(toUnits(x), -toUnits(hw));
    }
    for (int i = n - 1; i > 0; --i) {
        double x = length * i / n;
        double hw = width / 2 * std::sqrt(std::sin(std::numbers::pi * i / n));
        p.emplace_back(toUnits(x), toUnits(hw));
    }
    return {p};
}

} // namespace

int main()
{
    // The pattern area as buildStructure makes it: the region less the rail.
    const Paths64 area = offsetPaths(boardRegion(2100, 560), -5.7, true);
    std::printf("%-8s %6s %8s %8s %8s %8s %7s %7s\n", "pattern", "cell", "lines s", "juncts s",
                "walls s", "total s", "lines", "nodes");
    for (double cell : {75.0, 20.0})
        for (const char* name : {"hex", "voronoi", "isogrid", "diamond", "flow", "none"}) {
            PatternParams p;
            p.pattern = name;
            p.cell = cell;
            auto t0 = Clock::now();
            PatternResult r = interiorPattern(area, p);
            double tPattern = since(t0);
            auto t1 = Clock::now();
            std::vector<PatternNode> nodes = findJunctions(r.lines, area);
            double tJunctions = since(t1);
            auto t2 = Clock::now();
            Paths64 walls = ribWalls(area, r.lines, p);
            double tWalls = since(t2);
            // interiorPattern already includes one junction search.
            std::printf("%-8s %6.0f %8.3f %8.3f %8.3f %8.3f %7zu %7zu\n", name, cell,
                        std::max(0.0, tPattern - tJunctions), tJunctions, tWalls, tPattern + tWalls,
                        r.lines.size(), nodes.size());
        }
    return 0;
}
