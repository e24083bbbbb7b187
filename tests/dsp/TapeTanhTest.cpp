#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "stages/tape/JilesAtherton.h"
#include "stages/tape/Tanh.h"

namespace
{
std::uint32_t bitsOf(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

float floatOf(std::uint32_t b)
{
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
} // namespace

// The hysteresis turns a last-bit change of tanh into an audible one, so the
// table form, in either arithmetic, must give the library form's float for
// every input: checked over every float either side of zero where the table
// is used.
TEST(TapeTanh, TableFormGivesTheLibraryFormsFloatForEveryInput)
{
    using TanhTaylor::Arithmetic;
    const std::uint32_t first = bitsOf(1e-5f);
    const std::uint32_t last = bitsOf(10.0f);
    const unsigned workers = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::atomic<long> mismatches { 0 };
    std::atomic<std::uint32_t> firstMismatch { 0 };
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            long found = 0;
            for (std::uint32_t b = first + w; b <= last; b += workers)
                for (const std::uint32_t sign : { 0u, 0x80000000u })
                {
                    const float x = floatOf(b | sign);
                    const std::uint32_t library = bitsOf(libraryTanh(x));
                    if (bitsOf(tapeTanh(x)) != library
                        || bitsOf(tapeTanhOfProduct<Arithmetic::fused>(x, 1.0f)) != library)
                    {
                        if (found++ == 0)
                            firstMismatch = b | sign;
                    }
                }
            mismatches += found;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0) << "for example at " << floatOf(firstMismatch.load());
}

TEST(TapeTanh, EdgesKeepTheLibraryFormsValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float x : { 0.0f, -0.0f, 9.99e-6f, -9.99e-6f, 1e-5f, 10.0f, -10.0f, 10.000001f, 3e38f, inf, -inf })
        EXPECT_EQ(bitsOf(tapeTanh(x)), bitsOf(libraryTanh(x))) << x;
    EXPECT_TRUE(std::isnan(tapeTanh(nan)));
    EXPECT_EQ(tapeTanh(0.5f), float(std::tanh(0.5)));
}

// The slope places the table from He and the shape's constant in rows, not
// from x: the same float wherever the table is read, and x alone decides
// elsewhere.
TEST(TapeTanh, RowsFormedFromTheSlopesFieldGiveTheSameFloat)
{
    using namespace JilesAtherton;
    using TanhTaylor::Arithmetic;
    const std::uint32_t first = bitsOf(0.5e-5f * shape);
    const std::uint32_t last = bitsOf(20.0f * shape);
    long mismatches = 0;
    float firstMismatch = 0.0f;
    for (std::uint32_t b = first; b <= last; b += 7)
        for (const std::uint32_t sign : { 0u, 0x80000000u })
        {
            const float he = floatOf(b | sign);
            const std::uint32_t library = bitsOf(libraryTanh(he * inverseShape));
            if ((bitsOf(tapeTanhOfProduct(he, inverseShape)) != library
                 || bitsOf(tapeTanhOfProduct<Arithmetic::fused>(he, inverseShape)) != library)
                && mismatches++ == 0)
                firstMismatch = he;
        }
    EXPECT_EQ(mismatches, 0) << "for example at He " << firstMismatch;
}
