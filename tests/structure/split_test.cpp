// Splitting into pieces: columns, rows, names, warnings, workers, and the
// pieces of a small hand-made structure on a flat board.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

#include "geometry/clip_bounds.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "import/board_fixtures.h"
#include "import/board_import.h"
#include "structure/build_structure.h"
#include "structure/split.h"
#include "structure/split_internal.h"
#include "structure/split_plan.h"
#include "structure/split_plan_internal.h"
#include "structure_fixtures.h"

using namespace cvl;
using fixtures::flatBoard;
using fixtures::handStructure;

namespace {

StructureParams plainParams()
{
    StructureParams p;
    p.style = "solid";
    p.wall_holes = false;
    return p;
}

SplitParams bed(double x, double y, double z, bool centerSplit = false)
{
    SplitParams s;
    s.printer = {"test", x, y, z};
    s.center_split = centerSplit;
    return s;
}

RowFit lengthFit(double limit)
{
    return [limit](double x0, double x1) { return x1 - x0 <= limit; };
}

} // namespace

TEST(ColumnCount, Table)
{
    struct Case {
        double side, width;
        bool center;
        int expected;
    } cases[] = {
        {250, 560, false, 3}, {250, 560, true, 4},  {250, 200, false, 1}, {250, 200, true, 2},
        {250, 499, false, 2}, {250, 499.1, false, 3}, {0.5, 100, false, 0}, {0.2, 100, true, 0},
        {-4, 100, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(columnCount(c.side, c.width, c.center), c.expected) << c.side << " " << c.width;
}

TEST(ColumnCuts, CentreSplitWithStringers)
{
    // 560 wide: hw 281; offsets 0.5 and 280 (hw - 1) are ignored.
    std::vector<double> cuts = columnCutsFor(560, 4, true, {150, 0.5, 280}, 250);
    EXPECT_EQ(cuts, (std::vector<double>{-281, -150, 0, 150, 281}));
    // Gaps larger than the long side allows: equal columns instead.
    cuts = columnCutsFor(560, 4, true, {150}, 140);
    EXPECT_EQ(cuts, (std::vector<double>{-281, -140.5, 0, 140.5, 281}));
    // Without the centre split the stringers do not matter.
    EXPECT_EQ(columnCutsFor(560, 3, false, {150}, 250).size(), 4u);
}

TEST(PieceNames, LettersStayDistinctPastZ)
{
    EXPECT_EQ(columnLetters(0), "A");
    EXPECT_EQ(columnLetters(25), "Z");
    EXPECT_EQ(columnLetters(26), "AA");
    EXPECT_EQ(columnLetters(27), "AB");
    EXPECT_EQ(columnLetters(52), "BA");
    EXPECT_EQ(columnLetters(701), "ZZ");
    EXPECT_EQ(columnLetters(702), "AAA");
    EXPECT_EQ(pieceName(0, 1), "A01");
    EXPECT_EQ(pieceName(2, 12), "C12");
    EXPECT_EQ(pieceName(26, 3), "AA03");
    EXPECT_EQ(pieceName(0, 123), "A123");
    std::set<std::string> names;
    for (int c = 0; c < 800; ++c)
        for (int r = 1; r <= 3; ++r) {
            std::string n = pieceName(c, r);
            EXPECT_TRUE(std::all_of(n.begin(), n.end(), [](char ch) { return std::isalnum((unsigned char)ch); }));
            names.insert(n);
        }
    EXPECT_EQ(names.size(), 800u * 3);
}

TEST(RowCuts, OnePieceColumn)
{
    int steps = -1;
    auto cuts = rowCuts(10, 200, lengthFit(250), steps);
    EXPECT_EQ(cuts, (std::vector<double>{9.5, 200.5}));
    EXPECT_EQ(steps, 0);
}

TEST(RowCuts, LongColumnEvensOut)
{
    int steps = 0;
    auto cuts = rowCuts(0, 1000, lengthFit(250), steps);
    ASSERT_EQ(cuts.size(), 6u);   // 5 pieces of at most 250 over 1001 mm
    evenRows(cuts, lengthFit(250));
    EXPECT_EQ(cuts.front(), -0.5);
    EXPECT_EQ(cuts.back(), 1000.5);
    for (size_t j = 0; j + 1 < cuts.size(); ++j) {
        EXPECT_LE(cuts[j + 1] - cuts[j], 250);
        EXPECT_GT(cuts[j + 1] - cuts[j], 150);   // no sliver left at the end
    }
}

TEST(RowCuts, NothingFitsStepsTwentyMillimetres)
{
    int steps = 0;
    auto cuts = rowCuts(0, 100, [](double, double) { return false; }, steps);
    EXPECT_EQ(steps, 6);   // from -0.5 by 20 until past 100
    EXPECT_EQ(cuts.size(), 7u);
    EXPECT_DOUBLE_EQ(cuts.back(), 119.5);
}

TEST(EvenRows, MovesAsFarAsBothNeighboursFit)
{
    std::vector<double> cuts{0, 240, 300};
    evenRows(cuts, lengthFit(250));
    EXPECT_DOUBLE_EQ(cuts[1], 150);
    // 0 .. 500 with pieces of at most 260: the middle cut can only reach 240..260.
    cuts = {0, 200, 500};
    evenRows(cuts, lengthFit(260));
    EXPECT_GE(cuts[1], 240 - 0.5);
    EXPECT_LE(cuts[1], 260);
    std::vector<double> two{0, 300};
    evenRows(two, lengthFit(10));
    EXPECT_EQ(two, (std::vector<double>{0, 300}));
}

// The indexed rail must give exactly what cutting every triangle gives:
// short and long triangles, triangles across the band's edges and across
// either cut, cuts on triangle corners, and cuts with nothing between them;
// for one band, and for three bands sharing one index, with triangles across
// the lines between them.
TEST(ColumnRailIndex, GivesTheSameBoundsAsCuttingEveryTriangle)
{
    Mesh rail;
    uint32_t seed = 12345;
    auto next = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (seed >> 8) / double(1u << 24);
    };
    for (int i = 0; i < 3000; ++i) {
        const double x = next(-50, 1050), y = next(-40, 140);
        const double w = i % 10 == 0 ? next(20, 300) : next(0.1, 19);
        const auto base = uint32_t(rail.vertices.size());
        rail.vertices.push_back({x, y, next(-10, 10)});
        rail.vertices.push_back({x + w, y + next(-30, 30), next(-10, 10)});
        rail.vertices.push_back({x + next(0, w), y + next(-30, 30), next(-10, 10)});
        rail.triangles.push_back({base, base + 1, base + 2});
    }
    std::vector<std::pair<double, double>> cuts{{-100, 2000}, {400, 410}, {500, 500}, {700, 650}};
    for (int k = 0; k < 300; ++k) {
        const double a = next(-100, 1100);
        cuts.push_back({a, a + next(0, 400)});
    }
    cuts.push_back({rail.vertices[7].x, rail.vertices[40].x + 100});   // on corners

    using Bands = std::vector<std::pair<double, double>>;
    for (const Bands& bands : {Bands{{0, 100}}, Bands{{-60, 20}, {20, 50}, {50, 160}}}) {
        const std::vector<ColumnRail> columns = railIndex(rail, bands, 2);
        ASSERT_EQ(columns.size(), bands.size());
        for (const ColumnRail& column : columns) {
            SCOPED_TRACE("band " + std::to_string(column.y0) + " .. " + std::to_string(column.y1));
            ASSERT_FALSE(column.longSpans.empty());
            for (const RailTier& tier : column.tiers)
                ASSERT_FALSE(tier.spans.empty());
            // Every triangle reaching the band is in it.
            size_t reaching = 0;
            for (const auto& t : rail.triangles) {
                const double lo = std::min({rail.vertices[t[0]].y, rail.vertices[t[1]].y, rail.vertices[t[2]].y});
                const double hi = std::max({rail.vertices[t[0]].y, rail.vertices[t[1]].y, rail.vertices[t[2]].y});
                reaching += hi >= column.y0 && lo <= column.y1;
            }
            EXPECT_EQ(column.tiers[0].spans.size() + column.tiers[1].spans.size() + column.longSpans.size(), reaching);
            for (const auto& [x0, x1] : cuts) {
                Box2 fast, slow;
                double zlo1 = 1e300, zhi1 = -1e300, zlo2 = 1e300, zhi2 = -1e300;
                addColumnRail(column, x0, x1, fast, zlo1, zhi1);
                internal::addColumnRailByCutting(column, x0, x1, slow, zlo2, zhi2);
                SCOPED_TRACE(std::to_string(x0) + " .. " + std::to_string(x1));
                EXPECT_EQ(fast.x0, slow.x0);
                EXPECT_EQ(fast.x1, slow.x1);
                EXPECT_EQ(fast.y0, slow.y0);
                EXPECT_EQ(fast.y1, slow.y1);
                EXPECT_EQ(zlo1, zlo2);
                EXPECT_EQ(zhi1, zhi2);
            }
        }
    }
}

// The row and group lookups must give exactly what visiting every cell
// gives, for rectangles of every size, partly or wholly off the grid, with
// a minimum height that leaves only part of the board, and with skins that
// are not whole numbers.
TEST(HeightRanges, GiveTheSameRangeAsVisitingEveryCell)
{
    Board board;
    board.triangles = fixtures::trianglesOf(fixtures::parametricBoard(40, 40, true));
    for (const Tri& t : board.triangles)
        for (const Vec3* v : {&t.a, &t.b, &t.c}) {
            board.length = std::max(board.length, v->x);
            board.width = std::max(board.width, 2 * std::fabs(v->y));
        }
    measureBoard(board, 3);
    struct Case {
        double minHeight, skinTop, skinBottom;
    };
    for (const Case& c : {Case{10, 1.2, 1.2}, Case{45, 1.2, 1.2}, Case{20, 0.37, 1.13}}) {
        StructureParams params = plainParams();
        params.min_height = c.minHeight;
        params.skin_top = c.skinTop;
        params.skin_bottom = c.skinBottom;
        const HeightRanges heights = heightRanges(board, params, 3);
        ASSERT_GT(heights.levels, 3);
        std::vector<Box2> rects{{-100, -400, 2000, 400}, {900, 0, 900, 0}, {3000, 10, 3100, 20},
                                {-50, -50, 1, 1},        {1799, -30, 1900, 30}};
        for (double x = -40; x < 1850; x += 37)
            for (double w : {0.5, 3.0, 64.0, 250.0, 700.0})
                rects.push_back({x, -120 + x / 20, x + w, 150 - x / 30});
        for (const Box2& r : rects) {
            SCOPED_TRACE(std::to_string(r.x0) + ", " + std::to_string(r.y0) + " .. " + std::to_string(r.x1));
            EXPECT_EQ(structureHeightRange(heights, r), internal::structureHeightRange(board, r, params));
        }
    }
}

// The fit test reads a column's area through its clip bounds index: on a
// real board's columns, the same bounds as clipping the area, for cuts
// anywhere along the column, on the area's corners, and past its ends.
TEST(ColumnArea, ClipBoundsOfARealBoardAreThoseOfItsClip)
{
    const std::string path = std::string(CVL_TESTDATA) + "/stl/WaveSup_1.stl";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no test boards";
    JobConfig cfg;
    const Board board = loadBoard(path, cfg.load);
    const Structure s = buildStructure(board, cfg.params);
    const Paths64 area = splitArea(board, s);
    const Box2 b = pathsBounds(area);
    uint32_t seed = 4242;
    auto next = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (seed >> 8) / double(1u << 24);
    };
    for (const auto& [y0, y1] : {std::pair{b.y0, 0.0}, std::pair{0.0, b.y1}, std::pair{b.y0 / 2, b.y1 / 3}}) {
        const Paths64 band = intersectPaths(area, rectPath(b.x0 - 1, y0, b.x1 + 1, y1));
        ASSERT_FALSE(band.empty());
        const ClipBoundsIndex index = clipBoundsIndex(band);
        std::vector<std::pair<double, double>> cuts;
        for (int k = 0; k < 200; ++k) {
            const double a = next(b.x0 - 5, b.x1);
            cuts.push_back({a, a + next(1, 300)});
        }
        for (size_t i = 0; i < band[0].size(); i += 13)
            cuts.push_back({toMm(band[0][i].X), toMm(band[0][(i * 7) % band[0].size()].X) + 100});
        for (const auto& [x0, x1] : cuts) {
            const Box2 rect{x0, y0, x1, y1};
            SCOPED_TRACE(std::to_string(x0) + " .. " + std::to_string(x1));
            const Paths64 clip = rectClip(band, rect);
            Box2 fast;
            ASSERT_EQ(clippedBounds(index, rect, fast), !clip.empty());
            if (clip.empty())
                continue;
            const Box2 slow = pathsBounds(clip);
            EXPECT_EQ(fast.x0, slow.x0);
            EXPECT_EQ(fast.y0, slow.y0);
            EXPECT_EQ(fast.x1, slow.x1);
            EXPECT_EQ(fast.y1, slow.y1);
        }
    }
}

TEST(Workers, CountAndFailures)
{
    EXPECT_EQ(splitWorkerCount(8, 1), 1u);
    EXPECT_EQ(splitWorkerCount(0, 5), 1u);
    EXPECT_EQ(splitWorkerCount(8, 0), 1u);
    EXPECT_EQ(splitWorkerCount(8, 3), 3u);
    EXPECT_EQ(splitWorkerCount(8, 20), 8u);
    EXPECT_EQ(splitWorkerCount(8, 20, 2), 2u);

    std::vector<std::string> names{"A01", "A02", "A03", "B01", "B02"};
    std::vector<std::atomic<int>> seen(names.size());
    runPieceWorkers(names, 3, [&](size_t i) { ++seen[i]; });
    runPieceWorkers(names, 2, [&](size_t i) { ++seen[i]; }, {4, 0, 3, 1, 2});
    for (auto& s : seen)
        EXPECT_EQ(s.load(), 2);

    // A failing piece ends the split with its name and message, after the joins.
    try {
        runPieceWorkers(names, 4, [&](size_t i) {
            if (i == 1)
                throw std::runtime_error("fallo de prueba");
            if (i == 3)
                throw std::bad_alloc();
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No se pudo construir la pieza A02: fallo de prueba");
    }
    try {
        runPieceWorkers({"C07"}, 1, [](size_t) { throw std::bad_alloc(); });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No se pudo construir la pieza C07: memoria agotada");
    }
}

// The board's heights are read by the thickness regions, the rail, the
// planning and every piece: counted there, the threads at work at once never
// exceed the worker count given to the structure and the split.
TEST(Workers, TheCountGivenBoundsEveryThreadOfTheGeneration)
{
    Board b = flatBoard(600, 260, 30);
    std::atomic<int> active{0}, peak{0};
    std::atomic<long> calls{0};
    b.surface = [&](double, double, bool top) {
        const int now = ++active;
        for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
        // A little work, so that threads at work at once meet here.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(10);
        while (active.load() <= 2 && std::chrono::steady_clock::now() < until) {
        }
        ++calls;
        --active;
        return top ? 30.0 : 0.0;
    };
    JobConfig cfg;
    cfg.params.wall_holes = false;
    const Structure s = buildStructure(b, cfg.params, 2);
    const long structureCalls = calls.load();
    const SplitResult r = splitStructure(b, s, cfg.params, cfg.split, 2);
    ASSERT_FALSE(r.pieces.empty());
    EXPECT_GT(structureCalls, 0);
    EXPECT_GT(calls.load(), structureCalls);
    EXPECT_LE(peak.load(), 2);
}

TEST(Split, EmptyStructure)
{
    Board b = flatBoard(300, 200, 20);
    SplitResult r = splitStructure(b, Structure{}, plainParams(), bed(256, 256, 256));
    EXPECT_TRUE(r.pieces.empty());
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"La estructura está vacía."}));
    EXPECT_EQ(r.cutSeconds, 0);
}

TEST(Split, BedWithoutRoomEndsWithAWarning)
{
    Board b = flatBoard(300, 200, 20);
    Paths64 region = rectPath(2, -98, 298, 98);
    Structure s = handStructure(region, rectPath(10, -50, 290, -47));
    for (double side : {6.0, 6.5, 4.0}) {
        SplitResult r = splitStructure(b, s, plainParams(), bed(side, 256, 256));
        EXPECT_TRUE(r.pieces.empty());
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_NE(r.warnings[0].find("La cama de la impresora no deja sitio"), std::string::npos);
    }
}

TEST(Split, CentreSplitOnStringers)
{
    Board b = flatBoard(400, 564, 20);
    Paths64 region = rectPath(2, -280, 398, 280);
    Structure s = handStructure(region, uniteAll(rectPath(10, -2, 390, 2)));
    StructureParams p = plainParams();
    p.extra_stringers = {150};
    SplitResult r = splitStructure(b, s, p, bed(256, 256, 256, true));
    EXPECT_EQ(r.columnCuts, (std::vector<double>{-281, -150, 0, 150, 281}));
}

TEST(Split, SkippedColumnKeepsLettersAndPiecesAreClosed)
{
    // Three columns of 560 / 3 mm; the middle one holds no wall: two strips
    // along the sides, or a frame whose hole covers the whole middle column.
    const Paths64 strips = unitePaths(rectPath(10, -250, 390, -245), rectPath(10, 245, 390, 250));
    const Paths64 frame = subtractPaths(rectPath(0, -250, 400, 250), rectPath(0.5, -245, 399.5, 245));
    for (const Paths64& walls : {strips, frame}) {
    Board b = flatBoard(400, 564, 20);
    Paths64 region = rectPath(2, -280, 398, 280);
    Structure s = handStructure(region, walls);
    SplitParams sp = bed(256, 256, 256);
    sp.seam = 0;   // no glue band, so the middle column has no material at all
    SplitResult r = splitStructure(b, s, plainParams(), sp);
    ASSERT_EQ(r.columnCuts.size(), 4u);
    std::set<std::string> names;
    for (const Piece& p : r.pieces) {
        names.insert(p.name);
        EXPECT_NE(p.column, 1);
        EXPECT_EQ(p.name[0], char('A' + p.column));
        EXPECT_EQ(countBadEdges(p.meshOnBed), 0u) << p.name;
        EXPECT_EQ(p.openEdges, 0u);
        EXPECT_TRUE(p.fits);
        Vec3 lo, hi;
        meshBounds(p.meshOnBed, lo, hi);
        EXPECT_NEAR(lo.z, 0, 1e-9);
        EXPECT_GE(lo.x, sp.margin - 1e-9);
        EXPECT_GE(lo.y, sp.margin - 1e-9);
        EXPECT_LE(hi.x, 256 - sp.margin + 1e-9);
        EXPECT_LE(hi.y, 256 - sp.margin + 1e-9);
        EXPECT_LE(hi.z, 256 - sp.margin);
    }
    EXPECT_TRUE(names.count("A01"));
    EXPECT_TRUE(names.count("C01"));
    EXPECT_TRUE(names.count("C02"));
    EXPECT_FALSE(names.count("B01"));
    EXPECT_TRUE(r.warnings.empty());
    }
}

TEST(Split, LowBedWarnsPerStepAndDroppedPiecesKeepNumbering)
{
    // Two blocks of material with nothing between them; the bed is lower than
    // the board, so every 20 mm of material gives one column warning.
    Board b = flatBoard(600, 104, 40);
    Paths64 blocks = unitePaths(rectPath(0, -50, 60, 50), rectPath(540, -50, 600, 50));
    Structure s = handStructure(blocks, blocks);
    SplitParams sp = bed(256, 256, 30);
    SplitResult r = splitStructure(b, s, plainParams(), sp);
    ASSERT_FALSE(r.pieces.empty());
    size_t columnWarnings = 0;
    for (const std::string& w : r.warnings)
        if (w.rfind("Una zona de la columna A no cabe en la impresora ni con piezas mínimas", 0) == 0)
            ++columnWarnings;
    EXPECT_EQ(columnWarnings, 8u);   // 4 steps over each 60 mm block
    double covered = 0;
    for (size_t i = 0; i < r.pieces.size(); ++i) {
        EXPECT_EQ(r.pieces[i].row, int(i + 1));
        EXPECT_EQ(r.pieces[i].name, pieceName(0, int(i + 1)));
        covered += r.pieces[i].rect.x1 - r.pieces[i].rect.x0;
    }
    EXPECT_LT(covered, 300);   // the empty stretch became no piece

    // Warnings: the column ones, then one per piece that does not fit, in piece order.
    std::vector<std::string> pieceWarnings, expected;
    for (const std::string& w : r.warnings)
        if (w.rfind("La pieza ", 0) == 0)
            pieceWarnings.push_back(w);
    for (const Piece& p : r.pieces)
        if (!p.fits)
            expected.push_back(p.name);
    EXPECT_GE(expected.size(), 4u);
    ASSERT_EQ(pieceWarnings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(pieceWarnings[i].rfind("La pieza " + expected[i] + " no cabe en la impresora (", 0), 0u);
    EXPECT_EQ(r.warnings.front().rfind("Una zona", 0), 0u);
}

TEST(Split, ManyColumnsHaveDistinctNames)
{
    Board b = flatBoard(200, 564, 20);
    Paths64 region = rectPath(2, -280, 198, 280);
    Structure s = handStructure(region, region);
    SplitPlan plan = planPieces(b, s, plainParams(), bed(20, 256, 256, true));
    ASSERT_EQ(plan.columnCuts.size(), 43u);   // 42 columns of at most 13.5 mm
    std::set<std::string> names;
    for (const Piece& p : plan.pieces)
        names.insert(p.name);
    EXPECT_EQ(names.size(), plan.pieces.size());
    EXPECT_TRUE(names.count("AA01"));
    EXPECT_TRUE(names.count("AP01"));
}

TEST(Split, OnePieceRunsOneWorker)
{
    Board b = flatBoard(200, 104, 20);
    Paths64 region = rectPath(2, -50, 198, 50);
    Structure s = handStructure(region, rectPath(20, -30, 180, 30));
    SplitParams sp = bed(256, 256, 256);
    sp.seam = 0;
    SplitResult r = splitStructure(b, s, plainParams(), sp);
    ASSERT_EQ(r.pieces.size(), 1u);
    EXPECT_EQ(r.pieces[0].name, "A01");
    EXPECT_EQ(r.pieces[0].row, 1);
    EXPECT_NEAR(r.pieces[0].volume, 160 * 60 * (20 - 0.02) / 1000.0, 0.001);   // walls 0.01 inside the skins
    EXPECT_NEAR(r.pieces[0].weight, r.pieces[0].volume * 1.27, 1e-9);
}

TEST(Split, PiecesFitWhenTheRailReachesPastTheSplitArea)
{
    // The rail is the whole board, 2 mm past the split area at the tail, the
    // nose or the sides: the pieces take it, so the plan must count it. The
    // split areas alone would just fit in two rows or one column.
    struct Case {
        const char* name;
        double length, width;
        double inX, inY;   // the split area's inset from the board's edge
    };
    const Case cases[] = {
        {"tail and nose", 503, 100, 2, 2},
        {"sides", 200, 253, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double L = c.length, hw = c.width / 2;
        Board b = flatBoard(L, c.width, 20);
        Structure s = handStructure(rectPath(c.inX, -hw + c.inY, L - c.inX, hw - c.inY),
                                    rectPath(10, -2, L - 10, 2));
        s.railMesh = fixtures::boxBoard(L, c.width, 20);
        s.railWidth = 1;
        SplitParams sp = bed(256, 256, 256);
        SplitResult r = splitStructure(b, s, plainParams(), sp);
        ASSERT_FALSE(r.pieces.empty());
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
        double covered = 0;
        for (const Piece& p : r.pieces) {
            EXPECT_TRUE(p.fits) << p.name << " " << p.sizeX << " x " << p.sizeY;
            EXPECT_LE(std::max(p.sizeX, p.sizeY), 256 - 2 * sp.margin) << p.name;
            Vec3 lo, hi;
            meshBounds(p.meshInBoard, lo, hi);
            if (p.column == 0)
                covered += hi.x - lo.x;
        }
        EXPECT_NEAR(covered, L, 1e-3);   // the rail's ends are in the pieces (corners are floats)
    }
}

TEST(Split, RealBoardAtDefaults)
{
    const std::string path = std::string(CVL_TESTDATA) + "/stl/Funboard1690_2.stl";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no test boards";
    JobConfig cfg;
    Board b = loadBoard(path, cfg.load);
    Structure s = buildStructure(b, cfg.params);
    SplitResult r = splitStructure(b, s, cfg.params, cfg.split);
    ASSERT_FALSE(r.pieces.empty());
    const double m = cfg.split.margin;
    const PrinterPreset& bedp = cfg.split.printer;
    for (const Piece& p : r.pieces) {
        EXPECT_FALSE(p.meshOnBed.triangles.empty()) << p.name;
        if (!p.fits)
            continue;
        Vec3 lo, hi;
        meshBounds(p.meshOnBed, lo, hi);
        EXPECT_NEAR(lo.z, 0, 1e-9) << p.name;
        EXPECT_GE(lo.x, m - 1e-6) << p.name;
        EXPECT_LE(hi.x, bedp.bedX - m + 1e-6) << p.name;
        EXPECT_GE(lo.y, m - 1e-6) << p.name;
        EXPECT_LE(hi.y, bedp.bedY - m + 1e-6) << p.name;
        if (p.openEdges == 0) {
            EXPECT_EQ(countBadEdges(p.meshOnBed), 0u) << p.name;
        }
    }
}
