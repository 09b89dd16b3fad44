#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "geometry/parallel_for.h"

namespace cvl {
namespace {

TEST(ParallelFor, RunsEveryIndexOnce)
{
    for (unsigned threads : {1u, 3u, 0u, 64u}) {
        for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(500)}) {
            std::vector<std::atomic<int>> seen(count);
            parallelFor(count, threads, [&](size_t i) { ++seen[i]; });
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(seen[i].load(), 1) << "threads " << threads << " count " << count << " index " << i;
        }
    }
}

// The first exception reaches the caller with its own type, and only once
// no worker is still inside the body: nothing runs on after the caller
// has moved on, and no exception is left on a thread (which would end the
// program).
TEST(ParallelFor, WorkerExceptionReachesTheCallerAfterEveryWorkerIsJoined)
{
    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    auto slow = [&](size_t i) {
        ++running;
        if (i == 3) {
            --running;
            throw std::runtime_error("fallo en la pieza 3");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++finished;
        --running;
    };
    try {
        parallelFor(40, 4, slow);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "fallo en la pieza 3");
        EXPECT_EQ(running.load(), 0);
    }
    // No new items start after the failure.
    EXPECT_LT(finished.load(), 39);

    // Out of memory stays out of memory, for the job's one handler.
    EXPECT_THROW(parallelFor(8, 3, [](size_t i) {
                     if (i == 5)
                         throw std::bad_alloc();
                 }),
                 std::bad_alloc);
}

} // namespace
} // namespace cvl
