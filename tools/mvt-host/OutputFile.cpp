/*
 * Writes an in-memory buffer to a path, choosing how by what lstat finds there. A missing path or
 * a regular file gets a temporary file in the same folder that is written, synced and renamed over
 * the target; a folder is refused. Anything else, a symbolic link included since lstat does not
 * follow it, is opened and written in place without being created. Each helper returns nothing on
 * success, or a message naming the failing step with the system's error text.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
std::string systemError(const char* what, int error)
{
    return std::string(what) + " (" + std::strerror(error) + ")";
}

// 0, or the errno of the write that failed.
int writeAll(int fd, const char* data, size_t size)
{
    // write may take fewer bytes than asked, so it loops; EINTR is retried, and a write of 0 bytes
    // is reported as EIO.
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= size_t(n);
    }
    return 0;
}

std::optional<std::string> writeThrough(const std::string& path, const void* data, size_t size)
{
    // No O_CREAT: the path existed at the lstat, so if it is gone by now, open fails with ENOENT.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemError("cannot open", errno);
    const int writeError = writeAll(fd, static_cast<const char*>(data), size);
    // Close is always attempted; a write error is reported before a close error.
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (writeError != 0)
        return systemError("cannot write", writeError);
    if (closeError != 0)
        return systemError("cannot close", closeError);
    return std::nullopt;
}

std::optional<std::string> writeBeside(const std::string& path, const struct stat* existing, const void* data,
                                       size_t size)
{
    const auto slash = path.rfind('/');
    // The path is absolute, so "/tmp/out.wav" gives "/tmp/.out.wav.XXXXXX", in the same folder so
    // the rename stays on one file system.
    std::string temporary = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return systemError("cannot create a file beside it", errno);

    // What a plain creation would have given, or what the file had.
    mode_t mode = existing != nullptr ? existing->st_mode & 07777 : 0;
    if (existing == nullptr)
    {
        // The umask can only be read by setting it, so it is restored at once; mkstemp creates
        // mode 0600, so with umask 022 fchmod turns it into 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::optional<std::string> error;
    if (::fchmod(fd, mode) != 0)
        error = systemError("cannot set its mode", errno);
    if (! error.has_value())
        if (const int writeError = writeAll(fd, static_cast<const char*>(data), size))
            error = systemError("cannot write", writeError);
    // Synced before the rename, so the name never points at a file whose data is not on disk.
    if (! error.has_value() && ::fsync(fd) != 0)
        error = systemError("cannot flush", errno);
    if (::close(fd) != 0 && ! error.has_value())
        error = systemError("cannot close", errno);
    if (! error.has_value() && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = systemError("cannot rename into place", errno);
    // On any failure, the rename included, the temporary file is removed and the target keeps its
    // old contents.
    if (error.has_value())
        ::unlink(temporary.c_str());
    return error;
}
} // namespace

std::optional<std::string> writeOutputFile(const juce::File& file, const void* data, size_t size)
{
    const auto path = file.getFullPathName().toStdString();
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
    {
        if (errno != ENOENT)
            return systemError("cannot look at it", errno);
        return writeBeside(path, nullptr, data, size);
    }
    if (S_ISREG(status.st_mode))
        return writeBeside(path, &status, data, size);
    if (S_ISDIR(status.st_mode))
        return std::string("is a folder");
    return writeThrough(path, data, size);
}
