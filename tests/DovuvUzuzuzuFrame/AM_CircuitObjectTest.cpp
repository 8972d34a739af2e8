/*
 * Runs AM_CircuitObject with small gain modules and checks its entry table, on/off crossfades, run
 * list, modulation routes, source values, load timing and log messages. Tests add modules first,
 * then call engine.layout(), and only then work on the parameter block through block() and
 * params(). A switch is written into the block's activeValues and then announced with
 * parameterChanged(); engine.run() processes one slice of 64 samples and moves the sub-block count
 * on by 4. Channels are processed in place, so a test that needs fresh input has to fill them
 * again before the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AM_CircuitTestRig.h"
#include "AM_FrameLogCapture.h"
#include "DovuvUzuzuzuFrame/AM_CircuitObject.h"
#include "DovuvUzuzuzuFrame/AM_ParameterProcessor.h"
#include "ObjectLibrary/AM_RealtimeLog.h"

namespace
{
// Length of a full fade in samples, with the fraction cut off. At 0.1854 seconds, the fade time
// expected of a table entry below, 8899.2 becomes 8899, which takes 140 slices of 64.
constexpr std::int32_t kFadeSamples = static_cast<std::int32_t>(AM_CircuitObject::kFadeTime * 48000.0f);

// A 2-channel circuit on channels 0..1 holding "A" (gain 0: processed output is silence).
struct FadeRig
{
    AM_CircuitTestEngine engine;
    AM_CircuitObject circuit{&engine, "sub: Sub", 4, 0};
    AM_GainTestModule* module = new AM_GainTestModule(&engine, "A: Gain");

    FadeRig()
    {
        circuit.add(module);
        engine.layout(circuit);
        // With gain 0 the processed signal is silence, so for an input of 1.0 each output sample
        // is exactly the bypassed share of the crossfade. The fade tests read the fade position
        // straight from the audio this way.
        module->params()->gain = 0.0f;
    }
    // Stores the new value in pair 0, which belongs to the only module, and then announces it. No
    // audio runs here, so the entry's fade state can be checked before the first slice.
    void setActive(std::int32_t v)
    {
        circuit.block()->activeValues[0].value = v;
        AM_ParameterUpdate u{0, static_cast<float>(v), 0.0f};
        circuit.parameterChanged(u);
    }
    // Input 1.0 on both channels, one 64-sample slice; answers the output.
    std::vector<float> slice()
    {
        // The module overwrites its input channels, so without this refill a second slice would
        // start from the output of the first.
        engine.fill(0, 1.0f);
        engine.fill(1, 1.0f);
        engine.run(circuit);
        return {engine.channel(0), engine.channel(0) + 64};
    }
    // A reference into the live table: checks made after a slice see the state that slice left.
    CircuitModule& entry() { return *circuit.entryAt(0); }
};
} // namespace

TEST(AM_CircuitObject, TableLayoutNamesAndRefusals)
{
    AM_FrameLogCapture log;
    AM_CircuitTestEngine engine;
    AM_CircuitObject circuit(&engine, "sub: Sub", 2, 0);
    auto* filter = new AM_GainTestModule(&engine, "VCF: Filter");
    auto* plain = new AM_GainTestModule(&engine, "AMP: Amp");
    // A module without this flag still gets an entry but no on/off pair. That is why the circuit
    // ends up with three entries and only two parameters.
    plain->setFlags(plain->getFlags() & ~kAM_Switchable);
    circuit.add(filter);
    circuit.add(plain);

    auto* wide = new AM_GainTestModule(&engine, "WIDE: Wide", 4);
    circuit.add(wide);
    EXPECT_EQ(log.count("CIRCUIT ERROR: AudioObject WIDE: Wide needs more Channels than available! 4 vs 2"),
              1);
    // A refused module is not taken over by the circuit, so the test has to delete it itself.
    delete wide;

    // A repeated short name is only reported. The module is added all the same, which makes it the
    // third entry and the second on/off pair.
    circuit.add(new AM_GainTestModule(&engine, "VCF: Again"));
    EXPECT_EQ(log.count("conflicting with module \"VCF: Filter"), 1);

    EXPECT_EQ(circuit.getNumEntries(), 3);
    EXPECT_EQ(circuit.numParameters, 2);
    engine.layout(circuit);

    CircuitBlock* b = circuit.block();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->numEntries, 3);
    EXPECT_EQ(b->runCount, 3);
    EXPECT_EQ(b->numActive, 2);
    // The extension area has to start on a 16-byte boundary and must not begin beyond the end of
    // the parameter block.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b->extension) % 16, 0u);
    EXPECT_LE(static_cast<std::uint8_t*>(b->extension),
              reinterpret_cast<std::uint8_t*>(b) + circuit.getParameterBlockSize());
    EXPECT_EQ(b->entries[1].module, plain);
    EXPECT_EQ(b->entries[1].flags, 3u);
    EXPECT_FLOAT_EQ(b->entries[1].fadeTime, 0.1854f);
    EXPECT_EQ(b->entries[0].parameters, filter->getParameterBlock());
    // Pairs and entries are numbered separately. Entry 1 has no switch, so pair 1 leads to entry
    // 2; using a pair number as an entry index would hit the wrong module.
    EXPECT_EQ(b->activeValues[1].entryIndex, 2);

    const AM_ParamInfo* info = circuit.getLocalParameterInfo(0);
    ASSERT_NE(info, nullptr);
    // The part of the module name before the colon, with "#" in front, becomes the parameter's
    // short name.
    EXPECT_STREQ(info->shortName, "#VCF");
    EXPECT_STREQ(info->longName, "Active #VCF");
    EXPECT_EQ(info->flags, 0x84u);
    EXPECT_FLOAT_EQ(info->defaultValue, 1.0f);
    const AM_Name32* names = nullptr;
    EXPECT_EQ(circuit.getValueNames(0, &names), 2);
    EXPECT_STREQ(names[1].c_str(), "On");
    EXPECT_EQ(circuit.getParameterPointer(1), &b->activeValues[1].value);

    // Only parameters 0 and 1 exist, so index 5 must end in a log message and not in an access
    // past the pairs.
    AM_ParameterUpdate beyond{5, 1.0f, 0.0f};
    circuit.parameterChanged(beyond);
    EXPECT_EQ(log.count("ALERT: AM_CircuitObject got bypass info for non-existing Module"), 1);
    EXPECT_TRUE(circuit.setChannelOffsets("AMP: Amp", 1, 2, 3));
    EXPECT_EQ(b->entries[1].auxOffset, 2);
    EXPECT_FALSE(circuit.setChannelOffsets("NONE: x", 0, 0, 0));
    EXPECT_EQ(log.count("Error: AM_CircuitObject::setChannelOffsets() no module NONE: x found"), 1);
}

TEST(AM_CircuitObject, SplitModeGivesOneEntryPerChannelGroup)
{
    AM_CircuitTestEngine engine;
    AM_CircuitObject circuit(&engine, "split: Split", 4, 1);
    circuit.setSplitChannels(1);
    auto* multi = new AM_GainTestModule(&engine, "M: Multi");
    multi->setFlags(multi->getFlags() | kAM_MultiInstance);
    auto* single = new AM_GainTestModule(&engine, "S: Single");
    circuit.add(multi);
    circuit.add(single);
    // Four circuit channels hold two instances of the 2-channel module, and the plain module adds
    // one entry: 2 + 1 = 3. The count is already right before layout() runs.
    ASSERT_EQ(circuit.getNumEntries(), 3);
    engine.layout(circuit);

    const CircuitBlock* b = circuit.block();
    const std::int32_t expectedOffsets[3] = {0, 2, 0};
    const AM_AudioObject* expectedModules[3] = {multi, multi, single};
    for (std::int32_t j = 0; j < 3; ++j)
    {
        EXPECT_EQ(b->entries[j].module, expectedModules[j]) << j;
        EXPECT_EQ(b->entries[j].inputOffset, expectedOffsets[j]) << j;
        EXPECT_EQ(b->entries[j].outputOffset, expectedOffsets[j]) << j;
    }
    // Both entries point to the same module object but to different state memory, so the channel
    // groups do not share their history.
    EXPECT_EQ(b->entries[0].state, multi->getStateMemory(0));
    EXPECT_EQ(b->entries[1].state, multi->getStateMemory(1));
    EXPECT_NE(b->entries[0].state, b->entries[1].state);
    EXPECT_EQ(b->numActive, 0);
}

// A multi-instance module whose channels do not divide the circuit's gets the instances
// that fit, one entry each; the walk never makes an entry for an instance it has no state for.
TEST(AM_CircuitObject, SplitModeGivesAModuleOnlyTheInstancesThatFit)
{
    AM_FrameLogCapture log;
    AM_CircuitTestEngine engine;
    AM_CircuitObject circuit(&engine, "split: Split", 4, 0);
    circuit.setSplitChannels(1);
    // Three channels go into four only once, so this module gets one instance and the fourth
    // channel gets none. With the single module that makes two entries.
    auto* multi = new AM_GainTestModule(&engine, "M: Multi", 3);
    multi->setFlags(multi->getFlags() | kAM_MultiInstance);
    auto* single = new AM_GainTestModule(&engine, "S: Single");
    circuit.add(multi);
    circuit.add(single);
    ASSERT_EQ(circuit.getNumEntries(), 2);
    engine.layout(circuit);

    const CircuitBlock* b = circuit.block();
    EXPECT_EQ(b->entries[0].module, multi);
    EXPECT_EQ(b->entries[0].state, multi->getStateMemory(0));
    EXPECT_EQ(b->entries[0].inputOffset, 0);
    EXPECT_EQ(b->entries[1].module, single);
    // The entry after the multi-instance module must carry the next module's state; a miscounted
    // instance would shift this one.
    EXPECT_EQ(b->entries[1].state, single->getStateMemory(0));
    EXPECT_EQ(b->entries[1].inputOffset, 0);
    EXPECT_EQ(log.count("CircuitModules set up"), 0);
}

TEST(AM_CircuitObject, SwitchOffCrossfadesOverTheFadeTimeAndEndsBypassed)
{
    FadeRig rig;
    EXPECT_FLOAT_EQ(rig.slice()[63], 0.0f); // processed: silence

    rig.setActive(0);
    EXPECT_EQ(rig.entry().fading, 1);
    EXPECT_EQ(rig.entry().fadeDirection, 1);
    std::int32_t slices = 0;
    std::vector<float> out;
    float previous = 0.0f;
    bool monotonic = true;
    // The limit of 1000 slices ends the loop even if a fade never finishes; the slice count check
    // further down then fails.
    while (rig.entry().fading && slices < 1000)
    {
        out = rig.slice();
        ++slices;
        for (float v : out)
        {
            // The small tolerance allows for float rounding between neighbouring samples; a real
            // step backwards would be larger, since one sample moves the share by 1 /
            // kFadeSamples.
            monotonic = monotonic && v >= previous - 1e-6f;
            previous = v;
        }
        if (slices == 1)
        {
            // The bypassed share grows by 1 / N per sample from 0.
            EXPECT_NEAR(out[0], 0.0f, 1e-6f);
            // Sample k of the first slice has the share k / N, so the last one has 63 / N and not
            // 64 / N.
            EXPECT_NEAR(out[63], 63.0f / kFadeSamples, 1e-5f);
        }
    }
    EXPECT_TRUE(monotonic);
    // Rounds up to whole slices. A fade that ends inside a slice still needs that slice, and the
    // rest of it must already stand at 1.0.
    EXPECT_EQ(slices, (kFadeSamples + 63) / 64);
    EXPECT_FLOAT_EQ(out[63], 1.0f);
    EXPECT_FLOAT_EQ(rig.entry().fadePosition, 1.0f);

    // An entry that is off and no longer fading is skipped altogether: the input stays in place
    // and the module's kernel is not called.
    const std::int32_t calls = rig.module->kernelCalls;
    EXPECT_FLOAT_EQ(rig.slice()[10], 1.0f); // off: the input passes untouched
    EXPECT_EQ(rig.module->kernelCalls, calls);
}

TEST(AM_CircuitObject, ReversedSwitchContinuesFromTheCurrentPosition)
{
    FadeRig rig;
    rig.setActive(0);
    for (int i = 0; i < 10; ++i)
        rig.slice();
    // Ten slices are 640 samples, far less than a full fade, so the switch back on comes in the
    // middle of the ramp.
    const float reached = rig.entry().fadePosition;
    EXPECT_NEAR(reached, 640.0f / kFadeSamples, 1e-5f);

    const std::int32_t resets = rig.module->resets;
    rig.setActive(1);
    // Switching on resets the module even while it is still fading out, but the fade position is
    // kept. Starting again from either end would make an audible jump.
    EXPECT_EQ(rig.module->resets, resets + 1);
    EXPECT_EQ(rig.entry().fading, 1);
    EXPECT_EQ(rig.entry().fadeDirection, 0);
    EXPECT_FLOAT_EQ(rig.entry().fadePosition, reached);

    const std::vector<float> out = rig.slice();
    EXPECT_NEAR(out[0], reached, 1e-5f);
    EXPECT_NEAR(out[63], reached - 63.0f / kFadeSamples, 1e-5f);
    // Starts at 1 because the slice checked just above already belongs to the way back.
    std::int32_t slices = 1;
    while (rig.entry().fading && slices < 1000)
    {
        rig.slice();
        ++slices;
    }
    // Back over the ten slices it came, give or take the rounding of the last one.
    EXPECT_GE(slices, 10);
    EXPECT_LE(slices, 11);
    EXPECT_FLOAT_EQ(rig.slice()[5], 0.0f);

    // Setting the value the entry already has changes nothing.
    const std::int32_t before = rig.module->resets;
    rig.setActive(1);
    EXPECT_EQ(rig.entry().fading, 0);
    EXPECT_EQ(rig.module->resets, before);
}

TEST(AM_CircuitObject, LateSwitchOnSkipsTheFade)
{
    FadeRig rig;
    rig.setActive(0);
    while (rig.entry().fading)
        rig.slice();
    rig.setActive(1);
    // A run advances the count by 4, so 8 sub-blocks are the time of two slices. With the first
    // run that late, the entry goes straight to position 0 and does not fade in.
    rig.engine.record.subBlockCount += 8; // first run later than the switch
    rig.slice();
    EXPECT_EQ(rig.entry().fading, 0);
    EXPECT_FLOAT_EQ(rig.entry().fadePosition, 0.0f);
    EXPECT_FLOAT_EQ(rig.slice()[30], 0.0f);
}

TEST(AM_CircuitObject, CrossfadeLeavesOtherChannelsAlone)
{
    AM_CircuitTestEngine engine;
    AM_CircuitObject circuit(&engine, "sub: Sub", 8, 0);
    auto* module = new AM_GainTestModule(&engine, "B: Gain");
    // Moves the 2-channel module to channels 4 and 5 of the circuit. Channels 0 to 3 carry
    // distinct values, so mixing that ignores the offset would show up in them.
    module->setIoChannelOffsets(4, 4);
    circuit.add(module);
    engine.layout(circuit);
    module->params()->gain = 0.5f;

    circuit.block()->activeValues[0].value = 0;
    AM_ParameterUpdate u{0, 0.0f, 0.0f};
    circuit.parameterChanged(u);
    for (std::int32_t c = 0; c < 4; ++c)
        engine.fill(c, 10.0f + c);
    engine.fill(4, 1.0f);
    engine.fill(5, 1.0f);
    engine.run(circuit);
    for (std::int32_t c = 0; c < 4; ++c)
        for (std::int32_t i = 0; i < 64; ++i)
            ASSERT_EQ(engine.channel(c)[i], 10.0f + c) << c << " " << i;
    // The output is 0.5 x (1 - p) + 1.0 x p = 0.5 + 0.5p, with p = 63 / N at the last sample of
    // the slice.
    EXPECT_NEAR(engine.channel(4)[63], 0.5f + 0.5f * 63.0f / kFadeSamples, 1e-5f);
}

TEST(AM_CircuitObject, FastRunListMarksFullPathAndEndsWith255)
{
    AM_CircuitTestEngine engine;
    AM_CircuitObject circuit(&engine, "sub: Sub", 2, 0);
    auto* a = new AM_GainTestModule(&engine, "A: a");
    auto* b = new AM_GainTestModule(&engine, "B: b");
    auto* c = new AM_GainTestModule(&engine, "C: c");
    circuit.add(a);
    circuit.add(b);
    circuit.add(c);
    engine.layout(circuit);
    // collectActiveModules() is called directly here, so the test supplies the entry that stands
    // for the circuit itself.
    CircuitModule top = engine.topEntry(circuit);
    CircuitBlock* blk = circuit.block();

    c->setSmoothing(true);
    circuit.block()->activeValues[1].value = 0;
    AM_ParameterUpdate off{1, 0.0f, 0.0f};
    circuit.parameterChanged(off);
    // Writes the indices of the entries to run, ended by 255. The parallel listedFullPath marks c,
    // the module with smoothing on, with 1 and a with 0.
    circuit.collectActiveModules(&top, &engine.record);
    // b is fading out, so it is still listed.
    EXPECT_EQ(blk->listedEntries[0], 0);
    EXPECT_EQ(blk->listedEntries[1], 1);
    EXPECT_EQ(blk->listedEntries[2], 2);
    EXPECT_EQ(blk->listedEntries[3], 255);
    EXPECT_EQ(blk->listedFullPath[0], 0);
    EXPECT_EQ(blk->listedFullPath[2], 1);

    circuit.circuitIndex = 0;
    blk->circuitIndex = 0;
    // Entry 1 is switched off and was listed only because of its fade. Without the fade, and with
    // the other two entries' flags at 0, nothing is left to run and the end mark moves to the
    // first place.
    circuit.entryAt(1)->fading = 0;
    circuit.entryAt(0)->flags = 0;
    circuit.entryAt(2)->flags = 0;
    circuit.collectActiveModules(&top, &engine.record);
    EXPECT_EQ(blk->listedEntries[0], 255);
}

TEST(AM_CircuitObject, TwoRoutesMoveTheTargetDuringTheRunOnly)
{
    AM_CircuitTestEngine engine;
    AM_CircuitObject circuit(&engine, "sub: Sub", 2, 0);
    auto* probe = new AM_GainTestModule(&engine, "P: Probe");
    circuit.add(probe);
    engine.layout(circuit);
    // Index 0 ties this circuit to the single element that circuitRoutes points to in the loop
    // below.
    circuit.block()->circuitIndex = 0;

    float target = 50.0f;
    // The probe notes this variable while its kernel runs, which is the only time the modulated
    // value can be seen.
    probe->watched = &target;
    const std::int32_t source = 3;
    const std::int32_t via = 4;
    // Each source has 16 values in sections, and here only the last one is set: 16 x 3 + 15 = 63
    // for the source and 79 for the via source.
    engine.sections[16 * source + 15] = 1.0f;
    engine.sections[16 * via + 15] = 0.5f;
    // Builds a route that adds depth times the source value to the target. A viaSource of 0 with
    // amount 0 stands for no via control.
    auto route = [&](float depth, std::int32_t viaSource, float viaAmount)
    {
        AM_ParameterRoute r{};
        r.source = source;
        r.depth = depth;
        r.viaSource = viaSource;
        r.viaAmount = viaAmount;
        r.target = &target;
        r.scale = 1.0f; // range 0..100
        r.minimum = 0.0f;
        r.maximum = 100.0f;
        r.targetParameter = 7;
        return r;
    };

    struct Case
    {
        AM_ParameterRoute first;
        AM_ParameterRoute second;
        float during;
    };
    // Starting at 50: 50 + 10 + 5 = 65; with via at 0.5, 50 + 5 + 5 = 60; and 50 + 40 + 30 = 120,
    // which is held at 100.
    const Case cases[] = {
        {route(10.0f, 0, 0.0f), route(5.0f, 0, 0.0f), 65.0f},
        {route(10.0f, via, 100.0f), route(5.0f, 0, 0.0f), 60.0f}, // via at 0.5 halves the first
        {route(40.0f, 0, 0.0f), route(30.0f, 0, 0.0f), 100.0f},   // clamped to the maximum
    };
    for (const Case& c : cases)
    {
        AM_ParameterRoute routes[2] = {c.first, c.second};
        AM_ParameterRoute* order[2] = {&routes[0], &routes[1]};
        AM_CircuitRoutes lists{order, 2, order, 2};
        engine.record.circuitRoutes = &lists;
        engine.record.circuitCount = 1;
        target = 50.0f;
        engine.run(circuit);
        EXPECT_FLOAT_EQ(probe->seen, c.during);
        // Compared exactly: the old value has to come back bit for bit, even after clamping, or
        // the target would drift from run to run.
        EXPECT_EQ(target, 50.0f);
        EXPECT_EQ(routes[0].applied, 0);
        EXPECT_EQ(routes[1].applied, 0);
    }
    // The lists live on the stack of the loop body, so the record must not keep a pointer to them
    // afterwards.
    engine.record.circuitRoutes = nullptr;
}

TEST(AM_CircuitObject, SourcesArePublishedAndAMismatchCountsAsZero)
{
    AM_FrameLogCapture log;
    AM_CircuitTestEngine engine;
    AM_CircuitObject circuit(&engine, "sub: Sub", 2, 0);
    auto* module = new AM_GainTestModule(&engine, "SRC: Source");
    module->numModSources = 1;
    // The module's first source is number 2, so its value is expected in engine.current[2].
    module->firstModSource = 2;
    circuit.add(module);
    engine.layout(circuit);

    module->sourceValue = 0.25f;
    engine.run(circuit);
    EXPECT_FLOAT_EQ(engine.current[2], 0.25f);

    // The audio thread's reports go to the real-time log directly, never through the debug log.
    const std::uint64_t debugLogCalls = AM_RealtimeLog::debugLogCalls();
    {
        // Within this block the thread counts as a real-time one. The unchanged call counter shows
        // that the message did not pass through the debug log.
        const AM_RealtimeLog::Scope realtime;
        module->sourceValue = -5.0f;
        engine.run(circuit);
    }
    // A value that does not match its buffer section is published as 0.0 and not as the -5.0 the
    // module holds.
    EXPECT_FLOAT_EQ(engine.current[2], 0.0f);
    EXPECT_EQ(log.count("ALERT! ModSource value <-> buffer section mismatch SRC: Source 2"), 1);
    EXPECT_EQ(AM_RealtimeLog::debugLogCalls(), debugLogCalls);
}

namespace
{
// A smoothing module whose parameter block is larger than the run's snapshot.
class LargeBlockModule : public AM_GainTestModule
{
public:
    using AM_GainTestModule::AM_GainTestModule;
    // Only the reported size is raised, which is enough to exceed the snapshot; the number appears
    // in the expected message.
    std::int32_t getParameterBlockSize() override { return 9000; }
};
} // namespace

// A block too large for the snapshot is reported on every run and runs on its live block; a
// switch for an entry the circuit does not have is reported and ignored. Both may happen on
// the audio thread, where they go to the real-time log directly.
TEST(AM_CircuitObject, AudioThreadReportsGoToTheRealTimeLog)
{
    AM_FrameLogCapture log;
    AM_CircuitTestEngine engine;
    AM_CircuitObject circuit(&engine, "sub: Sub", 2, 0);
    auto* module = new LargeBlockModule(&engine, "BIG: Big");
    circuit.add(module);
    engine.layout(circuit);
    module->setSmoothing(true);
    module->params()->gain = 0.5f;
    const std::uint64_t debugLogCalls = AM_RealtimeLog::debugLogCalls();
    {
        const AM_RealtimeLog::Scope realtime;
        engine.fill(0, 1.0f);
        engine.run(circuit);
        engine.run(circuit);
        AM_ParameterUpdate beyond{3, 1.0f, 0.0f};
        circuit.parameterChanged(beyond);
    }
    // The input is filled once and run twice, so the gain of 0.5 applies twice: 1.0 x 0.5 x 0.5 =
    // 0.25. The module therefore still processes on its live block.
    EXPECT_EQ(engine.channel(0)[0], 0.25f);
    EXPECT_EQ(log.count("ALERT! AM_CircuitObject::runModule param size of BIG: Big larger than sizeof tmpParams: 9000"),
              2);
    EXPECT_EQ(log.count("ALERT: AM_CircuitObject got bypass info for non-existing Module"), 1);
    EXPECT_EQ(AM_RealtimeLog::debugLogCalls(), debugLogCalls);
}

// Which current values a module's run publishes: its own sources' last values, every source's
// where it copies them all (even with none of its own), none where it has neither.
TEST(AM_CircuitObject, ARunPublishesItsOwnSourcesOrAllOfThem)
{
    struct Case
    {
        std::int32_t sources;
        bool copyAll;
        std::vector<std::int32_t> published;
    };
    const Case cases[] = {{0, false, {}},
                          {1, false, {3}},
                          {2, false, {3, 4}},
                          {0, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                          {1, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sources << " sources, copy all " << c.copyAll);
        AM_CircuitTestEngine engine;
        engine.record.modSourceCount = AM_CircuitTestEngine::kSourceValues;
        AM_CircuitObject circuit(&engine, "sub: Sub", 2, 0);
        auto* module = new AM_GainTestModule(&engine, "SRC: Source");
        module->numModSources = c.sources;
        module->firstModSource = 3;
        // This flag makes a run publish the current values of all sources, as the last two rows
        // expect.
        if (c.copyAll) module->addFlags(kAM_NoModSourceCopy);
        circuit.add(module);
        engine.layout(circuit);
        module->sourceValue = 0.5f;
        // Each source's section gets its own value, 10 + s, while current starts at -1, a value no
        // publication produces here. A remaining -1 therefore means that nothing was written.
        for (std::int32_t s = 0; s < AM_CircuitTestEngine::kSourceValues; ++s)
        {
            for (std::int32_t t = 0; t < 16; ++t)
                engine.sections[static_cast<std::size_t>(16 * s + t)] = 10.0f + static_cast<float>(s);
            engine.current[static_cast<std::size_t>(s)] = -1.0f;
        }
        engine.run(circuit);
        for (std::int32_t s = 0; s < AM_CircuitTestEngine::kSourceValues; ++s)
        {
            const bool published = std::find(c.published.begin(), c.published.end(), s) != c.published.end();
            const bool own = s >= 3 && s < 3 + c.sources;
            // A module's own source shows 0.5 even where all are copied. In the last row source 3
            // reads 0.5 and source 4 reads 14, while without any own source number 3 reads 13.
            const float expected = !published ? -1.0f : own ? 0.5f : 10.0f + static_cast<float>(s);
            EXPECT_EQ(engine.current[static_cast<std::size_t>(s)], expected) << "source " << s;
        }
    }
}

TEST(AM_CircuitObject, TimedLoadsArePublishedAfterTwoSecondsOfSubBlocks)
{
    AM_CircuitTestEngine engine;
    // A run of 64 samples counts as 4 sub-blocks, so one sub-block is 16 samples and 16000 Hz
    // gives 1000 of them per second.
    engine.record.sampleRate = 16000.0f; // two seconds = 2000 sub-blocks
    AM_CircuitObject circuit(&engine, "sub: Sub", 2, 0);
    auto* module = new AM_GainTestModule(&engine, "T: Timed");
    circuit.add(module);
    engine.layout(circuit);
    module->timingEnabled = 1;

    for (int i = 0; i < 500; ++i)
        engine.run(circuit);
    // After 500 runs exactly 2000 sub-blocks are collected but not yet published. The next run
    // publishes the loads and sets the count back to 0.
    EXPECT_EQ(module->timedSubBlocks, 2000u);
    // The position is the count at the start of the module's last run, 4 below the count after it.
    EXPECT_EQ(module->timedPosition, engine.record.subBlockCount - 4);
    engine.run(circuit);
    EXPECT_EQ(module->timedSubBlocks, 0u);
    // Real time is measured, so only the relations hold on any machine: no negative load, and a
    // peak not below the average.
    EXPECT_GE(module->averageLoad, 0.0f);
    EXPECT_GE(module->peakLoad, module->averageLoad);
}

namespace
{
// A gain module whose gain a slot can reach, that may refuse the parameter copy or say it is a
// container.
class ListedGainModule : public AM_GainTestModule
{
public:
    using AM_GainTestModule::AM_GainTestModule;
    // Only index 0 leads to a value, matching the localIndex the test gives its parameter info.
    void* getParameterPointer(std::int32_t i) override { return i == 0 ? &params()->gain : nullptr; }
    bool wantsParameterCopy() override { return copy; }
    bool isContainer() override { return container; }
    bool copy = true;
    bool container = false;
};

// A processor whose one slot adds 3 to its target's value.
class AddingProcessor : public AM_ParameterProcessor
{
public:
    AddingProcessor() : AM_ParameterProcessor(nullptr, "MM1: Adder", nullptr) {}
    std::int32_t getSlotTarget(std::int32_t) override { return -1; }
    std::int32_t getNumSlots() override { return 1; }
    // The result ignores all arguments, so a gain of 2 becomes 5 whenever the slot is applied, and
    // stays 2 when it is not.
    float computeModulation(AM_AudioObject*, std::int32_t, std::int32_t, std::int32_t, AM_ProcessRecord*, float*,
                            const Block&) override
    {
        return 3.0f;
    }
};
} // namespace

// A module's modulation list acts for its run only: on the parameter copy where the module
// takes one, on its live block (put back after the run) where it does not, and not at all on
// a container, whose modules take their own lists.
TEST(AM_CircuitObject, AModulationListActsForTheModulesRunOnly)
{
    struct Case
    {
        bool copy;
        bool container;
        float heardGain;
    };
    const Case cases[] = {{true, false, 5.0f}, {false, false, 5.0f}, {true, true, 2.0f}, {false, true, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "copy " << c.copy << " container " << c.container);
        AM_CircuitTestEngine engine;
        AM_CircuitObject circuit(&engine, "sub: Sub", 2, 0);
        auto* module = new ListedGainModule(&engine, "A: a");
        circuit.add(module);
        engine.layout(circuit);
        module->params()->gain = 2.0f;
        module->copy = c.copy;
        module->container = c.container;
        AM_ParamInfo info{};
        AM_ParamInfo::init(info, "Gain", "Gain", kParamKind_Float, 0, 10, 1, kUnit_Generic);
        info.localIndex = 0;
        AddingProcessor adder;
        // The slot is connected by hand through its record; getSlotTarget() answers -1 and plays
        // no part in finding the module.
        AM_ParameterProcessor::SlotRecord& slot = adder.slotRecord(0);
        slot.targetModule = module;
        slot.targetInfo = &info;
        module->setSmoothing(true);
        for (std::int32_t run = 0; run < 3; ++run)
        {
            // The list is set anew before each run together with the current sub-block count,
            // because each run moves that count on.
            module->setModulationList(&slot, engine.record.subBlockCount);
            engine.fill(0, 1.0f);
            engine.fill(1, 1.0f);
            engine.run(circuit);
            EXPECT_EQ(engine.channel(0)[0], c.heardGain) << run;
            // Three runs show that nothing adds up: the gain heard is 2 + 3 = 5 each time, and the
            // live value is back at 2 in between.
            EXPECT_EQ(module->params()->gain, 2.0f) << run;
            // The entry has to point to the live block again after the run, also where the run
            // worked on a copy.
            EXPECT_EQ(circuit.entryAt(0)->parameters, module->getParameterBlock()) << run;
        }
    }
}

namespace
{
// A gain module that switches other modules along with itself.
class LinkedGainModule : public AM_GainTestModule
{
public:
    using AM_GainTestModule::AM_GainTestModule;
    // Replaces the caller's list and returns its length. An empty list, the start value, means
    // that the switch affects this module alone.
    std::int32_t getLinkedModules(std::vector<AM_AudioObject*>& out) override
    {
        out = links;
        return static_cast<std::int32_t>(out.size());
    }
    std::vector<AM_AudioObject*> links;
};
} // namespace

// The run order can be rebuilt by name with new offsets; a name the circuit does not hold,
// or more appends than entries, leave it as it is. A switch carries its linked modules
// along (without resetting them), and the activity answers follow the switches.
TEST(AM_CircuitObject, RunOrderByNameLinkedSwitchesAndActivity)
{
    AM_FrameLogCapture log;
    AM_CircuitTestEngine engine;
    AM_CircuitObject circuit(&engine, "sub: Sub", 4, 0);
    auto* a = new LinkedGainModule(&engine, "A: First", 1);
    auto* b = new AM_GainTestModule(&engine, "B: Second", 1);
    auto* c = new AM_GainTestModule(&engine, "C: Third", 1);
    circuit.add(a);
    circuit.add(b);
    circuit.add(c);
    engine.layout(circuit);
    std::int32_t counter = 1; // index 0 would be the circuit's own question
    // One counter is shared by all messages, so the modules get different indices and isActive()
    // can tell them apart.
    for (AM_AudioObject* m : {static_cast<AM_AudioObject*>(&circuit), static_cast<AM_AudioObject*>(a),
                              static_cast<AM_AudioObject*>(b), static_cast<AM_AudioObject*>(c)})
        m->receiveMessage(nullptr, kMsg_CountModules, 0, &counter);
    a->params()->gain = 3.0f;
    b->params()->gain = 5.0f;
    c->params()->gain = 2.0f;

    // C first (channel 0 -> 1), then A (1 -> 2); B does not run.
    circuit.setModuleOrderLength(0);
    // After the length is set to 0, each successful call appends one entry with its input and
    // output channel. The order of the calls decides the run order, not the order of add().
    circuit.setModule("C: Third", 0, 1);
    circuit.setModule("A: First", 1, 2);
    circuit.setModule("NONE: x", 0, 0);
    EXPECT_EQ(log.count("AM_CircuitObject::setModule( 'NONE: x' ) failed"), 1);
    EXPECT_EQ(circuit.block()->runCount, 2);
    engine.fill(0, 1.0f);
    engine.fill(1, 0.0f);
    engine.fill(2, 0.0f);
    engine.run(circuit);
    // The signal passes from channel to channel: 1.0 x 2 = 2 on channel 1, then 2 x 3 = 6 on
    // channel 2. With A first, channel 2 would stay 0.
    EXPECT_EQ(engine.channel(1)[0], 2.0f);
    EXPECT_EQ(engine.channel(2)[63], 6.0f);
    EXPECT_EQ(b->kernelCalls, 0);
    circuit.setModule("B: Second", 2, 3);
    // The failed append is logged and leaves runCount at 3, so the run list cannot grow past the
    // table.
    circuit.setModule("B: Second", 2, 3); // a fourth slot: there are three entries
    EXPECT_EQ(circuit.block()->runCount, 3);
    EXPECT_EQ(log.count("AM_CircuitObject::setModule( 'B: Second' ) failed"), 1);

    // Switching A off takes C along; C is not reset when A comes back on.
    a->links = {c};
    EXPECT_TRUE(circuit.isActive(a->getModuleIndex()));
    const auto setActive = [&](std::int32_t pair, std::int32_t v)
    {
        circuit.block()->activeValues[pair].value = v;
        AM_ParameterUpdate u{pair, static_cast<float>(v), 0.0f};
        circuit.parameterChanged(u);
    };
    setActive(0, 0);
    // No slice has run since the switch, so the answer follows the switch itself and does not wait
    // for the fade to end.
    EXPECT_FALSE(circuit.isActive(a->getModuleIndex()));
    EXPECT_FALSE(circuit.isActive(c->getModuleIndex()));
    EXPECT_TRUE(circuit.isActive(b->getModuleIndex()));
    EXPECT_TRUE(circuit.isActive(0)); // the circuit itself
    EXPECT_FALSE(circuit.isActive(99)); // no entry has that index
    // Both reset counts are taken while the modules are off, so only the switch back on can change
    // them: A gains one reset, the linked C none.
    const std::int32_t resetsOfC = c->resets;
    const std::int32_t resetsOfA = a->resets;
    setActive(0, 1);
    EXPECT_TRUE(circuit.isActive(c->getModuleIndex()));
    EXPECT_EQ(c->resets, resetsOfC);
    EXPECT_EQ(a->resets, resetsOfA + 1);
}
