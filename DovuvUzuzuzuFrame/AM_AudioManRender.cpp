// The render loop and the event intake of the engine.
//
// One host block, on the host's audio thread:
//   events   swap the pools (spin lock), stable sort by time stamp, remove duplicates
//   slices   at most 64 samples, always whole 16-sample sub-blocks; per slice: musical
//            time, input into the scratch channels, the slice's events down the chain,
//            the main circuit's kernel, cleaning (denormals, infinities, NaN -> 0),
//            output with the gain ramp
//   latency  with base latency on, input, side chain and output each pass a 16-sample
//            FIFO, so whatever the host's block length the slices never have to meet
//            its boundaries and the output is the input 16 samples later; with it off,
//            blocks that are a multiple of 16 are rendered straight through
//   end      carry the events due after the rendered part, meters, the preset fade
//
// Nothing here allocates, locks (apart from the event pools' spin lock), writes files
// or throws. Diagnostics go to the render log, which the engine timer empties. The
// floating-point control word is switched to flush-to-zero and denormals-are-zero for
// the block and restored on every way out.
//
// State loads run on the main thread while blocks render. The adapters enter each host
// block through the intake (enterHostBlock), and a load holds the engine (RenderHold) only
// once no block is inside, so the whole block, its event intake included, is apart from the
// load. A slice also touches the module tree (events and kernel) only inside the tree
// window (enterTreeWindow), which the hold closes as well, for renders called without the
// intake; events of slices that found it closed wait for the next block instead of being
// lost.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_EngineTimer.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_MultiChannelMIDI_NoteCount.h"
#include "DovuvUzuzuzuFrame/AM_MusicalTime.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_SampleDelay.h"
#include "simd/Simd.h"

namespace
{
constexpr std::int32_t kSubBlock = AM_AudioObject::kSubBlock;
constexpr std::int32_t kMaxSlice = 64;
constexpr std::int32_t kFifo = 16;
constexpr std::int32_t kLanes = 16;

class RenderingFlag
{
public:
    explicit RenderingFlag(std::atomic<bool>& f) : flag(f) { flag.store(true, std::memory_order_relaxed); }
    ~RenderingFlag() { flag.store(false, std::memory_order_relaxed); }
    RenderingFlag(const RenderingFlag&) = delete;
    RenderingFlag& operator=(const RenderingFlag&) = delete;

private:
    std::atomic<bool>& flag;
};

// Zero, denormal (exponent bits all 0), infinity or NaN (all 1) become +0.0.
inline float cleaned(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint32_t exponent = bits & 0x7F800000u;
    return exponent == 0 || exponent == 0x7F800000u ? 0.0f : x;
}

inline float fastSqrt(float x)
{
    return x * Simd::reciprocalSqrtEstimate(x);
}

inline bool isNoteOff(const AM_MidiEvent& e)
{
    return e.type == AMET_NoteOff || (e.type == AMET_Note && e.field2 == 0.0f);
}

// Events that release what the voices hold; a bypassed block still passes them on.
inline bool isReleasing(const AM_MidiEvent& e)
{
    return AM_EventPool::isReleasing(e);
}

// Events of one note for the duplicate filter: the same channel and pitch, and the same
// host note id (none on both counts as the same). Notes the host told apart by their ids
// are two notes, however close.
bool sameNote(const AM_MidiEvent& a, const AM_MidiEvent& b)
{
    return b.type == AMET_Note && b.id == a.id && b.field1 == a.field1 && b.noteId == a.noteId;
}

// Marks repeated note-ons and note-offs of one key as removed: a note-on followed within
// 128 samples by at least one more note-on and at least two note-offs of the same
// channel and pitch is a stutter of the host's event conversion.
void removeDuplicateNotes(AM_MidiEvent* begin, AM_MidiEvent* end)
{
    std::int32_t totalOns = 0;
    std::int32_t totalOffs = 0;
    for (AM_MidiEvent* e = begin; e < end; ++e)
    {
        if (e->type != AMET_Note) continue;
        if (!(e->field2 > 0.0f))
        {
            ++totalOffs;
            continue;
        }
        ++totalOns;
        std::int32_t ons = 0;
        std::int32_t offs = 0;
        for (AM_MidiEvent* f = e + 1; f < end; ++f)
        {
            if (sameNote(*e, *f))
            {
                if (f->field2 > 0.0f)
                    ++ons;
                else
                    ++offs;
            }
            if (f->timestamp - e->timestamp > 128u) break;
        }
        if (ons < 1 || offs < 2) continue;
        const std::int32_t n = std::min(ons, offs);
        AM_RealtimeLog::post("Removing %d duplicate NoteOn/Offs", n);
        std::int32_t removeOns = n;
        std::int32_t removeOffs = n;
        for (AM_MidiEvent* f = e + 1; f < end && (removeOns > 0 || removeOffs > 0); ++f)
        {
            if (!sameNote(*e, *f)) continue;
            if (f->field2 > 0.0f && removeOns > 0)
            {
                f->type = AMET_Removed;
                --removeOns;
            }
            else if (f->field2 == 0.0f && removeOffs > 0)
            {
                f->type = AMET_Removed;
                --removeOffs;
            }
        }
        totalOns -= n - removeOns;
        totalOffs -= n - removeOffs;
    }
    if (totalOns > 16) AM_RealtimeLog::post("totalNoteOns %d - totalNoteOffs %d", totalOns, totalOffs);
}
} // namespace

// Where the samples of one block come from and go to. Render lanes are scratch
// channels; output lanes are host outputs.
struct AM_AudioMan::LanePlan
{
    std::int32_t numIn = 0;           // render channels fed from the host (0..16)
    const float* in[kLanes] = {};     // host input of render channel c, null: silence
    const float* sideChain[2] = {};   // into scratch channels 2 and 3 when sideChain[0] is set
    std::int32_t zeroFrom = 0;        // scratch channels from here on start each slice at 0
    std::int32_t numOut = 0;          // output lanes
    float* out[kLanes] = {};          // host output of lane k (null: not written)
    std::int32_t source[kLanes] = {}; // render channel of lane k; -1 none, -2 sum of 0 and 1
    const float* passIn[kLanes] = {}; // host input carried to lane k instead of a rendered channel
};

// --- main circuit ------------------------------------------------------------------------

AM_ProcessKernel AM_AudioMan::getMainKernel()
{
    return mainCircuit ? mainCircuit->getProcessFunction(processRecord) : nullptr;
}

float AM_AudioMan::getMainOutputLevel()
{
    return mainCircuit ? mainCircuit->getOutputLevel() : 100.0f;
}

void AM_AudioMan::collectMainActiveModules(CircuitModule& context)
{
    if (mainCircuit) mainCircuit->collectActiveModules(&context, processRecord);
}

bool AM_AudioMan::enterTreeWindow()
{
    renderInTree.store(true, std::memory_order_seq_cst);
    if (!stateLoading.load(std::memory_order_seq_cst) && directSets.load(std::memory_order_seq_cst) == 0)
        return true;
    renderInTree.store(false, std::memory_order_seq_cst);
    return false;
}

void AM_AudioMan::beginSliceTime(std::int32_t length)
{
    AM_MusicalTime::advanceMusicalTime(*processRecord, length);
}

void AM_AudioMan::endSliceTime()
{
    AM_MusicalTime::commitSlice(*processRecord);
}

// --- render ------------------------------------------------------------------------------

void AM_AudioMan::render()
{
    if (!processRecord) return;
    AM_ProcessRecord* pr = processRecord;
    ioRouting.monoOutput = ioRouting.monoInput = false;
    RenderingFlag rendering(isRendering);
    const AM_RealtimeLog::Scope realtime; // the debug log of everything the render calls

    if (fadeResetPending)
    {
        if (renderMode == 1) timerTick(false);
        presetFadeGain.store(1.0f);
        PresetFadeStage.store(presetFade_FadeIn);
        fadeHoldActive = 0;
        std::memset(fadeHoldValues, 0, sizeof fadeHoldValues);
        std::memset(lastOutputSamples, 0, sizeof lastOutputSamples);
    }
    if (resetRequested.load(std::memory_order_relaxed) && resetRequested.exchange(false, std::memory_order_acquire))
        notifyBoss(kMsgToAll, kMsg_ResetControllers, 0, nullptr);
    const bool silentStart = silentStartRequested.load(std::memory_order_relaxed) &&
                             silentStartRequested.exchange(false, std::memory_order_acquire);

    // Cleared before the swap: a load that comes between the two queues its re-sends
    // again rather than counting on ones this block has already taken.
    sustainResendQueued.store(false, std::memory_order_relaxed);
    eventPool.swap();
    // After the swap, so that the notes carried from the last block end with the rest.
    if (silentStart) startSilent();
    eventPool.sort();
    removeDuplicateNotes(eventPool.begin(), eventPool.end());
    heldFrom = -1;

    if (hostBypass)
    {
        // The audio stays as the host gave it, but what releases notes still reaches the
        // voices, so no note hangs once the bypass ends.
        if (enterTreeWindow())
        {
            for (AM_MidiEvent* e = eventPool.begin(); e < eventPool.end(); ++e)
                if (isReleasing(*e)) deliverEvent(*e, 0);
            leaveTreeWindow();
        }
        else
            for (AM_MidiEvent* e = eventPool.begin(); e < eventPool.end(); ++e)
                if (isReleasing(*e))
                {
                    AM_MidiEvent copy = *e;
                    copy.timestamp = 0;
                    eventPool.append(copy);
                }
        return;
    }

    renderNesting = 0;
    if (routesDirty) rebuildParameterRoutes();

    const std::int32_t n = pr->numSamples;
    const bool baseLatencyOn =
        overrides[kOverride_BaseLatency] != 0 || baseLatencyForced.load(std::memory_order_relaxed);
    if (!baseLatencyOn)
    {
        if (n % kSubBlock == 0)
        {
            renderChunked(true);
            applyPresetFade();
            return;
        }
        // The preference and the editor's notice are main-thread work: the timer does it.
        baseLatencyForced.store(true, std::memory_order_relaxed);
        latencyEmergencyLength.store(n, std::memory_order_relaxed);
        latencyEmergencyPending.store(true, std::memory_order_release);
    }
    if (processDescription.numOutputs > 2)
    {
        renderChunked(false);
        applyPresetFade();
        return;
    }
    renderBlock();
}

void AM_AudioMan::renderBlock()
{
    AM_ProcessRecord* pr = processRecord;
    const std::int32_t n = pr->numSamples;
    Simd::FlushDenormals denormals;
    if (stopWatch) stopWatch->measure(0, n, pr->sampleRate);
    meterLevels(0, 2, n);

    float* out0 = pr->outputs[0];
    float* out1 = pr->outputs[1] ? pr->outputs[1] : out0;
    const bool mono = out0 == out1;
    const float* in0 = pr->inputs[0];
    const float* in1 = pr->inputs[1] ? pr->inputs[1] : in0;
    const float* sc0 = pr->sideChainInputs[0];
    const float* sc1 = pr->sideChainInputs[1] ? pr->sideChainInputs[1] : sc0;

    LanePlan plan;
    plan.numIn = 2;
    plan.in[0] = in0;
    plan.in[1] = in0 ? in1 : nullptr;
    plan.sideChain[0] = sc0;
    plan.sideChain[1] = sc0 ? sc1 : nullptr;
    plan.zeroFrom = sc0 ? 4 : (in0 ? 2 : 0);
    plan.numOut = mono ? 1 : 2;
    plan.out[0] = out0;
    plan.out[1] = mono ? nullptr : out1;
    plan.source[0] = mono ? -2 : 0;
    plan.source[1] = 1;

    CircuitModule context{};
    context.state = mainCircuit ? mainCircuit->getStateMemory(0) : nullptr;
    context.parameters = mainCircuit ? mainCircuit->getParameterBlock() : nullptr;
    context.module = mainCircuit;
    context.runChannels = 2;
    context.enabled = 1;
    context.flags = 3;
    context.fadeTime = 0.1854f;
    context.outputMap = channelMapStereo;
    const AM_ProcessKernel kernel = getMainKernel();
    context.kernel = kernel;

    const float target = getMainOutputLevel() * 0.01f * (mono ? 0.5f : 1.0f);
    const float start = outputGainStart(target);
    const std::int32_t rendered = renderFifoSlices(plan, context, kernel, start, target);
    finishBlock(rendered);
    applyPresetFade();
}

void AM_AudioMan::renderChunked(bool direct)
{
    AM_ProcessRecord* pr = processRecord;
    Simd::FlushDenormals denormals;
    const std::int32_t channels = std::clamp(processDescription.numOutputs, 1, kLanes);
    if (stopWatch) stopWatch->measure(0, pr->numSamples, pr->sampleRate);
    meterLevels(0, channels, pr->numSamples);
    routeChannels();

    LanePlan plan;
    plan.numIn = std::min(numScratchChannels, kLanes);
    std::int32_t lastRouted = -1;
    for (std::int32_t c = 0; c < plan.numIn; ++c)
    {
        const std::int32_t host = ioRouting.inputRoute[c];
        plan.in[c] = host >= 0 && host < kLanes ? pr->inputs[host] : nullptr;
        if (plan.in[c]) lastRouted = c;
    }
    plan.sideChain[0] = pr->sideChainInputs[0];
    plan.sideChain[1] =
        plan.sideChain[0] && pr->sideChainInputs[1] ? pr->sideChainInputs[1] : plan.sideChain[0];
    if (!plan.sideChain[0]) plan.sideChain[1] = nullptr;
    plan.zeroFrom = std::max(lastRouted + 1, plan.sideChain[0] ? 4 : 0);
    plan.numOut = channels;
    for (std::int32_t k = 0; k < channels; ++k)
    {
        plan.out[k] = pr->outputs[k];
        plan.source[k] = ioRouting.outputRoute[k];
        if (ioRouting.outputPassThrough[k] && pr->outputs[k])
        {
            plan.passIn[k] = pr->inputs[k];
            plan.source[k] = -1;
        }
    }
    // One output buffer (or outputs 0 and 1 in one): the sum of the main pair at half the
    // level, as the two-channel path plays it, rather than the left channel alone.
    bool mono = ioRouting.monoOutput && pr->outputs[0] && (!pr->outputs[1] || pr->outputs[1] == pr->outputs[0]);
    for (std::int32_t k = 2; k < kLanes && mono; ++k)
        mono = pr->outputs[k] == nullptr;
    if (mono)
    {
        plan.numOut = 1;
        plan.source[0] = -2;
        plan.passIn[0] = nullptr;
    }

    CircuitModule context{};
    context.state = mainCircuit ? mainCircuit->getStateMemory(0) : nullptr;
    context.parameters = mainCircuit ? mainCircuit->getParameterBlock() : nullptr;
    context.module = mainCircuit;
    context.runChannels = static_cast<std::uint8_t>(channels);
    context.enabled = 1;
    context.flags = 3;
    context.fadeTime = 0.1854f;
    context.outputMap = ioRouting.channelMap;
    const AM_ProcessKernel kernel = getMainKernel();
    context.kernel = kernel;

    const float target = getMainOutputLevel() * 0.01f * (mono ? 0.5f : 1.0f);
    const float start = outputGainStart(target);
    std::int32_t rendered = pr->numSamples;
    if (direct)
        renderDirectSlices(plan, context, kernel, start, target);
    else
        rendered = renderFifoSlices(plan, context, kernel, start, target);
    passThroughOutputs(plan, !direct);
    finishBlock(rendered);
}

// One slice of `length` samples whose input is already in the scratch channels: its
// events, the kernel, the cleaning.
void AM_AudioMan::runSlice(std::int32_t sliceStart, std::int32_t length, CircuitModule& context,
                           AM_ProcessKernel kernel)
{
    AM_ProcessRecord* pr = processRecord;
    if (length / kSubBlock == 0) AM_RealtimeLog::post("Do we schedule anything if we don't render?");
    const std::int32_t stage = PresetFadeStage.load(std::memory_order_acquire);
    // Once a slice has found the tree window closed, the rest of the block waits too, so
    // the events keep their order.
    if (heldFrom < 0 && enterTreeWindow())
    {
        sliceThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        replayPendingEvents(static_cast<std::uint32_t>(sliceStart),
                            static_cast<std::uint32_t>(sliceStart + length));
        if (stage != 0 && kernel)
        {
            std::int32_t first = 0;
            std::int32_t count = stage < presetFade_FadeIn ? 1 : length / kSubBlock;
            kernel(&first, &count, &context, pr);
        }
        sliceThread.store(std::thread::id{}, std::memory_order_relaxed);
        leaveTreeWindow();
    }
    else if (heldFrom < 0)
        heldFrom = sliceStart;

    float* scratch = pr->scratch;
    for (std::int32_t j = 0; j < kMaxSlice; ++j)
        scratch[j] = cleaned(scratch[j]);
    const std::int32_t channels = std::min(numScratchChannels, kLanes);
    for (std::int32_t c = 1; c < channels; ++c)
        for (std::int32_t j = 0; j < length; ++j)
            scratch[c * kMaxSlice + j] = cleaned(scratch[c * kMaxSlice + j]);
}

std::int32_t AM_AudioMan::renderFifoSlices(LanePlan& plan, CircuitModule& context, AM_ProcessKernel kernel,
                                           float start, float target)
{
    AM_ProcessRecord* pr = processRecord;
    const std::int32_t n = pr->numSamples;
    const std::int32_t lanes = std::clamp(processDescription.numOutputs, 2, kLanes);
    float* outFifo = baseLatencyBuffers;
    float* sideFifo = baseLatencyBuffers + kFifo * lanes;
    float* inFifo = baseLatencyBuffers + 2 * kFifo * lanes;
    float* scratch = pr->scratch;
    const std::int32_t scratchChannels = std::min(numScratchChannels, kLanes);
    const std::int32_t inLanes = std::min(plan.numIn, lanes);

    if (pendingOutput + pendingInput != kFifo) pendingInput = kFifo - pendingOutput;
    const std::int32_t pIn = pendingInput;
    const std::int32_t pOut = pendingOutput;

    // Samples rendered in earlier blocks go out first, with the gain they were given. The
    // FIFO keeps every channel, also for a mono output, which sums the two lanes: a change
    // between stereo and mono then carries each channel's own waiting samples.
    const std::int32_t fromFifo = std::min(pOut, n);
    for (std::int32_t k = 0; k < plan.numOut; ++k)
    {
        if (!plan.out[k] || plan.passIn[k]) continue;
        if (plan.source[k] == -2)
            for (std::int32_t j = 0; j < fromFifo; ++j)
                plan.out[k][j] = outFifo[j] + outFifo[kFifo + j];
        else
            std::memcpy(plan.out[k], outFifo + k * kFifo, sizeof(float) * static_cast<std::size_t>(fromFifo));
    }

    auto appendInput = [&](const float* host, float* fifo, std::int32_t have, std::int32_t count)
    {
        for (std::int32_t j = 0; j < count; ++j)
            fifo[have + j] = host ? host[j] : 0.0f;
    };

    std::int32_t toRender = n - pOut;
    if (toRender < 1)
    {
        for (std::int32_t k = 0; k < lanes; ++k)
            std::memmove(outFifo + k * kFifo, outFifo + k * kFifo + n,
                         sizeof(float) * static_cast<std::size_t>(pOut - n));
        for (std::int32_t c = 0; c < inLanes; ++c)
            appendInput(plan.in[c], inFifo + c * kFifo, pIn, n);
        for (std::int32_t c = 0; c < 2; ++c)
            appendInput(plan.sideChain[c], sideFifo + c * kFifo, pIn, n);
        AM_SharedCell::store(pendingOutput, pOut - n);
        pendingInput = pIn + n;
        pendingSideChainInput = pendingInput;
        outputGain = start;
        return 0;
    }
    if (toRender >= kSubBlock)
    {
        pr->subBlocksRemaining = toRender / kSubBlock;
        pr->firstSliceOfBlock = 1;
        AM_SharedCell::store(moduleScanCountdown, AM_SharedCell::load(moduleScanCountdown) - toRender);
    }
    if (AM_SharedCell::load(moduleScanCountdown) <= 0 && PresetFadeStage.load(std::memory_order_relaxed) != 0)
    {
        collectMainActiveModules(context);
        AM_SharedCell::store(moduleScanCountdown, static_cast<std::int32_t>(pr->sampleRate) / 16);
    }

    // The slices read one stream: the waiting input samples, then the host's block.
    auto streamSample = [pIn](const float* fifo, const float* host, std::int32_t s)
    { return s < pIn ? fifo[s] : host[s - pIn]; };

    const float increment = n > 0 ? (target - start) / static_cast<float>(n) : 0.0f;
    float gain = start;
    float gains[kMaxSlice];
    std::int32_t written = fromFifo;
    std::int32_t rendered = 0;
    while (toRender >= 1)
    {
        const std::int32_t length =
            toRender >= kMaxSlice ? kMaxSlice : (toRender + kSubBlock - 1) & ~(kSubBlock - 1);
        toRender -= length;
        beginSliceTime(length);

        for (std::int32_t c = 0; c < inLanes && c < scratchChannels; ++c)
        {
            float* dst = scratch + c * kMaxSlice;
            if (!plan.in[c])
            {
                std::memset(dst, 0, sizeof(float) * kMaxSlice);
                continue;
            }
            for (std::int32_t j = 0; j < length; ++j)
                dst[j] = streamSample(inFifo + c * kFifo, plan.in[c], rendered + j);
        }
        if (plan.sideChain[0])
            for (std::int32_t c = 0; c < 2 && 2 + c < scratchChannels; ++c)
            {
                float* dst = scratch + (2 + c) * kMaxSlice;
                for (std::int32_t j = 0; j < length; ++j)
                    dst[j] = streamSample(sideFifo + c * kFifo, plan.sideChain[c], rendered + j);
            }
        for (std::int32_t c = plan.zeroFrom; c < scratchChannels; ++c)
            std::memset(scratch + c * kMaxSlice, 0, sizeof(float) * kMaxSlice);

        runSlice(rendered, length, context, kernel);

        // The ramp stops at its target: the samples that wait in the FIFO for the next
        // block continue it, and must not overshoot.
        for (std::int32_t j = 0; j < length; ++j)
        {
            gains[j] = gain;
            gain += increment;
            if ((increment > 0.0f && gain > target) || (increment < 0.0f && gain < target)) gain = target;
        }
        const std::int32_t fresh = std::min(length, n - written);
        for (std::int32_t k = 0; k < plan.numOut; ++k)
        {
            if (!plan.out[k] || plan.passIn[k]) continue;
            const std::int32_t src = plan.source[k];
            const float* a = src >= 0 && src < scratchChannels ? scratch + src * kMaxSlice : nullptr;
            float* dst = plan.out[k] + written;
            float* fifo = outFifo + k * kFifo;
            if (src == -2)
            {
                for (std::int32_t j = 0; j < length; ++j)
                {
                    const float l = scratch[j] * gains[j];
                    const float r = scratch[kMaxSlice + j] * gains[j];
                    if (j < fresh)
                        dst[j] = l + r;
                    else
                    {
                        outFifo[j - fresh] = l;
                        outFifo[kFifo + j - fresh] = r;
                    }
                }
                continue;
            }
            for (std::int32_t j = 0; j < length; ++j)
            {
                const float v = a ? a[j] * gains[j] : 0.0f;
                if (j < fresh)
                    dst[j] = v;
                else
                    fifo[j - fresh] = v;
            }
        }
        written += fresh;
        rendered += length;
        endSliceTime();
    }

    // What is left of the host's input waits for the next block.
    const std::int32_t consumedHost = rendered - pIn;
    const std::int32_t left = n - consumedHost;
    for (std::int32_t c = 0; c < inLanes; ++c)
        appendInput(plan.in[c] ? plan.in[c] + consumedHost : nullptr, inFifo + c * kFifo, 0, left);
    for (std::int32_t c = 0; c < 2; ++c)
        appendInput(plan.sideChain[c] ? plan.sideChain[c] + consumedHost : nullptr, sideFifo + c * kFifo, 0,
                    left);
    pendingInput = left;
    pendingSideChainInput = left;
    AM_SharedCell::store(pendingOutput, kFifo - left);
    outputGain = gain;
    return rendered;
}

void AM_AudioMan::renderDirectSlices(LanePlan& plan, CircuitModule& context, AM_ProcessKernel kernel,
                                     float start, float target)
{
    AM_ProcessRecord* pr = processRecord;
    const std::int32_t n = pr->numSamples;
    float* scratch = pr->scratch;
    const std::int32_t scratchChannels = std::min(numScratchChannels, kLanes);
    const float increment = n > 0 ? (target - start) / static_cast<float>(n) : 0.0f;
    pr->subBlocksRemaining = n / kSubBlock;
    pr->firstSliceOfBlock = 1;
    AM_SharedCell::store(moduleScanCountdown, AM_SharedCell::load(moduleScanCountdown) - n);
    if (AM_SharedCell::load(moduleScanCountdown) <= 0 && PresetFadeStage.load(std::memory_order_relaxed) != 0)
    {
        collectMainActiveModules(context);
        AM_SharedCell::store(moduleScanCountdown, static_cast<std::int32_t>(pr->sampleRate) / 16);
    }

    for (std::int32_t position = 0; position < n;)
    {
        const std::int32_t length = std::min(kMaxSlice, n - position);
        if (length % kSubBlock != 0) AM_RealtimeLog::post("ALERT! - Rendering incomplete chunk");
        beginSliceTime(length);
        for (std::int32_t c = 0; c < std::min(plan.numIn, scratchChannels); ++c)
        {
            float* dst = scratch + c * kMaxSlice;
            if (plan.in[c])
                std::memcpy(dst, plan.in[c] + position, sizeof(float) * static_cast<std::size_t>(length));
            else
                std::memset(dst, 0, sizeof(float) * kMaxSlice);
        }
        if (plan.sideChain[0])
            for (std::int32_t c = 0; c < 2 && 2 + c < scratchChannels; ++c)
                std::memcpy(scratch + (2 + c) * kMaxSlice, plan.sideChain[c] + position,
                            sizeof(float) * static_cast<std::size_t>(length));
        for (std::int32_t c = plan.zeroFrom; c < scratchChannels; ++c)
            std::memset(scratch + c * kMaxSlice, 0, sizeof(float) * kMaxSlice);

        runSlice(position, length, context, kernel);

        for (std::int32_t k = 0; k < plan.numOut; ++k)
        {
            if (!plan.out[k] || plan.passIn[k]) continue;
            const std::int32_t src = plan.source[k];
            float* dst = plan.out[k] + position;
            for (std::int32_t j = 0; j < length; ++j)
            {
                const float g = start + static_cast<float>(position + j + 1) * increment;
                float v = 0.0f;
                if (src == -2)
                    v = scratch[j] + scratch[kMaxSlice + j];
                else if (src >= 0 && src < scratchChannels)
                    v = scratch[src * kMaxSlice + j];
                dst[j] = v * g;
            }
        }
        position += length;
        endSliceTime();
    }
    outputGain = target;
}

// Outputs that carry their host input instead of a rendered channel; with the FIFOs the
// input is delayed by the same 16 samples as everything else.
void AM_AudioMan::passThroughOutputs(LanePlan& plan, bool delayed)
{
    const std::int32_t n = processRecord->numSamples;
    const std::int32_t lanes = std::clamp(processDescription.numOutputs, 2, kLanes);
    float* ring = baseLatencyBuffers + 3 * kFifo * lanes;
    std::int32_t position = passRingPosition;
    for (std::int32_t k = 0; k < plan.numOut; ++k)
    {
        if (!plan.out[k] || !plan.passIn[k]) continue;
        float* dst = plan.out[k];
        const float* src = plan.passIn[k];
        float* lane = ring + k * kFifo;
        position = passRingPosition;
        for (std::int32_t j = 0; j < n; ++j)
        {
            const float x = src[j];
            if (delayed)
            {
                dst[j] = lane[position] * passThroughGain;
                lane[position] = x;
                position = (position + 1) & (kFifo - 1);
            }
            else
                dst[j] = x * passThroughGain;
        }
    }
    if (delayed) passRingPosition = (passRingPosition + n) & (kFifo - 1);
}

void AM_AudioMan::finishBlock(std::int32_t rendered)
{
    AM_ProcessRecord* pr = processRecord;
    const std::int32_t n = pr->numSamples;
    AM_SharedCell::store(midiActivity, AM_SharedCell::load(midiActivity) * 0.97f);
    carryPendingEvents(static_cast<std::uint32_t>(rendered));
    meterLevels(1, std::clamp(processDescription.numOutputs, 2, kLanes), n);
    if (paraMan) paraMan->meterTick(n);
    if (stopWatch)
    {
        // The stop-watch files the block in its ring; its load is percent of real time.
        stopWatch->measure(1, n, pr->sampleRate);
        if (paraMan) paraMan->setCpuLoad(static_cast<float>(stopWatch->getLastLoad()));
    }
    totalSamplesRendered += n;
    pr->totalSamplesRendered = static_cast<std::uint64_t>(totalSamplesRendered);
}

// --- preset fade --------------------------------------------------------------------------

void AM_AudioMan::applyPresetFade()
{
    AM_ProcessRecord* pr = processRecord;
    const std::int32_t n = pr->numSamples;
    if (n == 0) return;
    Simd::FlushDenormals denormals; // the hold values decay towards the denormal range
    const std::int32_t channels = std::clamp(processDescription.numOutputs, 1, kLanes);
    // Write-backs of the fade happen inside the tree window: a state load that starts
    // meanwhile writes its mute after this block, never before it.
    const bool inWindow = enterTreeWindow();
    const float gain = presetFadeGain.load(std::memory_order_acquire);
    const std::int32_t stage = PresetFadeStage.load(std::memory_order_acquire);

    if (gain == 0.0f && !fadeHoldActive)
    {
        std::memcpy(fadeHoldValues, lastOutputSamples, sizeof fadeHoldValues);
        fadeHoldActive = 1;
    }
    if (gain != 1.0f)
    {
        float step = 0.0f;
        if (stage == presetFade_FadeIn)
        {
            fadeHoldActive = 0;
            step = std::min(0.0005f, (1.0f - gain) / static_cast<float>(n));
        }
        float finalGain = gain + step * static_cast<float>(n);
        for (std::int32_t c = 0; c < channels && pr->outputs[c]; ++c)
        {
            if (c > 0 && pr->outputs[c] == pr->outputs[c - 1]) break;
            float g = gain;
            float h = fadeHoldValues[c];
            float* out = pr->outputs[c];
            for (std::int32_t j = 0; j < n; ++j)
            {
                g += step;
                h *= 0.99f;
                out[j] = g * out[j] + h;
            }
            fadeHoldValues[c] = h;
            finalGain = g;
        }
        if (finalGain > 0.99999f) finalGain = 1.0f;
        if (inWindow)
        {
            presetFadeGain.store(finalGain, std::memory_order_release);
            if (stage >= 1 && stage <= 3)
            {
                PresetFadeStage.store(stage + 1, std::memory_order_release);
                if (stage + 1 == 2)
                {
                    inPresetMorph = 1;
                    resetRenderBuffers();
                    inPresetMorph = 0;
                }
            }
        }
    }
    if (inWindow && presetFadeGain.load(std::memory_order_relaxed) == 1.0f &&
        PresetFadeStage.load(std::memory_order_relaxed) != presetFade_FadeIn)
    {
        AM_RealtimeLog::post("PresetFadeStage != presetFade_FadeIn: %d",
                             PresetFadeStage.load(std::memory_order_relaxed));
        PresetFadeStage.store(presetFade_FadeIn, std::memory_order_release);
        fadeHoldActive = 0;
        std::memset(fadeHoldValues, 0, sizeof fadeHoldValues);
        std::memset(lastOutputSamples, 0, sizeof lastOutputSamples);
    }
    if (inWindow) leaveTreeWindow();
    for (std::int32_t c = 0; c < channels && pr->outputs[c]; ++c)
        lastOutputSamples[c] = pr->outputs[c][n - 1];
    fadeResetPending = 0;
}

float AM_AudioMan::outputGainStart(float target) noexcept
{
    if (outputGainSettle.load(std::memory_order_relaxed) &&
        outputGainSettle.exchange(false, std::memory_order_acquire))
        outputGain = target;
    return outputGain;
}

void AM_AudioMan::startSilent()
{
    // The notes the last block took but left for this one (their time lay past its end)
    // have not started, yet the host counts them as playing: they end with the others.
    // Events that arrived since the last block are new and play.
    for (AM_MidiEvent* e = eventPool.begin(); e < eventPool.carriedEnd(); ++e)
    {
        if (e->type != AMET_Note || e->field2 == 0.0f) continue; // NaN counts as on
        if (eventSink)
            eventSink->countNoteOn(e->id, static_cast<std::int32_t>(std::floor(e->field1 + 0.5f)), e->noteId);
        e->type = AMET_Removed;
    }
    // Every counted note is released first: once the modules start anew no voice sounds any
    // key, so the count reports each note ended, by its id where the host gave one.
    if (eventSink)
        for (std::int32_t c = 0; c < AM_MultiChannelMIDI_NoteCount::kChannels; ++c)
            eventSink->countAllNotesOff(c);
    if (mainCircuit) mainCircuit->resetAll();
    if (eventSink) eventSink->updateRecords();
    // What the last block rendered ahead for the base latency belongs to the sound that
    // ended: the output FIFO keeps its length and plays silence.
    if (baseLatencyBuffers)
        std::memset(baseLatencyBuffers, 0,
                    sizeof(float) * kFifo *
                        static_cast<std::size_t>(std::clamp(processDescription.numOutputs, 2, kLanes)));
    // A block held off by a load continues the last samples: there are none now.
    fadeHoldActive = 0;
    std::memset(fadeHoldValues, 0, sizeof fadeHoldValues);
    std::memset(lastOutputSamples, 0, sizeof lastOutputSamples);
}

void AM_AudioMan::resetRenderBuffers()
{
    processingStarted.store(1, std::memory_order_release);
    if (renderNesting++ != 0) return;
    const std::int32_t lanes = std::clamp(processDescription.numOutputs, 2, kLanes);
    if (baseLatencyBuffers)
        std::memset(baseLatencyBuffers, 0, sizeof(float) * 4 * kFifo * static_cast<std::size_t>(lanes));
    if (processRecord && processRecord->scratch)
        std::memset(processRecord->scratch + numScratchChannels * kMaxSlice, 0,
                    sizeof(float) * kMaxSlice * static_cast<std::size_t>(processDescription.numOutputs));
    passRingPosition = 0;
    AM_SharedCell::store(pendingOutput, 0);
    pendingInput = kFifo;
    pendingSideChainInput = kFifo;
    totalSamplesRendered = 0;
    if (mainCircuit) mainCircuit->reset();
    outputGain = getMainOutputLevel() * 0.01f;
}

void AM_AudioMan::rebuildParameterRoutes()
{
    AM_SharedCell::store(moduleScanCountdown, 0);
    routesDirty = 0;
}

// --- meters --------------------------------------------------------------------------------

void AM_AudioMan::meterLevels(std::int32_t which, std::int32_t channels, std::int32_t n)
{
    AM_ProcessRecord* pr = processRecord;
    const std::int32_t w = which == 0 ? 0 : 1;
    float* level = levels[w];
    float* peak = meterPeaks[w];
    if (w == 0 && !inputMeterEnabled)
    {
        for (std::int32_t s = 0; s < kLanes; ++s)
        {
            level[s] = -1.0f;
            peak[s] = 0.0f;
        }
        inputLevelDb = inputPeakDb = -100.0f;
        AM_SharedCell::store(coreEngineCells.inVU, -100.0f);
        AM_SharedCell::store(coreEngineCells.inPeak, -100.0f);
        return;
    }
    float* const* buffers = w == 0 ? pr->inputs : pr->outputs;
    const std::int32_t used = std::min(channels, kLanes);
    const std::int32_t groups = std::max(n, 0) / 4;
    float largestLevel = 0.0f;
    float largestPeak = 0.0f;
    for (std::int32_t s = 0; s < kLanes; ++s)
    {
        const float* b = s < used ? buffers[s] : nullptr;
        if (!b)
        {
            level[s] = -1.0f;
            peak[s] = 0.0f;
            continue;
        }
        float sum = 0.0f;
        float lanes[4];
        for (float& l : lanes)
            l = peak[s] * 0.999f;
        for (std::int32_t g = 0; g < groups; ++g)
            for (std::int32_t j = 0; j < 4; ++j)
            {
                const float x = b[4 * g + j];
                sum += x * x;
                lanes[j] = std::max(0.997f * lanes[j], std::fabs(x));
            }
        peak[s] = 0.25f * (lanes[0] + lanes[1] + lanes[2] + lanes[3]);
        // An empty block has no mean: its term is 0 (not 0/0), as for silence.
        float term = n > 0 ? 0.03f * sum / static_cast<float>(n) : 0.0f;
        if (term == 0.0f) term = 1.0f / 8388608.0f;
        const float previous = level[s] > 0.0f ? level[s] : 0.0f;
        level[s] = fastSqrt(term) + 0.93f * previous;
        largestLevel = std::max(largestLevel, level[s]);
        largestPeak = std::max(largestPeak, peak[s]);
    }
    // The core meters "inVU", "inPeak", "outVU" and "outPeak" read these cells: the editor's
    // meters poll them, so each is one relaxed store, within the meters' range of -100..6 dB.
    const auto publish = [](float& cell, float db)
    { AM_SharedCell::store(cell, std::clamp(db, -100.0f, 6.0f)); };
    if (w == 0)
    {
        inputLevelDb = gainToDb(largestLevel);
        inputPeakDb = gainToDb(largestPeak);
        publish(coreEngineCells.inVU, inputLevelDb);
        publish(coreEngineCells.inPeak, inputPeakDb);
        return;
    }
    outputLevelDb = gainToDb(largestLevel);
    outputPeakDb = gainToDb(largestPeak);
    publish(coreEngineCells.outVU, outputLevelDb);
    publish(coreEngineCells.outPeak, outputPeakDb);
    outputPeak = largestPeak;
    if (pr->sampleRate > 0.0f) outputPeakAge += static_cast<float>(n) / pr->sampleRate;
    if (outputPeakAge > 4.0f && outputPeakHold > 1e-5f) outputPeakHold *= 0.9f;
    if (largestPeak > outputPeakHold)
    {
        outputPeakHold = largestPeak;
        outputPeakAge = 0.0f;
    }
}

// --- IO routing and the bypass delays ----------------------------------------------------

void AM_AudioMan::routeChannels()
{
    AM_ProcessRecord* pr = processRecord;
    const bool changed = ioRouting.route(pr->speakerType, pr->inputs, pr->outputs);
    if (stereoChannelParamCount < 0) collectStereoChannelParams();
    if (!changed) return;
    for (std::int32_t i = 0; i < stereoChannelParamCount; ++i)
    {
        const StereoChannelParam& p = stereoChannelParams[i];
        setParameterValue(p.parameterId, static_cast<float>(ioRouting.channelRoles[p.channel]), false);
    }
}

void AM_AudioMan::collectStereoChannelParams()
{
    stereoChannelParamCount = 0;
    const std::int32_t outputs = std::min(processDescription.numOutputs, kLanes);
    for (std::int32_t n = 1; n <= outputs; ++n)
    {
        char name[16];
        std::snprintf(name, sizeof name, "StCh%d", n);
        const AM_ParamInfo* info = paraMan ? findParameterQuiet("PCore", name) : nullptr;
        if (!info) continue;
        stereoChannelParams[stereoChannelParamCount++] = {info->ParamID, std::clamp(n - 1, 0, kLanes - 1)};
    }
}

void AM_AudioMan::delayInputsToOutputs()
{
    AM_ProcessRecord* pr = processRecord;
    const std::int32_t channels = std::min(processDescription.numOutputs, kLanes);
    std::int32_t passed = 0;
    for (std::int32_t i = 0; i < channels && pr->outputs[i] && pr->inputs[i]; ++i)
    {
        if (sampleDelays[i])
        {
            sampleDelays[i]->set(bypassDelay);
            sampleDelays[i]->process(pr->inputs[i], pr->outputs[i], pr->numSamples);
        }
        else
            std::memmove(pr->outputs[i], pr->inputs[i],
                         sizeof(float) * static_cast<std::size_t>(pr->numSamples));
        passed = i + 1;
    }
    for (std::int32_t s = 0; s < kLanes; ++s)
    {
        levels[1][s] = s < passed ? 0.0f : -1.0f;
        meterPeaks[1][s] = 0.0f;
    }
}

void AM_AudioMan::feedInputDelays()
{
    AM_ProcessRecord* pr = processRecord;
    const std::int32_t channels = std::min(processDescription.numOutputs, kLanes);
    for (std::int32_t i = 0; i < channels; ++i)
        if (pr->inputs[i] && sampleDelays[i]) sampleDelays[i]->push(pr->inputs[i], pr->numSamples);
}

// --- requests the render hands to the main thread ------------------------------------------

void AM_AudioMan::serviceRenderRequests()
{
    if (latencyEmergencyPending.exchange(false, std::memory_order_acquire))
    {
        AM_STD::logPrintf("resetting base latency pref because num samples = %d",
                          latencyEmergencyLength.load(std::memory_order_relaxed));
        setPreference("BaseLatencyBuffer16", "YES");
        if (overrides[kOverride_BaseLatency] == 0) setOverride(kOverride_BaseLatency, 1);
        baseLatencyForced.store(false, std::memory_order_relaxed);
        messageToInterCom("ViewMan", "COM_LATENCY_EMERGENCY", "reset");
    }
    AM_RealtimeLog::flush();
}

// --- event intake ------------------------------------------------------------------------

void AM_AudioMan::queueMidiEvent(std::int32_t type, std::int32_t id, float field1, float field2,
                                 std::uint32_t timestamp)
{
    AM_MidiEvent event;
    event.setFields(type, id, field1, field2, timestamp);
    if (type == AMET_Controller) event.controller = static_cast<std::int32_t>(field1);
    std::uint32_t time = timestamp;
    receiveEvent(event, time);
}

void AM_AudioMan::receiveEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                                     std::uint32_t time)
{
    queueMidiEvent(type, id, field1, field2, time);
}

void AM_AudioMan::queueNoteEvent(std::int32_t channel, float key, float velocity, std::uint32_t timestamp,
                                 std::int32_t noteId)
{
    AM_MidiEvent event;
    event.setFields(AMET_Note, channel, key, velocity, timestamp);
    event.noteId = noteId < 0 ? -1 : noteId;
    std::uint32_t time = timestamp;
    receiveEvent(event, time);
}

bool AM_AudioMan::noteOfId(std::int32_t noteId, std::int32_t& channel, float& key) const
{
    const NoteIdEntry* entry = const_cast<AM_AudioMan*>(this)->findNoteIdEntry(noteId);
    if (!entry) return false;
    channel = entry->channel;
    key = entry->key;
    return true;
}

AM_AudioMan::NoteIdEntry* AM_AudioMan::findNoteIdEntry(std::int32_t noteId)
{
    if (noteId < 0) return nullptr;
    std::int32_t seen = 0;
    for (NoteIdEntry& entry : noteIdEntries)
    {
        if (seen == noteIdsInUse) break;
        if (entry.noteId < 0) continue;
        ++seen;
        if (entry.noteId == noteId) return &entry;
    }
    return nullptr;
}

AM_AudioMan::NoteIdEntry* AM_AudioMan::takeNoteIdEntry()
{
    if (noteIdsInUse < kNoteIdEntries)
        for (NoteIdEntry& entry : noteIdEntries)
            if (entry.noteId < 0)
            {
                ++noteIdsInUse;
                return &entry;
            }
    // Released notes give way first: their voices are ending, a held note's is not.
    NoteIdEntry* oldest = &noteIdEntries[0];
    for (NoteIdEntry& entry : noteIdEntries)
        if (std::pair(!entry.released, entry.order) < std::pair(!oldest->released, oldest->order))
            oldest = &entry;
    return oldest;
}

void AM_AudioMan::forgetEndedNoteId(std::int32_t noteId)
{
    NoteIdEntry* entry = findNoteIdEntry(noteId);
    if (!entry || !entry->released) return;
    entry->noteId = -1;
    entry->released = false;
    --noteIdsInUse;
}

void AM_AudioMan::queueNoteChoke(std::int32_t channel, float key, std::uint32_t timestamp,
                                 std::int32_t noteId)
{
    AM_MidiEvent event;
    event.setFields(AMET_NoteChoke, channel, key, 0.0f, timestamp);
    event.noteId = noteId < 0 ? -1 : noteId;
    std::uint32_t time = timestamp;
    receiveEvent(event, time);
}

void AM_AudioMan::matchNoteId(AM_MidiEvent& event)
{
    if (event.noteId < 0 ||
        (event.type != AMET_Note && event.type != AMET_NoteOff && event.type != AMET_NoteChoke))
        return;
    NoteIdEntry* known = findNoteIdEntry(event.noteId);
    if (event.type != AMET_NoteChoke && !isNoteOff(event))
    {
        // A host may reuse an id once its note has ended; the newest note-on owns it. An
        // entry gives way only when the table is full, a released note's before a held
        // one's: a note held while hundreds of others come and go keeps its id.
        if (!known) known = takeNoteIdEntry();
        *known = {event.noteId, event.id, event.field1, noteIdOrder++, false};
        return;
    }
    if (!known)
    {
        // An id no sounding note carries. With a key and channel of its own the key rule
        // decides; addressed by the id alone (key or channel -1) it ends no note: a
        // wildcard here would end every note.
        if (event.field1 < 0.0f || event.id < 0) event.type = AMET_Removed;
        return;
    }
    event.id = event.channel = known->channel;
    event.field1 = known->key;
    event.key = static_cast<std::int32_t>(std::floor(known->key + 0.5f));
    known->released = true;
}

bool AM_AudioMan::receiveEvent(AM_MidiEvent& event, std::uint32_t& time)
{
    if (!isEngineEvent(event.type)) return false;
    if (event.type == AMET_ParameterChange)
    {
        if (parameterInterface)
            parameterInterface->setParam(event.id, event.field1,
                                         processRecord ? processRecord->sampleRate : 0.0f, false);
        return true;
    }
    if (nextMidiLink)
    {
        AM_MidiEvent copy = event;
        if (externalEventQueue)
        {
            // Only the thread running the slice may schedule into it (what the queue hands
            // over while the slice runs); another thread's event waits for the next block,
            // at its start, instead of meeting the tree the audio thread is in.
            const bool inSlice = sliceThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
            const std::uint32_t sliceLength =
                inSlice && processRecord ? 16u * static_cast<std::uint32_t>(processRecord->subBlocksInSlice) : 0u;
            if (inSlice && time < sliceLength)
                scheduleEvent(copy, event.timestamp);
            else
            {
                copy.timestamp -= sliceLength;
                appendPendingEvent(copy);
            }
        }
        else
        {
            copy.timestamp += static_cast<std::uint32_t>(getMidiLatencyOffset());
            appendPendingEvent(copy);
        }
    }
    // An event queued on the main thread (a load) lights the MIDI lamp beside the render,
    // which dims it, and the editor reads it: relaxed atomic accesses.
    AM_SharedCell::store(midiActivity, 1.0f);
    return true;
}

// pendingOutput is written by the render alone, but an event a load queues on the main
// thread reads the offset there too: the render's stores and this read are relaxed atomic
// accesses. What the main thread reads is the last block's figure, as it always was.
std::int32_t AM_AudioMan::getMidiLatencyOffset()
{
    if (overrides[6] != 0) return 0;
    const bool baseLatencyOn =
        overrides[kOverride_BaseLatency] != 0 || baseLatencyForced.load(std::memory_order_relaxed);
    return baseLatencyOn ? 23 - AM_SharedCell::load(pendingOutput) : 7;
}

std::int32_t AM_AudioMan::processMidiBytes(const std::uint8_t* bytes, std::int32_t timestamp)
{
    if (!bytes) return 0;
    const std::uint8_t status = bytes[0];
    if (status < 0x80 || status >= 0xF0) return 0;
    const std::int32_t channel = status & 0x0F;
    const auto time = static_cast<std::uint32_t>(timestamp);
    const float d1 = static_cast<float>(bytes[1]);
    switch (status & 0xF0)
    {
    case 0x80:
        queueMidiEvent(AMET_Note, channel, d1, 0.0f, time);
        return 3;
    case 0x90:
        queueMidiEvent(AMET_Note, channel, d1, static_cast<float>(bytes[2]), time);
        return 3;
    case 0xA0:
        queueMidiEvent(AMET_Pressure, channel, d1, static_cast<float>(bytes[2]) / 127.0f, time);
        return 3;
    case 0xB0:
        midiController(channel, bytes[1], bytes[2], timestamp);
        return 3;
    case 0xC0:
        if (setMidiProgram(bytes[1], nullptr)) callHost(kHost_AllParametersChanged, 0);
        return 2;
    case 0xD0:
        queueMidiEvent(AMET_Pressure, channel, -1.0f, d1 / 127.0f, time);
        return 2;
    case 0xE0:
        queueMidiEvent(AMET_PitchBend, channel, 0.0f,
                       static_cast<float>((bytes[2] * 128 + bytes[1]) - 8192) / 8192.0f, time);
        return 3;
    default:
        return 0;
    }
}

bool AM_AudioMan::appendPendingEvent(const AM_MidiEvent& event)
{
    return eventPool.append(event);
}

void AM_AudioMan::scheduleEvent(AM_MidiEvent& event, std::uint32_t time)
{
    if (time > 1000000u)
    {
        AM_RealtimeLog::post("timeStamp > 1000000");
        time = 0;
    }
    if (time >= static_cast<std::uint32_t>(getNumSamplesInNextRenderBlock()))
    {
        AM_RealtimeLog::post("timeStamp >= getNumSamplesInNextRenderBlock()");
        time = 0;
    }
    matchNoteId(event);
    if (eventSink && (event.type == AMET_Note || event.type == AMET_NoteOff || event.type == AMET_NoteChoke))
    {
        // The voice circuit's note counter learns every scheduled note, so that it can tell
        // the host when the voices of a released (or choked) note have stopped.
        const auto key = static_cast<std::int32_t>(std::floor(event.field1 + 0.5f));
        const bool on = event.type == AMET_Note && event.field2 != 0.0f; // NaN counts as on
        if (on)
            eventSink->countNoteOn(event.id, key, event.noteId);
        else if (event.type == AMET_NoteChoke && event.field1 < 0.0f)
            eventSink->countAllNotesOff(event.id);
        else
            eventSink->countNoteOff(event.id, key, event.noteId);
    }
    else if (eventSink && event.type == AMET_AllNotesOff)
        eventSink->countAllNotesOff(event.id);
    deliverEvent(event, time);
}

void AM_AudioMan::deliverEvent(AM_MidiEvent& event, std::uint32_t time)
{
    if (!nextMidiLink) return;
    std::uint32_t t = time;
    if (!nextMidiLink->processEvent(event, t))
        nextMidiLink->processEventFields(event.type, event.id, event.field1, event.field2, time);
}

void AM_AudioMan::replayPendingEvents(std::uint32_t sliceStart, std::uint32_t sliceEnd)
{
    if (nextMidiLink)
        for (AM_MidiEvent* e = eventPool.begin(); e < eventPool.end(); ++e)
            if (e->timestamp >= sliceStart && e->timestamp < sliceEnd)
            {
                AM_MidiEvent copy = *e;
                scheduleEvent(copy, e->timestamp - sliceStart);
            }
    if (externalEventQueue) externalEventQueue->pull(sliceStart, sliceEnd);
}

void AM_AudioMan::carryPendingEvents(std::uint32_t renderedSamples)
{
    // Events of slices that could not touch the tree (a state load was running) wait
    // for the next block at its start, in their order.
    const std::uint32_t held = heldFrom >= 0 ? static_cast<std::uint32_t>(heldFrom) : renderedSamples;
    for (AM_MidiEvent* e = eventPool.begin(); e < eventPool.end(); ++e)
    {
        if (e->timestamp < held) continue;
        AM_MidiEvent copy = *e;
        copy.timestamp = e->timestamp >= renderedSamples ? e->timestamp - renderedSamples : 0u;
        eventPool.append(copy);
    }
    if (processRecord) processRecord->subBlocksInSlice = 0;
    if (externalEventQueue) externalEventQueue->pull(held, 0);
    eventPool.markCarried();
    heldFrom = -1;
}
