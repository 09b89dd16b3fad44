/*
 * Reads the three diagnostic switches from the environment on every call, caching nothing between
 * calls.
 */
#include "geometry/debug_output.h"

#include <cstdlib>

namespace cvl {

bool debugOutput()
{
    return std::getenv("CVL_DBG") != nullptr;
}

const char* debugRingsPath()
{
    return std::getenv("CVL_DBG_RINGS");
}

const char* debugRailPath()
{
    return std::getenv("CVL_DBG_RAIL");
}

} // namespace cvl
