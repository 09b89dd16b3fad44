// Where the user manual opens from: the copy beside the program, else the web site.
#pragma once

#include <string>

namespace cvl {

// `exeDir`/manual/<code>.html when that file exists, else
// `site` + "/manual/<code>.html"; the code is that of `language` (0..3, clamped).
std::string manualTarget(const std::string& exeDir, int language, const std::string& site);

} // namespace cvl
