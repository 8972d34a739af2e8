/*
 * Checks a main circuit that turns controller events into smoothed modulation sources, owns the
 * output parameters and runs its listed modules. MainRig joins a test engine, the circuit and one
 * gain module; an event sets a raw value, and each engine run then advances the ramps and fills 16
 * values per source. A module's kernel runs only after collectActiveModules has listed it, so
 * tests that need it call collect first. The remaining tests cover polarity conversion, reset,
 * source names and slices that must not allocate.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "AM_AllocationCounter.h"
#include "AM_CircuitTestRig.h"
#include "DovuvUzuzuzuFrame/AM_FrameLogCapture.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "ObjectLibrary/AM_RealtimeLog.h"

namespace
{
// The main circuit with its global sources at source values 1.. and one module.
struct MainRig
{
    explicit MainRig(std::int32_t sources = 4)
        : main(&engine, "main: Main Output", AM_CircuitTestEngine::kChannels, sources)
    {
        main.add(module);
        main.firstModSourceValue = 1;
        engine.layout(main);
    }
    // Each source value owns 16 floats, and the circuit's sources start at source value 1, so
    // source 0 begins at float 16 and source 4 at float 80.
    float* section(std::int32_t source) { return engine.sections.data() + 16 * (1 + source); }
    void collect()
    {
        CircuitModule top = engine.topEntry(main);
        main.collectActiveModules(&top, &engine.record);
    }

    // Members are built in declaration order, and both the circuit and the module take the
    // engine's address, so the engine comes first.
    AM_CircuitTestEngine engine;
    AM_MainLoopCircuit main;
    AM_GainTestModule* module = new AM_GainTestModule(&engine, "FX: Effect");
};
} // namespace

TEST(AM_MainLoopCircuit, RampLengthPerModeAndRate)
{
    struct Case
    {
        std::int32_t mode;
        double rate;
        std::uint32_t ticks;
    };
    // Modes outside 0 to 2 take the nearest valid one: 7 gives the length of mode 2 and -3 that of
    // mode 0. Length follows the rate, 363 * 11025 / 12000 being about 333.5 with 334 expected,
    // and does not drop below one tick, as the 10 Hz row shows.
    const Case cases[] = {
        {0, 12000.0, 15},  {1, 12000.0, 109}, {2, 12000.0, 363}, {7, 12000.0, 363},
        {-3, 12000.0, 15}, {2, 11025.0, 334}, {2, 10.0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParamSmoother::rampLength(c.mode, c.rate), c.ticks) << c.mode << " " << c.rate;
}

TEST(AM_MainLoopCircuit, ModWheelRampsLinearlyOver363TicksAt48kHz)
{
    MainRig rig;
    rig.main.receiveEventFields(AMET_ModWheel, 5, 0.0f, 1.0f, 40);
    // 23 slices of 16 ticks make 368, just enough to pass the end of a 363-tick ramp; 22 slices
    // would stop at 352.
    for (int slice = 0; slice < 23; ++slice)
    {
        rig.engine.run(rig.main);
        const float* s = rig.section(0);
        // Ticks count from 1, so slice 22 starts at tick 353, which puts tick 362 at index 9 and
        // tick 363 at index 10.
        const std::int32_t firstTick = 16 * slice + 1;
        if (slice == 0)
        {
            for (std::int32_t k = 0; k < 16; ++k)
                EXPECT_NEAR(s[k], (firstTick + k) / 363.0f, 1e-6f);
        }
        if (slice == 22)
        {
            EXPECT_LT(s[9], 1.0f);           // tick 362
            EXPECT_NEAR(s[10], 1.0f, 1e-5f); // tick 363
            EXPECT_EQ(s[11], 1.0f);          // the ramp is over: exactly the target
        }
    }
    // Source 0 is published under source value 1, hence the different indices for the engine and
    // the state data.
    EXPECT_EQ(rig.engine.current[1], 1.0f);
    EXPECT_EQ(rig.main.stateData()->smoothedValues[0], 1.0f);
}

TEST(AM_MainLoopCircuit, ModeOrRateChangeRestartsTheRampFromWhereItIs)
{
    struct Case
    {
        std::int32_t mode;
        double rate;
        std::uint32_t ticks;
    };
    const Case cases[] = {{1, 12000.0, 109}, {2, 6000.0, 181}, {0, 12000.0, 15}};
    for (const Case& c : cases)
    {
        ParamSmoother r{};
        r.setTarget(1.0f, 2, 12000.0);
        for (int i = 0; i < 100; ++i)
            r.tick();
        // The ramp is interrupted at about 0.275, and the new one must start there without a jump.
        const float reached = r.current;
        EXPECT_NEAR(reached, 100.0f / 363.0f, 1e-5f);
        // The target is unchanged; the new mode or rate alone restarts the ramp. The remaining
        // distance is spread over the full new length: for 109 ticks each step is about 0.7245 /
        // 109 = 0.00665.
        r.setTarget(1.0f, c.mode, c.rate);
        EXPECT_EQ(r.length, c.ticks);
        EXPECT_EQ(r.remaining, static_cast<std::int32_t>(c.ticks));
        EXPECT_NEAR(r.tick(), reached + (1.0f - reached) / c.ticks, 1e-6f);
        // One tick was taken by the check above, so this loop stops one short of the end: with 15
        // ticks it runs 13 times, and the fifteenth tick is tested on its own.
        for (std::uint32_t i = 1; i + 1 < c.ticks; ++i)
            r.tick();
        EXPECT_LT(r.current, 1.0f);
        EXPECT_NEAR(r.tick(), 1.0f, 1e-5f);
        // Summed steps may miss the target by a rounding error; the first tick after the ramp
        // returns it exactly.
        EXPECT_EQ(r.tick(), 1.0f);
    }
}

TEST(AM_MainLoopCircuit, ControllerIntakeKeepsToTheSourceCount)
{
    MainRig four(4);
    // With four sources, section 4 lies just past the last one. The 7s are a marker that a write
    // beyond the source count would destroy.
    std::fill_n(four.section(4), 16, 7.0f);
    four.main.receiveEventFields(AMET_PitchBend, 0, 0.0f, -1.0f, 0);
    four.main.receiveEventFields(AMET_ControlB, 0, 0.0f, 0.5f, 0);
    // Control C would be source 4, which this circuit does not have, so the event must be dropped;
    // the note is no controller and must leave raw[0] alone.
    four.main.receiveEventFields(AMET_ControlC, 0, 0.0f, 0.5f, 0);
    four.main.receiveEventFields(AMET_Note, 0, 60.0f, 100.0f, 0);
    const auto* raw = four.main.stateData()->rawValues;
    EXPECT_EQ(raw[1], -1.0f);
    EXPECT_EQ(raw[3], 0.5f);
    EXPECT_EQ(raw[4], 0.0f);
    EXPECT_EQ(raw[0], 0.0f);
    four.engine.run(four.main);
    EXPECT_LT(four.section(1)[15], 0.0f);
    for (std::int32_t k = 0; k < 16; ++k)
        EXPECT_EQ(four.section(4)[k], 7.0f);

    MainRig six(6);
    // With six sources control D has a place, at index 5.
    six.main.receiveEventFields(AMET_ControlD, 0, 0.0f, 0.5f, 0);
    six.engine.run(six.main);
    EXPECT_GT(six.section(5)[15], 0.0f);
    EXPECT_EQ(six.main.numModSources, 6);
}

TEST(AM_MainLoopCircuit, PolarityMessageConvertsEveryStoredForm)
{
    struct Case
    {
        float stored;
        bool bipolar;
        float expected;
    };
    // To bipolar is 2x - 1, so 0.75 becomes 0.5; back to unipolar is (x + 1) / 2, so -1 becomes 0.
    const Case cases[] = {
        {0.75f, true, 0.5f}, {0.0f, true, -1.0f}, {-1.0f, false, 0.0f}, {1.0f, false, 1.0f}};
    for (const Case& c : cases)
    {
        MainRig rig;
        AM_MainLoopCircuit::StateData* s = rig.main.stateData();
        // The value lives in several places: raw, smoothed, ramp and output section. They must all
        // be converted together, or the next slice would glide or jump between the two scales.
        s->rawValues[2] = c.stored;
        s->smoothedValues[2] = c.stored;
        s->smoothers[2].current = c.stored;
        std::fill_n(rig.section(2), 16, c.stored);
        // The message argument packs the control index times 2 plus a bipolar bit. Index 0 is
        // control A, which is source 2.
        rig.main.receiveMessage(nullptr, kMsg_ControlPolarity, 0 * 2 + (c.bipolar ? 1 : 0), nullptr);
        EXPECT_FLOAT_EQ(s->rawValues[2], c.expected);
        EXPECT_FLOAT_EQ(s->smoothedValues[2], c.expected);
        EXPECT_FLOAT_EQ(s->smoothers[2].target, c.expected);
        // No ramp may be left running: the stored value changes scale at once instead of gliding
        // there.
        EXPECT_EQ(s->smoothers[2].remaining, 0);
        EXPECT_FLOAT_EQ(rig.section(2)[15], c.expected);
        EXPECT_FLOAT_EQ(rig.engine.current[3], c.expected);
    }

    // Control C with four controllers: nothing to convert.
    MainRig rig;
    // If control C were converted regardless, the 0.75 here would turn into 0.5.
    std::fill_n(rig.section(4), 16, 0.75f);
    rig.main.receiveMessage(nullptr, kMsg_ControlPolarity, 2 * 2 + 1, nullptr);
    EXPECT_EQ(rig.section(4)[0], 0.75f);
}

TEST(AM_MainLoopCircuit, ResetClearsControllersButKeepsTheRampSetting)
{
    MainRig rig;
    rig.main.receiveEventFields(AMET_ModWheel, 0, 0.0f, 1.0f, 0);
    // One slice moves the ramp 16 of its 363 ticks, so the reset meets a ramp in progress, with a
    // non-zero position and ticks remaining.
    rig.engine.run(rig.main);
    rig.main.receiveMessage(nullptr, kMsg_ResetControllers, 0, nullptr);
    const AM_MainLoopCircuit::StateData* s = rig.main.stateData();
    EXPECT_EQ(s->rawValues[0], 0.0f);
    EXPECT_EQ(s->smoothers[0].current, 0.0f);
    EXPECT_EQ(s->smoothers[0].remaining, 0);
    EXPECT_EQ(s->smoothers[0].length, 363u);
    EXPECT_EQ(rig.section(0)[15], 0.0f);
    EXPECT_EQ(rig.engine.current[1], 0.0f);
}

TEST(AM_MainLoopCircuit, ParametersComeBeforeTheActiveSwitches)
{
    MainRig rig;
    // Three parameters belong to the circuit itself, and one active switch follows for the single
    // module, so module n is switched by index 3 + n.
    EXPECT_EQ(rig.main.numParameters, 4);
    struct Row
    {
        const char* shortName;
        const char* longName;
        float maxValue;
        float defaultValue;
        std::uint32_t flags;
    };
    const Row rows[] = {{"CcOp", "Output", 200.0f, 100.0f, 0x7},
                        {"RnDm", "Random", 100.0f, 10.0f, 0x403},
                        {"RnDmB", "Randomize", 1.0f, 0.0f, 0x2480},
                        {"#FX", "Active #FX", 1.0f, 1.0f, 0x84}};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        const AM_ParamInfo* info = rig.main.getLocalParameterInfo(i);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->shortName, rows[i].shortName);
        EXPECT_STREQ(info->longName, rows[i].longName);
        EXPECT_EQ(info->maxValue, rows[i].maxValue);
        EXPECT_EQ(info->defaultValue, rows[i].defaultValue);
        EXPECT_EQ(info->flags, rows[i].flags);
    }
    *static_cast<float*>(rig.main.getParameterPointer(0)) = 100.0f;
    EXPECT_EQ(rig.main.getOutputLevel(), 100.0f);
    EXPECT_EQ(rig.main.getParameterPointer(3), &rig.main.block()->activeValues[0].value);
    EXPECT_EQ(rig.main.extensionBlock()->firstModSourceValue, 1);

    // Index 3 switches the first module.
    rig.main.block()->activeValues[0].value = 0;
    // The block holds the new value before parameterChanged is called; the update then tells the
    // circuit which index to act on.
    AM_ParameterUpdate off{3, 0.0f, 0.0f};
    rig.main.parameterChanged(off);
    // Switching off marks the entry as fading.
    EXPECT_EQ(rig.main.entryAt(0)->fading, 1);

    testing::internal::CaptureStdout();
    AM_ParameterUpdate randomize{2, 0.0f, 0.0f};
    rig.main.parameterChanged(randomize);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    AM_FrameLogCapture log;
    testing::internal::CaptureStdout();
    // Both calls pass the same update, so it is the randomize value in the block that triggers the
    // action.
    rig.main.extensionBlock()->randomize = 1;
    rig.main.parameterChanged(randomize);
    // The log is flushed before it is counted, so that a message still waiting in it is seen.
    AM_RealtimeLog::flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // the host's console stays quiet
    EXPECT_EQ(log.count("randomizing..."), 1);
}

TEST(AM_MainLoopCircuit, SourceNamesAndDescriptors)
{
    MainRig rig(6);
    const struct
    {
        const char* name;
        std::uint32_t flags;
    } expected[] = {{"ModWhl", 0x6000a},
                    {"PitchW", 0x5000b},
                    {"CtrlA", 0x7000a},
                    {"CtrlB", 0x7000a},
                    {"CtrlC", 0x7000a},
                    {"CtrlD", 0x7000a},
                    {"main: Main Output 6", 0xa0000}};
    // Index 6 is one past the six controllers and must still be answered, with the circuit's label
    // followed by the index.
    for (std::int32_t i = 0; i < 7; ++i)
    {
        AM_ModSourceName n{};
        rig.main.getModulationSourceName(i, &n);
        EXPECT_STREQ(n.name, expected[i].name);
        EXPECT_EQ(n.flags, expected[i].flags);
        EXPECT_EQ(n.set, 1);
    }
}

TEST(AM_MainLoopCircuit, KernelRunsOnlyTheListedEntries)
{
    MainRig rig;
    rig.module->params()->gain = 2.0f;
    rig.engine.fill(0, 1.0f);
    rig.engine.run(rig.main);
    EXPECT_EQ(rig.module->kernelCalls, 0); // nothing listed yet

    rig.collect();
    ASSERT_EQ(rig.main.block()->listedEntries[0], 0);
    EXPECT_EQ(rig.main.block()->listedFullPath[0], 0);
    const std::uint8_t map[16] = {0, 1, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    CircuitModule top = rig.engine.topEntry(rig.main);
    top.outputMap = map;
    // Start and length count blocks of 16 samples: start 1 and length 2 cover samples 16 to 47.
    // The checks at 15 and 48 show that the gain of 2 stays inside that range.
    std::int32_t start = 1;
    std::int32_t length = 2;
    AM_MainLoopCircuit::processKernel(&start, &length, &top, &rig.engine.record);
    EXPECT_EQ(rig.module->kernelCalls, 1);
    // The entry must hold the caller's own map pointer, not a copy of the map.
    EXPECT_EQ(rig.main.entryAt(0)->outputMap, map);
    EXPECT_EQ(rig.engine.channel(0)[15], 1.0f);
    EXPECT_EQ(rig.engine.channel(0)[16], 2.0f);
    EXPECT_EQ(rig.engine.channel(0)[47], 2.0f);
    EXPECT_EQ(rig.engine.channel(0)[48], 1.0f);
    // The slice range stays readable in the circuit's state after the kernel returns.
    const auto* state = static_cast<const CircuitState*>(rig.main.getStateMemory(0));
    EXPECT_EQ(state->sliceStart, 1);
    EXPECT_EQ(state->sliceLength, 2);
}

TEST(AM_MainLoopCircuit, SlicesAllocateNothing)
{
    MainRig rig;
    // The module's own source sits at 6, clear of the values 1 to 4 that the main circuit's
    // controllers use.
    rig.module->numModSources = 1;
    rig.module->firstModSource = 6;
    rig.module->setSmoothing(true); // through runModule, with a parameter snapshot
    rig.collect();
    float target = 10.0f;
    AM_ParameterRoute route{};
    // Source value 1 is the mod wheel, so the event sent at step 3 gives this route something to
    // add to target.
    route.source = 1;
    route.depth = 10.0f;
    route.target = &target;
    route.scale = 1.0f;
    route.maximum = 100.0f;
    AM_ParameterRoute* order[1] = {&route};
    AM_CircuitRoutes lists{order, 1, order, 1};
    rig.engine.record.circuitRoutes = &lists;
    rig.engine.record.circuitCount = 1;
    rig.main.block()->circuitIndex = 0;

    // Counting starts once the rig and the routes are set up. Everything inside the loop falls
    // under the limit, including events, switching and the second collect.
    AM_AllocationCounter::begin();
    for (int i = 0; i < 200; ++i)
    {
        if (i == 3)
        {
            rig.main.receiveEventFields(AMET_ModWheel, 0, 0.0f, 0.8f, 0);
            rig.main.block()->activeValues[0].value = 0;
            AM_ParameterUpdate off{3, 0.0f, 0.0f};
            rig.main.parameterChanged(off);
        }
        // Timing is turned on while the module is switched off, so the later re-activation runs
        // with it.
        if (i == 50) rig.module->timingEnabled = 1;
        if (i == 60)
        {
            rig.main.block()->activeValues[0].value = 1;
            AM_ParameterUpdate on{3, 1.0f, 0.0f};
            rig.main.parameterChanged(on);
            // Switching the module on is followed by a new collect, which puts it back in the list
            // the kernel walks.
            rig.collect();
        }
        rig.engine.run(rig.main);
    }
    EXPECT_EQ(AM_AllocationCounter::end(), 0);
    // Modulation must not stay behind in the parameter: after the last slice the target holds its
    // base value again.
    EXPECT_EQ(target, 10.0f);
    // The module is on again from step 60, which leaves 140 slices, so more than 100 calls shows
    // that it really resumed.
    EXPECT_GT(rig.module->kernelCalls, 100);
    // The route lists are locals declared after the rig and are destroyed before it, so the engine
    // record must let go of them first.
    rig.engine.record.circuitRoutes = nullptr;
}
