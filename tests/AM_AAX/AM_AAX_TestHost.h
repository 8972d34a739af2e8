/*
 * Plays the host side of an AAX plug-in, so that a test can drive one instance and inspect what
 * crosses the boundary both ways. An instance initialises the effect against a controller that
 * records its reports and requests, and the engine behind the effect notes incoming events before
 * passing them on to the product engine. A host block then fetches the engine pointer from the
 * effect, points an algorithm context at its own buffers and nodes, and runs the process procedure
 * for a stem format. That context refers to memory inside the block and to the instance's engine,
 * so the instance must outlive the block and the block must not be copied or moved.
 */
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AM_AAX/AM_AAX_Parameters.h"
#include "AM_AAX/AM_AAX_Process.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"
#include "sdk/aax/AAX_CEffectGUI.h"
#include "sdk/aax/AAX_CParameter.h"
#include "sdk/aax/AAX_IController.h"
#include "sdk/aax/AAX_Process.h"
#include "tests/support/LogCapture.h"

// The host side of one AAX instance: its controller (rate, latency, packets) and its
// automation, which records the values the effect asks the host to set. Given the effect to
// answer, it owns those values as a host does: it hands each back through
// UpdateParameterNormalizedValue at once, later (answerLater) or never, rewritten if asked.
class TestController : public AAX_IController, public AAX_IAutomationDelegate
{
public:
    AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override
    {
        *rate = sampleRate;
        return AAX_SUCCESS;
    }
    AAX_Result SetSignalLatency(std::int32_t samples) override
    {
        latencyReports.push_back(samples);
        return AAX_SUCCESS;
    }
    // Answers with the latest report, or 0 as long as the effect has reported none.
    AAX_Result GetSignalLatency(std::int32_t* samples) const override
    {
        *samples = latencyReports.empty() ? 0 : latencyReports.back();
        return AAX_SUCCESS;
    }
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* payload, std::uint32_t size) override
    {
        // A refusal comes before the copy, so a refused packet leaves no trace in packets.
        if (refusePackets) return AAX_ERROR_NULL_OBJECT;
        Packet p{field, {}};
        // The payload is copied byte for byte, so a test can still inspect it once the caller's
        // buffer has gone.
        p.bytes.assign(static_cast<const std::uint8_t*>(payload),
                       static_cast<const std::uint8_t*>(payload) + size);
        packets.push_back(std::move(p));
        return AAX_SUCCESS;
    }
    AAX_IAutomationDelegate* GetAutomationDelegate() override { return this; }
    AAX_Result PostSetValueRequest(AAX_CParamID identifier, double value) override
    {
        // Recorded ahead of any rewriting, so requests holds what the effect asked for and not
        // what the host made of it.
        requests.push_back({identifier, value});
        // Success without an answer: the effect learns that the request was taken, but no value
        // comes back.
        if (!answering || answer == Answer::Never) return AAX_SUCCESS;
        // Applies to immediate and deferred answers alike. With a rewrite that rounds to halves, a
        // request for 0.4 comes back as 0.5 while requests still shows 0.4.
        if (rewrite) value = rewrite(value);
        // An immediate answer re-enters the effect before its own PostSetValueRequest call has
        // returned; a deferred one waits for answerLater().
        if (answer == Answer::Later)
            later.push_back({identifier, value});
        else
            answering->UpdateParameterNormalizedValue(identifier, value, AAX_eUpdateSource_Parameter);
        return AAX_SUCCESS;
    }
    void answerLater()
    {
        // The list is emptied before the first update goes out. An update that makes the effect
        // post another request then appends to later without disturbing this loop, and that
        // request waits for the next call. The answering pointer must still be set here.
        const std::vector<Request> waiting = std::exchange(later, {});
        for (const Request& r : waiting)
            answering->UpdateParameterNormalizedValue(r.identifier.c_str(), r.value,
                                                      AAX_eUpdateSource_Parameter);
    }
    AAX_Result PostTouchRequest(AAX_CParamID identifier) override
    {
        gestures.push_back(std::string("touch ") + identifier);
        return AAX_SUCCESS;
    }
    AAX_Result PostReleaseRequest(AAX_CParamID identifier) override
    {
        gestures.push_back(std::string("release ") + identifier);
        return AAX_SUCCESS;
    }

    struct Packet
    {
        AAX_CFieldIndex field;
        std::vector<std::uint8_t> bytes;
    };
    struct Request
    {
        // Owns its text, so a deferred answer can hand the identifier back after the caller's
        // string has gone.
        std::string identifier;
        double value;
    };
    AAX_CSampleRate sampleRate = 48000.0f;
    std::vector<std::int32_t> latencyReports;
    std::vector<Packet> packets;
    std::vector<Request> requests;
    std::vector<std::string> gestures; // "touch ID" / "release ID", in order
    bool refusePackets = false;
    enum class Answer
    {
        Now,
        Later,
        Never
    };
    AAX_CEffectParameters* answering = nullptr; // none: requests are only recorded
    Answer answer = Answer::Now;
    // Left empty, it passes values through unchanged.
    std::function<double(double)> rewrite;
    std::vector<Request> later;
};

// The product engine with the events it receives recorded.
class RecordingEngine : public SarvoPro_AudioMan
{
public:
    RecordingEngine(std::uint32_t id) : SarvoPro_AudioMan(id) {}
    // Engaging reloads the state, which re-sends the sustain pedals; the tests look at
    // what the host sends afterwards.
    void engage() override
    {
        // The base call has to come first: the events it sends are counted by queueMidiEvent
        // below, and a count cleared beforehand would keep them.
        SarvoPro_AudioMan::engage();
        eventCount = 0;
    }
    void queueMidiEvent(std::int32_t type, std::int32_t id, float field1, float field2,
                        std::uint32_t timestamp) override
    {
        // The fixed array lets events be recorded during a render without allocating. After 64
        // events the count stays at 64 and later ones still reach the engine, unrecorded.
        if (eventCount < 64) events[eventCount++] = {type, id, field1, field2, timestamp};
        SarvoPro_AudioMan::queueMidiEvent(type, id, field1, field2, timestamp);
    }
    void setRenderMode(std::int32_t mode) override
    {
        ++renderModeCalls;
        SarvoPro_AudioMan::setRenderMode(mode);
    }
    void setStateInfo(const char* text, std::int32_t length, std::int32_t mode) override
    {
        // Noted before the call and whatever its outcome, unlike loadHostState, which waits for
        // the result.
        stateModes.push_back(mode);
        SarvoPro_AudioMan::setStateInfo(text, length, mode);
    }
    // A host state counts as a load only when it was read.
    bool loadHostState(const char* text, std::int32_t length, std::int32_t mode) override
    {
        const bool loaded = SarvoPro_AudioMan::loadHostState(text, length, mode);
        if (loaded) stateModes.push_back(mode);
        return loaded;
    }
    void setParameterValueNormalized(std::int32_t index, float x, bool published) override
    {
        // The value is set before the echo, so a host that reads the parameter from inside the
        // callback finds the new one. An index without parameter info gives no echo.
        SarvoPro_AudioMan::setParameterValueNormalized(index, x, published);
        // An engine that reports the change at once, as a change of its own would be.
        if (echoChanges && published)
            if (const AM_ParamInfo* info = getParamInfo(index, true))
                callHost(kHost_ParameterChanged, info->ParamID);
    }
    struct Event
    {
        std::int32_t type, id;
        float field1, field2;
        std::uint32_t timestamp;
    };
    Event events[64] = {};
    std::int32_t eventCount = 0;
    std::int32_t renderModeCalls = 0;
    std::vector<std::int32_t> stateModes;
    bool echoChanges = false;
};

class TestParameters : public AM_AAX_Parameters
{
public:
    TestParameters() : AM_AAX_Parameters(AM_PluginDefinitions::table()[0]) {}
    // The cast holds because createEngine below makes a RecordingEngine; a subclass that creates
    // another type must not use this.
    RecordingEngine* recording() const { return static_cast<RecordingEngine*>(getEngine()); }

protected:
    SarvoPro_AudioMan* createEngine(std::uint32_t id) override { return new RecordingEngine(id); }
};

// Collects the debug log of a test (nothing goes to a real Desktop); count() takes whole lines.
class LogCapture : public TestLogCapture
{
public:
    static std::int32_t count(const std::string& text) { return countEqual(text); }
};

// One initialised instance with its host controller.
template <class Effect = TestParameters>
struct InstanceOf
{
    InstanceOf()
    {
        // Clears records left by an earlier test before the effect can add its own. The check
        // below is an EXPECT because ASSERT macros return from the function, which a constructor
        // does not allow.
        AM_InstanceRecs::resetForTesting();
        EXPECT_EQ(effect.Initialize(&controller), AAX_SUCCESS);
    }
    ~InstanceOf()
    {
        // The effect shuts down while its controller and the preferences still exist; only then
        // are the shared records cleared for the next test.
        effect.Uninitialize();
        AM_InstanceRecs::destroyPreferences();
        AM_InstanceRecs::resetForTesting();
    }
    AM_AudioMan& engine() { return *effect.getEngine(); }

    // Declared before the effect and so destroyed after it, since the effect was initialised with
    // its address.
    TestController controller;
    Effect effect;
};
using Instance = InstanceOf<>;

class FakeMidiNode : public AAX_IMIDINode
{
public:
    FakeMidiNode() { posted.reserve(256); } // posting happens on the audio thread
    AAX_CMidiStream* GetNodeBuffer() override { return &stream; }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override
    {
        // Stores a copy of the packet. The first 256 fit the reserved space, so tests that count
        // allocations see none from here.
        posted.push_back(*packet);
        return AAX_SUCCESS;
    }
    AAX_ITransport* GetTransport() override { return transport; }

    AAX_CMidiStream stream{0, nullptr};
    std::vector<AAX_CMidiPacket> posted;
    AAX_ITransport* transport = nullptr;
};

// Reads its fields afresh at each call, so a test can change tempo, metre or position between two
// runs. With the default 960 ticks per quarter, ticks = 9600 places the song at quarter 10.
class FakeTransport : public AAX_ITransport
{
public:
    AAX_Result IsTransportPlaying(bool* p) const override
    {
        *p = playing;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentTempo(double* t) const override
    {
        *t = tempo;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentTickPosition(std::int64_t* t) const override
    {
        *t = ticks;
        return AAX_SUCCESS;
    }
    AAX_Result GetTicksPerQuarter(std::uint32_t* t) const override
    {
        *t = ticksPerQuarter;
        return AAX_SUCCESS;
    }
    // Stays at 0, so a test places the song through ticks alone.
    AAX_Result GetCurrentNativeSampleLocation(std::int64_t* s) const override
    {
        *s = 0;
        return AAX_SUCCESS;
    }
    // The sample location asked about is ignored and the bar is fixed at 1. Beats count from 1: in
    // 3/4, beat 3 with display tick 480 of 960 lies 2 + 0.5 quarters into the bar, so at quarter
    // 10 the bar began at 7.5.
    AAX_Result GetBarBeatPosition(std::int32_t* bars, std::int32_t* beats, std::int64_t* displayTicks,
                                  std::int64_t) const override
    {
        *bars = 1;
        *beats = beat;
        *displayTicks = displayTick;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentMeter(std::int32_t* n, std::int32_t* d) const override
    {
        *n = numerator;
        *d = denominator;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentLoopPosition(bool* looping, std::int64_t* start, std::int64_t* end) const override
    {
        *looping = false;
        *start = 0;
        *end = 0;
        return AAX_SUCCESS;
    }
    bool playing = true;
    double tempo = 120.0;
    std::int64_t ticks = 0;
    std::uint32_t ticksPerQuarter = 960;
    std::int32_t beat = 1;
    std::int64_t displayTick = 0;
    std::int32_t numerator = 4, denominator = 4;
};

// The host side of one algorithm call: buffers, nodes and the context that points at them.
template <std::int32_t Frames>
struct AM_AAX_HostBlock
{
    // Takes at most 8 channels, the number of rows in in_ and out_. Pointers beyond the given
    // count stay null, as does the ninth input pointer.
    explicit AM_AAX_HostBlock(Instance& in, std::int32_t channels) : channels(channels)
    {
        for (std::int32_t c = 0; c < channels; ++c)
        {
            inputPointers[static_cast<std::size_t>(c)] = in_[static_cast<std::size_t>(c)].data();
            outputPointers[static_cast<std::size_t>(c)] = out_[static_cast<std::size_t>(c)].data();
        }
        // The effect writes its engine pointer into this field as raw bytes, and memcpy reads it
        // back without breaking aliasing rules. Eight bytes hold a pointer on a 64-bit platform.
        std::uint8_t data[8] = {};
        EXPECT_EQ(in.effect.ResetFieldData(4, data, sizeof data), AAX_SUCCESS);
        std::memcpy(&engine, data, sizeof engine);
        midiIn.stream = {0, packets.data()};
        transportNode.transport = &transport;
        context.bypass = &bypassWord;
        context.midiIn = &midiIn;
        context.midiOut = &midiOut;
        context.transportNode = &transportNode;
        // The context gets the address of the member that holds the engine pointer, not the engine
        // pointer itself.
        context.privateData = &engine;
        context.inputs = inputPointers.data();
        context.outputs = outputPointers.data();
        context.bufferLength = &length;
        context.meters = meterPointers.data();
        context.sideChain = &sideChain;
    }
    void addNote(std::uint32_t time, std::uint8_t status, std::uint8_t key, std::uint8_t velocity)
    {
        // Takes any three-byte message, controllers included, up to the 16 packets there is room
        // for. The count survives run(), so the same packets are sent again unless mBufferSize is
        // set back to 0.
        packets[midiIn.stream.mBufferSize++] = {time, 3, {status, key, velocity, 0}, 0};
    }
    void run(std::uint32_t stemFormat)
    {
        // The procedure takes a begin and an end pointer over a list of contexts; this list has
        // one entry, and contexts + 1 is its end.
        void* contexts[1] = {&context};
        AM_AAX_Process::procedureFor(stemFormat)(contexts, contexts + 1);
    }
    float* hostIn(std::int32_t c) { return in_[static_cast<std::size_t>(c)].data(); }
    float* hostOut(std::int32_t c) { return out_[static_cast<std::size_t>(c)].data(); }

    std::int32_t channels;
    // Both start silent. Outputs keep what the last run wrote, or what a test put there, until the
    // next run.
    std::array<std::array<float, Frames>, 8> in_{}, out_{};
    std::array<float*, 9> inputPointers{};
    std::array<float*, 8> outputPointers{};
    std::array<float*, 24> meterPointers{};
    std::array<AAX_CMidiPacket, 16> packets{};
    AM_AudioMan* engine = nullptr;
    std::int32_t bypassWord = 0;
    std::int32_t length = Frames;
    std::int32_t sideChain = 0;
    FakeMidiNode midiIn, midiOut, transportNode;
    FakeTransport transport;
    AM_AAX_AlgorithmContext context{};
};

// The host's window that holds the editor: an X window id, the sizes the editor asked
// for, the modifier bits the host reports and the parameter mouse-downs it was handed.
class TestViewContainer : public AAX_IViewContainer
{
public:
    explicit TestViewContainer(std::uint32_t window) : window(window) {}
    std::uint32_t GetNativeWindow() const override { return window; }
    AAX_Result SetViewSize(const AAX_Point& size) override
    {
        sizes.push_back(size);
        return AAX_SUCCESS;
    }
    // The bits are written even when modifierResult is an error, so a test can check that a caller
    // heeds the result.
    AAX_Result GetModifiers(std::uint32_t* bits) const override
    {
        *bits = modifiers;
        return modifierResult;
    }
    AAX_Result HandleParameterMouseDown(AAX_CParamID identifier, std::uint32_t bits) override
    {
        mouseDowns.emplace_back(identifier, bits);
        return AAX_SUCCESS;
    }

    std::uint32_t window;
    std::vector<AAX_Point> sizes;
    std::uint32_t modifiers = 0;
    AAX_Result modifierResult = AAX_SUCCESS;
    std::vector<std::pair<std::string, std::uint32_t>> mouseDowns;
};
