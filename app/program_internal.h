// Test seams of the program: calls into a running program from a test.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cvl {

class App;

struct ProgramHooks {
    // Once per frame, after the pending file and regeneration steps.
    std::function<void(App&)> everyFrame;
    // After the job thread was joined, before anything is torn down.
    std::function<void(App&)> afterJoin;
};

int runProgram(const std::vector<std::string>& args, const ProgramHooks& hooks);

} // namespace cvl
