// Cutting a closed mesh by a box without making it a solid: the parts of a
// mesh cut in steps must be the parts a single cut of the solid gives.
#include <gtest/gtest.h>

#include <algorithm>

#include "geometry/mesh_ops.h"
#include "geometry/solid.h"
#include "support/box_mesh.h"

using namespace cvl;

TEST(ClipClosedMesh, PartsAreClosedAndMatchTheSolidCut)
{
    // A ring (a box with a box-shaped hole), so that a cut crosses it twice
    // and the caps have two rings.
    bool ok = false;
    const Solid outer = meshToSolid(test::boxMesh({0, 0, 0}, {40, 20, 10}), &ok);
    ASSERT_TRUE(ok);
    const Solid hole = meshToSolid(test::boxMesh({5, 5, -1}, {35, 15, 11}), &ok);
    ASSERT_TRUE(ok);
    const auto ring = outer - hole;
    ASSERT_TRUE(ring);
    const Mesh mesh = solidToMesh(*ring);

    struct Case {
        const char* what;
        double x0, x1;
        double volume;
    };
    const Case cases[] = {
        {"left end, one piece", -5, 4, 4 * 20 * 10},
        {"across the hole, two pieces", 10, 20, 10 * 10 * 10},
        {"the whole ring", -5, 45, 40 * 20 * 10 - 30 * 10 * 10},
        // The hole's corners lie on both planes: the caps end on their copies.
        {"on the hole's ends, two pieces", 5, 35, 2 * 30 * 5 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In two steps, as the rail is cut: first the column, then the piece.
        const auto column = clipClosedMesh(mesh, -100, -1, -1, 100, 21, 11);
        ASSERT_TRUE(column);
        const auto part = clipClosedMesh(*column, c.x0, -1, -1, c.x1, 21, 11);
        ASSERT_TRUE(part);
        EXPECT_EQ(countBadEdges(*part), 0u);
        EXPECT_NEAR(meshVolume(*part), c.volume, 1e-9);
        const auto direct = clipSolid(*ring, c.x0, -1, -1, c.x1, 21, 11);
        ASSERT_TRUE(direct);
        EXPECT_NEAR(meshVolume(*part), meshVolume(solidToMesh(*direct)), 1e-9);
        // Every vertex is used: nothing of the cut-away parts is carried along.
        std::vector<bool> used(part->vertices.size(), false);
        for (const auto& t : part->triangles)
            for (uint32_t i : t)
                used[i] = true;
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
    }
}

TEST(ClipClosedMesh, BoxAwayFromTheMeshGivesNothing)
{
    const Mesh box = test::boxMesh({0, 0, 0}, {10, 10, 10});
    const auto part = clipClosedMesh(box, 20, 20, 20, 30, 30, 30);
    ASSERT_TRUE(part);
    EXPECT_TRUE(part->triangles.empty());
    const auto flat = clipClosedMesh(box, 0, 0, 0, 0, 10, 10);
    ASSERT_TRUE(flat);
    EXPECT_TRUE(flat->triangles.empty());
}
