/*
 * Checks drillWallHoles against a boolean subtraction on walls extruded from integer outlines in
 * micrometres. Each case extrudes its outlines 30 mm tall, drills a copy of the mesh and compares
 * the per-hole flags it returns with the expected ones. It then subtracts one cutter cylinder per
 * drilled hole from the extruded solid to get the reference volume. The drilled mesh must convert
 * back to a solid with status Ok and no self-intersection, and a case that drills nothing must
 * keep its triangles. A second test pins the exact volume one hole takes from a plain wall.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/mesh_ops.h"
#include "geometry/solid.h"
#include "geometry/solid_internal.h"
#include "geometry/wall_hole.h"

using namespace cvl;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A wall `thick` mm thick and `len` mm long, `height` mm tall, along plan
// direction `deg` from `(x, y)`; its long sides get a point every `step` mm,
// every other one `kink` um off the line, as rounding leaves a real wall.
Path64 wallOutline(double x, double y, double len, double thick, double deg, double step, int kink)
{
    // at() turns a point given along and across the wall by deg, then scales mm to integer
    // micrometres with rounding: at deg 0, along 20 and across 2 give (20000, 2000).
    const double dx = std::cos(deg * kPi / 180), dy = std::sin(deg * kPi / 180);
    auto at = [&](double along, double across) {
        return Point64(std::llrint((x + along * dx - across * dy) * 1000),
                       std::llrint((y + along * dy + across * dx) * 1000));
    };
    Path64 path;
    // A step of 0 gives one segment, so each long side has only its two ends; len 40 with step 1
    // gives 40 segments and 41 points per side.
    const int n = step > 0 ? int(std::ceil(len / step)) : 1;
    for (int i = 0; i <= n; ++i) {
        Point64 p = at(len * i / n, 0);
        // Only odd points strictly inside a side move, and always in plan Y whatever deg is, so
        // the four corners stay exactly on the rectangle.
        if (i % 2 == 1 && i < n)
            p.Y += kink;
        path.push_back(p);
    }
    // The far side is walked back from the end, so both sides form one closed loop; at deg 0 that
    // runs counter-clockwise.
    for (int i = n; i >= 0; --i) {
        Point64 p = at(len * i / n, thick);
        if (i % 2 == 1 && i < n)
            p.Y -= kink;
        path.push_back(p);
    }
    return path;
}

Mesh walls(const Paths64& outlines, double height)
{
    return solidToMesh(extrudePolygons(outlines, height));
}

Solid cutter(const WallHole& h)
{
    return placeSolid(cutterCylinder(h.radius, h.length, h.segments), h.x, h.y, h.z, h.axis - 90, 90);
}

struct DrillCase {
    std::string name;
    Paths64 outlines;
    std::vector<WallHole> holes;
    // One expected flag per entry of holes, in the same order.
    std::vector<bool> drilled;
    // The drilled strips are laid flat again: a strip whose points stray a
    // micrometre off its plane may move by that much.
    double volumeTolerance = 1e-4;   // mm3
};

std::vector<DrillCase> drillCases()
{
    const Path64 plain = wallOutline(0, 0, 40, 2, 0, 0, 0);
    const Path64 kinked = wallOutline(0, 0, 40, 2, 0, 1, 1);
    const Path64 slanted = wallOutline(5, 3, 40, 1.6, 120, 1, 1);
    // (sx, sy) is 20 mm along and 0.8 mm across the slanted wall from (5, 3), the same sum at()
    // makes: the middle of its length and of its 1.6 mm thickness.
    const double sx = 5 + 20 * std::cos(120 * kPi / 180) - 0.8 * std::sin(120 * kPi / 180);
    const double sy = 3 + 20 * std::sin(120 * kPi / 180) + 0.8 * std::cos(120 * kPi / 180);
    // At (20, 1, 15) the hole sits mid-length, mid-thickness and mid-height of the 40 x 2 x 30 mm
    // plain wall.
    const WallHole across{20, 1, 15, 90, 4, 4, 32};
    // Copies the across hole, changing only its position and length.
    auto moved = [&](double x, double y, double z, double length) {
        WallHole h = across;
        h.x = x;
        h.y = y;
        h.z = z;
        h.length = length;
        return h;
    };
    return {
        {"a plain wall", {plain}, {across}, {true}},
        {"a wall whose faces have edges across the hole and micrometre kinks", {kinked}, {across}, {true}, 0.1},
        {"a slanted wall", {slanted}, {{sx, sy, 15, 30, 3, 3.6, 32}}, {true}, 0.02},
        {"two holes side by side", {kinked}, {moved(10, 1, 15, 4), moved(25, 1, 15, 4)}, {true, true}, 0.2},
        // The second hole would cut the first one's tube: a boolean's work.
        {"a hole overlapping a drilled one", {kinked}, {moved(10, 1, 15, 4), moved(14, 1, 15, 4)}, {true, false}, 0.1},
        {"a hole too short to pass through", {plain}, {moved(20, 1, 15, 1.5)}, {false}},
        {"a hole reaching the wall's top", {plain}, {moved(20, 1, 27, 4)}, {false}},
        {"a hole reaching the wall's end", {plain}, {moved(2, 1, 15, 4)}, {false}},
        {"a hole across the gap between two walls", {plain, wallOutline(0, 4, 40, 2, 0, 0, 0)},
         {moved(20, 3, 15, 8)}, {false}},
        {"a second wall within the hole's reach", {plain, wallOutline(0, 3, 40, 2, 0, 0, 0)},
         {moved(20, 1, 15, 4)}, {false}},
    };
}

} // namespace

TEST(WallHole, DrillsPlainWallsAsABooleanWouldAndLeavesTheRest)
{
    for (const DrillCase& c : drillCases()) {
        SCOPED_TRACE(c.name);
        const Mesh before = walls(c.outlines, 30);
        Mesh mesh = before;
        // The mesh is changed in place; the returned flags say which holes were cut.
        const std::vector<bool> drilled = drillWallHoles(mesh, c.holes);
        EXPECT_EQ(drilled, c.drilled);

        // What a boolean leaves of the holes that were drilled.
        std::optional<Solid> expected = extrudePolygons(c.outlines, 30);
        // Only holes reported drilled are subtracted, so any hole that was refused must have left
        // its part of the mesh as it was.
        for (size_t i = 0; i < c.holes.size(); ++i)
            if (drilled[i])
                expected = subtractSolid(*expected, cutter(c.holes[i]));
        ASSERT_TRUE(expected);
        EXPECT_NEAR(meshVolume(mesh), meshVolume(solidToMesh(*expected)), c.volumeTolerance);

        bool ok = false;
        const Solid s = meshToSolid(mesh, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(solidStatus(mesh), SolidStatus::Ok);
        EXPECT_FALSE(selfIntersects(s));
        // When no hole was drilled, the mesh must come back with identical triangles and as many
        // vertices as before.
        if (std::find(drilled.begin(), drilled.end(), true) == drilled.end()) {
            EXPECT_EQ(mesh.triangles, before.triangles);
            EXPECT_EQ(mesh.vertices.size(), before.vertices.size());
        }
    }
}

TEST(WallHole, APlainWallLosesExactlyTheRingTimesItsThickness)
{
    const Path64 plain = wallOutline(0, 0, 40, 2, 0, 0, 0);
    Mesh mesh = walls({plain}, 30);
    const double full = meshVolume(mesh);
    const WallHole hole{20, 1, 15, 90, 4, 4, 32};
    ASSERT_EQ(drillWallHoles(mesh, {hole}), std::vector<bool>{true});
    // A 32-sided polygon with circumradius 4 (r² = 16) has area 16 · 16 · sin(2π/32) ≈ 49.94 mm²;
    // times the 2 mm thickness that is about 99.9 mm³.
    const double ring = 0.5 * 32 * 16 * std::sin(2 * kPi / 32);
    EXPECT_NEAR(meshVolume(mesh), full - ring * 2, 1e-9 * full);
}
