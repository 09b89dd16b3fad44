// Every file of an export read back as a slicer reads it: real boards, three
// patterns, every rail mode. Prints per run the pieces, the piece files with
// bad edges, zero-area triangles or no volume, the pieces the report marks
// "REVISAR", whether the marks agree with the files, and the bad edges of
// the whole-structure and board files; then the time spent writing.
//   bench_written_files [board ...]   (default: every real board)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_export.h"
#include "geometry/written_mesh.h"
#include "tests/support/stl_check.h"

using namespace cvl;
namespace fs = std::filesystem;

namespace {

struct Tally {
    size_t pieces = 0, badFiles = 0, zeroAreaFiles = 0, emptyFiles = 0, marked = 0, disagree = 0;
    uint64_t fullBad = 0, boardBad = 0;
};

Tally checkRun(const JobConfig& config, const JobResult& result, const fs::path& dir)
{
    Tally t;
    for (const Piece& p : result.split.pieces) {
        const test::StlCheck c = test::checkStlFile((dir / (p.name + ".stl")).string());
        ++t.pieces;
        t.badFiles += c.badEdges != 0;
        t.zeroAreaFiles += c.zeroArea != 0;
        t.emptyFiles += !(c.volume > 0);
        t.marked += p.openEdges != 0;
        // "OK" must mean a closed file, and a count must cover the file's. A
        // piece whose parts did not join is marked even when its file is closed.
        t.disagree += (p.openEdges == 0 && (c.badEdges != 0 || c.zeroArea != 0)) || c.badEdges > p.openEdges;
        if (c.badEdges || c.zeroArea || !(c.volume > 0))
            std::printf("    %s: %llu bad edges, %zu zero-area, volume %.1f, openEdges %llu\n", p.name.c_str(),
                        (unsigned long long)c.badEdges, c.zeroArea, c.volume, (unsigned long long)p.openEdges);
    }
    if (config.write_full)
        t.fullBad = test::checkStlFile((dir / "estructura_completa.stl").string()).badEdges;
    if (fs::exists(dir / "tabla_importada.stl"))
        t.boardBad = test::checkStlFile((dir / "tabla_importada.stl").string()).badEdges;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> boards = bench::boardsFromArgs(argc, argv);
    const fs::path dir = fs::temp_directory_path() / "corvel-bench-written";
    Tally all;
    std::printf("%-22s %-8s %-7s pieces bad zero empty REVISAR disagree full board  s\n", "board", "pattern", "rail");
    for (const std::string& board : boards)
        for (const char* pattern : {"voronoi", "hex", "isogrid"})
            for (const char* rail : {"solid", "hollow", "truss"}) {
                JobConfig config;
                config.input = board;
                config.params.patternParams.pattern = pattern;
                config.params.rail_mode = rail;
                JobResult result;
                const auto t0 = bench::Clock::now();
                try {
                    bench::exportBoard(config, result, dir);
                } catch (const std::exception& e) {
                    std::printf("%s %s %s: %s\n", board.c_str(), pattern, rail, e.what());
                    continue;
                }
                const double seconds = bench::since(t0);
                const Tally t = checkRun(config, result, dir);
                std::printf("%-22s %-8s %-7s %6zu %3zu %4zu %5zu %7zu %8zu %4llu %5llu %4.0f\n",
                            fs::path(board).filename().string().c_str(), pattern, rail, t.pieces, t.badFiles,
                            t.zeroAreaFiles, t.emptyFiles, t.marked, t.disagree, (unsigned long long)t.fullBad,
                            (unsigned long long)t.boardBad, seconds);
                std::fflush(stdout);
                all.pieces += t.pieces;
                all.badFiles += t.badFiles;
                all.zeroAreaFiles += t.zeroAreaFiles;
                all.emptyFiles += t.emptyFiles;
                all.marked += t.marked;
                all.disagree += t.disagree;
                all.fullBad += t.fullBad;
                all.boardBad += t.boardBad;
            }
    std::printf("total: %zu pieces, %zu files with bad edges, %zu with zero-area triangles, %zu without volume, "
                "%zu marked REVISAR, %zu marks disagreeing with the file; whole-structure bad edges %llu, "
                "board-file bad edges %llu\n",
                all.pieces, all.badFiles, all.zeroAreaFiles, all.emptyFiles, all.marked, all.disagree,
                (unsigned long long)all.fullBad, (unsigned long long)all.boardBad);
    fs::remove_all(dir);
    return all.badFiles || all.disagree ? 1 : 0;
}
