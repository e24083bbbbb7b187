#include "PageScripts.h"

#include <locale>
#include <sstream>

#include "BuildIdentity.h"
#include "PageContract.h"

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

namespace
{
// For scripts that may arrive before the page has defined the function.
juce::String callIfDefined(const char* function, const juce::String& argument)
{
    const auto name = juce::String("window.") + function;
    return "if (typeof " + name + " === 'function') " + name + "(" + argument + ");";
}
} // namespace

juce::String setParam(const juce::String& path, float plainValue)
{
    return juce::String("window.") + PageContract::setParamFunction + "(" + jsonLiteral(path) + ", "
           + fixed(double(plainValue), 6) + ");";
}

juce::String setLevel(float level)
{
    return callIfDefined(PageContract::setLevelFunction, fixed(double(level), 4));
}

juce::String hideSplash()
{
    return callIfDefined(PageContract::setSplashFunction, "false");
}

juce::String setBuildInfo(const juce::String& buildText)
{
    return callIfDefined(PageContract::setBuildInfoFunction, jsonLiteral(buildText));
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
