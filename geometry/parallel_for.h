// The one worker loop of the program: items taken in order from a shared
// counter by up to `threads` workers, every worker joined before returning.
#pragma once

#include <cstddef>
#include <functional>

namespace cvl {

// Calls body(index) once for every index in [0, count), on up to `threads`
// threads (0: the hardware's count; never more than `count`). After the first
// exception no new item starts; once all workers are joined that exception is
// rethrown here. When no thread can be started the items run on the caller.
void parallelFor(size_t count, unsigned threads, const std::function<void(size_t index)>& body);

// Worker count for `threads` (0: the hardware's count), at least 1, at most `count`.
unsigned workerCount(size_t count, unsigned threads);

} // namespace cvl
