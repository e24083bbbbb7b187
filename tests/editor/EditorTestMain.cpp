#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

void installXErrorHandler();

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Windows on a bare X server draw harmless errors that Xlib's default
    // handler would end the run for.
    installXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
