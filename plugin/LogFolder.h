#pragma once

#include <memory>

#include <juce_core/juce_core.h>

// "Thessalind_Morvantine" under the user's own temporary folder: $TMPDIR when
// set, otherwise $XDG_RUNTIME_DIR, otherwise a private folder "/tmp/mvt-<uid>"
// of this user. Does not create the log folder itself.
juce::File getLogFolder();

// Opens one of the shared log files in the log folder with JUCE's file logger
// (trimmed to its last 128 KiB), creating the log folder and any missing
// folder above it private to this user. Returns null, and the caller simply
// logs nothing, when the folder cannot be made private to this user: a folder
// or file planted by someone else (a link, another owner, writable by others)
// would let them redirect our trimming and appending onto their target. Also
// null when the file-size limit (ulimit -f) leaves no room to open the file;
// later lines that would pass the limit are left out.
//
// A file that a page or a host can make grow fast is kept bounded while open
// as well: once it passes twice the 128 KiB kept at opening, it is trimmed the
// same way again.
enum class LogGrowth
{
    untilReopened,
    boundedWhileOpen
};
std::unique_ptr<juce::FileLogger> openLogFile(const juce::String& fileName, const juce::String& welcomeText,
                                              LogGrowth growth = LogGrowth::untilReopened);
