/*
 * Replaces files whole through a hidden temporary in the target's folder. stage checks the target,
 * creates the temporary exclusively, writes every byte, syncs and closes it; commit then renames
 * it over the target and syncs the folder. The throwing entry points and tryReplaceFile share
 * these two steps and differ only in how an errno reaches the caller, always worded by
 * fileErrorText. A test seam makes writeAll fail after a set byte count, published through an
 * atomic pointer so that ordinary writes pay a single load.
 */
#include "geometry/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "geometry/atomic_file_internal.h"

namespace cvl {

namespace {

// A device, a pipe or a socket at the target: renaming over it would
// replace the node itself.
constexpr int kNotRegular = -1;

// The test seam's failure: bytes still to write before every write fails.
struct WriteFault {
    std::atomic<long long> left{0};
    std::atomic<int> error{0};
};
WriteFault writeFault;
// Points at writeFault while a failure is asked for: the one thing an
// ordinary write reads of the seam.
std::atomic<WriteFault*> activeFault{nullptr};

std::string failure(const std::filesystem::path& target, int error)
{
    return writeFailureText(target, fileErrorText(error));
}

// Short writes are retried; the first real failure gives its errno.
int writeAll(int fd, std::string_view data)
{
    // Loaded once per call, so setting or clearing the seam takes effect from the next file. The
    // acquire pairs with the release in failWritesAfter, so the count and error stored before it
    // are seen.
    WriteFault* fault = activeFault.load(std::memory_order_acquire);
    while (!data.empty()) {
        size_t chunk = data.size();
        if (fault) {
            const long long left = fault->left.load();
            if (left == 0)
                return fault->error.load();
            // Capped so the failure lands on the exact byte: with 10 bytes left and 25 to write,
            // one 10-byte write brings left to zero and the next pass returns the set error.
            chunk = std::min<size_t>(chunk, size_t(left));
        }
        ssize_t n = ::write(fd, data.data(), chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // A write of zero bytes makes no progress, so it is reported as EIO instead of looping.
        if (n == 0)
            return EIO;
        if (fault)
            fault->left -= n;
        data.remove_prefix(size_t(n));
    }
    return 0;
}

void syncFolder(const std::filesystem::path& folder)
{
    // An empty parent means the target is a bare name in the working folder. A folder that cannot
    // be opened is not synced, and commit still returns success.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Room for the suffix within the 255 bytes a file name may have.
constexpr size_t kTemporaryNameBytes = 200;

// Hidden, and unique among running copies of the program.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& tmp)
{
    const std::filesystem::path folder = target.parent_path();
    // Up to 100 names are tried. Only EEXIST moves on to the next attempt; any other open error is
    // returned at once with errno set.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".";
        // The name is truncated by bytes: 200, plus the leading dot, the pid, the attempt and
        // ".tmp", stays under 255.
        name += target.filename().string().substr(0, kTemporaryNameBytes);
        name += '.';
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(attempt);
        name += ".tmp";
        tmp = folder / name;
        // O_EXCL makes creation fail rather than reuse a file that another process made under the
        // same name.
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

int stage(const std::filesystem::path& target, std::string_view bytes, StagedFile& out)
{
    std::error_code ec;
    // With an error code, status does not throw. A missing target reads as not existing, so
    // staging goes on.
    const std::filesystem::file_status st = std::filesystem::status(target, ec);
    if (std::filesystem::is_directory(st))
        return EISDIR;
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
        return kNotRegular;
    std::filesystem::path tmp;
    int fd = createTemporary(target, tmp);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, bytes);
    // The data is synced before close and rename, so it is on disk before any name points at it. A
    // close failure counts only when nothing failed earlier.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    // Any failure removes the temporary, so a failed stage leaves nothing behind in the folder.
    if (error) {
        ::unlink(tmp.c_str());
        return error;
    }
    out = {tmp, target};
    return 0;
}

int commit(const StagedFile& file)
{
    if (std::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        // Saved before discardFile, whose unlink may change errno.
        int error = errno;
        discardFile(file);
        return error;
    }
    // The folder sync makes the rename itself durable.
    syncFolder(file.target.parent_path());
    return 0;
}

} // namespace

namespace internal {

void failWritesAfter(long long bytes, int error)
{
    // Clearing only unpublishes the pointer; writeFault keeps its last values.
    if (bytes < 0) {
        activeFault.store(nullptr, std::memory_order_release);
        return;
    }
    // Both values are stored before the pointer is published with release, so a writer that sees
    // the pointer also sees the new count and error.
    writeFault.error = error;
    writeFault.left = bytes;
    activeFault.store(&writeFault, std::memory_order_release);
}

} // namespace internal

std::string fileErrorText(int error)
{
    switch (error) {
    // kNotRegular is -1, outside the errno values, so it cannot collide with a real cause.
    case kNotRegular:
        return "no es un archivo normal";
    case ENOSPC:
    case EDQUOT:
        return "disco lleno";
    case EACCES:
    case EPERM:
        return "sin permiso";
    case EROFS:
        return "disco de solo lectura";
    case ENOENT:
        return "la carpeta no existe";
    case ENOTDIR:
        return "una parte de la ruta no es una carpeta";
    case EISDIR:
        return "es una carpeta";
    case EEXIST:
        return "ya hay un archivo con ese nombre";
    case ENAMETOOLONG:
        return "nombre demasiado largo";
    case EIO:
        return "error de lectura o escritura del disco";
    default:
        // Unlisted values keep their number in the text.
        return "error del sistema " + std::to_string(error);
    }
}

StagedFile stageFile(const std::filesystem::path& target, std::string_view bytes)
{
    StagedFile file;
    if (int error = stage(target, bytes, file))
        throw std::runtime_error(failure(target, error));
    return file;
}

void commitFile(const StagedFile& file)
{
    if (int error = commit(file))
        throw std::runtime_error(failure(file.target, error));
}

void discardFile(const StagedFile& file) noexcept
{
    ::unlink(file.temporary.c_str());
}

void replaceFile(const std::filesystem::path& target, std::string_view bytes)
{
    commitFile(stageFile(target, bytes));
}

std::string tryReplaceFile(const std::filesystem::path& target, std::string_view bytes)
{
    StagedFile file;
    // Same steps as replaceFile, without exceptions: a failed stage skips the commit, and either
    // failure becomes the message for the target.
    int error = stage(target, bytes, file);
    if (!error)
        error = commit(file);
    return error ? failure(target, error) : std::string();
}

std::string writeFailureText(const std::filesystem::path& target, const std::string& cause)
{
    return "No se puede escribir: " + target.string() + " (" + cause + ")";
}

} // namespace cvl
