#include "AM_AAX/AM_AAX_Process.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_HeldBlock.h"
#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "ObjectLibrary/AM_RealtimeLog.h"

namespace
{
constexpr std::int8_t kSilence = -2;
constexpr std::int32_t kSlots = AM_ProcessRecord::kMaxChannels;

// Engine slot <- host channel index.
struct ChannelMap
{
    std::uint32_t stemFormat;
    std::int32_t channels;
    std::int8_t inputs[kSlots];
    std::int8_t outputs[kSlots];
};

// clang-format off
constexpr ChannelMap kMaps[] = {
    {AAX_eStemFormat_Mono, 1, {0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                              {0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {AAX_eStemFormat_Stereo, 2, {0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                {0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {AAX_eStemFormat_LCR, 3, {0, 2, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                             {0, 2, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {AAX_eStemFormat_Quad, 4, {0, 1, kSilence, kSilence, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                              {0, 1, -1, -1, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {AAX_eStemFormat_5_0, 5, {0, 2, 1, 3, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                             {0, 2, 1, 3, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {AAX_eStemFormat_5_1, 6, {0, 2, 1, 5, 3, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                             {0, 2, 1, 5, 3, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {AAX_eStemFormat_7_0_DTS, 7, {0, 2, 1, 3, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                 {0, 2, 1, 3, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {AAX_eStemFormat_7_1_DTS, 8, {0, 2, 1, 7, 3, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1},
                                 {0, 2, 1, 7, 3, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1}},
};
// clang-format on

// The zeros of every quad instance: instances on several host threads read them at once,
// nobody writes them. A growth publishes a longer run and keeps the shorter ones alive, as
// a block on another thread may still be reading one.
struct Silence
{
    std::atomic<const float*> samples{nullptr};
    std::atomic<std::int32_t> length{0};
    std::atomic<std::int32_t> wanted{0};
    std::mutex growing; // main thread against main thread only
    std::vector<std::unique_ptr<float[]>> runs;
};

Silence& silence()
{
    static Silence s;
    return s;
}

// Audio thread: zeros of at least `frames` samples, or null after asking for them.
const float* silenceFor(std::int32_t frames)
{
    Silence& s = silence();
    // The length is published after its samples: a length read here covers what is read next.
    if (frames <= s.length.load(std::memory_order_acquire)) return s.samples.load(std::memory_order_acquire);
    std::int32_t asked = s.wanted.load(std::memory_order_relaxed);
    while (asked < frames && !s.wanted.compare_exchange_weak(asked, frames, std::memory_order_relaxed))
    {
    }
    return nullptr;
}

// The host's transport as the engine's intake takes it; without a transport node the
// block plays stopped at 120 in 4/4 from the start.
AM_HostTransport readTransport(const AAX_ITransport* t)
{
    AM_HostTransport out;
    out.flags = AM_HostTransport::kHasPlayState | AM_HostTransport::kHasTempo |
                AM_HostTransport::kHasSignature | AM_HostTransport::kHasPosition;
    out.tempo = 120.0;
    if (!t) return out;
    t->IsTransportPlaying(&out.playing);
    t->GetCurrentTempo(&out.tempo);
    std::int64_t ticks = 0;
    std::uint32_t perQuarter = 192;
    t->GetCurrentTickPosition(&ticks);
    t->GetTicksPerQuarter(&perQuarter);
    if (perQuarter == 0) perQuarter = 192;
    const double q = static_cast<double>(perQuarter);
    out.quarters = static_cast<double>(ticks) / q;
    std::int64_t sample = 0;
    t->GetCurrentNativeSampleLocation(&sample);
    std::int32_t bars = 0, beat = 1;
    std::int64_t displayTicks = 0;
    t->GetBarBeatPosition(&bars, &beat, &displayTicks, sample);
    beat -= 1; // the host counts beats from 1
    t->GetCurrentMeter(&out.numerator, &out.denominator);
    // A meter without a denominator is counted in whole notes, as the host's own count
    // of beats would be: 5/0 makes bars of 20 quarters.
    if (out.denominator == 0) out.denominator = 1;
    const std::int32_t denominator = out.denominator > 0 ? out.denominator : 4;
    const float intoBar = static_cast<float>(static_cast<double>(displayTicks) / q) +
                          static_cast<float>(beat) * 4.0f / static_cast<float>(denominator);
    out.barStart = out.quarters - static_cast<double>(intoBar);
    return out;
}

// A load on the main thread holds the engine: the block's outputs continue the load's
// fade (engine channel order, each host channel once) and touch nothing of the engine.
void renderHeldOutputs(const ChannelMap& map, const AM_AAX_AlgorithmContext& c, AM_AudioMan& engine,
                       std::int32_t frames)
{
    if (!c.outputs) return;
    float* outputs[kSlots] = {};
    for (std::int32_t s = 0; s < kSlots; ++s)
    {
        const std::int8_t h = map.outputs[s];
        if (h < 0) continue;
        bool taken = false;
        for (std::int32_t before = 0; before < s; ++before)
            taken = taken || map.outputs[before] == h;
        if (!taken) outputs[s] = c.outputs[h];
    }
    AM_HeldBlock::render(engine, outputs, kSlots, frames);
}

void processContext(const ChannelMap& map, const AM_AAX_AlgorithmContext& c)
{
    AM_AudioMan* engine = c.privateData ? *c.privateData : nullptr;
    if (!engine) return; // the host has not filled the private data yet
    AM_ProcessRecord* r = engine->getProcessRecord();
    if (!r) return;
    const std::int32_t n = c.bufferLength ? std::max(0, *c.bufferLength) : 0;
    const AAX_ITransport* transport = c.transportNode ? c.transportNode->GetTransport() : nullptr;
    AM_HostIntake& intake = engine->getHostIntake();
    // A load on the main thread holds the engine: the block's transport and MIDI wait in
    // the intake for the next block (a program change among them included, so it never
    // asks for the engine on this thread while another holds it).
    const AM_HostIntake::BlockScope block(intake);
    // The transport first, as in every format: a reset it asks for must not wipe the
    // block's controllers.
    intake.beginBlock(readTransport(transport), n);

    if (AAX_CMidiStream* in = c.midiIn ? c.midiIn->GetNodeBuffer() : nullptr)
        for (std::uint32_t i = 0; in->mBuffer && i < in->mBufferSize; ++i)
        {
            AAX_CMidiPacket* packet = &in->mBuffer[i];
            if (c.midiOut) c.midiOut->PostMIDIPacket(packet);
            if (packet->mLength > 0)
                intake.midi(packet->mData, static_cast<std::int32_t>(packet->mTimestamp));
        }
    if (!block.entered)
    {
        renderHeldOutputs(map, c, *engine, n);
        return;
    }

    for (std::int32_t s = 0; s < kSlots; ++s)
    {
        r->inputs[s] = nullptr;
        r->outputs[s] = nullptr;
        r->sideChainInputs[s] = nullptr;
    }
    r->quadLayout = 0;
    // Quad is rendered as 5.1 without its centre and LFE, in quad order.
    const bool quad = map.stemFormat == AAX_eStemFormat_Quad;
    const auto setQuadSwitches = [&]
    {
        if (!quad) return;
        r->noCentreRequest = 1;
        r->noLfeRequest = 1;
        r->quadLayout = 1;
    };
    const float* zeros = quad ? silenceFor(n) : nullptr;
    for (std::int32_t s = 0; s < kSlots; ++s)
    {
        const std::int8_t h = map.inputs[s];
        if (h == kSilence)
            r->inputs[s] = const_cast<float*>(zeros);
        else if (h >= 0 && c.inputs)
            r->inputs[s] = c.inputs[h];
    }
    setQuadSwitches();
    for (std::int32_t s = 0; s < kSlots; ++s)
        if (map.outputs[s] >= 0 && c.outputs) r->outputs[s] = c.outputs[map.outputs[s]];
    setQuadSwitches();
    if (engine->getProcessDescription()->numInputBuses > 1 && c.sideChain && c.inputs)
    {
        const std::int32_t index = *c.sideChain;
        if (index > 0 && index <= kSlots && c.inputs[index])
            r->sideChainInputs[0] = r->sideChainInputs[1] = c.inputs[index];
    }

    if (c.bypass && *c.bypass != 0)
    {
        engine->delayInputsToOutputs();
        return;
    }
    engine->feedInputDelays();
    // The product has no gain-reduction stage: its meters stay where the host put them.
    engine->render();
}

template <std::size_t Format>
void processNative(void* const begin[], const void* end)
{
    const AM_RealtimeLog::Scope realtime;
    for (void* const* p = begin; p && static_cast<const void*>(p) < end; ++p)
        if (*p) processContext(kMaps[Format], *static_cast<const AM_AAX_AlgorithmContext*>(*p));
}

constexpr AAX_CProcessProc kProcedures[] = {processNative<0>, processNative<1>, processNative<2>,
                                            processNative<3>, processNative<4>, processNative<5>,
                                            processNative<6>, processNative<7>};
static_assert(std::size(kProcedures) == std::size(kMaps));
} // namespace

namespace AM_AAX_Process
{
void growSilence(std::int32_t frames)
{
    Silence& s = silence();
    const std::lock_guard<std::mutex> lock(s.growing);
    const std::int32_t target = std::max(frames, s.wanted.load(std::memory_order_relaxed));
    if (target <= s.length.load(std::memory_order_relaxed)) return;
    s.runs.push_back(std::make_unique<float[]>(static_cast<std::size_t>(target))); // value-initialised: zeros
    s.samples.store(s.runs.back().get(), std::memory_order_release);
    s.length.store(target, std::memory_order_release);
}

std::int32_t silenceLength()
{
    return silence().length.load(std::memory_order_acquire);
}

std::int32_t silenceWanted()
{
    return silence().wanted.load(std::memory_order_relaxed);
}

AAX_CProcessProc procedureFor(std::uint32_t stemFormat)
{
    for (std::size_t i = 0; i < std::size(kMaps); ++i)
        if (kMaps[i].stemFormat == stemFormat) return kProcedures[i];
    return nullptr;
}
} // namespace AM_AAX_Process
