// The program's built-in version, shown in the title and credits and compared
// with the version document.
#pragma once

namespace cvl {

inline constexpr const char* kProgramVersion = "1.0.0";

} // namespace cvl
