#include <gtest/gtest.h>

#include <cmath>

#include "geometry/polygons.h"
#include "support/region_test.h"
#include "structure/rail_layout.h"
#include "structure/rail_layout_internal.h"

namespace cvl {
namespace {

using test::inside;

StructureParams rail(const char* mode, double width, double wall, double tie)
{
    StructureParams p;
    p.rail_mode = mode;
    p.rail_width = width;
    p.rail_wall = wall;
    p.rail_tie = tie;
    return p;
}

// 1000 x 400 mm, counter-clockwise.
const Paths64 kRegion = rectPath(0, -200, 1000, 200);

TEST(RingSamples, CountsSpacingAndNormals)
{
    // Square of side 750: perimeter 3000.
    const Paths64 square = rectPath(0, 0, 750, 750);
    auto s = ringSamples(square, 40);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].size(), 75u);
    EXPECT_EQ(ringSamples(square, 20)[0].size(), 150u);
    EXPECT_EQ(ringSamples(square, 3000 / 74.5)[0].size(), 75u);   // 74.5 rounds away from zero

    EXPECT_DOUBLE_EQ(s[0][0].x, 0);
    EXPECT_DOUBLE_EQ(s[0][0].y, 0);
    EXPECT_NEAR(s[0][1].x, 40, 1e-9);   // first edge runs along +x
    EXPECT_NEAR(s[0][1].nx, 0, 1e-12);  // normal to the left: into the square
    EXPECT_NEAR(s[0][1].ny, 1, 1e-12);
    EXPECT_NEAR(s[0][20].x, 750, 1e-9); // arc length 800: 50 up the second edge
    EXPECT_NEAR(s[0][20].y, 50, 1e-9);
    EXPECT_NEAR(s[0][20].nx, -1, 1e-12);

    // Short loop: at least three samples; loops under three points skipped.
    const Paths64 loops = {Path64{{0, 0}, {1000, 0}}, rectPath(0, 0, 10, 10)[0]};
    s = ringSamples(loops, 40);   // 40 mm perimeter < 3.5 x 40
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].size(), 3u);
}

TEST(RailBand, LayoutsByMode)
{
    const Paths64 band = subtractPaths(kRegion, offsetPaths(kRegion, -6, true));
    struct Case {
        StructureParams p;
        bool plain;   // the result is the whole band
    };
    const Case cases[] = {
        {rail("solid", 6, 1.6, 40), true},
        {rail("hollow", 3.9, 1.6, 40), true},   // narrower than 2.5 walls
        {rail("hollow", 6, 1.6, 40), false},
        {rail("truss", 6, 1.6, 40), false},
        {rail("other", 6, 1.6, 40), false},
        {rail("hollow", 6, 1.6, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.rail_mode + " " + std::to_string(c.p.rail_width) + " " + std::to_string(c.p.rail_tie));
        const Paths64 r = railBand(kRegion, c.p);
        const Paths64 b = subtractPaths(kRegion, offsetPaths(kRegion, -c.p.rail_width, true));
        // Never outside the band (the outline or the interior).
        EXPECT_LT(pathsAreaMm2(subtractPaths(r, b)), 1e-3);
        if (c.plain) {
            EXPECT_NEAR(pathsAreaMm2(r), pathsAreaMm2(b), 1e-3);
            continue;
        }
        // Two 1.6 mm walls, 2.8 mm apart. Across the gap: empty halfway between
        // hollow ties, and on a truss sample (where the zig-zag touches a wall).
        const bool truss = c.p.rail_mode == "truss";
        const auto s = ringSamples(offsetPaths(kRegion, -3, true), truss ? 20 : 40);
        double gx = -1;
        for (size_t i = 0; i + 1 < s[0].size() && gx < 0; ++i)
            if (std::fabs(s[0][i].y + 197) < 1e-6 && std::fabs(s[0][i + 1].y + 197) < 1e-6)
                gx = truss ? s[0][i].x : (s[0][i].x + s[0][i + 1].x) / 2;
        ASSERT_GT(gx, 0);
        EXPECT_TRUE(inside(r, gx, -199.2));       // outer wall
        EXPECT_TRUE(inside(r, gx, -194.8));       // inner wall
        EXPECT_FALSE(inside(r, gx, -197));        // gap
        EXPECT_FALSE(inside(r, gx, -193.9));      // interior
        EXPECT_LT(pathsAreaMm2(r), pathsAreaMm2(band));
    }
    EXPECT_TRUE(railBand(kRegion, rail("solid", 0, 1.6, 40)).empty());
    EXPECT_TRUE(railBand(kRegion, rail("hollow", -1, 1.6, 40)).empty());
}

TEST(RailBand, TiesCrossTheGapAtTheSamples)
{
    const StructureParams hollow = rail("hollow", 6, 1.6, 40);
    const Paths64 r = railBand(kRegion, hollow);
    const auto samples = ringSamples(offsetPaths(kRegion, -3, true), 40);
    ASSERT_EQ(samples.size(), 1u);
    // Centre line of 994 x 394: 2776 mm, 69 ties.
    EXPECT_EQ(samples[0].size(), 69u);
    size_t tied = 0;
    for (const RingSample& s : samples[0]) tied += inside(r, s.x, s.y);
    EXPECT_EQ(tied, samples[0].size());

    // Unknown modes lay out exactly as hollow.
    EXPECT_EQ(railBand(kRegion, rail("zigzag", 6, 1.6, 40)), r);

    // Truss: the zig-zag crosses the centre line between the half-pitch samples,
    // and the walls alone carry nothing there.
    const Paths64 t = railBand(kRegion, rail("truss", 6, 1.6, 40));
    const Paths64 walls = railBand(kRegion, rail("truss", 6, 1.6, 0));
    EXPECT_GT(pathsAreaMm2(t), pathsAreaMm2(walls) + 1);
    const auto half = ringSamples(offsetPaths(kRegion, -3, true), 20);
    EXPECT_EQ(half[0].size(), 139u);
    size_t crossed = 0;
    for (size_t i = 0; i + 1 < half[0].size(); ++i) {
        const RingSample& a = half[0][i];
        const RingSample& b = half[0][i + 1];
        crossed += inside(t, (a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    EXPECT_GE(crossed, half[0].size() - 6);   // corners may bend the zig-zag away
    EXPECT_TRUE(walls == railBand(kRegion, rail("hollow", 6, 1.6, 0)));
}

} // namespace
} // namespace cvl
