#include "geometry/triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace cvl {
namespace {

using Ring = std::vector<Point2>;

std::vector<Point2> flatten(const std::vector<Ring>& rings)
{
    std::vector<Point2> all;
    for (const Ring& r : rings)
        all.insert(all.end(), r.begin(), r.end());
    return all;
}

double cross(const Point2& a, const Point2& b, const Point2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

struct Case {
    std::string name;
    std::vector<Ring> rings;
    size_t triangles;   // expected count
    double area;        // expected covered area
};

class Triangulate : public ::testing::TestWithParam<Case> {};

TEST_P(Triangulate, CoversThePolygonWithInputPointsOnly)
{
    const Case& c = GetParam();
    const auto tris = triangulatePolygon(c.rings);
    const auto pts = flatten(c.rings);
    EXPECT_EQ(tris.size(), c.triangles);
    double area = 0;
    std::set<uint32_t> used;
    for (const auto& t : tris) {
        for (uint32_t i : t) {
            ASSERT_LT(i, pts.size());
            used.insert(i);
        }
        const double a = cross(pts[t[0]], pts[t[1]], pts[t[2]]);
        EXPECT_NE(a, 0.0);
        area += std::abs(a) * 0.5;
    }
    EXPECT_NEAR(area, c.area, 1e-9);
    // No point is added and, for these simple rings, every point is a corner.
    if (c.triangles > 0) {
        EXPECT_EQ(used.size(), pts.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Triangulate,
    ::testing::Values(
        Case{"Square", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 2, 1.0},
        Case{"ClockwiseSquare", {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, 2, 1.0},
        Case{"CollinearPointsKept",
             {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}}, 6, 4.0},
        Case{"LShape", {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, 4, 3.0},
        Case{"SquareWithHole",
             {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}}, 8, 12.0},
        Case{"TwoHoles",
             {{{0, 0}, {10, 0}, {10, 4}, {0, 4}},
              {{1, 1}, {3, 1}, {3, 3}, {1, 3}},
              {{6, 1}, {8, 1}, {8, 3}, {6, 3}}},
             14, 32.0},
        // The polygon clipper leaves such holes: the shared stretch bounds
        // nothing, and the hole is a notch.
        Case{"HoleTouchingTheOuterRingAlongAnEdge",
             {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 0}, {2, 2}, {3, 0}}}, 5, 14.0},
        Case{"TooFewPoints", {{{0, 0}, {1, 0}}}, 0, 0.0},
        Case{"AllCollinear", {{{0, 0}, {1, 0}, {2, 0}}}, 0, 0.0},
        Case{"Empty", {}, 0, 0.0}),
    [](const auto& info) { return info.param.name; });

TEST(TriangulatePolygon, CrossingEdgesGiveNothing)
{
    // A bow tie needs a point at the crossing, which is never added.
    EXPECT_TRUE(triangulatePolygon({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}).empty());
    // A hole poking out of the outer ring likewise.
    EXPECT_TRUE(triangulatePolygon({{{0, 0}, {4, 0}, {4, 4}, {0, 4}},
                                    {{1, 1}, {5, 1}, {5, 3}, {1, 3}}})
                    .empty());
}

TEST(TriangulatePolygon, RepeatedPointTakesTheFirstIndex)
{
    // Point 4 repeats point 0 (a closed ring), point 6 repeats point 2.
    const std::vector<Ring> rings{{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}},
                                  {{0.5, 0.5}, {2, 2}, {1.5, 0.5}}};
    const auto tris = triangulatePolygon(rings);
    ASSERT_FALSE(tris.empty());
    for (const auto& t : tris)
        for (uint32_t i : t) {
            EXPECT_NE(i, 4u);
            EXPECT_NE(i, 6u);
        }
}

TEST(TriangulatePolygon, TrianglesAreCounterClockwise)
{
    const std::vector<Ring> rings{{{0, 0}, {0, 3}, {3, 3}, {3, 0}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}};
    const auto pts = flatten(rings);
    for (const auto& t : triangulatePolygon(rings))
        EXPECT_GT(cross(pts[t[0]], pts[t[1]], pts[t[2]]), 0);
}

} // namespace
} // namespace cvl
