// How a piece is rested on the bed: the turn, the support under it and the
// choice among the faces of its hull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "geometry/solid.h"
#include "structure/piece_pose.h"
#include "support/box_mesh.h"

using namespace cvl;

namespace {

// A prism across y (0 .. width) over a convex outline in the xz plane.
Mesh prism(const std::vector<std::pair<double, double>>& xz, double width)
{
    std::vector<Vec3> corners;
    for (auto [x, z] : xz) {
        corners.push_back({x, 0, z});
        corners.push_back({x, width, z});
    }
    return pointHull(corners);
}

SplitParams bed(double x, double y, double z)
{
    SplitParams s;
    s.printer.bedX = x;
    s.printer.bedY = y;
    s.printer.bedZ = z;
    s.margin = 3;
    return s;
}

double degrees(double r) { return r * 180 / std::numbers::pi; }

void expectNear(const Vec3& a, const Vec3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

bool sameTurn(const Turn& a, const Turn& b)
{
    for (size_t i = 0; i < 3; ++i)
        if (a.rows[i].x != b.rows[i].x || a.rows[i].y != b.rows[i].y || a.rows[i].z != b.rows[i].z)
            return false;
    return true;
}

// The support by its plain definition: every cell centre inside a face's
// bounds tested against the face.
double supportEveryCell(const Mesh& mesh, const Turn& turn, double cell)
{
    std::vector<Vec3> at;
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const Vec3& p : mesh.vertices) {
        at.push_back(turned(turn, p));
        lo = {std::min(lo.x, at.back().x), std::min(lo.y, at.back().y), std::min(lo.z, at.back().z)};
        hi = {std::max(hi.x, at.back().x), std::max(hi.y, at.back().y), std::max(hi.z, at.back().z)};
    }
    const int nx = int((hi.x - lo.x) / cell) + 1, ny = int((hi.y - lo.y) / cell) + 1;
    std::vector<double> low(size_t(nx) * size_t(ny), std::numeric_limits<double>::infinity());
    for (const auto& t : mesh.triangles) {
        const Vec3 &a = at[t[0]], &b = at[t[1]], &c = at[t[2]];
        const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (!(det < 0))
            continue;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const double x = lo.x + (i + 0.5) * cell, y = lo.y + (j + 0.5) * cell;
                const double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
                const double v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
                if (u >= 0 && v >= 0 && u + v <= 1) {
                    double& z = low[size_t(j) * size_t(nx) + size_t(i)];
                    z = std::min(z, a.z + u * (b.z - a.z) + v * (c.z - a.z));
                }
            }
    }
    double volume = 0;
    for (double z : low)
        if (std::isfinite(z))
            volume += z - lo.z;
    return volume * cell * cell;
}

} // namespace

TEST(RestPose, SupportOfLongThinFacesAsEveryCellSeesIt)
{
    // A curved bottom sampled finely across and coarsely along, as a rail
    // is: its hull has long slivers at every slant.
    std::vector<Vec3> points;
    for (int i = 0; i <= 12; ++i)
        for (int k = 0; k <= 16; ++k) {
            const double x = i * 17.3, y = 40 * std::sin(k * std::numbers::pi / 32);
            points.push_back({x, y, 25 - 25 * std::cos(k * std::numbers::pi / 32) + 0.002 * x * x});
            points.push_back({x + 3.1, -y * 0.7, 30 + 0.01 * x});
        }
    const Mesh bottom = pointHull(points);
    ASSERT_GT(bottom.triangles.size(), 100u);
    const std::vector<Vec3> downs = {{0, 0, -1}, {0.2, 0, -1}, {0.05, -0.3, -1}, {-0.31, 0.11, -1}, {0.001, 0, -1}};
    for (Vec3 d : downs) {
        const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const Turn t = turnDown({d.x / n, d.y / n, d.z / n});
        for (double cell : {1.0, 0.37})
            EXPECT_EQ(supportVolume(bottom, t, cell), supportEveryCell(bottom, t, cell)) << d.x << " " << d.y;
    }
}

// The rest directions come from the hull of the points that may be lowest:
// they are the faces of the whole hull that look that far down.
TEST(RestPose, RestDirectionsAreTheWholeHullsFacesLookingDown)
{
    // A bottom of flat slopes sampled on a grid, so that many points lie on
    // each face, under walls standing on it and a flat top.
    const double slopes[] = {-15, -8, 5, 12, 18, 22, 30};
    std::vector<Vec3> points;
    double z = 40;
    for (int s = 0; s < 7; ++s) {
        const double rise = std::tan(slopes[s] * std::numbers::pi / 180);
        for (int i = 0; i < 8; ++i) {
            const double x = 20 * s + 2.5 * i;
            for (int k = 0; k <= 12; ++k) {
                points.push_back({x, 5.0 * k, z});
                points.push_back({x, 5.0 * k, z + 3 + 0.7 * i});   // a wall's corner above
            }
            z += 2.5 * rise;
        }
    }
    for (int i = 0; i <= 7; ++i)
        for (int k = 0; k <= 3; ++k)
            points.push_back({20.0 * i, 20.0 * k, 120});
    std::vector<Vec3> plain;
    const Mesh hull = pointHull(points);
    for (const auto& t : hull.triangles) {
        const Vec3 &a = hull.vertices[t[0]], &b = hull.vertices[t[1]], &c = hull.vertices[t[2]];
        const double nx = (b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y);
        const double ny = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
        const double nz = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        const Vec3 n{nx / len, ny / len, nz / len};
        if (-n.z >= std::cos(kMaxRestTilt * std::numbers::pi / 180) &&
            std::none_of(plain.begin(), plain.end(), [&](const Vec3& p) { return std::abs(p.x - n.x) < 1e-9; }))
            plain.push_back(n);
    }
    std::sort(plain.begin(), plain.end(), [](const Vec3& a, const Vec3& b) { return a.z < b.z; });
    Mesh mesh;
    mesh.vertices = points;
    const std::vector<Vec3> downs = restDirections(mesh, kMaxRestTilt);
    ASSERT_EQ(downs.size(), 5u);
    ASSERT_EQ(plain.size(), downs.size());
    for (size_t i = 0; i < downs.size(); ++i)
        expectNear(downs[i], plain[i], 1e-9);
}

TEST(RestPose, TurnDownPointsTheDirectionDownAndTurnsBack)
{
    EXPECT_TRUE(sameTurn(turnDown({0, 0, -1}), Turn{}));
    const std::vector<Vec3> downs = {{0.1, 0, -1}, {0, -0.3, -1}, {0.2, 0.2, -1}, {-0.34, 0.01, -0.94}};
    for (Vec3 d : downs) {
        const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = {d.x / n, d.y / n, d.z / n};
        const Turn t = turnDown(d);
        expectNear(turned(t, d), {0, 0, -1}, 1e-12);
        const Vec3 p{12.5, -3, 40};
        expectNear(unturned(t, turned(t, p)), p, 1e-12);
        // The shortest turn leaves the axis it turns about alone.
        expectNear(turned(t, {-d.y, d.x, 0}), {-d.y, d.x, 0}, 1e-12);
    }
}

TEST(RestPose, SupportIsTheVolumeUnderTheLowestSurface)
{
    EXPECT_EQ(supportVolume(test::boxMesh({0, 0, 0}, {10, 20, 5}), Turn{}, 1), 0);
    // Its bottom rises 15 mm over 100 mm from the edge it stands on.
    const Mesh wedge = prism({{0, 0}, {100, 15}, {100, 30}, {0, 30}}, 60);
    EXPECT_NEAR(supportVolume(wedge, Turn{}, 1), 60 * 750, 1);
    // An overhang counts from the bed up, whatever lies above it.
    Mesh step = test::boxMesh({0, 0, 0}, {10, 10, 10});
    Mesh shelf = test::boxMesh({10, 0, 4}, {20, 10, 10});
    for (auto& t : shelf.triangles)
        step.triangles.push_back({t[0] + 8, t[1] + 8, t[2] + 8});
    step.vertices.insert(step.vertices.end(), shelf.vertices.begin(), shelf.vertices.end());
    EXPECT_NEAR(supportVolume(step, Turn{}, 1), 100 * 4, 1e-9);
}

TEST(RestPose, AWedgeRestsOnItsBigFace)
{
    const Mesh wedge = prism({{0, 0}, {100, 15}, {100, 30}, {0, 30}}, 60);
    const RestPose pose = chooseRestPose(wedge, bed(256, 256, 256));
    EXPECT_TRUE(pose.fits);
    EXPECT_NEAR(pose.tilt, degrees(std::atan(0.15)), 1e-9);
    // Only the end that now leans out over the bed needs holding up.
    EXPECT_LT(pose.support, 60 * 750 / 20);
    const double n = std::sqrt(1 + 0.15 * 0.15);
    expectNear(turned(pose.turn, {0.15 / n, 0, -1 / n}), {0, 0, -1}, 1e-12);
}

TEST(RestPose, ChoiceRulesTable)
{
    struct Case {
        const char* what;
        Mesh mesh;
        SplitParams bed;
        double tilt;
        bool fits;
    };
    const Case cases[] = {
        {"flat box stays as it lies", test::boxMesh({0, 0, 0}, {80, 50, 20}), bed(256, 256, 256), 0, true},
        // Resting on its slope it would be 245 mm long on a bed that takes 240.
        {"a slab that fits only as it lies", prism({{0, 0}, {240, 42.3}, {240, 52.3}, {0, 10}}, 40),
         bed(246, 246, 100), 0, true},
        {"the same slab on a larger bed", prism({{0, 0}, {240, 42.3}, {240, 52.3}, {0, 10}}, 40),
         bed(256, 256, 100), degrees(std::atan(42.3 / 240)), true},
        // Steeper than the limit: stays as it lies.
        {"a slope of 30 degrees", prism({{0, 0}, {100, 57.735}, {100, 70}, {0, 70}}, 40), bed(256, 256, 256), 0,
         true},
        {"too big either way: as it lies", prism({{0, 0}, {300, 30}, {300, 50}, {0, 50}}, 40), bed(256, 256, 256),
         0, false},
    };
    Mesh broken = test::boxMesh({0, 0, 0}, {80, 50, 20});
    broken.vertices[5].z = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(chooseRestPose(broken, bed(256, 256, 256)).tilt, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RestPose pose = chooseRestPose(c.mesh, c.bed);
        EXPECT_NEAR(pose.tilt, c.tilt, 1e-6);
        EXPECT_EQ(pose.fits, c.fits);
    }
}

TEST(RestPose, TheSameChoiceEveryTime)
{
    // A ridge: either face of 10 degrees on the bed leaves the other at 20
    // degrees, no better than standing on the ridge; it stays as it lies.
    const double rise = 50 * std::tan(10 * std::numbers::pi / 180);
    const Mesh ridge = prism({{0, rise}, {50, 0}, {100, rise}, {100, 30}, {0, 30}}, 60);
    const Mesh wedge = prism({{0, 0}, {100, 15}, {100, 30}, {0, 30}}, 60);
    for (const Mesh* m : {&ridge, &wedge}) {
        const RestPose first = chooseRestPose(*m, bed(256, 256, 256));
        for (int i = 0; i < 3; ++i) {
            const RestPose again = chooseRestPose(*m, bed(256, 256, 256));
            EXPECT_TRUE(sameTurn(again.turn, first.turn));
            EXPECT_EQ(again.support, first.support);
        }
    }
    EXPECT_EQ(chooseRestPose(ridge, bed(256, 256, 256)).tilt, 0);
}

// The choice by its plain rule: every rest direction's support measured in
// full, the least found, and the first within the tie of it taken.
TEST(RestPose, TheChoiceIsThePlainRuleOverEveryDirection)
{
    // A curved bottom sloping 5 to 15 degrees under a flat top: the best rest
    // lies well down the list, after poses that need more.
    std::vector<std::pair<double, double>> arc;
    for (int i = 0; i <= 40; ++i) {
        const double x = 5 * i;
        arc.push_back({x, 0.176 * x + 0.0004 * (x - 100) * (x - 100)});
    }
    arc.push_back({200, 110});
    arc.push_back({0, 110});
    const auto add = [](Mesh& to, const Mesh& from, Vec3 by) {
        const uint32_t base = uint32_t(to.vertices.size());
        for (const Vec3& v : from.vertices)
            to.vertices.push_back({v.x + by.x, v.y + by.y, v.z + by.z});
        for (auto t : from.triangles)
            to.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    };
    // Slices side by side, so that faces start on many rows of the grid.
    Mesh slab;
    const Mesh slice = prism(arc, 10);
    for (int k = 0; k < 12; ++k)
        add(slab, slice, {0, 10.0 * k, 0});
    // The same slab with a ledge standing out over one end: not convex.
    Mesh ledged = slab;
    add(ledged, test::boxMesh({150, 20, 60}, {230, 100, 70}), {0, 0, 0});
    for (const Mesh* m : {&slab, &ledged}) {
        std::vector<Turn> turns{Turn{}};
        for (const Vec3& d : restDirections(*m, kMaxRestTilt))
            if (d.z > -1)
                turns.push_back(turnDown(d));
        ASSERT_GT(turns.size(), 10u);
        std::vector<double> supports;
        for (const Turn& t : turns)
            supports.push_back(supportVolume(*m, t, kSupportCell));
        const double least = *std::min_element(supports.begin(), supports.end());
        size_t first = 0;
        while (supports[first] > least * (1 + kSupportTie) + 1)
            ++first;
        EXPECT_GT(first, 3u);
        const RestPose pose = chooseRestPose(*m, bed(1000, 1000, 1000));
        EXPECT_TRUE(sameTurn(pose.turn, turns[first])) << "expected direction " << first << " of " << turns.size();
        EXPECT_EQ(pose.support, supports[first]);
    }
}
