/*
 * Checks the nonlinear state-variable filter core, and the cascade and spread banks that drive it,
 * against references worked out in the tests. The approximated functions are compared with the
 * standard library, converged steps with the implicit equation they solve, and the banks at low
 * level with a linear model reading the same coefficients. The pair tests step copies of the same
 * cores separately and together and demand equal results from each grouping. A core takes its
 * shape and coefficients before it is stepped, and the chosen SIMD path is shared state that a
 * test must put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "FilterTestSignals.h"
#include "modules/CascadeBank.h"
#include "modules/SpreadBank.h"
#include "modules/SvfCore.h"
#include "modules/SvfMath.h"
#include "simd/SimdPath.h"

namespace
{

constexpr float kFs = 176400.0f; // 44.1 kHz oversampled by 4

TEST(FilterMath, ApproximationsFollowTheFunctionsTheyReplace)
{
    // The ratio is tested, not the difference: exp(-20) is about 2e-9, so an absolute tolerance of
    // 2e-4 would accept even a result of zero there.
    for (float z = -20.0f; z <= 20.0f; z += 0.37f)
        EXPECT_NEAR(SvfMath::fastExp(z) / std::exp(z), 1.0, 2e-4) << z;
    for (double z = -30.0; z <= 30.0; z += 0.41)
        EXPECT_NEAR(SvfMath::fastExpD(z) / std::exp(z), 1.0, 2e-4) << z;
    for (float v = -6.0f; v <= 6.0f; v += 0.1f)
    {
        // The two tanh forms are held to different absolute errors, 0.02 here and 0.001 for the
        // next one, so they can't be swapped freely.
        EXPECT_NEAR(SvfMath::fastTanhSvf(v), std::tanh(v), 2e-2) << v;
        EXPECT_NEAR(SvfMath::fastTanhNet(v), std::tanh(v), 1e-3) << v;
    }
    // The argument stands for pi * f / fs, so the range ends at f = 0.4 fs. It starts above zero
    // because the ratio would be 0/0 there.
    for (float x = 0.01f; x <= 0.4f * 3.14159265f; x += 0.01f)
        EXPECT_NEAR(SvfMath::tanApprox(x) / std::tan(x), 1.0, 2e-3) << x;
    for (float fs : {88200.0f, 96000.0f, 176400.0f, 192000.0f})
    {
        // The offset moves the note so that one gain curve serves every rate. It is 0 at 88.2 kHz
        // and -12 at 176.4 kHz, where the same pitch is half as large a fraction of the rate.
        const float offset = SvfMath::noteOffsetForRate(fs);
        EXPECT_NEAR(offset, -12.0 * std::log2(fs / 88200.0), 1e-4);
        for (float note : {20.0f, 45.0f, 69.0f, 100.0f, 120.0f, 130.0f})
        {
            const double f = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
            // Accuracy is only asked for up to a fifth of the sample rate. At 88.2 kHz that is
            // 17640 Hz, which note 130, at about 14917 Hz, still meets.
            if (f > 0.2 * fs) continue;
            // noteToGain takes the note in hundredths, hence the factor 0.01, and the offset is
            // added before scaling.
            EXPECT_NEAR(SvfMath::noteToGain((note + offset) * 0.01f) / std::tan(M_PI * f / fs), 1.0, 5e-3)
                << fs << " " << note;
        }
    }
    // A level this low must give silence, not the tiny gain of about 9e-7 that the formula yields
    // for -121 dB.
    EXPECT_FLOAT_EQ(SvfMath::dbToGain(-121.0f), 0.0f);
    EXPECT_NEAR(SvfMath::dbToGain(6.0f) / std::pow(10.0, 6.0 / 20.0), 1.0, 5e-3);
}

// Residual of the band-pass node equation for the states before a step.
double svfResidual(const SvfCore& before, const SvfCore& after, int l, float x)
{
    // The solved value comes from the core after the step, but coefficients and states come from
    // the one before it, because a step overwrites s1 and s2 with the values for the next sample.
    const double y = after.y[l];
    const double k = before.c[l] - before.a[l];
    const double S = before.S[l], K = before.K[l], G = before.G[l];
    // This is S * sinh(y / S), written as half the difference of two exponentials. The SvfMath
    // approximations are used here and for tanh, since the exact functions would add their own
    // deviation, up to 0.02 for tanh, to a residual that is held below 1e-4.
    const double sh =
        (SvfMath::fastExp(static_cast<float>(y / S)) - SvfMath::fastExp(static_cast<float>(-y / S))) * S *
        0.5;
    const double lp = before.s2[l] + G * K * SvfMath::fastTanhSvf(static_cast<float>(y / K));
    // The unknown y also appears on the right-hand side, inside sh and lp, so the result is zero
    // only when the iteration has really found the solution.
    return y - before.s1[l] - G * (x - k * y - sh - lp);
}

TEST(SvfCore, ConvergedStepsSatisfyTheNodeEquation)
{
    CascadeBank bank;
    bank.setup(kFs);
    bank.core.setShape(1.42f, 1.0f, 2.0f);
    int checked = 0;
    for (float res : {0.0f, 0.5f, 0.95f, 1.0f})
    {
        bank.clearState();
        for (int n = 0; n < 4000; ++n)
        {
            // Over the 4000 samples the note climbs from 60 to 100 and then falls to about 30, so
            // the solver meets small and large G within one run and its coefficients change at
            // every sample.
            const float note = 60.0f + 40.0f * std::sin(0.001f * n);
            bank.coefficients(note, res, 0.3f);
            const float x = 1.5f * std::sin(0.05f * n) + 0.5f * std::sin(0.31f * n);
            // The copy is taken after coefficients() and before step(), so it holds exactly what
            // this step starts from.
            SvfCore before = bank.core;
            bank.step(x);
            // A step that used up the iteration limit may have stopped short of the solution, so
            // it is left out and doesn't count as checked.
            if (bank.core.lastIterations >= SvfCore::kMaxIterations) continue;
            for (int l = 0; l < 4; ++l)
            {
                const float in = l == 0 || bank.cascadeMode == 0 ? x : 0.0f;
                ASSERT_LT(std::fabs(svfResidual(before, bank.core, l, in)), 1e-4)
                    << res << " " << n << " " << l;
            }
            ++checked;
        }
    }
    // Of the 16000 steps more than 15000 must have converged; otherwise skipping could hide a
    // solver that mostly runs into its limit.
    EXPECT_GT(checked, 15000);
}

// The same trapezoidal filter with the sinh and tanh elements replaced by their slopes at
// rest, run from the core's own coefficients.
struct LinearSvf
{
    double s1[4] = {}, s2[4] = {};
    double z[3][4][2] = {};
    // Solves each lane in closed form. With both slopes equal to 1, sinh adds y to the damping and
    // tanh turns into G * y, so y = s1 + G * (x - damp * y - s2 - G * y), and collecting y gives
    // the denominator 1 + G * damp + G * G.
    void step(const SvfCore& core, const float* x, double* lp, double* hp, double* bp)
    {
        for (int l = 0; l < 4; ++l)
        {
            const double G = core.G[l];
            const double damp = core.c[l] - core.a[l] + 1.0;
            const double y = (s1[l] + G * (x[l] - s2[l])) / (1.0 + G * damp + G * G);
            const double low = s2[l] + G * y;
            hp[l] = x[l] - damp * y - low;
            bp[l] = y;
            lp[l] = low;
            // Trapezoidal state update: the new state is the old one mirrored about this sample's
            // value. It must come after y and low, which are computed from the old states.
            s1[l] = 2.0 * y - s1[l];
            s2[l] = 2.0 * low - s2[l];
        }
    }
    // High-pass that removes a constant offset, run from the coefficients in core.dc[set]. A
    // steady input settles with v1 at 0 and v2 at v0, so the output goes to 0. Every set and lane
    // has its own state in z, so one sample may call it once for each pair: set 0 is used for
    // low-pass, 1 for band-pass and 2 for high-pass signals.
    double dc(const SvfCore& core, int set, int l, double v0)
    {
        const auto& d = core.dc[set];
        double& z1 = z[set][l][0];
        double& z2 = z[set][l][1];
        const double v3 = v0 - z2;
        const double v1 = d.a1[l] * z1 + d.a2[l] * v3;
        const double v2 = z2 + d.a2[l] * z1 + d.a3[l] * v3;
        z1 = 2.0 * v1 - z1;
        z2 = 2.0 * v2 - z2;
        return v0 - 2.0 * v1 - v2;
    }
};

struct CascadeCase
{
    // Passed on as cascadeMode: with 0 all lanes hear the input, with 1 the output lane follows
    // one earlier stage, with 2 it follows two.
    int stages;
    float mix;
    float note;
};

class CascadeLinear : public ::testing::TestWithParam<CascadeCase>
{
};

TEST_P(CascadeLinear, LowLevelAtZeroResonanceMatchesTheLinearFilter)
{
    const auto p = GetParam();
    const double freqs[] = {20, 50, 120, 300, 700, 1500, 3000, 6000, 10000, 15000, 20000};
    for (double f : freqs)
    {
        CascadeBank bank;
        bank.setup(kFs);
        bank.core.setShape(1.42f, 1.0f, 2.0f);
        bank.cascadeMode = p.stages;
        bank.coefficients(p.note, 0.0f, p.mix);
        LinearSvf lin;
        double prev0 = 0.0, prev1 = 0.0;
        const auto nonlinear = [&](double x)
        { return static_cast<double>(bank.step(static_cast<float>(x))); };
        const auto linear = [&](double x)
        {
            float in[4] = {static_cast<float>(x), 0, 0, 0};
            // The stages are chained through the previous sample's outputs, so each link adds one
            // sample of delay. In mode 2 the path is x to lane 0, prev0 to lane 1, prev1 to lane
            // 2. Using this sample's outputs would shift the phase and give another response.
            in[1] = p.stages == 0 ? in[0] : static_cast<float>(prev0);
            in[2] = in[3] = p.stages == 0 ? in[0] : static_cast<float>(p.stages == 1 ? prev0 : prev1);
            double lp[4], hp[4], bp[4], out[4];
            lin.step(bank.core, in, lp, hp, bp);
            for (int l = 0; l < 4; ++l)
                out[l] = bank.wH * lin.dc(bank.core, 2, l, hp[l]) + bank.wL * lin.dc(bank.core, 0, l, lp[l]);
            prev0 = out[0];
            prev1 = out[1];
            // Lane 2 is the output stage; prev0 and prev1 are stored only after all lanes have
            // been worked out from the old ones.
            return out[2];
        };
        // An amplitude this small keeps sinh and tanh close to their slopes at rest, which is the
        // condition for the linear model to apply.
        const double a = 1e-3;
        const double gn = measureSine(nonlinear, f, kFs, a).gain;
        const double gl = measureSine(linear, f, kFs, a).gain;
        // Far in the stop band both are at the noise of the float state (which the rounding of
        // the register path moves by half a dB at -77 dB).
        if (gl < 2e-4) continue;
        EXPECT_NEAR(toDb(gn), toDb(gl), 0.5) << "f " << f << " stages " << p.stages << " mix " << p.mix;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CascadeLinear,
                         ::testing::Values(CascadeCase{0, 0.0f, 69.0f}, CascadeCase{0, 1.0f, 69.0f},
                                           CascadeCase{0, 0.5f, 90.0f}, CascadeCase{1, 0.0f, 100.0f},
                                           CascadeCase{2, 0.0f, 81.0f}, CascadeCase{2, 1.0f, 57.0f}));

TEST(SpreadBank, LowLevelAtZeroResonanceMatchesTheLinearBandPasses)
{
    for (int stages : {0, 2})
        for (double f : {50.0, 300.0, 880.0, 2500.0, 8000.0, 20000.0})
        {
            SpreadBank bank;
            bank.setup(kFs);
            bank.core.setShape(1.06f, 1.0f, 1.0f);
            bank.setStages(stages);
            const float note = 75.0f, spread = 0.4f, inGain = 1.5f;
            LinearSvf lin;
            const auto nonlinear = [&](double x)
            { return static_cast<double>(bank.process(note, 0.0f, spread, static_cast<float>(x), inGain)); };
            const auto linear = [&](double x)
            {
                float in[4];
                // All lanes get the same signal at 2 * 1.5 = 3 times the input, and the returned
                // sum is scaled by 0.5 / 1.5 = 1/3, so the drive cancels at low level.
                for (float& v : in)
                    v = static_cast<float>(2.0 * inGain * x);
                double lp[4], hp[4], bp[4];
                lin.step(bank.core, in, lp, hp, bp);
                double h[3];
                for (int l = 0; l < 3; ++l)
                    h[l] = lin.dc(bank.core, 1, l, bp[l]);
                return (h[0] + bank.weight1 * h[1] + bank.weight2 * h[2]) * bank.outputGain * 0.5 / inGain;
            };
            // The nonlinear run has to come first: note, spread and gain reach the bank only
            // through process(), and the linear model then reads the coefficients, weights and
            // output gain that run left behind.
            const double gn = measureSine(nonlinear, f, kFs, 1e-3).gain;
            const double gl = measureSine(linear, f, kFs, 1e-3).gain;
            EXPECT_NEAR(toDb(gn), toDb(gl), 0.5) << f << " stages " << stages;
        }
}

TEST(CascadeBank, CoefficientsFollowResonanceMixAndCutoff)
{
    CascadeBank bank;
    bank.setup(kFs);
    struct Case
    {
        float note, res, mix;
        float c0, c2; // resonance term of an early stage and of the output stage
        // Both weights are 1 at the middle of the mix and each falls to 0 at the far end: mix 0.25
        // gives wL 1 and wH 0.5, mix 0.75 gives wL 0.5 and wH 1.
        float wL, wH;
    };
    const Case cases[] = {
        {69, 0.0f, 0.0f, 2.0f, 2.0f, 1.0f, 0.0f},
        {69, 1.0f, 0.25f, 2 - 2 * 0.83f * 0.45f * 1.34f, 2 - 2 * 0.83f * 0.9f * 1.34f, 1.0f, 0.5f},
        {69, 1.0f, 0.5f, 2 - 2 * 0.83f * 0.45f * 1.34f, 2 - 2 * 0.83f * 0.9f * 1.34f, 1.0f, 1.0f},
        {130, 1.0f, 0.75f, 2 - 2 * 0.83f * 0.45f * 1.34f, 2 - 2 * 0.83f * 0.9f * 1.34f, 0.5f, 1.0f},
        {150, 0.5f, 1.0f, 2 - 2 * 0.83f * 0.225f * 1.34f, 2 - 2 * 0.83f * 0.45f * 1.34f, 0.0f, 1.0f},
    };
    for (const auto& k : cases)
    {
        bank.coefficients(k.note, k.res, k.mix);
        EXPECT_NEAR(bank.core.c[0], k.c0, 1e-5f) << k.note;
        EXPECT_NEAR(bank.core.c[1], k.c0, 1e-5f) << k.note;
        EXPECT_NEAR(bank.core.c[2], k.c2, 1e-5f) << k.note;
        EXPECT_FLOAT_EQ(bank.wL, k.wL);
        EXPECT_FLOAT_EQ(bank.wH, k.wH);
        // No excitation while d <= 0.7.
        for (int l = 0; l < 4; ++l)
        {
            // Turns c = 2 - 2d back into d. At full resonance the output stage has d = 0.83 * 0.9
            // * 1.34, about 1.001, and must be excited, while the early stages with half of that,
            // about 0.5, must not be.
            const float d = (2.0f - bank.core.c[l]) * 0.5f;
            if (d <= 0.7f)
                EXPECT_EQ(bank.core.A[l], 0.0f);
            else
                EXPECT_GT(bank.core.A[l], 0.0f);
        }
    }
}

// Self-oscillation frequency of the output stage at full resonance.
double oscillationCents(float note, int stages)
{
    CascadeBank bank;
    bank.setup(kFs);
    bank.core.setShape(1.42f, 1.0f, 2.0f);
    bank.cascadeMode = stages;
    bank.coefficients(note, 1.0f, 0.0f);
    const long settle = static_cast<long>(0.5 * kFs), count = static_cast<long>(0.5 * kFs);
    std::vector<float> y(count);
    for (long n = 0; n < settle + count; ++n)
    {
        // One small impulse starts the oscillation and the input is silent afterwards, so what is
        // measured is the filter's own tone.
        const float out = bank.step(n == 0 ? 0.01f : 0.0f);
        if (n >= settle) y[n - settle] = out;
    }
    const double f = measureOscillation(y.data(), count, kFs);
    const double target = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
    return 1200.0 * std::log2(f / target);
}

// The core's limit cycle sits a fixed 1.7 semitones below the cutoff at every note; the
// voice's "Stabilized" bend (+1.76 semitones at full resonance) is built on that.
TEST(CascadeBank, SelfOscillatesAtAFixedIntervalBelowTheCutoff)
{
    for (float note : {45.0f, 57.0f, 69.0f, 81.0f, 93.0f})
        for (int stages : {0, 2})
        {
            const double cents = oscillationCents(note, stages);
            // At note 69, -169 cents means about 399 Hz in place of 440 Hz. The tolerance of 3
            // cents applies to both cascade modes, so the extra stages may not move the pitch.
            EXPECT_NEAR(cents, -169.0, 3.0) << note << " " << stages;
        }
}

// Two cores stepped together, on SSE2 or on AVX2 registers: each lane stops where it
// converges, so every lane gives the bits of its core's own solve on that path although the
// cores (and the lanes within them) converge at different speeds; and the two paths, which
// round apart (AVX2 fuses multiply-adds), stay close.
TEST(SvfCore, TwoCoresSteppedTogetherSolveAsEachAloneOnEitherRegisterPath)
{
    // Saves the current path when constructed and restores it in the destructor, so a failed
    // ASSERT or a skip, which both return early, can't leave later tests on another path.
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    CascadeBank first, second;
    for (CascadeBank* b : {&first, &second})
    {
        b->setup(kFs);
        b->core.setShape(1.42f, 1.0f, 2.0f);
    }
    // Different cutoffs and resonances per lane, so the lanes converge at different speeds.
    first.coefficients(70.0f, 0.95f, 0.3f);
    second.coefficients(110.0f, 0.2f, 0.8f);
    // Has to follow coefficients(), which writes c itself and would overwrite this value.
    second.core.c[1] = 0.05f; // close to self-oscillation
    // [0] on SSE2 registers, [1] on AVX2 ones.
    SvfCore pair[2][2] = {{first.core, second.core}, {first.core, second.core}};
    SvfCore alone[2][2] = {{first.core, second.core}, {first.core, second.core}};
    // Returns whether the wide path was really taken, which is false on a processor without AVX2.
    const bool haveAvx2 = Simd::chooseWide(true);
    int apart = 0;
    double largestApart = 0.0;
    for (int n = 0; n < 4000; ++n)
    {
        SvfCore::Vec x[2];
        for (int l = 0; l < SvfCore::kLanes; ++l)
        {
            x[0][l] = 1.5f * std::sin(0.013f * static_cast<float>(n * (l + 1)));
            // A square wave whose half period differs by lane, 20, 27, 34 and 41 samples, so the
            // jumps mostly hit the lanes at different times and the solver has to travel far from
            // its last solution.
            x[1][l] = (n / (20 + 7 * l)) % 2 ? 2.0f : -2.0f;
        }
        for (int w = 0; w < (haveAvx2 ? 2 : 1); ++w)
        {
            // The path is chosen before both the paired and the single solves, so each comparison
            // stays within one path; bits are not expected to match across paths.
            Simd::chooseWide(w == 1);
            SvfCore::solvePair(pair[w][0], x[0], pair[w][1], x[1]);
            for (int c = 0; c < 2; ++c)
                alone[w][c].solve(x[c]);
            apart += alone[w][0].lastIterations != alone[w][1].lastIterations;
            for (int c = 0; c < 2; ++c)
                for (int l = 0; l < SvfCore::kLanes; ++l)
                    for (const auto row :
                         {&SvfCore::LP, &SvfCore::HP, &SvfCore::BP, &SvfCore::s1, &SvfCore::s2})
                    {
                        // Comparing bit patterns is stricter than comparing floats, since it also
                        // tells +0 from -0.
                        ASSERT_EQ(std::bit_cast<std::uint32_t>((pair[w][c].*row)[l]),
                                  std::bit_cast<std::uint32_t>((alone[w][c].*row)[l]))
                            << n << " " << w << " " << c << " " << l;
                        // The SSE2 pair was stepped for this same sample in the previous pass of
                        // w, so both paths stand at the same point in time here.
                        if (w == 1)
                            largestApart =
                                std::max(largestApart, std::fabs(static_cast<double>((pair[1][c].*row)[l]) -
                                                                 (pair[0][c].*row)[l]));
                    }
        }
    }
    EXPECT_GT(apart, 100); // the cores converged apart: the case shows something
    EXPECT_LT(largestApart, 1e-4);
    // Placed last so the SSE2 comparisons have already run; largestApart is still 0 in that case.
    if (!haveAvx2) GTEST_SKIP() << "no AVX2 on this processor: only the SSE2 pair was checked";
}

// The layout a voice group keeps its cores in for a slice: stepping it must give the bits
// solve (one core) and solvePair (two) give, on either register path, through a lane that
// breaks and restarts, and hand every lane back as it would have been.
struct PairLayoutCase
{
    const char* name;
    int cores;
    bool avx2;
};

// By name: the case's padding bytes are never written, so a byte dump would read them.
void PrintTo(const PairLayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class SvfCorePairLayout : public ::testing::TestWithParam<PairLayoutCase>
{
};

TEST_P(SvfCorePairLayout, StepsAsTheCoresDoInEveryBit)
{
    const PairLayoutCase& c = GetParam();
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    // The two differ only if AVX2 was asked for and isn't there, so the SSE2 cases run on any
    // processor.
    if (Simd::chooseWide(c.avx2) != c.avx2) GTEST_SKIP() << "no AVX2 on this processor";
    CascadeBank first, second;
    for (CascadeBank* b : {&first, &second})
    {
        b->setup(kFs);
        b->core.setShape(1.42f, 1.0f, 2.0f);
    }
    first.coefficients(70.0f, 0.95f, 0.3f);
    second.coefficients(110.0f, 0.2f, 0.8f);
    second.core.c[1] = 0.05f;
    SvfCore reference[2] = {first.core, second.core};
    SvfCorePair pair;
    // Lane l of the layout is lane l % 4 of core l / 4: lane 5 is lane 1 of the second core. All
    // eight lanes are loaded, even if only the first four will be stepped.
    for (int l = 0; l < SvfCorePair::kLanes; ++l)
        pair.takeLane(reference[l / 4], l % 4, l);
    const int lanes = 4 * c.cores;
    int resets = 0;
    for (int n = 0; n < 3000; ++n)
    {
        SvfCore::Vec x[2];
        for (int l = 0; l < SvfCore::kLanes; ++l)
        {
            x[0][l] = 1.5f * std::sin(0.013f * static_cast<float>(n * (l + 1)));
            x[1][l] = (n / (20 + 7 * l)) % 2 ? 2.0f : -2.0f;
        }
        // Breaks one lane in each core, identically on both sides. With a single core, lane 5 is
        // never stepped, so only lane 2 restarts.
        if (n == 1500)
            for (int l : {2, 5})
            {
                reference[l / 4].s1[l % 4] = std::nanf("");
                pair.s1[l] = std::nanf("");
            }
        for (int l = 0; l < lanes; ++l)
            pair.x[l] = x[l / 4][l % 4];
        pair.solve(c.cores);
        if (c.cores == 2)
            SvfCore::solvePair(reference[0], x[0], reference[1], x[1]);
        else
            reference[0].solve(x[0]);
        ASSERT_EQ(pair.lastIterations, reference[0].lastIterations) << n;
        std::uint32_t expectedResets = 0;
        // Each core reports its restarted lanes as a four-bit mask, and the second core's mask
        // moves up by four. With both cores broken that is 4 | (2 << 4) = 36.
        for (int k = 0; k < c.cores; ++k)
            expectedResets |= reference[k].lastResetLanes << (4 * k);
        ASSERT_EQ(pair.lastResetLanes, expectedResets) << n;
        // Counts steps with a restart, not lanes, so two lanes that break in the same sample add
        // 1.
        resets += pair.lastResetLanes != 0;
        for (int l = 0; l < lanes; ++l)
        {
            const SvfCore& r = reference[l / 4];
            const int k = l % 4;
            // NaN never equals NaN, so these comparisons also fail if a broken lane is still NaN
            // after its restart.
            ASSERT_EQ(pair.LP[l], r.LP[k]) << n << " " << l;
            ASSERT_EQ(pair.HP[l], r.HP[k]) << n << " " << l;
            ASSERT_EQ(pair.BP[l], r.BP[k]) << n << " " << l;
            ASSERT_EQ(pair.s1[l], r.s1[k]) << n << " " << l;
            ASSERT_EQ(pair.s2[l], r.s2[k]) << n << " " << l;
        }
    }
    EXPECT_EQ(resets, 1); // the broken lanes of the stepped cores restarted once
    // Handed back, every lane carries on as the core that stepped alone.
    SvfCore back[2] = {first.core, second.core};
    for (int l = 0; l < lanes; ++l)
        pair.giveLane(l, back[l / 4], l % 4);
    for (int k = 0; k < c.cores; ++k)
    {
        const SvfCore::Vec x{{0.25f, -0.5f, 0.75f, -1.0f}};
        const SvfCore::Vec got = back[k].solve(x);
        const SvfCore::Vec want = reference[k].solve(x);
        for (int l = 0; l < SvfCore::kLanes; ++l)
            EXPECT_EQ(got[l], want[l]) << k << " " << l;
    }
}

// Two layouts stepped in one loop (two groups of voices) each give the bits, iterations and
// restarts of their own solve, although one converges in fewer iterations than the other
// and one has a lane that breaks.
TEST_P(SvfCorePairLayout, TwoLayoutsSteppedInOneLoopStepAsEachAlone)
{
    const PairLayoutCase& c = GetParam();
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    if (Simd::chooseWide(c.avx2) != c.avx2) GTEST_SKIP() << "no AVX2 on this processor";
    CascadeBank banks[4];
    for (CascadeBank& b : banks)
    {
        b.setup(kFs);
        b.core.setShape(1.42f, 1.0f, 2.0f);
    }
    // The second layout's lanes sit near self-oscillation and take more iterations.
    banks[0].coefficients(70.0f, 0.95f, 0.3f);
    banks[1].coefficients(110.0f, 0.2f, 0.8f);
    banks[2].coefficients(95.0f, 0.1f, 0.5f);
    banks[3].coefficients(60.0f, 0.05f, 0.1f);
    banks[2].core.c[0] = 0.02f;
    banks[3].core.c[3] = 0.04f;
    SvfCorePair together[2], alone[2];
    for (int p = 0; p < 2; ++p)
        for (int l = 0; l < SvfCorePair::kLanes; ++l)
        {
            // Layout p is built from banks 2p and 2p + 1, so lane 5 of the second layout is lane 1
            // of bank 3. Both copies load the same lanes and start out identical.
            together[p].takeLane(banks[2 * p + l / 4].core, l % 4, l);
            alone[p].takeLane(banks[2 * p + l / 4].core, l % 4, l);
        }
    const int lanes = 4 * c.cores;
    int resets = 0, unequalIterations = 0;
    for (int n = 0; n < 3000; ++n)
    {
        for (int p = 0; p < 2; ++p)
            for (int l = 0; l < lanes; ++l)
            {
                const float x = p == 0 ? 1.5f * std::sin(0.013f * static_cast<float>(n * (l + 1)))
                                       : ((n / (20 + 7 * l)) % 2 ? 2.5f : -2.5f);
                together[p].x[l] = alone[p].x[l] = x;
            }
        // Only the second layout is broken, in its last stepped lane (3 or 7), and through s2 this
        // time. The count of restarts below covers both layouts, so a total of 1 also proves that
        // the first one was left alone.
        if (n == 1700)
            for (SvfCorePair* broken : {&together[1], &alone[1]})
                broken->s2[lanes - 1] = std::nanf("");
        SvfCorePair::solveTwo(together[0], together[1], c.cores);
        alone[0].solve(c.cores);
        alone[1].solve(c.cores);
        unequalIterations += alone[0].lastIterations != alone[1].lastIterations;
        for (int p = 0; p < 2; ++p)
        {
            const SvfCorePair& got = together[p];
            const SvfCorePair& want = alone[p];
            ASSERT_EQ(got.lastIterations, want.lastIterations) << n << " " << p;
            ASSERT_EQ(got.lastResetLanes, want.lastResetLanes) << n << " " << p;
            resets += got.lastResetLanes != 0;
            // The solver's carried values y, yPrev and sigma are compared too: a difference there
            // might not reach the outputs until later samples.
            for (int l = 0; l < lanes; ++l)
                for (const auto row : {&SvfCorePair::LP, &SvfCorePair::HP, &SvfCorePair::BP, &SvfCorePair::s1,
                                       &SvfCorePair::s2, &SvfCorePair::y, &SvfCorePair::yPrev, &SvfCorePair::sigma})
                    ASSERT_EQ(std::bit_cast<std::uint32_t>((got.*row)[l]), std::bit_cast<std::uint32_t>((want.*row)[l]))
                        << n << " " << p << " " << l;
        }
    }
    EXPECT_EQ(resets, 1);              // the broken lane restarted once, in its own layout
    EXPECT_GT(unequalIterations, 100); // the layouts converged apart: the case shows something
}

// The last argument turns each case's name into the suffix of its test name, so the names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, SvfCorePairLayout,
                         ::testing::Values(PairLayoutCase{"OneCore", 1, false}, PairLayoutCase{"TwoCoresSse2", 2, false},
                                           PairLayoutCase{"TwoCoresAvx2", 2, true}),
                         [](const ::testing::TestParamInfo<PairLayoutCase>& info)
                         { return std::string(info.param.name); });

TEST(SvfCore, ANonFiniteLaneRestartsAloneAndTheOthersPlayOn)
{
    CascadeBank bank, reference;
    for (CascadeBank* b : {&bank, &reference})
    {
        b->setup(kFs);
        b->core.setShape(1.42f, 1.0f, 2.0f);
        b->coefficients(80.0f, 0.7f, 0.0f);
        // Both banks are driven alike for 200 samples so that the lanes carry non-zero states; a
        // restart of the wrong lane would otherwise be hard to see.
        for (int n = 0; n < 200; ++n)
            b->step(std::sin(0.05f * n));
    }
    bank.core.s1[3] = std::nanf("");
    // laneResets is a running count, so the test looks at how much it grows rather than at its
    // value.
    const int before = bank.core.laneResets;
    bank.step(0.3f);
    reference.step(0.3f);
    EXPECT_EQ(bank.core.laneResets, before + 1);
    EXPECT_EQ(bank.core.LP[3], 0.0f);
    EXPECT_EQ(bank.core.s1[3], 0.0f);
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(bank.core.LP[l], reference.core.LP[l]) << l;
    for (int n = 0; n < 100; ++n)
    {
        const float x = std::sin(0.05f * n);
        // The outputs must match exactly although lane 3 of the two banks now differs, so the
        // restarted lane must not leak into what the bank returns.
        EXPECT_EQ(bank.step(x), reference.step(x));
        EXPECT_TRUE(std::isfinite(bank.core.LP[3]));
    }
}

} // namespace
