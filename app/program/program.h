// Start-up, the frame loop and shut-down of the window program.
#pragma once

#include <string>
#include <vector>

namespace cvl {

// Runs the program with its UTF-8 arguments (without the program name);
// returns the process exit code.
int runProgram(const std::vector<std::string>& args);

} // namespace cvl
