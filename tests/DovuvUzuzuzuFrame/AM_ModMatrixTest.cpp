#include <gtest/gtest.h>

#include "ObjectLibrary/AM_RealtimeLog.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AM_FrameLogCapture.h"
#include "AM_ParaModTestRig.h"
#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
using P = AM_ParameterProcessor;

// A matrix with one slot aimed at parameter 0 of a target module; source 5 is a plain
// global source, source 6 a per-voice source, source 7 the trigger, source 8 the via.
struct MatrixRig
{
    // The default range of -100 to 100 makes one percent of depth equal one unit, so most expected
    // values can be read straight off the depth.
    explicit MatrixRig(float lo = -100, float hi = 100, const char* name = "MM1: ModMatrix 1",
                       std::int32_t slots = 1)
        : matrix(&engine, name, nullptr, slots), block(matrix)
    {
        engine.addModule(&target);
        engine.addModule(&matrix);
        engine.setSourceName(6, "Voice", 0x8);
        target.copyCount = 8;
        targetId = engine.addParameter(&target, 0, kParamKind_Float, lo, hi, kParam_ModTarget, 0);
        // Source, target and curve are set before prepareSlots at the end, so that the slots are
        // prepared from a filled block. Curve 2 is the linear one, listed as "None / Linear" among
        // the value names, which keeps shaping out of tests that are about something else.
        b().v[P::kActive].i = 1;
        b().v[P::kSource].i = 5;
        b().v[P::kViaDepth].f = 100.0f;
        b().v[P::kTarget].i = targetId;
        b().v[P::kCurve].i = 2;
        matrix.prepareSlots(&engine.record);
    }
    P::Block& b() { return block.b; }
    // The amount of slot 0 for row r at a source position with the target at `base`.
    float amount(float base = 0.0f, std::int32_t row = 0, std::int32_t position = 0)
    {
        // The base goes in through the address of a local, so nothing done to it here can reach
        // the target module's own cells or a later call.
        float cell = base;
        return matrix.computeModulation(&target, row, 0, position, &engine.record, &cell, b());
    }
    // Switches the source as a parameter edit would: the block gets the new index first, then the
    // matrix is told, so the block is already up to date when parameterChanged runs. Call it after
    // setSourceName when a test depends on the source's name or flag.
    void selectSource(std::int32_t index)
    {
        b().v[P::kSource].i = index;
        AM_ParameterUpdate change{P::kSource, static_cast<float>(index), 0.0f};
        matrix.parameterChanged(change);
    }

    // The declaration order matters, as members are built from top to bottom: target and matrix
    // take the engine's address, and block is built from the matrix. Destruction runs the other
    // way, so the engine outlives the objects that point to it.
    ModTestEngine engine;
    ModTargetModule target{&engine, "VCO: Oscillator"};
    AM_ModMatrix matrix;
    ProcessorBlock block;
    std::int32_t targetId = 0;
};
} // namespace

TEST(AM_ModMatrix, ShapingTable)
{
    struct Case
    {
        // The range is handed to the rig's constructor, since it belongs to the registered
        // parameter. The base is passed with the call, because a quantised amount near the edge of
        // the range depends on it.
        float lo, hi, base; // target range and value
        float source, depth;
        // Quantize 1, 2 and 12 round to multiples of that many units: -7.6 in steps of 2 is -3.8
        // steps, so -8. With a range of -64 to 64 one percent is 0.64 units, so the depth 7.4 /
        // 0.64 gives 7.4 and rounds to 12; from base 60 that would reach 72, past 64, and one step
        // back leaves 0. Value 13 selects the overtone series, 14 and up the scales.
        std::int32_t curve, rectify, quantize;
        float expected;
        // Zero where the result must be exact, as for whole steps. The soft curves get 0.05
        // because their expected value rests on a rounded constant.
        float tolerance;
    };
    // Used by the rows for curves 0 and 1 at full source: curve 0 is expected at 100 × 0.99984 =
    // 99.984, curve 1 halfway between that and the linear 100, at 99.992.
    const float t1 = 0.99984f; // t(1) / tanh(1)
    // Curve 3 squares but keeps the sign (-0.5 gives -25) and curve 4 cubes (0.5 gives 0.125, so
    // 12.5). Rectify 1 drops negative values, 2 drops positive ones, 3 makes the value positive
    // and 4 negative. Rectify 5 is no sign flip: -0.5 becomes (-0.5 + 1) / 2 = 0.25, so 25. In the
    // overtone rows 4 percent is one harmonic and the result is 12 × log2(harmonic): 8 is the
    // second, giving 12, and 50 / 4 = 12.5 counts as the 12th, giving 43.02.
    const Case cases[] = {
        {-100, 100, 0, 0.5f, 100, 2, 0, 0, 50.0f, 1e-4f},
        {-100, 100, 0, 0.5f, 100, 4, 0, 0, 12.5f, 1e-4f},
        {-100, 100, 0, -0.5f, 100, 3, 0, 0, -25.0f, 1e-4f},
        {-100, 100, 0, 1.0f, 100, 0, 0, 0, 100.0f * t1, 0.05f},
        {-100, 100, 0, 1.0f, 100, 1, 0, 0, 50.0f * (t1 + 1.0f), 0.05f},
        {-100, 100, 0, -0.3f, 100, 2, 1, 0, 0.0f, 0.0f},
        {-100, 100, 0, 0.3f, 100, 2, 2, 0, 0.0f, 0.0f},
        {-100, 100, 0, -0.3f, 100, 2, 3, 0, 30.0f, 1e-4f},
        {-100, 100, 0, 0.3f, 100, 2, 4, 0, -30.0f, 1e-4f},
        {-100, 100, 0, -0.5f, 100, 2, 5, 0, 25.0f, 1e-4f},
        // The range scale: 0..200 counts 2 per percent, -50..50 half a unit.
        {0, 200, 0, 0.5f, 10, 2, 0, 0, 10.0f, 1e-4f},
        {-50, 50, 0, 1.0f, 10, 2, 0, 0, 5.0f, 1e-4f},
        // Quantising in steps.
        {-100, 100, 0, 1.0f, 7.4f, 2, 0, 12, 12.0f, 0.0f},
        {-100, 100, 0, 1.0f, 7.4f, 2, 0, 1, 7.0f, 0.0f},
        {-100, 100, 0, 1.0f, -7.6f, 2, 0, 2, -8.0f, 0.0f},
        {-64, 64, 60, 1.0f, 7.4f / 0.64f, 2, 0, 12, 0.0f, 0.0f}, // 12 is stepped back once
        {-64, 64, -60, 1.0f, -7.4f / 0.64f, 2, 0, 12, 0.0f, 0.0f},
        // The overtone series reads v in percent after depth.
        {-100, 100, 0, 1.0f, 3, 2, 0, 13, 0.0f, 0.0f},
        {-100, 100, 0, 1.0f, 4, 2, 0, 13, 0.0f, 1e-5f},
        {-100, 100, 0, 1.0f, 8, 2, 0, 13, 12.0f, 1e-4f},
        {-100, 100, 0, 1.0f, 50, 2, 0, 13, 43.02f, 0.01f},
        {-100, 100, 0, 1.0f, 100, 2, 0, 13, 55.73f, 0.01f},
        {-100, 100, 90, 1.0f, 100, 2, 0, 13, 10.0f, 0.0f}, // stays inside the range
        // Scales, also below zero.
        {-100, 100, 0, 1.0f, 4, 2, 0, 14, 3.0f, 0.0f},
        {-100, 100, 0, 1.0f, 13, 2, 0, 14, 12.0f, 0.0f},
        {-100, 100, 0, 1.0f, -1, 2, 0, 14, -2.0f, 0.0f},
        {-100, 100, 0, 1.0f, -13, 2, 0, 14, -14.0f, 0.0f},
        {-100, 100, 0, 1.0f, -99.6f, 2, 0, 15, -101.0f, 0.0f}, // r = 8: -100 - 8 + 7
        {-100, 100, 0, 1.0f, 10, 2, 0, 16, 10.0f, 0.0f},       // period 7: 10 = 7 + 3
        {-100, 100, 0, 1.0f, -2, 2, 0, 19, -3.0f, 0.0f},       // r = 5: -7 + 4
        {-100, 100, 0, 1.0f, 6, 2, 0, 17, 5.0f, 0.0f},
        {-100, 100, 0, 1.0f, 3, 2, 0, 18, 4.0f, 0.0f},
        {-100, 100, 0, 1.0f, 4.6f, 2, 0, 20, 7.0f, 0.0f},
        {-100, 100, 95, 1.0f, 11, 2, 0, 20, 5.0f, 0.0f}, // above the top: max - base
    };
    for (const Case& c : cases)
    {
        // A new rig for each row keeps held values, slew state and the previous row's settings out
        // of the result.
        MatrixRig rig(c.lo, c.hi);
        rig.engine.globals[5] = c.source;
        // These are written after the rig has prepared its slots, and still take effect:
        // computeModulation gets the block with the call, so depth, curve, rectify and quantize
        // need no second prepareSlots here.
        rig.b().v[P::kDepth].f = c.depth;
        rig.b().v[P::kCurve].i = c.curve;
        rig.b().v[P::kRectify].i = c.rectify;
        rig.b().v[P::kQuantize].i = c.quantize;
        EXPECT_NEAR(rig.amount(c.base), c.expected, c.tolerance)
            << "curve " << c.curve << " rectify " << c.rectify << " quantize " << c.quantize << " depth "
            << c.depth;
        // Switched off, every setting gives 0.
        rig.b().v[P::kActive].i = 0;
        EXPECT_EQ(rig.amount(0.0f), 0.0f);
    }
}

// With d as the via depth over 100, a positive d scales the source by 1 - d + d × via, a negative
// one by 1 + d × via. So d = 0.5 with via 0 leaves half, 50, and d = -1 with via 0.25 leaves 1 -
// 0.25, giving 75. At d = 0 the via has no effect, whatever its value.
TEST(AM_ModMatrix, ViaScalesTheSource)
{
    struct Case
    {
        float viaDepth, via, expected;
    };
    for (const Case c : {Case{100, 0.25f, 25}, Case{50, 0.0f, 50}, Case{-100, 0.25f, 75}, Case{-50, 1.0f, 50},
                         Case{0, 0.0f, 100}})
    {
        MatrixRig rig;
        rig.engine.globals[5] = 1.0f;
        rig.engine.globals[8] = c.via;
        rig.b().v[P::kVia].i = 8;
        rig.b().v[P::kViaDepth].f = c.viaDepth;
        rig.b().v[P::kDepth].f = 100;
        EXPECT_NEAR(rig.amount(), c.expected, 1e-4f) << c.viaDepth << " " << c.via;
    }
}

TEST(AM_ModMatrix, PerVoiceSourcesAreReadAtTheSourcePosition)
{
    MatrixRig rig;
    rig.b().v[P::kDepth].f = 100;
    rig.engine.globals[6] = 0.1f;
    // The buffer holds 16 values per source, so this is position 7 of source 6. Global and
    // buffered values differ for both sources, which lets each result show where it was read.
    rig.engine.buffer[16 * 6 + 7] = 0.5f;
    rig.engine.globals[5] = 0.2f;
    rig.engine.buffer[16 * 5 + 7] = 0.9f;
    rig.selectSource(6);
    EXPECT_FLOAT_EQ(rig.amount(0, 0, 7), 50.0f);
    EXPECT_FLOAT_EQ(rig.amount(0, 0, 0), 10.0f); // position 0: the global value
    rig.selectSource(5);
    EXPECT_FLOAT_EQ(rig.amount(0, 0, 7), 20.0f); // not a per-voice source
    // Indices that name no source, above the sources or below zero, must count as a source of 0.
    rig.selectSource(200);
    EXPECT_FLOAT_EQ(rig.amount(0, 0, 7), 0.0f);
    rig.selectSource(-3);
    EXPECT_FLOAT_EQ(rig.amount(0, 0, 7), 0.0f);
}

TEST(AM_ModMatrix, ModulationReachesTheTargetBlockDuringItsRun)
{
    MatrixRig rig;
    rig.b().v[P::kDepth].f = 50;
    rig.engine.globals[5] = 0.5f;
    rig.target.cells[0] = 10.0f;
    // The record's count is moved on and the slots prepared again before the run, the order the
    // chain tests further down also follow.
    rig.engine.record.subBlockCount = 8;
    rig.matrix.prepareSlots(&rig.engine.record);
    float snapshot[16];
    // The run gets a copy of the cells, so the modulation must land in the copy (10 + 0.5 × 50 =
    // 35) while the module's own cell stays at 10.
    std::memcpy(snapshot, rig.target.cells, sizeof snapshot);
    applyModulation(rig.target, snapshot, 3, 15, &rig.engine.record);
    EXPECT_FLOAT_EQ(snapshot[0], 10.0f + 25.0f);
    EXPECT_FLOAT_EQ(rig.target.cells[0], 10.0f);
    // The restore is given the module, not the copy, yet has to put the value back in the copy:
    // each slot must remember the address it changed.
    restoreAll(&rig.matrix, rig.target);
    EXPECT_FLOAT_EQ(snapshot[0], 10.0f);
}

TEST(AM_ModMatrix, NestedMatrixActsOnTheCopyOnly)
{
    ModTestEngine engine;
    ModTargetModule target{&engine, "VCO: Oscillator"};
    AM_ModMatrix first{&engine, "MM1: ModMatrix 1", nullptr, 1};
    // Passing the first matrix as the previous one links the two into a chain, which is why
    // restoreAll can start at the second and still undo what the first did.
    AM_ModMatrix second{&engine, "MM2: ModMatrix 2", &first, 1};
    ProcessorBlock firstBlock{first};
    ProcessorBlock secondBlock{second};
    engine.addModule(&target);
    engine.addModule(&first);
    engine.addModule(&second);
    const std::int32_t cutoff =
        engine.addParameter(&target, 0, kParamKind_Float, -100, 100, kParam_ModTarget, 0);
    // The second matrix modulates the first one's depth (block value 8).
    const std::int32_t depth =
        engine.addParameter(&first, 8, kParamKind_Float, -100, 100, kParam_ModTarget, 0);
    // Depth #1 has two numbers: 8 is its place in the block, 5 its place in the matrix's parameter
    // list. The names test below lists the same pair.
    engine.infos[static_cast<std::size_t>(depth)].localIndex = 5;
    engine.globals[5] = 1.0f;
    for (auto* b : {&firstBlock.b, &secondBlock.b})
    {
        b->v[P::kActive].i = 1;
        b->v[P::kSource].i = 5;
        b->v[P::kCurve].i = 2;
    }
    // The first matrix would add 20 by itself. The second adds 30 to that depth while the first
    // runs, so a full source moves the cell by 50.
    firstBlock.b.v[P::kTarget].i = cutoff;
    firstBlock.b.v[P::kDepth].f = 20;
    secondBlock.b.v[P::kTarget].i = depth;
    secondBlock.b.v[P::kDepth].f = 30;
    first.prepareSlots(&engine.record);
    second.prepareSlots(&engine.record);

    applyModulation(target, target.cells, 0, 0, &engine.record);
    EXPECT_FLOAT_EQ(target.cells[0], 50.0f);             // depth 20 + 30
    EXPECT_FLOAT_EQ(firstBlock.b.v[P::kDepth].f, 20.0f); // the live block is untouched
    restoreAll(&second, target);
    EXPECT_FLOAT_EQ(target.cells[0], 0.0f);
    EXPECT_FALSE(second.isRestorePending(0)); // nothing left pointing at the copy
}

// A trigger fires on a rise and must fall far enough before it can fire again. In the normal mode
// 0.45 is not low enough, so the 0.6 after it stays silent, while 0.3 is, and the next 0.6 fires.
// In zero-cross mode the rise is through zero: a dip to -0.05 does not re-arm, one to -0.2 does,
// and then 0.01 is enough to fire.
TEST(AM_ModMatrix, SampleAndHoldTriggers)
{
    struct Step
    {
        float trigger;
        bool fires;
    };
    struct Case
    {
        bool zeroCross;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {false,
         {{0, false}, {1, true}, {1, false}, {0.45f, false}, {0.6f, false}, {0.3f, false}, {0.6f, true}}},
        {true, {{-1, false}, {0.05f, true}, {-0.05f, false}, {0.2f, false}, {-0.2f, false}, {0.01f, true}}},
    };
    for (const Case& c : cases)
    {
        MatrixRig rig;
        // The mode is a bit mask indexed by source: bit 7 belongs to source 7, the trigger chosen
        // in kSampleHold just below.
        rig.engine.record.sampleAndHoldZeroCross[0] = c.zeroCross ? 1u << 7 : 0u;
        rig.b().v[P::kSampleHold].i = 7;
        rig.b().v[P::kDepth].f = 100;
        // Before the first trigger the held value is 0, so the output must be 0 although the
        // source is already above it.
        float held = 0.0f;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            rig.engine.globals[7] = c.steps[i].trigger;
            // The source climbs by 0.01 each step, so the output tells which step was sampled: in
            // the first case step 1 gives 2, which must last until step 6 gives 7.
            rig.engine.globals[5] = 0.01f * static_cast<float>(i + 1);
            // The amount has to be computed before triggerAt is read, since that call is what
            // looks at the new trigger value and sets the fired flag.
            const float y = rig.amount();
            EXPECT_EQ(rig.matrix.triggerAt(0, 0).fired != 0, c.steps[i].fires) << i;
            if (c.steps[i].fires) held = 100.0f * 0.01f * static_cast<float>(i + 1);
            EXPECT_NEAR(y, held, 1e-4f) << i; // the source is sampled only at triggers
        }
    }
}

TEST(AM_ModMatrix, RandomSourceDrawsAtEachTrigger)
{
    MatrixRig rig;
    rig.engine.setSourceName(9, "Random", 0);
    rig.engine.globals[9] = 0.7f;
    // Selected after the name is set, as it is the name that makes a source random. The index 9
    // has no meaning of its own.
    rig.selectSource(9);
    EXPECT_TRUE(rig.matrix.isSourceRandom());
    rig.b().v[P::kDepth].f = 100;
    EXPECT_NEAR(rig.amount(), 70.0f, 1e-4f); // no trigger: the plain value

    rig.b().v[P::kSampleHold].i = 7;
    std::set<float> seen;
    for (int n = 0; n < 20; ++n)
    {
        // Each pass raises the trigger, reads the new draw, then lowers it. The low reading checks
        // the hold and also re-arms the trigger; without it the next pass would see no rise and
        // repeat the old value. Twenty different results show that each rise drew afresh.
        rig.engine.globals[7] = 1.0f;
        const float drawn = rig.amount();
        EXPECT_GE(drawn, -100.0f);
        EXPECT_LT(drawn, 100.0f);
        seen.insert(drawn);
        rig.engine.globals[7] = 0.0f;
        EXPECT_EQ(rig.amount(), drawn); // held until the next trigger
    }
    EXPECT_EQ(seen.size(), 20u);
    // Another row keeps its own draw.
    rig.engine.globals[7] = 1.0f;
    // Row 1 has not seen a trigger yet, and row 0 was re-armed by the last low reading in the
    // loop, so both rows draw on this same rise. Sharing one draw between rows would make the two
    // equal.
    const float rowOne = rig.amount(0, 1);
    EXPECT_NE(rowOne, rig.amount(0, 0));
}

// After a voice start, a source named "Velocity" glides up from 0, while any other name used here
// jumps to its value at once. The coefficient a is about 0.0935 at 48 kHz, so "Velocity" gives 80
// × 0.0935 = 7.48 on the first call and 7.48 + 72.52 × 0.0935 = 14.26 on the second. "Src5" gives
// 80 both times.
TEST(AM_ModMatrix, SlewStartsFromZeroForStaticSourcesAfterAVoiceStart)
{
    for (const char* name : {"Velocity", "Src5"})
    {
        MatrixRig rig;
        rig.engine.setSourceName(5, name, 0);
        rig.selectSource(5);
        rig.engine.record.sampleRate = 48000.0f;
        // The slew coefficients depend on the sample rate, so the slots are prepared again once
        // the rate is in the record.
        rig.matrix.prepareSlots(&rig.engine.record);
        rig.engine.globals[5] = 0.8f;
        rig.b().v[P::kDepth].f = 100;
        rig.b().v[P::kSlew].i = 2;
        std::int32_t voice = 3, kind = kGate_Started;
        float velocity = 1, pitch = 60;
        // The voice start marks row 3 of the slot for a reset. The first amount computed for that
        // row uses the mark up, so the second call already follows the normal slew.
        rig.matrix.receiveGateFields(voice, kind, velocity, pitch, &rig.engine.record);
        EXPECT_TRUE(rig.matrix.isResetPending(0, 3));
        // Slew setting 2 uses coefficient 1: the setting is one higher than the index of its
        // speed.
        const float a = rig.matrix.getSlewCoefficient(1);
        const float y1 = rig.amount(0, 3);
        if (std::string(name) == "Velocity")
            EXPECT_NEAR(y1, 80.0f * a, 1e-3f);
        else
            EXPECT_NEAR(y1, 80.0f, 1e-3f);
        EXPECT_FALSE(rig.matrix.isResetPending(0, 3));
        const float y2 = rig.amount(0, 3);
        EXPECT_NEAR(y2, y1 + (80.0f - y1) * a, 1e-3f);
    }
}

TEST(AM_ModMatrix, SlewCoefficientsFollowTheSampleRate)
{
    MatrixRig rig;
    rig.engine.record.sampleRate = 48000.0f;
    rig.matrix.prepareSlots(&rig.engine.record);
    for (std::int32_t j = 0; j < AM_ModMatrix::kSlewSpeeds; ++j)
    {
        // The expected cutoffs at 48 kHz start at 3000 Hz and fall to a quarter with each step, so
        // 750 Hz for j = 1. The one-pole coefficient 1 - exp(-2 pi f / rate) is then about 0.325
        // for j = 0 and 0.0935 for j = 1.
        const double f = 48000.0 / 16.0 / std::pow(4.0, j);
        EXPECT_NEAR(rig.matrix.getSlewCoefficient(j), 1.0 - std::exp(-2.0 * M_PI * f / 48000.0), 1e-5) << j;
    }
}

TEST(AM_ModMatrix, SlotParametersAndNames)
{
    ModTestEngine engine;
    AM_ModMatrix m{&engine, "MM3: ModMatrix 3", nullptr, 2};
    ProcessorBlock block{m};
    // Four shared parameters plus seven for each of the two slots: 4 + 2 × 7 = 18.
    EXPECT_EQ(m.getNumParameters(false), 18);
    struct Case
    {
        std::int32_t index;
        const char* shortName;
        const char* longName;
        // The parameter list goes slot by slot, but the block goes field by field with room for
        // four slots each. Index 14 is 4 + 7 + 3, the fourth parameter of the second slot, which
        // is Quantize; its block value is 16 + 1 = 17. The long names take "MM3" from the module
        // name, the part before the colon.
        std::int32_t blockValue;
    };
    const Case cases[] = {
        {0, "Active", "Active", 0},
        {3, "ViaDpt", "Via Depth", 3},
        {4, "Dest1", "Target #1", 4},
        {5, "Depth1", "Depth #1", 8},
        {6, "Curve1", "MM3 #1 Curve", 12},
        {8, "Rect1", "MM3 #1 Rectify", 20},
        {9, "SH1", "MM3 #1 S+H Trigger", 24},
        {10, "Slew1", "MM3 #1 Slew Limiter", 28},
        {11, "Dest2", "Target #2", 5},
        {14, "Qntze2", "MM3 #2 Quantize", 17},
        {17, "Slew2", "MM3 #2 Slew Limiter", 29},
    };
    for (const Case& c : cases)
    {
        const AM_ParamInfo* info = m.getLocalParameterInfo(c.index);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->shortName, c.shortName);
        EXPECT_STREQ(info->longName, c.longName);
        // Compares addresses, not values, so a parameter that maps to the wrong field or slot is
        // caught even though the block is unset.
        EXPECT_EQ(m.getParameterPointer(c.index), &block.b.v[c.blockValue]) << c.index;
    }
    const AM_ParamInfo* rect = m.getLocalParameterInfo(15);
    // The short name field holds two strings in a row: "Rect2" with its terminator fills six
    // bytes, and the alias "Polar2" starts right after it. Code that copies the name as a single
    // string would lose the alias.
    EXPECT_STREQ(rect->shortName, "Rect2");
    EXPECT_STREQ(rect->shortName + 6, "Polar2");
    EXPECT_EQ(rect->hasAlias, 1);
    EXPECT_EQ(m.getLocalParameterInfo(18), nullptr);
    EXPECT_EQ(m.getParameterPointer(18), nullptr);
    EXPECT_EQ(m.getParameterPointer(-1), nullptr);

    const AM_Name32* names = nullptr;
    // The counts give the valid settings of each list, so quantize runs from 0 to 20 and rectify
    // from 0 to 5. Parameter 1 has no list of its own and returns 0.
    EXPECT_EQ(m.getValueNames(7, &names), 21);
    EXPECT_STREQ(names[20].c_str(), "Fifths And Octaves");
    EXPECT_EQ(m.getValueNames(6, &names), 5);
    EXPECT_STREQ(names[2].c_str(), "None / Linear");
    EXPECT_EQ(m.getValueNames(15, &names), 6);
    EXPECT_EQ(m.getValueNames(17, &names), 4);
    EXPECT_EQ(m.getValueNames(1, &names), 0);
    EXPECT_EQ(m.getFlags() & 0x60002u, 0x60002u);
}

// An offset is (start of the section + channel) × 64, with kind 0, 1 and 2 choosing the input, aux
// and output section. Channel 1 of the outputs is (4 + 1) × 64 = 320, channel 1 of the aux section
// (2 + 1) × 64 = 192. Channel 5 is out of range with two channels, so the last one is used and
// gives 320 again, with a log line. Kind 3 gives 0.
TEST(AM_ModMatrix, BufferChannelOffsets)
{
    AM_FrameLogCapture log;
    CircuitModule entry{};
    entry.inputOffset = 0;
    entry.auxOffset = 2;
    entry.outputOffset = 4;
    entry.runChannels = 2;
    struct Case
    {
        std::int32_t channel, kind, offset;
    };
    for (const Case c : {Case{1, 2, 320}, Case{0, 0, 0}, Case{1, 1, 192}, Case{5, 2, 320}, Case{0, 3, 0}})
        EXPECT_EQ(GetBufferChannelOffset(&entry, c.channel, c.kind), c.offset) << c.channel << " " << c.kind;
    // Messages are counted after a flush, which has to come first for the log to hand over what
    // the calls above queued.
    AM_RealtimeLog::flush();
    EXPECT_EQ(log.count("GetBufferChannelOffset: channel is out of range (5 vs 2)"), 1);
    // With no channels there is no last one to fall back on, so the result is 0 and a different
    // message is logged.
    entry.runChannels = 0;
    EXPECT_EQ(GetBufferChannelOffset(&entry, 0, 2), 0);
    AM_RealtimeLog::flush();
    EXPECT_EQ(log.count("Zero Channels"), 1);
}

TEST(AM_ModMatrix, BakeModulationAddsTheCurrentModulation)
{
    MatrixRig rig(0, 100);
    AM_ModMatrix second{&rig.engine, "MM2: ModMatrix 2", &rig.matrix, 1};
    RecordingHost host;
    // The host is declared after the rig and is destroyed before it, so the test must detach it
    // again at the end; otherwise the matrix would be left with a pointer to a dead object.
    rig.matrix.setBoss(&host);
    rig.engine.setSourceName(5, "LFO1", 0);
    rig.engine.globals[5] = 0.5f;
    rig.b().v[P::kDepth].f = 50;
    // Baking works on the engine's stored parameter values, not on the module's cells that the
    // running path changes.
    rig.engine.values[rig.targetId] = 20.0f;

    // A module-local modulation: selector -> depth -> target, by companion names.
    const std::int32_t selector =
        rig.engine.addParameter(&rig.target, 4, kParamKind_Int, 0, 40, kParam_ModSourceSelector, 5, "FMS1");
    const std::int32_t depth =
        rig.engine.addParameter(&rig.target, 5, kParamKind_Float, -10, 10, 0, 4, "FMD1");
    const std::int32_t rate =
        rig.engine.addParameter(&rig.target, 6, kParamKind_Float, -50, 50, 0, 1, "Rate");
    // Five bytes are the four letters and the terminator. The selector names the depth and the
    // depth names the target, and baking follows these names to find Rate.
    std::memcpy(rig.engine.infos[static_cast<std::size_t>(selector)].companionShortName, "FMD1", 5);
    std::memcpy(rig.engine.infos[static_cast<std::size_t>(depth)].companionShortName, "Rate", 5);

    second.executeCommand("BakeModulation", "LFO1"); // not the first matrix
    rig.matrix.executeCommand("BakeModulation", "");
    EXPECT_TRUE(host.messages.empty());

    rig.matrix.executeCommand("BakeModulation", "LFO1");
    EXPECT_FLOAT_EQ(rig.engine.values[rig.targetId], 45.0f); // 20 + 0.5 x 50 %
    EXPECT_FLOAT_EQ(rig.engine.values[rate], 3.0f);          // 1 + 4 x 0.5
    // The order counts: the parameter aimed at by the matrix slot is reported first, then the one
    // reached through the module's own selector. One bake sends the host a single message, however
    // many parameters it changed.
    EXPECT_EQ(rig.engine.reported, (std::vector<std::int32_t>{rig.targetId, rate}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, 32u);

    // A control source: its value comes from the MIDI module, and it is put back.
    rig.engine.setSourceName(5, "CtrlA", 0);
    rig.engine.midiParameters["mCA"] =
        rig.engine.addParameter(nullptr, 0, kParamKind_Float, 0, 100, 0, 75, "mCA");
    rig.engine.midiParameters["rCA"] =
        rig.engine.addParameter(nullptr, 1, kParamKind_Float, 0, 100, 0, 75, "rCA");
    // Makes the control bipolar, so its stored 75 of 100 is read around the middle and counts as
    // 0.5 instead of 0.75.
    rig.engine.bipolar[0] = true;
    // The first bake left 45 here, so the value is put back to 20 to give the second bake the same
    // start.
    rig.engine.values[rig.targetId] = 20.0f;
    rig.engine.values[selector] = 0; // no module-local modulation this time
    rig.matrix.executeCommand("BakeModulation", "Control A");
    EXPECT_FLOAT_EQ(rig.engine.values[rig.targetId], 20.0f); // "Control A" is no source name here
    rig.engine.setSourceName(5, "Control A", 0);
    rig.matrix.executeCommand("BakeModulation", "Control A");
    EXPECT_FLOAT_EQ(rig.engine.values[rig.targetId], 20.0f + 0.5f * 50.0f); // (0.75 - 0.5) x 2
    // For a bipolar control, being put back means the middle of its range, 50, so that it adds
    // nothing more on top of the value just baked.
    EXPECT_FLOAT_EQ(rig.engine.values[rig.engine.midiParameters["rCA"]], 50.0f);
    EXPECT_EQ(rig.engine.events, (std::vector<std::int32_t>{AMET_ControlA, AMET_ControlA}));
    rig.matrix.setBoss(nullptr);
}

// Baking must shape and quantise as the running path does, including the step back at the edge of
// the range: 7.4 rounds to 12, but from base 60 that passes 64 and leaves 0. The range 0 to 64
// gives 0.64 units per percent, the same as -64 to 64 in the table above.
TEST(AM_ModMatrix, BakeValueMatchesTheRunningAmount)
{
    MatrixRig rig(0, 64);
    AM_ParamInfo info = rig.engine.infos[static_cast<std::size_t>(rig.targetId)];
    AM_ModMatrixSlotInfo slot;
    slot.depth = 7.4f / 0.64f;
    slot.quantize = 12;
    EXPECT_FLOAT_EQ(AM_ModMatrix::bakeValue(1.0f, 0.0f, 60.0f, slot, &info), 0.0f);
    EXPECT_FLOAT_EQ(AM_ModMatrix::bakeValue(1.0f, 0.0f, 0.0f, slot, &info), 12.0f);
    slot.quantize = 0;
    slot.curve = 0; // the soft curves of the running path are not baked
    EXPECT_NEAR(AM_ModMatrix::bakeValue(1.0f, 0.0f, 0.0f, slot, &info), 7.4f, 1e-4f);
    slot.curve = 4;
    // Without parameter info there is no range to scale by, so the depth counts as it stands: 0.5
    // cubed is 0.125, times 11.5625 is about 1.445.
    EXPECT_NEAR(AM_ModMatrix::bakeValue(0.5f, 0.0f, 0.0f, slot, nullptr), 0.125f * slot.depth, 1e-4f);
}

// The chain walk after a module's run skips the processors that hold nothing for it; what it
// puts back must be what asking every processor would, in any slot.
TEST(AM_ModMatrix, ChainRestorePutsBackEverySlotsValueForTheModuleAndNoOther)
{
    ModTestEngine engine;
    ModTargetModule a{&engine, "VCO: Oscillator"};
    ModTargetModule b{&engine, "VCF: Filter"};
    AM_ModMatrix m1{&engine, "MM1: ModMatrix 1", nullptr, 4};
    AM_ModMatrix m2{&engine, "MM2: ModMatrix 2", &m1, 4};
    AM_ModMatrix m3{&engine, "MM3: ModMatrix 3", &m2, 4};
    ProcessorBlock blocks[3] = {ProcessorBlock{m1}, ProcessorBlock{m2}, ProcessorBlock{m3}};
    AM_ModMatrix* matrices[3] = {&m1, &m2, &m3};
    engine.addModule(&a);
    engine.addModule(&b);
    for (AM_ModMatrix* m : matrices)
        engine.addModule(m);
    engine.globals[5] = 1.0f;
    struct Aim
    {
        std::int32_t matrix, slot;
        ModTargetModule* module;
        std::int32_t cell;
    };
    // Each matrix aims one slot at each module, and the slots are neither the first ones nor in
    // order. All cells differ, so a wrong value points to one slot.
    const Aim aims[] = {{0, 2, &a, 3}, {0, 1, &b, 11}, {1, 0, &b, 1},
                        {1, 3, &a, 5}, {2, 1, &a, 7},  {2, 3, &b, 9}};
    for (const Aim& aim : aims)
    {
        P::Block& block = blocks[aim.matrix].b;
        block.v[P::kActive].i = 1;
        block.v[P::kSource].i = 5;
        block.v[P::kTarget + aim.slot].i =
            engine.addParameter(aim.module, aim.cell, kParamKind_Float, -100, 100, kParam_ModTarget, 0);
        block.v[P::kDepth + aim.slot].f = 10.0f + static_cast<float>(aim.cell);
        block.v[P::kCurve + aim.slot].i = 2;
    }
    for (AM_ModMatrix* m : matrices)
        m->prepareSlots(&engine.record);
    // Each cell holds its own index, which makes the expected value after a restore the cell
    // number itself.
    for (std::int32_t i = 0; i < 16; ++i)
        a.cells[i] = b.cells[i] = static_cast<float>(i);

    applyModulation(a, a.cells, 0, 0, &engine.record);
    applyModulation(b, b.cells, 0, 0, &engine.record);
    // Makes sure that all six cells really moved. Without this the checks after the restore would
    // also pass if no modulation had taken place.
    for (const Aim& aim : aims)
        ASSERT_NE(aim.module->cells[aim.cell], static_cast<float>(aim.cell)) << aim.matrix << " " << aim.slot;

    m2.restoreChainTargets(&a); // from the middle: the whole chain
    for (const Aim& aim : aims)
    {
        const bool restored = aim.module == &a;
        // One check covers both directions: cells of module a must be back, and cells of module b
        // must still be modulated. The pending flags and holdsValueFor have to agree with that.
        EXPECT_EQ(aim.module->cells[aim.cell] == static_cast<float>(aim.cell), restored)
            << aim.matrix << " " << aim.slot;
        EXPECT_EQ(matrices[aim.matrix]->isRestorePending(aim.slot), !restored)
            << aim.matrix << " " << aim.slot;
        EXPECT_EQ(matrices[aim.matrix]->holdsValueFor(aim.module), !restored);
    }
    m3.restoreChainTargets(&b);
    for (const std::int32_t cell : {1, 9, 11})
        EXPECT_EQ(b.cells[cell], static_cast<float>(cell)) << cell;
    EXPECT_FALSE(m1.isRestorePending(1));
}

// Where two slots modulate the same cell of a module that runs without a copy, the value
// left after the restore is the one before either slot acted.
TEST(AM_ModMatrix, ChainRestoreOfOneCellLeavesTheUnmodulatedValue)
{
    ModTestEngine engine;
    ModTargetModule a{&engine, "VCC: Voices"};
    AM_ModMatrix m1{&engine, "MM1: ModMatrix 1", nullptr, 2};
    AM_ModMatrix m2{&engine, "MM2: ModMatrix 2", &m1, 2};
    AM_ModMatrix m3{&engine, "MM3: ModMatrix 3", &m2, 2};
    ProcessorBlock blocks[3] = {ProcessorBlock{m1}, ProcessorBlock{m2}, ProcessorBlock{m3}};
    engine.addModule(&a);
    for (AM_ModMatrix* m : {&m1, &m2, &m3})
        engine.addModule(m);
    engine.globals[5] = 1.0f;
    const std::int32_t cell = engine.addParameter(&a, 4, kParamKind_Float, -100, 100, kParam_ModTarget, 0);
    // The first and third matrix aim at the same cell, with an idle one between them. If the first
    // acts first, the cell goes from 7 to 17 and the other finds 17 there. Undoing them in the
    // order they acted would end on 17, so the last to act must be undone first.
    for (std::int32_t k : {0, 2})
    {
        P::Block& block = blocks[k].b;
        block.v[P::kActive].i = 1;
        block.v[P::kSource].i = 5;
        block.v[P::kTarget + 1].i = cell;
        block.v[P::kDepth + 1].f = 10.0f * static_cast<float>(k + 1);
        block.v[P::kCurve + 1].i = 2;
    }
    // Set once, outside the loop: each round starts from what the previous restore left, so an
    // error would carry on into the next round.
    a.cells[4] = 7.0f;
    for (std::uint64_t slice = 1; slice <= 3; ++slice)
    {
        engine.record.subBlockCount = 4 * slice;
        for (AM_ModMatrix* m : {&m1, &m2, &m3})
            m->prepareSlots(&engine.record);
        applyModulation(a, a.cells, 0, 0, &engine.record);
        EXPECT_NE(a.cells[4], 7.0f);
        // The newest record on the module names the matrix to start from, so the restore does not
        // depend on the caller knowing the chain.
        auto* latest = static_cast<P::SlotRecord*>(a.getLatestModulationList());
        ASSERT_NE(latest, nullptr);
        latest->owner->restoreChainTargets(&a);
        EXPECT_EQ(a.cells[4], 7.0f) << slice;
    }
}

// The restore that keeps the slots aimed at one module must leave what the whole chain walk
// leaves while slots change aim, processors join the chain and more slots aim at the module
// than it keeps.
TEST(AM_ModMatrix, KeptChainRestoreFollowsEveryChangeOfAimAndChain)
{
    ModTestEngine engine;
    ModTargetModule a{&engine, "VCC: Voices"};
    ModTargetModule b{&engine, "VCF: Filter"};
    engine.addModule(&a);
    engine.addModule(&b);
    engine.globals[5] = 1.0f;
    std::vector<std::unique_ptr<AM_ModMatrix>> matrices;
    std::vector<std::unique_ptr<ProcessorBlock>> blocks;
    // The first index picks the module, 0 for a and 1 for b; the second is the cell.
    std::int32_t ids[2][16];
    for (std::int32_t cell = 0; cell < 16; ++cell)
    {
        ids[0][cell] = engine.addParameter(&a, cell, kParamKind_Float, -1000, 1000, kParam_ModTarget, 0);
        ids[1][cell] = engine.addParameter(&b, cell, kParamKind_Float, -1000, 1000, kParam_ModTarget, 0);
    }
    struct Aim
    {
        std::int32_t matrix, slot;
        bool atA;
        std::int32_t cell;
    };
    struct Step
    {
        const char* what;
        std::int32_t matrices;
        std::vector<Aim> aims;
    };
    const std::vector<Aim> first = {{0, 2, true, 3}, {0, 1, false, 11}, {1, 0, false, 1},
                                    {1, 3, true, 5}, {2, 1, true, 7},  {2, 3, false, 9}};
    std::vector<Aim> all;
    // Forty slots on the sixteen cells of one module: cells 0 to 7 get three slots each and cells
    // 8 to 15 two. This goes beyond what the restore keeps and also makes slots of different
    // matrices share cells.
    for (std::int32_t m = 0; m < 10; ++m)
        for (std::int32_t s = 0; s < 4; ++s)
            all.push_back({m, s, true, (m * 4 + s) % 16});
    // The steps run in this order on the same objects, each one starting from the state the
    // previous one left. The matrix count stays the same or grows, as the loop below adds matrices
    // but does not remove any.
    const Step steps[] = {
        {"first aims", 3, first},
        {"the same again", 3, first},
        {"a slot turns from b to a", 3,
         {{0, 2, true, 3}, {0, 1, true, 11}, {1, 0, false, 1}, {1, 3, true, 5}, {2, 1, true, 7}, {2, 3, false, 9}}},
        {"a slot turns from a to b", 3,
         {{0, 2, true, 3}, {0, 1, true, 11}, {1, 0, false, 1}, {1, 3, false, 5}, {2, 1, true, 7}, {2, 3, false, 9}}},
        {"a new processor on a cell already aimed at", 4,
         {{0, 2, true, 3}, {0, 1, true, 11}, {1, 3, false, 5}, {2, 1, true, 7}, {3, 0, true, 3}, {3, 2, false, 3}}},
        {"two slots of one processor on one cell", 4,
         {{2, 0, true, 12}, {2, 2, true, 12}, {2, 3, true, 4}, {1, 1, false, 4}, {3, 3, true, 4}}},
        {"more slots on a than are kept", 10, all},
        {"back to a few", 10, {{9, 3, true, 2}, {4, 1, true, 2}, {0, 0, false, 2}, {7, 2, true, 8}}},
    };

    // One object serves all steps on purpose. What it kept from the previous step is out of date
    // as soon as the aims or the chain change, and a new object per step would hide a failure to
    // notice that.
    AM_ParameterProcessor::ChainRestore restore;
    std::uint64_t key = 0;
    for (const Step& step : steps)
    {
        while (static_cast<std::int32_t>(matrices.size()) < step.matrices)
        {
            // Each matrix keeps a link to the one before it, and the vector moves its elements as
            // it grows. Holding the matrices by unique_ptr keeps their addresses the same.
            AM_ModMatrix* previous = matrices.empty() ? nullptr : matrices.back().get();
            const std::string name = "MM" + std::to_string(matrices.size() + 1) + ": ModMatrix";
            matrices.push_back(std::make_unique<AM_ModMatrix>(&engine, name.c_str(), previous, 4));
            blocks.push_back(std::make_unique<ProcessorBlock>(*matrices.back()));
            engine.addModule(matrices.back().get());
        }
        // Clears the targets of the previous step in all matrices, also those this step does not
        // use, so that the step's own list is the complete set of aims.
        for (std::size_t m = 0; m < matrices.size(); ++m)
        {
            P::Block& block = blocks[m]->b;
            block.v[P::kActive].i = 1;
            block.v[P::kSource].i = 5;
            for (std::int32_t s = 0; s < 4; ++s)
                block.v[P::kTarget + s].i = 0;
        }
        for (const Aim& aim : step.aims)
        {
            P::Block& block = blocks[static_cast<std::size_t>(aim.matrix)]->b;
            block.v[P::kTarget + aim.slot].i = ids[aim.atA ? 0 : 1][aim.cell];
            block.v[P::kDepth + aim.slot].f = 3.0f + static_cast<float>(aim.matrix * 4 + aim.slot);
            block.v[P::kCurve + aim.slot].i = 2;
        }
        // The count moves on with every step before the slots are prepared, so the new aims come
        // with a new count.
        engine.record.subBlockCount = ++key;
        for (auto& m : matrices)
            m->prepareSlots(&engine.record);
        // Cells of b start 100 higher than those of a, so a value put back into the wrong module
        // cannot pass for the right one.
        for (std::int32_t i = 0; i < 16; ++i)
        {
            a.cells[i] = static_cast<float>(i);
            b.cells[i] = 100.0f + static_cast<float>(i);
        }
        applyModulation(a, a.cells, 0, 0, &engine.record);
        // As the circuits do: a module nothing aims at any more keeps its last list but is
        // not modulated.
        if (b.isSmoothing()) applyModulation(b, b.cells, 0, 0, &engine.record);
        auto* latest = static_cast<P::SlotRecord*>(a.getLatestModulationList());
        ASSERT_NE(latest, nullptr) << step.what;
        restore.run(latest->owner, &a);

        // Looks at all sixteen cells, also those without an aim, to catch a restore that writes an
        // old value to a cell no longer in use.
        for (std::int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(a.cells[i], static_cast<float>(i)) << step.what << ", cell " << i;
        for (const Aim& aim : step.aims)
        {
            const AM_ModMatrix& m = *matrices[static_cast<std::size_t>(aim.matrix)];
            EXPECT_EQ(m.isRestorePending(aim.slot), !aim.atA)
                << step.what << ", matrix " << aim.matrix << " slot " << aim.slot;
            if (!aim.atA)
            {
                EXPECT_NE(b.cells[aim.cell], 100.0f + static_cast<float>(aim.cell)) << step.what;
            }
        }
        // Releases what the slots still hold for b. The next step can then take any pending flag
        // as its own and not as a leftover from this one.
        for (auto& m : matrices)
            m->restoreTargets(&b);
    }
}
