/*
 * Checks the plan-view polygon helpers, which work in micrometre units: rounding between mm and
 * units, offsetting and thickening, boolean operations with their empty-input shortcuts, signed
 * areas, shape builders, bounds, point-in-polygon, rectangle clipping, line clipping,
 * simplification and the bounding-box filter. Expected values are worked out by hand from squares
 * built by the local helpers, so each test reads as a short calculation; for example, a 10 mm
 * square is 10000 units a side and covers 100 mm2. Several tests pass untidy input, such as
 * clockwise loops with repeated or collinear points, so that an exact equality shows the input
 * came back untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/polygons.h"

using namespace cvl;

namespace {

// Builds a counter-clockwise square with its lower-left corner at (x0, y0), in units; the casts
// let the brace lists build Clipper points. For example, square(0, 0, 10000) has a positive area
// of 1e8 square units, which is 100 mm2.
Path64 square(int64_t x0, int64_t y0, int64_t side)
{
    using C = ClipperLib::cInt;
    return {{C(x0), C(y0)}, {C(x0 + side), C(y0)}, {C(x0 + side), C(y0 + side)}, {C(x0), C(y0 + side)}};
}

// Takes the path by value and returns it backwards, which turns a counter-clockwise outer loop
// into a clockwise hole of the same size.
Path64 reversed(Path64 p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

// True only when the exact point is one of the path's vertices; a point lying on an edge between
// two vertices does not count.
bool contains(const Path64& path, Point64 p)
{
    return std::find(path.begin(), path.end(), p) != path.end();
}

// Sums pathArea over the paths without taking absolute values, so a hole wound the other way
// subtracts; dividing by 1e6 turns square micrometres into mm2.
double signedAreaMm2(const Paths64& paths)
{
    double sum = 0;
    for (const Path64& p : paths) sum += pathArea(p);
    return sum / 1e6;
}

// Distance in micrometres from a point to the filled square [0, side]^2.
double distanceToSquare(const Point64& p, double side)
{
    // dx is how far the point lies left of 0 or right of side, and zero within that span; dy works
    // the same way. The hypotenuse is then the distance to the nearest point of the square, so
    // (-1000, 11000) with side 10000 gives about 1414.
    double dx = std::max({0.0, -double(p.X), double(p.X) - side});
    double dy = std::max({0.0, -double(p.Y), double(p.Y) - side});
    return std::hypot(dx, dy);
}

} // namespace

TEST(Units, RoundToNearestMicrometre)
{
    // Units are micrometres, so 1.2344 mm rounds down to 1234 and 1.2346 rounds up to 1235;
    // -0.0006 mm goes to the nearest unit, -1, not towards zero.
    EXPECT_EQ(toUnits(1.2344), 1234);
    EXPECT_EQ(toUnits(1.2346), 1235);
    EXPECT_EQ(toUnits(-0.0006), -1);
    EXPECT_EQ(toUnits(0), 0);
    EXPECT_DOUBLE_EQ(toMm(1500), 1.5);
    EXPECT_DOUBLE_EQ(toMm(-250), -0.25);
}

TEST(Offset, ZeroDistanceReturnsInputUntouched)
{
    // Clockwise, with a repeated point and a collinear one: any Clipper pass
    // would reorient or clean it.
    Paths64 in{{{0, 0}, {0, 5000}, {0, 5000}, {0, 10000}, {10000, 10000}, {10000, 0}}};
    EXPECT_EQ(offsetPaths(in, 0.0, true), in);
    EXPECT_EQ(offsetPaths(in, 0.0, false), in);
}

TEST(Offset, EmptyInputStaysEmpty)
{
    // Every distance, even a positive one, and both corner styles give nothing when there is
    // nothing to offset.
    for (double d : {-1.0, 0.0, 2.5})
        for (bool round : {false, true}) EXPECT_TRUE(offsetPaths({}, d, round).empty()) << d;
}

TEST(Offset, MiterKeepsSharpCorners)
{
    // Growing a 10 mm square by 1 mm with mitred corners gives a 12 mm square whose corners move
    // out diagonally to (-1000, -1000) and so on, which is 144 mm2.
    Paths64 out = offsetPaths({square(0, 0, 10000)}, 1.0, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), 4u);
    for (Point64 c : {Point64(-1000, -1000), Point64(11000, -1000), Point64(11000, 11000), Point64(-1000, 11000)})
        EXPECT_TRUE(contains(out[0], c)) << c.X << "," << c.Y;
    EXPECT_NEAR(pathsAreaMm2(out), 144.0, 1e-9);
}

TEST(Offset, RoundCornersStayWithinArcTolerance)
{
    Paths64 out = offsetPaths({square(0, 0, 10000)}, 1.0, true);
    ASSERT_EQ(out.size(), 1u);
    const Path64& p = out[0];
    // More than eight vertices shows that the corners became arcs rather than mitres.
    EXPECT_GT(p.size(), 8u);
    for (size_t i = 0; i < p.size(); ++i) {
        const Point64& a = p[i];
        const Point64& b = p[(i + 1) % p.size()];
        // Each vertex lies 1 mm (1000 units) from the square, within 1.5 units of rounding. An
        // edge midpoint may fall short by up to 10 units more, the chord sag that the arc
        // tolerance allows.
        EXPECT_NEAR(distanceToSquare(a, 10000), 1000, 1.5);
        Point64 mid((a.X + b.X) / 2, (a.Y + b.Y) / 2);
        EXPECT_GE(distanceToSquare(mid, 10000), 1000 - 10 - 1.5);
    }
    // The exact rounded offset is 100 + 4 x 10 x 1 + pi x 1^2 = 140 + pi mm2. Chords cut inside
    // the arcs, so the result is a little smaller and never larger.
    EXPECT_NEAR(pathsAreaMm2(out), 140 + std::numbers::pi, 0.05);
    EXPECT_LT(pathsAreaMm2(out), 140 + std::numbers::pi);
}

TEST(Offset, NegativeDistanceShrinks)
{
    // Shrinking by 1 mm leaves an 8 mm square of 64 mm2. Shrinking by 6 mm goes past the 5 mm half
    // width, so nothing is left.
    Paths64 out = offsetPaths({square(0, 0, 10000)}, -1.0, true);
    EXPECT_NEAR(pathsAreaMm2(out), 64.0, 1e-9);
    EXPECT_TRUE(offsetPaths({square(0, 0, 10000)}, -6.0, true).empty());
}

TEST(Thicken, StraightLineEnds)
{
    // Round caps may fall short of the true arc by the arc tolerance.
    struct Case { bool roundEnds; double x0, x1, area, tol, capTol; };
    // A 10 mm line thickened to 2 mm is a 10 by 2 rectangle of 20 mm2 when the ends are cut square
    // at the endpoints. Round caps add two half discs of radius 1 mm (pi mm2 together) and reach 1
    // mm past each end, to x = -1 and x = 11.
    const Case cases[] = {
        {false, 0, 10, 20, 1e-9, 1e-3},
        {true, -1, 11, 20 + std::numbers::pi, 0.05, 0.0105},
    };
    for (const Case& c : cases) {
        Paths64 out = thickenLines({{{0, 0}, {10000, 0}}}, 2.0, c.roundEnds);
        ASSERT_EQ(out.size(), 1u);
        Box2 b = pathsBounds(out);
        EXPECT_NEAR(b.x0, c.x0, c.capTol);
        EXPECT_NEAR(b.x1, c.x1, c.capTol);
        EXPECT_NEAR(b.y0, -1, 1e-3);
        EXPECT_NEAR(b.y1, 1, 1e-3);
        EXPECT_NEAR(pathsAreaMm2(out), c.area, c.tol) << c.roundEnds;
    }
}

TEST(Thicken, NothingToDo)
{
    Paths64 line{{{0, 0}, {10000, 0}}};
    // Empty input, zero width and negative width all give an empty result rather than an error.
    EXPECT_TRUE(thickenLines({}, 2.0, true).empty());
    EXPECT_TRUE(thickenLines(line, 0.0, true).empty());
    EXPECT_TRUE(thickenLines(line, -1.0, false).empty());
}

TEST(Booleans, EmptyShortcutsSkipTheClipper)
{
    // Clockwise with a duplicate point: passed through untouched only when
    // the shortcut is taken.
    Paths64 a{{{0, 0}, {0, 10000}, {0, 10000}, {10000, 10000}, {10000, 0}}};
    // Intersecting with nothing, or subtracting from nothing, is empty at once. Subtracting
    // nothing returns a exactly as given, still clockwise and still with its duplicate point.
    EXPECT_TRUE(intersectPaths(a, {}).empty());
    EXPECT_TRUE(intersectPaths({}, a).empty());
    EXPECT_TRUE(subtractPaths({}, a).empty());
    EXPECT_EQ(subtractPaths(a, {}), a);
    EXPECT_TRUE(uniteAll({}).empty());
    EXPECT_TRUE(uniteEvenOdd({}).empty());

    // Union has no shortcut: the result is cleaned and counter-clockwise.
    Paths64 u = unitePaths(a, {});
    ASSERT_EQ(u.size(), 1u);
    // The repeated point is gone, leaving four corners, and the positive area shows the loop was
    // turned counter-clockwise.
    EXPECT_EQ(u[0].size(), 4u);
    EXPECT_GT(pathArea(u[0]), 0);
}

TEST(Booleans, OverlappingSquares)
{
    Paths64 a{square(0, 0, 10000)};
    Paths64 b{square(5000, 5000, 10000)};
    // The two 100 mm2 squares overlap in a 5 by 5 corner: 25 mm2 in common, 75 mm2 left of a, and
    // 100 + 100 - 25 = 175 mm2 together.
    EXPECT_NEAR(pathsAreaMm2(intersectPaths(a, b)), 25, 1e-9);
    EXPECT_NEAR(pathsAreaMm2(subtractPaths(a, b)), 75, 1e-9);
    EXPECT_NEAR(pathsAreaMm2(unitePaths(a, b)), 175, 1e-9);
    // uniteAll over both squares at once must agree with the pairwise union.
    EXPECT_NEAR(pathsAreaMm2(uniteAll({a[0], b[0]})), 175, 1e-9);
    // Even-odd drops the overlap, non-zero keeps it.
    EXPECT_NEAR(pathsAreaMm2(uniteEvenOdd({a[0], b[0]})), 150, 1e-9);
}

TEST(Booleans, NonZeroFillCountsDoubleWindingAsInside)
{
    // Two identical counter-clockwise squares: winding 2 inside.
    Paths64 twice{square(0, 0, 10000), square(0, 0, 10000)};
    // Non-zero fill counts winding 2 as inside, so the union is one 100 mm2 square; even-odd
    // counts it as outside and leaves nothing.
    EXPECT_NEAR(pathsAreaMm2(uniteAll(twice)), 100, 1e-9);
    EXPECT_TRUE(uniteEvenOdd(twice).empty());
}

TEST(Booleans, PointsOnEdgesSurviveClips)
{
    // A point placed on an edge must come back from a clip that leaves the
    // edge where it was.
    Path64 p{{0, 0}, {5000, 0}, {10000, 0}, {10000, 10000}, {0, 10000}};
    Paths64 big{square(-1000, -1000, 20000)};
    Paths64 out = intersectPaths({p}, big);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(contains(out[0], Point64(5000, 0)));
    out = unitePaths({p}, {square(20000, 20000, 1000)});
    // The far square does not touch the first, so the union has two loops, and the edge point may
    // be in either one.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(contains(out[0], Point64(5000, 0)) || contains(out[1], Point64(5000, 0)));
}

TEST(Areas, HolesWoundTheOtherWaySubtract)
{
    // A 10 mm square minus a reversed 5 mm square gives 100 - 25 = 75 mm2. Wound the same way, the
    // inner square adds instead, giving 125; a lone clockwise loop still reports a positive 100.
    Paths64 ring{square(0, 0, 10000), reversed(square(2500, 2500, 5000))};
    EXPECT_DOUBLE_EQ(pathsAreaMm2(ring), 75);
    Paths64 sameWay{square(0, 0, 10000), square(2500, 2500, 5000)};
    EXPECT_DOUBLE_EQ(pathsAreaMm2(sameWay), 125);
    EXPECT_DOUBLE_EQ(pathsAreaMm2({reversed(square(0, 0, 10000))}), 100);
    EXPECT_DOUBLE_EQ(pathsAreaMm2({}), 0);
}

TEST(Areas, PathArea)
{
    // pathArea works in square units: a 1 mm square gives 1e6, the same square clockwise gives a
    // negative value, and a two-point or empty path gives zero.
    EXPECT_DOUBLE_EQ(pathArea(square(0, 0, 1000)), 1e6);
    EXPECT_DOUBLE_EQ(pathArea(reversed(square(0, 0, 1000))), -1e6);
    EXPECT_DOUBLE_EQ(pathArea({{0, 0}, {1000, 0}}), 0);
    EXPECT_DOUBLE_EQ(pathArea({}), 0);
}

TEST(Areas, DropSmallPathsIgnoresWinding)
{
    Paths64 in{
        square(0, 0, 10000),                    // 100 mm2, ccw
        reversed(square(0, 0, 10000)),          // 100 mm2, cw
        square(0, 0, 9000),                     // 81 mm2
        reversed(square(0, 0, 5000)),           // 25 mm2
        square(20000, 0, 10000),                // 100 mm2, exactly at the minimum
    };
    // The minimum compares absolute area, so both 100 mm2 squares stay whatever their winding, and
    // so does the one exactly at 100; the 81 and 25 mm2 squares go. Kept paths keep their input
    // order, and a minimum of zero keeps everything.
    Paths64 out = dropSmallPaths(in, 100);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[1]);
    EXPECT_EQ(out[2], in[4]);
    EXPECT_EQ(dropSmallPaths(in, 0).size(), in.size());
}

TEST(Shapes, CirclePathStartsOnXAxisCounterClockwise)
{
    // Four points on a 1 mm circle start at angle zero and step a quarter turn counter-clockwise
    // each time, landing exactly on the axes in units.
    Path64 c = circlePath(0, 0, 1, 4);
    Path64 expected{{1000, 0}, {0, 1000}, {-1000, 0}, {0, -1000}};
    EXPECT_EQ(c, expected);
    EXPECT_GT(pathArea(circlePath(5, -3, 2, 64)), 0);
    EXPECT_EQ(circlePath(5, -3, 2, 64)[0], Point64(7000, -3000));
    // A count of zero or below makes no points; a count of one makes a single point.
    EXPECT_TRUE(circlePath(0, 0, 1, 0).empty());
    EXPECT_TRUE(circlePath(0, 0, 1, -3).empty());
    EXPECT_EQ(circlePath(1, 1, 1, 1).size(), 1u);
}

TEST(Shapes, RectPathOrder)
{
    // Corners are rounded to the nearest unit, so 4.0004 mm becomes 4000; the loop starts at the
    // lower-left corner and runs counter-clockwise.
    Paths64 r = rectPath(1, 2, 3.5, 4.0004);
    ASSERT_EQ(r.size(), 1u);
    Path64 expected{{1000, 2000}, {3500, 2000}, {3500, 4000}, {1000, 4000}};
    EXPECT_EQ(r[0], expected);
    EXPECT_GT(pathArea(r[0]), 0);
}

TEST(Shapes, Bounds)
{
    // With no points the box stays inverted at +1e300 and -1e300, so any later point would replace
    // both bounds; paths that hold no points behave the same way.
    Box2 none = pathsBounds({});
    EXPECT_EQ(none.x0, 1e300);
    EXPECT_EQ(none.y0, 1e300);
    EXPECT_EQ(none.x1, -1e300);
    EXPECT_EQ(none.y1, -1e300);
    EXPECT_EQ(pathsBounds({{}, {}}).x0, 1e300);

    // A single-point path counts: (4000, -500) sets x1 to 4 and y0 to -0.5, while the square spans
    // -1.5 to -0.5 in x and 2 to 3 in y. Bounds come back in mm.
    Box2 b = pathsBounds({square(-1500, 2000, 1000), {{4000, -500}}});
    EXPECT_DOUBLE_EQ(b.x0, -1.5);
    EXPECT_DOUBLE_EQ(b.y0, -0.5);
    EXPECT_DOUBLE_EQ(b.x1, 4);
    EXPECT_DOUBLE_EQ(b.y1, 3);
}

TEST(PointInPolygon, InsideOutsideBoundary)
{
    Path64 sq = square(0, 0, 1000);
    struct Case { Point64 p; int expected; };
    // pointInPolygon gives 1 inside, 0 outside and -1 on the boundary, corners included, and gives
    // the same answer whichever way the loop turns.
    const Case cases[] = {
        {{500, 500}, 1}, {{1500, 500}, 0}, {{-1, 0}, 0},
        {{0, 500}, -1}, {{1000, 1000}, -1}, {{500, 0}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pointInPolygon(c.p, sq), c.expected) << c.p.X << "," << c.p.Y;
        EXPECT_EQ(pointInPolygon(c.p, reversed(sq)), c.expected) << "cw " << c.p.X << "," << c.p.Y;
    }
}

TEST(RectClip, PathWhollyInsideComesBackUnchanged)
{
    // Clockwise with collinear and repeated points: a Clipper pass would
    // reorder or clean it.
    Path64 p{{1000, 1000}, {1000, 2000}, {1000, 2000}, {1000, 3000}, {3000, 3000}, {3000, 1000}};
    Paths64 out = rectClip({p}, 0, 0, 5000, 5000);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], p);
    // Touching the rectangle's edge still counts as inside.
    out = rectClip({square(0, 0, 5000)}, 0, 0, 5000, 5000);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], square(0, 0, 5000));
}

TEST(RectClip, OutsideAndDegenerate)
{
    // Nothing comes back for a square beyond the rectangle, a square that only shares an edge with
    // it, a two-point path with no area, a rectangle of zero width, or no paths at all.
    EXPECT_TRUE(rectClip({square(6000, 0, 1000)}, 0, 0, 5000, 5000).empty());
    EXPECT_TRUE(rectClip({square(5000, 0, 1000)}, 0, 0, 5000, 5000).empty());   // edge contact only
    EXPECT_TRUE(rectClip({{{1000, 1000}, {2000, 2000}}}, 0, 0, 5000, 5000).empty());
    EXPECT_TRUE(rectClip({square(0, 0, 1000)}, 0, 0, 0, 5000).empty());
    EXPECT_TRUE(rectClip({}, 0, 0, 5000, 5000).empty());
}

TEST(RectClip, CrossingPathsAreCutAndKeepTheirWinding)
{
    // A 10 mm square centred on the origin overlaps the rectangle in one 5 by 5 quarter, 25e6
    // square units, and the clipped piece keeps the sign of its source's winding.
    Paths64 outer = rectClip({square(-5000, -5000, 10000)}, 0, 0, 10000, 10000);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_DOUBLE_EQ(pathArea(outer[0]), 25e6);

    Paths64 hole = rectClip({reversed(square(-5000, -5000, 10000))}, 0, 0, 10000, 10000);
    ASSERT_EQ(hole.size(), 1u);
    EXPECT_DOUBLE_EQ(pathArea(hole[0]), -25e6);
}

TEST(RectClip, RectangleInsideAHoleCancelsOut)
{
    Paths64 ring{square(0, 0, 10000), reversed(square(2000, 2000, 6000))};
    // The rectangle 4..5 x 4..5 lies inside the hole 2..8, so it is cut once from the outer loop
    // and once from the hole. That gives two pieces of equal and opposite area, which a union
    // cancels to nothing.
    Paths64 out = rectClip(ring, 4000, 4000, 5000, 5000);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(signedAreaMm2(out), 0);
    EXPECT_TRUE(uniteAll(out).empty());

    // Across the ring's wall: only the solid part stays.
    out = rectClip(ring, 1000, 1000, 3000, 3000);
    // The box 1..3 x 1..3 covers 4 mm2 of the outer square, and its 2..3 corner (1 mm2) falls in
    // the hole.
    EXPECT_DOUBLE_EQ(signedAreaMm2(out), 4 - 1);
}

TEST(RectClip, OverlappingPathsAreNotMerged)
{
    Paths64 in{square(-1000, 0, 3000), square(0, 0, 3000)};
    // Both squares cover the whole 1 mm box, so two 1 mm2 pieces come back and the signed sum is
    // 2, not the 1 that a union would give.
    Paths64 out = rectClip(in, 0, 0, 1000, 1000);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(signedAreaMm2(out), 2);
}

// Long paths are cut down around the box before the clip; what comes out
// must be exactly what the polygon clipper makes of the whole path.
TEST(RectClip, LongPathsComeOutAsTheWholePathClipped)
{
    // A 600-point star whose radius wobbles between about 9 and 31 mm.
    Path64 star;
    for (int i = 0; i < 600; ++i) {
        const double t = 2 * std::numbers::pi * i / 600;
        const double r = 20 + 8 * std::sin(37 * t) + 3 * std::cos(11 * t);
        star.push_back(Point64(toUnits(r * std::cos(t)), toUnits(r * std::sin(t))));
    }
    // A zigzag that swings between x = -29.7 and x = 30.3 with slowly growing steps in y;
    // thickened by 0.5 mm it becomes one long snake-shaped loop.
    Path64 zigzag;
    for (int k = 0; k < 60; ++k)
        zigzag.push_back(Point64(toUnits(k % 2 ? 30.3 : -29.7), toUnits(-35 + 1.3 * k + 0.011 * k * k)));
    const Paths64 snake = thickenLines({zigzag}, 0.5, false);
    ASSERT_EQ(snake.size(), 1u);
    ASSERT_GE(snake[0].size(), 256u);
    ASSERT_GE(star.size(), 256u);
    const Path64 paths[] = {star, snake[0]};
    struct Box { const char* name; double x0, y0, x1, y1; };
    const Box boxes[] = {
        {"inside the core", -5, -5, 5, 5},          {"across the rim", 15.3, -4.1, 31.7, 6.9},
        {"over a corner", -40, -40, -10.2, -12.7},  {"a thin band", -50, 0.37, 50, 2.91},
        {"a tall strip", 7.77, -50, 9.13, 50},      {"most of it", -25.5, -33.3, 28.1, 26.6},
    };
    for (const Path64& path : paths)
        for (const Box& b : boxes) {
            // The reference is the general intersection with the box given as a polygon; the
            // rectangle clip must match it point for point, not just in area.
            const Paths64 want = intersectPaths({path}, rectPath(b.x0, b.y0, b.x1, b.y1));
            EXPECT_EQ(rectClip({path}, Box2{b.x0, b.y0, b.x1, b.y1}), want) << b.name << " " << path.size();
        }
}

TEST(ClipLines, CutToRegion)
{
    Paths64 sq{square(0, 0, 10000)};
    struct Case { const char* name; Path64 line; size_t pieces; double length; };
    const Case cases[] = {
        {"across", {{-5000, 5000}, {15000, 5000}}, 1, 10000},
        {"inside", {{1000, 1000}, {9000, 1000}}, 1, 8000},
        {"outside", {{-5000, -5000}, {-1000, -1000}}, 0, 0},
        {"bent out and back", {{5000, 2000}, {15000, 2000}, {15000, 8000}, {5000, 8000}}, 2, 10000},
    };
    for (const Case& c : cases) {
        // Each case gives the expected number of pieces and their total length. A line that leaves
        // the square and comes back leaves two 5 mm pieces inside, 10 mm in all.
        Paths64 out = clipLines({c.line}, sq);
        EXPECT_EQ(out.size(), c.pieces) << c.name;
        double len = 0;
        for (const Path64& p : out)
            for (size_t i = 1; i < p.size(); ++i)
                len += std::hypot(double(p[i].X - p[i - 1].X), double(p[i].Y - p[i - 1].Y));
        EXPECT_NEAR(len, c.length, 1e-6) << c.name;
        // Every point of every piece must lie inside the region or on its boundary, never outside.
        for (const Path64& p : out)
            for (const Point64& q : p) EXPECT_NE(pointInPolygon(q, sq[0]), 0) << c.name;
    }
}

TEST(ClipLines, HoleSplitsLine)
{
    // The line at y = 5 crosses the hole, which spans 4 to 6, so it splits in two. Having no
    // lines, or no region, gives nothing.
    Paths64 ring{square(0, 0, 10000), reversed(square(4000, 0 + 4000, 2000))};
    Paths64 out = clipLines({{{-1000, 5000}, {11000, 5000}}}, ring);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(clipLines({}, ring).empty());
    EXPECT_TRUE(clipLines({{{-1000, 5000}, {11000, 5000}}}, {}).empty());
}

TEST(ClipLines, ClosedRingGivenAsOpenLine)
{
    // A ring closed by repeating its first point stays one line when inside.
    Path64 ring = square(2000, 2000, 6000);
    ring.push_back(ring.front());
    Paths64 out = clipLines({ring}, {square(0, 0, 10000)});
    ASSERT_EQ(out.size(), 1u);
    double len = 0;
    for (size_t i = 1; i < out[0].size(); ++i)
        len += std::hypot(double(out[0][i].X - out[0][i - 1].X), double(out[0][i].Y - out[0][i - 1].Y));
    // The four 6 mm sides all lie within the 10 mm square, so the full 24 mm is kept.
    EXPECT_NEAR(len, 24000, 1e-6);
}

TEST(Simplify, ShortPathsUnchanged)
{
    // Three points or fewer come back unchanged, whatever the tolerance.
    Path64 three{{0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(simplifyPath(three, 10, true), three);
    EXPECT_EQ(simplifyPath(three, 10, false), three);
    EXPECT_TRUE(simplifyPath({}, 10, true).empty());
}

TEST(Simplify, DropsCollinearAndRepeatedPoints)
{
    // (5000, 1) is 1 unit off the bottom edge and (0, 4000) lies on the left edge, both within a
    // tolerance of 2, and the repeated corner goes as well, leaving the plain square. That square
    // is already minimal, so simplifying it changes nothing.
    Path64 p{{0, 0}, {5000, 1}, {10000, 0}, {10000, 10000}, {10000, 10000}, {5000, 10000}, {0, 10000}, {0, 4000}};
    EXPECT_EQ(simplifyPath(p, 2, true), square(0, 0, 10000));
    EXPECT_EQ(simplifyPath(square(0, 0, 10000), 2, true), square(0, 0, 10000));
    // Zero tolerance removes nothing, not even exact collinear points.
    EXPECT_EQ(simplifyPath(p, 0, true), p);
}

TEST(Simplify, OpenPathsKeepTheirEnds)
{
    Path64 straight{{0, 0}, {1000, 0}, {2000, 1}, {3000, 0}};
    Path64 ends{{0, 0}, {3000, 0}};
    // Open, the middle points lie within 2 units of the chord from the first point to the last, so
    // only the two ends remain.
    EXPECT_EQ(simplifyPath(straight, 2, false), ends);
    // Closed, the same points collapse to the two that are kept at least.
    EXPECT_EQ(simplifyPath(straight, 2, true).size(), 2u);
}

TEST(Simplify, FlattestVertexGoesFirst)
{
    // Removing (1000, 10) first leaves (2000, 22) 22 units off the chord, so
    // it stays; removing (2000, 22) first would take both.
    Path64 p{{0, 0}, {1000, 10}, {2000, 22}, {3000, 0}};
    Path64 expected{{0, 0}, {2000, 22}, {3000, 0}};
    EXPECT_EQ(simplifyPath(p, 20, false), expected);
}

TEST(Simplify, SpikeIsNotFlat)
{
    // A spike whose neighbours coincide is measured from them, not dropped.
    Path64 p{{0, 0}, {10000, 0}, {10000, 10000}, {5000, 10000}, {5000, 20000}, {5000, 10000}, {0, 10000}};
    Path64 out = simplifyPath(p, 5, true);
    EXPECT_TRUE(contains(out, Point64(5000, 20000)));
}

TEST(Simplify, ManyPaths)
{
    Paths64 in{{{0, 0}, {500, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, {{0, 0}, {1, 1}}};
    // Each path is simplified on its own: the collinear (500, 0) leaves the first path, and the
    // second path, with only two points, stays as given.
    Paths64 out = simplifyPaths(in, 1, true);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], square(0, 0, 1000));
    EXPECT_EQ(out[1], in[1]);
}

TEST(PathsMeeting, KeepsOnlyPathsWhoseBoundsMeetTheBox)
{
    const Paths64 paths{rectPath(0, 0, 10, 10)[0],  rectPath(20, 0, 30, 10)[0], rectPath(10, 10, 12, 12)[0],
                        rectPath(-5, -5, 40, 40)[0], Path64{},                   rectPath(0, 11, 10, 20)[0]};
    // The box 10..20 x 0..10 meets the first three by their edges or corners,
    // and the large one around it; not the empty one, nor one just above.
    const Paths64 kept = pathsMeeting(paths, 10000, 0, 20000, 10000);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0], paths[0]);
    EXPECT_EQ(kept[1], paths[1]);
    EXPECT_EQ(kept[2], paths[2]);
    EXPECT_EQ(kept[3], paths[3]);
    // What the dropped paths leave out does not change an intersection inside the box.
    const Paths64 box = rectPath(10, 0, 20, 10);
    EXPECT_DOUBLE_EQ(pathsAreaMm2(intersectPaths(kept, box)), pathsAreaMm2(intersectPaths(paths, box)));
}
