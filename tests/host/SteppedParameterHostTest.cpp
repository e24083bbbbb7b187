// Parameters with steps (switches, menus, whole numbers) through the real
// host: a host that sets one between its steps reads back the step the
// processor takes, and that is what a save and a restore bring back.
#include <cmath>

#include "StateHostFixture.h"

namespace
{
struct SteppedControl
{
    juce::String path;
    float min, max, step;
};

// Every control the core declares with steps, from its own records.
std::vector<SteppedControl> steppedControls()
{
    const auto json = juce::JSON::parse(juce::File(MVT_CONTROLS_JSON));
    std::vector<SteppedControl> stepped;
    if (auto* controls = json["controls"].getArray())
        for (const auto& c : *controls)
            if (float(c["step"]) >= 1.0f)
                stepped.push_back({ c["path"].toString(), float(c["min"]), float(c["max"]), float(c["step"]) });
    return stepped;
}

// The normalised value of the step nearest a requested normalised value.
float nearestStep(const SteppedControl& c, float normalised)
{
    const float plain = c.min + normalised * (c.max - c.min);
    const float step = c.min + c.step * std::round((plain - c.min) / c.step);
    return (step - c.min) / (c.max - c.min);
}

TEST_F(SavedStateHostTest, SteppedParametersReadBackTheStepTheyTake)
{
    const auto stepped = steppedControls();
    ASSERT_GE(stepped.size(), 10u) << "no stepped controls found in " << MVT_CONTROLS_JSON;

    auto source = loadPrepared();
    ASSERT_NE(source, nullptr);
    // Between steps, off the middle so the nearest step is plain to see.
    const float requests[] = { 0.434761f, 0.876346f, 0.111124f };
    std::map<juce::String, float> expected;
    for (size_t i = 0; i < stepped.size(); ++i)
    {
        const auto& c = stepped[i];
        auto* parameter = findParameter(*source, c.path);
        ASSERT_NE(parameter, nullptr) << c.path;
        const float request = requests[i % std::size(requests)];
        parameter->setValueNotifyingHost(request);
        expected[c.path] = nearestStep(c, request);
        ASSERT_NE(expected[c.path], request) << c.path << " lands on a step";
        EXPECT_FLOAT_EQ(parameter->getValue(), expected[c.path]) << c.path << " as soon as it is set";
    }
    settle(*source);
    for (const auto& c : stepped)
        EXPECT_FLOAT_EQ(findParameter(*source, c.path)->getValue(), expected[c.path]) << c.path << " after a block";

    juce::MemoryBlock hostState;
    source->getStateInformation(hostState);
    for (const auto& c : stepped)
        EXPECT_FLOAT_EQ(findParameter(*source, c.path)->getValue(), expected[c.path]) << c.path << " after saving";

    auto fresh = loadPrepared();
    ASSERT_NE(fresh, nullptr);
    fresh->setStateInformation(hostState.getData(), int(hostState.getSize()));
    PluginHost::pump();
    for (const auto& c : stepped)
        EXPECT_FLOAT_EQ(findParameter(*fresh, c.path)->getValue(), expected[c.path]) << c.path << " restored";
}
} // namespace
