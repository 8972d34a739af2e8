#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "OscTestSignals.h"
#include "modules/SarvoPro_OscBlep.h"
#include "modules/SvfCore.h"
#include "simd/SimdPath.h"

using osc_test::aliasReport;

namespace
{

constexpr double kFs = 48000.0;

enum class Wave
{
    Sine,
    Triangle,
    Saw,
    Square
};

void setWave(SarvoPro_OscBlep& o, Wave w)
{
    o.sine.level = o.triangle.level = o.saw.level = o.pulse.level = 0.0f;
    switch (w)
    {
    case Wave::Sine:
        o.sine.level = 1.0f;
        break;
    case Wave::Triangle:
        o.triangle.level = 1.0f;
        break;
    case Wave::Saw:
        o.saw.level = 1.0f;
        break;
    case Wave::Square:
        o.pulse.level = 1.0f;
        break;
    }
}

std::vector<float> render(SarvoPro_OscBlep& o, float increment, std::size_t count)
{
    std::vector<float> out(count);
    for (auto& v : out)
        v = o.process(increment);
    return out;
}

// An independent integration of the windowed sinc (Simpson on a 16 times finer grid, long
// double): S1 and S2 at the table's grid points j / 64 - 128.
struct ReferenceIntegrals
{
    std::vector<long double> s1, s2; // indexed by j = 0 .. 16384

    ReferenceIntegrals()
    {
        const int fine = 16; // fine steps per table step
        const int n = 16384 * fine;
        const long double hf = 1.0L / (64.0L * fine);
        const long double pi = 3.1415927410125732L;
        auto h = [&](int i)
        {
            const long double x = i * hf - 128.0L;
            const long double t = static_cast<long double>(i) / n;
            const long double s = x == 0.0L ? 1.0L : std::sin(pi * x) / (pi * x);
            const long double tp = 2.0L * 3.14159265358979323846L * t;
            return (0.35875L - 0.48829L * std::cos(tp) + 0.14128L * std::cos(2 * tp) -
                    0.01168L * std::cos(3 * tp)) *
                   s;
        };
        // S1 on every second fine point by Simpson, then normalised.
        std::vector<long double> a(static_cast<std::size_t>(n / 2 + 1));
        a[0] = 0.0L;
        for (int m = 1; m <= n / 2; ++m)
            a[static_cast<std::size_t>(m)] = a[static_cast<std::size_t>(m - 1)] +
                                             hf / 3.0L * (h(2 * m - 2) + 4.0L * h(2 * m - 1) + h(2 * m));
        const long double total = a.back();
        for (auto& v : a)
            v /= total;
        // S2 by Simpson over S1's grid (step 2 hf).
        std::vector<long double> b(static_cast<std::size_t>(n / 4 + 1));
        b[0] = 0.0L;
        for (int m = 1; m <= n / 4; ++m)
            b[static_cast<std::size_t>(m)] =
                b[static_cast<std::size_t>(m - 1)] +
                2.0L * hf / 3.0L *
                    (a[static_cast<std::size_t>(2 * m - 2)] + 4.0L * a[static_cast<std::size_t>(2 * m - 1)] +
                     a[static_cast<std::size_t>(2 * m)]);
        s1.resize(16385);
        s2.resize(16385);
        for (int j = 0; j <= 16384; ++j)
        {
            s1[static_cast<std::size_t>(j)] = a[static_cast<std::size_t>(j * fine / 2)];
            s2[static_cast<std::size_t>(j)] = b[static_cast<std::size_t>(j * fine / 4)];
        }
    }
};

} // namespace

TEST(OscBlepTables, CheckpointsMatchAnIndependentIntegration)
{
    static const ReferenceIntegrals ref;
    const auto& step = SarvoPro_OscBlep::stepTable();
    const auto& ramp = SarvoPro_OscBlep::rampTable();
    struct Point
    {
        int r, k;
    };
    const Point points[] = {{0, 127}, {0, 128},  {32, 127}, {32, 128}, {16, 120}, {48, 135},
                            {1, 129}, {63, 126}, {64, 127}, {8, 100},  {40, 160}, {0, 64}};
    for (const Point& p : points)
    {
        const std::size_t j = static_cast<std::size_t>(p.r + 64 * p.k);
        const long double x = static_cast<long double>(j) / 64.0L - 128.0L;
        const bool after = p.k >= 128;
        const double wantStep = static_cast<double>(-(ref.s1[j] - (after ? 1.0L : 0.0L)));
        const double wantRamp = static_cast<double>(-2.0L * (ref.s2[j] - (after ? x : 0.0L)));
        EXPECT_NEAR(step[p.r][p.k], wantStep, 1e-6) << "step row " << p.r << " col " << p.k;
        EXPECT_NEAR(ramp[p.r][p.k], wantRamp, 2e-6) << "ramp row " << p.r << " col " << p.k;
    }
    // The unit step sits between columns 127 and 128: at row 0 column 128 is its centre.
    EXPECT_NEAR(step[0][128], 0.5, 1e-6);
    EXPECT_NEAR(step[64][127], -0.5, 1e-6);
}

TEST(OscBlepTables, SymmetricAndFreeOfTinyValues)
{
    const auto& step = SarvoPro_OscBlep::stepTable();
    const auto& ramp = SarvoPro_OscBlep::rampTable();
    int tiny = 0;
    for (int r = 0; r <= 64; ++r)
        for (int k = 0; k < 256; ++k)
        {
            // A residual mirrored in time is the negated step residual and the same ramp residual.
            EXPECT_NEAR(step[64 - r][255 - k], -step[r][k], 1e-6);
            EXPECT_NEAR(ramp[64 - r][255 - k], ramp[r][k], 1e-6);
            for (float v : {step[r][k], ramp[r][k]})
                if (v != 0.0f && std::fabs(v) < 1e-7f) ++tiny;
        }
    EXPECT_EQ(tiny, 0);
    EXPECT_EQ(step[0][0], 0.0f);
    EXPECT_EQ(step[64][255], 0.0f);
    EXPECT_EQ(ramp[0][0], 0.0f);
    EXPECT_TRUE(SarvoPro_OscBlep::tablesBuilt());
}

// Aliases of a saw and a square at 4567 Hz, forward and backward: everything below 20 kHz
// that is not a harmonic must stay 90 dB under the fundamental.
TEST(OscBlepAliasing, SawAndSquareStayNinetyDecibelsClean)
{
    struct Case
    {
        Wave wave;
        float direction;
    };
    const Case cases[] = {{Wave::Saw, 1.0f}, {Wave::Square, 1.0f}, {Wave::Saw, -1.0f}, {Wave::Square, -1.0f}};
    const double f0 = 4567.0;
    for (const Case& c : cases)
    {
        SarvoPro_OscBlep o;
        setWave(o, c.wave);
        o.reset(false);
        o.direction = c.direction;
        render(o, static_cast<float>(f0 / kFs), 3000);
        const auto x = render(o, static_cast<float>(f0 / kFs), osc_test::kFftSize);
        const auto r = aliasReport(x, f0, kFs, 20000.0);
        EXPECT_LT(r.worstAliasDb, -90.0) << "wave " << static_cast<int>(c.wave) << " dir " << c.direction
                                         << " at " << r.worstAliasHz << " Hz";
    }

    // The measurement itself sees aliasing: a naive saw fails it by far.
    std::vector<float> naive(osc_test::kFftSize);
    double ph = 0.0;
    for (auto& v : naive)
    {
        ph += f0 / kFs;
        ph -= std::floor(ph);
        v = static_cast<float>(2.0 * ph - 1.0);
    }
    EXPECT_GT(aliasReport(naive, f0, kFs, 20000.0).worstAliasDb, -30.0);
}

// Triangle and sine are smooth enough for the same bound.
TEST(OscBlepAliasing, TriangleAndSineStayClean)
{
    for (Wave w : {Wave::Triangle, Wave::Sine})
    {
        SarvoPro_OscBlep o;
        setWave(o, w);
        o.reset(false);
        render(o, static_cast<float>(4567.0 / kFs), 3000);
        const auto x = render(o, static_cast<float>(4567.0 / kFs), osc_test::kFftSize);
        EXPECT_LT(aliasReport(x, 4567.0, kFs, 20000.0).worstAliasDb, -90.0) << static_cast<int>(w);
    }
}

// A pulse whose width sweeps every sample keeps its edges band-limited.
TEST(OscBlepAliasing, MovingPulseWidthStaysClean)
{
    SarvoPro_OscBlep o;
    setWave(o, Wave::Square);
    o.reset(false);
    std::vector<float> x(osc_test::kFftSize);
    for (std::size_t n = 0; n < 3000 + x.size(); ++n)
    {
        // A slow sweep (0.5 Hz) so its sidebands stay inside the harmonics' guard bands.
        o.pulse.width = 0.5f + 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 0.5 * n / kFs));
        const float v = o.process(static_cast<float>(2345.0 / kFs));
        if (n >= 3000) x[n - 3000] = v;
    }
    EXPECT_LT(aliasReport(x, 2345.0, kFs, 20000.0).worstAliasDb, -80.0);
}

TEST(OscBlepLookAhead, FirstSampleIsOneIncrementAfterTheStart)
{
    SarvoPro_OscBlep o;
    setWave(o, Wave::Sine);
    o.reset(false);
    const float inc = 0.01f;
    const float first = o.process(inc);
    EXPECT_NEAR(first, std::sin(2.0 * M_PI * inc), 1e-5);
    EXPECT_EQ(o.readIndex, (o.writeIndex + 256 - 128) % 256);
}

// A change of frequency reaches the output exactly 128 samples after it was applied.
TEST(OscBlepLookAhead, FrequencyChangeAppearsExactly128SamplesLater)
{
    SarvoPro_OscBlep a, b;
    setWave(a, Wave::Sine);
    setWave(b, Wave::Sine);
    a.reset(false);
    b.reset(false);
    const int change = 300;
    int firstDifference = -1;
    for (int n = 0; n < change + 400; ++n)
    {
        const float ya = a.process(0.01f);
        const float yb = b.process(n >= change ? 0.013f : 0.01f);
        if (firstDifference < 0 && ya != yb) firstDifference = n;
    }
    EXPECT_EQ(firstDifference, change + 128);
}

TEST(OscBlepLookAhead, ReprimeMakesTheNewFrequencyAudibleAtOnce)
{
    SarvoPro_OscBlep o;
    setWave(o, Wave::Sine);
    o.reset(false);
    render(o, 0.01f, 500);
    o.reprime(0.02f);
    const auto y = render(o, 0.02f, 100);
    // A sine of angular step w satisfies y[n+1] + y[n-1] = 2 cos(w) y[n].
    double num = 0.0, den = 0.0;
    for (std::size_t n = 1; n + 1 < y.size(); ++n)
    {
        num += (static_cast<double>(y[n + 1]) + y[n - 1]) * y[n];
        den += 2.0 * static_cast<double>(y[n]) * y[n];
    }
    const double cyclesPerSample = std::acos(num / den) / (2.0 * M_PI);
    EXPECT_NEAR(cyclesPerSample, 0.02, 1e-4);
}

TEST(OscBlepPhase, IncrementZeroStandsStill)
{
    SarvoPro_OscBlep o;
    o.saw.level = 1.0f;
    o.pulse.level = 1.0f;
    o.triangle.level = 1.0f;
    o.phase = 0.3f;
    o.reset(true);
    const auto y = render(o, 0.0f, 400);
    for (float v : y)
        EXPECT_FLOAT_EQ(v, y.back());
    EXPECT_FLOAT_EQ(o.phase, 0.3f);
    EXPECT_EQ(o.wrapCount, 0);
}

// Steps of more than one cycle (oscillator 2 under FM may reach three cycles per sample):
// every discontinuity of the step is corrected, so a waveform whose harmonics all lie above
// the Nyquist frequency renders as near silence instead of a loud alias, and every wrap counts.
TEST(OscBlepPhase, StepsOfSeveralCyclesCorrectEveryDiscontinuity)
{
    struct Case
    {
        Wave wave;
        float increment;
        float direction;
    };
    const Case cases[] = {{Wave::Saw, 1.25f, 1.0f},      {Wave::Saw, 2.6f, 1.0f},
                          {Wave::Saw, 1.25f, -1.0f},     {Wave::Square, 1.25f, 1.0f},
                          {Wave::Square, 2.6f, -1.0f},   {Wave::Triangle, 1.25f, 1.0f},
                          {Wave::Triangle, 2.6f, -1.0f}, {Wave::Saw, 0.75f, 1.0f}};
    for (const Case& c : cases)
    {
        SarvoPro_OscBlep o;
        setWave(o, c.wave);
        o.maxIncrement = 3.0f;
        o.reset(false);
        o.direction = c.direction;
        const int n = 4000;
        const auto y = render(o, c.increment, n);
        EXPECT_LT(osc_test::rms(y, 300), 2e-3)
            << "wave " << static_cast<int>(c.wave) << " inc " << c.increment << " dir " << c.direction;
        const double travelled = static_cast<double>(c.increment) * (n + 128);
        EXPECT_NEAR(std::abs(o.wrapCount), std::floor(travelled), 1.0);
    }
}

// A row of unheard samples walked in one go leaves the oscillator as the same number of skip
// calls does, and it sounds on from there alike: from a running oscillator, a pending prime
// or sync event, a detuned ratio, a reversed direction, steps of several cycles, a NaN and
// rows that are no whole number of registers; a master that logs its wraps logs the same
// notices.
TEST(OscBlepPhase, SkipRowLeavesTheStateOfSkipPerSample)
{
    struct Case
    {
        const char* name;
        bool prime;
        bool syncEvent;
        float ratio;
        float direction;
        float scale; // of the frequency row
        int count;
        bool master = false; // with a slave, its wraps logged
    };
    const Case cases[] = {
        {"running", false, false, 1.0f, 1.0f, 1.0f, 64},    {"prime pending", true, false, 1.0f, 1.0f, 1.0f, 64},
        {"sync pending", false, true, 1.0f, 1.0f, 1.0f, 48}, {"ratio", false, false, 1.6f, 1.0f, 1.0f, 64},
        {"backwards", false, false, 1.0f, -1.0f, 1.0f, 16},  {"several cycles", false, false, 1.0f, 1.0f, 90.0f, 64},
        {"nothing", false, false, 1.0f, 1.0f, 1.0f, 0},      {"one", true, false, 1.0f, 1.0f, 1.0f, 1},
        {"not a number", false, false, 1.0f, 1.0f, std::nanf(""), 16},
        {"beyond the limit, uneven row after a sync event", false, true, 1.0f, 1.0f, 200.0f, 47},
        {"uneven row", false, false, 1.3f, -1.0f, 1.0f, 61},
        {"master", false, false, 1.0f, 1.0f, 1.0f, 64, true},
        {"master, prime pending", true, false, 1.0f, 1.0f, 1.0f, 64, true},
        {"master, several cycles, backwards", false, false, 1.0f, -1.0f, 90.0f, 61, true},
    };
    float row[64];
    for (int k = 0; k < 64; ++k)
        row[k] = 0.013f + 0.0004f * static_cast<float>(k);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SarvoPro_OscBlep a, b;
        for (SarvoPro_OscBlep* o : {&a, &b})
        {
            setWave(*o, Wave::Saw);
            o->pulse.level = 0.3f;
            o->maxIncrement = 3.0f;
            o->setSyncMode(SarvoPro_OscBlep::kSyncJump);
            o->syncAmount = 0.4f;
            o->reset(false);
            for (int k = 0; k < 300; ++k)
                o->process(0.021f);
            if (c.prime) o->reprime(0.02f);
            if (c.syncEvent)
            {
                o->syncEvent = {0.25f, 0.1f, 0.01f, 3};
                o->syncPending = 1;
            }
            o->freqRatio = c.ratio;
            o->direction = c.direction;
            o->pulse.width = 0.7f;
        }
        SarvoPro_OscBlep slaveA, slaveB;
        SarvoPro_OscBlep::Notice na[80], nb[80];
        SarvoPro_OscBlep::WrapLog la = {na, 80, 0, a.rate}, lb = {nb, 80, 0, b.rate};
        if (c.master)
        {
            a.slaves[0] = &slaveA;
            b.slaves[0] = &slaveB;
            a.slaveCount = b.slaveCount = 1;
            a.wrapLog = &la;
            b.wrapLog = &lb;
        }
        float scaled[64];
        for (int k = 0; k < 64; ++k)
            scaled[k] = row[k] * c.scale;
        for (int k = 0; k < c.count; ++k)
            a.skip(scaled[k]);
        b.skipRow(scaled, c.count);
        a.wrapLog = b.wrapLog = nullptr;
        ASSERT_EQ(la.count, lb.count);
        for (int k = 0; k < la.count; ++k)
        {
            SCOPED_TRACE("notice " + std::to_string(k));
            EXPECT_EQ(na[k].sample, nb[k].sample);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(na[k].time), std::bit_cast<std::uint32_t>(nb[k].time));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(na[k].phase), std::bit_cast<std::uint32_t>(nb[k].phase));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(na[k].frequency), std::bit_cast<std::uint32_t>(nb[k].frequency));
            EXPECT_EQ(na[k].wrapCount, nb[k].wrapCount);
            EXPECT_EQ(na[k].fromPrime, nb[k].fromPrime);
        }
        if (c.master)
        {
            EXPECT_GT(la.count, 0);
        }
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.phase), std::bit_cast<std::uint32_t>(b.phase));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.increment), std::bit_cast<std::uint32_t>(b.increment));
        EXPECT_EQ(a.wrapCount, b.wrapCount);
        EXPECT_EQ(a.sampleCounter, b.sampleCounter);
        EXPECT_EQ(a.primePending, b.primePending);
        EXPECT_EQ(a.syncPending, b.syncPending);
        EXPECT_EQ(a.ringStale, b.ringStale);
        EXPECT_EQ(a.pulse.previousWidth, b.pulse.previousWidth);
        int differing = 0;
        for (int k = 0; k < 300; ++k)
        {
            const float f = 0.017f + 0.0001f * static_cast<float>(k % 13);
            differing += std::bit_cast<std::uint32_t>(a.process(f)) != std::bit_cast<std::uint32_t>(b.process(f));
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(OscBlepPhase, IncrementIsBoundedByMaxIncrement)
{
    SarvoPro_OscBlep o;
    o.saw.level = 1.0f;
    o.maxIncrement = 0.25f;
    o.reset(false);
    o.process(0.9f);
    EXPECT_FLOAT_EQ(o.increment, 0.25f);
    o.process(std::nanf(""));
    EXPECT_FLOAT_EQ(o.increment, 0.25f);
}

TEST(OscBlepControls, PhaseInvertAndModeLeavingRestoreState)
{
    SarvoPro_OscBlep o;
    o.setPhaseInvert(true);
    EXPECT_EQ(o.pulse.gain, 1.0f);
    EXPECT_EQ(o.saw.gain, -1.0f);
    EXPECT_EQ(o.sine.gain, -1.0f);
    EXPECT_EQ(o.triangle.gain, -1.0f);
    o.setPhaseInvert(false);
    EXPECT_EQ(o.pulse.gain, -1.0f);
    EXPECT_EQ(o.saw.gain, 1.0f);

    o.setSyncMode(SarvoPro_OscBlep::kSyncPolarity);
    o.saw.polarity = o.pulse.polarity = -1.0f;
    o.setSyncMode(SarvoPro_OscBlep::kSyncBounce);
    EXPECT_EQ(o.saw.polarity, 1.0f);
    EXPECT_EQ(o.pulse.polarity, 1.0f);
    o.direction = -1.0f;
    o.reversePending = 1;
    o.setSyncMode(SarvoPro_OscBlep::kSyncJump);
    EXPECT_EQ(o.direction, 1.0f);
    EXPECT_EQ(o.reversePending, 0);
}

// The residuals added on AVX registers give the bits of the SSE2 loop: every waveform's
// corrections, from every read slot of the ring (both of its straight runs), with sync jumps
// and moving pulse widths adding residuals of every sub-sample position.
TEST(OscBlepResidual, AvxRegistersGiveTheBitsOfTheSseLoop)
{
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    if (!Simd::chooseWide(true)) GTEST_SKIP() << "no AVX2 on this processor";
    struct Case
    {
        const char* name;
        Wave wave;
        float increment;
        bool sync;
    };
    const Case cases[] = {
        {"saw", Wave::Saw, 0.013f, false},          {"square", Wave::Square, 0.029f, false},
        {"triangle", Wave::Triangle, 0.041f, false}, {"sine with sync jumps", Wave::Sine, 0.011f, true},
        {"saw, fast, sync jumps", Wave::Saw, 0.37f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SarvoPro_OscBlep wide, narrow;
        std::vector<float> out[2];
        for (int path = 0; path < 2; ++path)
        {
            SarvoPro_OscBlep& o = path == 0 ? wide : narrow;
            Simd::chooseWide(path == 0);
            setWave(o, c.wave);
            o.pulse.level += 0.5f;
            o.setSyncMode(SarvoPro_OscBlep::kSyncJump);
            o.syncAmount = 0.3f;
            o.maxIncrement = 3.0f;
            o.reset(false);
            for (int k = 0; k < 3 * SarvoPro_OscBlep::kRingSize; ++k)
            {
                if (c.sync && k % 37 == 5)
                {
                    o.syncEvent = {0.1f + 0.013f * static_cast<float>(k % 61), 0.2f, 0.01f, k};
                    o.syncPending = 1;
                }
                o.pulse.width = 0.5f + 0.4f * std::sin(0.031f * static_cast<float>(k));
                out[path].push_back(o.process(c.increment));
            }
        }
        int differing = 0;
        for (std::size_t k = 0; k < out[0].size(); ++k)
            differing += std::bit_cast<std::uint32_t>(out[0][k]) != std::bit_cast<std::uint32_t>(out[1][k]);
        EXPECT_EQ(differing, 0);
    }
}
