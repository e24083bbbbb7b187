#include "LogFolder.h"

#include "BuildIdentity.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
juce::String environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? juce::String::fromUTF8(value) : juce::String();
}

// True when path is a real directory (not a link) owned by this user that
// nobody else can write into.
bool isPrivateDirectory(const juce::String& path)
{
    struct stat info {};
    if (::lstat(path.toRawUTF8(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool makePrivateDirectory(const juce::String& path)
{
    if (::mkdir(path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateDirectory(path);
}

// A folder we may create our own folders in: it is ours or root's, and if
// others can write into it the sticky bit keeps them from renaming or
// replacing what we put there (as in /tmp). The link case is judged by who
// made the link, so a link planted in /tmp is refused.
bool isSafeParentDirectory(const juce::String& path)
{
    const auto trusted = [](uid_t owner) { return owner == ::geteuid() || owner == 0; };
    struct stat link {}, target {};
    if (::lstat(path.toRawUTF8(), &link) != 0 || ! trusted(link.st_uid) || ::stat(path.toRawUTF8(), &target) != 0)
        return false;
    return S_ISDIR(target.st_mode) && trusted(target.st_uid)
           && ((target.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (target.st_mode & S_ISVTX) != 0);
}

// Creates folder and whichever of its parents are missing, each private to
// this user; folders that already exist above them are left as they are.
// An existing temporary folder is the user's choice and is used as it is.
bool makePrivateDirectories(const juce::File& folder)
{
    std::vector<juce::File> missing;
    struct stat info {};
    auto existing = folder;
    while (::lstat(existing.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT
           && existing.getParentDirectory() != existing)
    {
        missing.push_back(existing);
        existing = existing.getParentDirectory();
    }
    if (missing.size() <= 1)
        return makePrivateDirectory(folder.getFullPathName());
    // Folders of ours above the log folder: only where nobody can swap them.
    if (! isSafeParentDirectory(existing.getFullPathName()))
        return false;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (! makePrivateDirectory(it->getFullPathName()))
            return false;
    return true;
}

// A file that exists must be a plain file of ours with a single link.
bool isSafeFileOrAbsent(const juce::String& path)
{
    struct stat info {};
    if (::lstat(path.toRawUTF8(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

juce::File environmentTemporaryFolder()
{
    for (const char* name : { "TMPDIR", "XDG_RUNTIME_DIR" })
    {
        const auto value = environment(name);
        if (value.startsWithChar('/'))
            return juce::File(value);
    }
    return {};
}

juce::File fallbackTemporaryFolder()
{
    return juce::File("/tmp").getChildFile("mvt-" + juce::String(int(::geteuid())));
}

juce::File userTemporaryFolder()
{
    const auto fromEnvironment = environmentTemporaryFolder();
    return fromEnvironment != juce::File() ? fromEnvironment : fallbackTemporaryFolder();
}

constexpr juce::int64 maxInitialLogBytes = 128 * 1024;

// The process's file-size limit (ulimit -f). A write that goes past it
// raises SIGXFSZ, whose default action ends the whole host, so the log
// checks before it writes rather than after.
juce::int64 fileSizeLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur > rlim_t(std::numeric_limits<juce::int64>::max()))
        return std::numeric_limits<juce::int64>::max();
    return juce::int64(limit.rlim_cur);
}

// JUCE's file logger that leaves out a line the file-size limit has no room
// for and, when asked, trims the file again each time it has doubled.
class LimitedFileLogger : public juce::FileLogger
{
public:
    LimitedFileLogger(const juce::File& file, const juce::String& welcomeText, LogGrowth growthToUse)
        : juce::FileLogger(file, welcomeText, maxInitialLogBytes), growth(growthToUse)
    {
    }

    void logMessage(const juce::String& message) override
    {
        const auto lineBytes = juce::int64(message.getNumBytesAsUTF8() + std::strlen(juce::NewLine::getDefault()));
        // The check and the write go together, or two lines could both pass it.
        const juce::ScopedLock lock(sizeCheckLock);
        const auto size = getLogFile().getSize();
        if (size + lineBytes > fileSizeLimit())
            return;
        juce::FileLogger::logMessage(message);
        // Trimming only once the file has doubled keeps its cost (one copy
        // of the kept tail) to one per 128 KiB written.
        if (growth == LogGrowth::boundedWhileOpen && size + lineBytes > 2 * maxInitialLogBytes)
            trimFileSize(getLogFile(), maxInitialLogBytes);
    }

private:
    const LogGrowth growth;
    juce::CriticalSection sizeCheckLock;
};
} // namespace

juce::File getLogFolder()
{
    return userTemporaryFolder().getChildFile(juce::String("Thessalind_") + BuildIdentity::productId);
}

std::unique_ptr<juce::FileLogger> openLogFile(const juce::String& fileName, const juce::String& welcomeText,
                                              LogGrowth growth)
{
    const auto folder = getLogFolder();
    // The fallback sits in the world-writable /tmp: it must be ours alone.
    if (environmentTemporaryFolder() == juce::File()
        && ! makePrivateDirectory(fallbackTemporaryFolder().getFullPathName()))
        return nullptr;
    if (! makePrivateDirectories(folder))
        return nullptr;

    const auto file = folder.getChildFile(fileName);
    if (! isSafeFileOrAbsent(file.getFullPathName()))
        return nullptr;

    // Opening trims the file to its tail and appends the welcome block: both
    // must fit under the file-size limit, or the host dies of SIGXFSZ.
    constexpr juce::int64 welcomeOverhead = 256; // blank line, asterisks, date
    const auto kept = juce::jmin(file.getSize(), maxInitialLogBytes);
    if (kept + juce::int64(welcomeText.getNumBytesAsUTF8()) + welcomeOverhead > fileSizeLimit())
        return nullptr;
    return std::make_unique<LimitedFileLogger>(file, welcomeText, growth);
}
