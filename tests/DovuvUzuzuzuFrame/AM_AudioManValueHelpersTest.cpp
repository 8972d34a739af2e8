/*
 * Pins the numeric and text rules of the parameter value helpers: decibel conversion, quantising
 * by kind, step masks, alias matching, version decoding and the fixed option lists. Most tests run
 * a table of inputs and expected outputs through one loop and stream the input, so that a failure
 * names its row. The two builders at the top supply AM_ParamInfo records, the second one extending
 * the first, and tests change single fields afterwards. No state passes between tests, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include "DovuvUzuzuzuFrame/AM_HeaderOptionLists.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"

namespace
{
// Starts from a zeroed record, so fields that init may not touch have a known value. The lower
// bound is passed a second time, as the default value.
AM_ParamInfo param(std::uint32_t kind, float lo, float hi)
{
    AM_ParamInfo p{};
    AM_ParamInfo::init(p, "P", "Param", static_cast<std::int32_t>(kind), lo, hi, lo, kUnit_Generic);
    return p;
}

// Builds an Int parameter in which bit a % 32 of word a / 32 marks step a as allowed: {0, 4, 8}
// gives word 0 the value 0x111, and 127 sets bit 31 of word 3. Steps must not be negative and must
// lie inside stepMask, because nothing here checks the index.
AM_ParamInfo steppedParam(std::initializer_list<int> allowed, float hi)
{
    AM_ParamInfo p = param(kParamKind_Int, 0.0f, hi);
    p.flags |= kParam_ModSourceSelector;
    p.stepMaskActive = 1;
    std::memset(p.stepMask, 0, sizeof p.stepMask);
    for (int a : allowed)
        p.stepMask[a / 32] |= 1u << (a % 32);
    return p;
}
} // namespace

TEST(AM_ValueHelpers, GainToDbUsesTheFitNotTheTrueLogarithm)
{
    struct Case
    {
        float gain;
        float db;
        float tolerance;
    };
    // The last three rows have tolerance 0 because they must hit the floor exactly. The gain
    // 0.000000009 lies just below 1e-8, whose true level is -160 dB; zero and negative gains,
    // which have no logarithm, end at the same floor.
    const Case cases[] = {
        {1.0f, 0.0f, 0.000001f},
        {2.0f, 6.0377359f, 0.000001f}, // a doubling counts 6.0377364 dB,
                                       // not 6.0206
        {4.0f, 12.075473f, 0.00001f},
        {0.5f, -6.0377364f, 0.00001f},
        {0.0f, -160.0f, 0.0f},
        {0.000000009f, -160.0f, 0.0f},
        {-1.0f, -160.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gainToDb(c.gain), c.db, c.tolerance) << "gain " << c.gain;
    // The fit's mantissa error stays below 0.06 dB; its octave of 6.0377 dB drifts from the
    // true 6.0206 dB by 0.0171 dB per octave away from unity gain.
    for (float g = 0.01f; g < 100.0f; g *= 1.37f)
    {
        const float truth = 20.0f * std::log10(g);
        EXPECT_NEAR(gainToDb(g), truth, 0.06f + 0.00285f * std::fabs(truth)) << g;
    }
}

TEST(AM_ValueHelpers, DbToGainCutsOffBelowMinus120)
{
    EXPECT_FLOAT_EQ(dbToGain(0.0f), 1.0f);
    // The true gain at -6 dB is 0.50119, so this tolerance is tight enough to tell the fit from
    // the exact power.
    EXPECT_NEAR(dbToGain(-6.0f), 0.50218f, 0.00001f);
    EXPECT_EQ(dbToGain(-121.0f), 0.0f);
    EXPECT_GT(dbToGain(-120.0f), 0.0f);
    EXPECT_NEAR(dbToGain(-120.0f), 0.00000104f, 0.00000002f);
    // Comparisons with NaN are false, so a plain "below -120" test would let it through; the
    // result must still be silence.
    EXPECT_EQ(dbToGain(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Round trip through both fits within a small fraction of a decibel.
    for (float db = -100.0f; db <= 24.0f; db += 3.7f)
        EXPECT_NEAR(gainToDb(dbToGain(db)), db, 0.07f) << db;
}

TEST(AM_ValueHelpers, QuantizeSanitisesByKind)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::uint32_t kind;
        float lo, hi, in, out;
    };
    // Float and XYAxis values are limited to the range, Int values are rounded and limited (3.5
    // gives 4, 12 gives 10), ParamRef values are rounded alone, and Meter values pass unchanged
    // even above their upper bound.
    const Case cases[] = {
        {kParamKind_Float, 10.0f, 20.0f, nan, 0.0f}, // 0 even outside the range
        {kParamKind_Float, 10.0f, 20.0f, 25.0f, 20.0f},   {kParamKind_Float, 10.0f, 20.0f, 12.3f, 12.3f},
        {kParamKind_XYAxis, -1.0f, 1.0f, -3.0f, -1.0f},   {kParamKind_Int, 0.0f, 10.0f, 3.5f, 4.0f},
        {kParamKind_Int, 0.0f, 10.0f, 3.49f, 3.0f},       {kParamKind_Int, 0.0f, 10.0f, 12.0f, 10.0f},
        {kParamKind_ParamRef, 0.0f, 10.0f, 42.4f, 42.0f}, // rounded, not limited
        {kParamKind_Meter, 0.0f, 1.0f, 5.0f, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(quantizeParameterValue(param(c.kind, c.lo, c.hi), c.in), c.out)
            << "kind " << c.kind << " in " << c.in;
}

TEST(AM_ValueHelpers, SteppedValuesMoveToTheNearestAllowedStep)
{
    const AM_ParamInfo p = steppedParam({0, 4, 8}, 9.0f);
    struct Case
    {
        float in, out;
    };
    // A step that is not allowed moves upward first: 5 gives 8 although 4 is closer, and 1 gives 4
    // although 0 is closer. From 9 there is nothing higher, so the search falls back to 8.
    const Case cases[] = {{5.0f, 8.0f}, {9.0f, 8.0f}, {4.0f, 4.0f}, {1.0f, 4.0f}, {0.0f, 0.0f}, {7.6f, 8.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(quantizeParameterValue(p, c.in), c.out) << c.in;

    EXPECT_EQ(nearestAllowedStep(steppedParam({}, 9.0f), 5), 5); // nothing allowed: unchanged
    AM_ParamInfo inactive = p;
    inactive.stepMaskActive = 0;
    EXPECT_EQ(nearestAllowedStep(inactive, 5), 5);
    EXPECT_EQ(nearestAllowedStep(steppedParam({127}, 200.0f), 126), 127);
    EXPECT_EQ(nearestAllowedStep(steppedParam({0}, 200.0f), 150), 0); // search stays within 0..127
}

TEST(AM_ValueHelpers, NameMatchingWalksAliases)
{
    char field[32] = {};
    // memcpy is needed because strcpy would stop at the first zero. The 16 bytes are three names
    // with their terminators (4 + 7 + 5), and the zeroed rest of the field ends the list.
    std::memcpy(field, "Cut\0Cutoff\0Freq\0", 16);
    EXPECT_TRUE(nameMatches(field, sizeof field, true, "Cut"));
    EXPECT_TRUE(nameMatches(field, sizeof field, true, "Cutoff"));
    EXPECT_TRUE(nameMatches(field, sizeof field, true, "Freq"));
    EXPECT_FALSE(nameMatches(field, sizeof field, false, "Cutoff")); // aliases need the flag
    EXPECT_FALSE(nameMatches(field, sizeof field, true, "Cu"));
    EXPECT_FALSE(nameMatches(field, sizeof field, true, ""));

    AM_ParamInfo p = param(kParamKind_Float, 0, 1);
    std::memcpy(p.shortName, "Freq\0Cut\0", 9);
    EXPECT_FALSE(matchesNameList(p, "Cut"));
    p.hasAlias = 1;
    EXPECT_TRUE(matchesNameList(p, "Cut"));
    EXPECT_TRUE(matchesNameList(p, "Freq"));
}

TEST(AM_ValueHelpers, VersionAndDisplayKinds)
{
    // 2304 is 0x900, so the second lowest byte gives minor 9 and the lowest gives patch 0. The top
    // byte of 0x01020304 does not appear in the text.
    const AM_Version v = makeVersion(2304);
    EXPECT_EQ(v.major, 0);
    EXPECT_EQ(v.minor, 9);
    EXPECT_EQ(v.patch, 0);
    EXPECT_EQ(v.text, "0.9.0");
    EXPECT_EQ(makeVersion(0x01020304).text, "2.3.4");

    AM_ParamInfo p = param(kParamKind_Float, 0, 1);
    // The result is a set, so 7, 5, 7 collapses to 5 and 7.
    p.numDisplayVariants = 3;
    p.displayVariants[0] = 7;
    p.displayVariants[1] = 5;
    p.displayVariants[2] = 7;
    p.displayVariants[3] = 9; // beyond the count
    EXPECT_EQ(getAlternativeDisplayKinds(p), (std::set<std::int32_t>{5, 7}));
}

TEST(AM_ValueHelpers, ParamValueToFloat4FillsEveryLane)
{
    float lanes[4];
    // The typed argument selects the integer alternative, and -3 must arrive as the number -3.0f,
    // not as its bit pattern. The unaligned store is used because a plain float array need not
    // start on a 16-byte boundary.
    _mm_storeu_ps(lanes, paramValueToFloat4(AM_ValueToString::ParamValue(std::int32_t{-3})));
    for (float l : lanes)
        EXPECT_EQ(l, -3.0f);
    _mm_storeu_ps(lanes, paramValueToFloat4(AM_ValueToString::ParamValue(0.25f)));
    EXPECT_EQ(lanes[0], 0.25f);
    EXPECT_EQ(lanes[3], 0.25f);
}

TEST(AM_HeaderOptionLists, ListsAndSlotTruncation)
{
    const auto style = AM_HeaderOptionLists::renderStyle();
    ASSERT_EQ(style.count, 2u);
    EXPECT_STREQ(style.names[0].c_str(), "none");
    EXPECT_STREQ(style.names[1].c_str(), "undeline");
    const auto triangle = AM_HeaderOptionLists::trianglePosition();
    ASSERT_EQ(triangle.count, 3u);
    EXPECT_STREQ(triangle.names[0].c_str(), "none");
    EXPECT_STREQ(triangle.names[1].c_str(), "left");
    EXPECT_STREQ(triangle.names[2].c_str(), "right");

    AM_Name32 slot;
    // Filling the slot with 'x' first proves that the final zero is written by fillSlot. Of the 40
    // characters 31 fit, leaving byte 31 for the terminator.
    std::memset(slot.text.data(), 'x', 32);
    AM_HeaderOptionLists::fillSlot(slot, "0123456789012345678901234567890123456789");
    EXPECT_EQ(slot.view(), "0123456789012345678901234567890");
    EXPECT_EQ(slot.text[31], '\0');
}
