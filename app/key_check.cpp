#include "app/key_check.h"

#include <charconv>

#include "jobs/config_keys.h"

namespace cvl {

std::string exactNumberText(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool configAccepts(const JobConfig& config, const std::string& key, const std::string& value)
{
    JobConfig scratch = config;
    return setConfigValue(scratch, key, value).empty();
}

} // namespace cvl
