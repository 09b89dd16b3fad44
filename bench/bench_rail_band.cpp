// Time of the rail band on a generated board outline and on the real boards.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../tests/geometry/stl_outline.h"
#include "bench_common.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "geometry/rail_band.h"

using namespace cvl;

namespace {

// The loop is symmetric about the x axis, 1800 mm long, with half-width 250·sqrt(1 − t²) where t =
// (x/1800 − 0.45)/0.55. At x = 810 mm, t = 0 and the board is 500 mm wide. At x = 1800 mm, t = 1
// and the width closes to the nose point. At x = 0, t ≈ −0.82 and the half-width is about 144 mm,
// a square tail. The max(0, …) keeps rounding near t = ±1 out of sqrt.
Paths64 generatedOutline()
{
    Path64 loop;
    const int n = 400;
    for (int k = 0; k <= n; ++k) {     // lower side, tail to nose
        double x = 1800.0 * k / n, t = (x / 1800.0 - 0.45) / 0.55;
        loop.push_back(Point64(toUnits(x), toUnits(-250.0 * std::sqrt(std::max(0.0, 1.0 - t * t)))));
    }
    // This side starts at n − 1 so the nose point is not added twice. The loop is not closed by
    // repeating its first point.
    for (int k = n - 1; k >= 0; --k) {  // upper side back to the tail
        double x = 1800.0 * k / n, t = (x / 1800.0 - 0.45) / 0.55;
        loop.push_back(Point64(toUnits(x), toUnits(250.0 * std::sqrt(std::max(0.0, 1.0 - t * t)))));
    }
    return {loop};
}

// The height functions are flat at z = 0 and z = 10, so the band is a 10 mm slab. The reported
// time is the best of three runs, and the triangles and bad edges come from the last mesh.
void run(const std::string& name, const Paths64& outline, double width)
{
    auto flat = [](double z) { return HeightFn([z](double, double) { return z; }); };
    Mesh m;
    const double best = bench::best(3, [&] { m = meshRailBand(outline, width, flat(0), flat(10)); });
    std::printf("%-24s width %5.1f  %8.3f s  %8zu triangles  bad edges %llu\n", name.c_str(), width, best,
                m.triangles.size(), (unsigned long long)countBadEdges(m));
}

} // namespace

int main()
{
    Paths64 board = generatedOutline();
    run("generated 1800x500", board, 30);
    run("generated 1800x500", board, 6);
    std::filesystem::path dir = std::filesystem::path(CVL_TESTDATA) / "stl";
    // Real boards are timed only when the test data folder is there. Each .stl outline runs at the
    // same two widths as the generated one.
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".stl") {
                Paths64 outline = fixtures::stlOutline(e.path().string());
                run(e.path().filename().string(), outline, 30);
                run(e.path().filename().string(), outline, 6);
            }
    return 0;
}
