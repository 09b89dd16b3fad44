/*
 * Tests joinAtSeams, which takes contours split along vertical lines at given x values and merges
 * the pieces that meet on those lines back into whole contours. Coordinates are in micrometres, so
 * a box 100000 units wide is 100 mm. The helpers build rectangles and their reversed copies as
 * holes. They also cut a region into strips at the seams with rectClip, and measure by area how
 * far two sets of paths differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/polygons.h"
#include "geometry/seam_join.h"

using namespace cvl;

namespace {

Path64 box(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    using C = ClipperLib::cInt;
    return {{C(x0), C(y0)}, {C(x1), C(y0)}, {C(x1), C(y1)}, {C(x0), C(y1)}};
}

Path64 reversed(Path64 p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

// The region cut exactly at the seams, strip by strip, as the wall strips are.
Paths64 cutAt(const Paths64& region, const std::vector<int64_t>& seams)
{
    // Sentinels at plus and minus 1000000 close the outer strips, so seams {45000} give one strip
    // from -1000000 to 45000 and one from 45000 to 1000000.
    std::vector<int64_t> xs{-1000000};
    xs.insert(xs.end(), seams.begin(), seams.end());
    xs.push_back(1000000);
    Paths64 out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const Paths64 strip = rectClip(region, xs[i], -1000000, xs[i + 1], 1000000);
        out.insert(out.end(), strip.begin(), strip.end());
    }
    return out;
}

// Area of the symmetric difference in square millimetres, which is near zero only when both sets
// cover the same ground.
double xorMm2(const Paths64& a, const Paths64& b)
{
    return pathsAreaMm2(subtractPaths(a, b)) + pathsAreaMm2(subtractPaths(b, a));
}

TEST(JoinAtSeams, CutRegionsComeBackWhole)
{
    struct Case {
        const char* name;
        Paths64 region;
        std::vector<int64_t> seams;
        size_t contours;
    };
    const Case cases[] = {
        {"a hole across two seams", {box(0, 0, 100000, 100000), reversed(box(30000, 30000, 70000, 70000))},
         {40000, 60000}, 2},
        {"a slanted triangle, its edges cut at rounded points",
         {{{0, 0}, {99991, 3}, {7, 77773}}}, {33333, 50001, 66667}, 1},
        {"a ring cut by one seam into two U shapes",
         {box(0, 0, 90000, 90000), reversed(box(10000, 10000, 80000, 80000))}, {45000}, 2},
        {"holes touching at a point on the seam stay apart",
         {box(0, 0, 100000, 100000), reversed(box(20000, 20000, 50000, 50000)),
          reversed(box(50000, 50000, 80000, 80000))},
         {50000}, 3},
        {"a contour meeting no seam", {box(0, 0, 10000, 10000), box(20000, 0, 30000, 10000)}, {15000}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Paths64 joined = joinAtSeams(cutAt(c.region, c.seams), c.seams);
        EXPECT_NEAR(pathsAreaMm2(joined), pathsAreaMm2(c.region), 1e-9);
        EXPECT_LT(xorMm2(joined, c.region), 1e-9);
        EXPECT_EQ(joined.size(), c.contours);
        // The cut points on the seams are gone again.
        size_t points = 0, original = 0;
        for (const Path64& p : joined) points += p.size();
        for (const Path64& p : c.region) original += p.size();
        // Equal counts show that every point cutting added on a seam was removed and that no
        // original corner was lost.
        EXPECT_EQ(points, original);
    }
}

TEST(JoinAtSeams, ContoursAwayFromTheSeamsComeBackUnchanged)
{
    const Paths64 apart{box(0, 0, 10000, 10000), {{20000, 0}, {30000, 5000}, {20000, 10000}}};
    const Paths64 across{box(40000, 0, 50000, 10000), box(50000, 0, 60000, 10000)};
    Paths64 all = apart;
    all.insert(all.end(), across.begin(), across.end());
    const Paths64 joined = joinAtSeams(all, {50000});
    ASSERT_EQ(joined.size(), 3u);
    // Contours touching no seam keep their points and their order.
    EXPECT_EQ(joined[0], apart[0]);
    EXPECT_EQ(joined[1], apart[1]);
    EXPECT_EQ(joined[2].size(), 4u);
    // The two 10 mm boxes merge into one 20 by 10 mm rectangle of 2e8 square micrometres, and the
    // corners on the seam are dropped.
    EXPECT_NEAR(pathArea(joined[2]), 20000.0 * 10000.0, 0);
}

// Neighbouring strips may round an edge they share a micrometre apart: the
// contour stays one piece, its points on the seam dropped, so that it moves
// by less than a micrometre along its 100 mm edges.
TEST(JoinAtSeams, StripsThatDisagreeByAMicrometreStillJoin)
{
    const Paths64 left{box(0, 0, 50000, 10000)};
    const Paths64 right{box(50000, 1, 100000, 10001)};
    Paths64 all = left;
    all.insert(all.end(), right.begin(), right.end());
    const Paths64 joined = joinAtSeams(all, {50000});
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].size(), 4u);
    EXPECT_NEAR(pathsAreaMm2(joined), 1000, 0.1);
    // The bound allows two 100 mm edges each shifted by up to 1 micrometre, 0.2 square millimetres
    // in all.
    EXPECT_LT(xorMm2(joined, uniteAll(all)), 2 * 100 * 0.001);
}

} // namespace
