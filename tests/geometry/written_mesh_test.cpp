// Meshes that are closed in memory must still be closed once written as
// floats and read back.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <functional>

#include "geometry/mesh_ops.h"
#include "geometry/stl.h"
#include "geometry/written_mesh_internal.h"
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
    // Corners past the end are left out, not read.
    m.triangles.push_back({0, 1, 8});
    EXPECT_EQ(writtenMesh(m).badEdges, 3u);
    EXPECT_EQ(writtenBadEdges(m), 3u);

    // Closed in memory with duplicated corners, broken in the file.
    const Mesh touching = twoBoxes({0, 0, 0}, {10, 10, 10}, {10, 10, 0}, {20, 20, 10});
    EXPECT_EQ(countBadEdges(touching), 0u);
    EXPECT_GT(writtenBadEdges(touching), 0u);
}

namespace {

// FNV-1a over every bit of the result: vertices in order, triangles in
// order, the bad-edge count.
uint64_t fingerprint(const Mesh& m, uint64_t badEdges)
{
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xff)) * 0x100000001b3ull;
    };
    for (const Vec3& v : m.vertices)
        for (double c : {v.x, v.y, v.z}) mix(std::bit_cast<uint64_t>(c));
    for (const auto& t : m.triangles)
        for (uint32_t v : t) mix(v);
    mix(badEdges);
    return h;
}

// Uniform in [0, n), the same on every platform (unlike the standard distributions).
uint32_t below(std::mt19937_64& rng, uint32_t n)
{
    return uint32_t(rng() % n);
}

// Triangles between points of a 4 x 4 x 4 grid, some points doubled a
// rounding step apart, some triangles doubled, turned over or flat: every
// stage has something to do, pinches and crowded edges included.
Mesh randomSoup(uint64_t seed)
{
    std::mt19937_64 rng(seed);
    Mesh m;
    for (int i = 0; i < 64; ++i) {
        const Vec3 p{100.0 + i % 4, 200.0 + i / 4 % 4, 300.0 + i / 16};
        m.vertices.push_back(p);
        if (below(rng, 3) == 0)
            m.vertices.push_back({p.x + 1e-9, p.y - 2e-9, p.z});
    }
    const uint32_t n = uint32_t(m.vertices.size());
    for (int i = 0; i < 60; ++i) {
        const std::array<uint32_t, 3> t{below(rng, n), below(rng, n), below(rng, n)};
        m.triangles.push_back(t);
        if (below(rng, 4) == 0)
            m.triangles.push_back({t[0], t[2], t[1]});
        if (below(rng, 6) == 0)
            m.triangles.push_back(t);
    }
    m.triangles.push_back({0, 1, n});   // out of range: left out
    return m;
}

// Unit boxes on a small grid, touching along faces, edges and corners, each
// corner off the float steps by less than a step.
Mesh randomBoxes(uint64_t seed)
{
    std::mt19937_64 rng(seed);
    Mesh m;
    for (int i = 0; i < 8; ++i) {
        const Vec3 lo{1000.0 + below(rng, 3), 1000.0 + below(rng, 3), 10.0 + below(rng, 2)};
        Mesh box = test::boxMesh(lo, {lo.x + 1, lo.y + 1, lo.z + 1});
        for (Vec3& v : box.vertices) v.x += 1e-6 * double(below(rng, 100)) / 100;
        appendMesh(m, box);
    }
    return m;
}

// One triangle inside a box three times, twice one way and once the other:
// which of the two cancels is the sort's choice.
Mesh boxWithTripledTriangle()
{
    Mesh m = test::boxMesh({0, 0, 0}, {10, 10, 10});
    m.triangles.insert(m.triangles.end(), {{0, 6, 1}, {6, 1, 0}, {0, 1, 6}});
    return m;
}

// A board's triangles as separate corners, off the float steps.
Mesh boardSoup(const std::string& file)
{
    Mesh m;
    for (const Tri& t : readStl(file)) {
        const uint32_t i = uint32_t(m.vertices.size());
        for (const Vec3& v : {t.a, t.b, t.c}) m.vertices.push_back({v.x + 0.0123456789, v.y - 1e-7, v.z + 1e3 / 3});
        m.triangles.push_back({i, i + 1, i + 2});
    }
    return m;
}

struct Fingerprints {
    const char* name;
    uint64_t written;   // writtenMesh
    uint64_t welded;    // weldTriangles on the corners, with writtenBadEdges as the count
};

// Taken from the implementation that sorted everything with comparison
// sorts: any faster way must give the same bits.
const Fingerprints kFingerprints[] = {
    {"two corners 0.1 um apart become one", 0xc6a9d5775bc9a6f5ull, 0x2848368450bdda01ull},
    {"a thin sliver whose corners fall on one line", 0xf2507be6769cef8eull, 0xf2bce94fb03bee6cull},
    {"a fan of flat triangles along a corner line", 0x88009cd561b37a77ull, 0x4603975110138055ull},
    {"two columns touching along one vertical line", 0x018211915e6cd11dull, 0x39a64f38c3e1f343ull},
    {"two columns touching at one corner", 0x3740f87118151e84ull, 0x3cc965ab5fd684edull},
    {"two pieces glued face to face", 0xde69deb9da49c3c1ull, 0xb65ddb40b3f26f4dull},
    {"a sliver shell sharing a box's face diagonals, its faces across the box's", 0x7dbbdcab80965f77ull, 0x4a689166bf189e10ull},
    {"two pieces glued on the same triangles", 0xb89c3ce20e617123ull, 0xaf21b6671c51018full},
    {"a triangle three times, one of them turned", 0xdf653d6a4822b43bull, 0x0aa8b04b6b7cc180ull},
    {"random soup 1", 0x91e16a3ac91a6557ull, 0xac4356827c008700ull},
    {"random boxes 1", 0xbd1d5d5703c37646ull, 0xbe3e85c37f85cc10ull},
    {"random soup 2", 0x5ad836b7fcf26623ull, 0x4617eec7ec88fe45ull},
    {"random boxes 2", 0xb9fc35162eee49d6ull, 0x2581a17d17a35f3dull},
    {"random soup 3", 0x42207479ee2e69b6ull, 0xd711823a1813877bull},
    {"random boxes 3", 0xea7e5482404c1f1cull, 0x7c4751098b82d49eull},
    {"random soup 4", 0xfd577ce6073b3389ull, 0x238350cd7c950715ull},
    {"random boxes 4", 0x363d31406b237aa8ull, 0xad7aeb1f5fc007aaull},
    {"random soup 5", 0x0b0c4bc4fc20b593ull, 0x0cfe6c7b3a4e4f3eull},
    {"random boxes 5", 0x1089b57024f21435ull, 0x622b3d5430960348ull},
    {"random soup 6", 0x016c7e80a9b5d108ull, 0xec1c72d532d85a11ull},
    {"random boxes 6", 0xf09591a4025f29e5ull, 0xef6320c6d5fbab5bull},
    {"random soup 7", 0x25c08e34ca5ebb67ull, 0xa378effbbb6653b3ull},
    {"random boxes 7", 0xdfc71653baf5aca1ull, 0x442f0b7afd5ced32ull},
    {"random soup 8", 0x8ebeb5d33f87d06eull, 0x7c2d1c82ef0c3a64ull},
    {"random boxes 8", 0xcadd040eb5c672f6ull, 0x135c169d9c1c1ce6ull},
    {"random soup 9", 0x650baefe86877645ull, 0xa4fb96f4d8f2db43ull},
    {"random boxes 9", 0x0dff5b636915554bull, 0xd68a878ad27f3f4cull},
    {"random soup 10", 0xe5c40cb5281ab355ull, 0xd974fd5ef88300baull},
    {"random boxes 10", 0xe14987f6a20f3106ull, 0x11556162b1aac5b3ull},
    {"random soup 11", 0xe02d4ea2ece202a8ull, 0x021b5b6ea84195e0ull},
    {"random boxes 11", 0x97d6e602aa01c8deull, 0x5df1d6898e46a102ull},
    {"random soup 12", 0xa8b4ae0ca4b0c985ull, 0x495f00955c5cce3full},
    {"random boxes 12", 0x245574a31d64aca2ull, 0x6817cb973a53f900ull},
    {"Funboard1690_2", 0x6667d3e95d644911ull, 0xfa3d16471d062f55ull},
    {"MyShortboard", 0xdecb5893633aa1daull, 0x315033fe93859193ull},
    {"WaveSup_1", 0x8c3b60f6aee9243dull, 0x04f3bce85bf1684cull},
};

struct Golden {
    std::string name;
    Mesh mesh;
};

std::vector<Golden> goldenCases()
{
    std::vector<Golden> cases;
    for (const Case& c : kCases) cases.push_back({c.name, c.make()});
    cases.push_back({"a triangle three times, one of them turned", boxWithTripledTriangle()});
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        cases.push_back({"random soup " + std::to_string(seed), randomSoup(seed)});
        cases.push_back({"random boxes " + std::to_string(seed), randomBoxes(seed)});
    }
    for (const char* board : {"Funboard1690_2", "MyShortboard", "WaveSup_1"}) {
        const std::string file = std::string(CVL_TESTDATA) + "/stl/" + board + ".stl";
        if (std::filesystem::exists(file))
            cases.push_back({board, boardSoup(file)});
    }
    return cases;
}

} // namespace

TEST(WrittenMesh, ResultsStayBitForBitTheSame)
{
    for (const Golden& c : goldenCases()) {
        SCOPED_TRACE(c.name);
        const auto* expected = std::find_if(std::begin(kFingerprints), std::end(kFingerprints),
                                            [&](const Fingerprints& f) { return c.name == f.name; });
        ASSERT_NE(expected, std::end(kFingerprints));
        const WrittenMesh w = writtenMesh(c.mesh);
        EXPECT_EQ(fingerprint(w.mesh, w.badEdges), expected->written);

        Mesh inRange = c.mesh;
        std::erase_if(inRange.triangles,
                      [&](const auto& t) { return std::max({t[0], t[1], t[2]}) >= c.mesh.vertices.size(); });
        std::vector<Tri> corners;
        for (const auto& t : inRange.triangles)
            corners.push_back({c.mesh.vertices[t[0]], c.mesh.vertices[t[1]], c.mesh.vertices[t[2]]});
        EXPECT_EQ(fingerprint(weldTriangles(corners), writtenBadEdges(inRange)), expected->welded);
    }
}
