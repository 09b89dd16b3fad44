/*
 * screenshotStep leaves the run state and exit code unchanged.
 */
#include "app/screenshot.h"

#include "app/app.h"

namespace cvl {

void screenshotStep(App&, const CommandLine&, ShotRun&, int, int) {}

} // namespace cvl
