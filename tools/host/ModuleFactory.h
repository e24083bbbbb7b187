#pragma once

#include <string>
#include <vector>

// What a VST3 module's factory says about itself, read straight from the
// module's entry points (no JUCE in between), so tests can check the exact
// bytes a host stores in its projects.
struct FactoryClassInfo
{
    unsigned char classId[16] {};
    int cardinality = 0;
    std::string category;
    std::string name;
    unsigned int classFlags = 0;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
};

struct FactoryInfo
{
    std::string vendor;
    std::string url;
    std::string email;
    int flags = 0;
    std::vector<FactoryClassInfo> classes;
    std::vector<std::string> exportedEntryPoints; // of GetPluginFactory, ModuleEntry, ModuleExit
};

// bundlePath is the .vst3 folder. Returns false and fills error on failure.
bool readFactoryInfo(const std::string& bundlePath, FactoryInfo& info, std::string& error);

std::string binaryPathInBundle(const std::string& bundlePath);
std::string classIdHex(const unsigned char (&classId)[16]);
