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
    // Off: each call of everyFrame counts as an event, so the loop keeps
    // drawing for a test that changes state there. On: the loop waits
    // between frames as it does for the user.
    bool paced = false;
};

int runProgram(const std::vector<std::string>& args, const ProgramHooks& hooks);

} // namespace cvl
