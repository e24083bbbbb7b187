#include "HostFixture.h"

#include "ModuleFactory.h"

TEST(ModuleIdentity, FactoryAndClasses)
{
    FactoryInfo info;
    std::string error;
    ASSERT_TRUE(readFactoryInfo(MVT_BUNDLE_PATH, info, error)) << error;
    EXPECT_EQ(info.vendor, "Thessalind");
    ASSERT_EQ(info.classes.size(), 2u);
}
