/*
 * Reads a VST3 bundle's factory by loading its Linux binary with dlopen and calling its raw entry
 * points, with no plug-in host in between. binaryPathInBundle derives the .so path from the bundle
 * folder's name. readFactoryInfo notes which entry points exist, calls ModuleEntry if present, and
 * copies the factory's details for each class, with the extended fields when IPluginFactory2 is
 * offered. It then calls ModuleExit and unloads the binary. classIdHex renders a class id as text.
 */
#include "ModuleFactory.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include <pluginterfaces/base/ipluginbase.h>

namespace
{
using GetFactoryFunction = Steinberg::IPluginFactory* (*)();
using ModuleEntryFunction = bool (*)(void*);
using ModuleExitFunction = bool (*)();

// Drops trailing slashes, keeps the last path part and cuts it at its last ".vst3". For example,
// "/p/MVT.vst3/" gives "MVT".
std::string bundleName(const std::string& bundlePath)
{
    std::string path = bundlePath;
    while (! path.empty() && path.back() == '/')
        path.pop_back();
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind(".vst3");
    return dot == std::string::npos ? name : name.substr(0, dot);
}
} // namespace

std::string binaryPathInBundle(const std::string& bundlePath)
{
    // For example, "/p/MVT.vst3" gives "/p/MVT.vst3/Contents/x86_64-linux/MVT.so"; only the x86_64
    // Linux folder is looked at.
    return bundlePath + "/Contents/x86_64-linux/" + bundleName(bundlePath) + ".so";
}

// Gives 32 uppercase hex digits, two per byte, in array order.
std::string classIdHex(const unsigned char (&classId)[16])
{
    std::string text;
    char byte[3];
    for (unsigned char b : classId)
    {
        std::snprintf(byte, sizeof byte, "%02X", b);
        text += byte;
    }
    return text;
}

bool readFactoryInfo(const std::string& bundlePath, FactoryInfo& info, std::string& error)
{
    const auto binary = binaryPathInBundle(bundlePath);
    // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here rather than
    // later. RTLD_LOCAL keeps the module's symbols out of the global namespace.
    void* handle = ::dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = ::dlerror();
        error = "cannot load " + binary + ": " + (reason != nullptr ? reason : "unknown error");
        return false;
    }

    for (const char* symbol : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        if (::dlsym(handle, symbol) != nullptr)
            info.exportedEntryPoints.emplace_back(symbol);

    auto entry = reinterpret_cast<ModuleEntryFunction>(::dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ModuleExitFunction>(::dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryFunction>(::dlsym(handle, "GetPluginFactory"));
    // When ModuleEntry exists but returns false, the binary is closed without ModuleExit being
    // called.
    if (getFactory == nullptr || (entry != nullptr && ! entry(handle)))
    {
        error = "module has no usable GetPluginFactory";
        ::dlclose(handle);
        return false;
    }

    bool ok = false;
    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo factoryInfo;
        factory->getFactoryInfo(&factoryInfo);
        info.vendor = factoryInfo.vendor;
        info.url = factoryInfo.url;
        info.email = factoryInfo.email;
        info.flags = factoryInfo.flags;

        Steinberg::IPluginFactory2* factory2 = nullptr;
        // If the interface is not offered, factory2 stays null and the extended class fields are
        // skipped. Otherwise its reference is released after the class loop.
        factory->queryInterface(Steinberg::IPluginFactory2_iid, reinterpret_cast<void**>(&factory2));

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            FactoryClassInfo classInfo;
            Steinberg::PClassInfo basic;
            factory->getClassInfo(i, &basic);
            std::memcpy(classInfo.classId, basic.cid, 16);
            classInfo.cardinality = basic.cardinality;
            classInfo.category = basic.category;
            classInfo.name = basic.name;

            Steinberg::PClassInfo2 extended;
            // If getClassInfo2 fails, the class keeps the default values of its extended fields.
            if (factory2 != nullptr && factory2->getClassInfo2(i, &extended) == Steinberg::kResultOk)
            {
                classInfo.classFlags = extended.classFlags;
                classInfo.subCategories = extended.subCategories;
                classInfo.vendor = extended.vendor;
                classInfo.version = extended.version;
                classInfo.sdkVersion = extended.sdkVersion;
            }
            info.classes.push_back(classInfo);
        }
        if (factory2 != nullptr)
            factory2->release();
        factory->release();
        ok = true;
    }
    else
    {
        error = "GetPluginFactory returned null";
    }

    // ModuleExit runs only after every factory reference is released and before dlclose, including
    // when the factory was null.
    if (exit != nullptr)
        exit();
    ::dlclose(handle);
    return ok;
}
