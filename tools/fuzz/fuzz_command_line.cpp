// libFuzzer harness: the input, split at NUL bytes, is the argument list.
// Every number that reaches the program must lie in its option's range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program/command_line.h"

using namespace cvl;

namespace {

bool inside(double v, double lo, double hi) { return v >= lo && v <= hi; }

bool sound(const CommandLine& c)
{
    bool ok = c.frames >= 1 && c.frames <= kMaxShotFrames && c.select >= -1 && inside(c.explode, 0, 1) &&
              (c.explodeTo == -1 || inside(c.explodeTo, 0, 1)) && inside(c.spin, -kMaxSpinDegrees, kMaxSpinDegrees) &&
              inside(c.width, -kMaxWindowSide, kMaxWindowSide) && inside(c.height, -kMaxWindowSide, kMaxWindowSide);
    for (float v : c.camValues)
        ok = ok && inside(v, -kMaxCameraField, kMaxCameraField);
    for (const std::string& note : c.notes)
        ok = ok && note.find('\n') == std::string::npos;
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }
    const CommandLine c = parseCommandLine(args);
    if (!sound(c)) std::abort();
    JobConfig config;
    applySetOptions(config, c.sets);
    return 0;
}
