// The process's register path: a wanted path the processor or build lacks falls back to the
// widest one below it, a scoped path is put back after its scope, and the processor's level
// agrees with the paths it offers.
#include <gtest/gtest.h>

#include "simd/SimdPath.h"

TEST(SimdPath, ChoosesTheWidestAvailablePathAtOrBelowTheWantedOne)
{
    const Simd::Path before = Simd::path();
    for (Simd::Path wanted : {Simd::Path::sse2, Simd::Path::avx2, Simd::Path::avx512})
    {
        SCOPED_TRACE(Simd::name(wanted));
        const Simd::Path got = Simd::choose(wanted);
        EXPECT_EQ(Simd::path(), got);
        EXPECT_TRUE(Simd::available(got));
        EXPECT_LE(got, wanted);
        if (Simd::available(wanted))
        {
            EXPECT_EQ(got, wanted);
        }
        EXPECT_EQ(Simd::avx2InUse(), got >= Simd::Path::avx2);
        EXPECT_EQ(Simd::avx512InUse(), got == Simd::Path::avx512);
    }
    Simd::choose(before);
    EXPECT_TRUE(Simd::available(Simd::Path::sse2));
    EXPECT_TRUE(Simd::available(Simd::widest()));
}

TEST(SimdPath, AForcedPathIsPutBackAndSaysWhetherItRan)
{
    const Simd::Path before = Simd::path();
    {
        Simd::ForcedPath sse2(Simd::Path::sse2);
        EXPECT_TRUE(sse2.ran());
        EXPECT_FALSE(Simd::avx2InUse());
        {
            Simd::ForcedPath wide(Simd::Path::avx512);
            EXPECT_EQ(wide.ran(), Simd::available(Simd::Path::avx512));
            EXPECT_EQ(Simd::path(), wide.inUse());
        }
        EXPECT_EQ(Simd::path(), Simd::Path::sse2);
        EXPECT_EQ(sse2.to(Simd::Path::avx2), Simd::available(Simd::Path::avx2));
    }
    EXPECT_EQ(Simd::path(), before);
}

TEST(SimdPath, TheProcessorsLevelMatchesItsPaths)
{
    const int level = Simd::instructionLevel();
    EXPECT_GE(level, 5);
    EXPECT_LE(level, 9);
    // The paths also need this build's wide units (x86-64) and, for AVX2, fused multiply-adds.
    EXPECT_TRUE(!Simd::available(Simd::Path::avx2) || level >= 7) << level;
    EXPECT_TRUE(!Simd::available(Simd::Path::avx512) || level >= 8) << level;
}
