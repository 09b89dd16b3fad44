// Developer diagnostics, off unless asked for through the environment:
//   CVL_DBG (any value)   notes on standard error where a step falls back or a
//                         mesh comes out open, and the design reader's timings;
//   CVL_DBG_RINGS=FILE    the rail band's offset rings, as text;
//   CVL_DBG_RAIL=FILE     a design file's rail band, as STL.
// Read at every call, so that a test can switch them on and off.
#pragma once

namespace cvl {

// True when CVL_DBG is set.
bool debugOutput();

// The files named by CVL_DBG_RINGS and CVL_DBG_RAIL; nullptr when unset.
const char* debugRingsPath();
const char* debugRailPath();

} // namespace cvl
