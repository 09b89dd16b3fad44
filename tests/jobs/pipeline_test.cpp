// From a real board file to a folder of printable pieces, the whole road.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "geometry/stl.h"
#include "jobs/export_step.h"
#include "jobs/generate_step.h"
#include "jobs/import_step.h"
#include "support/stl_check.h"
#include "support/temp_dir.h"

using namespace cvl;
namespace fs = std::filesystem;

namespace {

// Folder of real board files under the test data root; every test below skips when its file is
// absent, so these checks run only where that data exists.
const std::string kBoards = std::string(CVL_TESTDATA) + "/stl/";

// Tags must nest and close; attribute values are single-quoted.
bool wellFormedXml(const std::string& text, std::string& why)
{
    // Stack of open tag names: a closing tag must match the top, and any name left at the end is
    // reported as unclosed.
    std::vector<std::string> open;
    for (size_t i = text.find('<'); i != std::string::npos; i = text.find('<', i + 1)) {
        size_t end = i + 1;
        bool quoted = false;
        // Scans to the next '>' outside single quotes, so a '>' inside an attribute value does not
        // end the tag; double quotes are not treated as quoting.
        while (end < text.size() && (quoted || text[end] != '>')) {
            if (text[end] == '\'')
                quoted = !quoted;
            ++end;
        }
        if (end >= text.size()) {
            why = "unterminated tag";
            return false;
        }
        std::string tag = text.substr(i + 1, end - i - 1);
        // Tags are told apart by their first and last character: '</x>' closes, '<x/>' is
        // self-closed and never pushed, and anything else opens.
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) {
                why = "closing " + tag + " without its opening tag";
                return false;
            }
            open.pop_back();
        } else if (tag.back() != '/') {
            // Only the name up to the first space or line feed is kept, so "<g id='a'>" is pushed
            // as "g" and matches "</g>".
            open.push_back(tag.substr(0, tag.find_first_of(" \n")));
        }
        // Resume at this tag's '>'; the loop's next find starts one past it.
        i = end;
    }
    why = open.empty() ? "" : "unclosed " + open.back();
    return open.empty();
}

// Counts overlapping matches too, since each search restarts one past the previous match start:
// "aaa" holds "aa" twice.
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1))
        ++n;
    return n;
}

// Result and log lines of one load-then-generate run, kept together so a test can check both.
struct JobRun {
    JobResult result;
    std::vector<std::string> log;
};

// Both steps share one result and one log sink. The load step fills result.board before
// generateStep runs, as the pipeline needs.
JobRun generate(const JobConfig& config)
{
    JobRun run;
    auto sink = [&](const std::string& line) { run.log.push_back(line); };
    loadBoardStep(config, run.result, sink);
    generateStep(config, run.result, sink);
    return run;
}

// Checks every piece against config.split. A piece marked as fitting must rest on z = 0 and keep
// the margin from the x and y edges. It may span the bed less twice the margin in x and y, and
// less one margin in z. With a 256 mm bed and a 3 mm margin, that is at most 250 mm in x.
void checkPieces(const JobConfig& config, const JobResult& result)
{
    const SplitParams& sp = config.split;
    double pieceVolume = 0;
    for (const Piece& p : result.split.pieces) {
        SCOPED_TRACE(p.name);
        pieceVolume += p.volume;
        // A piece reported with no open edges must really have none in its placed mesh; pieces
        // that do not fit skip only the bounds checks below.
        if (p.openEdges == 0)
            EXPECT_EQ(countBadEdges(p.meshOnBed), 0u);
        if (!p.fits)
            continue;
        Vec3 lo, hi;
        meshBounds(p.meshOnBed, lo, hi);
        // The 1e-6 slack absorbs floating-point rounding in the placed coordinates.
        EXPECT_NEAR(lo.z, 0, 1e-6);
        EXPECT_LE(hi.x - lo.x, sp.printer.bedX - 2 * sp.margin + 1e-6);
        EXPECT_LE(hi.y - lo.y, sp.printer.bedY - 2 * sp.margin + 1e-6);
        EXPECT_LE(hi.z - lo.z, sp.printer.bedZ - sp.margin + 1e-6);
        EXPECT_GE(lo.x, sp.margin - 1e-6);
        EXPECT_GE(lo.y, sp.margin - 1e-6);
    }
    // The summed volume is only required to be positive, not compared with the board's.
    EXPECT_GT(pieceVolume, 0);
}

// Every piece file read back as a slicer reads it: closed and outward when the
// report says "OK", never more broken than the report's count, holding the
// reported volume; the whole structure closed when every piece is.
void checkExportedFiles(const JobResult& result, const test::TempDir& dir)
{
    bool allClosed = true;
    for (const Piece& p : result.split.pieces) {
        SCOPED_TRACE(p.name);
        // Each piece is read from a file named after the piece plus ".stl".
        const test::StlCheck file = test::checkStlFile(dir.file(p.name + ".stl"));
        EXPECT_EQ(file.triangles, p.meshOnBed.triangles.size());
        // A written file may have fewer bad edges than the piece reports, never more.
        EXPECT_LE(file.badEdges, p.openEdges);
        if (p.openEdges == 0) {
            EXPECT_EQ(file.badEdges, 0u);
            EXPECT_EQ(file.zeroArea, 0u);
        }
        EXPECT_GT(file.volume, 0);
        // The file volume is divided by 1000 before comparing, so p.volume is in units a thousand
        // times larger. The tolerance is one part per million plus 1e-9, which leaves slack even
        // for a tiny volume.
        EXPECT_NEAR(file.volume / 1000, p.volume, 1e-6 * p.volume + 1e-9);
        allClosed &= p.openEdges == 0;
    }
    // The full structure file must be closed only when every piece was; its volume must be
    // positive either way.
    const test::StlCheck full = test::checkStlFile(dir.file("estructura_completa.stl"));
    if (allClosed) {
        EXPECT_EQ(full.badEdges, 0u);
        EXPECT_EQ(full.zeroArea, 0u);
    }
    EXPECT_GT(full.volume, 0);
}

} // namespace

TEST(Pipeline, RealBoardsWithDefaults)
{
    if (!fs::exists(kBoards))
        GTEST_SKIP() << "no real boards at " << kBoards;
    for (const char* name : {"MyShortboard.stl", "Funboard1690_2.stl", "Longboard1690.stl", "WaveSup_1.stl"}) {
        SCOPED_TRACE(name);
        JobConfig config;
        config.input = kBoards + name;
        JobRun run = generate(config);
        const JobResult& r = run.result;
        ASSERT_FALSE(r.split.pieces.empty());
        // Four lines: the two from loading, then a third starting like the load step's heightmap
        // line, and a fourth naming the pieces and cuts.
        ASSERT_EQ(run.log.size(), 4u);
        EXPECT_EQ(run.log[2].rfind("  [", 0), 0u);
        EXPECT_NE(run.log[3].find("piezas (cortes "), std::string::npos);
        checkPieces(config, r);

        test::TempDir dir;
        std::vector<std::string> log;
        exportStep(config, r, dir.path.string(), [&](const std::string& l) { log.push_back(l); });
        checkExportedFiles(r, dir);
        std::string report = test::readFile(dir.file("informe.txt"));
        // The report must open with a fixed heading and the input path, and state the piece count
        // in its total line.
        EXPECT_EQ(report.rfind("corvel - informe de despiece\nTabla: " + config.input + "\n", 0), 0u);
        EXPECT_NE(report.find(formatText("\nTotal: %zu piezas, ", r.split.pieces.size())), std::string::npos);
        std::string svg = test::readFile(dir.file("plano.svg"));
        std::string why;
        EXPECT_TRUE(wellFormedXml(svg, why)) << why;
        // Each piece must draw exactly one outline with this exact dash attribute text, so a
        // change to the dash or its quoting breaks the count.
        EXPECT_EQ(count(svg, "stroke-dasharray='6 4'"), r.split.pieces.size());
        // Export logs a single line naming the output folder.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("Archivos en ", 0), 0u);
    }
}

TEST(Pipeline, PatternsAndWallStylesOnOneBoard)
{
    std::string board = kBoards + "Funboard1690_2.stl";
    if (!fs::exists(board))
        GTEST_SKIP() << "no real board " << board;
    struct Case {
        const char* pattern;
        const char* style;
    };
    // Every pattern runs once, alternating the two wall styles; with "solid" the structure must
    // end up with no posts.
    const Case cases[] = {{"hex", "ibeam"}, {"voronoi", "solid"}, {"isogrid", "ibeam"},
                          {"diamond", "solid"}, {"flow", "ibeam"}, {"none", "solid"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.style);
        JobConfig config;
        config.input = board;
        config.params.patternParams.pattern = c.pattern;
        config.params.style = c.style;
        JobRun run = generate(config);
        ASSERT_FALSE(run.result.split.pieces.empty());
        if (std::string(c.style) == "solid")
            EXPECT_EQ(run.result.structure.postCount, 0u);
        checkPieces(config, run.result);
    }
}

TEST(Pipeline, ExportedFilesAreClosedWithIsogridAndHollowRail)
{
    // The board whose walls touched along a line in one piece.
    std::string board = kBoards + "Longboard1690.stl";
    if (!fs::exists(board))
        GTEST_SKIP() << "no real board " << board;
    JobConfig config;
    config.input = board;
    config.params.patternParams.pattern = "isogrid";
    config.params.rail_mode = "hollow";
    JobRun run = generate(config);
    ASSERT_FALSE(run.result.split.pieces.empty());
    test::TempDir dir;
    // The log is discarded; only the written files are checked.
    exportStep(config, run.result, dir.path.string(), [](const std::string&) {});
    checkExportedFiles(run.result, dir);
}

TEST(Pipeline, LowBedMakesPiecesThatDoNotFit)
{
    std::string board = kBoards + "MyShortboard.stl";
    if (!fs::exists(board))
        GTEST_SKIP() << "no real board " << board;
    JobConfig config;
    config.input = board;
    // The bed is only 40 mm tall, so the test expects some pieces marked as not fitting and a
    // matching warning in split.warnings.
    config.split.printer = {"custom", 256, 256, 40};
    JobRun run = generate(config);
    const SplitResult& s = run.result.split;
    size_t notFitting = 0;
    // The bool adds as 0 or 1, counting the pieces that do not fit.
    for (const Piece& p : s.pieces)
        notFitting += !p.fits;
    EXPECT_GT(notFitting, 0u);
    bool warned = false;
    for (const std::string& w : s.warnings)
        warned |= w.find("no cabe en la impresora") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST(Pipeline, SkinsThickerThanTheBoardLeaveNoUsableRegion)
{
    std::string board = kBoards + "MyShortboard.stl";
    if (!fs::exists(board))
        GTEST_SKIP() << "no real board " << board;
    JobConfig config;
    config.input = board;
    // Skins of 100 mm top and bottom must make generateStep throw this exact message.
    config.params.skin_top = 100;
    config.params.skin_bottom = 100;
    JobResult result;
    std::vector<std::string> log;
    auto sink = [&](const std::string& l) { log.push_back(l); };
    loadBoardStep(config, result, sink);
    try {
        generateStep(config, result, sink);
        // Reached only if generateStep returns instead of throwing.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No queda zona útil: revisa skin y min_height.");
    }
    // Only the two load lines remain, so generateStep logged nothing before it threw.
    EXPECT_EQ(log.size(), 2u);
}
