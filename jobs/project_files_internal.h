// Test seams of project_files.cpp: the filtered reader under both loaders.
#pragma once

#include "jobs/project_files.h"

namespace cvl {

// As loadProjectFile, applying only the lines whose key (as written in the
// file) passes `filter`; the others are skipped without a message.
std::vector<std::string> readConfigFile(JobConfig& config, const std::string& path,
                                        const std::function<bool(const std::string& key)>& filter);

} // namespace cvl
