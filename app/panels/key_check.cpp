/*
 * Tests a value by applying it through setConfigValue to a scratch copy of the configuration,
 * leaving the caller's configuration untouched.
 */
#include "app/panels/key_check.h"

namespace cvl {

std::string configRefusal(const JobConfig& config, const std::string& key, const std::string& value,
                          BedCheck check)
{
    JobConfig scratch = config;
    return setConfigValue(scratch, key, value, check);
}

bool configAccepts(const JobConfig& config, const std::string& key, const std::string& value, BedCheck check)
{
    return configRefusal(config, key, value, check).empty();
}

} // namespace cvl
