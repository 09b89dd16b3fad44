// Reading a whole file from outside: only regular files (a device or a pipe
// would never end or never answer), and never more than the reader's limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cvl {

enum class FileRead { Ok, CannotOpen, NotRegular, TooLarge };

// `out` holds the whole file on Ok and is left empty otherwise.
FileRead readRegularFile(const std::string& path, size_t limit, std::string& out);

// The same file opened for a reader that parses as it reads, so that no
// copy of a large file is held: `size` is the size when opened.
struct RegularFile {
    int fd = -1;
    uint64_t size = 0;
    RegularFile() = default;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();
};
FileRead openRegularFile(const std::string& path, size_t limit, RegularFile& file);
// Reads the next bytes into `buffer` until `size` are read or the file ends;
// `got` says how many. False on a read error.
bool readFully(RegularFile& file, char* buffer, size_t size, size_t& got);

} // namespace cvl
