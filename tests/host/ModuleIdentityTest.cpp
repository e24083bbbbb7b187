/*
 * Reads the bundle's factory and class information straight from the module and compares each
 * field a host stores against fixed values. It also checks that the host's scanner describes
 * exactly one stereo effect with the same name, vendor, category and version.
 */
#include <cstring>

#include "HostFixture.h"
#include "ModuleFactory.h"

// What a host stores in its projects: these bytes must never change.
TEST(ModuleIdentity, FactoryAndClassInformation)
{
    FactoryInfo info;
    std::string error;
    ASSERT_TRUE(readFactoryInfo(MVT_BUNDLE_PATH, info, error)) << error;
    EXPECT_EQ(info.vendor, "Thessalind");
    EXPECT_EQ(info.url, "");
    EXPECT_EQ(info.email, "");
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(info.exportedEntryPoints, (std::vector<std::string> { "GetPluginFactory", "ModuleEntry", "ModuleExit" }));

    // Exactly two classes, the audio module first and the controller second, since the loop below
    // compares them by index.
    ASSERT_EQ(info.classes.size(), 2u);
    struct Expected
    {
        const char* category;
        const char* classIdHex;
    };
    const Expected expected[] = { { "Audio Module Class", "ABCDEF019182FAEB5468736C4D727674" },
                                  { "Component Controller Class", "ABCDEF011234ABCD5468736C4D727674" } };
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& c = info.classes[i];
        EXPECT_EQ(c.category, expected[i].category);
        // The class ID is compared as hex text through classIdHex.
        EXPECT_EQ(classIdHex(c.classId), expected[i].classIdHex);
        EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
        EXPECT_EQ(c.name, "Morvantine");
        EXPECT_EQ(c.classFlags, 0u);
        EXPECT_EQ(c.subCategories, "Fx");
        EXPECT_EQ(c.vendor, "Thessalind");
        EXPECT_EQ(c.version, "2.7.9");
        EXPECT_EQ(c.sdkVersion, "VST 3.7.2"); // the SDK this build links
        // The last eight bytes are the maker and plug-in codes as text.
        EXPECT_EQ(std::memcmp(c.classId + 8, "ThslMrvt", 8), 0);
    }
    // Linux keeps each 32-bit word most significant byte first.
    const unsigned char audioModuleStart[] = { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB };
    // Comparing the raw first eight bytes, not only the hex text, pins the byte order the ID has
    // in memory.
    EXPECT_EQ(std::memcmp(info.classes[0].classId, audioModuleStart, 8), 0);
}

TEST_F(HostTest, ScannerSeesOneEffect)
{
    const auto found = host->describe(MVT_BUNDLE_PATH);
    // The scanner must report exactly one description for the bundle.
    ASSERT_EQ(found.size(), 1);
    const auto& d = found.getReference(0);
    EXPECT_EQ(d.name, "Morvantine");
    EXPECT_EQ(d.manufacturerName, "Thessalind");
    EXPECT_EQ(d.category, "Fx");
    EXPECT_EQ(d.version, "2.7.9");
    EXPECT_FALSE(d.isInstrument);
    EXPECT_EQ(d.numInputChannels, 2);
    EXPECT_EQ(d.numOutputChannels, 2);
}
