// Test seams of split.cpp: the split under a worker cap, the worker count
// and the piece workers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "structure/split.h"

namespace cvl {

// The same with all its work on at most `maxWorkers` threads at once (0: the
// machine's count).
SplitResult splitStructure(const Board& board, const Structure& structure,
                           const StructureParams& params, const SplitParams& split,
                           unsigned maxWorkers);

// max(1, min(hardware threads, pieces)), and at most maxWorkers when that is not 0.
unsigned splitWorkerCount(unsigned hardwareThreads, size_t pieces, unsigned maxWorkers = 0);
// Runs work(i) for every i < names.size() on `workers` threads that take the
// next index from a shared counter (in the given order, else ascending); all
// are joined before it returns. A failure of some piece is then thrown as
// std::runtime_error naming the first failed piece.
void runPieceWorkers(const std::vector<std::string>& names, unsigned workers,
                     const std::function<void(size_t)>& work, const std::vector<size_t>& order = {});

} // namespace cvl
