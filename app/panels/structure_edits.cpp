/*
 * Helpers for the structure panel. They restore the defaults while keeping the printer, read and
 * write the single side-stringer offset in extra_stringers, and draw seeds from a fixed
 * pseudo-random sequence.
 */
#include "app/panels/structure_edits.h"

#include <random>

namespace cvl {

namespace {
constexpr int kSeedRange = 9999;
}

void restoreStructureDefaults(JobConfig& config)
{
    // The printer is copied before the reset because SplitParams{} would replace it.
    const PrinterPreset printer = config.split.printer;
    config.params = StructureParams{};
    config.split = SplitParams{};
    config.split.printer = printer;
}

double sideStringerValue(const StructureParams& params)
{
    return params.extra_stringers.empty() ? 0.0 : params.extra_stringers.front();
}

void setSideStringer(StructureParams& params, double offset)
{
    params.extra_stringers.clear();
    if (offset > 0) params.extra_stringers.push_back(offset);
}

int nextSeed()
{
    // Never seeded on purpose: the same seeds in every run.
    static std::minstd_rand generator;
    // Taking the value modulo 9999 gives 0 to 9998.
    return int(generator() % kSeedRange);
}

} // namespace cvl
