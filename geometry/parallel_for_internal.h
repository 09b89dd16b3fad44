// Test seams of parallel_for.cpp: the worker count for a loop.
#pragma once

#include "geometry/parallel_for.h"

namespace cvl {

// Worker count for `threads` (0: the machine's count), at least 1, at most `count`.
unsigned workerCount(size_t count, unsigned threads);

} // namespace cvl
