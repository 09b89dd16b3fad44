// Design import end to end: the closed board mesh, and the real design files
// against the figures they state themselves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <tuple>

#include "geometry/mesh_ops.h"
#include "import/board_import.h"
#include "import/s3dx.h"
#include "import/s3dx_read.h"
#include "import/s3dx_surface_internal.h"
#include "s3dx_fixtures.h"

using namespace cvl;
using namespace cvl::test;

namespace {

const std::string kDesigns = std::string(CVL_TESTDATA) + "/s3dx/";

// Corners that coincide become one vertex, so that open edges show.
Mesh weld(const std::vector<Tri>& tris)
{
    Mesh mesh;
    std::map<std::tuple<double, double, double>, uint32_t> index;
    auto id = [&](const Vec3& p) {
        auto [it, added] = index.try_emplace({p.x, p.y, p.z}, uint32_t(mesh.vertices.size()));
        if (added)
            mesh.vertices.push_back(p);
        return it->second;
    };
    for (const Tri& t : tris)
        mesh.triangles.push_back({id(t.a), id(t.b), id(t.c)});
    return mesh;
}

struct Stated {
    const char* file;
    double length, width, thickness, litres;
    double volumeTolerance;   // fraction
    size_t boxes;
};

// FISH comes out 2.1 % over its stated volume though its surface follows
// every curve of the file (FishSurfaceFollowsItsOwnCurves): between the slices
// at 82.7 and 166.9 cm no side-view guide sets the height of the third control
// point, so it is blended towards the nose slice and the sections grow fuller.
// Held at the 82.7 cm height the board would be 1.9 % under; the stated figure
// lies between the two readings.
const Stated kStated[] = {
    {"FISH.s3dx", 1701.80, 536.72, 66.73, 34.711, 0.022, 2},
    {"TomoLike.s3dx", 1610.0, 465.9, 55.8, 24.438, 0.01, 3},
    {"WitcherDaily.s3dx", 1930.40, 514.35, 69.83, 37.5279, 0.01, 3},
    {"gh-60-winged-swallow.s3dx", 1817.64, 520.70, 66.88, 34.5659, 0.01, 3},
};   // the last two also hold a round leash cup, which is no fin box

// The half outline and its mirror image, as the import closes it.
bool insideOutline(const std::vector<Vec3>& half, double x, double y)
{
    std::vector<Vec3> poly = half;
    for (size_t k = half.size(); k-- > 0;)
        poly.push_back({half[k].x, -half[k].y, 0});
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec3& a = poly[i];
        const Vec3& b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

} // namespace

TEST(S3dxImport, SmallBoardBecomesOneClosedSolid)
{
    // A 40 x 16 cm round outline: tail and nose on the centre line.
    std::vector<Vec3> controls = {{0, 0, 0}, {20, 8, 0}, {40, 0, 0}};
    std::vector<Vec3> incoming = {{0, 0, 0}, {9, 8, 0}, {40, 4.4, 0}};
    std::vector<Vec3> outgoing = {{0, 4.4, 0}, {31, 8, 0}, {40, 0, 0}};
    DesignParts p;
    p.name = "Redonda";
    p.otl = element("Otl", "<Bezier3d><Control_points>" + pointList(controls) + "</Control_points><Tangents_1>"
                               + pointList(incoming) + "</Tangents_1><Tangents_2>" + pointList(outgoing)
                               + "</Tangents_2></Bezier3d>");
    p.bottom = element("StrBot", bezier({{0, 0, 0}, {40, 0, 0}}));
    p.deck = element("StrDeck", bezier({{0, 0, 5}, {40, 0, 5}}));
    p.sections = railSection(0, 0) + railSection(1, 40);
    TempDir dir;
    std::string path = writeIn(dir, "redonda.s3dx", designText(p));

    S3dxInfo info;
    std::vector<Tri> tris = importS3dx(path, info);
    ASSERT_FALSE(tris.empty());
    Mesh mesh = weld(tris);
    EXPECT_EQ(countBadEdges(mesh), 0u);
    Vec3 lo, hi;
    meshBounds(mesh, lo, hi);
    EXPECT_NEAR(lo.x, 0, 0.05);
    EXPECT_NEAR(hi.x, 400, 0.05);
    EXPECT_NEAR(hi.y, 80, 0.01);
    EXPECT_NEAR(hi.z, 50, 1e-3);
    ASSERT_TRUE(info.surface);
    EXPECT_NEAR(info.surface(200, 0, true), 50, 1e-4);
    // The rail narrows to an edge at half height.
    EXPECT_NEAR(info.surface(200, 79.9, true) - info.surface(200, 79.9, false), 0, 2.0);
    EXPECT_NEAR(info.surface(200, 79.9, true), 25, 1.0);

    Board board = loadBoard(path, LoadOptions{});
    EXPECT_EQ(board.description, "Shape3d 'Redonda': 2 cortes, 0 curvas guía");
    EXPECT_NEAR(board.volume, meshVolume(mesh) * 1e-6, 0.02 * board.volume);
}

TEST(S3dxImport, FailuresCarryTheirMessage)
{
    TempDir dir;
    std::string notDesign = writeIn(dir, "nada.s3dx", "solid nothing\nendsolid\n");
    // An outline folded onto the centre line encloses no area.
    DesignParts flat;
    flat.otl = element("Otl", bezier({{0, 0, 0}, {50, 0.00001, 0}, {100, 0, 0}}));
    std::string flatPath = writeIn(dir, "plano.s3dx", designText(flat));
    // Curves drawn five times the board's size: an 8.5 x 2.7 m board that
    // would be cut into thousands of pieces.
    DesignParts scaled;
    scaled.otl = element("Otl", bezier({{0, 0, 0}, {0, 135, 0}, {850, 135, 0}, {850, 0, 0}}));
    scaled.bottom = element("StrBot", bezier({{0, 0, 0}, {850, 0, 0}}));
    scaled.deck = element("StrDeck", bezier({{0, 0, 5}, {850, 0, 5}}));
    scaled.sections = boxSection(0, 0, 135) + boxSection(1, 850, 135);
    std::string scaledPath = writeIn(dir, "escala.s3dx", designText(scaled));
    std::string fifo = dir.file("tubo.s3dx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case { std::string path, message; } cases[] = {
        {notDesign, "No es un diseño de Shape3d (.s3dx): " + notDesign},
        {flatPath, "El contorno del .s3dx no forma una superficie cerrada."},
        {"/no/such/tabla.s3dx", "No se puede abrir: /no/such/tabla.s3dx"},
        {scaledPath, "El .s3dx describe una tabla fuera de escala (850 x 270 cm)."},
        {fifo, "No se puede abrir: " + fifo + " (no es un archivo normal)"},
    };
    for (const auto& c : cases) {
        S3dxInfo info;
        try {
            importS3dx(c.path, info);
            ADD_FAILURE() << c.path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Checked on the surface alone (fast): sizes, fin boxes and the volume under
// the outline, for every design file at hand.
TEST(S3dxRealFiles, SurfaceMatchesStatedFigures)
{
    if (!std::filesystem::exists(kDesigns))
        GTEST_SKIP() << "no design files at " << kDesigns;
    for (const Stated& s : kStated) {
        SCOPED_TRACE(s.file);
        S3dxInfo info;
        S3dxDesign design = readS3dxFile(kDesigns + s.file, info);
        auto table = buildSurfaceTable(design);
        EXPECT_EQ(info.boxes.size(), s.boxes);
        EXPECT_NEAR(info.volume, s.litres, 1e-6);
        EXPECT_FALSE(info.name.empty());

        double length = table->dx * (table->stations - 1) * 10;
        double halfWidth = *std::max_element(table->halfWidth.begin(), table->halfWidth.end()) * 10;
        double cell = 2, volume = 0, thickness = 0;
        double x0 = table->x0 * 10;
        for (double x = x0 + cell / 2; x < x0 + length; x += cell) {
            for (double y = -halfWidth + cell / 2; y < halfWidth; y += cell) {
                if (!insideOutline(design.outline, x / 10, y / 10))
                    continue;
                double t = surfaceHeight(*table, x, y, true) - surfaceHeight(*table, x, y, false);
                thickness = std::max(thickness, t);
                volume += cell * cell * t * 1e-6;
            }
        }
        EXPECT_NEAR(length, s.length, s.length * 0.005);
        EXPECT_NEAR(2 * halfWidth, s.width, s.width * 0.005);
        EXPECT_NEAR(thickness, s.thickness, s.thickness * 0.005);
        EXPECT_NEAR(volume, s.litres, s.litres * s.volumeTolerance);
        for (const FinBox& b : info.boxes) {
            EXPECT_GT(b.x, 0);
            EXPECT_LT(b.x, 0.3 * s.length) << b.name;   // all in the tail
            EXPECT_LT(std::abs(b.y), 0.5 * s.width) << b.name;
        }
    }
}

// 3-D layers come before the board's own cross-sections in the file: taking
// the first "Couples_0" anywhere would build the board from a channel layer.
TEST(S3dxRealFiles, LayerSectionsAreNotTheBoards)
{
    std::string path = kDesigns + "TomoLike.s3dx";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "missing " << path;
    S3dxInfo info;
    S3dxDesign design = readS3dxFile(path, info);
    EXPECT_EQ(info.sections, 5);
    EXPECT_DOUBLE_EQ(design.sections.front().station, 0);
    EXPECT_NEAR(design.sections.back().station, 161, 0.01);
    EXPECT_EQ(info.boxes.size(), 3u);
    EXPECT_EQ(info.boxes[0].name, "Fin_center");
    EXPECT_NEAR(info.boxes[0].x, 124.4, 0.1);
}

// Where the volume differs, the shape must still be the file's own: at each
// slice's station the rebuilt section is that slice, and along the board the
// table follows the outline, the rocker and the deck. The swallow-tail layer's
// single slice (at 5.7 cm) is not one of the board's.
TEST(S3dxRealFiles, FishSurfaceFollowsItsOwnCurves)
{
    std::string path = kDesigns + "FISH.s3dx";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "missing " << path;
    S3dxInfo info;
    S3dxDesign design = readS3dxFile(path, info);
    auto table = buildSurfaceTable(design);
    ASSERT_EQ(info.sections, 5);
    EXPECT_EQ(info.curveDefs, 5);

    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BoardText board = indexBoard(std::string_view(text).substr(text.find("<Board>")));
    std::vector<double> stations;
    for (int j = 0; j < 5; ++j) {
        std::string name = "Couples_" + std::to_string(j);
        SCOPED_TRACE(name);
        std::string_view element, bezier;
        BezierCurve slice;
        ASSERT_TRUE(findBoardElement(board, name, element) && findElement(element, "Bezier3d", 0, bezier)
                    && parseBezier3d(bezier, slice));
        double x = slice.controls.front().x;
        stations.push_back(x);
        std::vector<Vec3> file = sampleBezier(slice, 40);
        std::vector<Vec3> rebuilt = sectionAt(design, x);
        ASSERT_EQ(rebuilt.size(), file.size());
        for (size_t k = 0; k < file.size(); ++k) {
            EXPECT_NEAR(rebuilt[k].y, file[k].y, 0.005) << k;
            EXPECT_NEAR(rebuilt[k].z, file[k].z, 0.005) << k;
        }
    }
    for (size_t j = 0; j < design.sections.size(); ++j)
        EXPECT_NEAR(design.sections[j].station, stations[j], 1e-9);

    const std::vector<Vec3>& otl = design.outline;
    for (double x = 0.1; x < 170; x += 0.7) {
        double g = 0;   // outer edge of the outline, whatever the notch does
        for (size_t k = 0; k + 1 < otl.size(); ++k) {
            const Vec3& p = otl[k];
            const Vec3& q = otl[k + 1];
            if (x >= std::min(p.x, q.x) && x <= std::max(p.x, q.x) && q.x != p.x)
                g = std::max(g, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x));
        }
        double s = (x - table->x0) / table->dx;
        int c = int(s);
        double f = s - c;
        double hw = table->halfWidth[size_t(c)] * (1 - f) + table->halfWidth[size_t(c) + 1] * f;
        EXPECT_NEAR(hw, g, 0.02) << x;
        EXPECT_NEAR(surfaceHeight(*table, x * 10, 0, false), profileAt(design.rocker, x) * 10, 0.2) << x;
        EXPECT_NEAR(surfaceHeight(*table, x * 10, 0, true), profileAt(design.deck, x) * 10, 0.2) << x;
    }
}

TEST(S3dxRealFiles, LoadedBoardIsClosedAndMeasured)
{
    const Stated& s = kStated[3];
    std::string path = kDesigns + s.file;
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "missing " << path;
    Board board = loadBoard(path, LoadOptions{});
    EXPECT_EQ(board.units, "cm (Shape3d)");
    EXPECT_EQ(board.description, "Shape3d 'GH_60': 3 cortes, 3 curvas guía");
    EXPECT_NEAR(board.length, s.length, s.length * 0.005);
    EXPECT_NEAR(board.width, s.width, s.width * 0.005);
    EXPECT_NEAR(board.maxThickness, s.thickness, s.thickness * 0.005);
    EXPECT_NEAR(board.volume, s.litres, s.litres * s.volumeTolerance);
    EXPECT_EQ(board.fileFins.size(), s.boxes);
    EXPECT_EQ(countBadEdges(weld(board.triangles)), 0u);
}

// Every design file at hand becomes one closed solid whose volume is the
// one the surface gives under the outline (gh-60 is checked in full above).
TEST(S3dxRealFiles, EveryDesignMeshIsClosed)
{
    if (!std::filesystem::exists(kDesigns))
        GTEST_SKIP() << "no design files at " << kDesigns;
    for (const Stated& s : kStated) {
        SCOPED_TRACE(s.file);
        S3dxInfo info;
        Mesh mesh = weld(importS3dx(kDesigns + s.file, info));
        EXPECT_EQ(countBadEdges(mesh), 0u);
        Vec3 lo, hi;
        meshBounds(mesh, lo, hi);
        EXPECT_NEAR(hi.x - lo.x, s.length, s.length * 0.005);
        EXPECT_NEAR(hi.y - lo.y, s.width, s.width * 0.005);
        EXPECT_NEAR(meshVolume(mesh) * 1e-6, s.litres, s.litres * s.volumeTolerance);
    }
}
