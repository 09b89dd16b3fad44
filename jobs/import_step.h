// The import step: the board file of the job becomes the result's board.
#pragma once

#include "geometry/records.h"
#include "jobs/job_log.h"

namespace cvl {

// Replaces result.board only after a successful load; failures pass through.
void loadBoardStep(const JobConfig& config, JobResult& result, const LogSink& log);

} // namespace cvl
