/*
 * Keeps one GUI initialiser and one PluginHost shared by every test in a suite derived from
 * HostTest: SetUpTestSuite creates both before the first test and TearDownTestSuite deletes them
 * after the last, host first. Tests then only call load.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "PluginHost.h"

// One JUCE message thread and one VST3 host for all host-level tests.
class HostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        initialiser = new juce::ScopedJuceInitialiser_GUI();
        host = new PluginHost();
    }
    static void TearDownTestSuite()
    {
        delete host;
        delete initialiser;
        host = nullptr;
        initialiser = nullptr;
    }

    std::unique_ptr<juce::AudioPluginInstance> load(double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto plugin = host->load(MVT_BUNDLE_PATH, rate, block, error);
        // A non-fatal EXPECT is used because gtest's ASSERT macros can only run in functions
        // returning void, so callers still check the result for null themselves.
        EXPECT_NE(plugin, nullptr) << error;
        return plugin;
    }

    static inline juce::ScopedJuceInitialiser_GUI* initialiser = nullptr;
    static inline PluginHost* host = nullptr;
};
