#include <cstdlib>

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Keep the host log of the tests out of the user's own folder.
    const auto temp = juce::File::createTempFile("mvt-plugin-tests");
    temp.createDirectory();
    ::setenv("TMPDIR", temp.getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    temp.deleteRecursively();
    return result;
}
