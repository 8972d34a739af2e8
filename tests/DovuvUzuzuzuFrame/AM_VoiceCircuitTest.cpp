/*
 * Drives one voice circuit holding a single probe module through hand-built process records and
 * checks what the module, the buffers and the parameters see. CircuitRig supplies the engine's
 * part: its constructor lays out memory and buffers, event() hands in a MIDI event, and slice()
 * calls the circuit's kernel for four sub-blocks. The circuit in turn runs ProbeModule's kernel
 * once per sounding voice, and the probe keeps what it saw in vectors that the tests compare.
 * Events go in before the slice that should play them, and the probe's switches are set before the
 * slices they affect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AM_AllocationCounter.h"
#include "AM_FrameTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"
#include "DovuvUzuzuzuFrame/AM_VoiceCircuit.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// A per-voice module: renders its voice number into channel 0, records where it ran and
// which voice events it heard, and ends a voice whose Gate source has faded to 0.
class ProbeModule : public AM_AudioObject
{
public:
    // One kernel call. The state pointer is kept only to compare addresses between voices; start
    // and length count sub-blocks, four to a whole slice.
    struct Run
    {
        std::int32_t voice;
        void* state;
        std::int32_t start;
        std::int32_t length;
    };

    explicit ProbeModule(AM_IAudioObjectEngine* e) : AM_AudioObject(e, "PRB: Probe")
    {
        addFlags(kAM_IsAudioObject | kAM_GateChainMember);
        numChannels = 1;
    }
    // Only the first byte of the 64 is used, as the mark that a voice's slice was kept for the
    // group render.
    std::int32_t getStateSize() override { return 64; }
    std::int32_t getParameterBlockSize() override { return 16; }
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord*) override { return kernel; }
    bool receiveGate(AM_GateRecord& g, AM_ProcessRecord*) override
    {
        // With recording off nothing is pushed, so the vectors don't grow and the allocation test
        // counts no memory taken by the probe itself.
        if (recording) gates.push_back(g);
        return true;
    }
    // Grouping on: a voice's slice is only kept in the first pass, and the group render
    // takes at least kGroupWork nanoseconds of the monotonic clock.
    static constexpr std::int64_t kGroupWork = 20000;
    bool groupsVoices() override { return grouping; }
    // Reads the mark that kernel() sets in the first pass. A null state counts as not recorded.
    bool voiceRecorded(void* state) override { return state && *static_cast<std::uint8_t*>(state) != 0; }
    void renderRecordedVoices(void* const* states, const float* const*, std::int32_t, std::int32_t count,
                              std::int32_t, std::int32_t, AM_ProcessRecord*) override
    {
        // Clears the mark of each voice in the group; left set, it would make the voice look
        // recorded in a later slice that never kept it.
        for (std::int32_t k = 0; k < count; ++k)
            *static_cast<std::uint8_t*>(states[k]) = 0;
        if (recording) groups.push_back(count);
        // Spins on the clock that also sets the end time, so at least kGroupWork nanoseconds pass
        // before the return. The load test needs that lower bound.
        const std::int64_t until = AM_StopWatch::now() + kGroupWork;
        while (AM_StopWatch::now() < until)
        {
        }
    }
    // Counted once per call, so a group of three voices adds 3.
    void restoreRecordedVoice(CircuitModule*, AM_ProcessRecord*) override { ++restored; }
    static void kernel(std::int32_t* start, std::int32_t* length, CircuitModule* e, AM_ProcessRecord* r)
    {
        // The kernel is a plain static function without an object of its own; the entry it is
        // given leads back to the probe.
        auto* self = static_cast<ProbeModule*>(e->module);
        // In the recording pass a voice leaves only its mark. It adds no Run, which is why the run
        // count stands still in tests where voices render as a group.
        if (self->isRecordingVoices())
            *static_cast<std::uint8_t*>(e->state) = 1;
        else if (self->recording)
            self->runs.push_back({e->voice, e->state, *start, *length});
        // Copies 48 floats, rows 10 to 12 by default, which are indices 160 to 207. They must be
        // copied during the call because the voices take turns in the same rows.
        if (self->watchRows)
            self->rowsSeen.emplace_back(r->modSourceBuffer + 16 * self->firstWatchedRow,
                                        r->modSourceBuffer + 16 * (self->firstWatchedRow + 3));
        // Last tick of the gate in this slice: a row has 16 ticks, 4 per sub-block. With buffer 1,
        // start 0 and length 4 the index is 16 + 16 - 1 = 31; a voice begun at sub-block 1 with
        // length 3 reads the same one.
        const float gate = r->modSourceBuffer[16 * self->gateBuffer + 4 * (*start + *length) - 1];
        // The comparison is exact, so a gate that is still fading, however small, keeps the voice
        // going.
        if (gate == 0.0f) e->flags |= AM_VoiceCircuit::kEndedFlag;
    }
    std::vector<Run> runs;
    std::vector<AM_GateRecord> gates;
    std::vector<std::int32_t> groups;
    std::int32_t restored = 0;
    // Must match the rig's firstModSourceValue, since the gate is read from the first of the
    // circuit's source buffers.
    std::int32_t gateBuffer = 1;
    // Watching: each kernel call keeps the three rows from firstWatchedRow as it found them.
    bool watchRows = false;
    std::int32_t firstWatchedRow = 10;
    std::vector<std::vector<float>> rowsSeen;
    bool recording = true;
    bool grouping = false;
};

class CircuitRig
{
public:
    // The order of the steps matters: the probe is added before the totals are computed, memory is
    // assigned before parameters() is written, and the kernel is fetched last, once the circuit
    // has been reset.
    CircuitRig()
    {
        // Fields of the record that are not set below stay 0.
        std::memset(&record, 0, sizeof record);
        record.sampleRate = 48000.0f;
        // A slice of 64 samples in four sub-blocks makes 16 samples per sub-block, so an event at
        // time 20 falls in sub-block 1.
        record.numSamples = 64;
        record.modSourceBuffer = rows.data();
        record.modSourceValues = values.data();
        record.modSourceValueCount = 13;
        record.scratch = scratch.data();
        circuit = new AM_VoiceCircuit(&engine);
        circuit->useFullParameterSet();
        circuit->setContinuousEnvelopeDefault(1);
        circuit->setEightStepVoiceList(true);
        probe = new ProbeModule(&engine);
        circuit->add(probe);
        circuit->firstModSourceValue = 1; // its eight sources are buffers 1..8
        const std::int64_t stateBytes = circuit->computeStateTotal();
        const std::int64_t paramBytes = circuit->computeParameterTotal();
        // The division rounds down and the two extra blocks make up for it: 100 bytes give (6 + 2)
        // * 16 = 128. That leaves at least 17 spare bytes, more than the 15 that align() can use
        // up. State memory gets sixteen times this amount.
        stateMemory.assign(static_cast<std::size_t>(stateBytes / 16 + 2) * 16 * 16, 0);
        paramMemory.assign(static_cast<std::size_t>(paramBytes / 16 + 2) * 16, 0);
        std::uint8_t* s = align(stateMemory.data());
        std::uint8_t* p = align(paramMemory.data());
        circuit->assignMemory(&s, &p, &record);
        // These two can only be set once the block has its memory. Transpose in particular has a
        // default of -12, as the parameter table further down shows, so it is set to 0 here.
        circuit->parameters().transpose = 0;
        circuit->parameters().drift = 0;
        // The engine's ModWheel, PitchWheel, Control A and B buffers: 9 to 12.
        circuit->parameters().modWheelBuffer = 9;
        circuit->reset();
        // Links the gate chain by hand, the circuit first and the probe after it. Voice events
        // travel along it to ProbeModule::receiveGate.
        record.gateChainHead = circuit;
        circuit->nextGateLink = probe;
        // The same kind of entry that ProbeModule::kernel receives, here for the circuit itself
        // and with the state of copy 0. slice() calls through it.
        entry.module = circuit;
        entry.parameters = circuit->getParameterBlock();
        entry.state = circuit->getStateMemory(0);
        entry.kernel = circuit->getProcessFunction(&record);
    }
    // Only the circuit is deleted here; the probe was handed over to it with add().
    ~CircuitRig() { delete circuit; }

    // Rounds up to the next multiple of 16: 0x1003 becomes 0x1010, while 0x1010 stays. The buffer
    // needs up to 15 bytes to spare.
    static std::uint8_t* align(std::uint8_t* p)
    {
        return reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(p) + 15) &
                                               ~std::uintptr_t{15});
    }
    // Time is a sample offset into the coming slice, from 0 to 63. The record form gets its own
    // copy of it, so the fallback still has the caller's value.
    void event(std::int32_t type, std::int32_t channel, float key, float value, std::uint32_t time = 0)
    {
        AM_MidiEvent e;
        e.setFields(type, channel, key, value, time);
        // As the engine delivers: the record form first, then the fields when none took it.
        std::uint32_t t = time;
        if (!static_cast<AM_MidiEventChain*>(circuit)->processEvent(e, t))
            circuit->processEventFields(type, channel, key, value, time);
    }
    // Plays one whole slice. Start and length are fresh locals each time because the kernel
    // receives them by pointer.
    void slice()
    {
        std::int32_t start = 0;
        std::int32_t length = 4;
        entry.kernel(&start, &length, &entry, &record);
        // The sub-block count is the record's running position and nothing else moves it, so a
        // direct kernel call has to advance it as well.
        record.subBlockCount += 4;
    }

    AM_FrameTestEngine engine;
    AM_ProcessRecord record;
    std::vector<float> rows = std::vector<float>(16 * 13, 0.0f);
    std::vector<float> values = std::vector<float>(13, 0.0f);
    std::vector<float> scratch = std::vector<float>(64 * 8, 0.0f);
    std::vector<std::uint8_t> stateMemory;
    std::vector<std::uint8_t> paramMemory;
    AM_VoiceCircuit* circuit;
    ProbeModule* probe;
    CircuitModule entry{};
};

// The modules' sources in use start each voice's run from that voice's own last values, over
// the ticks of the slice (a whole one, or one begun at a later sub-block); the ticks before it
// and the rows of sources not in use are left as they are.
TEST(AM_VoiceCircuit, SourcesInUseStartFromTheVoicesOwnValues)
{
    CircuitRig rig;
    rig.circuit->parameters().modWheelBuffer = 0; // buffers 9 to 12 hold only module sources
    // Bit n - 1 stands for buffer n, so buffers 10 and 12 are in use. Buffer 11 between them is
    // not, and serves as the counter-check.
    rig.engine.inUse[0] = (1u << (10 - 1)) | (1u << (12 - 1));
    rig.event(AMET_Note, 0, 60.0f, 100.0f);
    rig.event(AMET_Note, 0, 64.0f, 100.0f);
    rig.slice(); // the voices start (and clear their values)
    const float own[2][3] = {{0.75f, 0.3f, -0.5f}, {-0.25f, 0.6f, 2.0f}};
    // A first sub-block of 0 is a whole slice; 1 leaves three sub-blocks, ticks 4 to 15.
    for (const std::int32_t first : {0, 1})
    {
        // Planted after the slice that started the voices, since starting clears these values, and
        // again for each pass.
        for (std::int32_t v = 0; v < 2; ++v)
            for (std::int32_t k = 0; k < 3; ++k)
                rig.circuit->voice(v).modValues[10 + k] = own[v][k];
        // 9 appears in neither voice's values, so a tick that still reads 9 was not written.
        std::fill(rig.rows.begin() + 16 * 10, rig.rows.begin() + 16 * 13, 9.0f);
        rig.probe->rowsSeen.clear();
        rig.probe->watchRows = true;
        std::int32_t start = first, length = 4 - first;
        // Calls the kernel directly because slice() can only begin at sub-block 0.
        rig.entry.kernel(&start, &length, &rig.entry, &rig.record);
        rig.record.subBlockCount += 4;
        rig.probe->watchRows = false;
        ASSERT_EQ(rig.probe->rowsSeen.size(), 2u);
        for (std::int32_t v = 0; v < 2; ++v)
            for (std::int32_t k = 0; k < 3; ++k)
                for (std::int32_t t = 0; t < 16; ++t)
                {
                    SCOPED_TRACE(testing::Message() << "first sub-block " << first << " voice " << v << " row "
                                                    << 10 + k << " tick " << t);
                    const float seen =
                        rig.probe->rowsSeen[static_cast<std::size_t>(v)][static_cast<std::size_t>(16 * k + t)];
                    // The condition reads (k == 1 || t < 4 * first). With first = 1, ticks 0 to 3
                    // keep the 9 and ticks 4 to 15 hold the voice's own value; row 11, not in use,
                    // keeps the 9 throughout.
                    EXPECT_EQ(seen, k == 1 || t < 4 * first ? 9.0f : own[v][k]);
                }
        // The single value per source is shared by the voices, so it ends up as that of the voice
        // rendered last, voice 1: 2.0.
        EXPECT_EQ(rig.values[12], own[1][2]);
    }
}

TEST(AM_VoiceCircuit, ModulesRunOncePerSoundingVoiceWithTheirOwnStateCopy)
{
    CircuitRig rig;
    rig.event(AMET_Note, 0, 60.0f, 100.0f);
    rig.event(AMET_Note, 0, 64.0f, 100.0f, 20);
    rig.slice();
    // Voice 0 from sub-block 0, voice 1 from its event's sub-block 1.
    ASSERT_EQ(rig.probe->runs.size(), 2u);
    EXPECT_EQ(rig.probe->runs[0].voice, 0);
    EXPECT_EQ(rig.probe->runs[0].start, 0);
    EXPECT_EQ(rig.probe->runs[1].voice, 1);
    EXPECT_EQ(rig.probe->runs[1].start, 1);
    EXPECT_EQ(rig.probe->runs[1].length, 3);
    EXPECT_NE(rig.probe->runs[0].state, rig.probe->runs[1].state);
    // The two voices' states lie one copy apart. The low two bits of copyStride are masked off, as
    // they are not part of the distance.
    EXPECT_EQ(static_cast<std::uint8_t*>(rig.probe->runs[1].state) -
                  static_cast<std::uint8_t*>(rig.probe->runs[0].state),
              rig.probe->copyStride & ~3);
    // The voice events passed the circuit and reached the module.
    ASSERT_EQ(rig.probe->gates.size(), 2u);
    EXPECT_EQ(rig.probe->gates[0].kind, kGate_Started);
    EXPECT_EQ(rig.probe->gates[1].key, 64);
    EXPECT_NE(*rig.circuit->getOpenGateBits() & 3, 0);
    // The Velocity source of the voice last rendered is in its buffer.
    EXPECT_FLOAT_EQ(rig.rows[16 * 2 + 15], 100.0f / 127.0f);
    // The per-voice controllers go to the engine's controller buffers.
    rig.event(AMET_ModWheel, 0, 1.0f, 0.5f);
    // 200 slices are 12800 samples, about 0.27 s at 48 kHz. The controller is checked after that
    // time and not straight after the event.
    for (std::int32_t i = 0; i < 200; ++i)
        rig.slice();
    EXPECT_FLOAT_EQ(rig.rows[16 * 9 + 15], 0.5f);
    EXPECT_FLOAT_EQ(rig.values[9], 0.5f);
}

TEST(AM_VoiceCircuit, VoicesSharingASliceRenderAsOneGroupAndALoneVoiceInOnePass)
{
    CircuitRig rig;
    rig.probe->grouping = true;
    rig.event(AMET_Note, 0, 60.0f, 100.0f);
    rig.slice();
    rig.slice();
    // Alone, the voice's slice is rendered by the module's own process.
    EXPECT_TRUE(rig.probe->groups.empty());
    EXPECT_EQ(rig.probe->runs.size(), 2u);
    EXPECT_EQ(rig.probe->restored, 0);

    rig.event(AMET_Note, 0, 64.0f, 100.0f);
    rig.event(AMET_Note, 0, 67.0f, 100.0f);
    rig.slice();
    // One group call for all three voices, not one per voice. The run count stays at the 2 from
    // the lone voice, and each voice of the group is restored once.
    EXPECT_EQ(rig.probe->groups, std::vector<std::int32_t>{3});
    EXPECT_EQ(rig.probe->runs.size(), 2u);
    EXPECT_EQ(rig.probe->restored, 3);
}

TEST(AM_VoiceCircuit, AGroupRenderCountsInTheModulesLoad)
{
    CircuitRig rig;
    rig.probe->grouping = true;
    // Has to be on before the first slice, or the counts below would miss that slice.
    rig.probe->timingEnabled = 1;
    rig.event(AMET_Note, 0, 60.0f, 100.0f);
    rig.event(AMET_Note, 0, 64.0f, 100.0f);
    constexpr int kSlices = 3;
    for (int s = 0; s < kSlices; ++s)
        rig.slice();
    ASSERT_EQ(rig.probe->groups.size(), static_cast<std::size_t>(kSlices));
    // The first pass only kept the slices; the group renders hold the module's time, and
    // each voice's sub-blocks are counted once, not again by the second pass.
    EXPECT_GE(rig.probe->timedNanoseconds, static_cast<std::uint64_t>(kSlices * ProbeModule::kGroupWork));
    EXPECT_EQ(rig.probe->timedSubBlocks, static_cast<std::uint64_t>(kSlices * 2 * 4));
    // One sub-block of a voice in the group costs its share of the render.
    EXPECT_GE(rig.probe->largestSubBlockNanoseconds, static_cast<std::uint64_t>(ProbeModule::kGroupWork / 8));
}

TEST(AM_VoiceCircuit, AModuleEndsAReleasedVoice)
{
    CircuitRig rig;
    rig.event(AMET_Note, 3, 60.0f, 100.0f);
    rig.slice();
    // A note event with value 0 is the release of that key on that channel.
    rig.event(AMET_Note, 3, 60.0f, 0.0f);
    std::int32_t slices = 0;
    // The bound of 100 keeps the loop from running forever if the voice never ends.
    while (rig.circuit->voice(0).playing != 0 && slices < 100)
    {
        rig.slice();
        ++slices;
    }
    // The gate fades over 111 sub-blocks; the slice after, the module sees it at 0 and ends it.
    EXPECT_EQ(slices, 29);
    EXPECT_EQ(rig.circuit->voice(0).state, AM_VoiceCircuitCore::idle);
    EXPECT_EQ(rig.probe->gates.back().kind, kGate_Released);
    // Gate starts at 1 and channel at 0 so that the values expected below can only come from the
    // call. An ended voice still reports its last channel and key.
    std::int32_t channel = 0, key = 0, gate = 1;
    EXPECT_TRUE(rig.circuit->getVoiceIds(0, channel, key, gate));
    EXPECT_EQ(channel, 3);
    EXPECT_EQ(key, 60);
    EXPECT_EQ(gate, 0);
    // A voice number below 0 gives false and sets the channel to -1.
    EXPECT_FALSE(rig.circuit->getVoiceIds(-1, channel, key, gate));
    EXPECT_EQ(channel, -1);
}

TEST(AM_VoiceCircuit, ParameterDefinitions)
{
    CircuitRig rig;
    AM_VoiceCircuit& c = *rig.circuit;
    const std::int32_t base = c.ownParameterBase();
    EXPECT_EQ(c.numParameters, base + 34);
    // Index counts from the circuit's own parameter base, and names is the number of value names.
    // In the rows that have names the count is max + 1, such as 8 names for Voices from 0 to 7.
    struct Row
    {
        std::int32_t index;
        const char* shortName;
        const char* longName;
        float min, max, def;
        std::uint32_t flags;
        std::int32_t names;
    };
    const Row rows[] = {
        {0, "Voices", "Voices", 0, 7, 5, 0x84, 8},
        {1, "Voicing", "Voice Stack", 1, 8, 1, 0x84, 0},
        {2, "Mode", "Mode", 0, 3, 0, 0x84, 4},
        {3, "PortaM", "GlideMode", 0, 1, 0, 0xa4, 2},
        {7, "PB", "PitchBend Up", 0, 27, 2, 0x84, 28},
        {8, "PBD", "PitchBend Down", 0, 27, 2, 0x84, 28},
        {11, "MTunN", "Tuning", 0, 64, 0, 0x8000080, 0},
        {13, "Trsp", "Transpose", -24, 24, -12, 0x4, 0},
        {22, "Vc8", "Voice8", -24, 24, 0, 0x0, 0},
        {23, "Prior", "Note Priority", 0, 2, 0, 0x80, 3},
        {24, "MuCore", "MultiCore", 0, 1, 0, 0x8080, 2},
        {25, "ContEn", "ContinuousEnv", 0, 1, 1, 0x80, 2},
        {27, "RVel", "InternalVel", 0, 127, 0, 0x180, 0},
        {28, "KeyP", "KeyPressed", 0, 16, 1, 0x400, 0},
        {30, "mMW", "ModWheel Meter", 0, 100, 0, 0x0, 0},
        {33, "QtzKeys", "Quantize Key Bits", 0, 4095, 0, 0x4, 0},
    };
    for (const Row& r : rows)
    {
        const AM_ParamInfo* info = c.getLocalParameterInfo(base + r.index);
        ASSERT_NE(info, nullptr) << r.index;
        EXPECT_STREQ(info->shortName, r.shortName);
        EXPECT_STREQ(info->longName, r.longName);
        EXPECT_EQ(info->minValue, r.min) << r.shortName;
        EXPECT_EQ(info->maxValue, r.max) << r.shortName;
        EXPECT_EQ(info->defaultValue, r.def) << r.shortName;
        EXPECT_EQ(info->flags, r.flags) << r.shortName;
        const AM_Name32* names = nullptr;
        EXPECT_EQ(c.getValueNames(base + r.index, &names), r.names) << r.shortName;
    }
    EXPECT_EQ(c.getLocalParameterInfo(base + 25)->unitType, kUnit_Custom);
    EXPECT_EQ(c.getLocalParameterInfo(base + 30)->kind, static_cast<std::uint32_t>(kParamKind_Meter));
    EXPECT_EQ(c.getLocalParameterInfo(base + 33)->automationSlot, 8200);
    EXPECT_EQ(c.getLocalParameterInfo(base + 26)->flags2, 0x100u);
    const AM_Name32* names = nullptr;
    c.getValueNames(base + 0, &names);
    // The stored value is a position in the name list, not the number of voices: the default 5 is
    // the entry "8".
    EXPECT_STREQ(names[5].c_str(), "8");
    EXPECT_STREQ(names[7].c_str(), "16");
    c.getValueNames(base + 7, &names);
    // Up to 24 the position equals the semitones; after that it doesn't, as 25 stands for 36 and
    // 27 for MPE.
    EXPECT_STREQ(names[24].c_str(), "24 st");
    EXPECT_STREQ(names[25].c_str(), "36 st");
    EXPECT_STREQ(names[27].c_str(), "MPE");
    AM_ModSourceName source{};
    c.getModulationSourceName(6, &source);
    EXPECT_STREQ(source.name, "Random");
    EXPECT_EQ(source.flags, 0xa0002u);
}

TEST(AM_VoiceCircuit, TuningNameNeverRunsIntoTheTable)
{
    CircuitRig rig;
    AM_VoiceCircuit& c = *rig.circuit;
    const std::string longName(100, 'x');
    std::int32_t index = c.ownParameterBase() + AM_VoiceCircuitParams::kTuningName;
    // The length passed in includes the terminating zero, hence the + 1.
    c.setParameterComplex(index, longName.c_str(), static_cast<std::int32_t>(longName.size()) + 1);
    // 100 characters are cut to 63 and a terminator. The first two table entries must keep their
    // values, 0 and 1, which a longer copy could have overwritten.
    EXPECT_EQ(std::strlen(c.parameters().tuningName), 63u);
    EXPECT_EQ(c.parameters().tuningTable[0], 0.0f);
    EXPECT_EQ(c.parameters().tuningTable[1], 1.0f);
    const std::string shortName = "just fifths";
    c.setParameterComplex(index, shortName.c_str(), static_cast<std::int32_t>(shortName.size()) + 1);
    // The new terminator ends the string after the short name, so nothing of the long one shows
    // behind it.
    EXPECT_STREQ(c.parameters().tuningName, "just fifths");
}

TEST(AM_VoiceCircuit, ModeParameterChangeReconfigures)
{
    CircuitRig rig;
    AM_VoiceCircuit& c = *rig.circuit;
    *static_cast<std::int32_t*>(
        c.getParameterPointer(c.ownParameterBase() + AM_VoiceCircuitParams::kVoicing)) = 4;
    // The value is written to its cell first and the change reported afterwards; writing the cell
    // alone would not reconfigure the circuit.
    AM_ParameterUpdate u{c.ownParameterBase() + AM_VoiceCircuitParams::kVoicing, 4.0f, 0.0f};
    c.parameterChanged(u);
    EXPECT_EQ(c.getClusterSize(), 4);
    EXPECT_EQ(c.getNumClusters(), 2); // 8 voices by default
    rig.event(AMET_Note, 0, 60.0f, 100.0f);
    rig.slice();
    // One note now sounds a whole cluster of four voices, so a single slice gives four runs. Eight
    // voices in fours leave two clusters.
    EXPECT_EQ(rig.probe->runs.size(), 4u);
}
TEST(AM_VoiceCircuit, NoteStormsAllocateNothing)
{
    CircuitRig rig;
    // The probe's own vectors would allocate as they grow and be counted with the circuit.
    rig.probe->recording = false;
    std::uint32_t seed = 7;
    // Counting begins after the rig is built, so the memory taken during setup stays out of it.
    AM_AllocationCounter::begin();
    for (std::int32_t s = 0; s < 400; ++s)
    {
        // The multiplication wraps at 32 bits, which is well defined for unsigned values. The
        // fixed seed gives the same storm on every run.
        seed = seed * 1664525u + 1013904223u;
        // Keys run from 40 to 79, channels from 0 to 15 and times from 0 to 63, so each event
        // falls inside the slice.
        const auto key = static_cast<float>(40 + (seed >> 16) % 40);
        rig.event(AMET_Note, static_cast<std::int32_t>(seed >> 28), key, 100.0f, (seed >> 8) % 64);
        // Releases the key three below the one just struck, so many releases name a key that isn't
        // held.
        rig.event(AMET_Note, static_cast<std::int32_t>(seed >> 28), key - 3.0f, 0.0f, (seed >> 4) % 64);
        // The pedal changes every 50 slices: up for 0 to 49, down for 50 to 99, and so on.
        rig.event(AMET_Sustain, 0, 64.0f, (s / 50) % 2 ? 127.0f : 0.0f);
        rig.event(AMET_PitchBend, 1, 0.0f, 0.3f);
        if (s % 97 == 0) rig.event(AMET_AllNotesOff, 2, 0.0f, 0.0f);
        rig.slice();
    }
    EXPECT_EQ(AM_AllocationCounter::end(), 0);
}

TEST(AM_VoiceCircuit, InternalNoteAndActivityMessages)
{
    CircuitRig rig;
    AM_VoiceCircuit& c = *rig.circuit;
    const std::int32_t base = c.ownParameterBase();
    *static_cast<std::int32_t*>(c.getParameterPointer(base + AM_VoiceCircuitParams::kInternalNote)) = 62;
    *static_cast<std::int32_t*>(c.getParameterPointer(base + AM_VoiceCircuitParams::kInternalVel)) = 90;
    // Only the velocity's change is reported; the note number is taken from its cell, so both
    // cells must be written before.
    AM_ParameterUpdate u{base + AM_VoiceCircuitParams::kInternalVel, 90.0f, 0.0f};
    c.parameterChanged(u);
    rig.slice();
    EXPECT_EQ(c.voice(0).keyA, 62);
    EXPECT_EQ(c.voice(0).noteVelocity, 90);
    EXPECT_TRUE(c.keyPressedBit(62));
    *static_cast<std::int32_t*>(c.getParameterPointer(base + AM_VoiceCircuitParams::kInternalVel)) = 0;
    // The same update is sent again and still carries 90. The release comes from the 0 in the
    // cell, so the circuit goes by the cell and not by the value in the message.
    c.parameterChanged(u);
    // The key bit falls at once, while the voice itself is released only by the next slice.
    EXPECT_FALSE(c.keyPressedBit(62));
    rig.slice();
    EXPECT_EQ(c.voice(0).state, AM_VoiceCircuitCore::released);
}

// The keyboards' "Stop All Notes" reaches every module on the editor's thread; the circuit
// ends every note of every channel at its next slice, the pedal's too, and nothing before.
TEST(AM_VoiceCircuit, StopAllNotesEndsEveryChannelsNotesAtTheNextSlice)
{
    CircuitRig rig;
    AM_VoiceCircuit& c = *rig.circuit;
    rig.event(AMET_Note, 0, 60.0f, 100.0f);
    rig.event(AMET_Note, 9, 67.0f, 100.0f);
    rig.event(AMET_Sustain, 4, 64.0f, 127.0f);
    rig.event(AMET_Note, 4, 72.0f, 100.0f);
    rig.slice();
    rig.event(AMET_Note, 4, 72.0f, 0.0f); // sustained from here
    rig.slice();
    // Released voices are not counted, so the number drops as soon as the notes end, even while
    // their gates are still fading.
    const auto sounding = [&]
    {
        std::int32_t n = 0;
        for (std::int32_t v = 0; v < AM_VoiceCircuitCore::kVoices; ++v)
            n += c.voice(v).state == AM_VoiceCircuitCore::running ||
                 c.voice(v).state == AM_VoiceCircuitCore::scheduleStart;
        return n;
    };
    // The third voice is key 72 on channel 4, already released but held by that channel's pedal.
    ASSERT_EQ(sounding(), 3);

    c.executeCommand("StopAllNotes", "all");
    EXPECT_EQ(sounding(), 3) << "the request waits for the audio thread";
    EXPECT_TRUE(c.keyPressedBit(60));
    rig.slice();
    EXPECT_EQ(sounding(), 0);
    for (const std::int32_t key : {60, 67, 72})
        EXPECT_FALSE(c.keyPressedBit(key)) << key;
    // Taken once: a new note after it plays on.
    rig.event(AMET_Note, 0, 62.0f, 100.0f);
    rig.slice();
    EXPECT_EQ(sounding(), 1);
    // Other commands still reach the circuit's base unchanged.
    c.executeCommand("BakeModulation", "LFO1");
    // A request left pending would end the new note in this slice.
    rig.slice();
    EXPECT_EQ(sounding(), 1);
}

// The circuit states that its cells stay put between memory assignments, so a slot keeps the
// offset it found: every parameter held in the block must lie at the same offset in any block
// the circuit is given, and those the circuit keeps in its own fields never inside one.
TEST(AM_VoiceCircuit, ParameterCellsKeepTheirOffsetInTheBlock)
{
    CircuitRig rig;
    AM_VoiceCircuit& c = *rig.circuit;
    ASSERT_TRUE(c.hasFixedParameterCells());
    const std::int32_t base = c.ownParameterBase();
    const std::int32_t size = c.getParameterBlockSize();
    // Measures from the block the circuit has at the time of the call, so the same lambda serves
    // before and after the memory is reassigned.
    auto offsetOf = [&](std::int32_t i)
    {
        const auto* cell = static_cast<const std::uint8_t*>(c.getParameterPointer(base + i));
        return cell - static_cast<const std::uint8_t*>(c.getParameterBlock());
    };
    std::vector<std::ptrdiff_t> before;
    for (std::int32_t i = 0; i < AM_VoiceCircuitParams::kCount; ++i)
        before.push_back(offsetOf(i));

    std::vector<std::uint8_t> stateMemory(rig.stateMemory.size(), 0);
    std::vector<std::uint8_t> paramMemory(rig.paramMemory.size() + 64, 0);
    std::uint8_t* s = CircuitRig::align(stateMemory.data());
    // Shifted by 32 bytes from the aligned start, so a cell that kept its old address would show a
    // different offset. The 64 extra bytes above make room for the shift.
    std::uint8_t* p = CircuitRig::align(paramMemory.data()) + 32;
    c.assignMemory(&s, &p, &rig.record);
    ASSERT_EQ(c.getParameterBlockSize(), size);
    const std::int32_t inFields[] = {
        AM_VoiceCircuitParams::kInternalModWheel, AM_VoiceCircuitParams::kModWheelMeter,
        AM_VoiceCircuitParams::kInternalPitchWheel, AM_VoiceCircuitParams::kPitchWheelMeter};
    for (std::int32_t i = 0; i < AM_VoiceCircuitParams::kCount; ++i)
    {
        SCOPED_TRACE(testing::Message() << "parameter " << i);
        const std::ptrdiff_t now = offsetOf(i);
        const bool field = std::find(std::begin(inFields), std::end(inFields), i) != std::end(inFields);
        if (field)
        {
            // Outside means starting before the block or reaching past its end with the cell's 4
            // bytes.
            EXPECT_TRUE(now < 0 || now + 4 > size);
            continue;
        }
        EXPECT_EQ(now, before[static_cast<std::size_t>(i)]);
        EXPECT_GE(now, 0);
        EXPECT_LE(now + 4, size);
    }
}
} // namespace
