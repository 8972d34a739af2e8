// The process's register path: a wanted path the processor or build lacks falls back to the
// widest one below it, a scoped path is put back after its scope, and the processor's level
// agrees with the paths it offers.
#include <gtest/gtest.h>

#include <string>

#include "simd/SimdKernels.h"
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

namespace
{
struct Entry
{
    int width;
};
} // namespace

// A kernel table answers, for each path a test forces, the entry of that path, a width it
// has no entry of taking the narrower one's; a build without the wide units runs SSE2's.
TEST(SimdKernels, EachPathReadsItsOwnEntryOrTheNarrowerOne)
{
    static constexpr Simd::Kernels<Entry> one{Entry{4}};
    static constexpr Simd::Kernels<Entry> two{Entry{4}, [] { return Entry{8}; }};
    static constexpr Simd::Kernels<Entry> three{Entry{4}, [] { return Entry{8}; }, [] { return Entry{16}; }};
    const int wide = Simd::kWideBuilt ? 1 : 0;
    struct Case
    {
        Simd::Path path;
        int one, two, three;
    };
    const Case cases[] = {
        {Simd::Path::sse2, 4, 4, 4},
        {Simd::Path::avx2, 4, wide ? 8 : 4, wide ? 8 : 4},
        {Simd::Path::avx512, 4, wide ? 8 : 4, wide ? 16 : 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Simd::name(c.path));
        EXPECT_EQ(one[c.path].width, c.one);
        EXPECT_EQ(two[c.path].width, c.two);
        EXPECT_EQ(three[c.path].width, c.three);
        Simd::ForcedPath forced(c.path);
        if (!forced.ran()) continue; // the processor lacks the path: nothing to read in use
        EXPECT_EQ(&three.inUse(), &three[c.path]);
        EXPECT_EQ(two.inUse().width, c.two);
    }
}

// The processor's brand text, as the process record logs it: printable, without leading blanks.
TEST(SimdPath, TheProcessorsNameIsPrintableText)
{
    const std::string name = Simd::processorName();
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name.front(), ' ');
    for (char ch : name)
        EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << name;
}
