#include "geometry/parallel_for.h"
#include "geometry/parallel_for_internal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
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
struct Loop;
thread_local Loop* currentLoop = nullptr;   // whose item this thread runs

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

// Sets a thread's current limit or loop, and puts the previous one back
// however the work ends.
template <class T>
struct ThreadScope {
    T*& slot;
    T* saved;
    ThreadScope(T*& current, T* value) : slot(current), saved(current) { current = value; }
    ~ThreadScope() { slot = saved; }
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;
};

// One parallelFor call: its items, and the threads on them at the moment.
struct Loop {
    size_t count;
    const std::function<void(size_t)>& body;
    unsigned wanted;                  // most threads on its items at once
    WorkerLimit* limit = currentLimit;
    Loop* parent = currentLoop;       // the loop whose item started this one
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr first;
    std::mutex firstMutex;
    // Under the registry's mutex:
    unsigned inside = 1;              // its caller included
    bool closed = false;              // its caller is past its last item: no one joins any more
    std::vector<std::thread> pool;

    Loop(size_t n, const std::function<void(size_t)>& f, unsigned w) : count(n), body(f), wanted(w) {}
};

// The loops under way, for threads that are free to join one.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;   // a loop started or a thread left one
    std::vector<Loop*> open;
};

Registry& registry()
{
    static Registry reg;
    return reg;
}

// Takes and runs items of `loop` on this thread until none is left.
void runItems(Loop& loop)
{
    ThreadScope<WorkerLimit> limit(currentLimit, loop.limit);
    ThreadScope<Loop> scope(currentLoop, &loop);
    while (!loop.stop.load(std::memory_order_relaxed)) {
        const size_t i = loop.next.fetch_add(1);
        if (i >= loop.count) return;
        try {
            loop.body(i);
        } catch (...) {
            // Carried to the caller, never lost on a worker.
            std::lock_guard<std::mutex> lock(loop.firstMutex);
            if (!loop.first) loop.first = std::current_exception();
            loop.stop = true;
        }
    }
}

// Under the registry's mutex.
bool wantsThread(const Loop& loop)
{
    return !loop.closed && !loop.stop.load() && loop.next.load() < loop.count && loop.inside < loop.wanted;
}

bool startedWithin(const Loop& loop, const Loop& outer)
{
    for (const Loop* p = loop.parent; p; p = p->parent)
        if (p == &outer) return true;
    return false;
}

// A thread that has no item left in `home` runs items of the loops started
// from home's items, which home waits for anyway: the wait gets no longer.
// Under the same limit only, so the thread's place in it carries over.
// Called and returns with the registry's mutex held.
bool helpWithin(Loop& home, std::unique_lock<std::mutex>& lock)
{
    Registry& reg = registry();
    for (Loop* loop : reg.open)
        if (loop->limit == home.limit && wantsThread(*loop) && startedWithin(*loop, home)) {
            ++loop->inside;
            lock.unlock();
            runItems(*loop);
            lock.lock();
            --loop->inside;
            reg.changed.notify_all();
            return true;
        }
    return false;
}

void poolWorker(Loop* loop);

// A new thread on `loop`'s items, holding a place in its limit the caller
// took; the place is given back when no thread can be started. Under the
// registry's mutex.
void startWorker(Loop& loop)
{
    try {
        loop.pool.emplace_back(poolWorker, &loop);
        ++loop.inside;
    } catch (const std::system_error&) {
        giveThreads(loop.limit, 1);   // fewer workers; the caller's thread still takes items
    }
}

// A place given back goes to a loop under way that wants more threads, so
// that a loop started while the limit was taken still gets them.
void handOnPlace(std::unique_lock<std::mutex>&)
{
    for (Loop* loop : registry().open)
        if (wantsThread(*loop) && takeThreads(loop->limit, 1) == 1) {
            startWorker(*loop);
            return;
        }
}

void poolWorker(Loop* loop)
{
    runItems(*loop);
    std::unique_lock<std::mutex> lock(registry().mutex);
    while (helpWithin(*loop, lock)) {
    }
    --loop->inside;
    registry().changed.notify_all();
    // Free for other loops as soon as this worker has no item left.
    giveThreads(loop->limit, 1);
    handOnPlace(lock);
}

// The caller's part once its items are all taken: it helps the loops its
// items started until every item is done, then joins its threads.
void finishLoop(Loop& loop)
{
    Registry& reg = registry();
    std::unique_lock<std::mutex> lock(reg.mutex);
    while (loop.inside > 1)
        if (!helpWithin(loop, lock))
            reg.changed.wait(lock);
    loop.closed = true;
    reg.open.erase(std::find(reg.open.begin(), reg.open.end(), &loop));
    std::vector<std::thread> pool = std::move(loop.pool);
    lock.unlock();
    for (auto& t : pool) t.join();
}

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
    ThreadScope<WorkerLimit> scope(currentLimit, &limit);
    work();
}

void parallelFor(size_t count, unsigned threads, const std::function<void(size_t index)>& body)
{
    if (count == 0) return;
    Loop loop(count, body, workerCount(count, threads));
    if (loop.wanted <= 1) {
        runItems(loop);   // no other thread may join: nothing to share
    } else {
        {
            Registry& reg = registry();
            const std::lock_guard<std::mutex> lock(reg.mutex);
            reg.open.push_back(&loop);
            for (int granted = takeThreads(loop.limit, int(loop.wanted) - 1); granted > 0; --granted)
                startWorker(loop);
            reg.changed.notify_all();   // waiting callers may help it
        }
        runItems(loop);
        finishLoop(loop);
    }
    if (loop.first) std::rethrow_exception(loop.first);
}

void sideBySide(const std::vector<std::function<void()>>& tasks)
{
    parallelFor(tasks.size(), 0, [&](size_t i) { tasks[i](); });
}

} // namespace cvl
