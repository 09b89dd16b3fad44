// The generate step: structure and pieces for the board held in the result.
#pragma once

#include "geometry/records.h"
#include "jobs/job_log.h"

namespace cvl {

// Needs result.board; replaces result.structure, result.split and
// result.generatedWith. Throws when no usable region is left.
void generateStep(const JobConfig& config, JobResult& result, const LogSink& log);

} // namespace cvl
