// AM_VST3_Processor: the per-block processing step (host audio thread).
//
// Nothing here allocates, locks or logs per block except on host misbehaviour: a host
// change is converted from the engine's record without building its host view, only the
// last point of each automation queue is read, and the meter changes wait in the intake's
// report queue until a block renders.

#include <algorithm>
#include <cmath>

#include "AM_VST3/AM_VST3_Processor.h"
#include "AM_VST3/OstraParameter.h"
#include "DovuvUzuzuzuFrame/AM_HeldBlock.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_MusicalTime.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

using namespace Steinberg;

tresult AM_VST3_Processor::process(Vst::ProcessData& data)
try
{
    const AM_RealtimeLog::Scope realtime;
    if (!engine) return kResultOk;
    // A load on the main thread holds the engine: the block's transport, values and events
    // wait in the intake for the next block, and the block continues the load's mute.
    const AM_HostIntake::BlockScope block(engine->getHostIntake());
    // The transport first, as the other formats do: a reset it asks for must not wipe the
    // block's controllers.
    processContext(data);
    if (block.entered && heldBypass >= 0)
    {
        applyBypass(heldBypass != 0, 0);
        heldBypass = -1;
    }
    if (block.entered && heldProgram >= 0)
    {
        changeProgram(heldProgram);
        heldProgram = -1;
    }
    processInputParameterChanges(data, block.entered);
    processInputEvents(data);
    if (block.entered)
        processAudio(data);
    else
        renderHeldOutputs(data);
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 process", kInternalError);
}

std::int32_t AM_VST3_Processor::VST3Process(AM_VST3_Processor* processor, Vst::ProcessData& data)
try
{
    if (processor) processor->process(data);
    return 0;
}
catch (...)
{
    return AM_Guarded::caught("VST3 VST3Process", 0);
}

AM_HostIntake& AM_VST3_Processor::hostIntake()
{
    return engine->getHostIntake();
}

void AM_VST3_Processor::parameterChanged(std::int32_t engineIndex, float plainValue)
{
    if (engine) engine->getHostIntake().reportParameterChange(engineIndex, plainValue);
}

void AM_VST3_Processor::parameterChanged(const AM_ParamInfo& info, float value) noexcept
{
    if (!currentOutput || !(info.flags & kParam_Automatable) || info.hostIndex < 0) return;
    const auto id = static_cast<ParamID>(info.hostIndex);
    int32 queueIndex = 0;
    if (Vst::IParamValueQueue* queue = currentOutput->addParameterData(id, queueIndex))
    {
        int32 pointIndex = 0;
        queue->addPoint(0, OstraParameter::normalize(info, value), pointIndex);
    }
}

void AM_VST3_Processor::voiceEnded(const AM_EndedVoice&) noexcept
{
    // VST3 has no event for a voice the plug-in ended: the host tracks its notes on its own.
}

void AM_VST3_Processor::renderHeldOutputs(Vst::ProcessData& data)
{
    if (data.numSamples <= 0 || !data.outputs) return;
    for (int32 bus = 0; bus < data.numOutputs; ++bus)
    {
        Vst::AudioBusBuffers& b = data.outputs[bus];
        if (!b.channelBuffers32) continue;
        if (bus == 0)
        {
            AM_HeldBlock::render(*engine, b.channelBuffers32, b.numChannels, data.numSamples);
            b.silenceFlags = 0;
            continue;
        }
        for (int32 c = 0; c < b.numChannels; ++c)
            if (b.channelBuffers32[c]) std::fill(b.channelBuffers32[c], b.channelBuffers32[c] + data.numSamples, 0.0f);
        b.silenceFlags = b.numChannels >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b.numChannels) - 1;
    }
}

void AM_VST3_Processor::applyBypass(bool on, std::int32_t offset)
{
    if (on == (engine->hostBypass != 0)) return;
    if (const AM_ParamInfo* bypass = engine->bypassParameter)
    {
        const bool inverted = engine->isBypassParameterLow();
        engine->getHostIntake().parameterValue(*bypass, (on != inverted) ? 0.0 : 1.0, offset);
    }
    engine->hostBypass = on ? 1 : 0;
}

void AM_VST3_Processor::changeProgram(std::int32_t p)
{
    if (p == currentProgram) return;
    AM_RealtimeLog::post("Program %d -> %d", currentProgram, p);
    // Loading a program is main-thread work: it waits for the engine tick, which also sends
    // the restart. Without a host run loop there is no tick, and the engine's own program
    // change takes it.
    if (timer)
    {
        currentProgram = p;
        pendingProgram.store(p);
    }
    else
        selectProgram(p);
    addRestartFlags(Vst::kParamValuesChanged | Vst::kParamTitlesChanged);
}

void AM_VST3_Processor::processInputParameterChanges(Vst::ProcessData& data, bool entered)
{
    Vst::IParameterChanges* changes = data.inputParameterChanges;
    if (!changes || !engine) return;
    AM_HostIntake& intake = engine->getHostIntake();
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q)
    {
        Vst::IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        ParamValue n = 0.0;
        if (points <= 0 || queue->getPoint(points - 1, offset, n) != kResultOk || !std::isfinite(n)) continue;
        n = std::clamp(n, 0.0, 1.0);
        offset = std::max(offset, 0);
        const ParamID id = queue->getParameterId();

        if (id < kMidiIdBase)
        {
            const AM_ParamInfo* record = nullptr;
            if (id < kHiddenIdBase)
                record = intake.byHostId(id);
            else if (const auto engineIndex = static_cast<std::int32_t>(id - kHiddenIdBase);
                     engineIndex < engine->getNumParams(false))
                record = engine->getParamInfo(engineIndex, false);
            if (!record) continue;
            const auto plain = static_cast<float>(OstraParameter::plainOf(*record, n));
            // An open editor follows the engine's value on its tick, on its own thread.
            intake.parameterValue(*record, plain, offset);
        }
        else if (id < kMidiIdBase + kMidiParameterCount)
        {
            const auto b = static_cast<std::int32_t>(id - kMidiIdBase);
            const std::int32_t channel = b % 16, controller = b / 16;
            const auto v = static_cast<std::int32_t>(std::floor(127.0f * static_cast<float>(n) + 0.5f));
            AM_SharedCell::store(midiControllerValues[static_cast<std::size_t>(b)],
                                 static_cast<std::uint8_t>(std::clamp(v, 0, 127)));
            midiControllerDirty[static_cast<std::size_t>(b)].exchange(1);
            if (controller < 128)
            {
                sendControlChange(channel, controller, std::clamp(v, 0, 127), offset);
                if (controller == Vst::kCtrlBankSelectMSB) addRestartFlags(Vst::kParamTitlesChanged);
            }
            else if (controller == Vst::kAfterTouch)
                intake.channelPressure(channel, static_cast<float>(n), offset);
            else
                intake.pitchBend(channel, static_cast<float>(2.0 * n - 1.0), offset);
        }
        else if (id == kBypassId)
        {
            const bool on = n > 0.5;
            if (entered)
                applyBypass(on, offset);
            else
                heldBypass = on ? 1 : 0;
        }
        else if (id == kProgramId && programChangeSupport)
        {
            const auto p = static_cast<std::int32_t>(std::floor(127.0f * static_cast<float>(n) + 0.5f));
            // Without a run loop the change loads here, which a held block must not do: the
            // next block that enters takes it (hosts send a change once).
            if (timer || entered)
                changeProgram(p);
            else
                heldProgram = p;
        }
        else
            AM_RealtimeLog::post("VST3 got bad parameter %d", static_cast<int>(id));
    }
}

void AM_VST3_Processor::processInputEvents(Vst::ProcessData& data)
{
    Vst::IEventList* events = data.inputEvents;
    if (!events || !engine) return;
    AM_HostIntake& intake = engine->getHostIntake();
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i)
    {
        Vst::Event e{};
        if (events->getEvent(i, e) != kResultOk) continue;
        // An offset past the block plays at its last sample: carried into the next block it
        // would sound after that block's note-offs and hang.
        const std::int32_t offset = std::clamp(e.sampleOffset, 0, std::max(data.numSamples - 1, 0));
        switch (e.type)
        {
        case Vst::Event::kNoteOnEvent:
        case Vst::Event::kNoteOffEvent:
        {
            const bool on = e.type == Vst::Event::kNoteOnEvent;
            const int16 ch = on ? e.noteOn.channel : e.noteOff.channel;
            const float tuning = on ? e.noteOn.tuning : e.noteOff.tuning;
            // VST3 knows no every-channel note-off: a channel out of range is the first.
            AM_HostNote note;
            note.channel = ch < 0 || ch > 15 ? 0 : ch;
            note.key = std::clamp<int>(on ? e.noteOn.pitch : e.noteOff.pitch, 0, 127);
            note.noteId = on ? e.noteOn.noteId : e.noteOff.noteId;
            note.tuning = std::isfinite(tuning) ? tuning / 100.0f : 0.0f;
            note.offset = offset;
            // The release velocity is not passed on.
            if (on)
            {
                note.velocity = e.noteOn.velocity;
                intake.noteOn(note);
            }
            else
                intake.noteOff(note);
            break;
        }
        case Vst::Event::kPolyPressureEvent:
            intake.polyPressure(e.polyPressure.channel, e.polyPressure.pitch, e.polyPressure.pressure,
                                offset);
            break;
        default:
            break;
        }
    }
}

void AM_VST3_Processor::processContext(Vst::ProcessData& data)
{
    if (!engine) return;
    // Without a context the block plays stopped, at 120 in 4/4, from the start.
    AM_HostTransport t;
    t.flags = AM_HostTransport::kHasPlayState | AM_HostTransport::kHasTempo |
              AM_HostTransport::kHasSignature | AM_HostTransport::kHasPosition;
    t.tempo = 120.0;
    if (const Vst::ProcessContext* context = data.processContext)
    {
        t.playing = (context->state & Vst::ProcessContext::kPlaying) != 0;
        t.numerator = context->timeSigNumerator;
        t.denominator = context->timeSigDenominator;
        t.tempo = context->tempo;
        t.quarters = context->projectTimeMusic;
        t.barStart = context->barPositionMusic;
    }
    engine->getHostIntake().beginBlock(t, data.numSamples);
    // Each block maps its buffers anew: a mapping that failed once does not hold for the next.
    channelKinds.fill(kNoChannelKind);
    channelMapFailedFlag = false;
}

void AM_VST3_Processor::processAudio(Vst::ProcessData& data)
{
    if (!engine) return;
    AM_ProcessRecord* record = engine->getProcessRecord();
    if (!record) return;
    for (std::int32_t c = 0; c < AM_ProcessRecord::kMaxChannels; ++c)
    {
        record->outputs[c] = nullptr;
        record->inputs[c] = nullptr;
        record->sideChainInputs[c] = nullptr;
    }
    record->quadLayout = rememberedQuad ? 1 : 0;
    // The output keeps its queued meter changes for a block that renders.
    if (data.numSamples <= 0 || !mapBusBuffers(data)) return;

    // The engine learns which speaker each channel feeds; a channel the mapping could not
    // place leaves every bus in the default order.
    for (std::int32_t busType = 0; busType < 3; ++busType)
        engine->addPluginInterfaceChannelMap(busType,
                                             channelMapFailedFlag ? nullptr : channelKindRow(busType));
    // An adapted arrangement's requests reach the engine once.
    if (noCentreRequest)
    {
        record->noCentreRequest = 1;
        noCentreRequest = false;
    }
    if (noLfeRequest)
    {
        record->noLfeRequest = 1;
        noLfeRequest = false;
    }

    engine->render();

    // A host without an output list still takes the block's share of the reports: they
    // would otherwise pile up behind the ones it could take.
    currentOutput = data.outputParameterChanges;
    engine->getHostIntake().endBlock(*this);
    currentOutput = nullptr;
}
