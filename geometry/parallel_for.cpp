#include "geometry/parallel_for.h"
#include "geometry/parallel_for_internal.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace cvl {
namespace {

// Threads a limit may still start besides the ones at work; a limit inside
// another draws on both.
struct WorkerLimit {
    std::atomic<int> spare;
    WorkerLimit* outer;
};

thread_local WorkerLimit* currentLimit = nullptr;

// Up to `want` threads from the limit and every limit around it.
int takeThreads(WorkerLimit* limit, int want)
{
    if (!limit || want <= 0)
        return std::max(want, 0);
    int have = limit->spare.load();
    int take = 0;
    do {
        take = std::min(std::max(have, 0), want);
        if (take == 0)
            return 0;
    } while (!limit->spare.compare_exchange_weak(have, have - take));
    const int granted = takeThreads(limit->outer, take);
    limit->spare += take - granted;
    return granted;
}

void giveThreads(WorkerLimit* limit, int count)
{
    for (; limit; limit = limit->outer)
        limit->spare += count;
}

// Puts the previous limit back however the work ends.
struct LimitScope {
    WorkerLimit* saved;
    explicit LimitScope(WorkerLimit* limit) : saved(currentLimit) { currentLimit = limit; }
    ~LimitScope() { currentLimit = saved; }
    LimitScope(const LimitScope&) = delete;
    LimitScope& operator=(const LimitScope&) = delete;
};

} // namespace

unsigned machineThreads()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned workerCount(size_t count, unsigned threads)
{
    if (threads == 0) threads = machineThreads();
    return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, count)));
}

void withWorkers(unsigned workers, const std::function<void()>& work)
{
    WorkerLimit limit{int(workerCount(size_t(-1), workers)) - 1, currentLimit};
    LimitScope scope(&limit);
    work();
}

void parallelFor(size_t count, unsigned threads, const std::function<void(size_t index)>& body)
{
    if (count == 0) return;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr first;
    std::mutex firstMutex;
    auto work = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const size_t i = next.fetch_add(1);
            if (i >= count) return;
            try {
                body(i);
            } catch (...) {
                // Carried to the caller, never lost on a worker.
                std::lock_guard<std::mutex> lock(firstMutex);
                if (!first) first = std::current_exception();
                stop = true;
            }
        }
    };
    WorkerLimit* const limit = currentLimit;
    const int extra = takeThreads(limit, int(workerCount(count, threads)) - 1);
    std::vector<std::thread> pool;
    pool.reserve(size_t(extra));
    for (int t = 0; t < extra; ++t) {
        try {
            pool.emplace_back([&] {
                LimitScope scope(limit);
                work();
                // Free for other loops as soon as this worker has no item left.
                giveThreads(limit, 1);
            });
        } catch (const std::system_error&) {
            giveThreads(limit, extra - t);
            break;   // fewer workers; the caller's thread still takes items
        }
    }
    work();
    for (auto& t : pool) t.join();
    if (first) std::rethrow_exception(first);
}

void sideBySide(const std::vector<std::function<void()>>& tasks)
{
    parallelFor(tasks.size(), 0, [&](size_t i) { tasks[i](); });
}

} // namespace cvl
