// Test seam of atomic_file.cpp: a write failure on demand, as a full disk
// gives it, for tests that cannot fill a real one.
#pragma once

#include <cstddef>

namespace cvl::internal {

// After `bytes` more bytes have been written, every write of a file fails
// with `error` (an errno value) until cleared. A negative count clears it.
void failWritesAfter(long long bytes, int error);

} // namespace cvl::internal
