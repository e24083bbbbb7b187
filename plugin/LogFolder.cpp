#include "LogFolder.h"

#include "BuildIdentity.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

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
} // namespace

juce::File getLogFolder()
{
    return userTemporaryFolder().getChildFile(juce::String("Thessalind_") + BuildIdentity::productId);
}

std::unique_ptr<juce::FileLogger> openLogFile(const juce::String& fileName, const juce::String& welcomeText)
{
    const auto folder = getLogFolder();
    // The fallback sits in the world-writable /tmp: it must be ours alone.
    if (environmentTemporaryFolder() == juce::File()
        && ! makePrivateDirectory(fallbackTemporaryFolder().getFullPathName()))
        return nullptr;
    if (! makePrivateDirectory(folder.getFullPathName()))
        return nullptr;

    const auto file = folder.getChildFile(fileName);
    if (! isSafeFileOrAbsent(file.getFullPathName()))
        return nullptr;

    return std::make_unique<juce::FileLogger>(file, welcomeText);
}
