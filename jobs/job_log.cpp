/*
 * Formats printf-style text into strings and measures elapsed monotonic time for the job steps'
 * log lines.
 */
#include "jobs/job_log.h"

#include <cstdarg>
#include <cstdio>

namespace cvl {

std::string formatText(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative count marks an encoding error, and the line then comes out empty.
    if (n < 0)
        return {};
    return buffer;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    return ns.count() / 1e9;
}

} // namespace cvl
