#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// Tells when a component starts or stops being on screen: its own visibility,
// any parent's, or its window's.
class ShowingWatcher : private juce::ComponentMovementWatcher
{
public:
    ShowingWatcher(juce::Component& watched, std::function<void(bool showing)> onChange)
        : juce::ComponentMovementWatcher(&watched), component(watched), changed(std::move(onChange))
    {
    }

    bool isShowing() const { return showing; }

private:
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override { check(); }
    void componentVisibilityChanged() override { check(); }

    void check()
    {
        const bool now = component.isShowing();
        if (now != showing)
        {
            showing = now;
            changed(now);
        }
    }

    juce::Component& component;
    std::function<void(bool)> changed;
    bool showing = false;
};
