// Timing and the real board shared by the benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "import/board_import.h"
#include "import/board_queries.h"

namespace cvl::bench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Seconds of the fastest of `runs` calls.
template <class F>
double best(int runs, F&& f)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        fastest = std::min(fastest, since(t0));
    }
    return fastest;
}

// Every real board, meshes then designs, each folder in name order.
inline std::vector<std::string> allRealBoards()
{
    std::vector<std::string> boards;
    for (const char* sub : {"stl", "s3dx"})
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(CVL_TESTDATA) / sub))
            boards.push_back(e.path().string());
    std::sort(boards.begin(), boards.end());
    return boards;
}

inline std::string realBoardPath()
{
    return std::string(CVL_TESTDATA) + "/stl/MyShortboard.stl";
}

// The real board with 1.2 mm skins and the heights between them. The
// heights hold references to board and params, so the record never moves.
struct SkinnedBoard {
    Board board;
    StructureParams params;
    HeightFn bottom, top;

    SkinnedBoard() = default;
    SkinnedBoard(const SkinnedBoard&) = delete;
    SkinnedBoard& operator=(const SkinnedBoard&) = delete;
};

// Null, after saying so, when the board is not at hand.
inline std::unique_ptr<SkinnedBoard> loadSkinnedBoard()
{
    const std::string path = realBoardPath();
    if (!std::filesystem::exists(path)) {
        std::printf("no test board at %s\n", path.c_str());
        return nullptr;
    }
    auto b = std::make_unique<SkinnedBoard>();
    b->board = loadBoard(path, LoadOptions{});
    b->params.skin_top = b->params.skin_bottom = 1.2;
    b->bottom = innerBottomFn(b->board, b->params);
    b->top = innerTopFn(b->board, b->params);
    return b;
}

} // namespace cvl::bench
