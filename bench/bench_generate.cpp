// Generation of a real board at the default parameters: structure, planning
// and the solid of every piece, with 8 and with 2 workers (each count bounds
// every thread of the generation), and peak memory.
//   bench_generate [board.stl] [workers ...] [cell=MM]
// CVL_BENCH_NO_PROFILE skips the one-thread profile. With CVL_BENCH_COMPARE set, every piece is also built the old way (the
// rail's share joined to the walls by a boolean) and compared.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "bench_common.h"
#include "geometry/polygons.h"
#include "structure/build_structure.h"
#include "structure/piece_solid.h"
#include "structure/split.h"
#include "structure/split_internal.h"
#include "structure/split_plan.h"

using namespace cvl;
using bench::Clock;
using bench::since;

namespace {

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;   // kilobytes on Linux
}

struct Totals {
    PieceTimes times;
    double seconds = 0;
};

// Where the piece time goes: the same planning and per-piece work as the
// split, one piece after the other, timed by stage; the way before the
// single extrusion and the early holes beside it, piece by piece.
void profilePieces(const Board& board, const Structure& s, const JobConfig& cfg, bool compare)
{
    SplitPlan plan = planPieces(board, s, cfg.params, cfg.split);
    std::vector<std::string> warnings;
    auto t = Clock::now();
    SharedSolids shared = makeSharedSolids(board, s, cfg.params, warnings);
    const auto tCut = Clock::now();
    if (!railLiftedWithWalls(shared))
        cutRailShares(shared, plan.pieces, 1);
    const double tShares = since(tCut);
    const double tShared = since(t);
    const PieceOptions ways[2] = {{}, {true, true, true, false}};
    Totals totals[2];
    double worst = 0;
    for (int w = 0; w < (compare ? 2 : 1); ++w) {
        t = Clock::now();
        for (Piece& p : plan.pieces) {
            Piece copy = p;
            meshPiece(copy, s, cfg.params, cfg.split, shared, &totals[w].times, ways[w]);
            if (w == 0)
                p = std::move(copy);
            else {
                const double diff = copy.volume - p.volume;
                worst = std::max(worst, std::abs(diff) / std::max(1e-9, copy.volume));
                // Lifted with the rail, walls and flanges reach the skins: 0.01 mm more at each.
                const double flangeOnly = pathsAreaMm2(subtractPaths(p.flanges, p.solid));
                const double grown = (pathsAreaMm2(p.solid) + flangeOnly) * 0.02 / 1000;
                std::printf("    %s: %.3f cm3 now, %.3f before (%+.4f, of which walls and flanges on the skins %+.4f), "
                            "open %llu now, %llu before\n",
                            p.name.c_str(), p.volume, copy.volume, -diff, grown, (unsigned long long)p.openEdges,
                            (unsigned long long)copy.openEdges);
            }
        }
        totals[w].seconds = since(t);
    }
    for (int w = 0; w < (compare ? 2 : 1); ++w) {
        const PieceTimes& x = totals[w].times;
        std::printf("  one thread%s: shared solids %.2fs, pieces %.2fs = regions %.2fs + extrusion %.2fs + "
                    "join %.2fs + cavities and holes %.2fs + placing %.2fs\n",
                    w ? " (old way: the rail joined by a boolean)" : "", tShared, totals[w].seconds,
                    x.regions, x.extrude, x.join, x.cut, x.place);
        std::printf("  walls and flanges as separate solids (fallback): %d of %zu pieces\n", x.separate,
                    plan.pieces.size());
        std::printf("  rail joined by a boolean (fallback): %d of %zu pieces\n", x.railJoined, plan.pieces.size());
        if (w == 0)
            std::printf("  resin holes drilled into plain walls: %d of %d\n", x.drilled, x.holes);
    }
    std::printf("  rail cut into the pieces' shares once: %.2fs of the shared solids\n", tShares);
    if (compare)
        std::printf("  largest volume difference against the old way: %.2e of the piece\n", worst);
}

} // namespace

int main(int argc, char** argv)
{
    std::string path = bench::realBoardPath();
    std::vector<unsigned> caps;
    if (argc > 1)
        path = argv[1];
    JobConfig cfg;   // defaults throughout, but for the pattern cell
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("cell=", 0) == 0)
            cfg.params.patternParams.cell = std::strtod(a.c_str() + 5, nullptr);
        else
            caps.push_back(unsigned(std::strtoul(argv[i], nullptr, 10)));
    }
    if (caps.empty())
        caps = {8, 2};
    if (!std::filesystem::exists(path)) {
        std::printf("skipped: %s not found\n", path.c_str());
        return 0;
    }

    auto t = Clock::now();
    const Board board = loadBoard(path, cfg.load);
    std::printf("load %.2fs: %zu triangles, %.0f x %.0f mm; pattern %s, cell %.0f mm\n", since(t),
                board.triangles.size(), board.length, board.width, cfg.params.patternParams.pattern.c_str(),
                cfg.params.patternParams.cell);

    for (unsigned cap : caps) {
        const auto t0 = Clock::now();
        const Structure s = buildStructure(board, cfg.params, cap);
        const double tStructure = since(t0);
        const auto t1 = Clock::now();
        const SplitResult split = splitStructure(board, s, cfg.params, cfg.split, cap);
        const double tSplit = since(t1);
        size_t open = 0, tris = 0, fits = 0;
        double volume = 0;
        std::string openNames;
        for (const Piece& p : split.pieces) {
            open += p.openEdges != 0;
            if (p.openEdges != 0)
                openNames += " " + p.name;
            tris += p.meshOnBed.triangles.size();
            fits += p.fits;
            volume += p.volume;
        }
        std::printf("workers %u: generate %.2fs wall = structure %.2fs + split %.2fs "
                    "(planning %.2fs, shared solids and pieces %.2fs); %zu pieces (%zu fit, %zu open), "
                    "%zu triangles, %zu warnings; peak memory %.0f MiB\n",
                    cap, tStructure + tSplit, tStructure, tSplit, split.cutSeconds, split.meshSeconds,
                    split.pieces.size(), fits, open, tris, split.warnings.size(), peakMiB());
        std::printf("  volume %.2f cm3%s%s\n", volume, open ? "; open:" : "", openNames.c_str());
        for (const std::string& w : split.warnings)
            std::printf("  %s\n", w.c_str());
        if (cap == caps.front() && !std::getenv("CVL_BENCH_NO_PROFILE"))
            profilePieces(board, s, cfg, std::getenv("CVL_BENCH_COMPARE") != nullptr);
    }
    return 0;
}
