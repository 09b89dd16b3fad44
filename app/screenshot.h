// Screenshot mode: renders the window to 24-bit BMP files from the command
// line, then closes the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace cvl {

class App;

struct ShotRun {
    int countdown = -1;   // -1: not set up yet
    int frame = 0;
    int smallDelays = 0;  // delays of the next capture for a small framebuffer
    int exitCode = 0;     // 1 when the run failed
};

// The screenshot step at the end of a frame, before the buffers are swapped.
void screenshotStep(App& app, const CommandLine& options, ShotRun& run, int framebufferWidth,
                    int framebufferHeight);

} // namespace cvl
