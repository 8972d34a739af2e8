#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "OscTestSignals.h"
#include "modules/SarvoPro_OscBlep.h"
#include "modules/SvfCore.h"
#include "simd/SimdPath.h"

using M = SarvoPro_OscBlep;

namespace
{
float frac(float y)
{
    return y - std::floor(y);
}

// Phase distance on the circle.
float circularError(float a, float b)
{
    const float d = std::fabs(a - b);
    return d < 0.5f ? d : 1.0f - d;
}
} // namespace

// The slave's reaction to one sync event, mode by mode.
TEST(OscSync, ComputeSyncPhaseByMode)
{
    struct Case
    {
        std::uint8_t mode;
        float amount;
        std::uint64_t divide;
        float x;
        std::int32_t masterWraps;
        std::int32_t counterBefore;
        float expect;
        std::int32_t counterAfter;
        float ratio;
        std::uint8_t flip, reverse;
    };
    const Case cases[] = {
        {M::kSyncNudge, 0.0f, 0, 0.3f, 1, 0, -1.0f, 0, 1.0f, 0, 0},
        {M::kSyncNudge, 1.0f, 0, 0.3f, 1, 0, 0.0f, 0, 1.0f, 0, 0},
        {M::kSyncNudge, 0.5f, 0, 0.3f, 1, 0, 0.15f, 0, 1.0f, 0, 0},
        {M::kSyncJump, 0.0f, 0, 0.3f, 1, 0, 0.3f, 0, 1.0f, 0, 0},
        {M::kSyncJump, 0.25f, 0, 0.9f, 1, 0, 0.15f, 0, 1.0f, 0, 0},
        {M::kSyncFlip, 0.0f, 0, 0.3f, 1, 0, -1.0f, 0, 1.0f, 0, 0},
        {M::kSyncFlip, 1.0f, 0, 0.3f, 1, 0, 0.7f, 0, 1.0f, 0, 0},
        {M::kSyncFlip, 0.5f, 0, 0.2f, 1, 0, 0.5f, 0, 1.0f, 0, 0},
        {M::kSyncDetune, 1.0f, 0, 0.3f, 1, 0, -1.0f, 1, 4.0f, 0, 0},
        {M::kSyncDetune, 1.0f, 0, 0.3f, 1, 1, -1.0f, 0, 0.25f, 0, 0},
        {M::kSyncDetune, 0.5f, 0, 0.3f, 1, 0, -1.0f, 1, 2.5f, 0, 0},
        {M::kSyncDivide, 0.0f, 4, 0.3f, 7, 0, 0.75f, 1, 1.0f, 0, 0},
        {M::kSyncDivide, 0.0f, 4, 0.3f, -1, 0, 0.75f, 1, 1.0f, 0, 0},
        {M::kSyncDivide, 0.0f, 2, 0.3f, 8, 5, 0.0f, 6, 1.0f, 0, 0},
        {M::kSyncDivide, 0.1f, 0, 0.3f, 1, 100, -1.0f, 101, 1.0f, 0, 0},
        {M::kSyncDivide, 1.0f, 0, 0.3f, 1, 0, 0.0f, 0, 1.0f, 0, 0},
        {M::kSyncDivide, 0.5f, 0, 0.3f, 1, 3, -1.0f, 4, 1.0f, 0, 0},
        {M::kSyncDivide, 0.5f, 0, 0.3f, 1, 4, 0.0f, 0, 1.0f, 0, 0},
        {M::kSyncBounce, 0.0f, 0, 0.3f, 1, 0, -1.0f, 0, 1.0f, 0, 0},
        {M::kSyncBounce, 1.0f, 0, 0.3f, 1, 0, 0.3f, 0, 1.0f, 0, 1},
        {M::kSyncPolarity, 0.0f, 0, 0.3f, 1, 0, -1.0f, 0, 1.0f, 0, 0},
        {M::kSyncPolarity, 1.0f, 0, 0.3f, 1, 0, 0.3f, 0, 1.0f, 1, 0},
    };
    for (const Case& c : cases)
    {
        SarvoPro_OscBlep o;
        o.syncMode = c.mode;
        o.syncAmount = c.amount;
        o.divide = c.divide;
        o.syncCounter = c.counterBefore;
        o.freqRatio = 7.0f; // every mode starts from ratio 1
        const M::SyncEvent e{0.5f, 0.0f, 0.01f, c.masterWraps};
        const float p = o.computeSyncPhase(e, c.x);
        const std::string row = "mode " + std::to_string(c.mode) + " amount " + std::to_string(c.amount) +
                                " divide " + std::to_string(c.divide);
        EXPECT_NEAR(p, c.expect, 1e-6) << row;
        EXPECT_EQ(o.syncCounter, c.counterAfter) << row;
        EXPECT_FLOAT_EQ(o.freqRatio, c.ratio) << row;
        EXPECT_EQ(o.flipPending, c.flip) << row;
        EXPECT_EQ(o.reversePending, c.reverse) << row;
    }
}

TEST(OscSync, UnknownModeLogsAndDoesNotJump)
{
    osc_test::LogCapture log;
    SarvoPro_OscBlep o;
    o.syncMode = 7;
    o.syncAmount = 1.0f;
    EXPECT_EQ(o.computeSyncPhase({0.5f, 0.0f, 0.01f, 1}, 0.4f), -1.0f);
    EXPECT_EQ(log.count("SarvoPro_OscBlep::computeSyncPhase: Missing sync mode implementation!"), 1);
}

TEST(OscSync, RandomModesDrawFromTheFixedSeed)
{
    // Every oscillator starts from the same generator state, so two slaves decide alike.
    SarvoPro_OscBlep a, b;
    for (SarvoPro_OscBlep* o : {&a, &b})
    {
        o->syncMode = M::kSyncBounce;
        o->syncAmount = 0.5f;
    }
    int taken = 0;
    for (int i = 0; i < 400; ++i)
    {
        const float pa = a.computeSyncPhase({0.5f, 0.0f, 0.01f, i}, 0.3f);
        const float pb = b.computeSyncPhase({0.5f, 0.0f, 0.01f, i}, 0.3f);
        EXPECT_EQ(pa, pb);
        if (pa >= 0.0f) ++taken;
    }
    // r is uniform on [0.01, 0.99): amount 0.5 succeeds about half the time.
    EXPECT_GT(taken, 150);
    EXPECT_LT(taken, 250);
}

// A master and its slave sample by sample: at every master wrap the slave reacts as its
// mode says, and modes with nothing to do leave it running like a free twin.
TEST(OscSync, SlaveFollowsItsMasterPerSample)
{
    enum class Expect
    {
        Untouched,
        Restart,
        Divided,
        Mirror,
        Reverses,
        Flips,
        Alternates
    };
    struct Case
    {
        std::uint8_t mode;
        float amount;
        std::uint64_t divide;
        Expect expect;
    };
    const Case cases[] = {
        {M::kSyncNudge, 0.0f, 0, Expect::Untouched},   {M::kSyncFlip, 0.0f, 0, Expect::Untouched},
        {M::kSyncBounce, 0.0f, 0, Expect::Untouched},  {M::kSyncPolarity, 0.0f, 0, Expect::Untouched},
        {M::kSyncJump, 0.0f, 0, Expect::Untouched},    {M::kSyncDivide, 0.1f, 0, Expect::Untouched},
        {M::kSyncNudge, 1.0f, 0, Expect::Restart},     {M::kSyncDivide, 1.0f, 0, Expect::Restart},
        {M::kSyncDivide, 0.0f, 4, Expect::Divided},    {M::kSyncFlip, 1.0f, 0, Expect::Mirror},
        {M::kSyncBounce, 1.0f, 0, Expect::Reverses},   {M::kSyncPolarity, 1.0f, 0, Expect::Flips},
        {M::kSyncDetune, 1.0f, 0, Expect::Alternates},
    };
    const float masterInc = 0.0123f, slaveInc = 0.0311f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " amount " + std::to_string(c.amount));
        SarvoPro_OscBlep master, slave, twin;
        master.saw.level = 1.0f;
        slave.saw.level = twin.saw.level = 1.0f;
        master.slaves[0] = &slave;
        master.slaveCount = 1;
        slave.setSyncMode(c.mode);
        slave.syncAmount = c.amount;
        slave.divide = c.divide;
        master.reset(false);
        slave.reset(false);
        twin.reset(false);
        master.process(masterInc);
        slave.process(slaveInc);
        twin.process(slaveInc);

        int events = 0;
        float lastRatio = 0.0f;
        for (int n = 0; n < 3000; ++n)
        {
            const std::int32_t wrapsBefore = master.wrapCount;
            const float slaveBefore = slave.phase;
            const float directionBefore = slave.direction;
            const float polarityBefore = slave.saw.polarity;
            master.process(masterInc);
            const bool wrapped = master.wrapCount != wrapsBefore;
            const float g = slave.syncEvent.time;
            const float ys = slave.process(slaveInc);
            const float yt = twin.process(slaveInc);
            if (c.expect == Expect::Untouched)
            {
                ASSERT_NEAR(ys, yt, 2e-4) << "sample " << n;
                continue;
            }
            if (!wrapped) continue;
            ++events;
            const float inc = std::fabs(slave.increment);
            switch (c.expect)
            {
            case Expect::Restart:
                EXPECT_LT(circularError(slave.phase, (1.0f - g) * inc), 1e-5f);
                break;
            case Expect::Divided:
            {
                const float start = static_cast<float>(((master.wrapCount % 4) + 4) % 4) / 4.0f;
                EXPECT_LT(circularError(slave.phase, frac(start + (1.0f - g) * inc)), 1e-5f);
                break;
            }
            case Expect::Mirror:
            {
                const float p1 = frac(slaveBefore + g * inc);
                EXPECT_LT(circularError(slave.phase, frac(1.0f - p1 + (1.0f - g) * inc)), 1e-5f);
                break;
            }
            case Expect::Reverses:
                EXPECT_EQ(slave.direction, -directionBefore);
                break;
            case Expect::Flips:
                EXPECT_EQ(slave.saw.polarity, -polarityBefore);
                break;
            case Expect::Alternates:
                EXPECT_TRUE(slave.freqRatio == 4.0f || slave.freqRatio == 0.25f);
                EXPECT_NE(slave.freqRatio, lastRatio);
                lastRatio = slave.freqRatio;
                break;
            case Expect::Untouched:
                break;
            }
        }
        if (c.expect != Expect::Untouched)
        {
            EXPECT_GT(events, 20);
        }
    }
}

// Hard sync keeps the slave's period equal to the master's, and the band-limited restarts
// keep the synced saw far cleaner than a naive one.
TEST(OscSync, HardSyncedSawIsBandLimited)
{
    const double fs = 48000.0, fm = 1234.0, fsl = 3011.0;
    SarvoPro_OscBlep master, slave;
    master.sine.level = 1.0f;
    slave.saw.level = 1.0f;
    master.slaves[0] = &slave;
    master.slaveCount = 1;
    slave.syncAmount = 1.0f;
    master.reset(false);
    slave.reset(false);
    std::vector<float> y(osc_test::kFftSize);
    for (std::size_t n = 0; n < 2000 + y.size(); ++n)
    {
        master.process(static_cast<float>(fm / fs));
        const float v = slave.process(static_cast<float>(fsl / fs));
        if (n >= 2000) y[n - 2000] = v;
    }
    const auto r = osc_test::aliasReport(y, fm, fs, 20000.0);
    EXPECT_LT(r.worstAliasDb, -70.0) << r.worstAliasHz;
}

// The step chosen for the sounding components gives the samples of the full step, bit for
// bit: for each set of levels, on a master and on a slave in each sync mode, with a moving
// pulse width, phase offsets, a muted stretch (skip) and a reprime along the way.
TEST(OscSync, HeardStepForTheSoundingWaveformsEqualsTheFullStep)
{
    struct Levels
    {
        float sine, triangle, saw, pulse;
    };
    const Levels sets[] = {
        {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f},   {0.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f},   {0.4f, 0.6f, 0.0f, 0.0f},
        {0.0f, 0.3f, 0.7f, 0.0f}, {0.0f, 0.0f, 0.5f, 1e-7f}, {0.2f, 0.0f, 0.8f, 0.0f},
        {0.1f, 0.2f, 0.3f, 0.4f},
    };
    const std::uint8_t modes[] = {M::kSyncNudge,  M::kSyncJump,   M::kSyncFlip,    M::kSyncDetune,
                                  M::kSyncDivide, M::kSyncBounce, M::kSyncPolarity};
    auto setUp = [](M& o, const Levels& l)
    {
        o.sine.level = l.sine;
        o.triangle.level = l.triangle;
        o.saw.level = l.saw;
        o.pulse.level = l.pulse;
        o.sine.phaseOffset = 0.75f;
        o.triangle.phaseOffset = 0.1f;
        o.saw.phaseOffset = 0.3f;
        o.pulse.phaseOffset = 0.6f;
        o.reset(false);
    };
    for (const Levels& l : sets)
        for (const std::uint8_t mode : modes)
        {
            SCOPED_TRACE("levels " + std::to_string(l.sine) + " " + std::to_string(l.triangle) + " " +
                         std::to_string(l.saw) + " " + std::to_string(l.pulse) + ", mode " +
                         std::to_string(mode));
            // Pair a runs the full step, pair b the chosen one.
            M masterA, slaveA, masterB, slaveB;
            for (auto [master, slave] : {std::pair{&masterA, &slaveA}, std::pair{&masterB, &slaveB}})
            {
                setUp(*master, l);
                setUp(*slave, l);
                master->slaves[0] = slave;
                master->slaveCount = 1;
                slave->setSyncMode(mode);
                slave->syncAmount = 0.7f;
                slave->rate = master->rate = 1;
            }
            const M::HeardStep masterStep = M::heardStep(masterB.soundingWaveforms());
            const M::HeardStep slaveStep = M::heardStep(slaveB.soundingWaveforms());
            int differing = 0;
            for (int i = 0; i < 1500; ++i)
            {
                const float width = 0.5f + 0.45f * std::sin(0.01f * static_cast<float>(i));
                masterA.pulse.width = masterB.pulse.width = width;
                slaveA.pulse.width = slaveB.pulse.width = 1.0f - width;
                const float f1 = 0.0071f + 0.00001f * static_cast<float>(i % 97);
                const float f2 = i < 700 ? 0.0193f : 0.41f; // then several edges per step
                if (i == 900)
                {
                    masterA.reprime(f1);
                    masterB.reprime(f1);
                }
                const bool muted = i >= 400 && i < 450;
                const float a1 = masterA.process(f1), b1 = masterStep(masterB, f1);
                const float a2 = muted ? slaveA.skip(f2) : slaveA.process(f2);
                const float b2 = muted ? slaveB.skip(f2) : slaveStep(slaveB, f2);
                differing += std::bit_cast<std::uint32_t>(a1) != std::bit_cast<std::uint32_t>(b1);
                differing += std::bit_cast<std::uint32_t>(a2) != std::bit_cast<std::uint32_t>(b2);
            }
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(masterA.phase, masterB.phase);
            EXPECT_EQ(slaveA.phase, slaveB.phase);
        }
}

// A master that logs its wraps and runs a whole slice ahead of its slaves gives the samples and
// states of the master and slaves run sample by sample: each slave takes the logged notices
// before its own sample, and a muted slave walks its row with them. Over the sync modes, a
// slave at the master's rate and one at a quarter of it (whose notices of four master samples
// fall in one of its own), a sync amount that moves every sample, a master reprime (the
// prime's notices) and a slave reprime that drops a notice of its first sample.
TEST(OscSync, LoggedWrapsHandedLaterEqualTheNoticesOfTheWrapsThemselves)
{
    struct Case
    {
        std::uint8_t mode;
        std::uint64_t divide; // of the quarter-rate slave
        float amountFrom, amountTo;
    };
    const Case cases[] = {
        {M::kSyncNudge, 0, 0.0f, 0.0f},  {M::kSyncNudge, 0, 0.0f, 0.8f},  {M::kSyncJump, 0, 0.3f, 0.6f},
        {M::kSyncFlip, 0, 0.9f, 0.2f},   {M::kSyncDetune, 0, 0.5f, 0.5f}, {M::kSyncDivide, 0, 0.2f, 1.0f},
        {M::kSyncDivide, 4, 0.5f, 0.5f}, {M::kSyncBounce, 0, 0.7f, 0.4f}, {M::kSyncPolarity, 0, 0.6f, 0.6f},
    };
    constexpr int kSlice = 64, kSlices = 12, kPer = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", divide " + std::to_string(c.divide) + ", amount " +
                     std::to_string(c.amountFrom) + " to " + std::to_string(c.amountTo));
        // Set a runs sample by sample with the notices handed at the wraps; set b logs them.
        struct Set
        {
            M master, slave, quarter, mutedQuarter;
        } a, b;
        for (Set* s : {&a, &b})
        {
            for (M* o : {&s->master, &s->slave, &s->quarter, &s->mutedQuarter})
            {
                o->saw.level = 0.6f;
                o->pulse.level = 0.4f;
                o->triangle.level = 0.2f;
                o->maxIncrement = 3.0f;
                o->reset(false);
            }
            s->master.rate = s->slave.rate = kPer;
            s->quarter.rate = s->mutedQuarter.rate = 1;
            s->master.slaves[0] = &s->slave;
            s->master.slaves[1] = &s->quarter;
            s->master.slaves[2] = &s->mutedQuarter;
            s->master.slaveCount = 3;
            s->slave.setSyncMode(c.mode);
            for (M* q : {&s->quarter, &s->mutedQuarter})
            {
                q->setSyncMode(c.divide != 0 ? static_cast<std::uint8_t>(M::kSyncDivide) : c.mode);
                q->divide = c.divide;
                q->syncAmount = c.amountFrom;
            }
        }
        M::Notice notices[kSlice + 1];
        int differing = 0;
        for (int slice = 0; slice < kSlices; ++slice)
        {
            float f1[kSlice], f2[kSlice], fq[kSlice / kPer], width[kSlice], amount[kSlice];
            for (int j = 0; j < kSlice; ++j)
            {
                const int t = slice * kSlice + j;
                f1[j] = 0.011f + 0.002f * std::sin(0.05f * static_cast<float>(t));
                f2[j] = slice < 6 ? 0.0173f : 0.6f; // later several wraps per step
                width[j] = 0.5f + 0.4f * std::sin(0.013f * static_cast<float>(t));
                amount[j] = c.amountFrom + (c.amountTo - c.amountFrom) * static_cast<float>(t % 200) / 200.0f;
            }
            for (int i = 0; i < kSlice / kPer; ++i)
                fq[i] = 4.0f * f1[i * kPer] * 0.5f;
            const bool reprimeMaster = slice == 3, reprimeQuarter = slice == 5;
            for (Set* s : {&a, &b})
                s->master.sampleCounter = s->slave.sampleCounter = s->quarter.sampleCounter =
                    s->mutedQuarter.sampleCounter = 0;
            float ya[kSlice], yb[kSlice], sa[kSlice], sb[kSlice], qa[kSlice / kPer], qb[kSlice / kPer];
            // a: per sample, in the order of the voice.
            if (reprimeMaster) a.master.reprime(f1[0]);
            for (int i = 0; i < kSlice / kPer; ++i)
            {
                for (int k = 0; k < kPer; ++k)
                {
                    const int j = i * kPer + k;
                    a.master.pulse.width = width[j];
                    ya[j] = a.master.process(f1[j]);
                    a.slave.syncAmount = amount[j];
                    a.slave.pulse.width = 1.0f - width[j];
                    sa[j] = a.slave.process(f2[j]);
                }
                if (i == 0 && reprimeQuarter)
                {
                    a.quarter.reprime(fq[0]);
                    a.mutedQuarter.reprime(fq[0]);
                }
                qa[i] = a.quarter.process(fq[i]);
                a.mutedQuarter.skip(fq[i]);
            }
            // b: the master's row first, then each slave with the log.
            if (reprimeMaster) b.master.reprime(f1[0]);
            M::WrapLog log = {notices, kSlice + 1, 0, b.master.rate};
            b.master.wrapLog = &log;
            M::heardRow(b.master.soundingWaveforms())(b.master, f1, width, yb, kSlice);
            b.master.wrapLog = nullptr;
            int next = 0;
            for (int j = 0; j < kSlice; ++j)
            {
                b.slave.takeNotices(log, &next, static_cast<std::uint64_t>(j) + 1);
                b.slave.syncAmount = amount[j];
                b.slave.pulse.width = 1.0f - width[j];
                sb[j] = b.slave.process(f2[j]);
            }
            next = 0;
            for (int i = 0; i < kSlice / kPer; ++i)
            {
                b.quarter.takeNotices(log, &next, static_cast<std::uint64_t>(i + 1) * kPer);
                if (i == 0 && reprimeQuarter) b.quarter.reprime(fq[0]);
                qb[i] = b.quarter.process(fq[i]);
            }
            next = 0;
            int first = 0;
            if (reprimeQuarter)
            {
                b.mutedQuarter.takeNotices(log, &next, kPer);
                b.mutedQuarter.reprime(fq[0]);
                b.mutedQuarter.skip(fq[0]);
                first = 1;
            }
            b.mutedQuarter.skipRow(fq + first, kSlice / kPer - first, log, &next, static_cast<std::uint64_t>(first),
                                   kPer);
            for (int j = 0; j < kSlice; ++j)
            {
                differing += std::bit_cast<std::uint32_t>(ya[j]) != std::bit_cast<std::uint32_t>(yb[j]);
                differing += std::bit_cast<std::uint32_t>(sa[j]) != std::bit_cast<std::uint32_t>(sb[j]);
            }
            for (int i = 0; i < kSlice / kPer; ++i)
                differing += std::bit_cast<std::uint32_t>(qa[i]) != std::bit_cast<std::uint32_t>(qb[i]);
        }
        EXPECT_EQ(differing, 0);
        for (auto [x, y] : {std::pair{&a.master, &b.master}, std::pair{&a.slave, &b.slave},
                            std::pair{&a.quarter, &b.quarter}, std::pair{&a.mutedQuarter, &b.mutedQuarter}})
        {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(x->phase), std::bit_cast<std::uint32_t>(y->phase));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(x->increment), std::bit_cast<std::uint32_t>(y->increment));
            EXPECT_EQ(x->wrapCount, y->wrapCount);
            EXPECT_EQ(x->syncCounter, y->syncCounter);
            EXPECT_EQ(x->sampleCounter, y->sampleCounter);
            EXPECT_EQ(x->direction, y->direction);
            EXPECT_EQ(x->freqRatio, y->freqRatio);
            EXPECT_EQ(x->syncPending, y->syncPending);
            EXPECT_EQ(x->saw.polarity, y->saw.polarity);
        }
        // The muted slaves sound on alike.
        int after = 0;
        for (int k = 0; k < 200; ++k)
            after += std::bit_cast<std::uint32_t>(a.mutedQuarter.process(0.02f)) !=
                     std::bit_cast<std::uint32_t>(b.mutedQuarter.process(0.02f));
        EXPECT_EQ(after, 0);
    }
}

// A row of heard steps gives the samples of the full step taken sample by sample, where each
// step of the row starts from the positions the last one ended on: for each set of levels,
// from a running oscillator, a pending prime, a pending sync event of each kind of jump, a
// stale ring (after skips), steps of several cycles and a backward phase. The wraps hand
// the same notices, the state ends the same, and the ring sounds on the same afterwards.
TEST(OscSync, HeardRowEqualsTheFullStepSampleBySample)
{
    struct Levels
    {
        float sine, triangle, saw, pulse;
    };
    const Levels sets[] = {
        {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 0.3f, 0.7f, 0.0f}, {0.0f, 0.0f, 0.5f, 0.5f}, {0.4f, 0.6f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f, 0.4f},
    };
    struct Start
    {
        const char* name;
        bool prime, skipped;
        std::uint8_t syncMode; // of a pending sync event; kSyncNudge with amount 0 for none
        float frequency, direction;
        bool outside = false; // a row begun from a phase set just below the cycle
    };
    const Start starts[] = {
        {"running", false, false, M::kSyncNudge, 0.013f, 1.0f},
        {"prime", true, false, M::kSyncNudge, 0.013f, 1.0f},
        {"jump", false, false, M::kSyncJump, 0.013f, 1.0f},
        {"bounce", false, false, M::kSyncBounce, 0.013f, 1.0f},
        {"polarity", false, false, M::kSyncPolarity, 0.013f, 1.0f},
        {"stale ring", false, true, M::kSyncNudge, 0.013f, 1.0f},
        {"several cycles", false, false, M::kSyncNudge, 2.7f, 1.0f},
        {"backwards", false, false, M::kSyncNudge, 0.021f, -1.0f},
        {"phase below the cycle", false, false, M::kSyncNudge, 0.013f, 1.0f, true},
    };
    // Phase offsets (sine, triangle, saw, pulse): within a cycle, at its start, and past one
    // as the sub's are.
    const Levels offsets[] = {{0.75f, 0.1f, 0.3f, 0.6f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.9f, 1.25f, 1.6f, 1.05f}};
    const Simd::Path wasAvx2 = Simd::path();
    for (const bool avx2 : {false, true})
    {
        if (Simd::chooseWide(avx2) != avx2) continue; // no AVX2 on this processor
        for (const Levels& off : offsets)
            for (const Levels& l : sets)
                for (const Start& st : starts)
                {
                    SCOPED_TRACE(std::string(avx2 ? "AVX2" : "SSE2") + ", levels " + std::to_string(l.sine) + " " +
                                 std::to_string(l.triangle) + " " + std::to_string(l.saw) + " " +
                                 std::to_string(l.pulse) + ", " + st.name + ", offset " + std::to_string(off.sine));
                    M a, b;
                    for (M* o : {&a, &b})
                    {
                        o->sine.level = l.sine;
                        o->triangle.level = l.triangle;
                        o->saw.level = l.saw;
                        o->pulse.level = l.pulse;
                        o->sine.phaseOffset = off.sine;
                        o->triangle.phaseOffset = off.triangle;
                        o->saw.phaseOffset = off.saw;
                        o->pulse.phaseOffset = off.pulse;
                        o->maxIncrement = 3.0f;
                        o->reset(false);
                        o->setSyncMode(st.syncMode);
                        o->syncAmount = st.syncMode == M::kSyncNudge ? 0.0f : 0.99f;
                    }
                    const M::HeardRow row = M::heardRow(b.soundingWaveforms());
                    int differing = 0;
                    constexpr int kRow = 37;
                    for (int r = 0; r < 8; ++r)
                    {
                        float f[kRow], w[kRow], ya[kRow], yb[kRow];
                        for (int k = 0; k < kRow; ++k)
                        {
                            f[k] = st.frequency * (1.0f + 0.01f * static_cast<float>((r * kRow + k) % 17));
                            w[k] = 0.5f + 0.45f * std::sin(0.07f * static_cast<float>(r * kRow + k));
                        }
                        for (M* o : {&a, &b})
                        {
                            if (r == 3 && st.prime) o->reprime(f[0]);
                            if (r == 3 && st.skipped)
                                for (int k = 0; k < 5; ++k)
                                    o->skip(f[0]);
                            if (r % 2 == 1 && st.syncMode != M::kSyncNudge)
                            {
                                o->syncEvent = {0.4f, 0.2f, 0.01f, r};
                                o->syncPending = 1;
                            }
                            if (r == 1) o->direction = st.direction;
                            if (r == 2 && st.outside) o->phase = -0.005f;
                        }
                        // The wraps' notices, as a master's slaves would be handed them.
                        M::Notice na[kRow + 2], nb[kRow + 2];
                        M::WrapLog la = {na, kRow + 2, 0, a.rate}, lb = {nb, kRow + 2, 0, b.rate};
                        a.wrapLog = &la;
                        b.wrapLog = &lb;
                        for (int k = 0; k < kRow; ++k)
                        {
                            a.pulse.width = w[k];
                            ya[k] = a.process(f[k]);
                        }
                        row(b, f, w, yb, kRow);
                        a.wrapLog = b.wrapLog = nullptr;
                        for (int k = 0; k < kRow; ++k)
                            differing += std::bit_cast<std::uint32_t>(ya[k]) != std::bit_cast<std::uint32_t>(yb[k]);
                        ASSERT_EQ(la.count, lb.count) << "row " << r;
                        for (int k = 0; k < la.count; ++k)
                        {
                            SCOPED_TRACE("row " + std::to_string(r) + ", notice " + std::to_string(k));
                            EXPECT_EQ(na[k].sample, nb[k].sample);
                            EXPECT_EQ(std::bit_cast<std::uint32_t>(na[k].time),
                                      std::bit_cast<std::uint32_t>(nb[k].time));
                            EXPECT_EQ(std::bit_cast<std::uint32_t>(na[k].phase),
                                      std::bit_cast<std::uint32_t>(nb[k].phase));
                            EXPECT_EQ(std::bit_cast<std::uint32_t>(na[k].frequency),
                                      std::bit_cast<std::uint32_t>(nb[k].frequency));
                            EXPECT_EQ(na[k].wrapCount, nb[k].wrapCount);
                            EXPECT_EQ(na[k].fromPrime, nb[k].fromPrime);
                        }
                    }
                    EXPECT_EQ(differing, 0);
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.phase), std::bit_cast<std::uint32_t>(b.phase));
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.increment), std::bit_cast<std::uint32_t>(b.increment));
                    EXPECT_EQ(a.wrapCount, b.wrapCount);
                    EXPECT_EQ(a.sampleCounter, b.sampleCounter);
                    EXPECT_EQ(a.writeIndex, b.writeIndex);
                    EXPECT_EQ(a.readIndex, b.readIndex);
                    EXPECT_EQ(a.pulse.width, b.pulse.width);
                    EXPECT_EQ(a.pulse.previousWidth, b.pulse.previousWidth);
                    EXPECT_EQ(a.direction, b.direction);
                    // The ring goes on from where the row left it: later plain steps agree as well,
                    // the pulse width moving on from the row's last.
                    int after = 0;
                    for (int k = 0; k < 2 * M::kRingSize; ++k)
                    {
                        const float width = 0.3f + 0.2f * std::sin(0.05f * static_cast<float>(k));
                        a.pulse.width = b.pulse.width = width;
                        after += std::bit_cast<std::uint32_t>(a.process(st.frequency)) !=
                                 std::bit_cast<std::uint32_t>(b.process(st.frequency));
                    }
                    EXPECT_EQ(after, 0);
                }
    }
    Simd::choose(wasAvx2);
}

// Long rows of a slow oscillator, where most runs of samples cross nothing, begun at each
// slot of the ring modulo eight, on SSE2 and (where the processor has it) AVX2 registers:
// every sample and the ring left behind are those of the full step, wherever a run of the
// row's slots meets the end of the ring.
TEST(OscSync, LongHeardRowsAtEveryRingAlignmentEqualTheFullStep)
{
    const Simd::Path wasAvx2 = Simd::path();
    for (const bool avx2 : {false, true})
    {
        if (Simd::chooseWide(avx2) != avx2) continue; // no AVX2 on this processor
        for (int shift = 0; shift < 8; ++shift)
        {
            SCOPED_TRACE(std::string(avx2 ? "AVX2" : "SSE2") + ", shift " + std::to_string(shift));
            M a, b;
            for (M* o : {&a, &b})
            {
                o->sine.level = 0.5f;
                o->saw.level = 0.5f;
                o->sine.phaseOffset = 0.75f;
                o->reset(false);
                for (int k = 0; k < shift + 1; ++k)
                    o->process(0.002f);
            }
            const M::HeardRow row = M::heardRow(b.soundingWaveforms());
            constexpr int kRow = 3 * M::kRingSize + 7;
            float f[kRow], w[kRow], ya[kRow], yb[kRow];
            for (int k = 0; k < kRow; ++k)
            {
                f[k] = 0.002f + 0.0005f * std::sin(0.01f * static_cast<float>(k));
                w[k] = 0.5f;
            }
            for (int k = 0; k < kRow; ++k)
                ya[k] = a.process(f[k]);
            row(b, f, w, yb, kRow);
            int differing = 0;
            for (int k = 0; k < kRow; ++k)
                differing += std::bit_cast<std::uint32_t>(ya[k]) != std::bit_cast<std::uint32_t>(yb[k]);
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(a.writeIndex, b.writeIndex);
            int ringDiffering = 0;
            for (int k = 0; k < M::kRingSize; ++k)
                ringDiffering +=
                    std::bit_cast<std::uint32_t>(a.ring[k]) != std::bit_cast<std::uint32_t>(b.ring[k]);
            EXPECT_EQ(ringDiffering, 0);
        }
    }
    Simd::choose(wasAvx2);
}
