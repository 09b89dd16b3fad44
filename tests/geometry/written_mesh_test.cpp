// Meshes that are closed in memory must still be closed once written as
// floats and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "geometry/mesh_ops.h"
#include "geometry/stl.h"
#include "geometry/written_mesh.h"
#include "support/box_mesh.h"
#include "support/stl_check.h"
#include "support/temp_dir.h"

using namespace cvl;

namespace {

// The box's bottom-front edge (corners 0 and 1) with a point q beside it:
// with `sliver`, q forms its own thin triangle (0, 1, q) beside the edge;
// without, q splits the edge in two.
Mesh boxWithPointOnEdge(const Vec3& lo, const Vec3& hi, const Vec3& q, bool sliver)
{
    Mesh m = test::boxMesh(lo, hi);
    m.vertices.push_back(q);
    const uint32_t iq = 8;
    std::erase_if(m.triangles, [sliver](const auto& t) {
        return t == std::array<uint32_t, 3>{0, 1, 5} || (!sliver && t == std::array<uint32_t, 3>{0, 2, 1});
    });
    m.triangles.push_back({0, iq, 5});
    m.triangles.push_back({iq, 1, 5});
    if (sliver) {
        m.triangles.push_back({0, 1, iq});
    } else {
        m.triangles.push_back({0, 2, iq});
        m.triangles.push_back({iq, 2, 1});
    }
    return m;
}

// The box's corner line from corner 0 up to corner 4 carries two more
// points; the front face ends on all of them, the left face on the line as a
// whole, and two flat triangles fanning from corner 4 close the gap.
Mesh boxWithFlatFan(const Vec3& lo, const Vec3& hi)
{
    Mesh m = test::boxMesh(lo, hi);
    const uint32_t m1 = 8, m2 = 9;
    m.vertices.push_back({lo.x, lo.y, lo.z + (hi.z - lo.z) / 3});
    m.vertices.push_back({lo.x, lo.y, lo.z + 2 * (hi.z - lo.z) / 3});
    std::erase(m.triangles, std::array<uint32_t, 3>{0, 5, 4});
    m.triangles.insert(m.triangles.end(), {{0, 5, m1}, {m1, 5, m2}, {m2, 5, 4}, {4, 0, m1}, {4, m1, m2}});
    return m;
}

Mesh twoBoxes(const Vec3& lo1, const Vec3& hi1, const Vec3& lo2, const Vec3& hi2)
{
    Mesh m = test::boxMesh(lo1, hi1);
    appendMesh(m, test::boxMesh(lo2, hi2));
    return m;
}

// The box and its mirror image across the plane x = `at`: the two shared
// faces are the same triangles, facing opposite ways.
Mesh boxAndMirror(const Vec3& lo, const Vec3& hi, double at)
{
    Mesh m = test::boxMesh(lo, hi);
    Mesh mirror = m;
    for (Vec3& v : mirror.vertices) v.x = 2 * at - v.x;
    for (auto& t : mirror.triangles) std::swap(t[1], t[2]);
    appendMesh(m, mirror);
    return m;
}

// The box and a sliver prism along its bottom-to-top diagonal plane, closed
// on its own: it shares the box's two face diagonals, and its bottom and top
// dip a hair outside the box, so around those edges its faces cross the box's.
Mesh boxWithSliverAcrossItsFaces(const Vec3& lo, const Vec3& hi)
{
    Mesh m = test::boxMesh(lo, hi);
    const Vec3 mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2 + 0.002, 0};
    const double dip = 0.0005;
    Mesh sliver;
    sliver.vertices = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {mid.x, mid.y, lo.z - dip},
                       {lo.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {mid.x, mid.y, hi.z + dip}};
    sliver.triangles = {{0, 2, 1}, {3, 4, 5}, {0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {2, 0, 3}, {2, 3, 5}};
    appendMesh(m, sliver);
    return m;
}

test::StlCheck roundTrip(const Mesh& m)
{
    test::TempDir dir;
    writeStl(dir.file("m.stl"), m, "test");
    return test::checkStlFile(dir.file("m.stl"));
}

struct Case {
    const char* name;
    std::function<Mesh()> make;
    double volume;      // mm3, before rounding
    double tolerance;   // mm3: the rounding, plus the pull times the faces it moves
};

// Both boxes' faces moved by a 2 um pull.
constexpr double kPulled = 0.002 * 1200;

const Case kCases[] = {
    // Two corners 0.1 um apart, far enough from the origin that one float holds both.
    {"two corners 0.1 um apart become one",
     [] { return boxWithPointOnEdge({1499.99995, 0, 0}, {1510, 10, 10}, {1500.00005, 0, 0}, false); },
     10.00005 * 100, 0.01},
    {"a thin sliver whose corners fall on one line",
     [] { return boxWithPointOnEdge({0, 1500, 1500}, {10, 1510, 1510}, {5, 1499.99996, 1499.99996}, true); },
     1000, 0.01},
    {"a fan of flat triangles along a corner line", [] { return boxWithFlatFan({0, 0, 0}, {10, 10, 9}); }, 900,
     0.01},
    {"two columns touching along one vertical line",
     [] { return twoBoxes({0, 0, 0}, {10, 10, 10}, {10, 10, 0}, {20, 20, 10}); }, 2000, kPulled},
    {"two columns touching at one corner",
     [] { return twoBoxes({0, 0, 0}, {10, 10, 10}, {10, 10, 10}, {20, 20, 20}); }, 2000, kPulled},
    {"two pieces glued face to face",
     [] { return twoBoxes({0, 0, 0}, {10, 10, 10}, {10, 0, 0}, {20, 10, 10}); }, 2000, kPulled},
    {"a sliver shell sharing a box's face diagonals, its faces across the box's",
     [] { return boxWithSliverAcrossItsFaces({0, 0, 0}, {10, 10, 10}); }, 1000.1, kPulled},
    {"two pieces glued on the same triangles", [] { return boxAndMirror({0, 0, 0}, {10, 10, 10}, 10); }, 2000,
     kPulled},
};

} // namespace

TEST(WrittenMesh, HandMadeFaultsAreBrokenInTheFileBeforeAndClosedAfter)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Mesh m = c.make();
        ASSERT_EQ(countBadEdges(m), 0u);   // closed in memory
        const test::StlCheck raw = roundTrip(m);
        if (std::string(c.name).find("corner") != std::string::npos &&
            std::string(c.name).find("0.1 um") == std::string::npos)
            EXPECT_EQ(raw.badEdges, 0u);   // touching at a point breaks no edge
        else
            EXPECT_GT(raw.badEdges + raw.zeroArea, 0u);

        const WrittenMesh w = writtenMesh(m);
        EXPECT_EQ(w.badEdges, 0u);
        for (const Vec3& v : w.mesh.vertices) {
            EXPECT_EQ(v.x, double(float(v.x)));
            EXPECT_EQ(v.y, double(float(v.y)));
            EXPECT_EQ(v.z, double(float(v.z)));
        }
        const test::StlCheck file = roundTrip(w.mesh);
        EXPECT_EQ(file.badEdges, 0u);
        EXPECT_EQ(file.zeroArea, 0u);
        EXPECT_EQ(file.triangles, w.mesh.triangles.size());
        EXPECT_NEAR(file.volume, c.volume, c.tolerance);
        EXPECT_EQ(writtenBadEdges(w.mesh), 0u);
    }
}

TEST(WrittenMesh, TouchingShellsArePulledApartByMicrometres)
{
    const Mesh m = twoBoxes({0, 0, 0}, {10, 10, 10}, {10, 10, 0}, {20, 20, 10});
    const WrittenMesh w = writtenMesh(m);
    // Each shell has its own points, a few micrometres from the other's.
    size_t nearLine = 0;
    double closest = 1e9;
    for (size_t i = 0; i < w.mesh.vertices.size(); ++i)
        for (size_t j = i + 1; j < w.mesh.vertices.size(); ++j) {
            const Vec3 &a = w.mesh.vertices[i], &b = w.mesh.vertices[j];
            closest = std::min(closest, std::hypot(a.x - b.x, a.y - b.y, a.z - b.z));
        }
    for (const Vec3& v : w.mesh.vertices) {
        nearLine += std::hypot(v.x - 10, v.y - 10) < 0.01;
        // The shell below-left stays below-left, the other above-right.
        EXPECT_LE(std::abs(v.x - std::round(v.x)), 0.002);
        EXPECT_LE(std::abs(v.y - std::round(v.y)), 0.002);
        EXPECT_LE(std::abs(v.z - std::round(v.z)), 0.002);
    }
    EXPECT_EQ(nearLine, 4u);
    EXPECT_GT(closest, 0.002);
    EXPECT_EQ(w.mesh.vertices.size(), 16u);
}

TEST(WrittenMesh, SoundMeshKeepsItsTrianglesAndTheSecondPassChangesNothing)
{
    Mesh m = test::boxMesh({123.456789, -45.6789012, 3.3333333}, {223.456789, 54.3210988, 63.3333333});
    const WrittenMesh w = writtenMesh(m);
    EXPECT_EQ(w.badEdges, 0u);
    EXPECT_EQ(w.mesh.triangles.size(), 12u);
    EXPECT_EQ(w.mesh.vertices.size(), 8u);
    EXPECT_NEAR(meshVolume(w.mesh), 100.0 * 100 * 60, 0.1);   // float steps of 8e-6 mm
    for (const Vec3& v : w.mesh.vertices) EXPECT_EQ(v.x, double(float(v.x)));

    const WrittenMesh again = writtenMesh(w.mesh);
    ASSERT_EQ(again.mesh.vertices.size(), w.mesh.vertices.size());
    for (size_t i = 0; i < w.mesh.vertices.size(); ++i) {
        EXPECT_EQ(again.mesh.vertices[i].x, w.mesh.vertices[i].x);
        EXPECT_EQ(again.mesh.vertices[i].y, w.mesh.vertices[i].y);
        EXPECT_EQ(again.mesh.vertices[i].z, w.mesh.vertices[i].z);
    }
    EXPECT_EQ(again.mesh.triangles, w.mesh.triangles);
}

TEST(WrittenMesh, OpenMeshStaysOpenAndIsCountedAsTheFileShowsIt)
{
    Mesh m = test::boxMesh({0, 0, 0}, {10, 10, 10});
    m.triangles.pop_back();
    EXPECT_EQ(writtenMesh(m).badEdges, 3u);
    EXPECT_EQ(writtenBadEdges(m), 3u);

    // Closed in memory with duplicated corners, broken in the file.
    const Mesh touching = twoBoxes({0, 0, 0}, {10, 10, 10}, {10, 10, 0}, {20, 20, 10});
    EXPECT_EQ(countBadEdges(touching), 0u);
    EXPECT_GT(writtenBadEdges(touching), 0u);
}
