// Test seams of the job runner.
#pragma once

#include <functional>
#include <thread>

#include "geometry/records.h"

namespace cvl::internal {

// Starts the job thread; tests replace it to simulate a refused thread.
extern std::function<std::thread(std::function<void()>)> startJobThread;

// Called on the job thread before the steps; tests make it throw.
extern std::function<void(Task)> beforeJobSteps;

} // namespace cvl::internal
