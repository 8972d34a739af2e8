/*
 * Takes what a host sends (transport, notes, expressions, MIDI, parameter values) and passes it to
 * the engine in the engine's own terms. A block runs enterBlock, beginBlock, the events, endBlock
 * and leaveBlock. If the engine refuses the block, blockHeld makes the event methods store their
 * input, and the next block that enters replays it through the same methods. Controls set from
 * other threads go through one slot per control and a ring of ids that enterBlock drains. In the
 * other direction, parameter changes and ended voices wait in two queues until endBlock gives them
 * to the sink.
 */
#include "DovuvUzuzuzuFrame/AM_HostIntake.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <thread>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_MusicalTime.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The wildcard -1 would become channel 0 here, so callers that accept wildcards test for kAny
// before they clamp.
std::int32_t clampChannel(std::int32_t c)
{
    return std::clamp(c, 0, 15);
}
std::int32_t clampKey(std::int32_t k)
{
    return std::clamp(k, 0, 127);
}
// Offsets are later cast to unsigned, where -1 would turn into 4294967295, a time far beyond the
// block. The upper end is left as it came.
std::int32_t offsetOf(std::int32_t offset)
{
    return std::max(offset, 0);
}

// Only -1 means "every channel": another negative channel is clamped as a note-on clamps
// it, so a note-off reaches the note its note-on started.
template <typename F>
void forEachChannel(std::int32_t channel, F&& f)
{
    if (channel != AM_HostIntake::kAny) return f(clampChannel(channel));
    for (std::int32_t c = 0; c < 16; ++c)
        f(c);
}
} // namespace

// Adds at the tail of a ring described by head and count: with head at the last slot and count 1,
// the new item goes to slot 0. A full queue refuses the new item and keeps the older ones, and the
// loss is counted for endBlock to log.
template <typename T>
bool AM_HostIntake::ReportQueue<T>::push(const T& item) noexcept
{
    if (count >= kReportRoom)
    {
        ++lost;
        return false;
    }
    items[static_cast<std::size_t>((head + count) % kReportRoom)] = item;
    ++count;
    return true;
}

// Binds the intake to an engine and puts its state back to the start. It writes plain fields
// without a lock, so no block or other intake call may be running.
void AM_HostIntake::engage(AM_AudioMan& engine)
{
    target = &engine;
    // A negative count would become a huge size in the cast below, hence the floor of 0. The table
    // is indexed by the host's parameter number, which makes byHostId a bounds check and one read.
    const std::int32_t n = std::max(engine.getNumParams(true), 0);
    byHost.assign(static_cast<std::size_t>(n), nullptr);
    for (std::int32_t k = 0; k < n; ++k)
        byHost[static_cast<std::size_t>(k)] = engine.getParamInfo(k, true);
    AM_PreferencesAudio* preferences = engine.getAudioPreferences();
    resetPreference = preferences ? preferences->placeOf("ResetMidiCtrls") : nullptr;
    // The label is looked up once here, so that a transport start has just two values to compare.
    resetOnStart = MidiControlReset::byLabel("YES");
    // Starting from stopped makes a first transport that is already playing count as a change.
    playing = false;
    expressionsSeen = false;
    tunedNotes.fill(TunedNote{});
    parameterReports.count = endedVoices.count = 0;
    blockHeld = blockEntered = false;
    heldCount = heldRunStart = 0;
    heldLost = 0;
    heldTransport = {};
    // The slot states and the ring are cleared together. A slot left marked as waiting while its
    // id is gone from the ring would not be queued again, since postControl adds an id just when
    // the mark goes from clear to set.
    for (PostedSlot& slot : postedSlots)
        slot.state.store(0, std::memory_order_relaxed);
    postedHead.store(0, std::memory_order_relaxed);
    postedTail.store(0, std::memory_order_release);
}

// With target null the event methods return early and enterBlock answers false. Held events may
// still point to parameter records, but engage empties that array before a new engine is used.
void AM_HostIntake::release() noexcept
{
    target = nullptr;
    byHost.clear();
    resetPreference = nullptr;
}

const AM_ParamInfo* AM_HostIntake::byHostId(std::uint32_t hostId) const noexcept
{
    return hostId < byHost.size() ? byHost[hostId] : nullptr;
}

void AM_HostIntake::setObserver(Observer fn, void* context) noexcept
{
    observer.store(nullptr, std::memory_order_release);
    observerContext.store(context, std::memory_order_release);
    // Stored last with release: an observe call that sees this function through its acquire load
    // also sees the context stored above.
    observer.store(fn, std::memory_order_release);
}

void AM_HostIntake::observe(const AM_IntakeEvent& event) noexcept
{
    if (Observer fn = observer.load(std::memory_order_acquire))
        fn(observerContext.load(std::memory_order_acquire), event);
}

// --- the block's window ------------------------------------------------------------------------

bool AM_HostIntake::enterBlock() noexcept
{
    // Three outcomes follow: without a target neither flag is set, a refused entry sets blockHeld,
    // and a granted one sets blockEntered.
    blockEntered = target && target->enterHostBlock();
    blockHeld = target && !blockEntered;
    // blockHeld must already be false here, because the replay calls the ordinary event methods
    // and they would store the events again. Held events go before the posted controls, and both
    // go before the events of the new block.
    if (blockEntered && (heldCount > 0 || heldTransport.flags != 0)) replayHeldEvents();
    if (blockEntered) drainPostedControls();
    return blockEntered;
}

void AM_HostIntake::leaveBlock() noexcept
{
    if (blockEntered && target) target->leaveHostBlock();
    // Clearing blockHeld as well means that an event arriving between blocks goes to the engine
    // directly and not into the held array.
    blockEntered = blockHeld = false;
}

namespace
{
// Controller 64 is the sustain pedal, released below 64: value 63 counts, 64 does not. Controllers
// 120 and 123 are MIDI's all sound off and all notes off, which release at whatever value they
// carry.
bool isReleasingController(std::int32_t controller, std::int32_t value)
{
    return (controller == 64 && value < 64) || controller == 120 || controller == 123;
}
// Finds the messages that may use the reserved end of the held array. The channel is masked off
// first, so 0x93 is read as 0x90, and a note-on with velocity 0 counts as a note-off, as MIDI
// defines it.
bool isReleasingMidi(const std::uint8_t bytes[3])
{
    const std::int32_t status = bytes[0] & 0xF0;
    const std::int32_t data1 = bytes[1] & 0x7F, data2 = bytes[2] & 0x7F;
    return status == 0x80 || (status == 0x90 && data2 == 0) || (status == 0xB0 && isReleasingController(data1, data2));
}
} // namespace

// The kind is compared first, because the fields read afterwards belong to one kind. Parameters
// match by the address of their record, modulations by parameter, channel, key and note id
// together. The remaining kinds match nothing, so they are not merged.
bool AM_HostIntake::HeldEvent::sameTarget(const HeldEvent& other) const noexcept
{
    if (kind != other.kind) return false;
    if (kind == Parameter) return parameter.record == other.parameter.record;
    if (kind == NoteModulation)
        return modulation.hostId == other.modulation.hostId && modulation.channel == other.modulation.channel &&
               modulation.key == other.modulation.key && modulation.noteId == other.modulation.noteId;
    return false;
}

void AM_HostIntake::holdEvent(const HeldEvent& event, bool releasing) noexcept
{
    // A host that sets a value or modulates every block would fill the room over a long
    // load: a value or modulation for a target the stretch already holds replaces that one.
    // Only within the run of values since the last other event, which may depend on the
    // value it saw (a controller learned onto the same parameter, a note that starts with
    // it), so what every event meets at the replay stays as it was.
    const bool coalesces = event.kind == HeldEvent::Parameter || event.kind == HeldEvent::NoteModulation;
    if (coalesces)
        for (std::int32_t k = heldCount - 1; k >= heldRunStart; --k)
            if (heldEvents[static_cast<std::size_t>(k)].sameTarget(event))
            {
                // The new value takes over the array position of the old one, so a run of values
                // costs one entry per target however many blocks it lasts.
                heldEvents[static_cast<std::size_t>(k)] = event;
                return;
            }
    // Other events must stop kHeldReleaseRoom entries before the end, and releasing ones may fill
    // those too. A flood of values during a long load therefore leaves room for note-offs.
    const std::int32_t room = releasing ? kHeldEvents : kHeldEvents - kHeldReleaseRoom;
    if (heldCount < room)
        heldEvents[static_cast<std::size_t>(heldCount++)] = event;
    else
        ++heldLost;
    // Moves the run's start behind this event. With a value at index 0 and a note at index 1 the
    // start becomes 2, so a second value for the same parameter is added at index 2 and the note
    // still meets the first. An event that found no room closes the run as well.
    if (!coalesces) heldRunStart = heldCount;
}

// The sample offset is not kept, since it belonged to a block that was not rendered. Of the three
// note kinds, note-offs and chokes count as releasing.
void AM_HostIntake::holdNote(HeldEvent::Kind kind, const AM_HostNote& n) noexcept
{
    HeldEvent e{};
    e.kind = kind;
    e.note = {n.channel, n.key, n.noteId, n.tuning, n.velocity};
    holdEvent(e, kind != HeldEvent::NoteOn);
}

// One record serves four kinds of event. number is the key for poly pressure and the controller
// number for controllers; channel pressure and pitch bend pass 0.
void AM_HostIntake::holdControl(HeldEvent::Kind kind, std::int32_t channel, std::int32_t number, float value,
                                bool releasing) noexcept
{
    HeldEvent e{};
    e.kind = kind;
    e.control = {channel, number, value};
    holdEvent(e, releasing);
}

// Feeds the stored input through the public event methods at offset 0, which clamp and translate
// it as they do for live input. enterBlock calls it after the engine has let the block in.
void AM_HostIntake::replayHeldEvents() noexcept
{
    // The transport goes first, so a reset requested by a start of playback is asked for before
    // the held notes are queued.
    if (heldTransport.flags != 0) applyTransport(heldTransport);
    heldTransport = {};
    // Held events play at the start of the block, in the order they came.
    for (std::int32_t k = 0; k < heldCount; ++k)
    {
        const HeldEvent& e = heldEvents[static_cast<std::size_t>(k)];
        const auto asNote = [&e]
        {
            AM_HostNote n;
            n.channel = e.note.channel;
            n.key = e.note.key;
            n.noteId = e.note.noteId;
            n.velocity = e.note.velocity;
            n.tuning = e.note.tuning;
            return n;
        };
        switch (e.kind)
        {
        case HeldEvent::NoteOn:
            noteOn(asNote());
            break;
        case HeldEvent::NoteOff:
            noteOff(asNote());
            break;
        case HeldEvent::NoteChoke:
            noteChoke(asNote());
            break;
        case HeldEvent::PolyPressure:
            polyPressure(e.control.channel, e.control.number, e.control.value, 0);
            break;
        case HeldEvent::Expression:
            expression({e.expression.kind, e.expression.channel, e.expression.key, e.expression.noteId,
                        e.expression.value, 0});
            break;
        case HeldEvent::Midi:
            midi(e.midi, 0);
            break;
        case HeldEvent::Controller:
            // The value travelled as a float, which represents the controller range 0 to 127
            // exactly, so the cast gives back the same integer.
            controller(e.control.channel, e.control.number, static_cast<std::int32_t>(e.control.value), 0);
            break;
        case HeldEvent::ChannelPressure:
            channelPressure(e.control.channel, e.control.value, 0);
            break;
        case HeldEvent::PitchBend:
            pitchBend(e.control.channel, e.control.value, 0);
            break;
        case HeldEvent::Parameter:
            if (e.parameter.record) parameterValue(*e.parameter.record, e.parameter.value, 0);
            break;
        case HeldEvent::NoteModulation:
            modulatePerNote({e.modulation.hostId, e.modulation.amount, e.modulation.channel, e.modulation.key,
                             e.modulation.noteId, 0});
            break;
        }
    }
    // Both must return to 0 together: a run start left at 5 would keep the next stretch from
    // merging values until it had passed that index.
    heldCount = heldRunStart = 0;
    if (heldLost > 0)
    {
        AM_RealtimeLog::post("AM_HostIntake: %u events lost while a load held the engine", heldLost);
        heldLost = 0;
    }
}

// --- transport ---------------------------------------------------------------------------------

void AM_HostIntake::beginBlock(const AM_HostTransport& transport, std::int32_t frames) noexcept
{
    if (!target) return;
    // While a load holds the engine the process record is left alone. The transport still goes on
    // to applyTransport, which stores it.
    if (!blockHeld)
        if (AM_ProcessRecord* r = target->getProcessRecord()) r->numSamples = std::max(frames, 0);
    applyTransport(transport);
}

void AM_HostIntake::applyTransport(const AM_HostTransport& t) noexcept
{
    if (!target) return;
    if (blockHeld)
    {
        // The latest value of each part reaches the engine when the next block enters.
        AM_HostTransport& h = heldTransport;
        if (t.flags & AM_HostTransport::kHasPlayState) h.playing = t.playing;
        if (t.flags & AM_HostTransport::kHasTempo) h.tempo = t.tempo;
        if (t.flags & AM_HostTransport::kHasSignature)
        {
            h.numerator = t.numerator;
            h.denominator = t.denominator;
        }
        if (t.flags & AM_HostTransport::kHasPosition)
        {
            h.quarters = t.quarters;
            h.barStart = t.barStart;
        }
        // Flags add up over the held blocks: a tempo from the first and a position from the third
        // are both applied at the replay.
        h.flags |= t.flags;
        return;
    }
    AM_ProcessRecord* r = target->getProcessRecord();
    if (!r) return;
    // Acts on a change of play state and not on the state itself, because a host may send it with
    // each block. playing is updated before the position is set below, which uses it.
    if ((t.flags & AM_HostTransport::kHasPlayState) && t.playing != playing)
    {
        playing = t.playing;
        target->transportChanged.store(1, std::memory_order_release);
        // The preference's options are "NO" and "YES": its mere presence is no request.
        if (playing && resetPreference && resetPreference->load(std::memory_order_acquire) == resetOnStart)
        {
            observe({AM_IntakeEvent::kReset, 0, 0.0f, 0.0, 0, -1});
            target->requestReset();
        }
    }
    if (t.flags & AM_HostTransport::kHasTempo)
        r->tempo = std::isfinite(t.tempo) && t.tempo > 0.0 ? t.tempo : 120.0;
    if (t.flags & AM_HostTransport::kHasSignature)
    {
        // A 6/8 bar gives 4 * 6 / 8 = 3 quarters. A zero or negative part falls back to 4
        // quarters, which also avoids dividing by zero.
        const bool sound = t.numerator > 0 && t.denominator > 0;
        r->quartersPerBar =
            sound ? 4.0f * static_cast<float>(t.numerator) / static_cast<float>(t.denominator) : 4.0f;
    }
    if (t.flags & AM_HostTransport::kHasPosition)
        AM_MusicalTime::setCurrentQuarter(*r, t.quarters, t.barStart, playing);
}

// --- notes and expressions ---------------------------------------------------------------------

void AM_HostIntake::queue(std::int32_t type, std::int32_t channel, float key, float value,
                          std::int32_t offset) noexcept
{
    observe({type, channel, key, value, offset, -1});
    // target is used unchecked here and in note and deliverExpression: the calling method has
    // tested it and has made the offset non-negative.
    target->queueMidiEvent(type, channel, key, value, static_cast<std::uint32_t>(offset));
}

void AM_HostIntake::note(std::int32_t channel, float key, float velocity, std::int32_t offset,
                         std::int32_t noteId) noexcept
{
    observe({AMET_Note, channel, key, velocity, offset, noteId});
    // The key may be fractional, as it includes the note's tuning. The note id goes along, which
    // queueMidiEvent has no argument for.
    target->queueNoteEvent(channel, key, velocity, static_cast<std::uint32_t>(offset), noteId);
}

void AM_HostIntake::deliverExpression(std::int32_t type, std::int32_t channel, std::int32_t key,
                                      std::int32_t noteId, double value, std::int32_t offset) noexcept
{
    AM_MidiEvent m;
    m.type = type;
    m.channel = channel;
    m.id = channel;
    m.key = key;
    // Voices know their notes by key and channel (their voice events carry no host note
    // id), so a value stored under the host's id would reach none: the id has done its
    // part once it named the key and channel.
    m.noteId = -1;
    m.value = value;
    m.field2 = static_cast<float>(value);
    m.timestamp = static_cast<std::uint32_t>(offset);
    // The observer is given the host's own note id, although the event itself carries -1.
    observe({type, channel, static_cast<float>(key), value, offset, noteId});
    std::uint32_t time = m.timestamp;
    target->receiveEvent(m, time);
}

void AM_HostIntake::resetExpressions(std::int32_t channel, std::int32_t key, std::int32_t noteId,
                                     std::int32_t offset) noexcept
{
    static constexpr std::pair<std::int32_t, double> kResets[6] = {
        {AMET_NoteExpression_Volume, 1.0},     {AMET_NoteExpression_Pan, 0.5},
        {AMET_NoteExpression_Tuning, 0.0},     {AMET_NoteExpression_Expression, 0.0},
        {AMET_NoteExpression_Brightness, 0.5}, {AMET_NoteExpression_Vibrato, 0.0}};
    // Pressure has its own event type outside the table, so it is reset separately. With the six
    // expressions that makes seven events ahead of a note, at the same offset as the note.
    queue(AMET_Pressure, channel, static_cast<float>(key), 0.0f, offset);
    for (const auto& [type, value] : kResets)
        deliverExpression(type, channel, key, noteId, value, offset);
}

void AM_HostIntake::noteOn(const AM_HostNote& n) noexcept
{
    if (!target) return;
    if (blockHeld) return holdNote(HeldEvent::NoteOn, n);
    // Wildcards have no meaning for a note-on, so -1 simply clamps to channel 0 or key 0.
    const std::int32_t channel = clampChannel(n.channel);
    const std::int32_t key = clampKey(n.key);
    const std::int32_t offset = offsetOf(n.offset);
    const double v = std::isfinite(n.velocity) ? n.velocity : 1.0;
    // Velocity 0.5 becomes 63.5. The lower limit is 1 because a note event with velocity 0 means a
    // note-off, so a very soft note would otherwise release instead of sound. A non-finite
    // velocity plays at 127.
    const float velocity = std::clamp(static_cast<float>(v * 127.0), 1.0f, 127.0f);
    // A key's expressions belong to its previous note: the new one starts from neutral.
    if (expressionsSeen) resetExpressions(channel, key, n.noteId, offset);
    const float tuning = std::isfinite(n.tuning) ? n.tuning : 0.0f;
    const float pitch = static_cast<float>(key) + tuning;
    // A pitch that rounds to its own key needs no entry, since takeTunedPitch falls back to the
    // plain key. Key 60 tuned by 0.3 gives 60.3 and rounds to 60; tuned by 0.7 it gives 60.7,
    // rounds to 61, and is remembered so that the note-off can name 60.7.
    if (std::floor(pitch + 0.5f) != static_cast<float>(key)) rememberTunedNote(channel, key, n.noteId, pitch);
    note(channel, pitch, velocity, offset, n.noteId);
}

void AM_HostIntake::rememberTunedNote(std::int32_t channel, std::int32_t key, std::int32_t noteId,
                                      float pitch) noexcept
{
    // Ends on the first free entry, or on the one with the lowest order if the table is full. That
    // oldest note is then overwritten, and its note-off will use the plain key.
    TunedNote* slot = &tunedNotes[0];
    for (TunedNote& t : tunedNotes)
    {
        if (t.channel < 0)
        {
            slot = &t;
            break;
        }
        if (t.order < slot->order) slot = &t;
    }
    *slot = {channel, key, noteId, pitch, tunedOrder++};
}

// Gives the pitch a note-off has to name and frees the entry, so one note-off uses up one note. If
// key 60 was started at 60.7 and then at 60.8 without ids, the first note-off gets 60.7 and the
// second 60.8.
float AM_HostIntake::takeTunedPitch(std::int32_t channel, std::int32_t key, std::int32_t noteId) noexcept
{
    TunedNote* found = nullptr;
    for (TunedNote& t : tunedNotes)
    {
        if (t.channel < 0) continue;
        // An id names its note wherever the host says it is; without one the oldest note
        // at the key goes first, as the engine releases a key's notes.
        const bool named = noteId >= 0 ? t.noteId == noteId : t.channel == channel && t.key == key;
        if (named && (!found || t.order < found->order)) found = &t;
    }
    if (!found) return static_cast<float>(key);
    const float pitch = found->pitch;
    // A negative channel marks the entry as free; rememberTunedNote and the search above both test
    // for it.
    found->channel = -1;
    return pitch;
}

void AM_HostIntake::forgetTunedNotes(std::int32_t channel) noexcept
{
    // Needed when a whole channel is released: a leftover entry would give its old pitch to a
    // later note-off for the same key.
    for (TunedNote& t : tunedNotes)
        if (t.channel == channel) t.channel = -1;
}

void AM_HostIntake::noteOff(const AM_HostNote& n) noexcept
{
    if (!target) return;
    if (blockHeld) return holdNote(HeldEvent::NoteOff, n);
    const std::int32_t offset = offsetOf(n.offset);
    // An id names one note: the engine finds its key and channel, whatever wildcards the
    // host put beside it.
    if (n.noteId >= 0 && (n.key == kAny || n.channel == kAny))
    {
        // Called for its side effect: the entry with this id is freed, and the pitch is not needed
        // because the id names the note.
        takeTunedPitch(kAny, kAny, n.noteId);
        // Wildcards are passed on as -1 instead of being spread over 16 channels, so the note gets
        // a single note-off.
        note(n.channel == kAny ? kAny : clampChannel(n.channel), n.key == kAny ? -1.0f : clampKey(n.key),
             0.0f, offset, n.noteId);
        return;
    }
    forEachChannel(n.channel,
                   [&](std::int32_t c)
                   {
                       if (n.key == kAny)
                       {
                           forgetTunedNotes(c);
                           // Without a key or a usable id the whole channel is released by one
                           // event. Channel -1 repeats this for the 16 channels.
                           queue(AMET_AllNotesOff, c, 0.0f, 0.0f, offset);
                       }
                       else
                           note(c, takeTunedPitch(c, clampKey(n.key), n.noteId), 0.0f, offset, n.noteId);
                   });
}

void AM_HostIntake::noteChoke(const AM_HostNote& n) noexcept
{
    if (!target) return;
    if (blockHeld) return holdNote(HeldEvent::NoteChoke, n);
    const std::int32_t offset = offsetOf(n.offset);
    auto choke = [&](std::int32_t channel, float key)
    {
        observe({AMET_NoteChoke, channel, key, 0.0, offset, n.noteId});
        target->queueNoteChoke(channel, key, static_cast<std::uint32_t>(offset), n.noteId);
    };
    // An id beside a wildcard goes out as one choke that keeps the wildcard as -1. Spreading it
    // would send the same id 16 times.
    if (n.noteId >= 0 && (n.key == kAny || n.channel == kAny))
        return choke(n.channel == kAny ? kAny : clampChannel(n.channel),
                     n.key == kAny ? -1.0f : static_cast<float>(clampKey(n.key)));
    forEachChannel(n.channel,
                   [&](std::int32_t c)
                   {
                       if (n.key == kAny) forgetTunedNotes(c);
                       choke(c, n.key == kAny ? -1.0f : clampKey(n.key));
                   });
}

void AM_HostIntake::polyPressure(std::int32_t channel, std::int32_t key, float pressure,
                                 std::int32_t offset) noexcept
{
    if (!target) return;
    if (blockHeld) return holdControl(HeldEvent::PolyPressure, channel, key, pressure, false);
    queue(AMET_Pressure, clampChannel(channel), static_cast<float>(clampKey(key)), pressure,
          offsetOf(offset));
}

void AM_HostIntake::expression(const AM_HostExpression& x) noexcept
{
    if (!target) return;
    if (blockHeld)
    {
        HeldEvent e{};
        e.kind = HeldEvent::Expression;
        e.expression = {x.kind, x.channel, x.key, x.noteId, x.value};
        return holdEvent(e, false);
    }
    // From now on noteOn resets a key's expressions before it starts a note there.
    expressionsSeen = true;
    std::int32_t channel = clampChannel(x.channel);
    std::int32_t key = clampKey(x.key);
    // Addressed by the note id alone, the expression belongs to the note with that id (the
    // clamped wildcards would name key 0); an id no sounding note carries reaches none.
    if (x.noteId >= 0 && (x.key == kAny || x.channel == kAny))
    {
        float noteKey = 0.0f;
        // The lookup replaces both channel and key, even if the host gave one of them. The early
        // return avoids sending the value to whichever note happens to match the clamped numbers.
        if (!target->noteOfId(x.noteId, channel, noteKey)) return;
        // Rounds the sounding pitch to the nearest key: 59.6 becomes 60, where cutting off the
        // fraction would give 59.
        key = clampKey(static_cast<std::int32_t>(std::floor(noteKey + 0.5f)));
    }
    const std::int32_t offset = offsetOf(x.offset);
    // Stays -1 for a kind the switch does not list, and the last line then delivers nothing.
    std::int32_t type = -1;
    switch (x.kind)
    {
    case AM_HostExpressionKind::Volume:
        type = AMET_NoteExpression_Volume;
        break;
    case AM_HostExpressionKind::Pan:
        type = AMET_NoteExpression_Pan;
        break;
    case AM_HostExpressionKind::Tuning:
        type = AMET_NoteExpression_Tuning;
        break;
    case AM_HostExpressionKind::Vibrato:
        type = AMET_NoteExpression_Vibrato;
        break;
    case AM_HostExpressionKind::Expression:
        type = AMET_NoteExpression_Expression;
        break;
    case AM_HostExpressionKind::Brightness:
        type = AMET_NoteExpression_Brightness;
        // The value is reported but delivered unchanged.
        if (x.value > 1.0 || x.value < 0.0)
            AM_RealtimeLog::post("CLAP_NOTE_EXPRESSION_BRIGHTNESS > 1.0 or < 0.0: %f", x.value);
        break;
    case AM_HostExpressionKind::Pressure:
        // Pressure is a queued event and not a note expression, so it leaves here without reaching
        // deliverExpression.
        queue(AMET_Pressure, channel, static_cast<float>(key), static_cast<float>(x.value), offset);
        return;
    }
    if (type >= 0) deliverExpression(type, channel, key, x.noteId, x.value, offset);
}

// --- MIDI ----------------------------------------------------------------------------------------

void AM_HostIntake::midi(const std::uint8_t bytes[3], std::int32_t offset) noexcept
{
    if (!target || !bytes) return;
    if (blockHeld)
    {
        HeldEvent e{};
        e.kind = HeldEvent::Midi;
        std::memcpy(e.midi, bytes, sizeof e.midi);
        // The raw bytes are stored and decoded at the replay. Just the choice of reserved room
        // needs a look at them now.
        return holdEvent(e, isReleasingMidi(bytes));
    }
    const std::int32_t status = bytes[0] & 0xF0;
    const std::int32_t channel = bytes[0] & 0x0F;
    // MIDI data bytes have 7 bits; the mask keeps a stray high bit from producing keys or values
    // above 127.
    const std::uint8_t data1 = bytes[1] & 0x7F, data2 = bytes[2] & 0x7F;
    const std::int32_t time = offsetOf(offset);
    switch (status)
    {
    case 0x90:
        // A note-on with velocity 0 needs no case of its own, since value 0 already makes the note
        // event a release.
        queue(AMET_Note, channel, data1, data2, time);
        break;
    case 0x80:
        queue(AMET_Note, channel, data1, 0.0f, time);
        break;
    case 0xA0:
        queue(AMET_Pressure, channel, data1, static_cast<float>(data2) / 127.0f, time);
        break;
    case 0xB0:
        controller(channel, data1, data2, time);
        break;
    case 0xC0:
        observe({AM_IntakeEvent::kProgram, 0, static_cast<float>(data1), 0.0, 0, -1});
        // The editor and the host hear of the new program's values.
        if (target->setMidiProgram(data1, nullptr))
            target->callHost(AM_AudioMan::kHost_AllParametersChanged, 0);
        break;
    case 0xD0:
        channelPressure(channel, static_cast<float>(data1) / 127.0f, time);
        break;
    case 0xE0:
        // The two data bytes form a 14-bit number with its centre at 8192: bytes 0 and 64 give 0,
        // two zero bytes give -1, and 127 and 127 give 8191 / 8192, just below 1.
        pitchBend(channel, static_cast<float>((data2 * 128 + data1) - 8192) / 8192.0f, time);
        break;
    default:
        break; // system messages
    }
}

void AM_HostIntake::controller(std::int32_t channel, std::int32_t controller, std::int32_t value,
                               std::int32_t offset) noexcept
{
    if (!target) return;
    if (blockHeld)
        return holdControl(HeldEvent::Controller, channel, controller, static_cast<float>(value),
                           isReleasingController(controller, value));
    deliverController(channel, controller, value, offset);
}

void AM_HostIntake::deliverController(std::int32_t channel, std::int32_t controller, std::int32_t value,
                                      std::int32_t offset) noexcept
{
    channel = clampChannel(channel);
    observe({AM_IntakeEvent::kController, channel, static_cast<float>(controller), static_cast<double>(value),
             offsetOf(offset), -1});
    // The observer above sees the value as the host sent it, while the engine gets it limited to 0
    // to 127.
    target->midiController(channel, controller, std::clamp(value, 0, 127), offsetOf(offset));
}

// --- controllers set outside the blocks ----------------------------------------------------------

void AM_HostIntake::postControl(std::int32_t channel, std::int32_t controller, float value) noexcept
{
    // Channel pressure and pitch bend have controller numbers of their own in this table.
    // kPostedBend is the highest, so a larger number would index past the slots.
    if (!target || controller < 0 || controller > kPostedBend) return;
    channel = clampChannel(channel);
    // The block's own thread (a host that sets from its process call, or one that runs its
    // blocks on the main thread): an event like the block's, kept while a load holds it.
    if (target->isHostBlockThread())
    {
        if (controller == kPostedPressure)
            channelPressure(channel, value, 0);
        else if (controller == kPostedBend)
            pitchBend(channel, value, 0);
        else
            this->controller(channel, controller, static_cast<std::int32_t>(value), 0);
        return;
    }
    // Packs both numbers into one index: controller 7 on channel 2 gives 7 * 16 + 2 = 114, and
    // deliverPosted gets them back as 114 / 16 = 7 and 114 % 16 = 2.
    const std::int32_t id = controller * 16 + channel;
    PostedSlot& slot = postedSlots[static_cast<std::size_t>(id)];
    // A value of a slot that still waits joins it: played later, the older one would undo
    // this one.
    if (!(slot.state.load(std::memory_order_acquire) & kPostedWaiting) && !target->mustHandToAudioThread() &&
        target->beginDirectSet())
    {
        deliverPosted(id, value);
        target->endDirectSet();
        return;
    }
    // The value is written before the state changes. The audio thread reads them in the opposite
    // order, so it either finds this value or sees its own exchange on the state fail.
    slot.value.store(std::bit_cast<std::uint32_t>(value), std::memory_order_release);
    std::uint32_t state = slot.state.load(std::memory_order_relaxed);
    // The count changes with each post, even if the waiting mark is already set. With the mark
    // alone, applyPosted could not tell that a newer value had arrived while it delivered the old
    // one.
    while (!slot.state.compare_exchange_weak(state, (state + kPostedCount) | kPostedWaiting,
                                             std::memory_order_acq_rel))
    {
    }
    // The post that set the mark also puts the id into the ring, so a later one just leaves its
    // value. Ten quick moves of one control take one ring entry.
    if (state & kPostedWaiting) return;
    // Threads other than the audio thread take turns here for as long as one id takes to
    // write; the audio thread never touches the flag.
    while (postedProducer.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
    const std::uint32_t head = postedHead.load(std::memory_order_relaxed);
    postedRing[head & (kPostedRing - 1)] = static_cast<std::uint16_t>(id);
    // Published after the entry is written: the release pairs with the acquire in
    // drainPostedControls, which then reads a complete id. Masking the index requires kPostedRing
    // to be a power of two.
    postedHead.store(head + 1, std::memory_order_release);
    postedProducer.clear(std::memory_order_release);
}

std::int32_t AM_HostIntake::waitingPostedControls() const noexcept
{
    // Unsigned subtraction stays right when the counters wrap: head 2 and tail 4294967295 give 3.
    return static_cast<std::int32_t>(postedHead.load(std::memory_order_acquire) -
                                     postedTail.load(std::memory_order_acquire));
}

// Undoes the packing of postControl and queues the value at offset 0. Both the direct path and the
// drain end here, so a control has the same effect either way.
void AM_HostIntake::deliverPosted(std::int32_t id, float value) noexcept
{
    const std::int32_t controller = id / 16, channel = id % 16;
    if (controller == kPostedPressure)
        queue(AMET_Pressure, channel, -1.0f, value, 0);
    else if (controller == kPostedBend)
        queue(AMET_PitchBend, channel, 0.0f, std::clamp(value, -1.0f, 1.0f), 0);
    else
        deliverController(channel, controller, static_cast<std::int32_t>(value), 0);
}

void AM_HostIntake::drainPostedControls() noexcept
{
    std::uint32_t tail = postedTail.load(std::memory_order_relaxed);
    // The head is read once, so ids added during the drain wait for the next block and the loop
    // has a fixed end.
    const std::uint32_t head = postedHead.load(std::memory_order_acquire);
    while (tail != head)
    {
        if (!applyPosted(postedRing[tail & (kPostedRing - 1)])) break; // the next block tries again
        // Moved on after the value has been applied, so an id that could not be settled stays at
        // the front of the ring.
        postedTail.store(++tail, std::memory_order_release);
    }
}

// Delivers the slot's value and then clears the waiting mark, provided that no post came in
// between. If one did, the exchange fails and the newer value is delivered too. Four tries limit
// the time spent on a control that another thread keeps moving.
bool AM_HostIntake::applyPosted(std::int32_t id) noexcept
{
    PostedSlot& slot = postedSlots[static_cast<std::size_t>(id)];
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        std::uint32_t state = slot.state.load(std::memory_order_acquire);
        deliverPosted(id, std::bit_cast<float>(slot.value.load(std::memory_order_acquire)));
        // The strong form does not fail without cause, which would deliver the same value twice.
        // Clearing just the mark leaves the count running.
        if (slot.state.compare_exchange_strong(state, state & ~kPostedWaiting, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void AM_HostIntake::channelPressure(std::int32_t channel, float pressure, std::int32_t offset) noexcept
{
    if (!target) return;
    if (blockHeld) return holdControl(HeldEvent::ChannelPressure, channel, 0, pressure, false);
    // Key -1 addresses the whole channel; polyPressure sends the same event type with a real key.
    queue(AMET_Pressure, clampChannel(channel), -1.0f, pressure, offsetOf(offset));
}

void AM_HostIntake::pitchBend(std::int32_t channel, float bend, std::int32_t offset) noexcept
{
    if (!target) return;
    if (blockHeld) return holdControl(HeldEvent::PitchBend, channel, 0, bend, false);
    queue(AMET_PitchBend, clampChannel(channel), 0.0f, std::clamp(bend, -1.0f, 1.0f), offsetOf(offset));
}

// --- parameters ----------------------------------------------------------------------------------

bool AM_HostIntake::parameterValue(std::uint32_t hostId, double value, std::int32_t offset) noexcept
{
    const AM_ParamInfo* info = byHostId(hostId);
    return info && parameterValue(*info, value, offset);
}

// The record identifies the parameter, so held values merge by its address and the replay needs no
// second lookup. True while held means that the value was taken in, not that it has been applied.
bool AM_HostIntake::parameterValue(const AM_ParamInfo& info, double value, std::int32_t offset,
                                   bool immediate) noexcept
{
    if (!target) return false;
    if (blockHeld)
    {
        // The host's id was known; a value the full array drops is counted and logged.
        HeldEvent e{};
        e.kind = HeldEvent::Parameter;
        e.parameter = {&info, value};
        holdEvent(e, false);
        return true;
    }
    observe({AM_IntakeEvent::kParameter, info.ParamID, 0.0f, value, offsetOf(offset), -1});
    // The offset goes to the observer but not into this call: a value takes effect when it arrives
    // and not at a sample position.
    target->applyParameterValue(info, static_cast<float>(value), immediate);
    return true;
}

bool AM_HostIntake::modulatePerNote(const AM_HostNoteModulation& m) noexcept
{
    const AM_ParamInfo* info = byHostId(m.hostId);
    // An unknown parameter is refused before the held case, so it takes no room in the array.
    if (!target || !info) return false;
    // A host sends a modulation when it changes, not every block: it waits like a value.
    if (blockHeld)
    {
        HeldEvent e{};
        e.kind = HeldEvent::NoteModulation;
        e.modulation = {m.hostId, m.channel, m.key, m.noteId, m.amount};
        holdEvent(e, false);
        return true;
    }
    // Key and channel share one number for the observer: key 60 on channel 2 gives 60 + 128 * 2 =
    // 316.
    observe({AM_IntakeEvent::kNoteModulation, info->ParamID, static_cast<float>(m.key + 128 * m.channel),
             m.amount, m.offset, m.noteId});
    target->modulateParameterPerNote(info->ParamID, static_cast<float>(m.amount), 0,
                                     static_cast<std::int16_t>(m.channel), static_cast<std::int16_t>(m.key),
                                     m.offset, m.noteId);
    return true;
}

// --- reports -------------------------------------------------------------------------------------

void AM_HostIntake::reportParameterChange(std::int32_t internalId, float value) noexcept
{
    parameterReports.push({internalId, value});
}

void AM_HostIntake::reportVoiceEnded(const AM_EndedVoice& voice) noexcept
{
    endedVoices.push(voice);
}

std::int32_t AM_HostIntake::waitingParameterChanges() const noexcept
{
    return parameterReports.count;
}

std::int32_t AM_HostIntake::waitingEndedVoices() const noexcept
{
    return endedVoices.count;
}

// Hands up to kReportsPerBlock entries from each queue to the sink, oldest first, and leaves the
// rest for later blocks. The sink must not add reports from inside its callbacks, because head
// moves within the loop while count is lowered after it.
void AM_HostIntake::endBlock(AM_HostReportSink& sink) noexcept
{
    const std::int32_t params = std::min(parameterReports.count, kReportsPerBlock);
    for (std::int32_t k = 0; k < params; ++k)
    {
        const ParameterReport& p = parameterReports.items[static_cast<std::size_t>(parameterReports.head)];
        parameterReports.head = (parameterReports.head + 1) % kReportRoom;
        // A report carries the engine's internal number and not the host's, so it is checked and
        // looked up with false. One that no longer names a parameter is used up without reaching
        // the sink.
        if (target && p.id >= 0 && p.id < target->getNumParams(false))
            if (const AM_ParamInfo* info = target->getParamInfo(p.id, false))
                sink.parameterChanged(*info, p.value);
    }
    parameterReports.count -= params;

    const std::int32_t voices = std::min(endedVoices.count, kReportsPerBlock);
    for (std::int32_t k = 0; k < voices; ++k)
    {
        sink.voiceEnded(endedVoices.items[static_cast<std::size_t>(endedVoices.head)]);
        endedVoices.head = (endedVoices.head + 1) % kReportRoom;
    }
    endedVoices.count -= voices;

    if (parameterReports.count > 0 || endedVoices.count > 0)
        AM_RealtimeLog::post(
            "AM_HostIntake: %d parameter changes and %d ended voices wait for the next block",
            static_cast<int>(parameterReports.count), static_cast<int>(endedVoices.count));
    if (parameterReports.lost > 0 || endedVoices.lost > 0)
    {
        AM_RealtimeLog::post(
            "AM_HostIntake: %u parameter changes and %u ended voices lost to a full report queue",
            parameterReports.lost, endedVoices.lost);
        // Set to 0 after logging, so each message counts the losses since the one before it.
        parameterReports.lost = endedVoices.lost = 0;
    }
}
