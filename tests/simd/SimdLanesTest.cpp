// The layer's register moves and its control-word scope, as the kernels that moved onto
// them rely on: a transpose puts lane k of each register into register k, and the
// denormal scope flushes only while it lasts, giving the caller's word back.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "simd/Simd.h"

using Simd::F4;

TEST(SimdLanes, TransposeTurnsFourRegistersIntoTheirLanes)
{
    alignas(16) float m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = static_cast<float>(10 * r + c);
    F4 a = F4::load(m[0]), b = F4::load(m[1]), c = F4::load(m[2]), d = F4::load(m[3]);
    Simd::transpose(a, b, c, d);
    const F4* rows[4] = {&a, &b, &c, &d};
    for (int r = 0; r < 4; ++r)
    {
        std::array<float, 4> got;
        rows[r]->storeUnaligned(got.data());
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(got[c], m[c][r]) << r << " " << c;
    }
}

TEST(SimdLanes, FlushDenormalsLastsForItsScopeOnly)
{
    // volatile keeps the products at run time, under the control word of the moment.
    volatile float smallest = std::numeric_limits<float>::min();
    volatile float half = 0.5f;
    const float before = smallest * half;
    EXPECT_GT(before, 0.0f);
    {
        Simd::FlushDenormals scope;
        EXPECT_EQ(smallest * half, 0.0f);
        {
            Simd::FlushDenormals inner;
        }
        EXPECT_EQ(smallest * half, 0.0f); // an inner scope gives back the flushing word
    }
    EXPECT_EQ(smallest * half, before);
}
