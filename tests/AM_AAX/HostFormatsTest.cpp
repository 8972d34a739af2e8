// The same musical input through the three plug-in formats: each adapter translates its own
// host types into the engine's intake, so the engine receives the same events and renders
// the same samples whichever format the host speaks; a transport start resets the engine
// in every format (and in the VST2 shell's render step) exactly when "ResetMidiCtrls" is
// "YES"; and the engine's reports reach CLAP and VST3 hosts in the same blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AM_AAX/AM_AAX_Process.h"
#include "AM_VST3/AM_VST_base.h"
#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "tests/AM_AAX/AM_AAX_TestHost.h"
#include "tests/AM_CLAP/ClapTestRig.h"
#include "tests/AM_VST3/Vst3TestHost.h"

namespace
{
// Twelve blocks of 128 frames give 1536 samples per format. Offsets in kInputs must stay below
// 128, and the last note ends in block 9, which leaves two more blocks for its tail.
constexpr std::int32_t kFrames = 128;
constexpr std::int32_t kBlocks = 12;

// One musical input, in no format's own terms.
struct Input
{
    enum Kind
    {
        NoteOn,
        NoteOff,
        PolyPressure,
        Controller,
        PitchBend,       // value -1..1
        ChannelPressure, // value 0..1
    } kind;
    std::int32_t block, offset, channel, key; // key: the controller of a controller
    double value;                             // velocity and controller values 0..127
};

// Values every format can carry exactly (MIDI steps).
const std::vector<Input> kInputs = {
    {Input::NoteOn, 0, 0, 0, 60, 100},    {Input::NoteOn, 0, 16, 1, 67, 90},
    {Input::Controller, 0, 24, 0, 1, 64}, {Input::PolyPressure, 1, 8, 0, 60, 64},
    {Input::PitchBend, 1, 40, 1, 0, 0.5}, {Input::ChannelPressure, 2, 0, 0, 0, 1.0},
    {Input::NoteOff, 4, 10, 0, 60, 0},    {Input::NoteOn, 5, 0, 0, 64, 127},
    {Input::NoteOff, 8, 0, 1, 67, 0},     {Input::NoteOff, 9, 3, 0, 64, 0},
};

// What reached the engine in which block, without the sample offset and in no order
// within the block: CLAP hands events over inside the render, relative to the slice, VST3
// takes its parameter queues before its event list; the samples show the timing.
struct Delivered
{
    // The member order is the sort order: block first, then kind, channel, key and value. Sorted
    // lists therefore match whatever the order within a block, while an event that arrives a block
    // late still shows as a difference.
    std::int32_t block, kind, channel;
    float key;
    float value;
    auto operator<=>(const Delivered&) const = default;
};

// GoogleTest finds this through argument-dependent lookup and prints readable events when a
// comparison fails.
std::ostream& operator<<(std::ostream& o, const Delivered& d)
{
    return o << "{" << d.block << ": " << d.kind << ", " << d.channel << ", " << d.key << ", " << d.value
             << "}";
}

// The input as the three bytes of a MIDI message.
std::array<std::uint8_t, 3> midiOf(const Input& in)
{
    // The channel fills the low four bits of the status byte, so it must be 0..15.
    const auto ch = static_cast<std::uint8_t>(in.channel);
    const auto key = static_cast<std::uint8_t>(in.key);
    // Used by the kinds whose value is already in MIDI steps; pitch bend and channel pressure
    // scale in.value themselves.
    const auto value = static_cast<std::uint8_t>(in.value);
    switch (in.kind)
    {
    case Input::NoteOn:
        return {static_cast<std::uint8_t>(0x90 | ch), key, value};
    case Input::NoteOff:
        return {static_cast<std::uint8_t>(0x80 | ch), key, 0};
    case Input::PolyPressure:
        return {static_cast<std::uint8_t>(0xA0 | ch), key, value};
    case Input::Controller:
        return {static_cast<std::uint8_t>(0xB0 | ch), key, value};
    case Input::PitchBend:
    {
        // Bend is a 14-bit number centred on 8192, sent low seven bits first. A value of 0.5 gives
        // 8192 + 4096 = 12288, which splits into 0 and 96.
        const auto v = static_cast<std::int32_t>(8192 + in.value * 8192);
        return {static_cast<std::uint8_t>(0xE0 | ch), static_cast<std::uint8_t>(v & 0x7F),
                static_cast<std::uint8_t>(v >> 7)};
    }
    case Input::ChannelPressure:
        return {static_cast<std::uint8_t>(0xD0 | ch), static_cast<std::uint8_t>(in.value * 127), 0};
    }
    // Every kind returns above; this ends the function for a value outside the enumeration.
    return {0, 0, 0};
}

struct Result
{
    // Set by the driving loop before it processes a block, because the observer is handed the
    // event alone and takes the block number from here.
    std::int32_t block = 0;
    std::vector<Delivered> events;
    std::vector<float> left;
};

// Called by the intake with the Result given to setObserver as self, so that Result must stay in
// place until the observer is removed. Values are narrowed to float because the formats carry
// different precision: CLAP takes a note's velocity as a double, VST3 as a float.
void record(void* self, const AM_IntakeEvent& e)
{
    auto& r = *static_cast<Result*>(self);
    r.events.push_back({r.block, e.kind, e.channel, e.key, static_cast<float>(e.value)});
}

Result viaClap()
{
    ClapRig rig;
    rig.start(48000.0, kFrames);
    Result r;
    rig.plugin().hostIntake().setObserver(record, &r);
    for (std::int32_t b = 0; b < kBlocks; ++b)
    {
        r.block = b;
        clap_test_host::EventList events;
        for (const Input& in : kInputs)
        {
            // The table is scanned anew for each block and its order kept. CLAP expects an event
            // list sorted by time, so entries of one block must stay in rising offset order.
            if (in.block != b) continue;
            const auto t = static_cast<std::uint32_t>(in.offset);
            switch (in.kind)
            {
            case Input::NoteOn:
                // CLAP velocities run from 0 to 1: 100 becomes 100 / 127, about 0.787.
                events.noteOn(t, static_cast<std::int16_t>(in.key), in.value / 127.0,
                              static_cast<std::int16_t>(in.channel));
                break;
            case Input::NoteOff:
                events.noteOff(t, static_cast<std::int16_t>(in.key), static_cast<std::int16_t>(in.channel));
                break;
            default:
            {
                // Controllers, pressure and bend travel as raw MIDI here, so this run covers both
                // native note events and MIDI messages in CLAP.
                const auto m = midiOf(in);
                events.midi(t, m[0], m[1], m[2]);
                break;
            }
            }
        }
        rig.instance->process(kFrames, &events);
    }
    // The rig is destroyed after r, so the observer is removed before its address goes stale.
    rig.plugin().hostIntake().setObserver(nullptr, nullptr);
    // The instance gathers its output over the whole run, so one copy at the end takes all the
    // blocks.
    r.left = rig.instance->left;
    return r;
}

Result viaVst3()
{
    using namespace vst3test;
    Plugin plugin;
    Result r;
    plugin.processor->hostIntake().setObserver(record, &r);
    for (std::int32_t b = 0; b < kBlocks; ++b)
    {
        r.block = b;
        EventList events;
        ParameterChanges changes;
        for (const Input& in : kInputs)
        {
            if (in.block != b) continue;
            const auto ch = static_cast<int16>(in.channel);
            const auto midi = [&](std::int32_t controller, double n)
            {
                // Each pair of controller and channel has its own parameter: 16 ids per
                // controller, one per channel. Controller 1 on channel 0 is base + 16; pitch bend,
                // number 129 in VST3, on channel 1 is base + 1 + 2064.
                changes.set(AM_VST3_Processor::kMidiIdBase +
                                static_cast<Vst::ParamID>(in.channel + 16 * controller),
                            n, in.offset);
            };
            switch (in.kind)
            {
            case Input::NoteOn:
                events.noteOn(ch, static_cast<int16>(in.key), static_cast<float>(in.value / 127.0),
                              in.offset);
                break;
            case Input::NoteOff:
                events.noteOff(ch, static_cast<int16>(in.key), in.offset);
                break;
            case Input::PolyPressure:
            {
                // VST3 has a note event for polyphonic pressure, while controllers, bend and
                // channel pressure have to come in as parameter changes. The -1 says that no host
                // note id is given.
                Vst::Event e{};
                e.type = Vst::Event::kPolyPressureEvent;
                e.sampleOffset = in.offset;
                e.polyPressure = {ch, static_cast<int16>(in.key), static_cast<float>(in.value) / 127.0f, -1};
                events.addEvent(e);
                break;
            }
            case Input::Controller:
                midi(in.key, in.value / 127.0);
                break;
            case Input::PitchBend:
                // Maps -1..1 onto the parameter range 0..1: a bend of 0.5 becomes 0.75, the same
                // position as 12288 of 16384 in the MIDI form.
                midi(Vst::kPitchBend, (in.value + 1.0) / 2.0);
                break;
            case Input::ChannelPressure:
                midi(Vst::kAfterTouch, in.value);
                break;
            }
        }
        AudioBlock block(kFrames);
        block.data.inputEvents = &events;
        block.data.inputParameterChanges = &changes;
        plugin.processor->process(block.data);
        // The audio block lives for one pass of the loop, so its samples are appended before it
        // goes.
        r.left.insert(r.left.end(), block.samples[0].begin(), block.samples[0].end());
    }
    plugin.processor->hostIntake().setObserver(nullptr, nullptr);
    return r;
}

// The AAX host's algorithm call for a stereo instance, stopped until a test starts it.
struct AaxBlock : AM_AAX_HostBlock<kFrames>
{
    // FakeTransport plays by default. Stopped, it gives the intake no transport start that could
    // add a reset to the events being compared.
    explicit AaxBlock(Instance& in) : AM_AAX_HostBlock<kFrames>(in, 2) { transport.playing = false; }
    void run()
    {
        AM_AAX_HostBlock<kFrames>::run(AAX_eStemFormat_Stereo);
        // Empties the packet list after each call; otherwise the next block would play the same
        // notes again.
        midiIn.stream.mBufferSize = 0;
    }
};

Result viaAax()
{
    Instance in;
    AaxBlock block(in);
    Result r;
    in.engine().getHostIntake().setObserver(record, &r);
    for (std::int32_t b = 0; b < kBlocks; ++b)
    {
        r.block = b;
        for (const Input& x : kInputs)
        {
            if (x.block != b) continue;
            const auto m = midiOf(x);
            // Despite its name, addNote carries any of the messages midiOf builds.
            block.addNote(static_cast<std::uint32_t>(x.offset), m[0], m[1], m[2]);
        }
        block.run();
        // The next run overwrites the output buffer, so each block is copied out at once.
        r.left.insert(r.left.end(), block.hostOut(0), block.hostOut(0) + kFrames);
    }
    in.engine().getHostIntake().setObserver(nullptr, nullptr);
    return r;
}

double rms(const std::vector<float>& s)
{
    double sum = 0.0;
    for (float v : s)
        sum += static_cast<double>(v) * v;
    // An empty signal counts as silence, which also avoids a division by zero.
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

double rmsDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares the common length only, so callers check first that both signals are equally long.
    std::vector<float> d(std::min(a.size(), b.size()));
    for (std::size_t k = 0; k < d.size(); ++k)
        d[k] = a[k] - b[k];
    return rms(d);
}
} // namespace

TEST(HostFormats, TheSameInputGivesTheSameEngineEventsAndSamples)
{
    const struct
    {
        const char* name;
        std::function<Result()> run;
    } formats[] = {{"CLAP", viaClap}, {"VST3", viaVst3}, {"AAX", viaAax}};
    std::vector<Result> results;
    for (const auto& f : formats)
    {
        results.push_back(f.run());
        // Sorting removes the order within a block, which differs between formats for reasons that
        // have nothing to do with the engine.
        std::sort(results.back().events.begin(), results.back().events.end());
    }
    // Taken once all results are in, since a later push_back could move them and leave the
    // reference dangling. CLAP, the first entry, is what the others are measured against.
    const Result& reference = results[0];
    ASSERT_EQ(reference.left.size(), static_cast<std::size_t>(kFrames * kBlocks));
    // Guards against a hollow pass: silent outputs would also be equal to each other.
    ASSERT_GT(rms(reference.left), 1e-3) << "the notes sound";
    for (std::size_t k = 1; k < results.size(); ++k)
    {
        // AAX carries MIDI, so its notes and controllers arrive without host note ids and
        // the key and value as the same numbers.
        EXPECT_EQ(results[k].events, reference.events) << formats[k].name;
        // Must stop the test on failure, as rmsDifference would ignore the surplus samples.
        ASSERT_EQ(results[k].left.size(), reference.left.size()) << formats[k].name;
        // Allows a difference of a millionth of the reference level, plus a tiny absolute floor,
        // so rounding passes while a note shifted in time does not.
        EXPECT_LT(rmsDifference(results[k].left, reference.left), 1e-6 * rms(reference.left) + 1e-9)
            << formats[k].name;
    }
}

namespace
{
// Runs stopped blocks, then blocks with the transport playing, through one format; true
// when the intake asked the engine for a reset.
using TransportRun = std::function<bool(const char* resetPreference)>;

// Looks for at least one reset anywhere in the run and does not count them.
bool resetSeen(const Result& r)
{
    return std::any_of(r.events.begin(), r.events.end(),
                       [](const Delivered& d) { return d.kind == AM_IntakeEvent::kReset; });
}

bool clapStart(const char* preference)
{
    ClapRig rig;
    rig.start(48000.0, kFrames);
    // Set before the first block, so it is in force when the transport starts.
    rig.engine().setPreference("ResetMidiCtrls", preference);
    Result r;
    rig.plugin().hostIntake().setObserver(record, &r);
    clap_event_transport_t t{};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO;
    t.tempo = 120.0;
    // The stopped block comes first so that the next one is a change from stopped to playing. The
    // third goes on playing.
    rig.instance->process(kFrames, nullptr, &t);
    t.flags |= CLAP_TRANSPORT_IS_PLAYING;
    rig.instance->process(kFrames, nullptr, &t);
    rig.instance->process(kFrames, nullptr, &t);
    rig.plugin().hostIntake().setObserver(nullptr, nullptr);
    return resetSeen(r);
}

bool vst3Start(const char* preference)
{
    using namespace vst3test;
    Plugin plugin;
    plugin.processor->getEngine()->setPreference("ResetMidiCtrls", preference);
    Result r;
    plugin.processor->hostIntake().setObserver(record, &r);
    Vst::ProcessContext context{};
    context.tempo = 120.0;
    // Stopped, playing, playing: the same sequence as in the other formats, with one start at the
    // second block.
    for (std::uint32_t state : {0u, static_cast<std::uint32_t>(Vst::ProcessContext::kPlaying),
                                static_cast<std::uint32_t>(Vst::ProcessContext::kPlaying)})
    {
        context.state = state;
        AudioBlock block(kFrames);
        block.data.processContext = &context;
        plugin.processor->process(block.data);
    }
    plugin.processor->hostIntake().setObserver(nullptr, nullptr);
    return resetSeen(r);
}

// A VST2 shell around the engine: the host's time information is all it hands over.
struct Vst2Shell : AM_VST_base
{
    std::int32_t getCurrentProcessLevel() override { return 2; }
    // Hands out the address of the member, so a change to time.flags is seen at the next call. The
    // filter argument is ignored.
    const AM_VST_TimeInfo* getTimeInfo(std::int32_t) override { return &time; }
    AM_VST_TimeInfo time;
};

bool vst2Start(const char* preference)
{
    using namespace vst3test;
    // The VST3 plug-in is here only to supply an engine; its own process call is not used. The
    // shell borrows that engine and, declared later, is destroyed first.
    Plugin plugin;
    AM_AudioMan& engine = *plugin.processor->getEngine();
    engine.setPreference("ResetMidiCtrls", preference);
    Vst2Shell shell;
    shell.engine = &engine;
    shell.time.tempo = 120.0;
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    Result r;
    engine.getHostIntake().setObserver(record, &r);
    for (bool playing : {false, true, true})
    {
        shell.time.flags = playing ? AM_VST_TimeInfo::kTransportPlaying : 0;
        // No input buffers are passed, only the two outputs.
        shell.processReplacing23941(nullptr, outputs, kFrames);
    }
    engine.getHostIntake().setObserver(nullptr, nullptr);
    return resetSeen(r);
}

bool aaxStart(const char* preference)
{
    Instance in;
    in.engine().setPreference("ResetMidiCtrls", preference);
    AaxBlock block(in);
    Result r;
    in.engine().getHostIntake().setObserver(record, &r);
    for (bool playing : {false, true, true})
    {
        // Overrides the stopped state that AaxBlock starts with, block by block.
        block.transport.playing = playing;
        block.run();
    }
    in.engine().getHostIntake().setObserver(nullptr, nullptr);
    return resetSeen(r);
}
} // namespace

TEST(HostFormats, TransportStartResetsExactlyWhenThePreferenceSaysYes)
{
    const struct
    {
        const char* name;
        TransportRun run;
    } formats[] = {{"CLAP", clapStart}, {"VST3", vst3Start}, {"AAX", aaxStart}, {"VST2 shell", vst2Start}};
    for (const auto& f : formats)
    {
        // Each run builds its own instance, so neither the preference nor the playing state
        // carries over from YES to NO.
        EXPECT_TRUE(f.run("YES")) << f.name;
        EXPECT_FALSE(f.run("NO")) << f.name;
    }
}

namespace
{
// What a host heard of one parameter in each block: whether each report was its maximum.
using Heard = std::vector<std::vector<bool>>;

// The first continuous host-visible parameter.
const AM_ParamInfo* continuousParameter(AM_AudioMan& engine)
{
    // The range must not be empty, or a report at the minimum could not be told from one at the
    // maximum. Returns null when no parameter qualifies.
    for (std::int32_t k = 0; k < engine.getNumParams(true); ++k)
        if (const AM_ParamInfo* info = engine.getParamInfo(k, true);
            info && info->kindLow() == kParamKind_Float && info->maxValue > info->minValue)
            return info;
    return nullptr;
}

// More reports than one block hands over, at the two ends of the range (every third at
// the maximum) so that their order shows.
constexpr std::int32_t kReports = AM_HostIntake::kReportsPerBlock + 44;
bool reportIsMax(std::int32_t k)
{
    // True for 0, 3, 6 and so on. The uneven pattern of one maximum and two minimums makes a lost
    // or swapped report visible.
    return k % 3 == 0;
}

Heard clapReports()
{
    ClapRig rig;
    rig.start(48000.0, kFrames);
    AM_AudioMan& engine = rig.engine();
    const AM_ParamInfo* info = continuousParameter(engine);
    // An empty result differs from the three expected blocks, so an engine without such a
    // parameter fails the test instead of passing unnoticed.
    if (!info) return {};
    // Every report is made before the first block is processed, so more are waiting than one block
    // may hand over.
    for (std::int32_t k = 0; k < kReports; ++k)
        rig.plugin().parameterChanged(info->ParamID, reportIsMax(k) ? info->maxValue : info->minValue);
    Heard heard;
    for (std::int32_t b = 0; b < 3; ++b)
    {
        // The output events pile up over the blocks, so the size before the call marks where this
        // block's events begin.
        const std::size_t before = rig.instance->outputEvents.size();
        rig.instance->process(kFrames);
        // Adds an entry even for a block in which nothing is heard; the third block is expected to
        // be such an empty one.
        heard.emplace_back();
        // Parameter values for other ids and events of other types are passed over. The engine is
        // told the ParamID, but the host hears the parameter under its hostIndex.
        for (std::size_t k = before; k < rig.instance->outputEvents.size(); ++k)
            if (const auto& o = rig.instance->outputEvents[k]; o.header.type == CLAP_EVENT_PARAM_VALUE)
                if (const auto& e = o.as<clap_event_param_value_t>();
                    e.param_id == static_cast<clap_id>(info->hostIndex))
                    heard.back().push_back(e.value == info->maxValue);
    }
    return heard;
}

Heard vst3Reports()
{
    using namespace vst3test;
    Plugin plugin;
    AM_AudioMan& engine = *plugin.processor->getEngine();
    const AM_ParamInfo* info = continuousParameter(engine);
    if (!info) return {};
    for (std::int32_t k = 0; k < kReports; ++k)
        plugin.processor->parameterChanged(info->ParamID, reportIsMax(k) ? info->maxValue : info->minValue);
    Heard heard;
    for (std::int32_t b = 0; b < 3; ++b)
    {
        // Fresh for each block, so everything found in it was reported in that block.
        ParameterChanges out;
        AudioBlock block(kFrames);
        block.data.outputParameterChanges = &out;
        plugin.processor->process(block.data);
        heard.emplace_back();
        // Each queue counts as one report, read from its last point. VST3 values are normalised to
        // 0..1, so the maximum arrives as exactly 1.0 whatever the parameter's own range.
        for (const auto& q : out.queues)
            if (q->id == static_cast<Vst::ParamID>(info->hostIndex) && !q->points.empty())
                heard.back().push_back(q->points.back().second == 1.0);
    }
    return heard;
}
} // namespace

TEST(HostFormats, EngineReportsReachTheHostInTheSameBlocksAndOrder)
{
    Heard expected(3);
    // The first kReportsPerBlock reports belong to block 0 and the remaining 44 to block 1, while
    // block 2 stays empty. The index runs on across the boundary, so the pattern also shows that
    // the second block resumes where the first stopped.
    for (std::int32_t k = 0; k < kReports; ++k)
        expected[k < AM_HostIntake::kReportsPerBlock ? 0 : 1].push_back(reportIsMax(k));
    EXPECT_EQ(clapReports(), expected) << "CLAP";
    EXPECT_EQ(vst3Reports(), expected) << "VST3";
}
