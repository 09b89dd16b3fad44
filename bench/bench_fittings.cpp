// Where every fin box and plug ends up on the real boards at the defaults:
// per fitting its place and the least distance from its drawn outline to the
// board's outline (negative: it reaches outside), then the report's fitting
// lines. With --export the whole export is written as well and every piece
// file is read back to count the ones that are not closed.
//   bench_fittings [--export] [board ...]   (default: every real board)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_export.h"
#include "structure/build_structure.h"
#include "tests/support/fitting_clearance.h"
#include "tests/support/stl_check.h"

using namespace cvl;
namespace fs = std::filesystem;

namespace {

// The report from its fin-box heading on: boxes, plugs and what moved.
std::string fittingLines(const std::string& report)
{
    size_t from = report.find("\nCajetines");
    size_t to = report.find("\nAvisos:");
    return from == std::string::npos ? "" : report.substr(from + 1, to == std::string::npos ? to : to - from - 1);
}

} // namespace

int main(int argc, char** argv)
{
    bool exportToo = false;
    const std::vector<std::string> boards = bench::boardsFromArgs(argc, argv, "--export", &exportToo);
    const fs::path dir = fs::temp_directory_path() / "corvel-bench-fittings";
    size_t fittings = 0, belowWall = 0, outside = 0, pieces = 0, openFiles = 0;
    for (const std::string& board : boards) {
        JobConfig config;
        config.input = board;
        JobResult result;
        try {
            if (exportToo) {
                bench::exportBoard(config, result, dir);
            } else {
                loadBoardStep(config, result, [](const std::string&) {});
                result.structure = buildStructure(result.board, config.params);
                result.generatedWith = config;
            }
        } catch (const std::exception& e) {
            std::printf("%s: %s\n", board.c_str(), e.what());
            continue;
        }
        const double wall = config.params.rail_width;
        std::printf("== %s (rail %.1f mm)\n", fs::path(board).filename().string().c_str(), wall);
        for (const test::FittingClearance& c : test::fittingClearances(result.board, result.structure)) {
            std::printf("  %-18s x=%7.1f y=%7.1f  to outline %7.1f mm%s\n", c.name.c_str(), c.x, c.y, c.mm,
                        c.mm < 0 ? "  OUTSIDE" : c.mm < wall ? "  within the rail" : "");
            ++fittings;
            belowWall += c.mm < wall;
            outside += c.mm < 0;
        }
        std::printf("%s", fittingLines(reportText(result.generatedWith, result)).c_str());
        if (exportToo) {
            size_t open = 0;
            for (const Piece& p : result.split.pieces) {
                const test::StlCheck c = test::checkStlFile((dir / (p.name + ".stl")).string());
                if (c.badEdges) {
                    ++open;
                    std::printf("    %s: %llu bad edges\n", p.name.c_str(), (unsigned long long)c.badEdges);
                }
            }
            std::printf("  pieces %zu, files not closed %zu\n", result.split.pieces.size(), open);
            pieces += result.split.pieces.size();
            openFiles += open;
        }
        std::fflush(stdout);
    }
    std::printf("total: %zu fittings, %zu nearer the outline than the rail width, %zu reaching outside", fittings,
                belowWall, outside);
    if (exportToo) std::printf("; %zu pieces, %zu files not closed", pieces, openFiles);
    std::printf("\n");
    fs::remove_all(dir);
    return belowWall || openFiles ? 1 : 0;
}
