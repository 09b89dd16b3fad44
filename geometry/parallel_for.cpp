#include "geometry/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace cvl {

unsigned workerCount(size_t count, unsigned threads)
{
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, count)));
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
    const unsigned n = workerCount(count, threads);
    std::vector<std::thread> pool;
    pool.reserve(n > 0 ? n - 1 : 0);
    for (unsigned t = 1; t < n; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;   // fewer workers; the caller's thread still takes items
        }
    }
    work();
    for (auto& t : pool) t.join();
    if (first) std::rethrow_exception(first);
}

} // namespace cvl
