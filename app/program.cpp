/*
 * Ignores its arguments, prints a message to standard error and returns 1.
 */
#include "app/program.h"

#include <cstdio>

namespace cvl {

int runProgram(const std::vector<std::string>&)
{
    std::fputs("not built yet\n", stderr);
    return 1;
}

} // namespace cvl
