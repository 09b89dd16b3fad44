#include "geometry/file_read.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvl {

RegularFile::~RegularFile()
{
    if (fd >= 0)
        ::close(fd);
}

FileRead openRegularFile(const std::string& path, size_t limit, RegularFile& file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
    file.size = 0;
    // Non-blocking, so that opening a named pipe does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FileRead::CannotOpen;
    file.fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return FileRead::CannotOpen;
    if (!S_ISREG(st.st_mode))
        return FileRead::NotRegular;
    if (uint64_t(st.st_size) > limit)
        return FileRead::TooLarge;
    file.size = uint64_t(st.st_size);
    return FileRead::Ok;
}

bool readFully(RegularFile& file, char* buffer, size_t size, size_t& got)
{
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(file.fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return true;
}

FileRead readRegularFile(const std::string& path, size_t limit, std::string& out)
{
    out.clear();
    RegularFile file;
    const FileRead opened = openRegularFile(path, limit, file);
    if (opened != FileRead::Ok)
        return opened;
    // One read into the final buffer; a file that grows meanwhile is cut at
    // its size when opened, one that shrinks ends early.
    out.resize(size_t(file.size));
    size_t done = 0;
    if (!readFully(file, out.data(), out.size(), done)) {
        out.clear();
        return FileRead::CannotOpen;
    }
    out.resize(done);
    return FileRead::Ok;
}

} // namespace cvl
