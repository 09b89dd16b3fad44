// Reading a whole file from outside: only regular files (a device or a pipe
// would never end or never answer), and never more than the reader's limit.
#pragma once

#include <cstddef>
#include <string>

namespace cvl {

enum class FileRead { Ok, CannotOpen, NotRegular, TooLarge };

// `out` holds the whole file on Ok and is left empty otherwise.
FileRead readRegularFile(const std::string& path, size_t limit, std::string& out);

} // namespace cvl
