// The material of a piece: walls and flanges extruded as one solid, also
// where a flange sliver along a wall keeps the first try open.
#include <gtest/gtest.h>

#include "geometry/extrude.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "structure/piece_material.h"

using namespace cvl;

namespace {

// Walls stand this far inside the skins, top and bottom.
constexpr double kInset = 0.01;

} // namespace

TEST(PieceMaterial, WallsAndFlangesAsOneSolid)
{
    // A wall cross with flanges around it that overlap the walls by 0.3 mm, as
    // the piece regions do, and a flange edge that meets a wall corner at a
    // shallow angle, which each region's own clean-up would move apart.
    const HeightFn bottom = [](double, double) { return 0.0; };
    const HeightFn top = [](double x, double) { return 30.0 + x / 50; };
    const Paths64 walls = unitePaths(rectPath(10, 48, 190, 52), rectPath(98, 10, 102, 90));
    Paths64 flanges = subtractPaths(rectPath(20, 30, 180, 70), offsetPaths(walls, -0.3, true));
    flanges = unitePaths(flanges, {Path64{{toUnits(150), toUnits(51.7)}, {toUnits(170), toUnits(51.7)},
                                          {toUnits(170.004), toUnits(80)}, {toUnits(150), toUnits(80)}}});
    const std::optional<Paths64> fine = offsetPaths(rectPath(0, 0, 200, 100), 0, true);
    for (const std::optional<Paths64>& mask : {std::optional<Paths64>{}, fine}) {
        const PieceMaterial one = extrudePieceMaterial(walls, flanges, 8, bottom, top, mask);
        ASSERT_TRUE(one.single);
        ASSERT_EQ(one.solids.size(), 1u);
        const Mesh mesh = solidToMesh(one.solids[0]);
        EXPECT_EQ(countBadEdges(mesh), 0u);
        const PieceMaterial two = extrudePieceMaterial(walls, flanges, 8, bottom, top, mask, false);
        ASSERT_FALSE(two.single);
        ASSERT_EQ(two.solids.size(), 2u);
        const auto both = uniteAllSolids(two.solids);
        ASSERT_TRUE(both);
        // The separate flanges stand 0.01 mm further inside the skins.
        const double flangeOnly = pathsAreaMm2(subtractPaths(flanges, walls));
        EXPECT_NEAR(meshVolume(mesh), meshVolume(solidToMesh(*both)) + flangeOnly * 0.02, 0.5);
    }
    // Without flanges the walls are one plain extrusion.
    const PieceMaterial bare = extrudePieceMaterial(walls, {}, 8, bottom, top, std::nullopt);
    ASSERT_EQ(bare.solids.size(), 1u);
    EXPECT_FALSE(bare.single);
}

TEST(PieceMaterial, FlangeSliverAlongAWallStaysOneSolid)
{
    // Flanges whose edge runs 1 um outside a wall's edge: beside the wall they
    // leave a strip 1 um wide over part of its length, and one whose other
    // end reaches a wall corner.
    const HeightFn bottom = [](double, double) { return 0.0; };
    const HeightFn top = [](double x, double) { return 30.0 + x / 50; };
    const Paths64 walls = unitePaths(rectPath(10, 48, 190, 52), rectPath(98, 10, 102, 90));
    const Paths64 body = subtractPaths(rectPath(20, 30, 180, 48.3), offsetPaths(walls, -0.3, true));
    struct Case {
        double x0, x1;
    } cases[] = {{40, 90}, {60, 98}, {30, 170}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x0);
        const Paths64 flanges = unitePaths(body, rectPath(c.x0, 47.7, c.x1, 52.001));
        const Paths64 plain = unitePaths(body, rectPath(c.x0, 47.7, c.x1, 52));
        // The strip as it stands keeps the extrusion open.
        const Paths64 w = uniteAll(simplifyPaths(walls, 5.0, true));
        bool closed = true;
        meshToSolid(extrudeLayers({LayerRegion{w, 0}, LayerRegion{subtractPaths(flanges, w), 1}},
                                  [](double, double) { return kInset; },
                                  [&](double x, double y) { return top(x, y) - kInset; }, 8 - kInset, 8, 0.3,
                                  std::nullopt, 8),
                    &closed);
        EXPECT_FALSE(closed);
        const PieceMaterial one = extrudePieceMaterial(walls, flanges, 8, bottom, top, std::nullopt);
        ASSERT_TRUE(one.single);
        ASSERT_EQ(one.solids.size(), 1u);
        const Mesh mesh = solidToMesh(one.solids[0]);
        EXPECT_EQ(countBadEdges(mesh), 0u);
        // The later tries run three at a time and take the same one.
        const PieceMaterial spread =
            extrudePieceMaterial(walls, flanges, 8, bottom, top, std::nullopt, true, nullptr, [] { return 3u; });
        ASSERT_EQ(spread.solids.size(), 1u);
        const Mesh same = solidToMesh(spread.solids[0]);
        EXPECT_EQ(same.triangles, mesh.triangles);
        ASSERT_EQ(same.vertices.size(), mesh.vertices.size());
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            EXPECT_EQ(same.vertices[i].x, mesh.vertices[i].x);
            EXPECT_EQ(same.vertices[i].y, mesh.vertices[i].y);
            EXPECT_EQ(same.vertices[i].z, mesh.vertices[i].z);
        }
        // The strip is dropped; elsewhere the flanges move by a few micrometres
        // at most: 5 um over their 2 x 8 mm faces along some 200 mm of walls.
        const PieceMaterial ref = extrudePieceMaterial(walls, plain, 8, bottom, top, std::nullopt);
        ASSERT_TRUE(ref.single);
        ASSERT_EQ(ref.solids.size(), 1u);
        EXPECT_NEAR(meshVolume(mesh), meshVolume(solidToMesh(ref.solids[0])), 200 * 16 * 0.005);
    }
}
