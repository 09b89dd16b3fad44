/*
 * Checks clipAtOwnPoints, a box clip that builds pieces only from a path's own points and the box
 * corners, against the general clipper rectClip. It returns false with no output for paths it
 * refuses, such as one with an edge crossing the border between its points. When it returns true,
 * its pieces must bound rectClip's region, turning the same way. Grids of densified blobs, cut as
 * the extrusion cuts them, show that most cells take this fast path, and triangulateCell is
 * checked to cover overlapping paths once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "geometry/box_clip.h"
#include "geometry/extrude_plan.h"
#include "geometry/polygons.h"
#include "path_fixtures.h"

using namespace cvl;

namespace {

using fixtures::blob;
using fixtures::reversed;
using fixtures::um;

// Signed, so holes subtract and the sign shows which way the pieces turn.
double signedArea(const Paths64& paths)
{
    double a = 0;
    for (const Path64& p : paths)
        a += pathArea(p);
    return a;
}

// The same region as the polygon clipper's, turning the same way, made of
// the path's own points and the box's corners only.
void expectSameAsPolygonClipper(const Path64& path, const Paths64& got, int64_t x0, int64_t y0, int64_t x1,
                                int64_t y1)
{
    const Paths64 want = rectClip({path}, x0, y0, x1, y1);
    // Matching signed area plus empty differences both ways proves the same region, not just the
    // same total.
    EXPECT_EQ(signedArea(got), signedArea(want));
    EXPECT_EQ(pathsAreaMm2(subtractPaths(uniteAll(got), uniteAll(want))), 0);
    EXPECT_EQ(pathsAreaMm2(subtractPaths(uniteAll(want), uniteAll(got))), 0);
    // Any other point would be a computed crossing, which the fast clip must not add.
    std::set<std::pair<int64_t, int64_t>> known{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const Point64& p : path)
        known.insert({p.X, p.Y});
    for (const Path64& piece : got)
        for (const Point64& p : piece)
            EXPECT_TRUE(known.count({p.X, p.Y})) << p.X << " " << p.Y;
}

struct ClipCase {
    std::string name;
    Path64 path;
    // Expected return of clipAtOwnPoints; pieces is checked only when this is true.
    bool fast;
    size_t pieces;
};

// The box is (0, 0) - (10, 10) mm.
std::vector<ClipCase> clipCases()
{
    // Coordinates are micrometres, so 10000 is the box's far side. The slow rows cross the border
    // between their points or touch it at a point.
    return {
        {"a square across two sides, crossing at its points",
         um({{5000, -5000}, {15000, -5000}, {15000, 5000}, {10000, 5000}, {5000, 5000}, {5000, 0}}), true, 1},
        {"a U shape entering twice",
         um({{2000, -2000}, {8000, -2000}, {8000, 0}, {8000, 6000}, {7000, 6000}, {7000, 0}, {7000, -1000},
             {3000, -1000}, {3000, 0}, {3000, 6000}, {2000, 6000}, {2000, 0}}),
         true, 2},
        {"a hole across a side", reversed(um({{5000, -5000}, {15000, -5000}, {15000, 5000}, {10000, 5000},
                                              {5000, 5000}, {5000, 0}})),
         true, 1},
        {"a piece of an earlier clip, along the border the way it turns",
         um({{-3000, 0}, {0, 0}, {6000, 0}, {6000, 4000}, {0, 4000}, {-3000, 4000}}), true, 1},
        {"a piece of a hole from an earlier clip, along the border the way it turns",
         reversed(um({{-3000, 0}, {0, 0}, {6000, 0}, {6000, 4000}, {0, 4000}, {-3000, 4000}})), true, 1},
        {"a piece beside the box, along the border the other way",
         um({{-4000, -4000}, {6000, -4000}, {6000, 0}, {0, 0}, {0, 5000}, {-4000, 5000}}), true, 0},
        {"a ring round the box", um({{-5000, -5000}, {15000, -5000}, {15000, 15000}, {-5000, 15000}}), true, 1},
        {"a hole round the box", reversed(um({{-5000, -5000}, {15000, -5000}, {15000, 15000}, {-5000, 15000}})),
         true, 1},
        {"a ring inside", um({{2000, 2000}, {4000, 2000}, {3000, 4000}}), true, 1},
        {"a ring that passes by", um({{12000, 2000}, {14000, 2000}, {13000, 4000}}), true, 0},
        {"an edge crossing the border between its points", um({{5000, 5000}, {15000, 5000}, {5000, 8000}}), false,
         0},
        {"an edge cutting a corner off", um({{-1000, 8000}, {2000, 11000}, {-1000, 11000}}), false, 0},
        {"two runs meeting at a point of the border",
         um({{3000, -2000}, {5000, 0}, {7000, -2000}, {7000, 3000}, {5000, 0}, {3000, 3000}}), false, 0},
        {"a ring round the box touching its border",
         um({{-5000, -5000}, {15000, -5000}, {15000, 15000}, {10000, 5000}, {15000, 15001}, {-5000, 15000}}),
         false, 0},
    };
}

} // namespace

TEST(BoxClip, ClipsAtThePathsOwnPointsAsThePolygonClipperDoes)
{
    for (const ClipCase& c : clipCases()) {
        SCOPED_TRACE(c.name);
        Paths64 got;
        const bool fast = clipAtOwnPoints(c.path, 0, 0, 10000, 10000, got);
        EXPECT_EQ(fast, c.fast);
        // A refused clip must leave got empty.
        if (!fast) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        EXPECT_EQ(got.size(), c.pieces);
        expectSameAsPolygonClipper(c.path, got, 0, 0, 10000, 10000);
    }
}

TEST(BoxClip, CellsOfBlobsCutAtTheGridLinesMatchThePolygonClipper)
{
    // Blobs and holes densified at the lines of a 3 mm grid, then every
    // cell and every strip of three rows clipped, as the extrusion does.
    const Paths64 blobs{blob(15, 15, 14, 150, 3), reversed(blob(15, 15, 5, 60, 5)), blob(40, 12, 9, 90, 9)};
    const int64_t step = 3000, origin = 137;
    // Adds points where edges cross the 3 mm grid lines starting at 137 um, so cells can be cut at
    // the paths' own points. The loops start a step early to cover the first lines.
    const Paths64 dense = densifyAtGridLines(blobs, origin, origin, step, step, nullptr);
    size_t fast = 0, all = 0;
    for (int64_t y = origin - step; y < 35000; y += step)
        for (int64_t x = origin - step; x < 55000; x += step) {
            // Each cell is clipped alone and as a box 20 steps wide and 3 rows tall from its
            // corner.
            for (const auto& [x1, y1] : {std::pair{x + step, y + step}, {x + 20 * step, y + 3 * step}})
                for (const Path64& path : dense) {
                    Paths64 got;
                    ++all;
                    // Refused clips only count towards all.
                    if (!clipAtOwnPoints(path, x, y, x1, y1, got))
                        continue;
                    ++fast;
                    SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
                    expectSameAsPolygonClipper(path, got, x, y, x1, y1);
                }
        }
    // Cells cut from the pieces of a strip: their edges run along the
    // strip's border, which the cells share.
    for (int64_t y = origin; y < 30000; y += step) {
        // Cutting each row first with rectClip gives pieces whose edges lie on the row's border,
        // the case the cell clip below must handle.
        const Paths64 row = rectClip(dense, origin - step, y, 55000, y + step);
        for (int64_t x = origin - step; x < 55000; x += step)
            for (const Path64& path : row) {
                Paths64 got;
                ++all;
                if (!clipAtOwnPoints(path, x, y, x + step, y + step, got))
                    continue;
                ++fast;
                SCOPED_TRACE("row " + std::to_string(x) + " " + std::to_string(y));
                expectSameAsPolygonClipper(path, got, x, y, x + step, y + step);
            }
    }
    // More than nine in ten clips must take the fast path.
    EXPECT_GT(fast, all * 9 / 10);
    // clipToBox gives the polygon clipper's region whichever way each path goes.
    const Paths64 strip = clipToBox(dense, origin, origin + step, origin + 15 * step, origin + 4 * step);
    // The box is 15 steps wide and 3 tall; signed area checks region and turning together.
    EXPECT_EQ(signedArea(strip), signedArea(rectClip(dense, origin, origin + step, origin + 15 * step, origin + 4 * step)));
}

TEST(BoxClip, CellsTriangulateTheRegionOnceWhereTheirPathsOverlap)
{
    // Two paths whose pieces overlap in the cell (as snapping may leave
    // them), an island in a hole, and a hole across the cell: the triangles
    // cover the region the paths bound together, each part once.
    struct Case {
        std::string name;
        Paths64 paths;
        // Expected union area inside the 1000 um cell. In the first row, -200 to 1200 is clipped
        // to 1000 wide by 600 tall, with the overlap counted once.
        double area;   // um2
    } cases[] = {
        {"overlapping outers", {um({{-200, 100}, {0, 100}, {600, 100}, {600, 700}, {0, 700}, {-200, 700}}),
                                um({{400, 100}, {1000, 100}, {1200, 100}, {1200, 700}, {1000, 700}, {400, 700}})},
         1000.0 * 600},
        {"an island in a hole", {um({{-100, -100}, {1100, -100}, {1100, 1100}, {-100, 1100}}),
                                 reversed(um({{200, 200}, {800, 200}, {800, 800}, {200, 800}})),
                                 um({{400, 400}, {600, 400}, {600, 600}, {400, 600}})},
         1000.0 * 1000 - 600.0 * 600 + 200.0 * 200},
        {"a hole across the border", {um({{-100, -100}, {1100, -100}, {1100, 1100}, {-100, 1100}}),
                                      reversed(um({{500, 200}, {1000, 200}, {1500, 200}, {1500, 800},
                                                   {1000, 800}, {500, 800}}))},
         1000.0 * 1000 - 500.0 * 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Collects welded points; the triangles index into table.points.
        WeldTable table;
        std::vector<Triangle> triangles;
        std::vector<uint8_t> kinds;
        triangulateCell(c.paths, 0, 0, 1000, table, triangles, kinds, 0);
        double area = 0;
        for (const Triangle& t : triangles) {
            const Point64 &a = table.points[t[0]], &b = table.points[t[1]], &d = table.points[t[2]];
            // Half the cross product gives each triangle's signed area, so a triangle wound
            // backwards or laid twice changes the sum.
            area += 0.5 * double((b.X - a.X) * (d.Y - a.Y) - (b.Y - a.Y) * (d.X - a.X));
        }
        // Exact equality holds since all coordinates are whole micrometres.
        EXPECT_DOUBLE_EQ(area, c.area);
    }
}
