// The one worker loop of the program: items taken in order from a shared
// counter by up to `threads` workers, every worker joined before returning.
// A worker limit bounds all the loops of one piece of work together; a
// thread left without items joins a loop under way that wants more.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace cvl {

// Calls body(index) once for every index in [0, count), on up to `threads`
// threads (0: the machine's count; never more than `count`), and never more
// than the worker limit in force leaves free; threads the limit frees while
// the loop runs may join it up to that count. After the first exception no
// new item starts; once all workers are joined that exception is rethrown
// here. When no thread can be started the items run on the caller.
void parallelFor(size_t count, unsigned threads, const std::function<void(size_t index)>& body);

// The hardware threads this process may run on (its processor affinity where
// the system has one), at least 1.
unsigned machineThreads();

// Runs `work` on the calling thread under a worker limit: every parallelFor
// that `work` starts, directly or from its workers, runs on at most
// `workers` threads at once all together, the caller's own included
// (0: the machine's count). Inside another limit the tighter one holds.
void withWorkers(unsigned workers, const std::function<void()>& work);

// Runs every task once, side by side on the threads the limit leaves free,
// and returns when all are done; the first exception is rethrown as by parallelFor.
void sideBySide(const std::vector<std::function<void()>>& tasks);

} // namespace cvl
