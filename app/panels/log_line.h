// How the log panel reads a line.
#pragma once

#include <string_view>

namespace cvl {

// Lines of more than four bytes that begin with "Error" are errors (shown red).
inline bool isErrorLine(std::string_view line)
{
    return line.size() > 4 && line.substr(0, 5) == "Error";
}

} // namespace cvl
