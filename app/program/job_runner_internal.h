// Test seams of the job runner.
#pragma once

#include <functional>
#include <thread>

#include "geometry/records.h"

namespace cvl::internal {

// What a test puts in place of the runner's own steps; an empty one keeps
// the runner's own.
struct JobRunnerHooks {
    // Starts the job thread; tests throw to simulate a refused thread.
    std::function<std::thread(std::function<void()>)> startJobThread;
    // Called on the job thread before the steps; tests make it throw.
    std::function<void(Task)> beforeJobSteps;
};

// Jobs started from now on use `hooks` (kept alive by the caller until the
// last of them has ended); nullptr returns to the runner's own steps.
void setJobRunnerHooks(const JobRunnerHooks* hooks);

} // namespace cvl::internal
