#include "geometry/file_read.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvl {

namespace {

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

FileRead readRegularFile(const std::string& path, size_t limit, std::string& out)
{
    out.clear();
    // Non-blocking, so that opening a named pipe does not wait for a writer.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return FileRead::CannotOpen;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return FileRead::CannotOpen;
    if (!S_ISREG(st.st_mode))
        return FileRead::NotRegular;
    if (uint64_t(st.st_size) > limit)
        return FileRead::TooLarge;
    // One read into the final buffer; a file that grows meanwhile is cut at
    // its size when opened, one that shrinks ends early.
    out.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(file.fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.clear();
            return FileRead::CannotOpen;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    out.resize(done);
    return FileRead::Ok;
}

} // namespace cvl
