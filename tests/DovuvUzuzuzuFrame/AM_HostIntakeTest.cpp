// The host intake: what each host-side record becomes in the engine, the transport rule,
// and the block reports that outlast a busy block.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AM_AudioManTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "support/WaitFor.h"

namespace
{
// One engine call as the intake made it.
struct EngineCall
{
    std::string op;
    std::int32_t type, channel;
    float key;
    double value;
    std::int32_t offset;
    bool operator==(const EngineCall&) const = default;
};

std::ostream& operator<<(std::ostream& o, const EngineCall& c)
{
    return o << c.op << "(" << c.type << ", " << c.channel << ", " << c.key << ", " << c.value << ", "
             << c.offset << ")";
}

// Records the engine operations the intake calls instead of scheduling them.
class RecordingEngine : public AM_TestEngine
{
public:
    void queueMidiEvent(std::int32_t type, std::int32_t id, float field1, float field2,
                        std::uint32_t timestamp) override
    {
        calls.push_back({"queue", type, id, field1, field2, static_cast<std::int32_t>(timestamp)});
    }
    bool receiveEvent(AM_MidiEvent& e, std::uint32_t& time) override
    {
        // Notes carry their tuned key in field1 and the host's note id.
        if (e.type == AMET_Note)
            calls.push_back(
                {"note", e.noteId, e.channel, e.field1, e.value, static_cast<std::int32_t>(time)});
        else
            calls.push_back({"receive", e.type, e.channel, static_cast<float>(e.key), e.value,
                             static_cast<std::int32_t>(time)});
        return true;
    }
    void midiController(std::int32_t channel, std::int32_t controller, std::int32_t value,
                        std::int32_t time) override
    {
        calls.push_back({"controller", controller, channel, 0.0f, static_cast<double>(value), time});
    }
    bool setMidiProgram(std::int32_t program, char*) override
    {
        calls.push_back({"program", program, 0, 0.0f, 0.0, 0});
        return false;
    }
    bool modulateParameterPerNote(std::int32_t index, float amount, std::int32_t, std::int16_t channel,
                                  std::int16_t key, std::int32_t offset, std::int32_t) override
    {
        calls.push_back({"modulate", index, channel, static_cast<float>(key), amount, offset});
        return true;
    }
    void requestReset() override
    {
        calls.push_back({"reset", 0, 0, 0.0f, 0.0, 0});
        AM_TestEngine::requestReset();
    }
    std::vector<EngineCall> calls;
};

struct IntakeRig
{
    AM_EngineTables tables;
    RecordingEngine engine;
    AM_HostIntake intake;
    IntakeRig()
    {
        engine.engage();
        intake.engage(engine);
        engine.calls.clear(); // engage resets every channel's controllers
    }
};

const AM_HostNote kNote{3, 60, 7, 0.5, 0.0f, 12};

struct RecordCase
{
    const char* name;
    std::function<void(AM_HostIntake&)> input;
    std::vector<EngineCall> expected;
};

// Every kind of host record and the engine calls it makes (offsets as given).
std::vector<RecordCase> recordCases()
{
    static const std::uint8_t noteOnBytes[3] = {0x92, 0x40, 0x64}, zeroVelocity[3] = {0x92, 0x40, 0x00},
                       polyBytes[3] = {0xA1, 0x3C, 0x7F}, ccBytes[3] = {0xB4, 0x01, 0xFF},
                       programBytes[3] = {0xC0, 0x05, 0x00}, bendBytes[3] = {0xE1, 0x7F, 0x7F},
                       clockByte[3] = {0xF8, 0, 0}, pressureBytes[3] = {0xD3, 0x7F, 0x00};
    return {
        {"note on", [](AM_HostIntake& i) { i.noteOn(kNote); }, {{"note", 7, 3, 60, 63.5, 12}}},
        {"silent note on sounds",
         [](AM_HostIntake& i) {
             i.noteOn({0, 60, -1, 0.0, 0.0f, 0});
         },
         {{"note", -1, 0, 60, 1, 0}}},
        {"out-of-range note on is clamped",
         [](AM_HostIntake& i) {
             i.noteOn({20, 200, -1, 2.0, 0.0f, -4});
         },
         {{"note", -1, 15, 127, 127, 0}}},
        {"tuned note",
         [](AM_HostIntake& i) {
             i.noteOn({0, 60, -1, 1.0, 0.25f, 0});
         },
         {{"note", -1, 0, 60.25f, 127, 0}}},
        {"note off", [](AM_HostIntake& i) { i.noteOff(kNote); }, {{"note", 7, 3, 60, 0, 12}}},
        // Without an id a note-off names the host's key: the oldest note its tuning moved
        // from there ends at its pitch, whatever tuning the note-off gives.
        {"tuned notes end by key, oldest first",
         [](AM_HostIntake& i)
         {
             i.noteOn({0, 60, -1, 1.0, 0.5f, 0});
             i.noteOn({0, 60, -1, 1.0, -1.0f, 1});
             i.noteOff({0, 60, -1, 0.0, 0.0f, 2});
             i.noteOff({0, 60, -1, 0.0, -1.0f, 3});
             i.noteOff({0, 60, -1, 0.0, 0.0f, 4});
         },
         {{"note", -1, 0, 60.5f, 127, 0},
          {"note", -1, 0, 59.0f, 127, 1},
          {"note", -1, 0, 60.5f, 0, 2},
          {"note", -1, 0, 59.0f, 0, 3},
          {"note", -1, 0, 60.0f, 0, 4}}},
        {"a tuning within half a key leaves the key to name the note",
         [](AM_HostIntake& i)
         {
             i.noteOn({0, 60, -1, 1.0, 0.25f, 0});
             i.noteOff({0, 60, -1, 0.0, 0.0f, 1});
         },
         {{"note", -1, 0, 60.25f, 127, 0}, {"note", -1, 0, 60.0f, 0, 1}}},
        {"a note-off by id takes its own tuned note only",
         [](AM_HostIntake& i)
         {
             i.noteOn({0, 60, 5, 1.0, 2.0f, 0});
             i.noteOn({0, 60, -1, 1.0, 1.0f, 1});
             i.noteOff({0, 60, 5, 0.0, 0.0f, 2});
             i.noteOff({0, 60, -1, 0.0, 0.0f, 3});
         },
         {{"note", 5, 0, 62.0f, 127, 0},
          {"note", -1, 0, 61.0f, 127, 1},
          {"note", 5, 0, 62.0f, 0, 2},
          {"note", -1, 0, 61.0f, 0, 3}}},
        {"all keys off forgets the channel's tuned notes",
         [](AM_HostIntake& i)
         {
             i.noteOn({1, 60, -1, 1.0, 1.0f, 0});
             i.noteOff({1, -1, -1, 0.0, 0.0f, 1});
             i.noteOff({1, 60, -1, 0.0, 0.0f, 2});
         },
         {{"note", -1, 1, 61.0f, 127, 0},
          {"queue", AMET_AllNotesOff, 1, 0, 0, 1},
          {"note", -1, 1, 60.0f, 0, 2}}},
        {"all keys off",
         [](AM_HostIntake& i) {
             i.noteOff({5, -1, -1, 0.0, 0.0f, 1});
         },
         {{"queue", AMET_AllNotesOff, 5, 0, 0, 1}}},
        {"poly pressure",
         [](AM_HostIntake& i) { i.polyPressure(2, 61, 0.75f, 4); },
         {{"queue", AMET_Pressure, 2, 61, 0.75, 4}}},
        {"channel pressure",
         [](AM_HostIntake& i) { i.channelPressure(2, 0.5f, 4); },
         {{"queue", AMET_Pressure, 2, -1, 0.5, 4}}},
        {"pitch bend",
         [](AM_HostIntake& i) { i.pitchBend(1, -0.5f, 9); },
         {{"queue", AMET_PitchBend, 1, 0, -0.5, 9}}},
        {"tuning expression",
         [](AM_HostIntake& i) {
             i.expression({AM_HostExpressionKind::Tuning, 3, 60, 7, 0.5, 12});
         },
         {{"receive", AMET_NoteExpression_Tuning, 3, 60, 0.5, 12}}},
        {"pressure expression",
         [](AM_HostIntake& i) {
             i.expression({AM_HostExpressionKind::Pressure, 3, 60, 7, 0.25, 12});
         },
         {{"queue", AMET_Pressure, 3, 60, 0.25, 12}}},
        {"note on bytes",
         [](AM_HostIntake& i) { i.midi(noteOnBytes, 5); },
         {{"queue", AMET_Note, 2, 64, 100, 5}}},
        {"zero-velocity bytes end the note",
         [](AM_HostIntake& i) { i.midi(zeroVelocity, 5); },
         {{"queue", AMET_Note, 2, 64, 0, 5}}},
        {"poly pressure bytes",
         [](AM_HostIntake& i) { i.midi(polyBytes, 0); },
         {{"queue", AMET_Pressure, 1, 60, 1, 0}}},
        {"controller bytes drop the top bit",
         [](AM_HostIntake& i) { i.midi(ccBytes, 3); },
         {{"controller", 1, 4, 0, 127, 3}}},
        {"program bytes", [](AM_HostIntake& i) { i.midi(programBytes, 3); }, {{"program", 5, 0, 0, 0, 0}}},
        {"bend bytes",
         [](AM_HostIntake& i) { i.midi(bendBytes, 2); },
         {{"queue", AMET_PitchBend, 1, 0, 8191.0f / 8192.0f, 2}}},
        {"channel pressure bytes",
         [](AM_HostIntake& i) { i.midi(pressureBytes, 2); },
         {{"queue", AMET_Pressure, 3, -1, 1, 2}}},
        {"system bytes do nothing", [](AM_HostIntake& i) { i.midi(clockByte, 2); }, {}},
        {"controller",
         [](AM_HostIntake& i) { i.controller(1, 64, 127, 8); },
         {{"controller", 64, 1, 0, 127, 8}}},
        {"modulation by host id",
         [](AM_HostIntake& i) {
             i.modulatePerNote({1, 0.25, 2, 61, 9, 30});
         },
         {{"modulate", -1, 2, 61, 0.25, 30}}},
        {"unknown host id",
         [](AM_HostIntake& i) {
             i.modulatePerNote({999999, 0.25, 2, 61, 9, 30});
         },
         {}},
    };
}

// The calls a record makes, the modulated parameter's internal id filled in.
std::vector<EngineCall> expectedCalls(const RecordCase& c, IntakeRig& rig)
{
    std::vector<EngineCall> expected = c.expected;
    for (EngineCall& e : expected)
        if (e.op == "modulate") e.type = rig.intake.byHostId(1)->ParamID;
    return expected;
}

// The calls a record makes once the block that held it has ended: the same, at the next
// block's start.
std::vector<EngineCall> replayedAtBlockStart(std::vector<EngineCall> calls)
{
    for (EngineCall& c : calls)
        c.offset = 0;
    return calls;
}
} // namespace

TEST(AM_HostIntake, EachHostRecordBecomesItsEngineCalls)
{
    for (const auto& c : recordCases())
    {
        IntakeRig rig;
        const std::vector<EngineCall> expected = expectedCalls(c, rig);
        c.input(rig.intake);
        EXPECT_EQ(rig.engine.calls, expected) << c.name;
    }
}

TEST(AM_HostIntake, ANoteAfterAnExpressionStartsFromNeutralExpressions)
{
    IntakeRig rig;
    rig.intake.noteOn(kNote);
    ASSERT_EQ(rig.engine.calls.size(), 1u); // no expression seen yet: nothing to reset
    rig.intake.expression({AM_HostExpressionKind::Volume, 3, 60, 7, 0.2, 0});
    rig.engine.calls.clear();
    rig.intake.noteOn(kNote);
    const std::vector<EngineCall> expected = {
        {"queue", AMET_Pressure, 3, 60, 0, 12},
        {"receive", AMET_NoteExpression_Volume, 3, 60, 1.0, 12},
        {"receive", AMET_NoteExpression_Pan, 3, 60, 0.5, 12},
        {"receive", AMET_NoteExpression_Tuning, 3, 60, 0.0, 12},
        {"receive", AMET_NoteExpression_Expression, 3, 60, 0.0, 12},
        {"receive", AMET_NoteExpression_Brightness, 3, 60, 0.5, 12},
        {"receive", AMET_NoteExpression_Vibrato, 3, 60, 0.0, 12},
        {"note", 7, 3, 60, 63.5, 12},
    };
    EXPECT_EQ(rig.engine.calls, expected);
}

TEST(AM_HostIntake, ParameterValuesGoByHostIdentifier)
{
    IntakeRig rig;
    const AM_ParamInfo* level = rig.intake.byHostId(
        static_cast<std::uint32_t>(rig.engine.amp->table[AM_TestModule::kLevel].hostIndex));
    ASSERT_NE(level, nullptr);
    for (std::uint32_t id = 0; id < static_cast<std::uint32_t>(rig.engine.getNumParams(true)); ++id)
        EXPECT_EQ(rig.intake.byHostId(id), rig.engine.getParamInfo(static_cast<std::int32_t>(id), true))
            << id;
    EXPECT_TRUE(rig.intake.parameterValue(static_cast<std::uint32_t>(level->hostIndex), 0.25, 0));
    EXPECT_FLOAT_EQ(rig.engine.getParameterValue(level->ParamID, false), 0.25f);
    EXPECT_FALSE(
        rig.intake.parameterValue(static_cast<std::uint32_t>(rig.engine.getNumParams(true)), 0.5, 0));
}

// The one transport rule of every format.
TEST(AM_HostIntake, TransportRule)
{
    using T = AM_HostTransport;
    const struct
    {
        const char* name;
        const char* resetPreference; // null: the preference keeps its default
        T transport;
        double tempo;
        float quartersPerBar;
        bool reset;
    } cases[] = {
        {"start resets when asked", "YES", {T::kHasPlayState | T::kHasTempo, true, 90.0}, 90.0, 5.0f, true},
        {"start without the request", "NO", {T::kHasPlayState, true}, 100.0, 5.0f, false},
        {"the default asks for it", nullptr, {T::kHasPlayState, true}, 100.0, 5.0f, true},
        {"stopped: no start", "YES", {T::kHasPlayState, false}, 100.0, 5.0f, false},
        {"tempo 0 is 120", "NO", {T::kHasTempo, false, 0.0}, 120.0, 5.0f, false},
        {"negative tempo is 120", "NO", {T::kHasTempo, false, -3.0}, 120.0, 5.0f, false},
        {"signature", "NO", {T::kHasSignature, false, 0.0, 6, 8}, 100.0, 3.0f, false},
        {"broken signature is 4/4", "NO", {T::kHasSignature, false, 0.0, 7, 0}, 100.0, 4.0f, false},
        {"nothing known keeps the last", "NO", {0}, 100.0, 5.0f, false},
    };
    for (const auto& c : cases)
    {
        IntakeRig rig;
        if (c.resetPreference) rig.engine.setPreference("ResetMidiCtrls", c.resetPreference);
        AM_ProcessRecord* r = rig.engine.getProcessRecord();
        r->tempo = 100.0;
        r->quartersPerBar = 5.0f;
        rig.engine.transportChanged = 0;
        rig.engine.calls.clear();
        rig.intake.beginBlock(c.transport, 64);
        EXPECT_EQ(r->numSamples, 64) << c.name;
        EXPECT_DOUBLE_EQ(r->tempo, c.tempo) << c.name;
        EXPECT_FLOAT_EQ(r->quartersPerBar, c.quartersPerBar) << c.name;
        EXPECT_EQ(!rig.engine.calls.empty(), c.reset) << c.name;
        EXPECT_EQ(rig.engine.transportChanged, c.transport.playing ? 1 : 0) << c.name;
        // A second block that goes on playing is no new start.
        rig.engine.calls.clear();
        rig.intake.beginBlock(c.transport, 64);
        EXPECT_TRUE(rig.engine.calls.empty()) << c.name;
    }
}

// The preference belongs to the product, not the instance: a change made through another
// instance after this one engaged decides this one's next start.
TEST(AM_HostIntake, TransportStartFollowsThePreferenceWhereverItChanges)
{
    IntakeRig rig;
    RecordingEngine other;
    other.engage();
    ASSERT_EQ(other.getAudioPreferences(), rig.engine.getAudioPreferences());
    AM_HostTransport start{AM_HostTransport::kHasPlayState, true},
        stop{AM_HostTransport::kHasPlayState, false};
    for (const char* preference : {"NO", "YES", "NO"})
    {
        other.setPreference("ResetMidiCtrls", preference);
        rig.engine.calls.clear();
        rig.intake.beginBlock(start, 64);
        EXPECT_EQ(!rig.engine.calls.empty(), std::string(preference) == "YES") << preference;
        rig.intake.beginBlock(stop, 64);
    }
}

namespace
{
struct CountingSink : AM_HostReportSink
{
    std::vector<std::int32_t> parameters;
    std::vector<AM_EndedVoice> voices;
    void parameterChanged(const AM_ParamInfo& info, float) noexcept override
    {
        parameters.push_back(info.ParamID);
    }
    void voiceEnded(const AM_EndedVoice& v) noexcept override { voices.push_back(v); }
};
} // namespace

TEST(AM_HostIntake, ReportsBeyondOneBlockWaitForTheNextBlocks)
{
    IntakeRig rig;
    const std::int32_t n = AM_HostIntake::kReportsPerBlock + 44;
    for (std::int32_t k = 0; k < n; ++k)
    {
        rig.intake.reportParameterChange(k % 4, 0.5f);
        rig.intake.reportVoiceEnded(
            {static_cast<std::int16_t>(k % 16), static_cast<std::int16_t>(k % 128), k});
    }
    CountingSink first, second;
    rig.intake.endBlock(first);
    EXPECT_EQ(first.parameters.size(), static_cast<std::size_t>(AM_HostIntake::kReportsPerBlock));
    EXPECT_EQ(first.voices.size(), static_cast<std::size_t>(AM_HostIntake::kReportsPerBlock));
    EXPECT_EQ(rig.intake.waitingEndedVoices(), 44);
    rig.intake.endBlock(second);
    ASSERT_EQ(second.voices.size(), 44u);
    // In order, and the note id travels with the voice.
    EXPECT_EQ(second.voices.front().noteId, AM_HostIntake::kReportsPerBlock);
    EXPECT_EQ(second.voices.back().noteId, n - 1);
    EXPECT_EQ(second.parameters.size(), 44u);
    EXPECT_EQ(rig.intake.waitingParameterChanges(), 0);
}

// A load holds the engine: the block's records stay in the intake and reach the engine,
// whole and in order, when the next block enters.
TEST(AM_HostIntake, AHeldBlockKeepsEveryRecordForTheNextBlockThatEnters)
{
    for (const auto& c : recordCases())
    {
        IntakeRig rig;
        const std::vector<EngineCall> expected = replayedAtBlockStart(expectedCalls(c, rig));
        {
            const AM_AudioMan::RenderHold load(rig.engine);
            ASSERT_TRUE(load.held());
            ASSERT_FALSE(rig.intake.enterBlock());
            c.input(rig.intake);
            rig.intake.leaveBlock();
            EXPECT_TRUE(rig.engine.calls.empty()) << c.name;
        }
        ASSERT_TRUE(rig.intake.enterBlock());
        EXPECT_EQ(rig.engine.calls, expected) << c.name;
        rig.intake.leaveBlock();
        // Replayed once only.
        rig.engine.calls.clear();
        ASSERT_TRUE(rig.intake.enterBlock());
        rig.intake.leaveBlock();
        EXPECT_TRUE(rig.engine.calls.empty()) << c.name;
    }
}

// A host that sets values and modulates notes every block, all through a long load: each
// target keeps one place, the latest value, so nothing is dropped; a note between values
// still meets the value that came before it.
TEST(AM_HostIntake, AHeldStretchKeepsTheLatestValueOfEachTarget)
{
    IntakeRig rig;
    std::vector<AM_IntakeEvent> seen;
    rig.intake.setObserver([](void* to, const AM_IntakeEvent& e)
                           { static_cast<std::vector<AM_IntakeEvent>*>(to)->push_back(e); },
                           &seen);
    const AM_ParamInfo* level = rig.intake.byHostId(1);
    const AM_ParamInfo* other = rig.intake.byHostId(2);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(other, nullptr);
    const std::int32_t blocks = AM_HostIntake::kHeldEvents; // four records a block: far beyond the room
    {
        const AM_AudioMan::RenderHold load(rig.engine);
        for (std::int32_t b = 0; b < blocks; ++b)
        {
            ASSERT_FALSE(rig.intake.enterBlock());
            const double v = b / static_cast<double>(blocks);
            rig.intake.parameterValue(1, v, 0);
            rig.intake.modulatePerNote({1, v, 2, 61, 9, 0});
            rig.intake.modulatePerNote({1, -v, 2, 62, 10, 0}); // another note: a target of its own
            rig.intake.parameterValue(2, 1.0 - v, 0);
            if (b == blocks - 2) rig.intake.noteOn(kNote);
            rig.intake.leaveBlock();
        }
    }
    ASSERT_TRUE(rig.intake.enterBlock());
    rig.intake.leaveBlock();
    const double before = (blocks - 2) / static_cast<double>(blocks), last = (blocks - 1) / static_cast<double>(blocks);
    struct Expected
    {
        std::int32_t kind, channel;
        float key;
        double value;
    };
    const std::int32_t modulated = level->ParamID;
    const Expected expected[] = {
        {AM_IntakeEvent::kParameter, level->ParamID, 0.0f, before},
        {AM_IntakeEvent::kNoteModulation, modulated, 61 + 128 * 2, before},
        {AM_IntakeEvent::kNoteModulation, modulated, 62 + 128 * 2, -before},
        {AM_IntakeEvent::kParameter, other->ParamID, 0.0f, 1.0 - before},
        {AMET_Note, kNote.channel, static_cast<float>(kNote.key), 63.5},
        {AM_IntakeEvent::kParameter, level->ParamID, 0.0f, last},
        {AM_IntakeEvent::kNoteModulation, modulated, 61 + 128 * 2, last},
        {AM_IntakeEvent::kNoteModulation, modulated, 62 + 128 * 2, -last},
        {AM_IntakeEvent::kParameter, other->ParamID, 0.0f, 1.0 - last},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t k = 0; k < seen.size(); ++k)
    {
        EXPECT_EQ(seen[k].kind, expected[k].kind) << k;
        EXPECT_EQ(seen[k].channel, expected[k].channel) << k;
        EXPECT_FLOAT_EQ(seen[k].key, expected[k].key) << k;
        EXPECT_DOUBLE_EQ(seen[k].value, expected[k].value) << k;
    }
    rig.intake.setObserver(nullptr, nullptr);
}

TEST(AM_HostIntake, AHeldBlockKeepsTheLatestTransportAndReleasesWhenRoomRunsShort)
{
    IntakeRig rig;
    AM_ProcessRecord& r = *rig.engine.getProcessRecord();
    r.tempo = 120.0;
    {
        const AM_AudioMan::RenderHold load(rig.engine);
        ASSERT_FALSE(rig.intake.enterBlock());
        AM_HostTransport t;
        t.flags = AM_HostTransport::kHasTempo | AM_HostTransport::kHasSignature;
        t.tempo = 90.0;
        t.numerator = 3;
        rig.intake.beginBlock(t, 64);
        t.flags = AM_HostTransport::kHasTempo;
        t.tempo = 140.0;
        rig.intake.applyTransport(t);
        // More note-ons than the room keeps, then the note-offs, which are kept.
        const std::int32_t ons = AM_HostIntake::kHeldEvents;
        for (std::int32_t k = 0; k < ons; ++k)
            rig.intake.noteOn({0, k % 128, -1, 0.5, 0.0f, 0});
        for (std::int32_t k = 0; k < 128; ++k)
            rig.intake.noteOff({0, k, -1, 0.0, 0.0f, 0});
        rig.intake.leaveBlock();
        EXPECT_DOUBLE_EQ(r.tempo, 120.0); // the engine untouched while held
    }
    ASSERT_TRUE(rig.intake.enterBlock());
    rig.intake.leaveBlock();
    EXPECT_DOUBLE_EQ(r.tempo, 140.0);
    EXPECT_FLOAT_EQ(r.quartersPerBar, 3.0f);
    const auto offs = std::count_if(rig.engine.calls.begin(), rig.engine.calls.end(),
                                    [](const EngineCall& c) { return c.op == "note" && c.value == 0.0; });
    EXPECT_EQ(offs, 128);
    EXPECT_EQ(static_cast<std::int32_t>(rig.engine.calls.size()),
              AM_HostIntake::kHeldEvents - AM_HostIntake::kHeldReleaseRoom + 128);
}

// A host sets controllers, channel pressure and pitch bend on its main thread (VST3
// MIDI-controller parameters) while its audio thread runs blocks: the values wait in the
// intake for the audio thread, which plays them at the start of its next block that enters,
// whether the block at the time of the set was inside the engine or held off by a load on
// a third thread. The main thread reaches neither the engine's events nor a held block's
// list (the engine's calls and the intake's lists are the audio thread's). With the blocks
// stopped a set reaches the engine at once. Each step waits for the other thread's
// handshake.
TEST(AM_HostIntake, ControllersSetBesideTheBlocksReachTheEngineInTheNextBlock)
{
    IntakeRig rig;
    AM_HostIntake& intake = rig.intake;
    const std::vector<EngineCall> posted = {{"controller", 7, 2, 0.0f, 100.0, 0},
                                            {"queue", AMET_Pressure, 2, -1.0f, 0.5, 0},
                                            {"queue", AMET_PitchBend, 2, 0.0f, -0.25, 0}};
    const auto post = [&]
    {
        intake.postControl(2, 7, 100.0f);
        intake.postControl(2, AM_HostIntake::kPostedPressure, 0.5f);
        intake.postControl(2, AM_HostIntake::kPostedBend, -0.25f);
    };
    constexpr auto kBound = std::chrono::seconds(10);
    std::atomic<bool> inside{false}, set{false}, done{false};
    std::vector<EngineCall> atNextBlock;
    // A block inside the engine while the main thread sets.
    std::thread audio(
        [&]
        {
            EXPECT_TRUE(intake.enterBlock());
            inside = true;
            waitForFlag(set, kBound);
            intake.leaveBlock();
            rig.engine.calls.clear();
            EXPECT_TRUE(intake.enterBlock());
            atNextBlock = rig.engine.calls;
            intake.leaveBlock();
            done = true;
        });
    waitForFlag(inside, kBound);
    post();
    EXPECT_TRUE(rig.engine.calls.empty()) << "the main thread reached the engine beside the block";
    EXPECT_EQ(intake.waitingPostedControls(), 3);
    set = true;
    audio.join();
    EXPECT_EQ(atNextBlock, posted);
    EXPECT_EQ(intake.waitingPostedControls(), 0);

    // A block held off by a load on a third thread while the main thread sets.
    std::atomic<bool> holding{false}, letGo{false}, held{false};
    inside = set = done = false;
    rig.engine.calls.clear();
    std::thread loader(
        [&]
        {
            const AM_AudioMan::RenderHold load(rig.engine);
            EXPECT_TRUE(load.held());
            holding = true;
            waitForFlag(letGo, kBound);
        });
    waitForFlag(holding, kBound);
    std::thread heldAudio(
        [&]
        {
            EXPECT_FALSE(intake.enterBlock());
            held = true;
            waitForFlag(set, kBound);
            intake.leaveBlock();
            waitForFlag(done, kBound); // the load has ended
            EXPECT_TRUE(intake.enterBlock());
            atNextBlock = rig.engine.calls;
            intake.leaveBlock();
        });
    waitForFlag(held, kBound);
    post();
    EXPECT_EQ(intake.waitingPostedControls(), 3) << "the set went into the held block's list";
    set = true;
    letGo = true;
    loader.join();
    done = true;
    heldAudio.join();
    EXPECT_EQ(atNextBlock, posted);

    // Blocks stopped: at once.
    rig.engine.hostBlocksStopped();
    rig.engine.calls.clear();
    post();
    EXPECT_EQ(rig.engine.calls, posted);
    EXPECT_EQ(intake.waitingPostedControls(), 0);
}

// Beside blocks that run back to back, every controller of every channel is set many times:
// each reaches the engine with its last value, and nothing the audio thread owns is written
// by the setting thread (ThreadSanitizer checks it). The blocks end once nothing waits.
TEST(AM_HostIntake, ControllersSetBesideRunningBlocksArriveWithTheirLastValues)
{
    IntakeRig rig;
    AM_HostIntake& intake = rig.intake;
    std::atomic<bool> started{false}, stop{false};
    std::thread audio(
        [&]
        {
            while (!stop)
            {
                if (intake.enterBlock()) started = true;
                intake.leaveBlock();
            }
        });
    waitForFlag(started, std::chrono::seconds(10));
    const auto valueOf = [](int round, int slot) { return static_cast<float>((round * 5 + slot) % 128); };
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round)
        for (int slot = 0; slot < 128 * 16; ++slot)
            intake.postControl(slot % 16, slot / 16, valueOf(round, slot));
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (intake.waitingPostedControls() > 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    EXPECT_EQ(intake.waitingPostedControls(), 0);
    stop = true;
    audio.join();
    std::vector<double> last(128 * 16, -1.0);
    for (const EngineCall& c : rig.engine.calls)
        if (c.op == "controller") last[static_cast<std::size_t>(c.type * 16 + c.channel)] = c.value;
    int wrong = 0;
    for (int slot = 0; slot < 128 * 16; ++slot)
        if (last[static_cast<std::size_t>(slot)] != valueOf(kRounds - 1, slot) && ++wrong <= 5)
            ADD_FAILURE() << "controller " << slot / 16 << " of channel " << slot % 16 + 1 << " ends at "
                          << last[static_cast<std::size_t>(slot)];
    EXPECT_EQ(wrong, 0);
}
