// The ramps the modules and circuits smooth their controls with: the register ramp gives each
// lane the float ramp's bits, the two settle tests part where a step is lost at one end of
// the ramp only, and the counted ramp lands on its target at its last tick.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "simd/Ramp.h"

namespace
{
using Simd::F4;
using Simd::RampSettle;

struct RampCase
{
    float from;
    float to;
    int length;
};

// Plain steps, a jump, a step too small to move either end, a NaN target, a signed zero,
// a step lost against a large start and one lost against a large target.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr RampCase kCases[] = {
    {0.0f, 1.0f, 64}, {0.25f, -3.0f, 7},    {1.0f, 2.0f, 0},       {1.0f, 1.0f + 1e-7f, 64},
    {0.0f, kNaN, 16}, {-0.0f, 0.0f, 16},    {1e8f, 0.0f, 1 << 27}, {0.0f, 1e8f, 1 << 27},
    {3.0f, 3.0f, 32}, {-1e-30f, 1e-30f, 3}, {100.0f, 99.0f, 4096}, {0.5f, 0.75f, 1},
};

std::array<std::uint32_t, 4> bitsOf(F4 x)
{
    std::array<float, 4> l;
    x.storeUnaligned(l.data());
    return {std::bit_cast<std::uint32_t>(l[0]), std::bit_cast<std::uint32_t>(l[1]),
            std::bit_cast<std::uint32_t>(l[2]), std::bit_cast<std::uint32_t>(l[3])};
}

template <RampSettle settle>
void expectLanesAsFloats()
{
    // Four cases at a time in the lanes, each against its own float ramp, over one length.
    for (int first = 0; first + 4 <= static_cast<int>(std::size(kCases)); ++first)
        for (const int length : {kCases[first].length, 0})
        {
            Simd::LinearRamp<float, settle> floats[4];
            Simd::LinearRamp<F4, settle> lanes;
            float from[4], to[4];
            for (int l = 0; l < 4; ++l)
            {
                from[l] = kCases[first + l].from;
                to[l] = kCases[first + l].to;
                floats[l].setTarget(from[l], 0);
            }
            lanes.setTarget(F4::ofLanes(from[0], from[1], from[2], from[3]), 0);
            for (int l = 0; l < 4; ++l)
                floats[l].setTarget(to[l], length);
            lanes.setTarget(F4::ofLanes(to[0], to[1], to[2], to[3]), length);
            bool anyMoving = false;
            for (const auto& f : floats)
                anyMoving = anyMoving || f.moving();
            EXPECT_EQ(lanes.moving(), anyMoving) << first;
            for (int step = 0; step < 5; ++step)
            {
                for (auto& f : floats)
                    f.advance();
                lanes.advance();
                const auto got = bitsOf(lanes.current);
                const auto increments = bitsOf(lanes.increment);
                for (int l = 0; l < 4; ++l)
                {
                    EXPECT_EQ(got[l], std::bit_cast<std::uint32_t>(floats[l].current))
                        << "case " << first + l << " length " << length << " step " << step;
                    EXPECT_EQ(increments[l], std::bit_cast<std::uint32_t>(floats[l].increment));
                }
            }
        }
}
} // namespace

TEST(LinearRamp, LanesGiveTheFloatRampsBits)
{
    expectLanesAsFloats<RampSettle::AtCurrent>();
    expectLanesAsFloats<RampSettle::AtTarget>();
}

TEST(LinearRamp, SettlesWhereItsStepIsLostAtTheEndItTests)
{
    struct Case
    {
        RampCase ramp;
        bool movesAtCurrent;
        bool movesAtTarget;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 64}, true, true},       {{1.0f, 2.0f, 0}, false, false},
        {{1e8f, 0.0f, 1 << 27}, false, true}, // lost against the start only
        {{0.0f, 1e8f, 1 << 27}, true, false}, // lost against the target only
        {{3.0f, 3.0f, 32}, false, false},
    };
    for (const Case& c : cases)
    {
        Simd::LinearRamp<float, RampSettle::AtCurrent> atCurrent;
        Simd::LinearRamp<float, RampSettle::AtTarget> atTarget;
        atCurrent.setTarget(c.ramp.from, 0);
        atTarget.setTarget(c.ramp.from, 0);
        atCurrent.setTarget(c.ramp.to, c.ramp.length);
        atTarget.setTarget(c.ramp.to, c.ramp.length);
        EXPECT_EQ(atCurrent.moving(), c.movesAtCurrent) << c.ramp.from << " to " << c.ramp.to;
        EXPECT_EQ(atTarget.moving(), c.movesAtTarget) << c.ramp.from << " to " << c.ramp.to;
        // A ramp that settles is at its target at once.
        if (!c.movesAtCurrent)
        {
            EXPECT_EQ(atCurrent.current, c.ramp.to);
        }
        if (!c.movesAtTarget)
        {
            EXPECT_EQ(atTarget.current, c.ramp.to);
        }
    }
}

TEST(CountedRamp, LandsOnItsTargetAtTheLastTick)
{
    for (const std::int32_t length : {-3, 0, 1, 3, 64, 1000})
    {
        SCOPED_TRACE(length);
        Simd::CountedRamp<float> r;
        r.jump(0.1f);
        r.setTarget(0.7f, length);
        const std::int32_t ticks = length < 1 ? 1 : length;
        EXPECT_EQ(r.remaining, ticks);
        float last = 0.1f;
        for (std::int32_t k = 1; k < ticks; ++k)
        {
            const float v = r.tick();
            EXPECT_GT(v, last);
            EXPECT_LT(v, 0.7f);
            last = v;
        }
        EXPECT_EQ(r.tick(), 0.7f);
        EXPECT_EQ(r.tick(), 0.7f);
        EXPECT_EQ(r.remaining, 0);
    }
}

TEST(CountedRamp, KeepsRunningTowardsATargetItAlreadyHeadsFor)
{
    Simd::CountedRamp<float> r;
    r.setTarget(1.0f, 8);
    r.tick();
    r.tick();
    r.setTarget(1.0f, 100);
    EXPECT_EQ(r.remaining, 6);
    EXPECT_EQ(r.step, 1.0f / 8.0f);
    // A new target restarts the count from where the ramp is.
    r.setTarget(0.0f, 4);
    EXPECT_EQ(r.remaining, 4);
    EXPECT_EQ(r.step, (0.0f - 0.25f) / 4.0f);
    r.jump(-2.0f);
    EXPECT_EQ(r.tick(), -2.0f);
}

TEST(CountedRamp, LandingAfterItsCountStepsOnceMoreThenStandsOnItsTarget)
{
    Simd::CountedRamp<float, Simd::RampLanding::AfterLastTick> r;
    r.setTarget(0.3f, 3);
    const float step = 0.3f / 3.0f;
    float expected = 0.0f;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(r.tick(), expected += step);
    EXPECT_EQ(r.remaining, 0);
    // Run out short of the target, the same target asked again ramps the rest of the way.
    const float left = r.current;
    r.setTarget(0.3f, 2);
    EXPECT_EQ(r.remaining, 2);
    EXPECT_EQ(r.step, (0.3f - left) / 2.0f);
    r.tick();
    r.tick();
    EXPECT_EQ(r.tick(), 0.3f);
    EXPECT_EQ(r.tick(), 0.3f);
    // While it runs, the same target leaves it as it is.
    r.setTarget(1.0f, 4);
    r.tick();
    r.setTarget(1.0f, 40);
    EXPECT_EQ(r.remaining, 3);
}
