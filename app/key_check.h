// Whether the configuration keys would take a value that a panel edits
// directly in the record: one rule for every route into a configuration.
#pragma once

#include <string>

#include "geometry/records.h"

namespace cvl {

// True when setConfigValue(copy of config, key, value) takes the value.
bool configAccepts(const JobConfig& config, const std::string& key, const std::string& value);

} // namespace cvl
