// The export step: one STL per piece, the whole structure, the imported
// design board, the plan drawing and the report, into one folder.
#pragma once

#include <string>

#include "geometry/records.h"
#include "jobs/job_log.h"

namespace cvl {

// Throws "No se puede escribir: " + path at the first file that cannot be
// written completely; the final "Archivos en" line only follows a full export.
void exportStep(const JobConfig& config, const JobResult& result, const std::string& folder,
                const LogSink& log);

// The report informe.txt; `config` is the configuration that made the pieces.
std::string reportText(const JobConfig& config, const JobResult& result);

} // namespace cvl
