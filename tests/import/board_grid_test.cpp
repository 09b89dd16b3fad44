// Ray casts, triangle bins, height grid, hole filling, marching squares, outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "import/board_fixtures.h"
#include "import/board_import.h"

using namespace cvl;
using namespace cvl::fixtures;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A placed board straight from triangles, measured as the import would.
Board measured(const std::vector<Tri>& tris, double cell, int threads = 0)
{
    // Length is the largest x and width twice the largest |y|, so the triangles are taken as
    // already placed from x = 0 and centred on y = 0.
    Board b;
    b.triangles = tris;
    for (const Tri& t : tris)
        for (const Vec3* v : {&t.a, &t.b, &t.c}) {
            b.length = std::max(b.length, v->x);
            b.width = std::max(b.width, 2 * std::fabs(v->y));
        }
    measureBoard(b, cell, threads);
    return b;
}

// Sets only the top heights, read row by row as index j * nx + i, on a grid of 1 mm cells.
Board gridBoard(int nx, int ny, std::vector<float> values)
{
    Board b;
    b.gridCell = 1;
    b.gridNx = nx;
    b.gridNy = ny;
    b.top = std::move(values);
    return b;
}

} // namespace

TEST(BinCell, FollowsTriangleDensityWithinBounds)
{
    // The bin edge is sqrt(6 · area / triangles), kept between 1 and 10: 1800 x 500 = 900000 mm²
    // over 100000 triangles gives 9 mm² each, and 6 · 9 = 54. Zero area and zero triangles come
    // out as sqrt(6).
    EXPECT_NEAR(binCellFor(1800, 500, 100000), std::sqrt(54.0), 1e-12);
    EXPECT_NEAR(binCellFor(1800, 500, 1000000), std::sqrt(5.4), 1e-12);
    EXPECT_EQ(binCellFor(1800, 500, 10000000), 1);
    EXPECT_EQ(binCellFor(1800, 500, 10), 10);
    EXPECT_EQ(binCellFor(0, 0, 0), std::sqrt(6.0));
}

TEST(Bins, HoldEveryOverlappingTriangleInOrder)
{
    Board b = measured(trianglesOf(parametricBoard(20, 24, false)), 1);
    ASSERT_EQ(b.bins.size(), size_t(b.binNx) * b.binNy);
    size_t entries = 0;
    for (size_t n = 0; n < b.bins.size(); ++n) {
        entries += b.bins[n].size();
        // Each bin lists triangle indices in strictly rising order, which also rules out
        // duplicates.
        for (size_t k = 1; k < b.bins[n].size(); ++k)
            ASSERT_LT(b.bins[n][k - 1], b.bins[n][k]);
    }
    // Every triangle sits in the bin of each of its corners.
    for (uint32_t k = 0; k < b.triangles.size(); ++k)
        for (const Vec3* v : {&b.triangles[k].a, &b.triangles[k].b, &b.triangles[k].c}) {
            // A corner's bin is found by truncating its offset from the bin origin by the bin
            // edge.
            int i = int((v->x - b.binX0) / b.binCell), j = int((v->y - b.binY0) / b.binCell);
            const auto& bin = b.bins[size_t(j) * b.binNx + i];
            ASSERT_TRUE(std::binary_search(bin.begin(), bin.end(), k));
        }
    EXPECT_GE(entries, b.triangles.size());
}

// rayCast returns 0, 1 or 2 for no hit, a single height and two heights, writing the lowest and
// highest z to zmin and zmax.
TEST(RayCast, Codes)
{
    Board box = measured(trianglesOf(boxBoard(100, 40, 10)), 0.5);
    double zmin = 7, zmax = 8;
    // Outside the bins: untouched.
    EXPECT_EQ(rayCast(box, -1000, 0, zmin, zmax), 0);
    EXPECT_EQ(zmin, 7);
    EXPECT_EQ(zmax, 8);
    EXPECT_EQ(rayCast(box, 0, std::nan(""), zmin, zmax), 0);
    EXPECT_EQ(zmin, 7);
    // Inside the bins but beside the board: reset, no hit.
    EXPECT_EQ(rayCast(box, -1, 0, zmin, zmax), 0);
    EXPECT_EQ(zmin, 1e300);
    EXPECT_EQ(zmax, -1e300);
    // On the diagonal shared by the two deck triangles and by the two bottom ones.
    bool onDiagonal = false;
    for (const Tri& t : box.triangles)
        for (const Vec3* v : {&t.a, &t.b, &t.c})
            if (v->x == 0 && v->y == -20 && v->z == 10)
                onDiagonal = true;
    ASSERT_TRUE(onDiagonal);
    // Each point lies on the diagonal from (0, -20) to (100, 20); the ray must still meet the deck
    // and the bottom once each, never twice on the shared edge.
    for (double f : {0.0, 0.25, 0.5, 1.0}) {
        double x = 100 * f, y = -20 + 40 * f;
        EXPECT_EQ(rayCast(box, x, y, zmin, zmax), 2) << f;
        EXPECT_NEAR(zmin, 0, 1e-12);
        EXPECT_NEAR(zmax, 10, 1e-12);
    }
    // A vertical triangle is never hit; a lone horizontal one is a single height.
    Board wall = measured({{{0, 0, 0}, {10, 0, 0}, {10, 0, 5}}, {{0, -5, 1}, {20, -5, 1}, {0, 5, 1.005}}}, 1);
    EXPECT_EQ(rayCast(wall, 5, 0, zmin, zmax), 1);
    EXPECT_TRUE(wall.meshHasHoles);
    EXPECT_EQ(wall.volume, 0);
    EXPECT_TRUE(wall.outline.empty());
}

TEST(HeightGrid, ClosedAndHoledMeshes)
{
    Mesh box = boxBoard(300, 100, 20);
    Board closed = measured(trianglesOf(box), 1);
    EXPECT_FALSE(closed.meshHasHoles);
    // Drop one deck triangle: rays through the hole meet the bottom only.
    std::vector<Tri> tris = trianglesOf(box);
    // Drops one of the two deck triangles, the one with all three corners at z = 20.
    for (size_t k = 0; k < tris.size(); ++k)
        if (tris[k].a.z == 20 && tris[k].b.z == 20 && tris[k].c.z == 20) {
            tris.erase(tris.begin() + long(k));
            break;
        }
    Board holed = measured(tris, 1);
    EXPECT_TRUE(holed.meshHasHoles);
    // Points under the missing triangle see one height only and fall out of the volume, so less
    // than 60% is left.
    EXPECT_LT(holed.volume, closed.volume * 0.6);
}

TEST(HeightGrid, HoleFillingReachesSixCellsAndLeavesTheMask)
{
    Board b = measured(trianglesOf(boxBoard(100, 40, 10)), 1);
    int j = b.gridNy / 2;
    auto at = [&](int i) { return size_t(j) * b.gridNx + i; };
    // Grid point i = 3 is x = 0 (on the tail wall); i = 2 .. 0 lie beyond.
    EXPECT_EQ(b.mask[at(3)], 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.mask[at(i)], 0);
        EXPECT_FLOAT_EQ(b.top[at(i)], 10);
        EXPECT_FLOAT_EQ(b.bottom[at(i)], 0);
    }
    // Between two boards 50 mm apart: values up to 6 cells out, NaN beyond.
    std::vector<Tri> two = trianglesOf(boxBoard(100, 40, 10));
    for (const Tri& t : trianglesOf(boxBoard(30, 40, 10)))
        two.push_back(mapped({t}, [](const Vec3& v) { return Vec3{v.x + 150, v.y, v.z}; })[0]);
    // A 30 mm box from x = 150 to 180 leaves 50 mm of empty grid after the first box.
    Board gap = measured(two, 0.5);
    size_t row = size_t(gap.gridNy / 2) * gap.gridNx;
    // With 0.5 mm cells the grid begins 3 cells before x = 0, so x = 100 is index 203.
    int wall = 3 + 200;   // x = 100
    EXPECT_EQ(gap.mask[row + wall], 1);
    EXPECT_EQ(gap.mask[row + wall + 1], 0);
    // Filling reaches six cells (3 mm) past the last hit and no further, and the middle of the gap
    // stays NaN.
    EXPECT_FLOAT_EQ(gap.top[row + wall + 6], 10);
    EXPECT_TRUE(std::isnan(gap.top[row + wall + 7]));
    EXPECT_TRUE(std::isnan(gap.bottom[row + wall + 50]));
}

// The filling visits only the front; a plain pass over the whole grid must agree.
TEST(HeightGrid, FillingMatchesWholeGridPasses)
{
    Board b = measured(trianglesOf(parametricBoard(40, 48, true)), 1.5);
    int nx = b.gridNx, ny = b.gridNy;
    std::vector<float> top(b.top.size(), kNaN), bottom(b.top.size(), kNaN);
    // Starts from the hit points alone, every other point NaN.
    for (size_t p = 0; p < top.size(); ++p)
        if (b.mask[p]) {
            double zmin, zmax;
            ASSERT_EQ(rayCast(b, b.gridX0 + double(p % nx) * b.gridCell,
                              b.gridY0 + double(p / nx) * b.gridCell, zmin, zmax), 2);
            top[p] = float(zmax);
            bottom[p] = float(zmin);
        }
    // Each pass reads only the previous pass's values into t2 and b2, so a point filled in one
    // pass feeds its neighbours only in the next; six passes reach six cells out.
    for (int pass = 0; pass < 6; ++pass) {
        std::vector<float> t2 = top, b2 = bottom;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                size_t p = size_t(j) * nx + i;
                if (!std::isnan(top[p]))
                    continue;
                double st = 0, sb = 0;
                int n = 0;
                // The neighbour sums are taken in double, row by row, then cast to float; the
                // memcmp below needs the filling to give the same bits, not just close values.
                for (int jj = std::max(0, j - 1); jj <= std::min(ny - 1, j + 1); ++jj)
                    for (int ii = std::max(0, i - 1); ii <= std::min(nx - 1, i + 1); ++ii) {
                        size_t q = size_t(jj) * nx + ii;
                        if (q != p && !std::isnan(top[q])) {
                            st += top[q];
                            sb += bottom[q];
                            ++n;
                        }
                    }
                if (n) {
                    t2[p] = float(st / n);
                    b2[p] = float(sb / n);
                }
            }
        top = t2;
        bottom = b2;
    }
    // memcmp compares the NaN points too, so they must match bit for bit.
    EXPECT_EQ(std::memcmp(top.data(), b.top.data(), top.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(bottom.data(), b.bottom.data(), top.size() * sizeof(float)), 0);
}

TEST(HeightGrid, ThreadsGiveBitwiseEqualResults)
{
    std::vector<Tri> tris;
    std::string real = std::string(CVL_TESTDATA) + "/stl/MyShortboard.stl";
    // Uses the board file when it is present, else a built asymmetric board, so the test runs
    // either way.
    if (std::filesystem::exists(real)) {
        Board placed = loadBoard(real, LoadOptions{"auto", false, false, 2});
        tris = placed.triangles;
    } else {
        tris = trianglesOf(parametricBoard(60, 64, true));
    }
    Board one = measured(tris, 0.7, 1);
    // Two, three and eight threads must match one thread bit for bit in heights, mask, volume,
    // thickness, holes flag and outline.
    for (int threads : {2, 3, 8}) {
        Board many = measured(tris, 0.7, threads);
        ASSERT_EQ(one.top.size(), many.top.size());
        EXPECT_EQ(std::memcmp(one.top.data(), many.top.data(), one.top.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(one.bottom.data(), many.bottom.data(), one.bottom.size() * sizeof(float)), 0);
        EXPECT_EQ(one.mask, many.mask);
        EXPECT_EQ(one.volume, many.volume);
        EXPECT_EQ(one.maxThickness, many.maxThickness);
        EXPECT_EQ(one.meshHasHoles, many.meshHasHoles);
        EXPECT_EQ(one.outline, many.outline);
    }
}

// The grid is filled bin by bin; every point must read as rayCast reads it.
TEST(HeightGrid, EveryPointAsRayCastSeesIt)
{
    std::string real = std::string(CVL_TESTDATA) + "/stl/Longboard1690.stl";
    std::vector<Tri> tris = std::filesystem::exists(real)
                                ? loadBoard(real, LoadOptions{"auto", false, false, 2}).triangles
                                : trianglesOf(parametricBoard(60, 64, true));
    for (double cell : {0.7, 3.0}) {
        Board b = measured(tris, cell);
        bool single = false;
        for (int j = 0; j < b.gridNy; ++j)
            for (int i = 0; i < b.gridNx; ++i) {
                double zmin, zmax;
                // Each grid point sits at the grid origin plus i and j whole cells.
                int code = rayCast(b, b.gridX0 + i * b.gridCell, b.gridY0 + j * b.gridCell, zmin, zmax);
                size_t p = size_t(j) * b.gridNx + i;
                single |= code == 1;
                // The mask is 1 exactly where rayCast gives two heights, and those heights are
                // stored as floats of its zmax and zmin.
                ASSERT_EQ(b.mask[p], code == 2 ? 1 : 0) << i << " " << j;
                if (code == 2) {
                    ASSERT_EQ(b.top[p], float(zmax));
                    ASSERT_EQ(b.bottom[p], float(zmin));
                }
            }
        // The holes flag is set exactly when some grid point met only one surface.
        EXPECT_EQ(b.meshHasHoles, single);
    }
}

TEST(HeightGrid, OutlineKeepsTheLargestIsland)
{
    std::vector<Tri> tris = trianglesOf(boxBoard(100, 40, 10));
    for (const Tri& t : trianglesOf(boxBoard(30, 10, 10)))
        tris.push_back(mapped({t}, [](const Vec3& v) { return Vec3{v.x + 150, v.y, v.z}; })[0]);
    // The 30 x 10 mm box at x = 150 to 180 is the smaller island and must be dropped.
    Board b = measured(tris, 0.5);
    ASSERT_EQ(b.outline.size(), 1u);
    Box2 box = pathsBounds(b.outline);
    EXPECT_LT(box.x1, 101);
    // d ≈ 0.4545 mm is how far the outline lies beyond each wall of the 100 x 40 box, so each side
    // grows by 2d.
    double d = 0.5 * 9.99 / 10.99;   // crossing between a wall point and an empty one
    EXPECT_NEAR(pathsAreaMm2(b.outline), (100 + 2 * d) * (40 + 2 * d), 1);
}

TEST(SampleGrid, BilinearSkippingNaN)
{
    Board b = gridBoard(2, 2, {1, 2, 3, 4});
    // The 2 x 2 grid holds 1, 2 on row 0 and 3, 4 on row 1: the centre is their mean, 2.5, and x =
    // 0.25 on row 0 gives 1 + 0.25 · (2 - 1) = 1.25.
    EXPECT_DOUBLE_EQ(sampleGrid(b, b.top, 0.5, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(sampleGrid(b, b.top, 0.25, 0), 1.25);
    // Outside the grid the border answers.
    EXPECT_DOUBLE_EQ(sampleGrid(b, b.top, -5, -5), 1);
    EXPECT_DOUBLE_EQ(sampleGrid(b, b.top, 9, 9), 4);
    EXPECT_DOUBLE_EQ(sampleGrid(b, b.top, 1e300, std::nan("")), 2);

    b.top = {1, 2, 3, kNaN};
    // A NaN corner's weight goes to the others, pro rata: at the centre that is (1 + 2 + 3) / 3 =
    // 2.
    EXPECT_DOUBLE_EQ(sampleGrid(b, b.top, 0.5, 0.5), 2);   // mean of the other three
    b.top = {kNaN, 2, 3, kNaN};
    // All weight on a NaN corner: the first corner with a value.
    EXPECT_DOUBLE_EQ(sampleGrid(b, b.top, 0, 0), 2);
    b.top = {kNaN, kNaN, kNaN, kNaN};
    // With no value at any corner, or no grid at all, the answer is 0.
    EXPECT_DOUBLE_EQ(sampleGrid(b, b.top, 0.3, 0.6), 0);
    Board empty;
    EXPECT_DOUBLE_EQ(sampleGrid(empty, empty.top, 1, 1), 0);
}

TEST(ContourGrid, IsolatedPointAndSaddles)
{
    // One inside point: a diamond half a cell from it.
    std::vector<float> v(25, -1);
    v[2 * 5 + 2] = 1;
    // The arguments after the size are the origin (10, 20) and a 2 mm cell; point (2, 2) lies at
    // (14, 24) mm, written as 14000 and 24000 micrometres.
    Paths64 one = contourGrid(v, 5, 5, 10, 20, 2);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].size(), 4u);
    // Values 1 and -1 cross halfway, so each diamond point is one half cell, 1000 micrometres,
    // from the centre.
    for (const Point64& p : one[0])
        EXPECT_EQ(std::abs(p.X - 14000) + std::abs(p.Y - 24000), 1000);

    struct Case { float a, b, c, d; size_t paths, points; };
    // a and c sit on one diagonal of the cell and b and d on the other. In these cases a sum of 0
    // or -4 keeps the inside corners as two diamonds, while a sum of 2 joins them into one 8-point
    // path.
    const Case cases[] = {
        {1, -1, 1, -1, 2, 4},     // sum 0: the inside corners stay apart
        {2, -1, 2, -1, 1, 8},     // sum 2: joined through the cell
        {-1, 1, -1, 1, 2, 4},
        {-1, 2, -1, 2, 1, 8},
        {1, -3, 1, -3, 2, 4},
    };
    for (const Case& c : cases) {
        std::vector<float> g(16, -1);
        g[1 * 4 + 1] = c.a;
        g[1 * 4 + 2] = c.b;
        g[2 * 4 + 2] = c.c;
        g[2 * 4 + 1] = c.d;
        Paths64 r = contourGrid(g, 4, 4, 0, 0, 1);
        ASSERT_EQ(r.size(), c.paths) << c.a << " " << c.b;
        for (const Path64& p : r)
            EXPECT_EQ(p.size(), c.points);
    }
    // NaN and 0 are outside; nothing inside, nothing out.
    std::vector<float> n(16, kNaN);
    // A lone 0 among NaN points counts as outside, so no contour comes out.
    n[5] = 0;
    EXPECT_TRUE(contourGrid(n, 4, 4, 0, 0, 1).empty());
    EXPECT_TRUE(contourGrid({}, 0, 0, 0, 0, 1).empty());
}

TEST(ContourGrid, CrossingInterpolatesAndClosesInsideTheBorder)
{
    // A disc of radius 10 sampled on a 1 mm grid: one closed contour near the circle.
    int n = 31;
    // Values are 10 minus the distance from grid point (15, 15), positive inside a 10 mm circle;
    // with the origin at -15 the circle is centred on (0, 0).
    std::vector<float> v(size_t(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            v[size_t(j) * n + i] = float(10 - std::hypot(i - 15.0, j - 15.0));
    Paths64 r = contourGrid(v, n, n, -15, -15, 1);
    ASSERT_EQ(r.size(), 1u);
    for (const Point64& p : r[0])
        EXPECT_NEAR(std::hypot(p.X / 1000.0, p.Y / 1000.0), 10, 0.05);
    // pathArea is in square micrometres; dividing by 1e6 gives mm² to compare with π · 10².
    EXPECT_NEAR(std::fabs(pathArea(r[0])) / 1e6, 3.14159265 * 100, 2);
}
