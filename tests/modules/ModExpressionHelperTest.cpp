/*
 * Checks how per-note and global expression values reach the modulation rows of the voices. Gates
 * tell the helper which voice plays which key and channel, events store values, and processing a
 * voice adds the matching value to that voice's run of the row. The tests advance the sub-block
 * clock by hand, since latching, ramps and the ageing of entries depend on time or on the order of
 * gates and events. The last two tests go below this path, to the scaling of tuning events and to
 * the store that holds the values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "modules/ModExpressionHelper.h"
#include "tests/modules/SarvoPro_ProductTestRig.h"

namespace
{
// Holds a process record, the rows it points to and a helper without an engine. The record keeps a
// pointer into this same object, so a copy would still write to the original's rows.
struct RowRig
{
    RowRig()
    {
        record.sampleRate = 48000.0f;
        record.numSamples = 64;
        record.smoothingMode = 2;
        record.modSourceBuffer = rows;
        record.modSourceValueCount = kSources;
        record.subBlockCount = 0; // the module stores events at its engine's time, here 0
    }
    // Each source has 16 values, four for each of four sub-blocks, so source 7 starts at index
    // 112.
    float* row(std::int32_t source) { return rows + 16 * source; }
    void fill(std::int32_t source, float v) { std::fill(row(source), row(source) + 16, v); }
    void gate(std::int32_t voice, std::int32_t kind, std::int32_t key, std::int32_t channel)
    {
        AM_GateRecord g{voice, kind, 1.0f, key, channel, -1, 0.0f, 0};
        modx.processGate(g, &record);
    }
    void event(std::int32_t kind, std::int32_t channel, std::int32_t key, double value)
    {
        AM_MidiEvent e = makeEvent(kind, channel, static_cast<float>(key), value, key);
        std::uint32_t t = 0;
        modx.processEvent(e, t);
    }
    ModExpression& add(const char* source, std::int32_t kind, std::int32_t row, std::int32_t latch)
    {
        ModExpression& e = modx.addExpression(source, kind, 1.0, latch);
        // The row is assigned directly, so these tests choose where the expression writes whatever
        // its source name is.
        e.sourceIndex = row;
        return e;
    }

    static constexpr std::int32_t kSources = 20;
    static constexpr std::int32_t kPressure = 7, kKeyFollow = 8, kModWheel = 1;
    AM_ProcessRecord record{};
    float rows[16 * kSources] = {};
    ModExpressionHelper modx{nullptr, "ModX: ModX"};
};
} // namespace

TEST(ModExpressionHelper, PerNotePressureReachesOnlyTheVoicePlayingTheNoteWithinZeroToOne)
{
    RowRig rig;
    rig.add("Pressure", AMET_MPE_Pressure, RowRig::kPressure, 1);
    rig.gate(2, kGate_Started, 60, 1);
    rig.gate(3, kGate_Started, 61, 1);
    rig.event(AMET_MPE_Pressure, 1, 60, 0.8);

    rig.fill(RowRig::kPressure, 0.5f);
    // Voice 2 plays key 60, so 0.8 is added to the 0.5 already in the row, and the sum 1.3 is held
    // at 1.
    rig.modx.processVoice(2, 0, 4, &rig.record);
    for (std::int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(rig.row(RowRig::kPressure)[i], 1.0f) << i;
    rig.fill(RowRig::kPressure, 0.5f);
    rig.modx.processVoice(3, 0, 4, &rig.record);
    // Voice 3 plays key 61 on the same channel, so the value for key 60 must leave its row as it
    // was.
    EXPECT_EQ(rig.row(RowRig::kPressure)[0], 0.5f);
    // Only the sub-blocks of the run are written.
    rig.fill(RowRig::kPressure, 0.0f);
    // First sub-block 1 and count 2 cover values 4 to 11; the neighbours 3 and 12 must stay
    // untouched.
    rig.modx.processVoice(2, 1, 2, &rig.record);
    EXPECT_EQ(rig.row(RowRig::kPressure)[3], 0.0f);
    EXPECT_FLOAT_EQ(rig.row(RowRig::kPressure)[4], 0.8f);
    EXPECT_FLOAT_EQ(rig.row(RowRig::kPressure)[11], 0.8f);
    EXPECT_EQ(rig.row(RowRig::kPressure)[12], 0.0f);
}

TEST(ModExpressionHelper, LatchedBendWaitsForTheNextGateAndGlobalValuesReachEveryVoice)
{
    RowRig rig;
    rig.add("KeyFollow", AMET_MPE_PitchBend, RowRig::kKeyFollow, 1);
    rig.add("ModWhl", AMET_HostNoteModulation1, RowRig::kModWheel, 0);
    auto run = [&](std::int32_t voice, std::int32_t row)
    {
        rig.fill(row, 0.0f);
        rig.modx.processVoice(voice, 0, 4, &rig.record);
        // The last of the 16 values is read, so the whole run must have been written.
        return rig.row(row)[15];
    };
    rig.gate(0, kGate_Started, 60, 0);
    rig.event(AMET_MPE_PitchBend, 0, 60, 0.25);
    EXPECT_FLOAT_EQ(run(0, RowRig::kKeyFollow), 0.25f);
    rig.gate(0, kGate_Released, 60, 0);
    // This value arrives after the release. The latched expression keeps 0.25 for the released
    // voice and takes 0.75 only at the next gate.
    rig.event(AMET_MPE_PitchBend, 0, 60, 0.75);
    ++rig.record.subBlockCount;
    EXPECT_FLOAT_EQ(run(0, RowRig::kKeyFollow), 0.25f);
    rig.gate(0, kGate_Started, 60, 0);
    EXPECT_FLOAT_EQ(run(0, RowRig::kKeyFollow), 0.75f);

    // Key and channel of -1 address every note. Voice 5 starts after the event and still gets the
    // value.
    AM_MidiEvent global = makeEvent(AMET_HostNoteModulation1, -1, -1.0f, 0.4, -1);
    std::uint32_t t = 0;
    EXPECT_TRUE(rig.modx.processEvent(global, t));
    rig.gate(5, kGate_Started, 72, 3);
    EXPECT_FLOAT_EQ(run(0, RowRig::kModWheel), 0.4f);
    EXPECT_FLOAT_EQ(run(5, RowRig::kModWheel), 0.4f);
    // No gate has started voice 32, so nothing is added to its row.
    EXPECT_EQ(run(32, RowRig::kModWheel), 0.0f);

    // An event of a kind no expression declares is not taken.
    AM_MidiEvent other = makeEvent(AMET_NoteExpression_Pan, 0, 60.0f, 0.5, 60);
    EXPECT_FALSE(rig.modx.processEvent(other, t));
    // A complete preset load forgets every value.
    rig.modx.receiveMessage(nullptr, kMsg_ResetControllers, 0, nullptr);
    // Expression 1 held the global value stored above, so an empty list shows that the reset
    // removed it.
    EXPECT_EQ(rig.modx.expressions[1].values.size(), 0);
}

TEST(ModExpressionHelper, ChangesAfterTheNoteStartRampAtControllerSpeed)
{
    RowRig rig;
    rig.add("Pressure", AMET_MPE_Pressure, RowRig::kPressure, 1);
    rig.gate(0, kGate_Started, 60, 0);
    rig.event(AMET_MPE_Pressure, 0, 60, 0.2);
    auto run = [&]
    {
        rig.fill(RowRig::kPressure, 0.0f);
        rig.modx.processVoice(0, 0, 4, &rig.record);
        // The clock moves by one per run, so the 33 runs below cover counts 0 to 32 and pass the
        // settling time.
        ++rig.record.subBlockCount;
    };
    // The value jumps while the note settles: (64 + 64) / 4 sub-blocks.
    for (std::int32_t i = 0; i <= 32; ++i)
        run();
    EXPECT_FLOAT_EQ(rig.row(RowRig::kPressure)[0], 0.2f);
    rig.event(AMET_MPE_Pressure, 0, 60, 1.0);
    run();
    // 48 kHz, fastest smoothing: 12000 / 33 = 363 control steps.
    const float step = 0.8f / 363.0f;
    // The ramp advances once per row value, not once per sub-block: the first value is already one
    // step up, and the sixteenth is 16 steps up, about 0.235.
    EXPECT_NEAR(rig.row(RowRig::kPressure)[0], 0.2f + step, 1e-5f);
    EXPECT_NEAR(rig.row(RowRig::kPressure)[15], 0.2f + 16 * step, 1e-5f);
    // With the run above this makes 24 x 16 = 384 steps, more than the 363 needed, so the ramp
    // must have ended exactly on its target.
    for (std::int32_t i = 0; i < 23; ++i)
        run();
    EXPECT_FLOAT_EQ(rig.row(RowRig::kPressure)[15], 1.0f);
}

// A value at rest is added to every row value of the run as one sum each, and pressure keeps
// the sum within [0, 1] as std::clamp does: -0, NaN, tiny and huge values included, for a
// smoothed kind with and without the clamp and for a kind taken as it comes.
TEST(ModExpressionHelper, ValuesAtRestAddToEachRowValueAsSingleSums)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With 0.3 added, several values land on or next to the clamp's edges: -0.3 gives 0, 0.7 about
    // 1, and 0.6999 and -0.2999 fall just inside.
    const float values[16] = {-0.0f, 0.0f, nan, -0.3f, 1.7f, 0.25f, 1e30f, -1e30f,
                              -1e-40f, 0.7f, 0.6999f, -0.2999f, 1.0f, -1.0f, 0.5f, 3.0f};
    struct Case
    {
        std::int32_t kind;
        bool clamped;
        std::int32_t first, count;
    };
    const Case cases[] = {{AMET_MPE_Pressure, true, 0, 4},
                          {AMET_MPE_Pressure, true, 1, 2},
                          {AMET_MPE_PitchBend, false, 0, 4},
                          {AMET_NoteExpression_Vibrato, false, 3, 1}};
    for (const Case& c : cases)
    {
        RowRig rig;
        rig.add("Expr", c.kind, RowRig::kPressure, 0);
        rig.gate(0, kGate_Started, 60, 0);
        rig.event(c.kind, 0, 60, 0.3);
        std::copy(values, values + 16, rig.row(RowRig::kPressure));
        rig.modx.processVoice(0, c.first, c.count, &rig.record);
        // The value is rounded to float before the addition. Adding in double precision and
        // rounding afterwards could differ in the last bit.
        const float u = static_cast<float>(0.3);
        for (std::int32_t i = 0; i < 16; ++i)
        {
            // A first sub-block of 1 and a count of 2 give indices 4 to 11. Values outside the run
            // must keep their exact bits.
            const bool inRun = i >= 4 * c.first && i < 4 * (c.first + c.count);
            const float sum = values[i] + u;
            const float expected = !inRun ? values[i] : c.clamped ? std::clamp(sum, 0.0f, 1.0f) : sum;
            // Bits are compared because NaN never equals itself and -0 equals 0 as floats.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(rig.row(RowRig::kPressure)[i]),
                      std::bit_cast<std::uint32_t>(expected))
                << "kind " << c.kind << " value " << i;
        }
    }
}

TEST(ModExpressionHelper, TuningFollowsTheMpeRange)
{
    ProcessRecordsGuard guard;
    // The engine is declared before the helper that takes its address, so it is destroyed after
    // it.
    SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
    engine.mpePitchBendRange = 24.0f;
    engine.mpeRangeFromMidi = 1;
    ModExpressionHelper modx(&engine, "ModX: ModX");
    modx.addExpression("KeyFollow", AMET_NoteExpression_Tuning, 0.015625, 0);
    AM_MidiEvent e = makeEvent(AMET_NoteExpression_Tuning, 0, 60.0f, 1.0, 60);
    std::uint32_t t = 0;
    EXPECT_TRUE(modx.receiveEvent(e, t));
    ASSERT_EQ(modx.expressions[0].values.size(), 1);
    // The scale is 1/64; with this range an event value of 1.0 is stored as 1/128, half the scale.
    EXPECT_DOUBLE_EQ(modx.expressions[0].values.at(0).value, 0.0078125);
}

TEST(ExpressionHandler, StoreReplacesAgesAndMakesRoom)
{
    ExpressionHandler h;
    h.store(60, 1, 7, 0.1, 0);
    h.store(61, 1, 7, 0.2, 1);  // same note id: replaced
    h.store(61, 1, -1, 0.3, 2); // same key and channel: replaced
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h.at(0).value, 0.3);
    h.store(-1, -1, -1, 0.9, 3); // a value for every note clears the rest
    ASSERT_EQ(h.size(), 1);
    h.store(62, 2, -1, 0.4, 4);
    h.store(63, 2, -1, 0.5, 30); // the entry of key 62 is older than 16 sub-blocks
    ASSERT_EQ(h.size(), 2);
    // The entry for every note is older still, stored at 3, yet it stays: ageing removes only the
    // entry of key 62.
    EXPECT_EQ(h.at(0).key, -1);
    EXPECT_EQ(h.at(1).key, 63);

    ExpressionHandler full;
    // All entries share time 100, so none is dropped for age. Room has to come from the capacity
    // rule, which keeps the newest entry last.
    for (std::int32_t k = 0; k < 70; ++k)
        full.store(k, 0, -1, k, 100);
    EXPECT_EQ(full.size(), ExpressionHandler::kCapacity);
    EXPECT_EQ(full.at(full.size() - 1).key, 69);
    // Lookup prefers the newest match and counts as a use.
    ExpressionHandler::Entry* e = full.lookup(0, 69, -1, 120);
    // The lookup above takes the channel before the key, the reverse of the order in store and
    // purge.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->time, 120u);
    // Key 69 was used at 120, only 10 sub-blocks ago, so it stays. Key 68 was last touched at 100,
    // 30 ago, so it goes, and the count returned is 1.
    EXPECT_EQ(full.purge(69, 0, -1, 130), 0);
    EXPECT_EQ(full.purge(68, 0, -1, 130), 1);
}
