/*
 * Tries the value on a copy; an empty error from setConfigValue means accepted, and the real
 * configuration is left unchanged.
 */
#include "app/key_check.h"

#include "jobs/config_keys.h"

namespace cvl {

bool configAccepts(const JobConfig& config, const std::string& key, const std::string& value)
{
    JobConfig scratch = config;
    return setConfigValue(scratch, key, value).empty();
}

} // namespace cvl
