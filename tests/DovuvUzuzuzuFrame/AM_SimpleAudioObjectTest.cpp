/*
 * Checks how a module builds its per-voice objects, hands them waiting resets, gates and parameter
 * changes, rebuilds them when their number changes and takes them down. TestVoice writes the calls
 * it receives to one journal, each with the voice's serial in front, and the tests compare that
 * journal with the expected order. Rig supplies the memory and takes the engine's part by calling
 * the kernel for one voice at a time. Journal and serial counter are shared by all tests, so a
 * test that relies on them resets both first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_FrameTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_SimpleAudioObject.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
std::vector<std::string>& journal()
{
    static std::vector<std::string> j;
    return j;
}

// Goes on counting when voices are rebuilt, which tells new voices from old ones: after voices 0
// to 7 the next set starts at 8.
int& voiceSerial()
{
    static int n = 0;
    return n;
}

class TestVoice : public AM_SimpleAudioObject::Voice
{
public:
    TestVoice() : serial(voiceSerial()++) {}
    ~TestVoice() override { note("destroyed"); }
    void voiceCreated() override { note("created"); }
    void voiceReleased() override { note("released"); }
    void attach(AM_ProcessRecord* r) override { note(r ? "attach" : "attach-null"); }
    void setSampleRate(float rate) override { note("rate " + std::to_string(static_cast<int>(rate))); }
    void reset() override { note("reset"); }
    void gate(std::int32_t code, float v1, float v2) override
    {
        // Both floats are cut to whole numbers so the text is exact, the velocity after scaling by
        // 100: code 1 with 0.5 and 60 reads "gate 1 50 60".
        note("gate " + std::to_string(code) + " " + std::to_string(static_cast<int>(v1 * 100)) + " " +
             std::to_string(static_cast<int>(v2)));
    }
    void firstRun() override { note("start"); }
    void parameterChanged(std::int32_t index) override { note("param " + std::to_string(index)); }
    void process(std::int32_t* start, std::int32_t* length, void*, AM_ProcessRecord*) override
    {
        note("process " + std::to_string(*start) + "/" + std::to_string(*length));
    }
    void note(const std::string& what) { journal().push_back(std::to_string(serial) + " " + what); }

    int serial;
    double payload[3] = {};
};

// Has to stay standard-layout, because the parameter table applies offsetof to it.
struct Params
{
    float level;
    std::int32_t mode;
    float spare[6];
};

struct Data
{
    int unused;
};

const AM_Name32 kModeNames[3] = {AM_Name32("Off"), AM_Name32("Soft"), AM_Name32("Hard")};

std::int32_t modeNames(std::int32_t, const AM_Name32** table)
{
    *table = kModeNames;
    return 3;
}

// Its five parameters cover each storage kind the tests resolve, with the parameter block used
// twice, once for a float and once for an int with value names.
class SimpleModule : public AM_AudioObjectTmpl<AM_SimpleAudioObject, TestVoice, Params, Data>
{
public:
    SimpleModule(AM_IAudioObjectEngine* e, const char* n) : AM_AudioObjectTmpl(e, n)
    {
        numParameters = 5;
        for (int i = 0; i < 5; ++i)
            AM_ParamInfo::init(table[i], "p", "param", kParamKind_Float, 0, 1, 0, kUnit_Generic);
        table[0].storageKind = kParamStorage_ParameterBlock;
        table[0].storageOffset = offsetof(Params, level);
        table[1].storageKind = kParamStorage_ParameterBlock;
        table[1].storageOffset = offsetof(Params, mode);
        table[1].kind = kParamKind_Int;
        table[1].valueNames = &modeNames;
        table[2].storageKind = kParamStorage_StateMemory;
        // Counted in bytes from the start of the state memory.
        table[2].storageOffset = 8;
        table[3].storageKind = kParamStorage_ModuleObject;
        // Measured from this object's address, so adding it back to the module gives ownCell.
        table[3].storageOffset = static_cast<std::int64_t>(reinterpret_cast<std::uint8_t*>(&ownCell) -
                                                           reinterpret_cast<std::uint8_t*>(this));
        table[4].storageKind = kParamStorage_Absolute;
        // Here the offset is the whole address, which holds only while this module stays where it
        // was built.
        table[4].storageOffset = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&absoluteCell));
        // Makes parameterChanged call applyParameterLocked at once, in addition to telling the
        // voice at its next slice.
        table[4].flags2 = kParam2_ApplyLocked;
    }
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t i) override
    {
        return i >= 0 && i < 5 ? &table[i] : nullptr;
    }
    void applyParameterLocked(std::int32_t index) override
    {
        // The lock is held: a hand-over on another thread cannot run now.
        lockedApplied.push_back(index);
        EXPECT_TRUE(applying.load());
    }
    // Sets the same flag that applyParameterLocked finds set, so a test can imitate a thread that
    // is inside the locked part.
    void holdVoiceLock() { applying.store(true); }
    void releaseVoiceLock() { applying.store(false); }

    AM_ParamInfo table[5];
    float ownCell = 0;
    float absoluteCell = 0;
    std::vector<std::int32_t> lockedApplied;
};

// Memory of one module with `copies` state copies, as engage lays it out.
struct Rig
{
    explicit Rig(std::int32_t copies, AM_IAudioObjectEngine* engine = nullptr)
    {
        module = std::make_unique<SimpleModule>(engine, "VCO: Oscillator");
        const std::int64_t one = module->computeStateTotal();
        // Must run before parameterWords is used to size the block below.
        module->computeParameterTotal();
        // The 32 extra bytes leave room for the up to 15 that align skips.
        state.assign(static_cast<std::size_t>(one * copies + 32), 0);
        params.assign(static_cast<std::size_t>(module->parameterWords * 4 + 32), 0);
        std::uint8_t* s = align(state.data());
        std::uint8_t* p = align(params.data());
        module->assignMemory(&s, &p, nullptr);
        module->setVoiceCopies(copies, static_cast<std::int32_t>(one));
    }
    static std::uint8_t* align(std::uint8_t* p)
    {
        // An address with remainder 5 moves up by 11. The outer remainder turns 16 into 0, so an
        // address that is already aligned stays put.
        return p + ((16 - reinterpret_cast<std::uintptr_t>(p) % 16) % 16);
    }
    CircuitModule entryFor(std::int32_t k)
    {
        CircuitModule e{};
        e.module = module.get();
        // Each copy has its own state, one stride apart, while all copies share one parameter
        // block.
        e.state = module->stateMemory + static_cast<std::ptrdiff_t>(k) * module->copyStride;
        e.parameters = module->parameterBlock;
        return e;
    }
    void slice(std::int32_t k, std::int32_t start = 0, std::int32_t length = 4)
    {
        // The entry is built afresh for each call, so nothing the kernel writes into it lasts;
        // what carries over between slices lives in the module and its state memory.
        CircuitModule e = entryFor(k);
        AM_ProcessKernel kernel = module->getProcessFunction(nullptr);
        kernel(&start, &length, &e, nullptr);
    }

    // The memory outlives the module, as the engine frees its block after the tree.
    std::vector<std::uint8_t> state;
    std::vector<std::uint8_t> params;
    std::unique_ptr<SimpleModule> module;
};

std::vector<std::string> take()
{
    std::vector<std::string> j;
    // Swapping empties the journal, so each check sees only what happened since the last take.
    j.swap(journal());
    return j;
}
} // namespace

TEST(AM_SimpleAudioObject, ConstructionAndStorage)
{
    SimpleModule m(nullptr, "NOI: Noise");
    EXPECT_TRUE(m.hasFlags(kAM_MultiInstance));
    EXPECT_TRUE(m.hasFlags(kAM_MidiChainMember));
    EXPECT_TRUE(m.hasFlags(kAM_IsAudioObject));
    EXPECT_EQ(m.numChannels, 2);
    EXPECT_EQ(m.getVoiceSize(), static_cast<std::int32_t>(sizeof(TestVoice)));
    EXPECT_EQ(m.getStateSize(), static_cast<std::int32_t>(sizeof(TestVoice)) + 4033);
    EXPECT_EQ(m.getParameterBlockSize(), static_cast<std::int32_t>(sizeof(Params)));

    Rig rig(1);
    SimpleModule& mod = *rig.module;
    EXPECT_EQ(mod.getParameterPointer(0), mod.parameterBlock + offsetof(Params, level));
    EXPECT_EQ(mod.getParameterPointer(1), mod.parameterBlock + offsetof(Params, mode));
    EXPECT_EQ(mod.getParameterPointer(2), mod.stateMemory + 8);
    EXPECT_EQ(mod.getParameterPointer(3), &mod.ownCell);
    EXPECT_EQ(mod.getParameterPointer(4), &mod.absoluteCell);
    // A storage kind the module doesn't know gives null, and so does an index for which
    // getLocalParameterInfo has no entry.
    mod.table[0].storageKind = 9;
    EXPECT_EQ(mod.getParameterPointer(0), nullptr);
    EXPECT_EQ(mod.getParameterPointer(7), nullptr);

    const AM_Name32* names = nullptr;
    EXPECT_EQ(mod.getValueNames(1, &names), 3);
    EXPECT_STREQ(names[2].c_str(), "Hard");
    // Without value names the count is 0 and the pointer is cleared, so the table from the call
    // before is not left in it.
    EXPECT_EQ(mod.getValueNames(0, &names), 0);
    EXPECT_EQ(names, nullptr);
}

TEST(AM_SimpleAudioObject, VoiceProtocolRunsInOrder)
{
    journal().clear();
    voiceSerial() = 0;
    AM_FrameTestEngine engine;
    Rig rig(2, &engine);
    SimpleModule& m = *rig.module;
    EXPECT_EQ(m.getConstructedVoices(), 0);
    m.updateAll();
    EXPECT_EQ(m.getConstructedVoices(), 2);
    EXPECT_EQ(take(), (std::vector<std::string>{"0 attach", "0 created", "1 attach", "1 created"}));
    // Voice 1 starts 4032 bytes into its copy; the voice object is not at the front of its state
    // memory.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(m.voiceAt(1)) - m.stateMemory, m.copyStride + 4032);

    // The sample rate reaches the voices at once, but the reset only waits: it shows up in each
    // voice's next slice.
    m.resetAll();
    EXPECT_EQ(take(), (std::vector<std::string>{"0 rate 44100", "1 rate 44100"}));

    std::int32_t voice = 0, kind = kGate_Started;
    float velocity = 0.5f, pitch = 60.0f;
    m.receiveGateFields(voice, kind, velocity, pitch, nullptr);
    // Repeated changes collapse and lose their order: 3, 1, 3, 3 reaches the voice as 1, then 3.
    for (std::int32_t index : {3, 1, 3, 3})
    {
        AM_ParameterUpdate change{index, 0.5f, 0.0f};
        m.parameterChanged(change);
    }
    rig.slice(0, 1, 3);
    // Everything that waited is handed over ahead of the audio, in a fixed order: reset, gate,
    // parameters, the one-time start, then process with the range the caller gave.
    EXPECT_EQ(take(), (std::vector<std::string>{"0 reset", "0 gate 1 50 60", "0 param 1", "0 param 3",
                                                "0 start", "0 process 1/3"}));
    rig.slice(0);
    EXPECT_EQ(take(), (std::vector<std::string>{"0 process 0/4"}));
    rig.slice(1);
    // Waiting changes are kept per voice, so voice 0's slice did not use up those of voice 1. The
    // gate was for voice 0 and does not appear here.
    EXPECT_EQ(take(),
              (std::vector<std::string>{"1 reset", "1 param 1", "1 param 3", "1 start", "1 process 0/4"}));

    // A later gate for the same voice replaces the waiting one; a reset still runs first.
    kind = kGate_Released;
    m.receiveGateFields(voice, kind, velocity, pitch, nullptr);
    kind = kGate_StartedContinuing;
    velocity = 1.0f;
    m.receiveGateFields(voice, kind, velocity, pitch, nullptr);
    m.reset();
    rig.slice(0);
    // Only the second gate arrives, with kind 3 and velocity 1.0 logged as 100. There is no start
    // entry, as the voice has already run.
    EXPECT_EQ(take(), (std::vector<std::string>{"0 reset", "0 gate 3 100 60", "0 process 0/4"}));

    // Voices outside 0..copies-1 are ignored.
    for (std::int32_t v : {-1, 2, 1000})
    {
        voice = v;
        m.receiveGateFields(voice, kind, velocity, pitch, nullptr);
    }
    rig.slice(0);
    rig.slice(1);
    // The reset above was for both voices. Voice 0 used its own in the slice before, while voice 1
    // had not run since, so its reset comes now. No gate appears for either.
    EXPECT_EQ(take(), (std::vector<std::string>{"0 process 0/4", "1 reset", "1 process 0/4"}));
}

TEST(AM_SimpleAudioObject, SampleRateReachesVoicesOnlyWhenItChanges)
{
    journal().clear();
    voiceSerial() = 0;
    AM_FrameTestEngine engine;
    engine.sampleRate = 0.0f;
    Rig rig(1, &engine);
    rig.module->update();
    take();
    rig.module->reset();
    // A rate of 0 is not passed on, and the reset itself waits for a slice, so nothing is logged.
    EXPECT_TRUE(take().empty());
    engine.sampleRate = 48000.0f;
    rig.module->reset();
    rig.module->reset();
    // The second reset finds the rate unchanged and sends nothing.
    EXPECT_EQ(take(), (std::vector<std::string>{"0 rate 48000"}));
    engine.sampleRate = 96000.0f;
    rig.module->reset();
    EXPECT_EQ(take(), (std::vector<std::string>{"0 rate 96000"}));
}

TEST(AM_SimpleAudioObject, VoicesAreRebuiltWhenTheCountChanges)
{
    journal().clear();
    voiceSerial() = 0;
    Rig rig(16);
    SimpleModule& m = *rig.module;
    // The memory was laid out for 16 copies, so going down to 8 and later back to 16 stays inside
    // it.
    m.setVoiceCopies(8, m.copyStride);
    m.update();
    EXPECT_EQ(m.getConstructedVoices(), 8);
    for (int k = 0; k < 8; ++k)
        rig.slice(k);
    take();

    m.setVoiceCopies(16, m.copyStride);
    m.update();
    const auto events = take();
    int destroyed = 0, created = 0;
    for (const auto& e : events)
    {
        destroyed += e.find("destroyed") != std::string::npos;
        created += e.find("created") != std::string::npos;
    }
    // A new count rebuilds the whole set: the 8 old voices go and 16 new ones come, rather than 8
    // being added.
    EXPECT_EQ(destroyed, 8);
    EXPECT_EQ(created, 16);
    for (int k = 0; k < 16; ++k)
    {
        rig.slice(k);
        const auto run = take();
        ASSERT_EQ(run.size(), 2u) << k;
        // Copy k now holds serial 8 + k, so copy 0 logs "8 start". Being new, each voice starts
        // once more; the other entry is its process call.
        EXPECT_EQ(run[0], std::to_string(8 + k) + " start");
    }
    // Nothing changes while the count stays.
    m.update();
    EXPECT_TRUE(take().empty());

    rig.module.reset();
    const auto shutdown = take();
    // Each of the 16 voices logs two entries, released and then destroyed, and a voice finishes
    // both before the next one begins.
    ASSERT_EQ(shutdown.size(), 32u);
    EXPECT_EQ(shutdown[0], "8 released");
    EXPECT_EQ(shutdown[1], "8 destroyed");
}

TEST(AM_SimpleAudioObject, OutsideTheVoiceCircuitThereIsOneVoice)
{
    journal().clear();
    voiceSerial() = 0;
    Rig rig(1);
    rig.module->update();
    EXPECT_EQ(rig.module->getConstructedVoices(), 1);
    rig.slice(0);
    const auto run = take();
    // The journal still holds the entries from building the voice, so only the last one is
    // checked.
    EXPECT_EQ(run.back(), "0 process 0/4");
}

TEST(AM_SimpleAudioObject, HeldLockDefersTheHandOverWithoutBlocking)
{
    journal().clear();
    voiceSerial() = 0;
    Rig rig(1);
    SimpleModule& m = *rig.module;
    m.update();
    // Uses up the one-time start, so it can't appear in the checks below.
    rig.slice(0);
    take();

    AM_ParameterUpdate change{2, 0.0f, 0.0f};
    m.parameterChanged(change);
    m.holdVoiceLock(); // another thread is applying a locked parameter
    rig.slice(0);
    // The slice doesn't wait for the lock: it processes audio and leaves the change for parameter
    // 2 waiting. The first slice after the release delivers it.
    EXPECT_EQ(take(), (std::vector<std::string>{"0 process 0/4"}));
    m.releaseVoiceLock();
    rig.slice(0);
    EXPECT_EQ(take(), (std::vector<std::string>{"0 param 2", "0 process 0/4"}));

    // Parameters that ask for it are applied under the lock.
    AM_ParameterUpdate locked{4, 1.0f, 0.0f};
    m.parameterChanged(locked);
    // The locked part has already run inside parameterChanged, before any slice; the voice hears
    // of the same change in its next slice.
    EXPECT_EQ(m.lockedApplied, (std::vector<std::int32_t>{4}));
    rig.slice(0);
    EXPECT_EQ(take(), (std::vector<std::string>{"0 param 4", "0 process 0/4"}));
}
