#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_TuningClient.h"
#include "DovuvUzuzuzuFrame/AM_VoiceCircuitCore.h"

namespace
{
using Core = AM_VoiceCircuitCore;

struct GateSeen
{
    std::int32_t slice;
    std::int32_t voice;
    std::int32_t kind;
    std::int32_t key;
    bool operator==(const GateSeen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const GateSeen& g)
{
    return os << "{slice " << g.slice << ", voice " << g.voice << ", kind " << g.kind << ", key " << g.key
              << "}";
}

// Drives the voice manager the way the engine does: events at slice starts, then one
// 64-sample slice. Its modules are one envelope stand-in that ends a released voice
// once the gate source has faded out, as the amplifier does when its envelope is silent.
class Rig : public Core
{
public:
    Rig()
    {
        setSampleRate(48000.0f, 512);
        parameters().transpose = 0;
        parameters().drift = 0;
    }

    void configure(std::int32_t voicesIndex, std::int32_t stack, std::int32_t modeIndex,
                   std::int32_t priority, bool continuous)
    {
        parameters().continuousEnv = continuous ? 1 : 0;
        setVoiceConfiguration(voicesIndex, stack, modeIndex, priority);
        gates.clear();
    }

    void note(std::int32_t key, std::int32_t velocity, std::int32_t channel = 0, std::int32_t at = 0)
    {
        if (velocity > 0)
            noteCounting().counter.countNoteOn(channel, key);
        else
            noteCounting().counter.countNoteOff(channel, key);
        processEvent(AMET_Note, channel, static_cast<float>(key), static_cast<float>(velocity), at, -1);
    }

    // A note the host gave an id: the engine counts it with the id.
    void noteWithId(std::int32_t key, std::int32_t velocity, std::int32_t channel, std::int32_t noteId)
    {
        if (velocity > 0)
            noteCounting().counter.countNoteOn(channel, key, noteId);
        else
            noteCounting().counter.countNoteOff(channel, key, noteId);
        processEvent(AMET_Note, channel, static_cast<float>(key), static_cast<float>(velocity), 0, -1);
    }

    void run(std::int32_t slices = 1)
    {
        for (std::int32_t i = 0; i < slices; ++i)
        {
            processVoices(0, 4);
            ++slice;
        }
    }

    // Sub-blocks from now until `voiceIndex` stops sounding.
    std::int32_t subBlocksUntilSilent(std::int32_t voiceIndex, std::int32_t limit = 1000)
    {
        for (std::int32_t n = 0; n < limit; ++n)
        {
            if (voice(voiceIndex).playing == 0) return n * 4;
            run();
        }
        return -1;
    }

    std::vector<std::int32_t> soundingKeys()
    {
        std::vector<std::int32_t> keys;
        for (std::int32_t i = 0; i < kVoices; ++i)
            keys.push_back(voice(i).playing == 1 ? voice(i).keyA : -1);
        return keys;
    }

    std::vector<GateSeen> gates;
    std::vector<std::pair<std::int32_t, std::intptr_t>> hostCalls;
    std::vector<std::int32_t> endedIds; // the note id of each note-end report
    std::vector<std::uint32_t> messages;
    std::int32_t slice = 0;

protected:
    void sendVoiceEvent(AM_GateRecord& g) override { gates.push_back({slice, g.voice, g.kind, g.key}); }
    void hostCallback(std::int32_t opcode, std::intptr_t value) override
    {
        hostCalls.emplace_back(opcode, value);
    }
    void hostNoteEnded(std::intptr_t packed, std::int32_t noteId) override
    {
        hostCalls.emplace_back(9, packed);
        endedIds.push_back(noteId);
    }
    void notifyBossMessage(std::uint32_t message) override { messages.push_back(message); }
    bool runVoiceModules(voiceData& v, std::int32_t, std::int32_t, bool idleRender) override
    {
        return !idleRender && v.state == released && v.gateLevel == 0.0f;
    }
};

// --- scenario table: which voice sounds and what the gate chain hears -----------------------

struct Step
{
    std::int32_t key;
    std::int32_t velocity; // 0: note-off
};

struct Scenario
{
    const char* name;
    std::int32_t modeIndex;
    bool continuous;
    std::int32_t priority;
    std::vector<Step> steps; // one per slice
    std::vector<GateSeen> expectedGates;
    std::vector<std::int32_t> sounding; // keyA of voices 0.. with playing 1 (-1 silent), first 4
    std::int32_t fadingVoice;           // voice whose fade length is measured next, -1 none
    std::int32_t fadeSubBlocks;
};

void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

class VoiceScenarios : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(VoiceScenarios, VoicesAndGateKinds)
{
    const Scenario& s = GetParam();
    Rig rig;
    rig.configure(5, 1, s.modeIndex, s.priority, s.continuous);
    for (const Step& step : s.steps)
    {
        rig.note(step.key, step.velocity);
        rig.run();
    }
    EXPECT_EQ(rig.gates, s.expectedGates);
    const std::vector<std::int32_t> keys = rig.soundingKeys();
    EXPECT_EQ(std::vector<std::int32_t>(keys.begin(), keys.begin() + 4), s.sounding);
    if (s.fadingVoice >= 0)
    {
        // Counted from the start of the slice of the last step, seen at slice ends.
        EXPECT_EQ(4 + rig.subBlocksUntilSilent(s.fadingVoice), s.fadeSubBlocks);
    }
}

constexpr std::int32_t kStart = kGate_Started;
constexpr std::int32_t kCont = kGate_StartedContinuing;
constexpr std::int32_t kChoke = kGate_Choked;
constexpr std::int32_t kRel = kGate_Released;
constexpr std::int32_t kLeg = kGate_Legato;

INSTANTIATE_TEST_SUITE_P(
    Modes, VoiceScenarios,
    ::testing::Values(Scenario{"PolyTwoNotes",
                               0,
                               true,
                               0,
                               {{60, 100}, {64, 100}},
                               {{0, 0, kStart, 60}, {1, 1, kStart, 64}},
                               {60, 64, -1, -1},
                               -1,
                               0},
                      // The release fades the gate over 111 sub-blocks; the envelope then ends the voice.
                      Scenario{"PolyRelease",
                               0,
                               true,
                               0,
                               {{60, 100}, {60, 0}},
                               {{0, 0, kStart, 60}, {1, 0, kRel, 0}},
                               {60, -1, -1, -1}, // still sounding its release
                               0,
                               112},
                      // Mono without continuous envelopes: the new key starts on another voice while the
                      // old one is choked and fades over 28 sub-blocks.
                      Scenario{"MonoNewVoice",
                               1,
                               false,
                               0,
                               {{60, 100}, {64, 100}},
                               {{0, 0, kStart, 60}, {1, 0, kChoke, 0}, {1, 1, kStart, 64}},
                               {-1, 64, -1, -1},
                               0,
                               28},
                      Scenario{"MonoContinuousRestarts",
                               1,
                               true,
                               0,
                               {{60, 100}, {64, 100}},
                               {{0, 0, kStart, 60}, {1, 0, kCont, 64}},
                               {64, -1, -1, -1},
                               -1,
                               0},
                      // Releasing the sounding key returns to the key still held.
                      Scenario{"MonoReturnsToHeld",
                               1,
                               true,
                               0,
                               {{60, 100}, {64, 100}, {64, 0}},
                               {{0, 0, kStart, 60}, {1, 0, kCont, 64}, {2, 0, kCont, 60}},
                               {60, -1, -1, -1},
                               -1,
                               0},
                      Scenario{"LegatoSecondKey",
                               2,
                               true,
                               0,
                               {{60, 100}, {64, 100}, {64, 0}},
                               {{0, 0, kStart, 60}, {1, 0, kLeg, 64}, {2, 0, kLeg, 60}},
                               {60, -1, -1, -1},
                               -1,
                               0},
                      // A key after all keys were released starts a new phrase, not a legato note.
                      Scenario{"LegatoNewPhrase",
                               2,
                               true,
                               0,
                               {{60, 100}, {60, 0}, {64, 100}},
                               {{0, 0, kStart, 60}, {1, 0, kRel, 0}, {2, 0, kCont, 64}},
                               {64, -1, -1, -1},
                               -1,
                               0},
                      Scenario{"MonoHighestIgnoresLower",
                               1,
                               true,
                               2,
                               {{60, 100}, {55, 100}},
                               {{0, 0, kStart, 60}},
                               {60, -1, -1, -1},
                               -1,
                               0},
                      Scenario{"MonoHighestReturnsToHighestHeld",
                               1,
                               true,
                               2,
                               {{60, 100}, {50, 100}, {55, 100}, {60, 0}},
                               {{0, 0, kStart, 60}, {3, 0, kCont, 55}},
                               {55, -1, -1, -1},
                               -1,
                               0},
                      Scenario{"MonoLowestIgnoresHigher",
                               1,
                               true,
                               1,
                               {{60, 100}, {64, 100}},
                               {{0, 0, kStart, 60}},
                               {60, -1, -1, -1},
                               -1,
                               0},
                      // Duo plays both ends of the held keys on one voice.
                      Scenario{"DuoFollowsLowestAndHighest",
                               3,
                               true,
                               0,
                               {{60, 100}, {67, 100}},
                               {{0, 0, kStart, 60}, {1, 0, kLeg, 67}},
                               {60, -1, -1, -1},
                               -1,
                               0}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(AM_VoiceCircuitCore, DuoSecondPitchIsHighestHeldKey)
{
    Rig rig;
    rig.configure(5, 1, 3, 0, true);
    rig.note(60, 100);
    rig.run();
    rig.note(67, 100);
    rig.run(2);
    EXPECT_EQ(rig.voice(0).keyA, 60);
    EXPECT_EQ(rig.voice(0).keyB, 67);
}

// --- polyphony limit and stealing ------------------------------------------------------------

TEST(AM_VoiceCircuitCore, NinthNoteWithoutContinuousEnvelopesChokesTheNearestNote)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, false); // 8 voices
    for (std::int32_t k = 0; k < 8; ++k)
        rig.note(60 + 2 * k, 100);
    rig.run();
    rig.gates.clear();
    rig.note(75, 100); // nearest sounding key: 74 on voice 7
    rig.run();
    const std::vector<GateSeen> expected = {{1, 7, kChoke, 0}, {1, 8, kStart, 75}};
    EXPECT_EQ(rig.gates, expected);
    // The choked voice still sounds while the new one starts, then fades for 28 sub-blocks.
    EXPECT_EQ(rig.voice(7).playing, 2);
    EXPECT_EQ(4 + rig.subBlocksUntilSilent(7), 28);
}

TEST(AM_VoiceCircuitCore, StealingPrefersReleasedThenPedalHeldVoices)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, false);
    for (std::int32_t k = 0; k < 8; ++k)
        rig.note(60 + k, 100);
    rig.run();
    rig.note(63, 0); // voice 3 released
    rig.run();
    rig.gates.clear();
    rig.note(80, 100);
    rig.run();
    // The released voice still counts against the polyphony and is the first to go.
    const std::vector<GateSeen> expected = {{2, 3, kChoke, 0}, {2, 8, kStart, 80}};
    EXPECT_EQ(rig.gates, expected);

    Rig pedal;
    pedal.configure(5, 1, 0, 0, false);
    for (std::int32_t k = 0; k < 7; ++k)
        pedal.note(60 + k, 100);
    pedal.processEvent(AMET_Sustain, 0, 0.0f, 127.0f, 0, -1);
    pedal.note(70, 100);
    pedal.note(70, 0); // held by the pedal only
    pedal.run();
    pedal.gates.clear();
    pedal.note(61, 100); // nearest would be 61 on voice 1; the pedal-held note goes first
    pedal.run();
    ASSERT_FALSE(pedal.gates.empty());
    EXPECT_EQ(pedal.gates[0], (GateSeen{1, 7, kChoke, 0}));
}

TEST(AM_VoiceCircuitCore, NinthNoteWithContinuousEnvelopesTakesOverWithoutFade)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, true);
    for (std::int32_t k = 0; k < 8; ++k)
        rig.note(60 + 2 * k, 100);
    rig.run();
    rig.gates.clear();
    rig.note(75, 100);
    rig.run();
    const std::vector<GateSeen> expected = {{1, 7, kCont, 75}};
    EXPECT_EQ(rig.gates, expected);
    for (std::int32_t v = 8; v < 16; ++v)
        EXPECT_EQ(rig.voice(v).playing, 0) << v;
}

// --- voice counts and stacks -------------------------------------------------------------------

TEST(AM_VoiceCircuitCore, VoiceCountsAndClusters)
{
    struct Case
    {
        std::int32_t voicesIndex, stack;
        std::int32_t polyphony, clusterSize, clusters;
    };
    const Case cases[] = {{0, 1, 2, 1, 2},  {1, 1, 3, 1, 3}, {2, 1, 4, 1, 4},   {3, 1, 5, 1, 5},
                          {4, 1, 6, 1, 6},  {5, 1, 8, 1, 8}, {6, 1, 12, 1, 12}, {7, 1, 16, 1, 16},
                          {7, 3, 16, 3, 5}, {0, 8, 2, 2, 1}, {7, 4, 16, 4, 4}};
    for (const Case& c : cases)
    {
        Rig rig;
        rig.configure(c.voicesIndex, c.stack, 0, 0, true);
        EXPECT_EQ(rig.getPolyphony(), c.polyphony);
        EXPECT_EQ(rig.getClusterSize(), c.clusterSize);
        EXPECT_EQ(rig.getNumClusters(), c.clusters);
        // The host hears the new cluster count with the change.
        ASSERT_FALSE(rig.hostCalls.empty());
        EXPECT_EQ(rig.hostCalls.back().first, 10);
        EXPECT_EQ(rig.hostCalls.back().second, c.clusters + 16 * 65536);
    }
}

TEST(AM_VoiceCircuitCore, StackOfThreeLeavesTheLastVoiceSilent)
{
    Rig rig;
    rig.configure(7, 3, 0, 0, true);
    for (std::int32_t k = 0; k < 7; ++k)
    {
        rig.note(60 + k, 100);
        rig.run();
    }
    for (std::int32_t v = 0; v < 15; ++v)
        EXPECT_EQ(rig.voice(v).playing, 1) << v;
    EXPECT_EQ(rig.voice(15).playing, 0);
    // Every voice of a cluster plays the note of its head.
    EXPECT_EQ(rig.voice(3).keyA, rig.voice(5).keyA);
}

TEST(AM_VoiceCircuitCore, StackSpreadAndAlternate)
{
    Rig rig;
    rig.configure(7, 4, 0, 0, true);
    rig.note(60, 100);
    rig.run();
    const float expected[4] = {1.0f, 1.0f / 3.0f, -1.0f / 3.0f, -1.0f};
    for (std::int32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(rig.voice(k).stackSpread, expected[k], 1e-6f);
    const float first = rig.voice(0).alternate;
    for (std::int32_t k = 1; k < 4; ++k)
        EXPECT_EQ(rig.voice(k).alternate, first);
    rig.note(62, 100);
    rig.run();
    EXPECT_EQ(rig.voice(4).alternate, -first);
}

TEST(AM_VoiceCircuitCore, PolyphonyTwoWithStackEightIsOneClusterOfTwo)
{
    Rig rig;
    rig.configure(0, 8, 0, 0, true);
    rig.note(60, 100);
    rig.run();
    rig.note(64, 100);
    rig.run();
    EXPECT_EQ(rig.voice(0).keyA, 64);
    EXPECT_EQ(rig.voice(1).keyA, 64);
    for (std::int32_t v = 2; v < 16; ++v)
        EXPECT_EQ(rig.voice(v).playing, 0);
}

TEST(AM_VoiceCircuitCore, ChangingTheConfigurationFadesOverThirtyOneSubBlocks)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, true);
    rig.note(60, 100);
    rig.run();
    rig.gates.clear();
    rig.setVoiceConfiguration(5, 1, 1, 0);
    ASSERT_EQ(rig.gates.size(), 1u);
    EXPECT_EQ(rig.gates[0].kind, kChoke);
    EXPECT_EQ(rig.voice(0).playing, 2);
    EXPECT_EQ(rig.subBlocksUntilSilent(0), 32); // 31 sub-blocks, seen at slice ends
    EXPECT_EQ(rig.voice(0).state, Core::fastReleasing);
    rig.run();
    EXPECT_EQ(rig.voice(0).state, Core::idle);
    // The same values again change nothing.
    rig.note(62, 100);
    rig.run();
    rig.gates.clear();
    rig.setVoiceConfiguration(5, 1, 1, 0);
    EXPECT_TRUE(rig.gates.empty());
}

// A configuration change takes effect before the events of its slice, in whichever order
// the two came: the notes of the slice sound on the new configuration as they would had the
// change come first (sixteen notes with sixteen voices, one of every stack of two).
TEST(AM_VoiceCircuitCore, NotesOfTheSliceOfAConfigurationChangeSound)
{
    const struct
    {
        const char* name;
        std::int32_t voices, stack, mode, priority;
        std::int32_t sounding; // heads playing once the slice has run
    } changes[] = {
        {"Voices 16", 7, 1, 0, 0, 16},    {"Voices 6", 4, 1, 0, 0, 6},
        {"Voice Stack 2", 5, 2, 0, 0, 4}, {"Mode mono", 5, 1, 1, 0, 1},
        {"Mode legato", 5, 1, 2, 0, 1},   {"Note Priority lowest", 5, 1, 1, 1, 1},
    };
    for (const auto& c : changes)
        for (const bool changeFirst : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (changeFirst ? ", change first" : ", notes first"));
            Rig rig;
            rig.configure(5, 1, 0, 0, true);
            rig.run(2);
            if (changeFirst) rig.setVoiceConfiguration(c.voices, c.stack, c.mode, c.priority);
            for (std::int32_t k = 0; k < 16; ++k)
                rig.note(48 + k, 100, 0, 4 * k);
            if (!changeFirst) rig.setVoiceConfiguration(c.voices, c.stack, c.mode, c.priority);
            rig.run(2);
            std::int32_t heads = 0, lowest = 128, highest = -1;
            for (std::int32_t v = 0; v < 16; v += c.stack)
                if (rig.voice(v).playing == 1)
                {
                    ++heads;
                    lowest = std::min(lowest, rig.voice(v).keyA);
                    highest = std::max(highest, rig.voice(v).keyA);
                }
            EXPECT_EQ(heads, c.sounding);
            // The mono line plays the last note, or the lowest one with that priority.
            if (c.sounding == 1)
            {
                EXPECT_EQ(lowest, c.priority == 1 ? 48 : 63);
            }
            if (c.sounding == 16)
            {
                EXPECT_EQ(highest - lowest, 15);
            }
        }
}

// A note whose voice had started before the change fades out with the change, and the host
// hears of its end once the fade is over, before the host's own note-off. A note-on and its
// note-off in the slice of the change both take effect.
TEST(AM_VoiceCircuitCore, AChangeEndsTheNotesItFadesAndKeepsTheReleasesOfItsSlice)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, true);
    rig.noteWithId(60, 100, 0, 11);
    rig.run();
    rig.noteWithId(64, 100, 0, 12);
    rig.note(64, 0, 0, 40);
    rig.setVoiceConfiguration(7, 1, 0, 0);
    rig.run();
    EXPECT_EQ(rig.voice(0).playing, 2);   // key 60, fading
    EXPECT_EQ(rig.soundingKeys()[1], 64); // started, its release due
    rig.run(10);
    EXPECT_EQ(rig.endedIds, std::vector<std::int32_t>{11});
    rig.run(50); // key 64's release
    std::vector<std::int32_t> ended = rig.endedIds;
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (std::vector<std::int32_t>{11, 12}));
    for (std::int32_t v = 0; v < 16; ++v)
        EXPECT_EQ(rig.voice(v).playing, 0) << "voice " << v;
    rig.endedIds.clear();
    rig.note(60, 0);
    rig.run(4);
    EXPECT_TRUE(rig.endedIds.empty());
}

// --- sustain ---------------------------------------------------------------------------------

TEST(AM_VoiceCircuitCore, PolySustainDefersNoteOffsUntilPedalUp)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, true);
    rig.note(60, 100);
    rig.note(62, 100, 1);
    rig.processEvent(AMET_Sustain, 0, 0.0f, 100.0f, 0, -1);
    rig.processEvent(AMET_Sustain, 1, 0.0f, 100.0f, 0, -1);
    rig.note(60, 0);
    rig.note(62, 0, 1);
    rig.run(3);
    EXPECT_EQ(rig.sustainedCountOf(0, 60), 1);
    EXPECT_EQ(rig.voice(0).state, Core::running);
    rig.gates.clear();
    rig.processEvent(AMET_Sustain, 0, 0.0f, 0.0f, 40, -1); // pedal up in sub-block 2
    EXPECT_EQ(rig.voice(0).eventDelay, 2);
    rig.run();
    ASSERT_EQ(rig.gates.size(), 1u);
    EXPECT_EQ(rig.gates[0].voice, 0);
    EXPECT_EQ(rig.gates[0].kind, kRel);
    // Channel 1 keeps its deferred note-off.
    EXPECT_EQ(rig.sustainedCountOf(1, 62), 1);
    EXPECT_EQ(rig.voice(1).state, Core::running);
}

TEST(AM_VoiceCircuitCore, MonoUnderPedalReturnsToHeldKeyOrDefersTheLast)
{
    Rig rig;
    rig.configure(5, 1, 1, 0, true);
    rig.processEvent(AMET_Sustain, 0, 0.0f, 127.0f, 0, -1);
    rig.note(60, 90);
    rig.run();
    rig.note(64, 100);
    rig.run();
    rig.note(64, 0); // two keys held: goes on and returns to 60
    rig.run();
    EXPECT_EQ(rig.voice(0).keyA, 60);
    EXPECT_EQ(rig.voice(0).noteVelocity, 90);
    rig.note(60, 0); // the last key: deferred to the pedal
    rig.run();
    EXPECT_EQ(rig.voice(0).state, Core::running);
    EXPECT_EQ(rig.sustainedCountOf(0, 60), 1);
}

TEST(AM_VoiceCircuitCore, AllNotesOffReleasesPedalHeldNotesAndClearsEveryChannel)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, true);
    rig.processEvent(AMET_Sustain, 3, 0.0f, 127.0f, 0, -1);
    rig.note(60, 100, 3);
    rig.note(60, 0, 3);
    rig.note(70, 100, 5);
    rig.run();
    rig.processEvent(AMET_AllNotesOff, 3, 0.0f, 0.0f, 0, -1);
    rig.run();
    EXPECT_EQ(rig.voice(0).state, Core::released);
    EXPECT_EQ(rig.sustainedCountOf(3, 60), 0);
    EXPECT_EQ(rig.heldCountOf(5, 70), 0);
}

TEST(AM_VoiceCircuitCore, ContinuingStartDependsOnTheExaminedSources)
{
    for (const float stored : {0.0f, 5e-5f, 0.5f})
    {
        Rig rig;
        rig.configure(5, 1, 1, 0, true); // mono, continuous envelopes
        const std::int32_t examined[] = {20};
        rig.setContinuingSources(examined, 1);
        rig.setModuleBufferRange(20, 21);
        rig.note(60, 100);
        rig.run();
        rig.voice(0).modValues[20] = stored;
        rig.gates.clear();
        rig.note(64, 100);
        rig.run();
        ASSERT_EQ(rig.gates.size(), 1u);
        EXPECT_EQ(rig.gates[0].kind, stored > 1e-4f ? kCont : kStart) << stored;
        // A fresh start clears the modules' stored values; a continuing one keeps them.
        EXPECT_EQ(rig.voice(0).modValues[20], stored > 1e-4f ? stored : 0.0f);
    }
}

TEST(AM_VoiceCircuitCore, ActivityAndSilenceMessages)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, true);
    rig.messages.clear();
    rig.gateEvent(0, kGate_Started);
    rig.gateEvent(1, kGate_StartedContinuing);
    EXPECT_EQ(rig.messages, std::vector<std::uint32_t>({83}));
    EXPECT_EQ(*rig.getOpenGateBits(), 3);
    rig.note(60, 100);
    rig.run();
    rig.messages.clear();
    rig.gateEvent(0, kGate_Released); // a note still sounds
    EXPECT_TRUE(rig.messages.empty());
    rig.note(60, 0);
    rig.subBlocksUntilSilent(0);
    rig.gateEvent(1, kGate_Released);
    // 30 when the last voice stopped, 84 once no note sounds.
    EXPECT_EQ(rig.messages, std::vector<std::uint32_t>({30, 84}));
    EXPECT_EQ(*rig.getOpenGateBits(), 0);
    // Another circuit holding the activity keeps this one quiet.
    rig.messages.clear();
    rig.setActivitySuppressed(true);
    rig.gateEvent(2, kGate_Started);
    EXPECT_TRUE(rig.messages.empty());
}

// --- bookkeeping and the guarded ranges -----------------------------------------------------

TEST(AM_VoiceCircuitCore, OutOfRangeEventsTouchNothing)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, true);
    rig.processEvent(AMET_Note, 0, 127.6f, 100.0f, 0, -1); // rounds to 128
    rig.processEvent(AMET_Note, 0, 0.4f, 100.0f, 0, -1);   // rounds to 0
    rig.processEvent(AMET_Note, 16, 60.0f, 100.0f, 0, -1);
    rig.processEvent(AMET_Note, -1, 60.0f, 100.0f, 0, -1);
    rig.processEvent(AMET_Sustain, 40, 0.0f, 127.0f, 0, -1);
    rig.processEvent(AMET_Pressure, 0, 200.0f, 0.5f, 0, -1);
    rig.run();
    for (std::int32_t v = 0; v < 16; ++v)
        EXPECT_EQ(rig.voice(v).playing, 0);
    EXPECT_FLOAT_EQ(rig.keyPressureOf(0, 127), 0.5f);
    rig.processEvent(AMET_Pressure, 2, -1.0f, 0.25f, 0, -1);
    EXPECT_FLOAT_EQ(rig.keyPressureOf(2, 0), 0.25f);
    EXPECT_FLOAT_EQ(rig.keyPressureOf(2, 127), 0.25f);
    // A velocity below 1 is a note-off.
    rig.note(60, 100);
    rig.processEvent(AMET_Note, 0, 60.0f, 0.5f, 0, -1);
    EXPECT_EQ(rig.heldCountOf(0, 60), 0);
    EXPECT_FALSE(rig.keyPressedBit(60));
}

TEST(AM_VoiceCircuitCore, HistoryKeepsHeldNotesThroughTheWrap)
{
    Rig rig;
    rig.configure(5, 1, 1, 0, true);
    rig.note(40, 80);
    for (std::int32_t i = 0; i < 300; ++i)
    {
        rig.note(60 + i % 20, 100);
        rig.note(60 + i % 20, 0);
    }
    rig.note(70, 100);
    rig.run();
    rig.note(70, 0);
    rig.run();
    // The held key survived 600 further note events and the line returns to it.
    EXPECT_EQ(rig.voice(0).keyA, 40);
    EXPECT_EQ(rig.voice(0).playing, 1);
}

TEST(AM_VoiceCircuitCore, NoteOffBeforeTheStartReleasesAtLeastFourSubBlocksIntoTheNextSlice)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, true);
    rig.note(60, 100, 0, 48); // starts in sub-block 3
    rig.note(60, 0, 0, 50);
    EXPECT_TRUE(rig.voice(0).releasePending);
    rig.run();
    EXPECT_EQ(rig.voice(0).state, Core::scheduleRelease);
    EXPECT_EQ(rig.voice(0).eventDelay, 4);
    rig.run(2);
    EXPECT_EQ(rig.voice(0).state, Core::released);
}

// --- note-end reports --------------------------------------------------------------------------

TEST(AM_VoiceCircuitCore, HostHearsOfANoteEndOnlyAfterItsLastVoiceStops)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, true);
    rig.note(60, 100, 2);
    rig.run();
    rig.note(60, 100, 2); // a second voice on the same key
    rig.run();
    rig.note(60, 0, 2);
    rig.run();
    rig.note(60, 0, 2);
    auto ends = [&]
    {
        std::int32_t n = 0;
        for (auto& [op, value] : rig.hostCalls)
            if (op == 9 && value == 2 * 65536 + 60) ++n;
        return n;
    };
    rig.hostCalls.clear();
    rig.run(20);
    EXPECT_EQ(ends(), 0); // both voices still release
    for (std::int32_t i = 0; i < 40 && rig.voice(1).playing; ++i)
        rig.run();
    rig.run();
    EXPECT_EQ(ends(), 1);
    rig.run(4);
    EXPECT_EQ(ends(), 1);
    // A note-off with nothing to end is not counted.
    rig.noteCounting().counter.countNoteOff(2, 61);
    EXPECT_EQ(rig.noteCounting().counter.record(2)->offCount[61], 0);
}

TEST(AM_VoiceCircuitCore, NoteEndsNameTheNotesTheHostGaveIds)
{
    enum Action
    {
        On,
        Off,
        AllOff
    };
    struct Step
    {
        Action action;
        std::int32_t key, channel, noteId;
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;   // one slice each
        std::vector<std::int32_t> ids; // reported, in order, once every released voice stopped
    } cases[] = {
        {"two ids on one key", {{On, 60, 2, 5}, {On, 60, 2, 6}, {Off, 60, 2, 5}, {Off, 60, 2, 6}}, {5, 6}},
        {"a released id beside a held one", {{On, 60, 0, 7}, {On, 60, 0, 8}, {Off, 60, 0, 7}}, {7}},
        {"an off without id ends the oldest", {{On, 62, 0, 3}, {On, 62, 0, 4}, {Off, 62, 0, -1}}, {3}},
        {"no ids: one report for the key", {{On, 64, 1, -1}, {On, 64, 1, -1}, {Off, 64, 1, -1}, {Off, 64, 1, -1}},
         {-1}},
        {"all notes off", {{On, 60, 3, 9}, {On, 67, 3, 10}, {AllOff, 0, 3, -1}}, {9, 10}},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.configure(5, 1, 0, 0, true);
        for (const Step& s : c.steps)
        {
            if (s.action == AllOff)
            {
                rig.noteCounting().counter.countAllNotesOff(s.channel);
                rig.processEvent(AMET_AllNotesOff, s.channel, 0.0f, 0.0f, 0, -1);
            }
            else
                rig.noteWithId(s.key, s.action == On ? 100 : 0, s.channel, s.noteId);
            rig.run();
        }
        for (std::int32_t i = 0; i < 200 && rig.endedIds.size() < c.ids.size(); ++i)
            rig.run();
        rig.run(20);
        std::vector<std::int32_t> got = rig.endedIds;
        EXPECT_EQ(got, c.ids) << c.name;
    }
}

TEST(AM_VoiceCircuitCore, ChokeEndsANoteAtOnceWhateverThePedalHolds)
{
    Rig rig;
    rig.configure(5, 1, 0, 0, true);
    rig.processEvent(AMET_Sustain, 0, 0.0f, 127.0f, 0, -1);
    rig.note(60, 100);
    rig.note(64, 100);
    rig.run(2);
    rig.note(60, 0); // held by the pedal
    rig.run();
    rig.gates.clear();
    rig.processEvent(AMET_NoteChoke, 0, 60.0f, 0.0f, 0, -1);
    EXPECT_EQ(rig.sustainedCountOf(0, 60), 0);
    EXPECT_EQ(rig.heldCountOf(0, 60), 0);
    rig.run();
    ASSERT_FALSE(rig.gates.empty());
    EXPECT_EQ(rig.gates[0].voice, 0);
    EXPECT_EQ(rig.gates[0].kind, kChoke);
    const std::int32_t fade = rig.subBlocksUntilSilent(0);
    EXPECT_GE(fade, 0);
    EXPECT_LE(fade, Core::kFastFadeSubBlocks + 4);
    EXPECT_EQ(rig.voice(1).state, Core::running); // the other key sounds on
    rig.processEvent(AMET_NoteChoke, 0, -1.0f, 0.0f, 0, -1); // every key of the channel
    const std::int32_t all = rig.subBlocksUntilSilent(1);
    EXPECT_GE(all, 0);
    EXPECT_LE(all, Core::kFastFadeSubBlocks + 8);
}

// --- pitch ---------------------------------------------------------------------------------

TEST(AM_VoiceCircuitCore, ScaleMaskTuningTableAndClamp)
{
    struct Case
    {
        std::int32_t mask;
        std::int32_t transpose;
        float key;
        float pitch;
    };
    const Case cases[] = {
        {0x001, 0, 61.0f, 60.0f},   {0x001, 0, 71.0f, 60.0f},    {0x001, 0, 72.0f, 72.0f},
        {0x000, 0, 61.0f, 61.0f},   {0x081, 0, 66.0f, 60.0f},    {0x081, 0, 68.0f, 67.0f},
        {0x001, -24, 2.0f, -24.0f}, {0x000, 24, 127.0f, 151.0f}, {0x000, -24, 1.0f, -23.0f},
        {0x1000, 0, 61.0f, 61.0f}, // bits above the 12 pitch classes mean none
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.parameters().scaleMask = c.mask;
        rig.parameters().transpose = c.transpose;
        EXPECT_FLOAT_EQ(rig.noteToPitch(c.key, 0, 0), c.pitch) << c.mask << " " << c.key;
    }
    Rig table;
    table.parameters().tuningMode = 1;
    table.parameters().tuningTable[60] = 200.0f;
    table.parameters().tuningTable[61] = -50.0f;
    table.parameters().tuningTable[62] = 61.5f;
    EXPECT_FLOAT_EQ(table.noteToPitch(60.0f, 0, 0), 160.0f);
    EXPECT_FLOAT_EQ(table.noteToPitch(61.0f, 0, 0), -32.0f);
    EXPECT_FLOAT_EQ(table.noteToPitch(62.0f, 0, 0), 61.5f);
    // A key that rounds past the table reads its last entry.
    table.parameters().transpose = 24;
    EXPECT_FLOAT_EQ(table.noteToPitch(127.0f, 0, 0), 127.0f);
    // Drift is added after the clamp.
    table.parameters().drift = 1;
    EXPECT_FLOAT_EQ(table.noteToPitch(36.0f, 3, 0), 160.0f + 0.03f);
}

class ScriptedTuning : public AM_TuningClient
{
public:
    bool hasMaster() const override { return master; }
    bool useMultiChannelTuning(std::int32_t channel) const override { return channel == 4; }
    const double* tuningTable() const override { return global; }
    const double* multiChannelTuningTable(std::int32_t) const override { return perChannel; }
    bool master = true;
    double global[128];
    double perChannel[128];
};

TEST(AM_VoiceCircuitCore, MicrotuningThroughTheTuningClient)
{
    ScriptedTuning tuning;
    for (std::int32_t n = 0; n < 128; ++n)
    {
        tuning.global[n] = AM_TuningClient::equalTemperedFrequency(n) * std::exp2(0.25 / 12.0); // +25 cents
        tuning.perChannel[n] = AM_TuningClient::equalTemperedFrequency(n) * std::exp2(-0.5 / 12.0);
    }
    Rig rig;
    rig.setTuningClient(&tuning);
    EXPECT_NEAR(rig.noteToPitch(69.0f, 0, 0), 69.25f, 1e-4f);
    EXPECT_NEAR(rig.noteToPitch(69.0f, 0, 4), 68.5f, 1e-4f);
    EXPECT_NEAR(rig.getTunedInterval(12.0f, 0, false), 12.0f, 1e-4f);
    EXPECT_TRUE(tuning.frequencyRequested());
    tuning.master = false;
    EXPECT_FLOAT_EQ(rig.noteToPitch(69.0f, 0, 0), 69.0f);
    // The circuit's own table wins over the client.
    tuning.master = true;
    rig.parameters().tuningMode = 1;
    EXPECT_FLOAT_EQ(rig.noteToPitch(69.0f, 0, 0), 69.0f);
}

// Seconds until the KeyFollow source reaches the target pitch after a note-on.
double glideSeconds(std::int32_t glideMode, float glide, float glideRange, std::int32_t from, std::int32_t to,
                    std::int32_t modeIndex = 0, bool holdFirst = false)
{
    Rig rig;
    rig.configure(5, 1, modeIndex, 0, true);
    rig.parameters().glide = glide;
    rig.parameters().glideMode = glideMode;
    rig.parameters().glideRange = glideRange;
    rig.note(from, 100);
    rig.run(800);
    if (!holdFirst)
    {
        rig.note(from, 0);
        rig.run();
    }
    rig.note(to, 100);
    const float target = (static_cast<float>(to) - 64.0f) / 64.0f;
    for (std::int32_t s = 0; s < 4000; ++s)
    {
        rig.run();
        if (std::fabs(rig.sourceRow(Core::kSrcKeyFollow)[15] - target) < 1e-6f)
            return (s + 1) * 64.0 / 48000.0;
    }
    return -1.0;
}

TEST(AM_VoiceCircuitCore, GlideTimes)
{
    const double slice = 64.0 / 48000.0;
    EXPECT_NEAR(glideSeconds(0, 50.0f, 100.0f, 60, 72), 0.5, slice);
    EXPECT_NEAR(glideSeconds(0, 100.0f, 100.0f, 60, 72), 4.0, slice);
    EXPECT_NEAR(glideSeconds(1, 50.0f, 100.0f, 48, 72), 1.0, slice); // two octaves at 0.5 s each
    EXPECT_NEAR(glideSeconds(0, 0.0f, 100.0f, 60, 72), slice, 1e-9);
    // GlideRange 0 starts at the new pitch: the first slice is already there.
    EXPECT_NEAR(glideSeconds(0, 50.0f, 0.0f, 60, 72), slice, 1e-9);
    // Legato: the first note of a phrase does not glide; a key pressed while one is held does.
    EXPECT_NEAR(glideSeconds(0, 50.0f, 100.0f, 60, 72, 2), slice, 1e-9);
    EXPECT_NEAR(glideSeconds(0, 50.0f, 100.0f, 60, 72, 2, true), 0.5, slice);
}

TEST(AM_VoiceCircuitCore, BendRangesAndFineTune)
{
    struct Case
    {
        std::int32_t up, down;
        float bend;
        float mpe;
        float semitones;
    };
    const Case cases[] = {{2, 2, 1.0f, 2.0f, 2.0f},     {12, 2, 0.5f, 2.0f, 6.0f},
                          {2, 24, -1.0f, 2.0f, -24.0f}, {25, 2, 1.0f, 2.0f, 36.0f},
                          {26, 2, 1.0f, 2.0f, 48.0f},   {27, 2, 1.0f, 12.0f, 12.0f}};
    for (const Case& c : cases)
    {
        Rig rig;
        rig.parameters().bendUp = c.up;
        rig.parameters().bendDown = c.down;
        rig.processEvent(AMET_MPE_PitchBendRange, 0, 0.0f, c.mpe, 0, -1);
        const float base = rig.normalisedPitch(rig.voice(0), 64.0f, 0.0f);
        EXPECT_NEAR((rig.normalisedPitch(rig.voice(0), 64.0f, c.bend) - base) * 64.0f, c.semitones, 1e-4f);
    }
    Rig rig;
    rig.parameters().fineTune = 50.0f;
    EXPECT_NEAR(rig.normalisedPitch(rig.voice(0), 64.0f, 0.0f) * 64.0f, 0.5f, 1e-5f);
    // The MPE range is taken on channel 0 only.
    rig.processEvent(AMET_MPE_PitchBendRange, 5, 0.0f, 24.0f, 0, -1);
    EXPECT_FLOAT_EQ(rig.parameters().mpeBendRange, 2.0f);
}

TEST(AM_VoiceCircuitCore, SharedRandomSequenceAcrossThreads)
{
    AM_VoiceRandom::seed(0, 0);
    const float first = AM_VoiceRandom::draw();
    // s1 = 0x3336a4c3, s0 = 0x8c52f + s1; the 23 low bits make the value.
    const std::uint32_t s0 = 0x8c52fu + 0x3336a4c3u;
    EXPECT_FLOAT_EQ(first, 2.0f * static_cast<float>(s0 & 0x7fffffu) / 8388608.0f - 1.0f);
    // Engines on two threads draw from the one sequence: together they take exactly the
    // values one thread would have drawn, none twice and none torn.
    constexpr std::int32_t kDraws = 20000;
    AM_VoiceRandom::seed(0, 0);
    std::vector<float> alone;
    for (std::int32_t i = 0; i < 2 * kDraws; ++i)
        alone.push_back(AM_VoiceRandom::draw());
    AM_VoiceRandom::seed(0, 0);
    std::vector<float> a, b;
    std::thread ta(
        [&]
        {
            for (std::int32_t i = 0; i < kDraws; ++i)
                a.push_back(AM_VoiceRandom::draw());
        });
    std::thread tb(
        [&]
        {
            for (std::int32_t i = 0; i < kDraws; ++i)
                b.push_back(AM_VoiceRandom::draw());
        });
    ta.join();
    tb.join();
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    std::sort(alone.begin(), alone.end());
    EXPECT_EQ(a, alone);
    EXPECT_GE(alone.front(), -1.0f);
    EXPECT_LT(alone.back(), 1.0f);
}
} // namespace
