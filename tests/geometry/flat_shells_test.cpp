// Slivers of no volume are dropped; every other shell stays as it was.
#include <gtest/gtest.h>

#include "geometry/flat_shells.h"
#include "geometry/mesh_ops.h"
#include "support/box_mesh.h"

using namespace cvl;

namespace {

// Concatenates the parts in order through appendMesh, so each part's vertices come after those of
// the parts before it.
Mesh joined(const std::vector<Mesh>& parts)
{
    Mesh m;
    for (const Mesh& p : parts) appendMesh(m, p);
    return m;
}

} // namespace

TEST(FlatShells, OnlyClosedSliversGo)
{
    const Mesh piece = test::boxMesh({0, 0, 0}, {50, 40, 20});
    const Mesh sliver = test::boxMesh({60, 0, 0}, {60.4, 0.003, 8});   // 0.4 x 0.003 x 8 mm
    const Mesh cube = test::boxMesh({70, 0, 0}, {71, 1, 1});           // small, but solid
    Mesh openSliver = sliver;
    // Dropping one triangle leaves this sliver open, which lets a case check that only closed
    // slivers are removed.
    openSliver.triangles.pop_back();
    struct Case {
        const char* what;
        Mesh in;
        size_t triangles, vertices;
    };
    // Each box has 12 triangles and 8 vertices; the open sliver keeps 11 triangles, giving 12 + 11
    // = 23.
    const Case cases[] = {
        {"piece and sliver", joined({piece, sliver}), 12, 8},
        {"sliver between parts", joined({cube, sliver, piece}), 24, 16},
        {"a small cube stays", joined({piece, cube}), 24, 16},
        {"an open sliver stays", joined({piece, openSliver}), 23, 16},
        {"a sliver alone stays", sliver, 12, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mesh out = withoutFlatShells(c.in, 0.01);
        EXPECT_EQ(out.triangles.size(), c.triangles);
        EXPECT_EQ(out.vertices.size(), c.vertices);
        // A dropped sliver is closed and holds 0.4 * 0.003 * 8 = 0.0096 mm3, so bad edges stay the
        // same and the volume moves by less than 0.01.
        EXPECT_EQ(countBadEdges(out), countBadEdges(c.in));
        EXPECT_NEAR(meshVolume(out), meshVolume(c.in), 0.01);
    }
    // What stays keeps its vertices and triangles in order.
    const Mesh out = withoutFlatShells(joined({cube, sliver, piece}), 0.01);
    EXPECT_EQ(out.vertices[0].x, 70);
    // With the sliver gone, the piece's vertices move down from index 16 to 8, and its triangles
    // are renumbered to match.
    EXPECT_EQ(out.vertices[8].x, 0);
    EXPECT_EQ(out.triangles[12][0], 8u);
}
