/*
 * Checks the rail band, a solid strip along the inside of a plan outline. It is built from inset
 * rings zipped into triangle strips and lifted between a bottom and a top height function; a
 * second variant also fills the inside with a grid. The tests go from the whole solid (closed
 * edges, and a volume equal to the outline's area minus its inset's, times the height) down to
 * each step: the split into strips and rest, ring cleaning, resampling, the turn test, zipping two
 * rings, triangulating an annulus, the shared vertex table and the grid fill. Local helpers build
 * test outlines, signed areas, the x moment needed for sloping heights, and a scoped environment
 * variable that switches on the ring file and the stderr diagnostics.
 */
#include "geometry/rail_band_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/filled_band_internal.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "geometry/stl.h"
#include "stl_outline.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A height function that ignores position and returns z everywhere.
HeightFn flat(double z) { return [z](double, double) { return z; }; }

Path64 reversed(Path64 p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

// An elliptic plan shape, 1800 x 500 mm, with a squared-off tail at x = 0
// and a rounded nose.
Paths64 boardOutline()
{
    // The half width follows an ellipse centred at x = 810 with a half-length of 990. At x = 0, t
    // is about -0.818, so the tail is about 144 mm wide and cut square; at x = 1800, t is 1 and
    // the nose closes to a point.
    const int n = 400;
    Path64 upper, lower;
    for (int k = 0; k <= n; ++k) {
        double x = 1800.0 * k / n;
        double t = (x / 1800.0 - 0.45) / 0.55;
        double w = 250.0 * std::sqrt(std::max(0.0, 1.0 - t * t));
        upper.push_back(Point64(toUnits(x), toUnits(w)));
        // Points of zero width, which occur only at the nose, stay off the lower side so that the
        // nose is not entered twice.
        if (w > 0)
            lower.push_back(Point64(toUnits(x), toUnits(-w)));
    }
    Path64 loop = lower;   // tail to nose along -y, back along +y
    // The upper side is walked back from the nose. Its zero-width points are skipped except the
    // first one, the nose itself, which ends the lower side's run.
    for (auto it = upper.rbegin(); it != upper.rend(); ++it)
        if (it->Y != 0 || it == upper.rbegin())
            loop.push_back(*it);
    return {loop};
}

// Integral of x over the region (signed per loop orientation), mm3.
double momentX(const Paths64& paths)
{
    // Green's theorem applied per edge: (x0 + x1)(x0 y1 - x1 y0) / 6, summed, is the integral of x
    // over a counter-clockwise loop, and its negative for a clockwise one. For the unit square the
    // four edges give 0, 2, 1 and 0, so 3 / 6 = 0.5.
    double m = 0;
    for (const Path64& p : paths)
        for (size_t i = 0; i < p.size(); ++i) {
            double x0 = toMm(p[i].X), y0 = toMm(p[i].Y);
            double x1 = toMm(p[(i + 1) % p.size()].X), y1 = toMm(p[(i + 1) % p.size()].Y);
            m += (x0 + x1) * (x0 * y1 - x1 * y0);
        }
    return m / 6.0;
}

double signedAreaMm2(const Paths64& paths)
{
    // Signed sum in mm2, so a hole wound opposite to its outer loop subtracts.
    double a = 0;
    for (const Path64& p : paths)
        a += pathArea(p) / 1e6;
    return a;
}

double triangleArea(const BandTriangulation& tri, const std::array<uint32_t, 3>& t)
{
    const Point64 &a = tri.points[t[0]], &b = tri.points[t[1]], &c = tri.points[t[2]];
    // Half the cross product of the two sides from a, in square units, divided by 1e6 to give mm2;
    // it is positive for a counter-clockwise triangle.
    return (double(b.X - a.X) * double(c.Y - a.Y) - double(b.Y - a.Y) * double(c.X - a.X)) / 2e6;
}

// Every triangle counter-clockwise; returns the covered area in mm2.
double checkedArea(const BandTriangulation& tri)
{
    double sum = 0;
    for (const auto& t : tri.triangles) {
        double a = triangleArea(tri, t);
        EXPECT_GT(a, 0.0);
        sum += a;
    }
    return sum;
}

// Counter-clockwise square loop starting at (x0, y0), with coordinates and side in mm.
Path64 squareLoop(double x0, double y0, double side) { return rectPath(x0, y0, x0 + side, y0 + side)[0]; }

// Sets an environment variable for one scope.
struct ScopedEnv {
    std::string name;
    // setenv overwrites any existing value, and the destructor removes the variable rather than
    // restoring an earlier value.
    ScopedEnv(const std::string& n, const std::string& value) : name(n) { setenv(n.c_str(), value.c_str(), 1); }
    ~ScopedEnv() { unsetenv(name.c_str()); }
};

// --- the band solid ---------------------------------------------------------

TEST(RailBand, NoOutlineOrNoWidthGivesAnEmptyMesh)
{
    Paths64 rect = rectPath(0, 0, 300, 100);
    // A missing outline, a zero, negative or NaN width, or an outline made of one empty path all
    // give a mesh with no vertices and no triangles.
    for (const Mesh& m : {meshRailBand({}, 30, flat(0), flat(10)), meshRailBand(rect, 0, flat(0), flat(10)),
                          meshRailBand(rect, -5, flat(0), flat(10)), meshRailBand({Path64{}}, 30, flat(0), flat(10)),
                          meshRailBand(rect, std::nan(""), flat(0), flat(10))}) {
        EXPECT_TRUE(m.vertices.empty());
        EXPECT_TRUE(m.triangles.empty());
    }
}

// One parameter set for the shape tests: a name, which also becomes the test's suffix, the
// outline, and the band width in mm.
struct BandCase {
    std::string name;
    Paths64 outline;   // holes wound opposite to their outer loop
    double width;
};

// Lets gtest print a case by its name instead of as raw bytes.
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class BandShapes : public ::testing::TestWithParam<BandCase> {};

// Closed, outward-facing, and as large as the outline minus its inset.
TEST_P(BandShapes, IsAClosedSolidOfTheBandVolume)
{
    const BandCase& c = GetParam();
    // The height between the flat bottom at -2.5 and the flat top at 10.
    const double h = 12.5;
    Mesh m = meshRailBand(c.outline, c.width, flat(-2.5), flat(10));
    ASSERT_FALSE(m.triangles.empty());
    EXPECT_EQ(countBadEdges(m), 0u);
    // Corners sharper than a 1 mm radius are rounded off before the rings.
    Paths64 opened = offsetPaths(offsetPaths(c.outline, -1, true), 1, true);
    // For the 300 x 100 rectangle with width 30, the inset is 240 x 40, so the expected volume is
    // about (30000 - 9600) x 12.5 = 255000 mm3, less a little at the rounded corners.
    double expected = (signedAreaMm2(opened) - signedAreaMm2(offsetPaths(opened, -c.width, true))) * h;
    // The tolerance is half a percent, plus half a square millimetre of plan area times the
    // height.
    EXPECT_NEAR(meshVolume(m), expected, 0.005 * expected + 0.5 * h) << c.name;
    // Every vertex lies on one of the two planes; the band has no vertices at any height in
    // between.
    for (const Vec3& v : m.vertices)
        EXPECT_TRUE(v.z == -2.5 || v.z == 10) << v.z;
}

// The strips and the rest cover the band's plan view once: lifted again,
// the band keeps its volume.
TEST_P(BandShapes, AreaPartsTileTheBandsPlanView)
{
    const BandCase& c = GetParam();
    // Lifted between 0 and 1, the band's volume in mm3 equals its plan area in mm2.
    const double planArea = meshVolume(meshRailBand(c.outline, c.width, flat(0), flat(1)));
    // With 2 as the last argument, the area must come back with no more than two strips.
    const RailBandArea area = railBandArea(c.outline, c.width, 2);
    EXPECT_LE(area.strips.size(), 2u);
    Paths64 all = area.rest;
    double sum = signedAreaMm2(area.rest);
    for (const Paths64& strip : area.strips) {
        sum += signedAreaMm2(strip);
        all = unitePaths(all, strip);
    }
    // The pieces' areas add up to the plan area, and uniting them keeps the same total, so no two
    // pieces overlap.
    EXPECT_NEAR(sum, planArea, 1e-6 * planArea + 1e-3);
    EXPECT_NEAR(signedAreaMm2(all), sum, 1e-6 * sum + 1e-3);   // no overlap
    // outer together with rest must also account for the whole band.
    EXPECT_NEAR(signedAreaMm2(area.outer) + signedAreaMm2(area.rest), sum, 1e-6 * sum + 1e-3);
}

// A 400 x 200 rectangle with a reversed 256-point circle as a hole, centred at (hx, hy) so the
// hole can be moved close to an edge.
Paths64 rectWithHole(double hx, double hy, double r)
{
    Paths64 p = rectPath(0, 0, 400, 200);
    p.push_back(reversed(circlePath(hx, hy, r, 256)));
    return p;
}

Paths64 twoRects()
{
    Paths64 p = rectPath(0, 0, 200, 80);
    p.push_back(rectPath(300, 0, 500, 80)[0]);
    return p;
}

// Two discs joined by a 20 mm bar that vanishes at an inset of 10 mm.
Paths64 dumbbell()
{
    // Two 60 mm discs 200 mm apart, joined by a bar 20 mm tall; an inset of 10 mm or more removes
    // the bar and leaves two inner loops.
    Paths64 parts{circlePath(0, 0, 60, 256), circlePath(200, 0, 60, 256)};
    parts.push_back(rectPath(0, -10, 200, 10)[0]);
    return uniteAll(parts);
}

std::vector<BandCase> bandCases()
{
    // Widths cover a thin 0.1 mm band, the 6 mm rail and a 30 mm band. hole_meets_edge places a 30
    // mm hole 20 mm from the bottom edge with a 15 mm band, so the rings from the hole and the
    // outline meet. wider_than_region sets a 30 mm band on a 20 mm disc, so the inset is empty.
    return {BandCase{"rectangle", rectPath(0, 0, 300, 100), 30},
            BandCase{"rectangle_thin", rectPath(0, 0, 300, 100), 0.1},
            BandCase{"rectangle_rail", rectPath(0, 0, 300, 100), 6},
            BandCase{"circle", {circlePath(0, 0, 100, 512)}, 30},
            BandCase{"board", boardOutline(), 30},
            BandCase{"board_rail", boardOutline(), 6},
            BandCase{"rectangle_clockwise", {reversed(rectPath(0, 0, 300, 100)[0])}, 30},
            BandCase{"hole", rectWithHole(200, 100, 40), 20},
            BandCase{"hole_wound_backwards", {reversed(rectWithHole(200, 100, 40)[0]),
                                              reversed(rectWithHole(200, 100, 40)[1])}, 20},
            BandCase{"hole_meets_edge", rectWithHole(200, 50, 30), 15},
            BandCase{"two_parts", twoRects(), 25},
            BandCase{"pinch", dumbbell(), 30},
            BandCase{"wider_than_region", {circlePath(0, 0, 20, 256)}, 30}};
}

// The naming lambda turns each case's name into the test suffix.
INSTANTIATE_TEST_SUITE_P(Outlines, BandShapes, ::testing::ValuesIn(bandCases()),
                         [](const auto& info) { return info.param.name; });

// Heights follow the functions at every vertex; a linear thickness is
// integrated exactly, so the volume is the band's first moment.
TEST(RailBand, FollowsSlopingBottomAndTop)
{
    Paths64 rect = rectPath(0, -100, 600, 100);
    const double w = 30;
    // Both heights are linear, so the thickness is 40 + 0.03 x. The volume is therefore 40 times
    // the band area plus 0.03 times its x moment, each taken as the rectangle's value minus the
    // inset's.
    HeightFn bottom = [](double x, double y) { return 5 + 0.02 * x + 0.01 * y; };
    HeightFn top = [&](double x, double y) { return bottom(x, y) + 40 + 0.03 * x; };
    Mesh m = meshRailBand(rect, w, bottom, top);
    ASSERT_FALSE(m.triangles.empty());
    EXPECT_EQ(countBadEdges(m), 0u);
    for (const Vec3& v : m.vertices) {
        // Each vertex must sit on the bottom function or the top function, within 1e-9 mm.
        bool onBottom = std::fabs(v.z - bottom(v.x, v.y)) < 1e-9;
        bool onTop = std::fabs(v.z - top(v.x, v.y)) < 1e-9;
        EXPECT_TRUE(onBottom || onTop) << v.x << " " << v.y << " " << v.z;
    }
    Paths64 inset = offsetPaths(rect, -w, true);
    double area = signedAreaMm2(rect) - signedAreaMm2(inset);
    double moment = momentX(rect) - momentX(inset);
    double expected = 40 * area + 0.03 * moment;
    EXPECT_NEAR(meshVolume(m), expected, 0.003 * expected);
}

// A top below the bottom still gives a closed solid, minGap thick.
TEST(RailBand, TopBelowBottomKeepsAThinClosedSolid)
{
    Mesh m = meshRailBand(rectPath(0, 0, 300, 100), 10, flat(5), flat(0));
    EXPECT_EQ(countBadEdges(m), 0u);
    // The plan is 300 x 100 minus 280 x 80, which is 7600 mm2; with the solid held 0.05 mm thick
    // the volume is 7600 x 0.05 = 380 mm3.
    double area = 300 * 100 - 280 * 80;
    EXPECT_NEAR(meshVolume(m), area * 0.05, area * 0.05 * 0.01);
}

// Real plan shapes, with their tips and seams.
TEST(RailBand, RealBoardOutlines)
{
    // CVL_TESTDATA is the test data root. The test skips when there is no stl folder, or when the
    // folder holds no .stl file.
    std::filesystem::path dir = std::filesystem::path(CVL_TESTDATA) / "stl";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no test boards";
    int boards = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".stl")
            continue;
        ++boards;
        Paths64 outline = fixtures::stlOutline(entry.path().string());
        ASSERT_FALSE(outline.empty()) << entry.path();
        // The default rail everywhere; the 30 mm band of a design board once.
        std::vector<double> widths{6.0};
        if (entry.path().filename() == "MyShortboard.stl")
            widths.push_back(30.0);
        for (double w : widths) {
            Mesh m = meshRailBand(outline, w, flat(0), flat(10));
            EXPECT_EQ(countBadEdges(m), 0u) << entry.path() << " width " << w;
            // Unlike the shape tests, the expected volume here uses the raw outline without
            // rounding its corners, and the tolerance is one percent.
            double expected = (pathsAreaMm2(outline) - pathsAreaMm2(offsetPaths(outline, -w, true))) * 10;
            EXPECT_NEAR(meshVolume(m), expected, 0.01 * expected) << entry.path() << " width " << w;
        }
    }
    if (boards == 0)
        GTEST_SKIP() << "no test boards";
}

// The first rings lie 0.12, 0.294, 0.5463, 0.912135 and 1.44259575 mm in.
TEST(RailBand, RingFileShowsTheGrowingOffsets)
{
    // The ring file is written only while CVL_DBG_RINGS names it. The inner scope unsets the
    // variable again before the file is read.
    test::TempDir dir;
    const std::string path = dir.file("rings.txt");
    {
        ScopedEnv env("CVL_DBG_RINGS", path);
        meshRailBand(rectPath(0, 0, 300, 100), 30, flat(0), flat(10));
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good());
    std::vector<double> minY;
    std::string line;
    while (std::getline(in, line)) {
        // Each ring starts with a "# ring k" line, where k counts up from 0, followed by one "x y"
        // line per point. The rectangle's bottom edge is at y = 0, so the lowest y of each ring is
        // that ring's inset.
        if (line.rfind("# ring ", 0) == 0) {
            EXPECT_EQ(std::stoul(line.substr(7)), minY.size());
            minY.push_back(1e300);
            continue;
        }
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &x, &y), 2) << line;
        ASSERT_FALSE(minY.empty());
        minY.back() = std::min(minY.back(), y);
    }
    // Each step is 1.45 times the one before, starting at 0.12: 0.12, then 0.12 + 0.174 = 0.294,
    // then + 0.2523 = 0.5463, and so on. The tolerance of 0.0015 mm is 1.5 units.
    const double offsets[] = {0, 0.12, 0.294, 0.5463, 0.912135, 1.44259575};
    ASSERT_EQ(minY.size(), 6u);
    for (size_t r = 0; r < 6; ++r)
        EXPECT_NEAR(minY[r], offsets[r], 0.0015) << "ring " << r;
}

// Diagnostics report the ring count and the strips handed to the fallback.
TEST(RailBand, DiagnosticsCountRingsAndPinches)
{
    struct Case {
        Paths64 outline;
        double width;
        std::string expect;
    };
    // With CVL_DBG set, stderr must give the ring count (30 rings for a 30 mm band, 2 for a 0.1 mm
    // one) or, for the dumbbell, the two inner loops left by the pinch. It must never report
    // bad3d.
    const Case cases[] = {
        {rectPath(0, 0, 300, 100), 30, " rings 30\n"},
        {rectPath(0, 0, 300, 100), 0.1, " rings 2\n"},
        {dumbbell(), 30, "(2 inner loops)"},
    };
    for (const Case& c : cases) {
        ScopedEnv env("CVL_DBG", "1");
        ::testing::internal::CaptureStderr();
        Mesh m = meshRailBand(c.outline, c.width, flat(0), flat(10));
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        EXPECT_EQ(err.find("bad3d"), std::string::npos) << err;
        EXPECT_EQ(countBadEdges(m), 0u);
    }
}

// --- ring cleaning -----------------------------------------------------------

TEST(CleanRing, OutersTurnCounterClockwiseAndHolesStayHoles)
{
    Path64 outer = squareLoop(0, 0, 100);
    Path64 hole = reversed(squareLoop(40, 40, 20));
    Path64 island = squareLoop(45, 45, 10);
    struct Case {
        std::string name;
        Paths64 in;
        std::vector<int> signs;   // expected winding of each output loop
    };
    // Outer loops come out counter-clockwise whatever their input winding. A loop inside one outer
    // comes out clockwise, an island inside that hole comes out counter-clockwise again, and the
    // input order of the loops is kept.
    const Case cases[] = {
        {"as_given", {outer, hole}, {1, -1}},
        {"all_reversed", {reversed(outer), reversed(hole)}, {1, -1}},
        {"hole_first", {hole, outer}, {-1, 1}},
        {"island_in_hole", {outer, hole, island}, {1, -1, 1}},
        {"two_outers", {squareLoop(0, 0, 10), reversed(squareLoop(20, 0, 10))}, {1, 1}},
    };
    for (const Case& c : cases) {
        Paths64 out = cleanRing(c.in);
        ASSERT_EQ(out.size(), c.signs.size()) << c.name;
        for (size_t k = 0; k < out.size(); ++k)
            EXPECT_EQ(pathArea(out[k]) > 0 ? 1 : -1, c.signs[k]) << c.name << " loop " << k;
    }
}

TEST(CleanRing, DropsSmallAndDegenerateLoops)
{
    // The area threshold lies between 19.36 and 20.25 mm2, so only the 4.5 mm square survives; the
    // two-point path and the crowded loop go too.
    Paths64 in{squareLoop(0, 0, 4.4),                       // 19.36 mm2
               squareLoop(10, 0, 4.5),                      // 20.25 mm2
               Path64{Point64(0, 0), Point64(1000, 0)},
               // 40 points crowded within 20 micrometres: nothing left
               Path64(40, Point64(5000, 5000))};
    for (int k = 0; k < 40; ++k)
        in[3][k] = Point64(5000 + k % 20, 5000 + k / 2);
    Paths64 out = cleanRing(in);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(pathArea(out[0]) / 1e6, 20.25, 1e-9);
}

TEST(CleanRing, SimplifiesDenseLoopsAndResamples)
{
    // A circle of 20000 points (about 31 micrometres apart) with jitter below 3.
    Path64 dense;
    for (int k = 0; k < 20000; ++k) {
        double t = 2 * kPi * k / 20000;
        // Each point's x is shifted by -1, 0 or 1 unit.
        dense.push_back(Point64(std::llrint(100000 * std::cos(t)) + (k % 3) - 1, std::llrint(100000 * std::sin(t))));
    }
    Paths64 out = cleanRing({dense});
    ASSERT_EQ(out.size(), 1u);
    // The output spacing is 0.75 mm: a circle of 100 mm radius has 628.3 mm of perimeter, which
    // gives about 838 points, each about 750 units from the next.
    EXPECT_NEAR(double(out[0].size()), 2 * kPi * 100 / 0.75, 2);
    for (size_t k = 0; k < out[0].size(); ++k) {
        const Point64& a = out[0][k];
        const Point64& b = out[0][(k + 1) % out[0].size()];
        EXPECT_NEAR(std::hypot(double(a.X - b.X), double(a.Y - b.Y)), 750, 40);
    }
}

// --- resampling --------------------------------------------------------------

TEST(ResampleRing, KeepsCornersAndSpacesEvenlyBetween)
{
    Path64 square = squareLoop(0, 0, 10);
    Path64 out = resampleRing(square, 0.75);
    // Each 10 mm side at a spacing of 0.75 gives 13.3, which rounds down to 13 equal steps of
    // about 769 units, so corner c sits at index 13c.
    ASSERT_EQ(out.size(), 4u * 13u);   // 10 / 0.75 = 13.3 per side
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(out[c * 13].X, square[c].X);
        EXPECT_EQ(out[c * 13].Y, square[c].Y);
    }
    for (size_t k = 0; k < out.size(); ++k) {
        const Point64& a = out[k];
        const Point64& b = out[(k + 1) % out.size()];
        EXPECT_NEAR(std::hypot(double(a.X - b.X), double(a.Y - b.Y)), 10000.0 / 13, 1.0);
    }
}

TEST(ResampleRing, CornerThresholdIsFifteenDegrees)
{
    // A long span bent once at (20, 0) by the given angle, closed far away.
    struct Case {
        double degrees;
        bool kept;
    };
    // The bend at (20001, 0) is kept as a vertex only for angles above the threshold: 10 and 14
    // degrees are smoothed over, while 16 and 40 degrees are kept.
    for (Case c : {Case{10, false}, Case{14, false}, Case{16, true}, Case{40, true}}) {
        double a = c.degrees * kPi / 180;
        Path64 loop{Point64(0, 0), Point64(20001, 0),
                    Point64(20001 + std::llrint(20000 * std::cos(a)), std::llrint(20000 * std::sin(a))),
                    Point64(0, 30000)};
        Path64 out = resampleRing(loop, 0.75);
        bool found = std::any_of(out.begin(), out.end(), [&](const Point64& p) { return p == loop[1]; });
        EXPECT_EQ(found, c.kept) << c.degrees;
    }
}

TEST(ResampleRing, SmoothLoopStartsAtItsFirstPoint)
{
    Path64 circle = circlePath(0, 0, 50, 1000);
    // Rotating the circle by 123 points moves its first point; with no corners, the output still
    // starts exactly there, and 314.16 / 0.75 = 418.9 gives 419 points.
    std::rotate(circle.begin(), circle.begin() + 123, circle.end());
    Path64 out = resampleRing(circle, 0.75);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], circle[0]);
    EXPECT_EQ(out.size(), 419u);   // 314.16 mm / 0.75
}

TEST(ResampleRing, FewerThanThreePointsComeBackUnchanged)
{
    Path64 two{Point64(0, 0), Point64(5000, 0)};
    // Two points, or none, come back exactly as given.
    EXPECT_EQ(resampleRing(two, 0.75), two);
    EXPECT_TRUE(resampleRing({}, 0.75).empty());
}

// --- turns, zipping and the fallback ------------------------------------------

TEST(IsBadTurn, OnlyClockwiseBeyondTheTolerance)
{
    struct Case {
        Point64 p, q, r;
        bool bad;
    };
    // A turn is bad only when it is clockwise with a sine below a threshold between -0.004 and
    // -0.006: a drop of 4000 over 1000000 passes, while 6000 fails. Collinear points and sides of
    // zero length are never bad.
    const Case cases[] = {
        {{0, 0}, {1000, 0}, {0, 1000}, false},        // counter-clockwise
        {{0, 0}, {0, 1000}, {1000, 0}, true},         // clockwise
        {{0, 0}, {1000, 0}, {2000, 0}, false},        // collinear
        {{0, 0}, {1000000, 0}, {1000000, -4000}, false},  // sine -0.004
        {{0, 0}, {1000000, 0}, {1000000, -6000}, true},   // sine -0.006
        {{0, 0}, {0, 0}, {1000, -1000}, false},       // zero-length side
        {{0, 0}, {1000, 0}, {1000, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isBadTurn(c.p, c.q, c.r), c.bad) << c.q.X << "," << c.q.Y << " " << c.r.X << "," << c.r.Y;
}

TEST(ZipRings, ConcentricLoopsGiveOneCounterClockwiseStrip)
{
    Path64 outer = resampleRing(squareLoop(0, 0, 20), 0.75);
    Path64 inner = resampleRing(squareLoop(4, 4, 12), 0.75);
    BandTriangulation tri;
    ASSERT_TRUE(zipRings(tri, outer, inner));
    // Each step of the zip advances along one ring, so there is one triangle per point of either
    // loop. The covered area is 20 x 20 - 12 x 12 = 256 mm2, and no points are added.
    EXPECT_EQ(tri.triangles.size(), outer.size() + inner.size());
    EXPECT_NEAR(checkedArea(tri), 400 - 144, 1e-6);
    EXPECT_EQ(tri.points.size(), outer.size() + inner.size());
}

// Both loops clockwise: every step of the walk turns the wrong way.
TEST(ZipRings, ClockwiseStripIsLeftToTheFallback)
{
    Path64 outer = reversed(resampleRing(squareLoop(0, 0, 20), 0.75));
    Path64 inner = reversed(resampleRing(squareLoop(4, 4, 12), 0.75));
    BandTriangulation tri;
    EXPECT_FALSE(zipRings(tri, outer, inner));
    // A refused zip leaves tri untouched, with no stray points or triangles.
    EXPECT_TRUE(tri.triangles.empty());
    EXPECT_TRUE(tri.points.empty());
}

// A deep notch in the outer loop makes the walk turn clockwise; the patch
// around it must still tile the strip exactly.
TEST(ZipRings, BadTurnsArePatched)
{
    // The notch rises to (10000, 5500) between 9 and 11 mm along the bottom edge; the inner loop
    // is the 14 x 12 mm rectangle.
    Path64 outer{Point64(0, 0), Point64(9000, 0), Point64(10000, 5500), Point64(11000, 0), Point64(20000, 0),
                 Point64(20000, 22000), Point64(0, 22000)};
    outer = resampleRing(outer, 0.75);
    Path64 inner = resampleRing(rectPath(3, 8, 17, 20)[0], 0.75);
    BandTriangulation tri;
    ASSERT_TRUE(zipRings(tri, outer, inner));
    double area = pathArea(outer) / 1e6 - 14 * 12;
    EXPECT_NEAR(checkedArea(tri), area, 1e-6);
    Mesh m;   // the strip alone, as a flat sheet, must have each inner edge twice
    for (const Point64& p : tri.points)
        m.vertices.push_back({toMm(p.X), toMm(p.Y), 0});
    m.triangles = tri.triangles;
    EXPECT_EQ(countBadEdges(m), outer.size() + inner.size());   // only the two loops are open
}

TEST(TriangulateAnnulus, TakesOnlyHolesInsideEachOuterLoop)
{
    Path64 outer = squareLoop(0, 0, 30);
    Paths64 holes{reversed(squareLoop(5, 5, 5)), squareLoop(20, 20, 5), squareLoop(100, 100, 5)};
    BandTriangulation tri;
    // There are two outer loops: the 30 mm square, and a clockwise 10 mm square at (50, 0) whose
    // area still counts as 100. Only the first two holes lie inside the 30 mm square and are cut
    // from it, whichever way they are wound; the hole at (100, 100) lies in neither outer loop and
    // adds nothing.
    triangulateAnnulus(tri, {outer, reversed(squareLoop(50, 0, 10))}, holes);
    EXPECT_NEAR(checkedArea(tri), 900 - 25 - 25 + 100, 1e-9);
}

TEST(BandTriangulation, SharesPositionsAndSkipsDegenerateTriangles)
{
    BandTriangulation tri;
    // vertexIndex hands out indices in order of first sight and returns the same index for a
    // repeated position, so points holds each position only once.
    EXPECT_EQ(tri.vertexIndex(Point64(5, 5)), 0u);
    EXPECT_EQ(tri.vertexIndex(Point64(-3, 7)), 1u);
    EXPECT_EQ(tri.vertexIndex(Point64(5, 5)), 0u);
    EXPECT_EQ(tri.points.size(), 2u);
    // A triangle that names the same vertex twice adds nothing.
    tri.addTriangle(0, 1, 0);
    EXPECT_TRUE(tri.triangles.empty());
    tri.addTriangle(0, 1, 2);
    EXPECT_EQ(tri.triangles.size(), 1u);
}

TEST(MeshRailBand, SameBandOnEveryRun)
{
    // Rings and strips are built on several threads; the welded result must
    // not depend on which finishes first.
    const Paths64 outline = boardOutline();
    const Mesh first = meshRailBand(outline, 30, flat(0), flat(10));
    for (int run = 0; run < 3; ++run) {
        // Three further runs must match the first exactly: the triangles as index triples, and the
        // vertex coordinates bit for bit.
        const Mesh again = meshRailBand(outline, 30, flat(0), flat(10));
        ASSERT_EQ(again.triangles, first.triangles);
        ASSERT_EQ(again.vertices.size(), first.vertices.size());
        for (size_t v = 0; v < first.vertices.size(); ++v)
            ASSERT_TRUE(again.vertices[v].x == first.vertices[v].x && again.vertices[v].y == first.vertices[v].y &&
                        again.vertices[v].z == first.vertices[v].z);
    }
}

} // namespace
// --- the band with its inside filled -----------------------------------------

struct EdgeUse {
    int count = 0;
};

// Band and fill tile the cleaned outline exactly: every triangle counter-
// clockwise, the areas adding up to ring 0's, and the only edges used once
// are ring 0's own, so nothing is left for a crack repair between the two.
class FilledShapes : public ::testing::TestWithParam<BandCase> {};

TEST_P(FilledShapes, TileTheOutlineAndLiftClosedWithoutRepair)
{
    const BandCase& c = GetParam();
    // ring0 is the first ring from the band's offsets, the cleaned outline that the band and the
    // fill must tile together.
    const Paths64 ring0 = railBandRings(c.outline, railBandOffsets(c.width))[0];
    PlanarTriangulation plan = planFilledBand(c.outline, c.width, 6.0);
    ASSERT_FALSE(plan.triangles.empty());
    // There is one kind per triangle, passed to liftTriangulation alongside the triangles.
    ASSERT_EQ(plan.kinds.size(), plan.triangles.size());

    double area = 0;
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    // Each triangle's doubled area must be positive. Its three edges are counted in a map keyed by
    // the index pair in ascending order, so an edge shared by two triangles counts 2 whichever way
    // each one runs.
    for (const Triangle& t : plan.triangles) {
        const Point64 &a = plan.points[t[0]], &b = plan.points[t[1]], &d = plan.points[t[2]];
        const double twice = double(b.X - a.X) * double(d.Y - a.Y) - double(b.Y - a.Y) * double(d.X - a.X);
        EXPECT_GT(twice, 0.0);
        area += twice / 2e6;
        for (int k = 0; k < 3; ++k) {
            uint32_t u = t[size_t(k)], v = t[size_t((k + 1) % 3)];
            ++uses[{std::min(u, v), std::max(u, v)}];
        }
    }
    EXPECT_NEAR(area, signedAreaMm2(ring0), 1e-6 * signedAreaMm2(ring0));

    std::map<std::pair<int64_t, int64_t>, int> onRing0;
    size_t ring0Edges = 0;
    // Records the positions of ring 0's points, and its edge count, one edge per point of each
    // closed loop.
    for (const Path64& loop : ring0) {
        ring0Edges += loop.size();
        for (const Point64& p : loop)
            onRing0[{p.X, p.Y}] = 1;
    }
    size_t once = 0;
    // No edge may serve more than two triangles. Every edge used only once must join two ring 0
    // points, and the number of such edges must equal ring 0's edge count.
    for (const auto& [e, n] : uses) {
        EXPECT_LE(n, 2);
        if (n != 1)
            continue;
        ++once;
        const Point64 &a = plan.points[e.first], &b = plan.points[e.second];
        EXPECT_TRUE(onRing0.count({a.X, a.Y}) && onRing0.count({b.X, b.Y}))
            << "open edge inside: " << a.X << "," << a.Y << " " << b.X << "," << b.Y;
    }
    EXPECT_EQ(once, ring0Edges);

    const double h = 12.5;
    // Lifting the plan between -2.5 and 10 must close without repair, with a volume of ring 0's
    // area times 12.5; meshFilledBand, given the same arguments, must give the same volume.
    Mesh m = liftTriangulation(plan.points, plan.triangles, plan.kinds, flat(-2.5), flat(10), 0, 0.05, false);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), signedAreaMm2(ring0) * h, 1e-6 * signedAreaMm2(ring0) * h);
    Mesh filled = meshFilledBand(c.outline, c.width, 6.0, flat(-2.5), flat(10), 0.05);
    EXPECT_EQ(countBadEdges(filled), 0u);
    EXPECT_NEAR(meshVolume(filled), meshVolume(m), 1e-9 * meshVolume(m));
}

INSTANTIATE_TEST_SUITE_P(Outlines, FilledShapes, ::testing::ValuesIn(bandCases()),
                         [](const auto& info) { return info.param.name; });

TEST(FilledBand, NoOutlineOrNoWidthGivesNothing)
{
    Paths64 rect = rectPath(0, 0, 300, 100);
    // No outline, or zero width, gives no triangles; a negative width gives an empty mesh.
    EXPECT_TRUE(planFilledBand({}, 30, 6).triangles.empty());
    EXPECT_TRUE(planFilledBand(rect, 0, 6).triangles.empty());
    Mesh m = meshFilledBand(rect, -1, 6, flat(0), flat(10), 0.05);
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.triangles.empty());
}

// A band as wide as the region leaves no inside: the plan is the band's own.
TEST(FilledBand, BandThatFillsTheOutlineAddsNoGrid)
{
    Paths64 disc{circlePath(0, 0, 20, 256)};
    std::vector<double> offsets = railBandOffsets(30);
    // planRailBand, given the rings and offsets alone, gives the reference. A 30 mm band on a 20
    // mm disc leaves no inside, so the filled plan must match it point for point.
    PlanarTriangulation band = planRailBand(railBandRings(disc, offsets), offsets);
    PlanarTriangulation filled = planFilledBand(disc, 30, 6);
    EXPECT_EQ(filled.points, band.points);
    EXPECT_EQ(filled.triangles, band.triangles);
}

// The grid lines run through the middle of the widest gap between the loop
// points' residues, in x and in y separately, and the frame covers the loops.
TEST(QuietGrid, LinesKeepClearOfLoopPoints)
{
    struct Case {
        const char* name;
        Path64 loop;
        int64_t c, px, py;
    } cases[] = {
        // x residues 0, 1000, 1500: widest gap 1500..6000 (wrapping to 0). Of
        // equal gaps the one that wraps round wins.
        {"gaps", {{0, 100}, {13000, 100}, {7500, 3100}}, 6000, 3750, 4600},
        {"one_point_each", {{6000, 0}, {6000, 0}, {6000, 0}}, 6000, 3000, 3000},
        {"wide_span", {{-20000, -7000}, {40000, -7000}, {40000, 9000}}, 8000, 6000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For each case, the grid origin's residue modulo the cell size c must match the expected
        // value, and the frame of nx by ny cells from (gx, gy) must contain every loop point,
        // strictly on its far sides.
        GridFrame fr = quietGrid({c.loop}, c.c);
        EXPECT_EQ(fr.c, c.c);
        // The residue is taken as non-negative, so a negative origin compares the same way as a
        // positive one. In wide_span the x residues are 0 and 4000; the two gaps of 4000 tie, the
        // wrapping one (4000 to 8000) wins, and lines fall at 6000. Both y residues are 1000, so
        // the gap runs all the way round and lines fall at 5000.
        EXPECT_EQ(((fr.gx % c.c) + c.c) % c.c, c.px);
        EXPECT_EQ(((fr.gy % c.c) + c.c) % c.c, c.py);
        for (const Point64& p : c.loop) {
            EXPECT_LE(fr.gx, p.X);
            EXPECT_LE(fr.gy, p.Y);
            EXPECT_GT(fr.gx + fr.nx * c.c, p.X);
            EXPECT_GT(fr.gy + fr.ny * c.c, p.Y);
        }
    }
    // With no loops the frame has no cells.
    EXPECT_EQ(quietGrid({}, 6000).nx, 0);
}

// Cells no edge touches are whole squares; the cut ones keep the loop's
// points, so the fill's open edges are exactly the densified loop.
TEST(GridInside, WholeCellsAndExactBoundary)
{
    Paths64 loops = rectPath(0, 0, 40, 25);
    // The hole spans 10.5 to 20 by 7.25 to 15, which is 9.5 x 7.75 mm, so the expected area is
    // 1000 - 73.625 mm2.
    loops.push_back(reversed(rectPath(10.5, 7.25, 20, 15)[0]));  // a hole
    GridFrame fr = quietGrid(loops, 6000);
    // Points are added where the loops cross the grid lines before the fill is planned, and the
    // edges of the densified loops are the open boundary expected below.
    Paths64 dense = densifyAtGridLines(loops, fr.gx, fr.gy, fr.c, fr.c, nullptr);
    PlanarTriangulation plan = planGridInside(dense, fr);
    double area = 0;
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    size_t squares = 0;
    for (const Triangle& t : plan.triangles) {
        const Point64 &a = plan.points[t[0]], &b = plan.points[t[1]], &d = plan.points[t[2]];
        const double twice = double(b.X - a.X) * double(d.Y - a.Y) - double(b.Y - a.Y) * double(d.X - a.X);
        EXPECT_GT(twice, 0.0);
        area += twice / 2e6;
        // A whole 6 mm cell covers 36 mm2 and splits into two triangles, so a doubled area of 36e6
        // square units marks half a cell; at least 20 such halves are expected.
        squares += twice == 2.0 * 18e6 ? 1 : 0;   // half of a whole 6 mm cell
        for (int k = 0; k < 3; ++k) {
            uint32_t u = t[size_t(k)], v = t[size_t((k + 1) % 3)];
            ++uses[{std::min(u, v), std::max(u, v)}];
        }
    }
    EXPECT_NEAR(area, 40 * 25 - 9.5 * 7.75, 1e-9);
    EXPECT_GE(squares, 2u * 10u);
    size_t once = 0, denseEdges = 0;
    for (const auto& [e, n] : uses) {
        EXPECT_LE(n, 2);
        once += n == 1 ? 1 : 0;
    }
    for (const Path64& p : dense)
        denseEdges += p.size();
    // Edges used only once must be exactly the densified loops' edges, one per point.
    EXPECT_EQ(once, denseEdges);
}

} // namespace cvl
