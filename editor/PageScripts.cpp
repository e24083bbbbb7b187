#include "PageScripts.h"

#include <locale>
#include <sstream>

#include "BuildIdentity.h"

namespace PageScripts
{
juce::String fixed(double value, int decimals)
{
    // juce::String(double, places) writes into a 48-character buffer and
    // silently cuts longer numbers, and follows the global C++ locale; a
    // value from the page may be huge and a host may set a locale with ','.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    out.precision(decimals);
    out << value;
    return juce::String(out.str());
}

juce::String jsonLiteral(const juce::String& text)
{
    return juce::JSON::toString(juce::var(text));
}

juce::String setParam(const juce::String& path, float plainValue)
{
    return "window.setParam(" + jsonLiteral(path) + ", " + fixed(double(plainValue), 6) + ");";
}

juce::String setLevel(float level)
{
    return "if (typeof window.setLevel === 'function') window.setLevel(" + fixed(double(level), 4) + ");";
}

juce::String hideSplash()
{
    return "if (typeof window.setSplash === 'function') window.setSplash(false);";
}

juce::String setBuildInfo(const juce::String& buildText)
{
    return "if (typeof window.setBuildInfo === 'function') window.setBuildInfo(" + jsonLiteral(buildText) + ");";
}

juce::String probeControls()
{
    return "(function(){var e=document.querySelectorAll('[data-param]'),s=new Set();"
           "e.forEach(function(x){s.add(x.getAttribute('data-param'));});"
           "return s.size+' unique / '+e.length+' elements';})()";
}

juce::String buildText()
{
    const juce::String separator = juce::String::fromUTF8(" \xc2\xb7 ");
    return juce::String("v") + BuildIdentity::version + separator + "DSP " + BuildIdentity::dspId + separator
           + "build " + BuildIdentity::buildStamp;
}
} // namespace PageScripts
