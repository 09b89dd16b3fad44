// Board queries: heights, inner heights, half widths, smoothing, thick regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/polygons.h"
#include "import/board_fixtures.h"
#include "import/board_import.h"
#include "import/board_queries_internal.h"
#include "support/temp_dir.h"

using namespace cvl;
using namespace cvl::fixtures;

namespace {

Board loadMesh(const Mesh& m, double res)
{
    test::TempDir dir;
    std::string path = dir.file("b.stl");
    writeStl(path, m, "fixture");
    LoadOptions opt;
    opt.units = "mm";
    opt.res = res;
    return loadBoard(path, opt);
}

Path64 pathMm(std::initializer_list<std::pair<double, double>> pts)
{
    Path64 p;
    for (auto [x, y] : pts)
        p.push_back(Point64(std::llrint(x * 1000), std::llrint(y * 1000)));
    return p;
}

} // namespace

TEST(Heights, RayThenGridThenBorder)
{
    Mesh box = boxBoard(300, 100, 20);
    // Lift the deck on one side so the heights are not constants.
    for (Vec3& v : box.vertices)
        if (v.z > 0 && v.y > 0)
            v.z = 30;
    Board b = loadMesh(box, 1);
    EXPECT_NEAR(topAt(b, 150, 0), 25, 1e-9);
    EXPECT_NEAR(topAt(b, 150, 25), 27.5, 1e-9);
    EXPECT_NEAR(bottomAt(b, 150, 25), 0, 1e-12);
    // Just beside the board: the filled cells; far away: the nearest border cell,
    // which the filling reached (it lies 3 cells out).
    EXPECT_NEAR(topAt(b, 150, 52), sampleGrid(b, b.top, 150, 52), 1e-12);
    EXPECT_GT(topAt(b, 150, 52), 29);
    EXPECT_NEAR(topAt(b, 5000, 0), 25, 1e-5);
    EXPECT_NEAR(topAt(b, 5000, 5000), 30, 1e-5);
    // Border cells without values answer 0.
    Board empty = b;
    empty.bins.assign(empty.bins.size(), {});
    std::fill(empty.top.begin(), empty.top.end(), std::nanf(""));
    EXPECT_EQ(topAt(empty, 150, 0), 0);
    EXPECT_EQ(topAt(empty, -5000, -5000), 0);

    StructureParams sp;
    sp.skin_top = 1.5;
    sp.skin_bottom = 0.75;
    EXPECT_NEAR(innerTopAt(b, sp, 150, 0), 23.5, 1e-9);
    EXPECT_NEAR(innerBottomAt(b, sp, 150, 0), 0.75, 1e-9);
    HeightFn lo = innerBottomFn(b, sp), hi = innerTopFn(b, sp);
    sp.skin_top = 2;   // the functions hold references
    EXPECT_NEAR(hi(150, 0), 23, 1e-9);
    EXPECT_NEAR(lo(150, 0), 0.75, 1e-9);
}

TEST(Heights, SurfaceFunctionWinsAndHolesReadTheGrid)
{
    Mesh box = boxBoard(300, 100, 20);
    std::vector<Tri> tris = trianglesOf(box);
    // Remove a deck triangle: over the hole the ray meets the bottom only.
    for (size_t k = 0; k < tris.size(); ++k)
        if (tris[k].a.z == 20 && tris[k].b.z == 20 && tris[k].c.z == 20) {
            tris.erase(tris.begin() + long(k));
            break;
        }
    Board b = loadMesh(meshOf(tris), 1);
    ASSERT_TRUE(b.meshHasHoles);
    // Find a point over the hole.
    double hx = -1, hy = 0;
    for (double x = 10; x < 290 && hx < 0; x += 10)
        for (double y = -40; y <= 40; y += 10) {
            double zmin, zmax;
            if (rayCast(b, x + 0.3, y + 0.3, zmin, zmax) == 1) {
                hx = x + 0.3;
                hy = y + 0.3;
                break;
            }
        }
    ASSERT_GT(hx, 0);
    EXPECT_EQ(topAt(b, hx, hy), sampleGrid(b, b.top, hx, hy));

    b.surface = [](double x, double y, bool top) { return top ? 40 + x / 100 : -1 - y / 100; };
    EXPECT_DOUBLE_EQ(topAt(b, hx, hy), 40 + hx / 100);
    EXPECT_DOUBLE_EQ(bottomAt(b, 100, 20), -1.2);
    EXPECT_DOUBLE_EQ(topAt(b, 1e6, 0), 40 + 1e4);
}

TEST(HalfWidth, StationsOfAnOutline)
{
    Board b;
    // A diamond from x = 0 to 100, 40 wide at x = 50, and a tip at the nose.
    b.outline = {pathMm({{0, 0}, {50, -20}, {100, 0}, {50, 20}})};
    EXPECT_DOUBLE_EQ(halfWidthAt(b, 50), 20);
    EXPECT_DOUBLE_EQ(halfWidthAt(b, 25), 10);
    EXPECT_DOUBLE_EQ(halfWidthAt(b, 0), 0);      // one vertex: two crossings at the same y
    EXPECT_DOUBLE_EQ(halfWidthAt(b, 100), 0);    // half-open ranges: no crossing at the end
    EXPECT_DOUBLE_EQ(halfWidthAt(b, -5), 0);
    EXPECT_DOUBLE_EQ(halfWidthAt(b, 105), 0);
    EXPECT_DOUBLE_EQ(halfWidthAt(Board{}, 50), 0);
    // A vertical edge never crosses.
    b.outline = {pathMm({{0, -10}, {10, -10}, {10, 10}, {0, 10}})};
    EXPECT_DOUBLE_EQ(halfWidthAt(b, 5), 10);

    Board real = loadMesh(parametricBoard(80, 64, false), 1);
    EXPECT_NEAR(halfWidthAt(real, real.length / 2), real.width / 2, 1.0);
    EXPECT_EQ(halfWidthAt(real, real.length + 10), 0);
}

TEST(SmoothPaths, ShortPathsAndPasses)
{
    Path64 seven, eight;
    for (int k = 0; k < 7; ++k)
        seven.push_back(Point64(k % 2 ? 1000 * k : 0, 1000 * k * k));
    for (int k = 0; k < 8; ++k)
        eight.push_back(Point64(std::llrint(10000 * std::cos(k * 0.785398)), (k % 2) * 3000));
    Paths64 in{seven, eight};
    Paths64 out = smoothPaths(in, 3);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], seven);
    EXPECT_EQ(out[1].size(), 8u);
    EXPECT_NE(out[1], eight);
    EXPECT_EQ(smoothPaths(in, 0), in);

    // One pass: halfway towards the neighbours' mean; two: then pushed back out by 0.53.
    Path64 sq;
    for (int k = 0; k < 8; ++k)
        sq.push_back(Point64(k == 0 ? 8000 : 0, 0));
    Paths64 one = smoothPaths({sq}, 1);
    EXPECT_EQ(one[0][0], Point64(4000, 0));
    EXPECT_EQ(one[0][1], Point64(2000, 0));
    Paths64 two = smoothPaths({sq}, 2);
    // Point 0 after pass 1 is 4000 with neighbours 2000 and 2000: 4000 - 0.53 * (2000 - 4000).
    EXPECT_EQ(two[0][0], Point64(5060, 0));
}

TEST(ThickRegion, BoxBoardNeedAndInset)
{
    Board b = loadMesh(boxBoard(400, 200, 30), 1);
    Paths64 r = thickRegion(b, 1, 1, 3, 0);
    ASSERT_EQ(r.size(), 1u);
    // The probes put the edge on the mesh's walls, not on the grid contour.
    Box2 box = pathsBounds(r);
    EXPECT_NEAR(box.x0, 0, 0.05);
    EXPECT_NEAR(box.x1, 400, 0.05);
    EXPECT_NEAR(box.y0, -100, 0.05);
    EXPECT_NEAR(box.y1, 100, 0.05);
    EXPECT_NEAR(pathsAreaMm2(r), 400.0 * 200, 400 * 200 * 0.002);

    EXPECT_TRUE(thickRegion(b, 10, 10, b.maxThickness - 20 + 0.01, 0).empty());
    EXPECT_FALSE(thickRegion(b, 10, 10, b.maxThickness - 20 - 0.5, 0).empty());

    Paths64 inset = thickRegion(b, 1, 1, 3, 3);
    ASSERT_FALSE(inset.empty());
    Paths64 allowed = offsetPaths(b.outline, -3, true);
    EXPECT_LT(pathsAreaMm2(subtractPaths(inset, allowed)), 0.5);
    EXPECT_GT(pathsAreaMm2(inset), (400 - 8) * (200 - 8));
}

// Thin spots and thick islands: kept at 400 mm2, gone at 100 mm2.
TEST(ThickRegion, HolesAndIslandsBySize)
{
    auto inSquare = [](double x, double y, double cx, double side) {
        return std::fabs(x - cx) <= side / 2 && std::fabs(y) <= side / 2;
    };
    // Deck 20 mm, with a 10 mm and a 20 mm square pit of 5 mm.
    Mesh pits = heightfieldBoard(200, 80, 1, [&](double x, double y) {
        return inSquare(x, y, 50, 10) || inSquare(x, y, 140, 20) ? 5.0 : 20.0;
    });
    ASSERT_GT(meshVolume(pits), 0);
    Board b = loadMesh(pits, 0.5);
    Paths64 r = thickRegion(b, 0, 0, 10, 0);
    double area = pathsAreaMm2(r);
    // The outer region less the large pit only (about 21 x 21 on the 1 mm mesh).
    EXPECT_NEAR(area, 200.0 * 80 - 400, 120);
    Point64 smallPit(50000, 0), largePit(140000, 0);
    int insideSmall = 0, insideLarge = 0;
    for (const Path64& p : r) {
        insideSmall += pointInPolygon(smallPit, p) != 0;
        insideLarge += pointInPolygon(largePit, p) != 0;
    }
    EXPECT_EQ(insideSmall % 2, 1);   // covered
    EXPECT_EQ(insideLarge % 2, 0);   // a hole

    // Deck 5 mm with a 10 mm and a 20 mm square block of 20 mm.
    Mesh blocks = heightfieldBoard(200, 80, 1, [&](double x, double y) {
        return inSquare(x, y, 50, 10) || inSquare(x, y, 140, 20) ? 20.0 : 5.0;
    });
    Board c = loadMesh(blocks, 0.5);
    Paths64 islands = thickRegion(c, 0, 0, 10, 0);
    ASSERT_EQ(islands.size(), 1u);
    Box2 box = pathsBounds(islands);
    EXPECT_NEAR((box.x0 + box.x1) / 2, 140, 1);
    EXPECT_NEAR(pathsAreaMm2(islands), 400, 100);
}

TEST(ThickRegion, RealBoardRegionInsideTheOutline)
{
    std::string real = std::string(CVL_TESTDATA) + "/stl/MyShortboard.stl";
    if (!std::filesystem::exists(real))
        GTEST_SKIP() << "test data absent";
    Board b = loadBoard(real, {});
    Paths64 r = thickRegion(b, 1, 1, 3.4, 0);
    ASSERT_FALSE(r.empty());
    double outline = pathsAreaMm2(b.outline);
    EXPECT_LT(pathsAreaMm2(r), outline);
    EXPECT_GT(pathsAreaMm2(r), outline * 0.8);
    EXPECT_LT(pathsAreaMm2(subtractPaths(r, offsetPaths(b.outline, 0.5, true))), 1);
    // Symmetric board: the region reaches both rails alike at mid-length.
    Box2 box = pathsBounds(r);
    EXPECT_NEAR(box.y0, -box.y1, 2);
}
