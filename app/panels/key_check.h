// Whether the configuration keys would take a value that a panel edits
// directly in the record: one rule for every route into a configuration.
#pragma once

#include <string>

#include "geometry/records.h"
#include "jobs/config_keys.h"

namespace cvl {

// What setConfigValue(copy of config, key, value, check) answers: empty when
// it takes the value, else why not.
std::string configRefusal(const JobConfig& config, const std::string& key, const std::string& value,
                          BedCheck check = BedCheck::Now);

// True when setConfigValue(copy of config, key, value, check) takes the value.
bool configAccepts(const JobConfig& config, const std::string& key, const std::string& value,
                   BedCheck check = BedCheck::Now);

} // namespace cvl
