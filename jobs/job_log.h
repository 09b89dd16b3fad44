// What the job steps share: the log sink and printf-style formatting.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace cvl {

// Appends one line to the job's log.
using LogSink = std::function<void(const std::string& line)>;

// printf-style into a string through a 512-byte buffer: longer results keep
// their first 511 bytes.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Seconds on the monotonic clock since `start`, for the timing lines.
double secondsSince(std::chrono::steady_clock::time_point start);

} // namespace cvl
