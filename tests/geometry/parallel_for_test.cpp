#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "geometry/parallel_for_internal.h"

#ifdef __linux__
#include <sched.h>
#endif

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

// Bodies in progress at once. A body holds on until one more than the limit
// are in progress (which a sound limit never lets happen) or a short while
// has passed, so that threads the limit should not have started are seen.
struct Crowd {
    int limit;
    std::atomic<int> active{0};
    std::atomic<int> peak{0};

    void body()
    {
        const int now = ++active;
        for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(15);
        while (active.load() <= limit && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        --active;
    }
};

TEST(WorkerLimit, BoundsNestedLoopsAndSideBySideTasksTogether)
{
    struct Case {
        unsigned outerLimit, innerLimit;   // 0: no inner limit
        int expectedBound;
    } cases[] = {
        {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 2, 2}, {2, 4, 2},
    };
    for (const Case& c : cases) {
        Crowd crowd{c.expectedBound};
        auto nested = [&] {
            sideBySide({
                [&] { parallelFor(6, 0, [&](size_t) { parallelFor(3, 0, [&](size_t) { crowd.body(); }); }); },
                [&] { parallelFor(5, 8, [&](size_t) { crowd.body(); }); },
            });
        };
        withWorkers(c.outerLimit, [&] {
            if (c.innerLimit > 0)
                withWorkers(c.innerLimit, nested);
            else
                nested();
        });
        EXPECT_LE(crowd.peak.load(), c.expectedBound) << "limits " << c.outerLimit << ", " << c.innerLimit;
        EXPECT_GE(crowd.peak.load(), 1);
    }
}

// Threads freed while a loop runs join it: a loop that started when every
// place was taken still ends up on all of them, whether the freed threads
// come from a task beside it or from a loop started in another task.
TEST(WorkerLimit, ALoopUnderWayGetsTheThreadsOthersFree)
{
    for (bool innerLoop : {false, true}) {
        Crowd crowd{3};
        withWorkers(3, [&] {
            sideBySide({
                [&] {
                    if (innerLoop)
                        parallelFor(2, 2, [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                },
                [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    // Asked for by count: the machine may have fewer processors.
                    parallelFor(30, 3, [&](size_t) { crowd.body(); });
                },
            });
        });
        EXPECT_EQ(crowd.peak.load(), 3) << (innerLoop ? "freed by a loop" : "freed by a task");
    }
}

// A limit's threads come back when a loop ends, also when it ended by a
// failure, so the next loop under the same limit can have all of them.
TEST(WorkerLimit, ThreadsComeBackAfterALoopThatFailed)
{
    withWorkers(3, [] {
        // Asked for by count: the machine may have fewer processors.
        EXPECT_THROW(parallelFor(12, 3, [](size_t i) {
                         if (i == 2)
                             throw std::runtime_error("fallo");
                     }),
                     std::runtime_error);
        Crowd crowd{3};
        parallelFor(3, 3, [&](size_t) { crowd.body(); });
        EXPECT_EQ(crowd.peak.load(), 3);
    });
}

#ifdef __linux__
// Under taskset the machine's count is the processors the program may use.
TEST(WorkerLimit, TheMachinesCountFollowsTheProcessorAffinity)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const unsigned count = machineThreads();
    const unsigned workers = workerCount(100, 0);
    sched_setaffinity(0, sizeof(saved), &saved);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(workers, 1u);
}
#endif

} // namespace
} // namespace cvl
