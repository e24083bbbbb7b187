/*
 * Checks what a host sees of the loaded bundle: 31 parameters with Bypass last and all but BPM
 * automatable, and the Volume default. It also checks the latency before preparing and at three
 * rates, and that one second of demo signal renders finite, identical in both channels, with a
 * peak between 0.01 and 4.
 */
#include <cmath>

#include "HostFixture.h"
#include "Vst3Query.h"

TEST_F(HostTest, ThirtyParametersAndBypass)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    const auto& params = plugin->getParameters();
    // Index 30 is the host's Bypass, so the module's own parameters are indices 0 to 29.
    ASSERT_EQ(params.size(), 31);
    EXPECT_EQ(params[0]->getName(100), "/Morvantine/Amiga_Clock");
    EXPECT_EQ(params[29]->getName(100), "/Morvantine/Wow_Flutter");
    EXPECT_EQ(params[30]->getName(100), "Bypass");
    for (auto* p : params)
        EXPECT_EQ(p->isAutomatable(), p->getName(100) != "/Morvantine/BPM") << p->getName(100);
    auto* volume = findParameter(*plugin, "/Morvantine/Volume");
    EXPECT_EQ(volume->getText(volume->getDefaultValue(), 8).getFloatValue(), 0.85f);
}

TEST_F(HostTest, LatencyBeforeAndAfterPreparation)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    // Read through the VST3 interface before any prepareToPlay, so this is the latency reported
    // unprepared.
    EXPECT_EQ(queryVst3LatencySamples(*plugin), 1551);
    struct Case
    {
        double rate;
        int latency;
    };
    for (const auto c : { Case { 44100.0, 1429 }, Case { 96000.0, 3051 }, Case { 192000.0, 6051 } })
    {
        plugin->prepareToPlay(c.rate, 512);
        // The message thread is pumped between preparing and reading, and each rate is released
        // before the next is prepared.
        PluginHost::pump();
        EXPECT_EQ(plugin->getLatencySamples(), c.latency) << c.rate;
        plugin->releaseResources();
    }
}

TEST_F(HostTest, RendersAudio)
{
    auto plugin = load(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 256);
    const auto input = makeDemoSignal(48000.0, 1.0);
    const auto output = renderThrough(*plugin, input, 256);
    plugin->releaseResources();

    float peak = 0.0f;
    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        const float l = output.getSample(0, i);
        ASSERT_TRUE(std::isfinite(l)) << i;
        // Left and right must match sample for sample exactly, not within a tolerance.
        ASSERT_EQ(l, output.getSample(1, i)) << i;
        peak = std::max(peak, std::fabs(l));
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_LE(peak, 4.0f);
}
