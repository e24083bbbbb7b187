#pragma once

#include <juce_core/juce_core.h>

// Where the web engine keeps this build's browser data: the user's own
// application-data folder ($XDG_DATA_HOME, else ~/.local/share), then
// Thessalind/Morvantine/WebView2/<version>-<build stamp>. Not created here.
juce::File getWebViewDataFolder();
