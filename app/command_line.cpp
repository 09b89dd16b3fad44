#include "app/command_line.h"

namespace cvl {

CommandLine parseCommandLine(const std::vector<std::string>&) { return {}; }

} // namespace cvl
