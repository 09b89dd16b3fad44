/*
 * Exercises the Voronoi cell pattern in stages: random draws, half-plane clipping, centroids,
 * mirroring seeds about y = 0, single cells, then seed throwing, relaxation and the whole pattern.
 * The last test rebuilds the pattern by hand as throwSeeds, relaxSeeds, mirroredSeeds, then one
 * voronoiCell per seed over voronoiWorkRect, and requires voronoiPattern to equal that list.
 * throwByWalk is a brute-force copy of the throw that must agree seed for seed. Many checks
 * compare doubles or integer coordinates exactly, so they pin the order of the arithmetic and not
 * just the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/polygons.h"
#include "structure/voronoi_internal.h"

using namespace cvl;

namespace {

// Fields are read as x0, y0, x1, y1, giving an 1800 by 500 mm box centred on y = 0, so symmetric
// mode has an axis inside it.
Box2 boardBox() { return {0, -250, 1800, 250}; }

// Everything other than pattern and cell keeps its default, which the tests treat as symmetric;
// tests change symmetric, seed, gradient or relax afterwards.
PatternParams voronoiParams(double cell = 75)
{
    PatternParams p;
    p.pattern = "voronoi";
    p.cell = cell;
    return p;
}

double dist(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Converts integer units back to mm before taking the centroid, so the result compares directly
// with seed positions.
Point2 centroidOf(const Path64& path)
{
    Polygon2 poly;
    for (const Point64& q : path) poly.push_back({toMm(q.X), toMm(q.Y)});
    return polygonCentroid(poly);
}

} // namespace

// A default-constructed std::mt19937 has a standard seed, so the first value is fixed and the
// exact equality pins how the two raw outputs are combined.
TEST(VoronoiRandom, UniformDoubleTakesLowThenHighHalf)
{
    // Default-seeded generator: outputs 3499211612 then 581869302.
    std::mt19937 rng;
    EXPECT_EQ(uniformDouble(rng), 0.13547700429678045);
    std::mt19937 a(7), b(7);
    for (int i = 0; i < 1000; ++i) {
        double u = uniformDouble(a);
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
    // After 1000 draws from a, discarding 2000 raw outputs from b lines the two up only if every
    // draw uses exactly two outputs.
    b.discard(2000);
    EXPECT_EQ(a(), b());   // two raw outputs per draw
}

TEST(VoronoiGeometry, ClipHalfPlaneKeepsSeedSide)
{
    const Polygon2 square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Cutting at x = 0.5 with direction +x keeps the x ≤ 0.5 part; the walk starts at the original
    // first vertex and inserts the two cut points in order.
    Polygon2 half = clipHalfPlane(square, {0.5, 0}, {1, 0});
    ASSERT_EQ(half.size(), 4u);
    EXPECT_DOUBLE_EQ(half[0].x, 0);
    EXPECT_DOUBLE_EQ(half[1].x, 0.5);
    EXPECT_DOUBLE_EQ(half[2].x, 0.5);
    EXPECT_DOUBLE_EQ(half[2].y, 1);
    EXPECT_DOUBLE_EQ(half[3].x, 0);

    // Points on the bisector count as inside: nothing is cut.
    Polygon2 whole = clipHalfPlane(square, {1, 0}, {1, 0});
    // The line x = 1 touches the square's right edge, and points on the line are kept, so all four
    // corners stay.
    ASSERT_EQ(whole.size(), 4u);
    // With the line at x = -1 the square lies wholly on the cut side, so the result is empty
    // rather than degenerate.
    EXPECT_EQ(clipHalfPlane(square, {-1, 0}, {1, 0}).size(), 0u);
}

TEST(VoronoiGeometry, CentroidAndDegenerateCases)
{
    Point2 c = polygonCentroid({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_DOUBLE_EQ(c.x, 1);
    EXPECT_DOUBLE_EQ(c.y, 1);
    Point2 t = polygonCentroid({{0, 0}, {3, 0}, {0, 3}});
    EXPECT_DOUBLE_EQ(t.x, 1);
    EXPECT_DOUBLE_EQ(t.y, 1);
    // A zero-area polygon falls back to its first vertex, and an empty one to the origin, rather
    // than dividing by zero.
    Point2 line = polygonCentroid({{4, 5}, {6, 7}});
    EXPECT_EQ(line.x, 4);
    EXPECT_EQ(line.y, 5);
    Point2 none = polygonCentroid({});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST(VoronoiGeometry, MirroredSeedsSkipOnAxisSeeds)
{
    PatternParams p = voronoiParams();
    std::vector<Point2> seeds{{1, 2}, {3, 0}, {5, 6}};
    std::vector<bool> axis{false, true, false};
    // Only seeds 0 and 2 are off the axis, so two mirrors are appended after the three originals,
    // in order: (1, -2) then (5, -6).
    auto all = mirroredSeeds(seeds, axis, p);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3].x, 1);
    EXPECT_EQ(all[3].y, -2);
    EXPECT_EQ(all[4].x, 5);
    EXPECT_EQ(all[4].y, -6);
    p.symmetric = false;
    // With symmetric off, no mirrors are added whatever the axis flags say.
    EXPECT_EQ(mirroredSeeds(seeds, axis, p).size(), 3u);
}

TEST(VoronoiGeometry, CellReachIsASquareWindow)
{
    const Box2 g{-100, -100, 100, 100};
    const double reach = 35;
    struct Case {
        Point2 other;
        bool cuts;
    } cases[] = {
        {{35, 0}, true},        // exactly at the reach along x
        {{35.001, 0}, false},   // just beyond
        {{10, 36}, false},      // near along x, beyond along y
        {{0, 0}, false},        // same point: ignored
    };
    for (const Case& c : cases) {
        // Seed 0 is cut only by seeds within reach along both x and y, inclusive. At (35, 0) the
        // bisector x = 17.5 becomes the right edge. At (35.001, 0) or (10, 36) the edge stays at
        // 100. A seed at the same point is skipped.
        Polygon2 cell = voronoiCell(0, {{0, 0}, c.other}, g, reach);
        double right = -1e9;
        for (const Point2& q : cell) right = std::max(right, q.x);
        if (c.cuts)
            EXPECT_DOUBLE_EQ(right, c.other.x / 2) << c.other.x;
        else
            EXPECT_DOUBLE_EQ(right, 100) << c.other.x << " " << c.other.y;
    }
    // No seeds: the whole rectangle.
    EXPECT_EQ(voronoiCell(0, {}, g, reach).size(), 4u);
}

TEST(VoronoiGeometry, SeedOutsideTheRectangleLosesItsCell)
{
    const Box2 g{0, 0, 10, 10};
    // Seed 0 at x = -5 keeps only x ≤ -2 of its bisector with (1, 5), which misses [0, 10]
    // entirely, so fewer than three vertices remain.
    EXPECT_LT(voronoiCell(0, {{-5, 5}, {1, 5}}, g, 100).size(), 3u);
}

TEST(VoronoiPattern, SameParametersSameCellsOtherSeedOtherCells)
{
    PatternParams p = voronoiParams();
    // The throw is seeded from p.seed, so equal parameters repeat the cells exactly and another
    // seed changes them.
    Paths64 a = voronoiPattern({}, boardBox(), p);
    Paths64 b = voronoiPattern({}, boardBox(), p);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    p.seed = 2;
    EXPECT_NE(voronoiPattern({}, boardBox(), p), a);
}

// Pinned once from this implementation: any change to the generator, the
// throwing, the relaxation or the clipping shows up here.
TEST(VoronoiPattern, GoldenValues)
{
    // Exact integer coordinates in output units. Any change in the generator, the draw order or
    // the floating-point steps moves them.
    Paths64 cells = voronoiPattern({}, boardBox(), voronoiParams());
    ASSERT_EQ(cells.size(), 220u);
    EXPECT_EQ(cells[0][0].X, 1875000);
    EXPECT_EQ(cells[0][0].Y, 253676);
    // The middle cell samples an interior cell rather than one clipped by the rectangle's edge.
    const Path64& mid = cells[cells.size() / 2];
    EXPECT_EQ(mid.size(), 5u);
    EXPECT_EQ(mid[1].X, 710644);
    EXPECT_EQ(mid[1].Y, 184628);
}

TEST(VoronoiPattern, SymmetricSeedsAndMirroredCells)
{
    const PatternParams p = voronoiParams();
    // In symmetric mode seeds are thrown only at y ≥ 0, and those snapped to the axis have y
    // exactly 0.
    VoronoiSeeds seeds = throwSeeds(boardBox(), p);
    ASSERT_GT(seeds.points.size(), 20u);
    size_t onAxis = 0;
    for (size_t i = 0; i < seeds.points.size(); ++i) {
        EXPECT_GE(seeds.points[i].y, 0.0);
        if (seeds.onAxis[i]) {
            EXPECT_EQ(seeds.points[i].y, 0.0);
            ++onAxis;
        }
    }
    EXPECT_GT(onAxis, 0u);

    // Off-axis cells come in mirrored pairs; cells straddling y = 0 come
    // from on-axis seeds and are their own mirror.
    Paths64 cells = voronoiPattern({}, boardBox(), p);
    std::vector<Point2> centres;
    for (const Path64& c : cells) centres.push_back(centroidOf(c));
    // Brute-force search over all pairs for each centroid's reflection across y = 0, within 0.01
    // mm; a cell straddling the axis matches itself.
    for (const Point2& c : centres) {
        bool found = false;
        for (const Point2& d : centres)
            if (std::fabs(d.x - c.x) < 0.01 && std::fabs(d.y + c.y) < 0.01) found = true;
        EXPECT_TRUE(found) << c.x << " " << c.y;
    }
}

TEST(VoronoiPattern, ThrownSeedsKeepTheMinimumSpacing)
{
    struct Case {
        double gradient;
        bool symmetric;
    } cases[] = {{0, true}, {0, false}, {0.5, true}, {0.5, false}};
    const Box2 box = boardBox();
    for (const Case& c : cases) {
        PatternParams p = voronoiParams(60);
        p.gradient = c.gradient;
        p.symmetric = c.symmetric;
        VoronoiSeeds seeds = throwSeeds(box, p);
        std::vector<Point2> all = mirroredSeeds(seeds.points, seeds.onAxis, p);
        // Local spacing scale: 1 at x1, falling linearly to 1 - gradient at x0, and clamped
        // outside the box. With gradient 0.5 the spacing at the tail is half.
        auto scale = [&](double x) {
            double t = std::clamp((x - box.x0) / (box.x1 - box.x0), 0.0, 1.0);
            return 1 - (1 - t) * c.gradient;
        };
        double closestTail = 1e9;
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                double d = dist(all[i], all[j]);
                // Taking the smaller scale of the pair, no two seeds may sit closer than 0.85 of
                // the local cell, and this includes mirrored copies.
                double lim = 0.85 * std::min(p.cell * scale(all[i].x), p.cell * scale(all[j].x));
                ASSERT_GE(d, lim - 1e-9) << c.gradient << " " << i << " " << j;
                if (all[i].x < box.x0 + 100 && all[j].x < box.x0 + 100) closestTail = std::min(closestTail, d);
            }
        // Within 100 mm of x0 the scale is between 0.5 and about 0.53 for gradient 0.5, so some
        // pair should fall under 0.85·60·0.8 = 40.8 mm. With no gradient, no pair may fall under
        // 51 mm.
        if (c.gradient > 0)
            EXPECT_LT(closestTail, 0.85 * p.cell * 0.8);   // denser at the tail
        else
            EXPECT_GE(closestTail, 0.85 * p.cell);
    }
}

TEST(VoronoiPattern, RelaxationMovesSeedsToClampedCentroids)
{
    PatternParams p = voronoiParams();
    const Box2 box = boardBox();
    VoronoiSeeds thrown = throwSeeds(box, p);
    // relax = 0 must hand back the thrown seeds bit for bit.
    p.relax = 0;
    VoronoiSeeds same = relaxSeeds(thrown, box, p);
    ASSERT_EQ(same.points.size(), thrown.points.size());
    for (size_t i = 0; i < same.points.size(); ++i) {
        EXPECT_EQ(same.points[i].x, thrown.points[i].x);
        EXPECT_EQ(same.points[i].y, thrown.points[i].y);
    }

    p.relax = 1;
    // One pass moves each seed to the centroid of its cell, which is built from all seeds
    // including mirrors, over the work rectangle, with a reach of 3.5 cells.
    VoronoiSeeds moved = relaxSeeds(thrown, box, p);
    const Box2 g = voronoiWorkRect(box, p.cell);
    std::vector<Point2> all = mirroredSeeds(thrown.points, thrown.onAxis, p);
    // Every seventh seed is checked, to keep the test short.
    for (size_t i = 0; i < thrown.points.size(); i += 7) {
        Point2 c = polygonCentroid(voronoiCell(i, all, g, 3.5 * p.cell));
        c.x = std::clamp(c.x, g.x0, g.x1);
        c.y = std::clamp(c.y, g.y0, g.y1);
        // On-axis seeds stay at y = 0; others are held at least a quarter cell above it, which is
        // 18.75 mm for cell 75.
        c.y = thrown.onAxis[i] ? 0.0 : std::max(c.y, 0.25 * p.cell);
        EXPECT_EQ(moved.points[i].x, c.x) << i;
        EXPECT_EQ(moved.points[i].y, c.y) << i;
    }
}

TEST(VoronoiPattern, CellsLieInTheGrownBoxAndNonPositiveCellGivesNone)
{
    PatternParams p = voronoiParams();
    Paths64 cells = voronoiPattern({}, boardBox(), p);
    // Bounds must lie within the board box grown by one cell (75 mm) on every side.
    Box2 b = pathsBounds(cells);
    EXPECT_GE(b.x0, -75.0);
    EXPECT_LE(b.x1, 1875.0);
    EXPECT_GE(b.y0, -325.0);
    EXPECT_LE(b.y1, 325.0);
    for (const Path64& c : cells) {
        EXPECT_GE(c.size(), 3u);
        // A positive area is taken as counter-clockwise orientation.
        EXPECT_GT(pathArea(c), 0.0);   // counter-clockwise
    }
    // A zero or negative cell size must yield no cells, rather than dividing by zero or throwing
    // seeds without end.
    p.cell = 0;
    EXPECT_TRUE(voronoiPattern({}, boardBox(), p).empty());
    p.cell = -5;
    EXPECT_TRUE(voronoiPattern({}, boardBox(), p).empty());
}

// The look-up grids are only a speed aid: a plain walk over every seed must
// give the very same seeds and cells.
namespace {

// Reference throw that takes the same random draws in the same order as throwSeeds and checks each
// candidate against every kept seed. Its formulas must match throwSeeds exactly, or the comparison
// below fails.
VoronoiSeeds throwByWalk(const Box2& box, const PatternParams& p)
{
    const Box2 g = voronoiWorkRect(box, p.cell);
    const double f = p.symmetric ? 0.5 : 1.0;
    // Seed budget: 1.6 times the area over 0.866·cell², halved in symmetric mode. For example, a
    // 1000 by 500 mm rectangle with cell 50 gives 400000 / 2165 = 184.76, so n = 184.
    const long n = long(std::trunc(1.6 * (g.y1 - g.y0) * (g.x1 - g.x0) * f / (0.866 * p.cell * p.cell)));
    // The loop stops at target kept seeds or at limit attempts, whichever comes first; for n = 184
    // these are 388 and 7760.
    const long target = 2 * (n + 10), limit = 40 * (n + 10);
    auto s = [&](double x) {
        // The box length is floored at 1 mm so that a zero-length box cannot divide by zero.
        double t = std::clamp((x - box.x0) / std::max(box.x1 - box.x0, 1.0), 0.0, 1.0);
        return 1 - (1 - t) * p.gradient;
    };
    // The seed is truncated to 32 bits, as the generator takes it.
    std::mt19937 rng(uint32_t(p.seed));
    VoronoiSeeds out;
    for (long attempt = 0; long(out.points.size()) < target;) {
        double x = g.x0 + uniformDouble(rng) * (g.x1 - g.x0);
        double ylo = p.symmetric ? 0.0 : g.y0;
        double y = ylo + uniformDouble(rng) * (g.y1 - ylo);
        bool axis = false;
        // A candidate within half the local minimum spacing of the axis snaps to y = 0; with cell
        // 75 and scale 1 that means y < 31.875.
        if (p.symmetric && y < 0.5 * 0.85 * p.cell * s(x)) {
            y = 0;
            axis = true;
        }
        bool ok = true;
        for (const Point2& q : out.points) {
            double lim = 0.85 * std::min(p.cell * s(q.x), p.cell * s(x));
            double d = std::sqrt((x - q.x) * (x - q.x) + (y - q.y) * (y - q.y));
            // dm is the distance to q's mirror (q.x, -q.y), so in symmetric mode candidates also
            // keep their spacing from mirrors that are never stored.
            double dm = std::sqrt((x - q.x) * (x - q.x) + (y + q.y) * (y + q.y));
            if (d < lim || (p.symmetric && dm < lim)) {
                ok = false;
                break;
            }
        }
        if (ok) {
            out.points.push_back({x, y});
            out.onAxis.push_back(axis);
        }
        // Every candidate counts as an attempt, whether it is kept or rejected.
        if (++attempt >= limit) break;
    }
    return out;
}

} // namespace

TEST(VoronoiPattern, GridLookUpsMatchAPlainWalk)
{
    struct Case {
        double cell, gradient;
        bool symmetric;
        int seed;
    } cases[] = {{75, 0, true, 1}, {40, 0.5, true, 9}, {50, 0.3, false, 4}, {60, -0.4, true, 3}};
    // An uneven box, so that nothing can lean on the board box's origin or symmetry.
    const Box2 box{100, -230, 1500, 240};
    for (const Case& c : cases) {
        PatternParams p = voronoiParams(c.cell);
        p.gradient = c.gradient;
        p.symmetric = c.symmetric;
        p.seed = c.seed;
        VoronoiSeeds fast = throwSeeds(box, p), slow = throwByWalk(box, p);
        ASSERT_EQ(fast.points.size(), slow.points.size()) << c.cell;
        for (size_t i = 0; i < fast.points.size(); ++i) {
            ASSERT_EQ(fast.points[i].x, slow.points[i].x);
            ASSERT_EQ(fast.points[i].y, slow.points[i].y);
            ASSERT_EQ(fast.onAxis[i], slow.onAxis[i]);
        }

        // Rebuilds the pattern from the verified seeds. Cells with fewer than three vertices are
        // dropped, the rest are converted to integer units, and the order must match.
        VoronoiSeeds relaxed = relaxSeeds(fast, box, p);
        std::vector<Point2> all = mirroredSeeds(relaxed.points, relaxed.onAxis, p);
        const Box2 g = voronoiWorkRect(box, p.cell);
        Paths64 expected;
        for (size_t b = 0; b < all.size(); ++b) {
            Polygon2 poly = voronoiCell(b, all, g, 3.5 * p.cell);
            if (poly.size() < 3) continue;
            Path64 path;
            for (const Point2& q : poly) path.emplace_back(toUnits(q.x), toUnits(q.y));
            expected.push_back(path);
        }
        EXPECT_EQ(voronoiPattern({}, box, p), expected) << c.cell;
    }
}
