// Processing, event conversion and host-message routing of AM_CLAP_Plugin. Everything
// up to the host-message section runs on the audio thread and must not allocate, lock
// or block.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "DovuvUzuzuzuFrame/AM_HeldBlock.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
// Runs the audio blocks: process applies the transport, drains messages queued for the audio
// thread, gives the engine an event queue over the host's input list, renders, and lets the intake
// finish the block. deliverEvents walks that list and handleInputEvent turns events into intake
// calls. If the intake cannot be entered, processHeld fills the outputs and stores the events
// instead. In the other direction audioManHostCallback sorts engine messages by thread, running
// them at once or queueing them in audioRing or mainRing, which process and pumpMainThread empty.
// currentOutput points at the host's output list during a block and is null after it.
constexpr double kBeatScale = 1.0 / 2147483648.0; // CLAP beat times are 2^31 per beat
} // namespace

// --- processing --------------------------------------------------------------------------------

AM_HostIntake& AM_CLAP_Plugin::intake()
{
    return engine->getHostIntake();
}

clap_process_status AM_CLAP_Plugin::process(const clap_process_t* p)
{
    const AM_RealtimeLog::Scope realtime;
    if (!engine)
    {
        // process is called for block after block; the flag lets this message out once instead of
        // each time.
        if (!engineMissingReported)
        {
            engineMissingReported = true;
            report("AM_CLAP_Plugin::process failed because AudioMan is NULL");
        }
        return CLAP_PROCESS_ERROR;
    }
    // onAudioThread falls back on this id when the host offers no thread check. It is stored anew
    // in each block because a host may move its processing to another thread.
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // A period of 0 turns this off. With a period of 1024 and blocks of 512 frames, every second
    // block asks for the callback.
    if (const std::uint32_t period = callbackPeriodFrames.load(std::memory_order_relaxed))
    {
        // No host timer: every timer period of audio the main thread is asked to run the
        // timer's work (request_callback may be called from any thread).
        framesSinceCallback += p->frames_count;
        if (framesSinceCallback >= period && host && host->request_callback)
        {
            framesSinceCallback = 0;
            host->request_callback(host);
        }
    }
    // A load on the main thread holds the engine: this block keeps its events in the intake
    // and continues the load's mute (the last samples die away), the tree untouched.
    const AM_HostIntake::BlockScope block(intake());
    if (!block.entered) return processHeld(p);
    AM_ProcessRecord* record = engine->getProcessRecord();
    // Set before the message loop and the render, because parameter values are pushed through it
    // from deeper calls. Time 0 stamps those that come before the first input event.
    currentOutput = p->out_events;
    outputEventTime = 0;
    if (!record)
    {
        if (!recordMissingReported)
        {
            recordMissingReported = true;
            report("AM_CLAP_Plugin::process failed because globals is NULL");
        }
        currentOutput = nullptr;
        return CLAP_PROCESS_ERROR;
    }

    if (p->transport)
        handleClapTimingEvent(*p->transport);
    else
    {
        // A block without a transport plays at 110 beats per minute in 4/4.
        AM_HostTransport none;
        none.flags = AM_HostTransport::kHasTempo | AM_HostTransport::kHasSignature;
        none.tempo = 110.0;
        intake().applyTransport(none);
    }

    processOutputQueue(p->out_events);

    // These were queued by audioManHostCallback on the main thread. They run here because
    // currentOutput now points at a list; without one, a changed parameter value would not be sent
    // to the host.
    HostMessage message;
    while (audioRing.pop(message))
        runAudioThreadHostMessage(message.code, message.value, message.extra);

    eventQueue.inputEvents = p->in_events;
    eventQueue.outputEvents = p->out_events;
    // The walk begins at the new list's first event, and deliverEvents moves it on from pull to
    // pull.
    eventQueue.nextIndex = 0;
    eventQueue.owner = this;
    eventQueue.engine = engine.get();
    eventQueue.eventDelay = engine->getMidiLatencyOffset();
    eventQueue.blockLength = record->numSamples;
    engine->setExternalEventQueue(&eventQueue);

    const std::uint32_t frames = p->frames_count;
    if (frames == 0)
    {
        // Nothing to render, but the block's events (notes, parameter values) still
        // count: they wait in the engine for the next block.
        eventQueue.blockLength = INT32_MAX;
        eventQueue.deliverEvents(0, 0);
        eventQueue.inputEvents = nullptr;
        currentOutput = nullptr;
        return CLAP_PROCESS_CONTINUE;
    }
    record->numSamples = static_cast<std::int32_t>(frames);
    // The pull after the block takes every event left: bounded by this block, not the
    // previous one, whose length would drop (or never deliver) a longer block's tail.
    eventQueue.blockLength = static_cast<std::int32_t>(frames);

    const clap_audio_buffer_t* in0 = p->audio_inputs_count > 0 ? &p->audio_inputs[0] : nullptr;
    const clap_audio_buffer_t* in1 =
        p->audio_inputs_count > 1 && audioPortsCount(true) > 1 ? &p->audio_inputs[1] : nullptr;
    const clap_audio_buffer_t* out0 = p->audio_outputs_count > 0 ? &p->audio_outputs[0] : nullptr;
    // A channel gets the host's buffer only if the port has 32-bit data and both the configuration
    // and the buffer reach that far. With 2 channels configured and 6 supplied, channels 0 and 1
    // are set and the rest become null.
    for (std::uint32_t k = 0; k < AM_ProcessRecord::kMaxChannels; ++k)
    {
        if (in0)
            record->inputs[k] =
                in0->data32 && k < currentConfig.main_input_channel_count && k < in0->channel_count
                    ? in0->data32[k]
                    : nullptr;
        if (in1)
            record->sideChainInputs[k] =
                in1->data32 && k < auxiliaryConfig.main_input_channel_count && k < in1->channel_count
                    ? in1->data32[k]
                    : nullptr;
        if (out0)
            record->outputs[k] =
                out0->data32 && k < currentConfig.main_output_channel_count && k < out0->channel_count
                    ? out0->data32[k]
                    : nullptr;
    }

    engine->render();
    eventQueue.inputEvents = nullptr; // the host's list is valid for this call only

    // What the intake reports at the end of the block is stamped with its last sample, 511 for 512
    // frames. frames is not 0 here, so the subtraction cannot wrap.
    outputEventTime = frames - 1;
    reportTime = frames - 1;
    intake().endBlock(*this);
    // Cleared only after endBlock, since parameterChanged and voiceEnded write through it. From
    // here on pushOut sees null and sends nothing.
    currentOutput = nullptr;
    return CLAP_PROCESS_CONTINUE;
}

// Takes the place of a normal block while the engine is held: engine->render is not called and the
// engine is not given the event queue. The outputs must still be filled, or the host would play
// whatever its buffers contain.
clap_process_status AM_CLAP_Plugin::processHeld(const clap_process_t* p)
{
    for (std::uint32_t port = 0; port < p->audio_outputs_count; ++port)
    {
        const clap_audio_buffer_t& out = p->audio_outputs[port];
        if (!out.data32) continue;
        // AM_HeldBlock writes the channels that the configuration and port 0 share; the loop below
        // clears the others and all further ports. With 6 host channels and 2 configured, 0 and 1
        // are rendered and 2 to 5 are zeroed.
        const std::uint32_t channels = std::min(out.channel_count, currentConfig.main_output_channel_count);
        if (port == 0)
            AM_HeldBlock::render(*engine, out.data32, static_cast<std::int32_t>(channels),
                                 static_cast<std::int32_t>(p->frames_count));
        for (std::uint32_t c = port == 0 ? channels : 0; c < out.channel_count; ++c)
            if (out.data32[c]) std::fill(out.data32[c], out.data32[c] + p->frames_count, 0.0f);
    }
    currentOutput = p->out_events;
    if (p->transport) handleClapTimingEvent(*p->transport);
    // Every event of the block goes to the intake, which keeps it; the editor door's messages
    // and the host messages wait in their rings for the next block.
    eventQueue.inputEvents = p->in_events;
    eventQueue.outputEvents = p->out_events;
    eventQueue.nextIndex = 0;
    eventQueue.owner = this;
    eventQueue.blockLength = static_cast<std::int32_t>(p->frames_count);
    // An end of 0 makes this one pull take the whole list; no later pull follows for this block.
    eventQueue.deliverEvents(0, 0);
    eventQueue.inputEvents = nullptr;
    currentOutput = nullptr;
    return CLAP_PROCESS_CONTINUE;
}

// Sent without CLAP_EVENT_DONT_RECORD, so the host may record the change as automation, unlike the
// values sent by runAudioThreadHostMessage. Parameters without a host index have no id to send and
// are left out.
void AM_CLAP_Plugin::parameterChanged(const AM_ParamInfo& info, float value) noexcept
{
    if ((info.flags & kParam_Automatable) && info.hostIndex >= 0)
        pushParamValue(currentOutput, static_cast<clap_id>(info.hostIndex), value, 0);
}

// Tells the host that a voice is finished, so that it can end its own per-note modulation. Key,
// channel and note id must match the note that started, as the host finds the voice by them.
void AM_CLAP_Plugin::voiceEnded(const AM_EndedVoice& voice) noexcept
{
    clap_event_note_t e{};
    e.header.size = sizeof e;
    e.header.time = reportTime;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = CLAP_EVENT_NOTE_END;
    e.header.flags = 0;
    e.note_id = voice.noteId;
    e.port_index = 0;
    e.channel = voice.channel;
    e.key = voice.key;
    e.velocity = 0.0;
    pushOut(currentOutput, &e.header);
}

// Copies only what the host marked as present and sets the matching flag, so that a missing tempo
// can be told from a real value. Play state is taken from every event.
AM_HostTransport AM_CLAP_Plugin::translateTransport(const clap_event_transport_t& t)
{
    AM_HostTransport out;
    out.flags = AM_HostTransport::kHasPlayState;
    out.playing = (t.flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    if (t.flags & CLAP_TRANSPORT_HAS_TEMPO)
    {
        out.flags |= AM_HostTransport::kHasTempo;
        out.tempo = t.tempo;
    }
    if (t.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE)
    {
        out.flags |= AM_HostTransport::kHasSignature;
        out.numerator = t.tsig_num;
        out.denominator = t.tsig_denom;
    }
    if (t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
    {
        out.flags |= AM_HostTransport::kHasPosition;
        // Positions are fixed-point numbers: 3221225472 divided by 2147483648 gives 1.5.
        out.quarters = static_cast<double>(t.song_pos_beats) * kBeatScale;
        out.barStart = static_cast<double>(t.bar_start) * kBeatScale;
    }
    return out;
}

void AM_CLAP_Plugin::handleClapTimingEvent(const clap_event_transport_t& t)
{
    if (!engine)
    {
        report("AM_CLAP_Plugin::handleClapTimingEvent failed because AudioMan is NULL");
        return;
    }
    intake().applyTransport(translateTransport(t));
}

// Delivers the events due between samples start and end and leaves nextIndex at the first one not
// yet due, so that successive pulls continue through the list. An end of 0 asks for all that
// remain.
void AM_CLAP_Plugin::AM_CLAP_EventQueue::deliverEvents(std::int32_t start, std::int32_t end)
{
    if (!inputEvents || !owner) return;
    const std::int32_t d = eventDelay;
    // With a delay of 64, a pull from 128 to 256 takes host times 64 to 191 and subtracts 64,
    // giving 0 to 127. A pull from 0 to 128 takes times 0 to 63, and its offset of -64 adds the
    // delay: time 10 becomes 74.
    const std::int32_t from = start >= d ? start - d : 0;
    std::int32_t offset = from != 0 ? from : -d;
    std::int64_t bound;
    if (end == 0)
    {
        // The pull after the block takes everything left; an event stamped past the block
        // plays at its last sample rather than never.
        bound = INT64_MAX;
        offset = from;
        // In a block of 512 an event stamped 600 is thus treated as 511. UINT32_MAX stands for no
        // limit.
        owner->lastEventTime = blockLength < INT32_MAX && blockLength > 0
                                   ? static_cast<std::uint32_t>(blockLength - 1)
                                   : UINT32_MAX;
    }
    else
    {
        // The delay moves even an event at time 0 beyond this stretch, so nothing is due yet.
        if (end < d) return;
        bound = end - d;
    }
    const std::uint32_t count = inputEvents->size(inputEvents);
    while (nextIndex < count)
    {
        const clap_event_header_t* e = inputEvents->get(inputEvents, nextIndex);
        if (!e)
        {
            ++nextIndex;
            continue;
        }
        // Compared in 64 bits, because host times are unsigned and the bound can be INT64_MAX.
        // Leaving without advancing nextIndex keeps the event for the next pull.
        if (static_cast<std::int64_t>(e->time) >= bound) break;
        // An event that comes too late is logged but still delivered; handleInputEvent raises a
        // negative relative time to 0.
        if (static_cast<std::int64_t>(e->time) < from)
            AM_RealtimeLog::post("AM_CLAP_Plugin::AM_CLAP_EventQueue: out of order event %d - %d",
                                 static_cast<int>(nextIndex), static_cast<int>(e->time));
        // Type numbers have their CLAP meaning in the core space only, so events of other spaces
        // are passed over.
        if (e->space_id == CLAP_CORE_EVENT_SPACE_ID) owner->handleInputEvent(e, outputEvents, offset);
        ++nextIndex;
    }
    // The limit belongs to the final pull, so it is lifted before anything else uses
    // handleInputEvent.
    owner->lastEventTime = UINT32_MAX;
}

// Turns one host event into an intake call and echoes notes, expressions and MIDI to out. The
// header's type decides which larger struct e points at, so a cast is valid only within its own
// case.
void AM_CLAP_Plugin::handleInputEvent(const clap_event_header_t* e, const clap_output_events_t* out,
                                      std::int32_t offset)
{
    // The time is limited first, then made relative, then kept from going below 0: with a limit of
    // 511 and an offset of 0, 600 becomes 511.
    const auto time =
        std::max<std::int32_t>(static_cast<std::int32_t>(std::min(e->time, lastEventTime)) - offset, 0);
    // A parameter value pushed as a result of this event carries the host's own time, not the
    // shifted one.
    outputEventTime = e->time;
    auto note = [time](const clap_event_note_t& n)
    { return AM_HostNote{n.channel, n.key, n.note_id, n.velocity, 0.0f, time}; };
    switch (e->type)
    {
    case CLAP_EVENT_NOTE_ON:
        intake().noteOn(note(*reinterpret_cast<const clap_event_note_t*>(e)));
        pushOut(out, e);
        break;
    case CLAP_EVENT_NOTE_OFF:
        intake().noteOff(note(*reinterpret_cast<const clap_event_note_t*>(e)));
        pushOut(out, e);
        break;
    case CLAP_EVENT_NOTE_CHOKE:
        pushOut(out, e);
        intake().noteChoke(note(*reinterpret_cast<const clap_event_note_t*>(e)));
        break;
    case CLAP_EVENT_NOTE_EXPRESSION:
    {
        const auto& x = *reinterpret_cast<const clap_event_note_expression_t*>(e);
        pushOut(out, e);
        static constexpr AM_HostExpressionKind kKinds[] = {
            AM_HostExpressionKind::Volume,     AM_HostExpressionKind::Pan,
            AM_HostExpressionKind::Tuning,     AM_HostExpressionKind::Vibrato,
            AM_HostExpressionKind::Expression, AM_HostExpressionKind::Brightness,
            AM_HostExpressionKind::Pressure};
        // kKinds is indexed by the host's expression id, so its order must follow CLAP's numbering
        // from 0 to 6.
        static_assert(CLAP_NOTE_EXPRESSION_VOLUME == 0 && CLAP_NOTE_EXPRESSION_PRESSURE == 6);
        // Other ids have no entry and do not reach the intake, although the event has been echoed
        // already.
        if (x.expression_id >= 0 && x.expression_id < static_cast<std::int32_t>(std::size(kKinds)))
            intake().expression({kKinds[x.expression_id], x.channel, x.key, x.note_id, x.value, time});
        break;
    }
    case CLAP_EVENT_PARAM_VALUE:
        applyHostParameterValue(*reinterpret_cast<const clap_event_param_value_t*>(e));
        break;
    case CLAP_EVENT_PARAM_MOD:
    {
        const auto& m = *reinterpret_cast<const clap_event_param_mod_t*>(e);
        // The host's own time: per-note modulation is not shifted by the event delay.
        if (!intake().modulatePerNote(
                {m.param_id, m.amount, m.channel, m.key, m.note_id, static_cast<std::int32_t>(e->time)}))
            report("host automating unknown parameter");
        break;
    }
    case CLAP_EVENT_TRANSPORT:
        handleClapTimingEvent(*reinterpret_cast<const clap_event_transport_t*>(e));
        break;
    case CLAP_EVENT_MIDI:
        pushOut(out, e);
        intake().midi(reinterpret_cast<const clap_event_midi_t*>(e)->data, time);
        break;
    case CLAP_EVENT_MIDI_SYSEX:
    case CLAP_EVENT_MIDI2:
        // The intake receives nothing for these two kinds; they are only passed through.
        pushOut(out, e);
        break;
    default:
        break; // note end, gestures
    }
}

// Looks the parameter up by host id and hands its value to the intake with the event's own time,
// which is not shifted by the event delay. An unknown id is reported and dropped.
void AM_CLAP_Plugin::applyHostParameterValue(const clap_event_param_value_t& e, bool outsideBlock)
{
    const AM_ParamInfo* record = intake().byHostId(e.param_id);
    if (!record)
    {
        report("host automating unknown parameter");
        return;
    }
    // While an id is in gestureList, host values for it are ignored, so automation cannot move
    // that parameter.
    if (std::find(gestureList.begin(), gestureList.end(), e.param_id) != gestureList.end()) return;
    intake().parameterValue(*record, e.value, static_cast<std::int32_t>(e.header.time), outsideBlock);
}

// Accepts a null list, which is what currentOutput holds between blocks, so callers need no test
// of their own.
void AM_CLAP_Plugin::pushOut(const clap_output_events_t* out, const clap_event_header_t* event)
{
    if (out && out->try_push) out->try_push(out, event);
}

// Builds a value event stamped with outputEventTime, so that must be set before the call. The -1
// fields are CLAP wildcards: the value applies to the whole parameter, not to a single note.
void AM_CLAP_Plugin::pushParamValue(const clap_output_events_t* out, clap_id hostId, double value,
                                    std::uint32_t flags)
{
    clap_event_param_value_t e{};
    e.header.size = sizeof e;
    e.header.time = outputEventTime;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = CLAP_EVENT_PARAM_VALUE;
    e.header.flags = flags;
    e.param_id = hostId;
    e.cookie = nullptr;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    pushOut(out, &e.header);
}

// --- host-message routing ----------------------------------------------------------------------

bool AM_CLAP_Plugin::hostSaysAudioThread(bool& known) const
{
    known =
        hostExt.threadCheck && hostExt.threadCheck->is_audio_thread && hostExt.threadCheck->is_main_thread;
    return known && hostExt.threadCheck->is_audio_thread(host);
}

bool AM_CLAP_Plugin::hostSaysMainThread(bool& known) const
{
    known =
        hostExt.threadCheck && hostExt.threadCheck->is_audio_thread && hostExt.threadCheck->is_main_thread;
    return known && hostExt.threadCheck->is_main_thread(host);
}

// Prefers the host's answer and otherwise compares with the thread that last ran process. Before
// the first block that fallback has no processing thread to match.
bool AM_CLAP_Plugin::onAudioThread() const
{
    bool known = false;
    const bool answer = hostSaysAudioThread(known);
    if (known) return answer;
    return std::this_thread::get_id() == audioThread.load(std::memory_order_relaxed);
}

bool AM_CLAP_Plugin::onMainThread() const
{
    bool known = false;
    const bool answer = hostSaysMainThread(known);
    if (known) return answer;
    return std::this_thread::get_id() == mainThread;
}

// Takes messages from the engine on whatever thread it happens to be. A message runs at once on
// the thread it belongs to, is queued if it comes from the other one, and is logged and dropped if
// the thread is neither or the ring is full.
std::intptr_t AM_CLAP_Plugin::audioManHostCallback(std::int32_t code, std::intptr_t value, void* context,
                                                   std::intptr_t extra)
{
    auto* self = static_cast<AM_CLAP_Plugin*>(context);
    if (!self || !self->engine || code == AM_AudioMan::kHost_Unused7 || code == AM_AudioMan::kHost_TimerTick)
        return 0;
    if (code == AM_AudioMan::kHost_MainThreadTickWanted)
    {
        // The main-thread callback runs the engine's tick (request_callback may be called
        // from any thread).
        if (self->host && self->host->request_callback) self->host->request_callback(self->host);
        return 0;
    }
    bool known = false;
    self->hostSaysAudioThread(known);
    if (!known) AM_RealtimeLog::post("AM_CLAP_Plugin::audioManHostCallback: Cannot use thread checks!");
    const bool audio = self->onAudioThread();
    // The main-thread question is asked only after the audio check said no, so at most one of the
    // two flags is true.
    const bool main = !audio && self->onMainThread();
    const HostMessage message{code, static_cast<std::int32_t>(value), self, static_cast<std::int32_t>(extra)};
    switch (code)
    {
    case AM_AudioMan::kHost_ParameterChanged:
    case AM_AudioMan::kHost_MidiAssignmentsChanged:
    case AM_AudioMan::kHost_NoteEnded:
    case AM_AudioMan::kHost_VoicesChanged:
        // These messages write to the output list or touch voice state, which belongs to the audio
        // thread. From the main thread they wait in audioRing until the next process call that
        // gets hold of the intake.
        if (audio)
            self->runAudioThreadHostMessage(code, message.value, message.extra);
        else if (!main || !self->audioRing.push(message))
            AM_RealtimeLog::post("CLAP: Host Callback couldn't be enqueued and will be dropped!");
        break;
    case AM_AudioMan::kHost_AllParametersChanged:
    case AM_AudioMan::kHost_LatencyChanged:
    case AM_AudioMan::kHost_KeyColoursChanged:
    case AM_AudioMan::kHost_BrowserHostCheck:
    case AM_AudioMan::kHost_ParameterTitlesChanged:
        // These lead to host calls that CLAP allows on the main thread only, so the audio thread
        // queues them and asks for a callback.
        if (main)
            self->runMainThreadHostMessage(code);
        else if (!audio || !self->mainRing.push(message))
            AM_RealtimeLog::post("CLAP: Host Callback couldn't be enqueued and will be dropped!");
        else if (self->host && self->host->request_callback)
            // Hosts without timers drain the ring from on_main_thread; this call is
            // allowed from any thread.
            self->host->request_callback(self->host);
        break;
    default:
        AM_RealtimeLog::post("Detecting thread for host callback message failed! Message type was %d", code);
        break;
    }
    return 0;
}

// Empties mainRing and then tells the host if the voice count has changed. A call from the wrong
// thread is logged but carried out all the same.
void AM_CLAP_Plugin::pumpMainThread(void* context)
{
    auto* self = static_cast<AM_CLAP_Plugin*>(context);
    if (!self) return;
    bool known = false;
    // The order of the operands matters: the call on the left sets known before the right side
    // reads it.
    if (!self->hostSaysMainThread(known) && known)
        AM_RealtimeLog::post("thread-error: this code must be running on the main thread");
    if (!self->engine) return;
    HostMessage message;
    while (self->mainRing.pop(message))
        self->runMainThreadHostMessage(message.code);
    if (const std::int32_t count = self->voiceCount(); count != self->lastReportedVoiceCount)
    {
        // Stored before the host is told, because the host may respond by calling voiceInfoGet,
        // which returns this field.
        self->lastReportedVoiceCount = count;
        if (self->hostExt.voiceInfo)
        {
            if (self->hostExt.voiceInfo->changed)
                self->hostExt.voiceInfo->changed(self->host);
            else
                self->reportToHost("clap_host_voice_info is partially implemented");
        }
    }
}

void AM_CLAP_Plugin::rescanHostParameters(std::uint32_t flags)
{
    if (!hostExt.params) return;
    // Only rescan is called here, but the extension counts as usable only when all three of its
    // functions exist.
    if (hostExt.params->rescan && hostExt.params->clear && hostExt.params->request_flush)
        hostExt.params->rescan(host, flags);
    else
        reportToHost("clap_host_params is partially implemented");
}

void AM_CLAP_Plugin::runMainThreadHostMessage(std::int32_t code)
{
    if (!engine) return;
    if (code == 2 || code == 12)
    {
        // During a load the host itself started, it is neither asked to read the parameters again
        // nor told that the project has changed.
        if (hostStartedLoad) return;
        // Code 2 has the host read the values again, code 12 their texts. Both then mark the state
        // as changed.
        rescanHostParameters(code == 2 ? CLAP_PARAM_RESCAN_VALUES : CLAP_PARAM_RESCAN_TEXT);
        if (hostExt.state)
        {
            if (hostExt.state->mark_dirty)
                hostExt.state->mark_dirty(host);
            else
                reportToHost("clap_host_state is partially implemented");
        }
        return;
    }
    if (code == 3)
    {
        const AM_ProcessDescription* d = engine->getProcessDescription();
        const int latency = d->latency;
        if (hostExt.latency && hostExt.latency->changed)
        {
            // CLAP lets a plugin announce a new latency only during activation, hence the request
            // for a restart. The flag keeps further changes from asking again while that request
            // is pending.
            if (latencyRestart)
                AM_STD::logPrintf(
                    "CLAP %s already asked host to restart due to latency change, but did not yet "
                    "report latency to host. Will not ask for restart until activation and report "
                    "latency of %d samples right away.",
                    d->displayName, latency);
            else
            {
                AM_STD::logPrintf(
                    "CLAP %s asks for restart in order to notify about latency change to %d samples",
                    d->displayName, latency);
                latencyRestart = true;
                if (host->request_restart) host->request_restart(host);
            }
        }
        else if (hostExt.latency)
            reportToHost("clap_host_latency is partially implemented");
        else
            AM_STD::logPrintf(
                "CLAP %s asks for restart due to latency change but host doesn't support latency",
                d->displayName);
    }
}

void AM_CLAP_Plugin::runAudioThreadHostMessage(std::int32_t code, std::int32_t value, std::int32_t extra)
{
    if (!engine) return;
    switch (code)
    {
    case AM_AudioMan::kHost_ParameterChanged:
    {
        const AM_ParamInfo* info = byInternal(value);
        // A parameter without a record, or one of the complex kind, has no single number to send
        // as a value event.
        if (!info || info->kindLow() == kParamKind_Complex) return; // texts go to the editor alone
        const float current = engine->getParameterValue(info->ParamID, false);
        const char* name = host && host->name ? host->name : "";
        // Two hosts, recognised by name without regard to case, are sent no value events from
        // here.
        const bool silentHost = strcasecmp(name, "Cakewalk") == 0 || strcasecmp(name, "Sonar") == 0;
        // True for the first two seconds after initTick. The division drops the remainder, so 1999
        // ms counts as 1 and is still settling, while 2000 ms counts as 2 and is not.
        const bool settling =
            (static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count()) -
             initTick) /
                1000 <
            2;
        // The flag asks the host to show the value without recording it. currentOutput is null
        // outside a block, and then nothing is sent.
        if (!silentHost && !settling && (info->flags & kParam_Automatable) && info->hostIndex >= 0 &&
            currentOutput)
            pushParamValue(currentOutput, static_cast<clap_id>(info->hostIndex), current,
                           CLAP_EVENT_DONT_RECORD);
        return;
    }
    case AM_AudioMan::kHost_MidiAssignmentsChanged:
        return;
    case AM_AudioMan::kHost_NoteEnded:
    {
        // The engine packs the channel above the key; the voice circuit's note id comes
        // as the extra argument, plus one (0: the note had none).
        const auto packed = static_cast<std::uint32_t>(value);
        // 131132 is 2 * 65536 + 60, so channel 2 and key 60. An extra of 8 means note id 7, and 0
        // becomes -1, CLAP's value for no id. The mask 0x7FFF keeps the channel from turning
        // negative in 16 bits.
        intake().reportVoiceEnded({static_cast<std::int16_t>((packed >> 16) & 0x7FFF),
                                   static_cast<std::int16_t>(packed & 0x7F), extra > 0 ? extra - 1 : -1});
        return;
    }
    case AM_AudioMan::kHost_VoicesChanged:
        // The count is only stored here; the host's notification about voices is called from
        // pumpMainThread.
        voiceReport.store(value, std::memory_order_relaxed);
        return;
    default:
        AM_RealtimeLog::post("Unhandled host message for audio thread received!");
        return;
    }
}

bool AM_CLAP_Plugin::voiceInfoGet(clap_voice_info_t* info)
{
    const std::int32_t capacity = voiceCapacity();
    // A negative count means none has been reported yet; the full capacity is given until
    // pumpMainThread stores a real one.
    if (lastReportedVoiceCount < 0) lastReportedVoiceCount = capacity;
    AM_STD::logPrintf("AM_CLAP_Plugin::voiceInfoGet VoiceCount %d Capacity %d", lastReportedVoiceCount,
                      capacity);
    info->voice_count = static_cast<std::uint32_t>(lastReportedVoiceCount);
    info->voice_capacity = static_cast<std::uint32_t>(capacity);
    // No flag is set, so the host is not told that overlapping notes on one key are supported.
    info->flags = 0;
    return true;
}
