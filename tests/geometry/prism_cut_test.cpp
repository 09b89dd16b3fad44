#include <gtest/gtest.h>

#include <cmath>

#include "geometry/mesh_ops.h"
#include "geometry/path_fixtures.h"
#include "geometry/polygons.h"
#include "geometry/prism_cut.h"
#include "geometry/solid.h"
#include "import/board_fixtures.h"

namespace cvl {
namespace {

double meshArea(const Mesh& m)
{
    double area = 0;
    for (const auto& t : m.triangles) {
        const Vec3 &a = m.vertices[t[0]], &b = m.vertices[t[1]], &c = m.vertices[t[2]];
        const Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        const Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        area += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) / 2;
    }
    return area;
}

// The same cut made by the solid boolean, as the board's rail was made before.
Mesh cutByBoolean(const Mesh& board, const Paths64& regions)
{
    Vec3 lo, hi;
    meshBounds(board, lo, hi);
    const Solid prism = translateSolid(extrudePolygons(regions, hi.z - lo.z + 40), {0, 0, lo.z - 20});
    const std::optional<Solid> rest = subtractSolid(meshToSolid(board), prism);
    return rest ? solidToMesh(*rest) : Mesh{};
}

Mesh lensBoard()
{
    return fixtures::parametricBoard(48, 48, false);
}

// A rectangle in mm as micrometre paths.
Path64 rect(double x0, double y0, double x1, double y1)
{
    return rectPath(x0, y0, x1, y1)[0];
}

TEST(CutOutsidePrism, SameSolidAsTheBoolean)
{
    const Mesh box = fixtures::boxBoard(200, 60, 20);
    const Mesh lens = lensBoard();
    Vec3 lo, hi;
    meshBounds(lens, lo, hi);
    const double mx = (lo.x + hi.x) / 2;
    struct Case {
        const char* name;
        const Mesh* board;
        Paths64 regions;
    };
    const Case cases[] = {
        // Outline corners inside the box's two top faces, edges across its diagonal.
        {"box, blob", &box, {fixtures::blob(100, 0, 25, 40, 7)}},
        {"box, rectangle on the diagonal", &box, {rect(10, -20, 190, 20)}},
        {"lens, inset rectangle", &lens, {rect(lo.x + 40, -0.2 * hi.y, hi.x - 40, 0.2 * hi.y)}},
        // Corners on the centre line, where board edges run.
        {"lens, diamond on the centre line", &lens,
         {fixtures::um({{llround(1000 * (mx - 300)), 0}, {llround(1000 * mx), llround(100 * hi.y)},
                        {llround(1000 * (mx + 300)), 0}, {llround(1000 * mx), -llround(100 * hi.y)}})}},
        // Even-odd: a ring leaves an island of board inside the prism.
        {"lens, ring", &lens, {fixtures::blob(mx, 0, 0.5 * hi.y, 60, 3), fixtures::blob(mx, 0, 0.2 * hi.y, 30, 5)}},
        {"lens, two blobs", &lens, {fixtures::blob(mx - 150, 0, 0.3 * hi.y, 50, 11), fixtures::blob(mx + 150, 0, 0.3 * hi.y, 50, 13)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Mesh> cut = cutOutsidePrism(fixtures::trianglesOf(*c.board), c.regions);
        ASSERT_TRUE(cut.has_value());
        const Mesh ref = cutByBoolean(*c.board, c.regions);
        ASSERT_FALSE(ref.triangles.empty());
        EXPECT_EQ(countBadEdges(*cut), 0u);
        EXPECT_EQ(solidStatus(*cut), SolidStatus::Ok);
        EXPECT_NEAR(meshVolume(*cut), meshVolume(ref), 1e-7 * meshVolume(ref));
        EXPECT_NEAR(meshArea(*cut), meshArea(ref), 1e-7 * meshArea(ref));
        EXPECT_LT(meshVolume(*cut), meshVolume(*c.board));
    }
}

TEST(CutOutsidePrism, RefusesWhatOnlyTheBooleanCanCut)
{
    const Mesh box = fixtures::boxBoard(200, 60, 20);
    const Paths64 inside{rect(20, -20, 180, 20)};
    // Across the box's side wall.
    EXPECT_FALSE(cutOutsidePrism(fixtures::trianglesOf(box), {rect(20, -20, 180, 40)}).has_value());
    // Open where it would be kept.
    std::vector<Tri> open = fixtures::trianglesOf(box);
    open.erase(open.begin() + 4);
    EXPECT_FALSE(cutOutsidePrism(open, inside).has_value());
    // Wound inward.
    Mesh inward = box;
    fixtures::flipAll(inward);
    EXPECT_FALSE(cutOutsidePrism(fixtures::trianglesOf(inward), inside).has_value());
    // Outline beyond the board: no face to lift it onto.
    EXPECT_FALSE(cutOutsidePrism(fixtures::trianglesOf(box), {rect(300, 0, 400, 10)}).has_value());
}

} // namespace
} // namespace cvl
