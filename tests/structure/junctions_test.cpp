/*
 * Tests how findJunctions turns rib polylines into nodes. A table of small fixtures checks node
 * counts and sorted arm angles, including ends a few micrometres off and near-duplicate arms.
 * Further tests cover strict containment in an area with a hole, node size as the distance to the
 * nearest other node, merging of arms into points by addJunctionArm, and a brute-force crossing
 * count over long ribs. Each fixture is built in millimetres through line() and checked against an
 * area.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/polygons.h"
#include "structure/junctions.h"
#include "structure/junctions_internal.h"

using namespace cvl;

namespace {

constexpr double kPi = std::numbers::pi;

// Builds one polyline from millimetre pairs, converting each coordinate to integer units with
// toUnits.
Path64 line(std::initializer_list<std::pair<double, double>> pts)
{
    Path64 p;
    for (auto [x, y] : pts) p.emplace_back(toUnits(x), toUnits(y));
    return p;
}

// A 200 mm square around the origin, so every small fixture lies strictly inside it.
const Paths64 kSquare = rectPath(-100, -100, 100, 100);

// The node's arm angles in degrees, rounded to thousandths and sorted, so the cases can list them
// without knowing the order findJunctions returns them in; for example π/6 becomes 30.
std::vector<double> sortedDegrees(const PatternNode& n)
{
    std::vector<double> d;
    for (double a : n.armAngles) d.push_back(std::round(a * 180 / kPi * 1000) / 1000);
    std::sort(d.begin(), d.end());
    return d;
}

} // namespace

TEST(Junctions, ArmsOfSmallFixtures)
{
    struct Case {
        const char* what;
        Paths64 lines;
        size_t nodes;
        std::vector<double> arms;   // degrees, sorted, of the first node
    } cases[] = {
        {"two crossing diamond ribs", {line({{-50, -30}, {50, 30}}), line({{-50, 30}, {50, -30}})}, 1,
         {-149.036, -30.964, 30.964, 149.036}},
        {"three hexagon edges at a vertex",
         {line({{0, 0}, {10, 0}}), line({{0, 0}, {-5, 8.660254}}), line({{-5, -8.660254}, {0, 0}})}, 1,
         {-120, 0, 120}},
        {"collinear end to end", {line({{-10, 0}, {0, 0}}), line({{0, 0}, {10, 0}})}, 0, {}},
        {"one polyline with a bend", {line({{-10, 0}, {0, 0}, {0, 10}})}, 0, {}},
        {"a T", {line({{-10, 0}, {10, 0}}), line({{0, 0}, {0, 10}})}, 1, {0, 90, 180}},
        {"arms 3 degrees apart count once",
         {line({{0, 0}, {10, 0}}), line({{0, 0}, {10 * std::cos(3 * kPi / 180), 10 * std::sin(3 * kPi / 180)}}),
          line({{0, 0}, {-10, 0}})},
         0, {}},
        {"-179 and +179 degrees count once",
         {line({{0, 0}, {10 * std::cos(179 * kPi / 180), 10 * std::sin(179 * kPi / 180)}}),
          line({{0, 0}, {10 * std::cos(-179 * kPi / 180), 10 * std::sin(-179 * kPi / 180)}}),
          line({{0, 0}, {10, 0}})},
         0, {}},
        // Ends rounded to micrometres: a rib that overshoots or stops short
        // by a micrometre still just ends there.
        {"hexagon vertex with one edge a micrometre off",
         {line({{0, 0}, {10, 0}}), line({{0, 0}, {-5, 8.660254}}), line({{-5, -8.660254}, {-0.001, 0.0}})}, 1,
         {-120, 0, 120}},
        {"hexagon vertex with one edge overshooting a micrometre",
         {line({{0, 0}, {10, 0}}), line({{0, 0}, {-5, 8.660254}}), line({{-5, -8.660254}, {0.0005, 0.001}})}, 1,
         {-120, 0, 120}},
        {"a T whose stem stops 5 micrometres short", {line({{-10, 0}, {10, 0}}), line({{0, 0.005}, {0, 10}})}, 1,
         {0, 90, 180}},
        {"zero-length segments and single points add nothing",
         {line({{-10, 0}, {0, 0}}), line({{0, 0}, {0, 0}}), line({{0, 0}}), line({{0, 0}, {10, 0}})}, 0, {}},
    };
    // For each case, the node count must match first, and arms are only compared when a node is
    // expected.
    for (const Case& c : cases) {
        auto nodes = findJunctions(c.lines, kSquare);
        ASSERT_EQ(nodes.size(), c.nodes) << c.what;
        if (c.nodes == 0) continue;
        std::vector<double> got = sortedDegrees(nodes[0]);
        ASSERT_EQ(got.size(), c.arms.size()) << c.what;
        // A tolerance of 0.01 degrees absorbs the rounding of 8.660254 for 5·√3 in the hexagon
        // fixtures.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.arms[i], 0.01) << c.what;
        for (double a : nodes[0].armAngles) {
            EXPECT_GE(a, -kPi);
            EXPECT_LE(a, kPi);
        }
        // A fixture with a single node has no other node to measure to, so its size is expected to
        // be 1e9.
        EXPECT_EQ(nodes[0].size, 1e9) << c.what;
    }
}

TEST(Junctions, OnlyStrictlyInsideTheAreaAndOutsideItsHoles)
{
    // Area: square 0..100 with a hole 40..60.
    Paths64 area = rectPath(0, 0, 100, 100);
    Path64 hole = rectPath(40, 40, 60, 60)[0];
    // Reversing the hole's points gives it the opposite winding to the outer square, so it is read
    // as a hole.
    std::reverse(hole.begin(), hole.end());
    area.push_back(hole);
    auto cross = [](double x, double y) {
        return Paths64{line({{x - 5, y}, {x + 5, y}}), line({{x, y - 5}, {x, y + 5}})};
    };
    struct Case {
        double x, y;
        bool node;
    } cases[] = {{20, 20, true}, {0, 50, false}, {50, 50, false}, {150, 50, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(findJunctions(cross(c.x, c.y), area).size(), c.node ? 1u : 0u) << c.x << " " << c.y;
        // regionContains must agree with findJunctions on each point.
        EXPECT_EQ(regionContains(area, c.x, c.y), c.node) << c.x << " " << c.y;
    }
}

TEST(Junctions, SizeIsTheDistanceToTheNearestOtherNode)
{
    auto plus = [](double x, double y) {
        return Paths64{line({{x - 5, y}, {x + 5, y}}), line({{x, y - 5}, {x, y + 5}})};
    };
    // Three pluses centred at (0,0), (40,0) and (40,70); the third is 70 from (40,0) and about
    // 80.6 from (0,0).
    Paths64 lines = plus(0, 0);
    auto more = plus(40, 0);
    lines.insert(lines.end(), more.begin(), more.end());
    more = plus(40, 70);
    lines.insert(lines.end(), more.begin(), more.end());
    auto nodes = findJunctions(lines, kSquare);
    ASSERT_EQ(nodes.size(), 3u);
    // Sorting by x+y gives the order 0, 40, 110, matching sizes 40, 40 and 70.
    std::sort(nodes.begin(), nodes.end(), [](auto& a, auto& b) { return a.x + a.y < b.x + b.y; });
    EXPECT_DOUBLE_EQ(nodes[0].size, 40);
    EXPECT_DOUBLE_EQ(nodes[1].size, 40);
    EXPECT_DOUBLE_EQ(nodes[2].size, 70);
}

TEST(Junctions, ArmsMergeIntoPointsWithinFiftyMicrometres)
{
    JunctionPoints pts;
    addJunctionArm(pts, 0.099, 0.0, 1.0);
    addJunctionArm(pts, 0.101, 0.0, 2.0);    // next grid cell, 2 um away
    addJunctionArm(pts, 0.148, 0.0, 3.0);    // 49 um from the first point
    addJunctionArm(pts, 0.150, 0.0, 4.0);    // 51 um: a new point
    ASSERT_EQ(pts.points.size(), 2u);
    // The merged point stays at its first arm's position rather than moving toward later arms.
    EXPECT_EQ(pts.points[0].x, 0.099);       // keeps its first position
    EXPECT_EQ(pts.points[0].arms, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(pts.points[1].arms, (std::vector<double>{4.0}));
}

// Long ribs crossing the whole area, many of them on exact bucket borders:
// every crossing a plain pairwise test finds must become a node.
TEST(Junctions, LongRibsFindEveryCrossing)
{
    Paths64 lines;
    // Offsets run from -90 to 90 mm in steps of 10, placing horizontals, verticals and 45-degree
    // diagonals on shared points.
    for (int i = -9; i <= 9; ++i) {
        double o = i * 10.0;
        lines.push_back(line({{-300, o}, {300, o}}));                     // on bucket rows
        lines.push_back(line({{o, -300}, {o, 300}}));                     // on bucket columns
        lines.push_back(line({{o - 300, -300}, {o + 300, 300}}));         // diagonals through them
    }
    // Every rib reaches ±300, well past this ±95 area, so treating ribs as infinite lines below
    // finds the same crossings.
    const Paths64 area = rectPath(-95, -95, 95, 95);
    size_t expected = 0;
    {
        // Count distinct crossing points strictly inside by brute force.
        std::vector<std::pair<long, long>> seen;
        for (size_t a = 0; a < lines.size(); ++a)
            for (size_t b = a + 1; b < lines.size(); ++b) {
                double ax = toMm(lines[a][0].X), ay = toMm(lines[a][0].Y);
                double dax = toMm(lines[a][1].X) - ax, day = toMm(lines[a][1].Y) - ay;
                double bx = toMm(lines[b][0].X), by = toMm(lines[b][0].Y);
                double dbx = toMm(lines[b][1].X) - bx, dby = toMm(lines[b][1].Y) - by;
                double cr = dax * dby - day * dbx;
                // Parallel ribs never cross.
                if (std::fabs(cr) < 1e-9) continue;
                // t is the parameter along rib a where it meets rib b, from the 2D cross products.
                double t = ((bx - ax) * dby - (by - ay) * dbx) / cr;
                double x = ax + t * dax, y = ay + t * day;
                // Crossings on or beyond the border are dropped, because only strictly inside
                // crossings become nodes.
                if (std::fabs(x) >= 95 || std::fabs(y) >= 95) continue;
                // Keys rounded to 0.01 mm let three or more ribs through one point count as a
                // single crossing.
                std::pair<long, long> key{std::lround(x * 100), std::lround(y * 100)};
                if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
            }
        expected = seen.size();
    }
    auto nodes = findJunctions(lines, area);
    EXPECT_EQ(nodes.size(), expected);
    // Each crossing involves at least two ribs passing through, so each node has four arms or
    // more.
    for (const PatternNode& n : nodes) EXPECT_GE(n.armAngles.size(), 4u);
}
