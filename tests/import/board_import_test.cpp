// Board import: reader choice, units, axes, placement, deck and nose, bad input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "geometry/stl.h"
#include "import/board_import_internal.h"
#include "import/board_fixtures.h"
#include "support/temp_dir.h"

using namespace cvl;
using namespace cvl::fixtures;

namespace {

// Calls loadBoard and returns the message of any std::runtime_error it throws, or an empty string
// when the load succeeds; exceptions of other types are not caught and reach the test as failures.
std::string errorOf(const std::string& path, const LoadOptions& opt = {})
{
    try {
        loadBoard(path, opt);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    // rfind starting at position 0 can only match at index 0, so this is a prefix test; an empty
    // prefix always matches.
    return s.rfind(prefix, 0) == 0;
}

// Share of the mask points of `a` whose mask or deck height differs in `b`.
double gridMismatch(const Board& a, const Board& b, double tol)
{
    // Grids of different sizes count as wholly different. Equal sizes also make the index p valid
    // for both masks below.
    if (a.gridNx != b.gridNx || a.gridNy != b.gridNy)
        return 1;
    size_t differ = 0, points = 0;
    for (size_t p = 0; p < a.mask.size(); ++p) {
        // Points outside both masks are skipped, so only points that either board marks as inside
        // are counted.
        if (!a.mask[p] && !b.mask[p])
            continue;
        ++points;
        if (a.mask[p] != b.mask[p] || std::fabs(a.top[p] - b.top[p]) > tol ||
            std::fabs(a.bottom[p] - b.bottom[p]) > tol)
            ++differ;
    }
    // With no point inside either mask there is nothing to compare, and the result is 1 rather
    // than a division by zero.
    return points ? double(differ) / double(points) : 1;
}

bool deckDownByStations(const Board& b)
{
    std::vector<double> lo, hi;
    // Cuts the board length into 24 stations and gets each station's lowest and highest corner
    // height.
    stationProfile(b, b.length, 24, lo, hi);
    // The mean of the midpoints of stations 11 and 12, the middle of the board, is compared with
    // the mean of the midpoints of the two end stations. An empty station's midpoint is 0, because
    // its sentinels 1e300 and -1e300 cancel.
    double mid = ((lo[11] + hi[11]) / 2 + (lo[12] + hi[12]) / 2) / 2;
    return mid > ((lo[0] + hi[0]) / 2 + (lo[23] + hi[23]) / 2) / 2;
}

bool noseAtZero(const Board& b)
{
    std::vector<double> lo, hi;
    stationProfile(b, b.length, 24, lo, hi);
    // True when the lowest corner in the station at x = 0 lies higher than the lowest corner in
    // the last station.
    return lo[0] > lo[23];
}

} // namespace

TEST(UnitScale, NamedAndAutomatic)
{
    // Each case gives a units option, the board's largest extent, the expected factor to
    // millimetres and the expected label.
    struct Case { const char* units; double extent; double factor; const char* label; };
    // Named units ignore the extent. Under auto, 9.99 gives m and 10 gives cm, so that step falls
    // at 10. Both 75 and 190 give cm while 500 gives mm, so the cm/mm step lies between 190 and
    // 500. "MM" in capitals and the empty string both fall through to auto.
    const Case cases[] = {
        {"mm", 1.9, 1, "mm"},       {"cm", 1900, 10, "cm"},        {"m", 190, 1000, "m"},
        {"in", 75, 25.4, "in"},     {"auto", 1.9, 1000, "m (auto)"}, {"auto", 190, 10, "cm (auto)"},
        {"auto", 1900, 1, "mm (auto)"}, {"auto", 75, 10, "cm (auto)"}, {"MM", 9.99, 1000, "m (auto)"},
        {"", 10, 10, "cm (auto)"},  {"auto", 500, 1, "mm (auto)"},
    };
    for (const Case& c : cases) {
        LoadOptions opt;
        opt.units = c.units;
        std::string label;
        EXPECT_EQ(unitScale(opt, c.extent, label), c.factor) << c.units << " " << c.extent;
        EXPECT_EQ(label, c.label) << c.units << " " << c.extent;
    }
}

TEST(NormalizeBoard, ShiftsToOriginAndCentres)
{
    Board b;
    b.triangles = {{{10, 5, 3}, {20, 9, 4}, {15, 7, 8}}};
    // The returned vector is the shift applied. Here x runs from 10 to 20 and is moved so its
    // minimum is 0, giving -10. z starts at 3 and is moved to 0, giving -3. y spans 5 to 9 and is
    // centred on 7, so the corner at y = 5 ends at -2 and the one at 9 ends at 2.
    Vec3 s = normalizeBoard(b);
    EXPECT_DOUBLE_EQ(s.x, -10);
    EXPECT_DOUBLE_EQ(s.y, -7);
    EXPECT_DOUBLE_EQ(s.z, -3);
    EXPECT_DOUBLE_EQ(b.triangles[0].a.x, 0);
    EXPECT_DOUBLE_EQ(b.triangles[0].a.y, -2);
    EXPECT_DOUBLE_EQ(b.triangles[0].b.y, 2);
    EXPECT_DOUBLE_EQ(b.triangles[0].a.z, 0);
}

TEST(StationProfile, EmptyStationsKeepSentinels)
{
    Board b;
    b.triangles = {{{0, 0, 1}, {100, 0, 5}, {49.9, 0, -2}}};
    // lo starts with a stray entry to show that stationProfile replaces the vectors' contents and
    // sizes them to the station count.
    std::vector<double> lo{7}, hi;
    // Length 100 in 4 stations gives stations 25 wide. Only corners are binned, so station 2 stays
    // empty even though the triangle spans it.
    stationProfile(b, 100, 4, lo, hi);
    ASSERT_EQ(lo.size(), 4u);
    EXPECT_EQ(lo[0], 1);
    EXPECT_EQ(lo[1], -2);       // 49.9 falls into station 1
    EXPECT_EQ(lo[2], 1e300);
    EXPECT_EQ(hi[2], -1e300);
    EXPECT_EQ(lo[3], 5);        // x = length is clamped into the last station
}

TEST(LoadBoard, ReaderChosenByFileName)
{
    // This prefix marks the STL reader's failure to open a file. Any other message means another
    // reader took the path.
    const std::string stlMessage = "No se puede abrir el STL: ";
    // Design extension in capitals: the design reader, whatever its message.
    std::string e = errorOf("/nonexistent/board.S3DX");
    EXPECT_FALSE(e.empty());
    EXPECT_FALSE(startsWith(e, stlMessage)) << e;
    // Exactly ".s3dx" is five characters: an STL.
    EXPECT_EQ(errorOf(".s3dx"), stlMessage + ".s3dx");
    EXPECT_EQ(errorOf("/nonexistent/board.stl"), stlMessage + "/nonexistent/board.stl");
}

TEST(LoadBoard, FailuresGiveSpanishMessages)
{
    test::TempDir dir;
    LoadOptions opt;

    // An STL with no triangles loads as no geometry rather than as an empty board.
    std::string empty = dir.file("empty.stl");
    writeStl(empty, Mesh{}, "empty");
    EXPECT_EQ(errorOf(empty), "El archivo no tiene geometría: " + empty);

    std::string nan = dir.file("nan.stl");
    // A NaN is written to a text STL and an infinity to a binary one, so both readers pass through
    // the same finiteness check.
    std::vector<Tri> tris = trianglesOf(boxBoard(1800, 500, 60));
    tris[3].b.y = std::nan("");
    writeTextStl(nan, tris);
    EXPECT_EQ(errorOf(nan), "El archivo tiene coordenadas no válidas (NaN o infinito): " + nan);

    std::string inf = dir.file("inf.stl");
    tris = trianglesOf(boxBoard(1800, 500, 60));
    tris[0].c.z = INFINITY;
    writeBinaryStl(inf, tris);
    EXPECT_EQ(errorOf(inf), "El archivo tiene coordenadas no válidas (NaN o infinito): " + inf);

    std::string point = dir.file("point.stl");
    // A single triangle collapsed to one point has no size in any axis.
    writeBinaryStl(point, {{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}});
    EXPECT_TRUE(startsWith(errorOf(point), "La geometría del archivo no tiene extensión")) << errorOf(point);

    std::string box = dir.file("box.stl");
    writeBinaryStl(box, trianglesOf(boxBoard(1800, 500, 60)));
    // A cell of zero, a negative cell or a NaN cell is refused before any grid is sized.
    for (double res : {0.0, -0.5, std::nan("")}) {
        opt.res = res;
        EXPECT_TRUE(startsWith(errorOf(box, opt), "La celda de la rejilla de alturas (res) debe ser mayor que 0"))
            << res << ": " << errorOf(box, opt);
    }
    opt.res = 0.01;   // 180 000 x 50 000 points
    // 1800 / 0.01 = 180000 points by 500 / 0.01 = 50000 points is refused by its point count.
    EXPECT_TRUE(startsWith(errorOf(box, opt), "La rejilla de alturas tendría")) << errorOf(box, opt);

    // A board many kilometres long in millimetres: refused, never allocated,
    // whatever the cell.
    std::string huge = dir.file("huge.stl");
    writeBinaryStl(huge, trianglesOf(boxBoard(1e9, 4e8, 60)));
    // The options are reset so the tiny cell from above does not carry over. Units are fixed to mm
    // so that automatic scaling cannot shrink the huge board.
    opt = LoadOptions{};
    opt.units = "mm";
    // The size message appears with both a fine and a coarse cell, so the size check does not
    // depend on the cell.
    for (double res : {0.5, 1e6}) {
        opt.res = res;
        EXPECT_TRUE(startsWith(errorOf(huge, opt), "La tabla mide 1000000000 x 400000000 x 60 mm"))
            << errorOf(huge, opt);
    }
}

// Small files that once ran for minutes or took gigabytes: refused at once
// with a message, before any grid is allocated.
TEST(LoadBoard, RefusesUnboundedWork)
{
    test::TempDir dir;
    // Builds count layers, each two triangles covering a side x side square at height z = k, so
    // the thickness is count - 1.
    auto stacked = [](double side, int count) {
        std::vector<Tri> t;
        for (int k = 0; k < count; ++k) {
            const double z = k;
            t.push_back({{0, 0, z}, {side, 0, z}, {side, side, z}});
            t.push_back({{0, 0, z}, {side, side, z}, {0, side, z}});
        }
        return t;
    };
    std::vector<Tri> stray = trianglesOf(boxBoard(1800, 500, 60));
    stray.push_back({{1800, 0, 0}, {2e6, 0, 0}, {1800, 1, 0}});   // one point 2 km away

    const struct {
        const char* name;
        std::vector<Tri> triangles;
        std::string message;
    } cases[] = {
        {"apiladas.stl", stacked(4990, 200), "La tabla mide 4990 x 4990 x 199 mm, más que cualquier tabla de surf"},
        {"suelto.stl", stray, "La tabla mide 2000000 x 500 x 60 mm, más que cualquier tabla de surf"},
        {"grandes.stl", stacked(1400, 200), "La rejilla de alturas de esta tabla costaría demasiado"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        writeTextStl(path, c.triangles);
        LoadOptions opt;
        opt.units = "mm";
        EXPECT_TRUE(startsWith(errorOf(path, opt), c.message)) << errorOf(path, opt);
    }
}

TEST(LoadBoard, BoxBoardGridAndMeasures)
{
    test::TempDir dir;
    std::string path = dir.file("box.stl");
    writeBinaryStl(path, trianglesOf(boxBoard(1800, 500, 50)));
    // Default options: the units are chosen automatically and the default cell is used.
    Board b = loadBoard(path, {});
    EXPECT_EQ(b.units, "mm (auto)");
    // These numbers fit a 0.5 mm cell with three extra points beyond each side. 1800 / 0.5 + 1 =
    // 3601, plus 6 gives 3607, and x0 = -3 × 0.5. In y, 500 / 0.5 + 1 + 6 = 1007, and y0 = -250 -
    // 1.5.
    EXPECT_EQ(b.gridNx, 3607);
    EXPECT_EQ(b.gridNy, 1007);
    EXPECT_DOUBLE_EQ(b.gridX0, -1.5);
    EXPECT_DOUBLE_EQ(b.gridY0, -251.5);
    EXPECT_DOUBLE_EQ(b.length, 1800);
    EXPECT_DOUBLE_EQ(b.width, 500);
    EXPECT_FALSE(b.meshHasHoles);
    EXPECT_FLOAT_EQ(b.maxThickness, 50);
    // Grid points on the walls count: 3601 x 1001 points of 0.25 mm2.
    EXPECT_NEAR(b.volume, 3601.0 * 1001 * 0.25 * 50 * 1e-6, 1e-6);
    EXPECT_EQ(b.binCell, 10);
    ASSERT_EQ(b.outline.size(), 1u);
    // The contour crosses between the wall points (49.99) and the empty ones (-1).
    double d = 0.5 * 49.99 / 50.99;
    EXPECT_NEAR(std::fabs(pathArea(b.outline[0])) / 1e6, (1800 + 2 * d) * (500 + 2 * d), 5);
    EXPECT_TRUE(b.description.empty());
    // An STL carries no surface function.
    EXPECT_FALSE(bool(b.surface));
}

// Every rotation of a board in the file imports as the same board: nothing
// mirrored, triangles as outward as in the file.
TEST(LoadBoard, AnyRotationImportsTheSameBoard)
{
    test::TempDir dir;
    // The reference import must sit deck up with the nose away from x = 0, and its mesh must keep
    // a positive volume.
    const std::vector<Tri> canon = trianglesOf(parametricBoard(40, 48, true));
    LoadOptions opt;
    opt.res = 1;
    std::string base = dir.file("canon.stl");
    writeBinaryStl(base, canon);
    Board ref = loadBoard(base, opt);
    EXPECT_FALSE(deckDownByStations(ref));
    EXPECT_FALSE(noseAtZero(ref));
    EXPECT_GT(meshVolume(boardMesh(ref)), 0);

    int rotations = 0;
    // Six axis permutations times eight sign patterns give 48 maps, and half of them are
    // rotations.
    const std::array<int, 3> perms[6] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& p : perms) {
        // The number of inversions gives the permutation's parity. An odd total of inversions plus
        // negated axes means determinant -1.
        int inversions = (p[0] > p[1]) + (p[0] > p[2]) + (p[1] > p[2]);
        for (int signs = 0; signs < 8; ++signs) {
            int negatives = __builtin_popcount(unsigned(signs));
            if ((negatives + inversions) % 2)
                continue;   // a mirror image, not a rotation
            auto f = [&](const Vec3& v) {
                double c[3] = {v.x, v.y, v.z}, o[3];
                for (int k = 0; k < 3; ++k)
                    o[p[k]] = (signs >> k & 1) ? -c[k] : c[k];
                return Vec3{o[0] + 100, o[1] - 300, o[2] + 7};
            };
            std::string path = dir.file("rot" + std::to_string(rotations++) + ".stl");
            writeBinaryStl(path, mapped(canon, f));
            Board b = loadBoard(path, opt);
            SCOPED_TRACE(path);
            EXPECT_NEAR(b.length, ref.length, 1e-3);
            EXPECT_NEAR(b.width, ref.width, 1e-3);
            EXPECT_NEAR(b.volume, ref.volume, ref.volume * 1e-4);
            // Fewer than 0.2 % of inside grid points may differ by more than 0.01 in mask or
            // height.
            EXPECT_LT(gridMismatch(ref, b, 0.01), 0.002);
            EXPECT_GT(meshVolume(boardMesh(b)), 0);
        }
    }
    EXPECT_EQ(rotations, 24);

    // A mirror image stays one: the check above would notice.
    std::string mirror = dir.file("mirror.stl");
    writeBinaryStl(mirror, mapped(canon, [](const Vec3& v) { return Vec3{v.x, -v.y, v.z}; }));
    // A mirrored board differs at more than 1 % of points, so the tolerance above is strict enough
    // to catch a mirror.
    EXPECT_GT(gridMismatch(ref, loadBoard(mirror, opt), 0.01), 0.01);
}

TEST(LoadBoard, FlipsTurnAgainstTheAutomaticChoice)
{
    test::TempDir dir;
    std::string path = dir.file("b.stl");
    writeBinaryStl(path, trianglesOf(parametricBoard(40, 48, false)));
    LoadOptions opt;
    opt.res = 2;
    opt.flip_up = true;
    Board up = loadBoard(path, opt);
    // flip_up alone turns the board deck down but leaves the nose end alone. flip_nose alone does
    // the reverse.
    EXPECT_TRUE(deckDownByStations(up));
    EXPECT_FALSE(noseAtZero(up));
    opt.flip_up = false;
    opt.flip_nose = true;
    Board nose = loadBoard(path, opt);
    EXPECT_FALSE(deckDownByStations(nose));
    EXPECT_TRUE(noseAtZero(nose));
    // Upside down and nose at 0 in the file: turned both ways.
    std::string turned = dir.file("turned.stl");
    // (-x, y, -z) is a half turn about y. It puts the board upside down with its ends swapped, and
    // automatic orientation must undo both.
    writeBinaryStl(turned, mapped(trianglesOf(parametricBoard(40, 48, false)),
                                  [](const Vec3& v) { return Vec3{-v.x, v.y, -v.z}; }));
    // Both flips are off here and the cell is 2.
    Board t = loadBoard(turned, LoadOptions{"auto", false, false, 2});
    EXPECT_FALSE(deckDownByStations(t));
    EXPECT_FALSE(noseAtZero(t));
    // Every result, whether flipped by option or by the automatic choice, keeps an outward
    // winding.
    for (const Board* b : {&up, &nose, &t})
        EXPECT_GT(meshVolume(boardMesh(*b)), 0);
}

// A board whose middle stations hold no corners (a box of 12 triangles) is
// not taken as lying deck down.
TEST(LoadBoard, EmptyMiddleStationsKeepTheBoard)
{
    test::TempDir dir;
    std::string path = dir.file("box.stl");
    // A box has corners only at x = 0 and x = 1800, so stations 11 and 12 of 24 hold none.
    std::vector<Tri> box = trianglesOf(boxBoard(1800, 500, 50));
    writeBinaryStl(path, box);
    Board b = loadBoard(path, LoadOptions{"auto", false, false, 5});
    double zmax = 0;
    for (const Tri& t : b.triangles)
        zmax = std::max({zmax, t.a.z, t.b.z, t.c.z});
    EXPECT_DOUBLE_EQ(zmax, 50);
    // Nothing was turned: the corners are where the file put them.
    EXPECT_DOUBLE_EQ(b.triangles[0].a.x, box[0].a.x);
    EXPECT_DOUBLE_EQ(b.triangles[0].a.y, box[0].a.y);
    EXPECT_DOUBLE_EQ(b.triangles[0].a.z, box[0].a.z);
}

TEST(LoadBoard, UnitsAndFormats)
{
    test::TempDir dir;
    const std::vector<Tri> canon = trianglesOf(parametricBoard(30, 40, true));
    LoadOptions opt;
    opt.res = 1;
    std::string base = dir.file("mm.stl");
    writeTextStl(base, canon);
    Board ref = loadBoard(base, opt);
    EXPECT_EQ(ref.units, "mm (auto)");
    struct Case { const char* name; double divide; const char* units; bool text; const char* label; };
    const Case cases[] = {
        {"cm.stl", 10, "auto", false, "cm (auto)"}, {"cmt.stl", 10, "auto", true, "cm (auto)"},
        {"m.stl", 1000, "auto", true, "m (auto)"},  {"mb.stl", 1000, "auto", false, "m (auto)"},
        {"in.stl", 25.4, "in", true, "in"},         {"inb.stl", 25.4, "in", false, "in"},
        {"cmn.stl", 10, "cm", false, "cm"},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        // Dividing by the factor writes the same board in cm, m or inches. Each copy must then
        // import with the millimetre reference's measures.
        auto tris = mapped(canon, [&](const Vec3& v) { return Vec3{v.x / c.divide, v.y / c.divide, v.z / c.divide}; });
        c.text ? writeTextStl(path, tris) : writeBinaryStl(path, tris);
        opt.units = c.units;
        Board b = loadBoard(path, opt);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b.units, c.label);
        EXPECT_NEAR(b.length, ref.length, 1e-3);
        EXPECT_NEAR(b.width, ref.width, 1e-3);
        EXPECT_NEAR(b.volume, ref.volume, ref.volume * 1e-4);
        EXPECT_NEAR(b.maxThickness, ref.maxThickness, 1e-3);
    }
}

// ---- Real boards exported by another program ----

namespace {

struct RealBoard {
    const char* file;
    // ey is the file's thickness axis; the test below compares the board's width with ez.
    double ex, ey, ez;   // extents in the file, mm
    double litres;       // the open mesh's own volume
};

const RealBoard kReal[] = {
    {"MyShortboard.stl", 1879.4, 142.0, 470.2, 26.2},
    {"Funboard1690_2.stl", 1689.8, 125.7, 421.5, 20.8},
    {"Longboard1690.stl", 1689.8, 97.3, 424.9, 21.5},
    {"WaveSup_1.stl", 2743.0, 154.2, 753.5, 100.8},
};

std::string realPath(const char* dir, const char* file)
{
    // Test data lives under the directory given by the CVL_TESTDATA macro, in one subdirectory per
    // kind of file.
    return std::string(CVL_TESTDATA) + "/" + dir + "/" + file;
}

// Deck minus bottom along the centre line, straight from every triangle.
double centreThickness(const Board& b)
{
    double best = 0;
    // Samples x = 1, 3, 5, … along the line y = 0. At each sample it takes the lowest and highest
    // z of every triangle that the point (x, 0) falls in when projected onto the xy plane.
    for (double x = 1; x < b.length; x += 2) {
        double lo = 1e300, hi = -1e300;
        for (const Tri& t : b.triangles) {
            const Vec3 &a = t.a, &p = t.b, &c = t.c;
            // d is twice the signed area of the triangle projected onto xy. Triangles standing
            // edge-on to that plane have d near 0 and are skipped.
            double d = (c.y - a.y) * (p.x - a.x) - (c.x - a.x) * (p.y - a.y);
            if (std::fabs(d) < 1e-12) continue;
            // u and v are the barycentric weights of corners b and c. The point lies inside only
            // when u ≥ 0, v ≥ 0 and u + v ≤ 1.
            double u = ((x - a.x) * (c.y - a.y) - (0 - a.y) * (c.x - a.x)) / d;
            double v = ((0 - a.y) * (p.x - a.x) - (x - a.x) * (p.y - a.y)) / d;
            if (u < 0 || v < 0 || u + v > 1) continue;
            double z = (1 - u - v) * a.z + u * p.z + v * c.z;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
        // A sample needs at least two different heights. For example, a deck hit at 60 and a
        // bottom hit at 0 give 60.
        if (hi > lo)
            best = std::max(best, hi - lo);
    }
    return best;
}

} // namespace

TEST(RealBoards, ImportAsTheBoardsTheyAre)
{
    if (!std::filesystem::exists(realPath("stl", "MyShortboard.stl")))
        GTEST_SKIP() << "test data absent";
    for (const RealBoard& r : kReal) {
        SCOPED_TRACE(r.file);
        std::string path = realPath("stl", r.file);
        std::vector<Tri> file = readStl(path);
        Board b = loadBoard(path, {});
        EXPECT_EQ(b.units, "mm (auto)");
        EXPECT_NEAR(b.length, r.ex, 0.06);
        // The file's z extent is compared with the width, matching deck +y and nose +x in the
        // file.
        EXPECT_NEAR(b.width, r.ez, 0.06);
        EXPECT_TRUE(b.meshHasHoles);
        // Each open mesh must come within 2 % of its own volume.
        EXPECT_NEAR(b.volume, r.litres, r.litres * 0.02);
        double centre = centreThickness(b);
        EXPECT_GE(b.maxThickness, centre - 0.05);
        // The grid's maximum may lie up to 1 mm above the thickest centre-line sample, since the
        // thickest point need not fall on the sampled line.
        EXPECT_LE(b.maxThickness, centre + 1.0);
        ASSERT_EQ(b.outline.size(), 1u);
        // The outline fills 60 % to 90 % of its length-by-width rectangle, as a board's rounded
        // plan shape would.
        EXPECT_NEAR(pathsAreaMm2(b.outline) / (b.length * b.width), 0.75, 0.15);

        // Deck was +y and the nose +x in the file: a rotation about x, nothing else.
        ASSERT_EQ(b.triangles.size(), file.size());
        // The shift is found from the first corner under the map (x, y, z) → (x, -z, y) + s. Every
        // 97th triangle's second corner must then follow the same map.
        Vec3 s{b.triangles[0].a.x - file[0].a.x, b.triangles[0].a.y + file[0].a.z,
               b.triangles[0].a.z - file[0].a.y};
        for (size_t k = 0; k < file.size(); k += 97) {
            EXPECT_NEAR(b.triangles[k].b.x, file[k].b.x + s.x, 1e-9);
            EXPECT_NEAR(b.triangles[k].b.y, -file[k].b.z + s.y, 1e-9);
            EXPECT_NEAR(b.triangles[k].b.z, file[k].b.y + s.z, 1e-9);
        }
        // Inside out in the file, inside out still: a rotation keeps the winding.
        EXPECT_LT(meshVolume(boardMesh(b)), 0);
    }
}

TEST(RealBoards, CopiesTurnedScaledAndRewrittenImportAlike)
{
    if (!std::filesystem::exists(realPath("stl", "MyShortboard.stl")))
        GTEST_SKIP() << "test data absent";
    test::TempDir dir;
    for (const char* name : {"MyShortboard.stl", "Longboard1690.stl"}) {
        SCOPED_TRACE(name);
        std::string path = realPath("stl", name);
        const std::vector<Tri> file = readStl(path);
        Board ref = loadBoard(path, {});
        struct Copy {
            const char* name;
            // A plain function pointer is enough, since each lambda below captures nothing.
            Vec3 (*f)(const Vec3&);
            const char* units;
            bool text;
        };
        const Copy copies[] = {
            {"over.stl", [](const Vec3& v) { return Vec3{v.x, -v.y, -v.z}; }, "auto", false},
            {"nose.stl", [](const Vec3& v) { return Vec3{-v.x, v.y, -v.z}; }, "auto", true},
            {"axes.stl", [](const Vec3& v) { return Vec3{v.z, v.x, v.y}; }, "auto", false},
            {"axes2.stl", [](const Vec3& v) { return Vec3{v.y, -v.x, v.z}; }, "auto", true},
            {"cm.stl", [](const Vec3& v) { return Vec3{v.x / 10, v.y / 10, v.z / 10}; }, "auto", false},
            {"m.stl", [](const Vec3& v) { return Vec3{v.x / 1000, v.y / 1000, v.z / 1000}; }, "auto", true},
            {"in.stl", [](const Vec3& v) { return Vec3{v.x / 25.4, v.y / 25.4, v.z / 25.4}; }, "in", false},
        };
        for (const Copy& c : copies) {
            SCOPED_TRACE(c.name);
            std::string out = dir.file(c.name);
            auto tris = mapped(file, c.f);
            c.text ? writeTextStl(out, tris) : writeBinaryStl(out, tris);
            LoadOptions opt;
            opt.units = c.units;
            Board b = loadBoard(out, opt);
            EXPECT_NEAR(b.length, ref.length, 0.01);
            EXPECT_NEAR(b.width, ref.width, 0.01);
            EXPECT_NEAR(b.volume, ref.volume, ref.volume * 1e-3);
            EXPECT_NEAR(b.maxThickness, ref.maxThickness, 0.05);
            EXPECT_EQ(b.meshHasHoles, ref.meshHasHoles);
            // Tolerances are looser than for the synthetic board: 0.05 in height and 0.5 % of
            // points.
            EXPECT_LT(gridMismatch(ref, b, 0.05), 0.005);
        }
    }
}

TEST(RealBoards, MeshesThatAreNotBoards)
{
    if (!std::filesystem::exists(realPath("bad", "bullnose.stl")))
        GTEST_SKIP() << "test data absent";
    for (const char* name : {"WS_DECK_bullnose_2.stl", "bullnose.stl", "flatcollision.stl"}) {
        SCOPED_TRACE(name);
        // Each bad mesh is tried with a fine and a coarse cell. It must either load into a
        // consistent board or fail with a runtime_error carrying a real message.
        for (double res : {0.5, 3.0}) {
            LoadOptions opt;
            opt.res = res;
            try {
                Board b = loadBoard(realPath("bad", name), opt);
                EXPECT_GT(b.length, 0);
                EXPECT_GE(b.volume, 0);
                EXPECT_LE(b.outline.size(), 1u);
                // The height grid holds one entry per grid point, nx × ny.
                EXPECT_EQ(b.top.size(), size_t(b.gridNx) * b.gridNy);
            } catch (const std::runtime_error& e) {
                EXPECT_GT(std::string(e.what()).size(), 10u);
            }
        }
    }
}

TEST(DesignFiles, TakeOverWhatTheFileSays)
{
    std::string path = realPath("s3dx", "FISH.s3dx");
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "test data absent";
    LoadOptions opt;
    opt.res = 2;
    Board b = loadBoard(path, opt);
    // Units, description, volume, surface function and fin boxes come from the design file itself.
    EXPECT_EQ(b.units, "cm (Shape3d)");
    EXPECT_TRUE(startsWith(b.description, "Shape3d 'FISH': ")) << b.description;
    EXPECT_NE(b.description.find(" cortes, "), std::string::npos);
    EXPECT_NE(b.description.find(" curvas guía"), std::string::npos);
    EXPECT_GT(b.fileVolume, 0);
    ASSERT_TRUE(bool(b.surface));
    for (const FinBox& f : b.fileFins) {
        EXPECT_GE(f.x, 0);
        EXPECT_LE(f.x, b.length);
    }
    // Grid heights come from the shifted surface function.
    int checked = 0;
    // Checks every 997th grid point. Index p maps to column p % gridNx and row p / gridNx. The
    // grid stores floats, so the surface value is cast before the exact comparison.
    for (size_t p = 0; p < b.mask.size(); p += 997) {
        if (!b.mask[p])
            continue;
        double x = b.gridX0 + double(p % size_t(b.gridNx)) * b.gridCell;
        double y = b.gridY0 + double(p / size_t(b.gridNx)) * b.gridCell;
        ASSERT_EQ(b.top[p], float(b.surface(x, y, true)));
        ASSERT_EQ(b.bottom[p], float(b.surface(x, y, false)));
        ++checked;
    }
    EXPECT_GT(checked, 100);
    // At mid-length on the centre line the surface and the mesh agree.
    double zmin, zmax;
    // A ray at mid-length on the centre line must hit the mesh exactly twice, once on the bottom
    // and once on the deck.
    ASSERT_EQ(rayCast(b, b.length / 2, 0, zmin, zmax), 2);
    EXPECT_NEAR(b.surface(b.length / 2, 0, true), zmax, 1.0);
    EXPECT_NEAR(b.surface(b.length / 2, 0, false), zmin, 1.0);

    // Turned by hand: the surface and the fin boxes no longer fit the mesh.
    LoadOptions f = opt;
    f.flip_nose = true;
    // Once the board is turned against the file, the file's surface function and fin boxes are
    // dropped, but the mesh keeps its length and, within 1 %, its volume.
    Board t = loadBoard(path, f);
    EXPECT_FALSE(bool(t.surface));
    EXPECT_TRUE(t.fileFins.empty());
    EXPECT_NEAR(t.length, b.length, 1e-6);
    EXPECT_NEAR(t.volume, b.volume, b.volume * 0.01);
}
