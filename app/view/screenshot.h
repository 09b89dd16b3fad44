// Screenshot mode: renders the window to 24-bit BMP files from the command
// line, then closes the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/program/command_line.h"
#include "app/view/shot_schedule.h"

namespace cvl {

class App;

// The screenshot step at the end of a frame, before the buffers are swapped.
void screenshotStep(App& app, const CommandLine& options, ShotRun& run, int framebufferWidth,
                    int framebufferHeight);

} // namespace cvl
