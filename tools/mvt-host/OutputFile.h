#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

// Writes a command's whole output (already in memory) to the path it was
// given, every write, flush and close checked; on failure, what went wrong.
// A regular file, or a new one, is written beside its place and renamed over
// it, so a failure leaves what was there. Anything else (a device, a FIFO, a
// link) is written through as it is: never unlinked, never replaced.
std::optional<std::string> writeOutputFile(const juce::File& file, const void* data, size_t size);
