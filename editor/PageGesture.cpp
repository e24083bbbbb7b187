#include "PageGesture.h"

#include <utility>

PageGesture::~PageGesture()
{
    end();
}

void PageGesture::begin(juce::RangedAudioParameter& parameter)
{
    stopTimer();
    if (open == &parameter)
        return;
    end();
    open = &parameter;
    parameter.beginChangeGesture();
}

void PageGesture::endWhenQuiet()
{
    if (open != nullptr)
        startTimer(quietMs);
}

void PageGesture::end()
{
    stopTimer();
    // Forgotten first: a host that throws from its end notification must not
    // get a second end.
    if (auto* closing = std::exchange(open, nullptr))
        closing->endChangeGesture();
}

void PageGesture::timerCallback()
{
    end();
}
