/*
 * Turns note, pedal and controller events into voice states and renders the control signals of the
 * sounding voices in slices. processEvent books a note in the held counts and the note history,
 * then triggerVoices picks a cluster of voices and only schedules its next state with a delay.
 * processVoices carries the scheduled states out: it splits a voice's slice at its event, lets
 * startNote or a fade take effect, and has renderVoice fill the shared source rows and run the
 * voice's modules. Events of a slice must arrive before its processVoices call, which counts the
 * delays down and empties the event log. A change of voice configuration resets the voices and
 * plays the logged events again.
 */
#include "DovuvUzuzuzuFrame/AM_VoiceCircuitCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "DovuvUzuzuzuFrame/AM_TuningClient.h"

namespace
{
// Fixed detuning in semitones, added by noteToPitch as its last step. Voice 0 stays in tune and
// voice 3 sits 0.03 above. The lookup masks the voice index with 15, so the table needs its
// sixteen entries.
constexpr float kDrift[16] = {0.0f,    0.01f, -0.01f, 0.03f,   -0.032f, 0.024f,   -0.022f, 0.008f,
                              -0.006f, 0.02f, 0.012f, -0.012f, 0.032f,  -0.0322f, 0.0242f, -0.0222f};

// Both generator words in one atomic, so a draw is one indivisible step.
std::atomic<std::uint64_t> randomWords{0};

bool validChannel(std::int32_t channel)
{
    return channel >= 0 && channel < AM_VoiceCircuitCore::kChannels;
}

// Halves round up: 60.5 gives 61. The floor matters below zero, where a plain cast would truncate
// towards zero: -1.2 gives -1, and -1.7 gives -2.
std::int32_t roundKey(float key)
{
    return static_cast<std::int32_t>(std::floor(key + 0.5f));
}

bool validKey(std::int32_t key)
{
    return key >= 0 && key < AM_VoiceCircuitCore::kKeys;
}
} // namespace

// --- random generator ------------------------------------------------------------------

float AM_VoiceRandom::draw()
{
    std::uint64_t old = randomWords.load(std::memory_order_relaxed);
    std::uint64_t next;
    std::uint32_t s0;
    do
    {
        // A failed exchange reloads old, so both words are worked out again from the state another
        // thread left. The sums wrap at 32 bits, and s0 is built from the s1 just advanced, so the
        // order of these two lines is part of the sequence. Relaxed ordering is enough because no
        // other data is published through this word.
        const auto s1 = static_cast<std::uint32_t>(old >> 32) + 0x3336a4c3u;
        s0 = (static_cast<std::uint32_t>(old) ^ 0x8c52fu) + s1;
        next = (static_cast<std::uint64_t>(s1) << 32) | s0;
    } while (!randomWords.compare_exchange_weak(old, next, std::memory_order_relaxed));
    // The low 23 bits fit a float exactly, so the result runs from -1 up to just under 1: m = 0
    // gives -1 and m = 4194304 gives 0.
    const std::uint32_t m = s0 & 0x7fffffu;
    return 2.0f * static_cast<float>(m) / 8388608.0f - 1.0f;
}

// The packing must match draw: s1 in the upper half, s0 in the lower. The state belongs to the
// process and not to one circuit, so seeding changes the sequence for whoever draws next.
void AM_VoiceRandom::seed(std::uint32_t s0, std::uint32_t s1)
{
    randomWords.store((static_cast<std::uint64_t>(s1) << 32) | s0, std::memory_order_relaxed);
}

// --- note counting -------------------------------------------------------------------------

std::int32_t VoiceCircuit_NoteCountOps::countSoundingNotes(std::int32_t channel, std::int32_t key)
{
    return circuit ? circuit->countNotes(channel, key) : 0;
}

void VoiceCircuit_NoteCountOps::noteEnded(std::int32_t channel, std::int32_t key, std::int32_t noteId)
{
    if (circuit) circuit->reportNoteEnded(channel, key, noteId);
}

void VoiceCircuit_NoteCountOps::updateAll()
{
    counter.updateRecords();
}

// The owner is stored before the counter gets its callback and builds its records, so a count
// asked for during that work reads the circuit instead of the 0 returned while no circuit is
// attached.
void VoiceCircuit_NoteCountOps::attach(AM_VoiceCircuitCore* owner)
{
    circuit = owner;
    counter.setCallback(this);
    counter.buildRecords();
}

// --- ramps -----------------------------------------------------------------------------------

// --- construction and configuration ----------------------------------------------------------

AM_VoiceCircuitCore::AM_VoiceCircuitCore()
{
    // Key 60 is where the first glide on a channel starts from, since startNote measures glides
    // from lastPitchA and lastPitchB. The -1 marks a channel without a mono voice chosen in the
    // current slice.
    for (std::int32_t c = 0; c < kChannels; ++c)
    {
        lastPitchA[c] = 60.0f;
        lastPitchB[c] = 60.0f;
        monoVoiceOnChannel[c] = -1;
    }
    pp->stack = 1;
    // An index into the voice count table that getPolyphony reads, not a number of voices. The
    // bend ranges below are indexes too, which pitchOffsetTerm turns into semitones.
    pp->voices = 5;
    // 100 percent means a glide covers the whole way from the last pitch; startNote turns it into
    // a remaining share of 0.
    pp->glideRange = 100.0f;
    pp->bendUp = pp->bendDown = 2;
    pp->drift = 1;
    pp->transpose = -12;
    pp->continuousEnv = 1;
    pp->voiceSlots = kVoices;
    pp->mpeBendRange = 2.0f;
    for (std::int32_t k = 0; k < 128; ++k)
        pp->tuningTable[k] = static_cast<float>(k);
    prepareVoices();
    // Attached last, because counting walks the voices and they must have their idle state by
    // then.
    noteCountOps.attach(this);
}

// The flag decides how a sounding voice is reused. When it is on, startNote restarts the voice
// without a fade, and allocation stays within getNumClusters; when it is off, the old sound fades
// first and spare clusters are used.
void AM_VoiceCircuitCore::setContinuousEnvelopeDefault(std::uint8_t on)
{
    continuousEnvelopeDefault = on != 0;
    pp->continuousEnv = on;
}

// A zero or negative argument keeps the earlier value, so either one can be set alone. The ramp
// length is held to at least one tick even at a very low rate.
void AM_VoiceCircuitCore::setSampleRate(float rate, std::int32_t hostBlock)
{
    if (rate > 0.0f) sampleRate = rate;
    if (hostBlock > 0) hostBlockLength = hostBlock;
    // The controllers settle in 50 ms at the control rate.
    smoothingTicks = std::max(1, static_cast<std::int32_t>(0.05f * sampleRate / kTicksPerSubBlock));
}

// The array must hold at least as many entries as the clamped count. The indexes are stored
// unchecked; startKind tests their range when it reads them, and an empty list makes a reused
// voice continue.
void AM_VoiceCircuitCore::setContinuingSources(const std::int32_t* buffers, std::int32_t count)
{
    numContinuingSources = std::clamp(count, 0, kMaxModBuffers);
    for (std::int32_t i = 0; i < numContinuingSources; ++i)
        continuingSources[i] = buffers[i];
}

void AM_VoiceCircuitCore::setModuleBufferRange(std::int32_t first, std::int32_t end)
{
    firstModuleBuffer = std::clamp(first, 0, kMaxModBuffers);
    // The lower bound is the first buffer just stored, so the end cannot lie before it. A first of
    // 10 with an end of 4 gives an empty range, and the clearing loop in startNote then does
    // nothing.
    endModuleBuffer = std::clamp(end, firstModuleBuffer, kMaxModBuffers);
}

void AM_VoiceCircuitCore::prepareVoices()
{
    for (std::int32_t i = 0; i < kVoices; ++i)
    {
        voiceData& v = voicesData[i];
        // The whole record is cleared first and the non-zero defaults follow. The index has to
        // equal the array position, because clusters are addressed as index plus offset and gate
        // records carry it as the voice number.
        v = voiceData{};
        v.index = i;
        v.playing = 0;
        v.state = idle;
        v.previousState = idle;
        v.eventDelay = kNoEvent;
        v.keyA = v.keyB = 69;
        v.pitchA = v.pitchB = 69.0f;
        v.alternateAtStart = 1.0f;
        v.fadeCount = kNoFade;
        // A progress of 1 means the glide is finished, so a voice that has not started yet does
        // not move in pitch.
        v.glideProgressA = v.glideProgressB = 1.0f;
    }
    for (std::int32_t k = 0; k < 128; ++k)
        pp->tuningTable[k] = static_cast<float>(k);
    std::memset(keyPressureAll, 0, sizeof keyPressureAll);
    pp->voiceSlots = kVoices;
}

void AM_VoiceCircuitCore::setVoiceConfiguration(std::int32_t voicesIndex, std::int32_t stack,
                                                std::int32_t modeIndex, std::int32_t priority)
{
    // The raw arguments are compared, before clamping. Repeating the same configuration returns
    // here, so a caller may pass it again and again without cutting the sounding notes.
    if (modeCache[0] == voicesIndex && modeCache[1] == stack && modeCache[2] == modeIndex &&
        modeCache[3] == priority)
        return;
    modeCache[0] = voicesIndex;
    modeCache[1] = stack;
    modeCache[2] = modeIndex;
    modeCache[3] = priority;
    // The hook runs on the audio thread while blocks run; the main thread reads these cells
    // back as the parameters' values meanwhile.
    AM_SharedCell::store(pp->voices, std::clamp(voicesIndex, 0, 7));
    AM_SharedCell::store(pp->stack, std::clamp(stack, 1, 8));
    const std::int32_t mode = std::clamp(modeIndex, 0, 3);
    AM_SharedCell::store(pp->modeIndex, mode);
    // Selector positions 0 to 2 serve directly as mode values, while position 3 is stored as kDuo.
    // Note handling tests pp->mode; modeIndex keeps the selected position.
    pp->mode = mode == 3 ? kDuo : mode;
    AM_SharedCell::store(pp->priority, std::clamp(priority, 0, 2));
    // Sent after the stores because getNumClusters reads the new voice and stack values. The
    // message holds the cluster count in its low 16 bits and 16 above them: four clusters give
    // 1048576 + 4 = 1048580.
    hostCallback(AM_AudioMan::kHost_VoicesChanged, getNumClusters() + 16 * 65536);
    // The change takes effect before the events of its slice: they are played again on
    // the new configuration once the voices are reset, after the notes still waiting to
    // start from an earlier part of the slice. A host that sets the configuration and sends
    // notes in one block (a session restore, automation), in either order, hears them all.
    PendingStart pending[kVoices];
    // A waiting note is taken once, from the head of its cluster, since the replay builds the
    // stack anew. Notes still in the slice's log are left out here, or they would be played twice.
    // A releaseDelay of -1 means the note has no release attached.
    std::int32_t numPending = 0;
    for (const voiceData& v : voicesData)
        if (v.state == scheduleStart && v.noteStackIndex == 0 && v.noteVelocity > 0 && !loggedNoteOn(v))
            pending[numPending++] = {v.age,
                                     v.noteChannel,
                                     v.noteKeyAValue,
                                     v.noteVelocity,
                                     std::max(0, v.eventDelay),
                                     v.releasePending ? v.releaseDelay : -1};
    // A lower age is an earlier note. Replaying in that order keeps last-note behaviour and voice
    // stealing as they were when the notes arrived.
    std::sort(pending, pending + numPending,
              [](const PendingStart& x, const PendingStart& y) { return x.age < y.age; });
    // The log is copied because resetVoices empties it and the replayed events are written into it
    // again. A second change in the same slice then finds them there.
    const std::int32_t numReplayed = numSliceEvents;
    std::copy(sliceEvents, sliceEvents + numReplayed, replayEvents);
    // Taken before the reset. Comparing it with the counts after the replay shows which held notes
    // did not survive the change.
    std::memcpy(heldBeforeChange, heldCount, sizeof heldCount);
    for (voiceData& v : voicesData)
    {
        v.gate = 0;
        // Gives the voice its place in a cluster of the new size: with a stack of 4, voice 5
        // becomes member 1.
        v.stackIndex = v.index % AM_SharedCell::load(pp->stack);
        v.legatoNote = false;
        if (v.playing == 1)
        {
            // Must happen before resetVoices, which recognises a fading voice by playing being 2
            // and lets it finish. A voice still at 1 would be stopped at once.
            fadeOut(v, 1.0f / 127.0f, kChangeFadeSubBlocks);
            tellListener(v, kGate_Choked, 0.0f, 0, v.channel, v.pitchA);
        }
    }
    std::memset(keyCount, 0, sizeof keyCount);
    resetVoices(false);
    for (std::int32_t n = 0; n < numPending; ++n)
    {
        const PendingStart& p = pending[n];
        // Voice delays count in steps of 16 timestamp units, and triggerVoices shifts the
        // timestamp right by 4, so the delay is scaled back up here: 3 becomes 48 and arrives as 3
        // again.
        processEvent(AMET_Note, p.channel, p.key, static_cast<float>(p.velocity), p.delay * 16, -1);
        // The release delay is relative to the start. A start at 2 with a release 5 later is sent
        // as (2 + 5) * 16 = 112, which triggerVoices turns back into 7 - 2 = 5.
        if (p.releaseDelay >= 0)
            processEvent(AMET_Note, p.channel, p.key, 0.0f, (p.delay + p.releaseDelay) * 16, -1);
    }
    for (std::int32_t n = 0; n < numReplayed; ++n)
    {
        const SliceEvent& e = replayEvents[n];
        processEvent(e.type, e.channel, e.key, e.value, e.timestamp, -1);
    }
    // The held notes the change faded out have ended: the note counter hears of it, so
    // the host is told once their voices are silent rather than at its own note-off.
    for (std::int32_t c = 0; c < kChannels; ++c)
        for (std::int32_t k = 0; k < kKeys; ++k)
            for (std::int32_t n = heldBeforeChange[c][k] - heldCount[c][k]; n > 0; --n)
                noteCountOps.counter.countNoteOff(c, k);
}

bool AM_VoiceCircuitCore::loggedNoteOn(const voiceData& v) const
{
    for (std::int32_t n = 0; n < numSliceEvents; ++n)
    {
        const SliceEvent& e = sliceEvents[n];
        // The threshold of 1 follows processEvent, which truncates the velocity to an integer: a
        // value of 0.5 is a note-off there and must not count as a logged start.
        if (e.type == AMET_Note && e.value >= 1.0f && e.channel == v.noteChannel &&
            roundKey(e.key) == roundKey(v.noteKeyAValue))
            return true;
    }
    return false;
}

// The ramps inside the voices are not touched. They take up the cleared values when a note starts
// or when renderVoice sets its next targets.
void AM_VoiceCircuitCore::resetControllers()
{
    std::memset(keyPressure, 0, sizeof keyPressure);
    std::memset(sustainOn, 0, sizeof sustainOn);
    std::memset(channelModWheel, 0, sizeof channelModWheel);
    std::memset(channelPitchBend, 0, sizeof channelPitchBend);
    std::memset(channelControlA, 0, sizeof channelControlA);
    std::memset(channelControlB, 0, sizeof channelControlB);
    std::memset(controllerRows, 0, sizeof controllerRows);
    for (auto& t : sourceRows[kSrcPressure])
        t = 0.0f;
}

// Works in two ways. During a preset morph the controllers and the playing flags stay, and the
// next start of a voice is forced to be a fresh one. Otherwise controllers, history and voices go
// back to rest, apart from voices that are already fading.
void AM_VoiceCircuitCore::resetVoices(bool inPresetMorph)
{
    numSliceEvents = 0; // what they did is undone
    // Notes kept by the pedal are booked off one by one so that keyCount and the history lose them
    // too. registerNoteOff does not change sustainedCount, so the loop can read it while it runs.
    for (std::int32_t c = 0; c < kChannels; ++c)
        for (std::int32_t k = 0; k < kKeys; ++k)
            for (std::int32_t n = sustainedCount[c][k]; n > 0; --n)
                registerNoteOff(c, k);
    std::memset(sustainedCount, 0, sizeof sustainedCount);
    std::memset(heldCount, 0, sizeof heldCount);
    if (inPresetMorph)
    {
        for (voiceData& v : voicesData)
        {
            v.state = idle;
            v.gate = 0;
            // Makes startNote report a full start and clear the module buffers even if the voice
            // still sounds with continuous envelopes on.
            v.freshStart = true;
        }
        std::memset(keyCount, 0, sizeof keyCount);
        updateKeyPressedBits();
        return;
    }
    resetControllers();
    pp->mpeBendRange = 2.0f;
    alternateSign = 1.0f;
    for (std::int32_t i = 0; i < kVoices; ++i)
    {
        voiceData& v = voicesData[i];
        // A voice fading out after a configuration change keeps its fade and becomes free
        // when it ends, so the change never clicks.
        const bool fading = v.playing == 2;
        v.playing = fading ? 2 : 0;
        v.noteVelocity = 0;
        v.index = i;
        v.eventDelay = kNoEvent;
        v.gate = 0;
        // A fading voice must not become idle yet: in fastReleasing it can still be chosen for a
        // new note, but only after voices that are really idle.
        v.state = fading ? fastReleasing : idle;
        v.age = 0;
        v.legatoNote = false;
        v.wasFading = false;
        v.releasePending = false;
    }
    historyHead = 0;
    std::memset(noteHistory, 0, sizeof noteHistory);
    notifyBossMessage(kMsg_NoteHistoryReset);
    noteActive = false;
}

// Only the pointer is kept and the numbers are not formatted in, so the text must outlive the
// call, as the string literals passed here do. The relaxed operations let a reader on another
// thread see the text and the count briefly out of step.
void AM_VoiceCircuitCore::diagnostic(const char* text, std::int32_t a, std::int32_t b)
{
    (void)a;
    (void)b;
    lastDiagnostic.store(text, std::memory_order_relaxed);
    diagnosticCount.fetch_add(1, std::memory_order_relaxed);
}

void AM_VoiceCircuitCore::reportNoteEnded(std::int32_t channel, std::int32_t key, std::int32_t noteId)
{
    // Packs channel and key into one value: channel 2, key 60 gives 2 * 65536 + 60 = 131132.
    hostNoteEnded(static_cast<std::intptr_t>(channel) * 65536 + key, noteId);
}

// Sends a message only when the state changes, tracked by noteActive. A release tail does not hold
// the state active, because a released voice has its noteVelocity set to 0.
void AM_VoiceCircuitCore::reportNoteActivity(bool noteStarted)
{
    if (activitySuppressed) return;
    if (noteStarted)
    {
        if (!noteActive)
        {
            notifyBossMessage(kMsg_VoicesActive);
            noteActive = true;
        }
        return;
    }
    for (const voiceData& v : voicesData)
        if (v.playing != 0 && v.noteVelocity > 0) return;
    if (noteActive)
    {
        notifyBossMessage(kMsg_VoicesIdle);
        noteActive = false;
    }
}

void AM_VoiceCircuitCore::gateEvent(std::int32_t voiceNumber, std::int32_t kind)
{
    // One bit for each voice, so voice 5 is 0x20. The mask keeps the shift within 0 to 31, since
    // shifting a 32-bit value by more is undefined.
    const std::uint32_t bit = 1u << (static_cast<std::uint32_t>(voiceNumber) & 31u);
    if (kind == kGate_Started || kind == kGate_StartedContinuing)
    {
        openGateBits |= static_cast<std::int32_t>(bit);
        reportNoteActivity(true);
    }
    else
    {
        openGateBits &= ~static_cast<std::int32_t>(bit);
        reportNoteActivity(false);
    }
}

// --- events ------------------------------------------------------------------------------

void AM_VoiceCircuitCore::processEvent(std::int32_t type, std::int32_t channel, float key, float value,
                                       std::int32_t timestamp, std::int32_t tag)
{
    (void)tag;
    // The channel test protects the per-channel arrays indexed below, so no case needs to repeat
    // it. A timestamp before the slice is moved to its start.
    if (type > AMET_MPE_PitchBendRange || !validChannel(channel)) return;
    if (timestamp < 0) timestamp = 0;
    // Logged before it is handled, so setVoiceConfiguration can play it again. Once the log is
    // full, later events still take effect but are not repeated by a configuration change.
    if (numSliceEvents < kSliceEvents) sliceEvents[numSliceEvents++] = {type, channel, key, value, timestamp};
    switch (type)
    {
    case AMET_Note:
    {
        const std::int32_t k = roundKey(key);
        // No note of key 0, and none beyond the key range.
        if (k <= 0 || k >= kKeys) return;
        // The velocity is truncated, so a value between 0 and 1 acts as a note-off.
        const auto v = static_cast<std::int32_t>(value);
        // The note goes into the books before triggerVoices runs, because the priority rules there
        // compare the new key with a history that must already contain it.
        if (v > 0)
            registerNoteOn(channel, k, v);
        else
        {
            if (sustainOn[channel])
            {
                bool defer = true;
                // With several notes held in these modes, letting one go should return to another
                // even with the pedal down, so only the last one is deferred. The key being
                // released is still in heldCount here, which is why the test is at most 1 and not
                // 0.
                if (pp->mode == kMono || pp->mode == kLegato)
                {
                    std::int32_t held = 0;
                    for (std::int32_t n : heldCount[channel])
                        held += n;
                    defer = held <= 1;
                }
                if (defer)
                {
                    // Only the pedal's count grows; heldCount keeps the note. classifyVoices
                    // relies on this: a note whose two counts are equal sounds by the pedal alone.
                    ++sustainedCount[channel][k];
                    return;
                }
            }
            registerNoteOff(channel, k);
        }
        updateKeyPressedBits();
        triggerVoices(channel, static_cast<float>(k), static_cast<float>(v > 0 ? v : 0), timestamp);
        // A new mono note replaces the ones the pedal was keeping. They end after the new note has
        // been scheduled, so they cannot come back as held notes later.
        if (v > 0 && (pp->mode == kMono || pp->mode == kLegato) && sustainOn[channel])
            releaseSustainedNotes(channel, timestamp);
        compactHistory();
        break;
    }
    case AMET_PitchBend:
        channelPitchBend[channel] = value;
        pitchWheelMeter = value * 100.0f;
        break;
    case AMET_ModWheel:
        channelModWheel[channel] = value;
        modWheelMeter = value * 100.0f;
        break;
    case AMET_ControlA:
        channelControlA[channel] = value;
        break;
    case AMET_ControlB:
        channelControlB[channel] = value;
        break;
    case AMET_Pressure:
        lastPressure = value;
        // A negative key means pressure for the whole channel and fills its full row.
        // keyPressureAll ignores the channel and keeps the last value written for a key.
        if (key < 0.0f)
        {
            for (std::int32_t k = 0; k < kKeys; ++k)
                keyPressure[channel][k] = keyPressureAll[k] = value;
        }
        else
        {
            // The upper limit is applied while the value is still a float, because converting one
            // too large for an integer is undefined.
            const std::int32_t k = std::clamp(static_cast<std::int32_t>(std::min(key, 127.0f)), 0, 127);
            keyPressure[channel][k] = keyPressureAll[k] = value;
        }
        break;
    case AMET_Sustain:
    {
        // Follows the MIDI convention for pedals: 63 is up, 64 is down.
        const bool down = value >= 64.0f;
        sustainAny = down;
        if (down)
            sustainOn[channel] = 1;
        else
        {
            sustainOn[channel] = 0;
            releaseSustainedNotes(channel, timestamp);
        }
        break;
    }
    case AMET_AllNotesOff:
    {
        for (voiceData& v : voicesData)
        {
            if (v.channel != channel && v.noteChannel != channel) continue;
            // Read once, before the note-offs below, since they can change this very voice through
            // triggerVoices and the second test still needs the earlier answer.
            const bool sounding = v.gate && v.noteVelocity > 0 && v.playing == 1;
            if (v.channel == channel && sounding)
            {
                processEvent(AMET_Note, channel, static_cast<float>(v.keyA), 0.0f, timestamp, -1);
                if (v.keyB != v.keyA)
                    processEvent(AMET_Note, channel, static_cast<float>(v.keyB), 0.0f, timestamp, -1);
            }
            // The note fields can name a different note from the one sounding, when a start is
            // waiting. Both need their own note-off, and for a two-key voice so does each of its
            // keys.
            if (v.noteChannel == channel && (v.state == scheduleStart || sounding) && v.noteVelocity > 0)
            {
                processEvent(AMET_Note, channel, v.noteKeyAValue, 0.0f, timestamp, -1);
                if (v.noteKeyBValue != v.noteKeyAValue)
                    processEvent(AMET_Note, channel, v.noteKeyBValue, 0.0f, timestamp, -1);
            }
        }
        for (HistoryEntry& e : noteHistory)
            if (e.channel == channel && e.velocity > 0.0f)
                processEvent(AMET_Note, channel, e.key, 0.0f, timestamp, -1);
        // With the pedal down the note-offs above may only have been deferred. Lifting it turns
        // them into releases, and this has to come before the counts are cleared because releasing
        // reads them.
        processEvent(AMET_Sustain, channel, 0.0f, 0.0f, timestamp, -1);
        sustainAny = false;
        std::memset(keyCount, 0, sizeof keyCount);
        std::memset(heldCount, 0, sizeof heldCount);
        updateKeyPressedBits();
        break;
    }
    case AMET_NoteChoke:
        chokeNotes(channel, key < 0.0f ? -1 : roundKey(key), timestamp);
        break;
    case AMET_NoteExpression_Tuning:
        diagnostic("AM_VoiceCircuit::processEvent AMET_NoteExpression_Tuning %X");
        break;
    case AMET_MPE_PitchBendRange:
        if (channel != 0) break;
        pp->mpeBendRange = value;
        // A range of zero or less is kept for this circuit but not passed on to the engine.
        // pitchOffsetTerm uses the stored value only if the bend setting is kBendRangeMpe.
        if (value > 0.0f)
        {
            storeEngineMpeRange(value);
            diagnostic("Voice Circuit sets MPE Pitchbend to %f semitones");
        }
        break;
    default:
        break;
    }
}

void AM_VoiceCircuitCore::chokeNotes(std::int32_t channel, std::int32_t key, std::int32_t timestamp)
{
    // The notes end for the bookkeeping as a note-off ends them, the pedal keeping none;
    // their voices then take the fast fade of a stolen voice instead of the release.
    for (std::int32_t k = key < 0 ? 0 : key; k < (key < 0 ? kKeys : key + 1); ++k)
    {
        if (!validKey(k)) continue;
        // The pedal's count is simply dropped, because heldCount still includes those notes: with
        // two held, one of them by the pedal, the loop below sends two note-offs.
        sustainedCount[channel][k] = 0;
        // The number is copied first, since noteOffNow lowers heldCount as it runs.
        for (std::int32_t n = heldCount[channel][k]; n > 0; --n)
            noteOffNow(channel, k, timestamp);
    }
    for (voiceData& v : voicesData)
    {
        const bool onChannel = v.channel == channel || v.noteChannel == channel;
        const bool onKey = key < 0 || v.keyA == key || v.keyB == key;
        // Overrides the ordinary release the note-offs may just have scheduled. Voices already in
        // their fast fade are left to finish it.
        if (onChannel && onKey && v.playing == 1 && v.state != fastReleasing && v.state != idle)
            v.state = scheduleFastRelease;
    }
}

// The note-off half of processEvent without the pedal test and without the log. It needs no entry
// of its own, because the pedal or choke event that caused it is logged and would lead here again
// in a replay.
void AM_VoiceCircuitCore::noteOffNow(std::int32_t channel, std::int32_t key, std::int32_t timestamp)
{
    registerNoteOff(channel, key);
    updateKeyPressedBits();
    triggerVoices(channel, static_cast<float>(key), 0.0f, timestamp);
    compactHistory();
}

void AM_VoiceCircuitCore::releaseSustainedNotes(std::int32_t channel, std::int32_t timestamp)
{
    if (!validChannel(channel)) return;
    for (std::int32_t k = 0; k < kKeys; ++k)
    {
        // The count is taken first: the note-offs below never defer again.
        const std::int32_t n = sustainedCount[channel][k];
        sustainedCount[channel][k] = 0;
        for (std::int32_t i = 0; i < n; ++i)
            noteOffNow(channel, k, timestamp);
    }
}

// --- bookkeeping -----------------------------------------------------------------------------

void AM_VoiceCircuitCore::registerNoteOn(std::int32_t channel, std::int32_t key, std::int32_t velocity)
{
    // The history is a ring with the newest note at historyHead. The mask works as a wrap only
    // while kHistory is a power of two, and a full ring overwrites its oldest entry.
    historyHead = (historyHead + 1) & (kHistory - 1);
    noteHistory[historyHead] = {channel, static_cast<float>(key), static_cast<float>(velocity)};
    // Counts the key over all channels and stops at 255 rather than wrapping to 0, which would
    // show a pressed key as released. heldCount keeps the channels apart.
    if (keyCount[key] < 255) ++keyCount[key];
    ++heldCount[channel][key];
}

// Takes back what registerNoteOn booked for one entry. returnToHeldNote needs this before it plays
// a held note again as a new note-on.
void AM_VoiceCircuitCore::removeHistoryEntry(HistoryEntry& entry)
{
    entry.velocity = 0.0f;
    const std::int32_t k = roundKey(entry.key);
    if (!validKey(k) || !validChannel(entry.channel)) return;
    if (keyCount[k] > 0) --keyCount[k];
    if (heldCount[entry.channel][k] > 0) --heldCount[entry.channel][k];
}

std::int32_t AM_VoiceCircuitCore::registerNoteOff(std::int32_t channel, std::int32_t key)
{
    if (heldCount[channel][key] > 0) --heldCount[channel][key];
    // A key struck twice keeps its history until the last note-off: the first one takes the count
    // from 2 to 1 and leaves the entries alone. At 0 the newest matching entry is cleared; older
    // leftovers are dropped by the searches that check heldCount.
    if (heldCount[channel][key] == 0)
    {
        for (std::int32_t i = 0; i < kHistory; ++i)
        {
            HistoryEntry& e = noteHistory[(historyHead - i) & (kHistory - 1)];
            // Comparing floats exactly works here, because registerNoteOn stores keys converted
            // from integers.
            if (e.channel == channel && e.velocity > 0.0f && e.key == static_cast<float>(key))
            {
                e.velocity = 0.0f;
                break;
            }
        }
    }
    if (keyCount[key] > 0) --keyCount[key];
    return keyCount[key];
}

// Packs the pressed keys into four 32-bit words: key 60 is bit 28 of word 1.
void AM_VoiceCircuitCore::updateKeyPressedBits()
{
    std::uint32_t bits[4] = {};
    for (std::int32_t k = 0; k < kKeys; ++k)
        if (keyCount[k] != 0) bits[k >> 5] |= 1u << (k & 31);
    // The editor's keyboard reads these words on its own thread while notes play.
    for (std::size_t w = 0; w < 4; ++w)
        AM_SharedCell::store(pp->keyPressed[w], bits[w]);
}

void AM_VoiceCircuitCore::compactHistory()
{
    // Walks from the newest entry to older ones and moves the first live note behind a hole into
    // that hole, keeping the order. One call makes at most one move: hole, 64, 60 becomes 64,
    // hole, 60. It runs after a note event, so gaps close step by step.
    std::int32_t write = historyHead;
    bool writeFound = false;
    std::int32_t read = historyHead;
    for (std::int32_t step = 0; step < kHistory; ++step)
    {
        HistoryEntry& r = noteHistory[read];
        if (!writeFound)
        {
            if (r.velocity <= 0.0f)
            {
                write = read;
                writeFound = true;
            }
        }
        else if (r.velocity > 0.0f)
        {
            noteHistory[write] = r;
            r.velocity = 0.0f;
            return;
        }
        read = (read - 1) & (kHistory - 1);
    }
}

// Priority 1 looks for the lowest and 2 for the highest held key; other settings give null,
// meaning the last note wins. With 48, 60 and 67 held, priority 1 gives 48. Entries whose key is
// no longer held are cleared on the way, and count tells how many live entries share the winning
// key.
AM_VoiceCircuitCore::HistoryEntry* AM_VoiceCircuitCore::findPriorityNote(std::int32_t channel,
                                                                         std::int32_t& count)
{
    count = 0;
    const std::int32_t priority = AM_SharedCell::load(pp->priority);
    if (priority != 1 && priority != 2) return nullptr;
    const bool lowest = priority == 1;
    HistoryEntry* best = nullptr;
    for (std::int32_t i = 0; i < kHistory; ++i)
    {
        HistoryEntry& e = noteHistory[(historyHead - i) & (kHistory - 1)];
        if (e.channel != channel || e.velocity <= 0.0f) continue;
        const std::int32_t k = roundKey(e.key);
        if (!validKey(k) || heldCount[channel][k] == 0)
        {
            e.velocity = 0.0f;
            continue;
        }
        // The strict comparison keeps the first match, which is the newest entry because the walk
        // starts at historyHead.
        if (!best || (lowest ? e.key < best->key : e.key > best->key)) best = &e;
    }
    if (best)
        for (const HistoryEntry& e : noteHistory)
            if (e.channel == channel && e.velocity > 0.0f && e.key == best->key) ++count;
    return best;
}

bool AM_VoiceCircuitCore::getHistoryKeyRange(std::int32_t channel, std::int32_t& low, std::int32_t& high)
{
    // With nothing found, low stays above high, so callers must test the result before using the
    // range.
    low = 128;
    high = 0;
    bool any = false;
    for (const HistoryEntry& e : noteHistory)
    {
        if (e.channel != channel || e.velocity <= 0.0f) continue;
        const std::int32_t k = roundKey(e.key);
        low = std::min(low, k);
        high = std::max(high, k);
        any = true;
    }
    return any;
}

// Reads the held counts instead of the history, so it still sees a key whose history entry has
// been overwritten by newer notes. The Duo mode takes its two pitches from here.
bool AM_VoiceCircuitCore::getHeldKeyRange(std::int32_t channel, std::int32_t& low, std::int32_t& high)
{
    low = 128;
    high = 0;
    bool any = false;
    if (!validChannel(channel)) return false;
    for (std::int32_t k = 0; k < kKeys; ++k)
    {
        if (heldCount[channel][k] == 0) continue;
        low = std::min(low, k);
        high = std::max(high, k);
        any = true;
    }
    return any;
}

std::int32_t AM_VoiceCircuitCore::countNotes(std::int32_t channel, std::int32_t key)
{
    // A negative key asks for sounding voices instead of notes, so a stack of three counts as
    // three. The comparison with released depends on the order of the state values.
    if (key < 0)
    {
        std::int32_t n = 0;
        for (const voiceData& v : voicesData)
            if ((channel == -1 || v.channel == channel) && v.playing != 0 && v.state <= released) ++n;
        return n;
    }
    if (!validChannel(channel) || !validKey(key)) return 0;
    const bool mono = isMonoMode();
    // In the mono modes keys held under the sounding one have no voice of their own, so they are
    // counted from heldCount. Voices in a state before scheduleRelease are then skipped, or their
    // notes would be counted twice.
    std::int32_t n = mono ? heldCount[channel][key] : 0;
    const std::int32_t c = getClusterSize();
    const std::int32_t clusters = getMaxVoiceClusters();
    for (std::int32_t i = 0, h = 0; i < clusters && h < kVoices; ++i, h += c)
    {
        const voiceData& v = voicesData[h];
        if (mono && v.state < scheduleRelease) continue;
        if (v.channel == channel && v.keyA == key && v.playing != 0) ++n;
    }
    return std::max(0, n);
}

// --- voice counts ------------------------------------------------------------------------------

std::int32_t AM_VoiceCircuitCore::getPolyphony() const
{
    return AM_VoiceCircuitParams::kVoiceCounts[std::clamp(AM_SharedCell::load(pp->voices), 0, 7)];
}

std::int32_t AM_VoiceCircuitCore::getClusterSize() const
{
    // The polyphony is first held to 2 to 16 and the stack is then limited to it: a stack of 8
    // with 4 voices gives clusters of 4.
    const std::int32_t n = std::min(16, std::max(2, getPolyphony()));
    return std::min(n, std::max(1, AM_SharedCell::load(pp->stack)));
}

std::int32_t AM_VoiceCircuitCore::getNumClusters() const
{
    // The division drops leftover voices: 16 voices with a stack of 3 give 5 clusters. A stack
    // larger than the polyphony still gives one.
    const std::int32_t n = std::min(16, std::max(2, getPolyphony()));
    return std::max(1, n / std::max(1, AM_SharedCell::load(pp->stack)));
}

// Without continuous envelopes the search may use every cluster that fits in 16 voices, so old
// notes can ring out beside new ones: 4 voices with a stack of 2 allow 2 counted clusters but 8 to
// choose from. releaseOldest then brings the number of counted notes back down.
std::int32_t AM_VoiceCircuitCore::getMaxVoiceClusters()
{
    if (AM_SharedCell::load(pp->continuousEnv)) return getNumClusters();
    const std::int32_t stack = AM_SharedCell::load(pp->stack);
    const std::int32_t k = 16 / std::max(1, stack);
    if (k < 1) diagnostic("ALERT: AM_VoiceCircuit::getMaxVoiceClusters() k < 1 - %d / %d", 16, stack);
    return k;
}

// --- allocation --------------------------------------------------------------------------------

void AM_VoiceCircuitCore::classifyVoices(bool)
{
    for (std::int32_t s = 0; s < kStates; ++s)
    {
        oldest[s] = newest[s] = nullptr;
        oldestIndex[s] = newestIndex[s] = -1;
        minAge[s] = maxAge[s] = 0;
        countByState[s] = 0;
    }
    const std::int32_t c = getClusterSize();
    const std::int32_t clusters = getMaxVoiceClusters();
    std::int32_t mostDuplicates = 0;
    // Only the head of a cluster is looked at, since its members are scheduled together. The
    // results hold until states change, so callers classify again after changing them.
    for (std::int32_t i = 0, h = 0; i < clusters && h < kVoices; ++i, h += c)
    {
        voiceData& v = voicesData[h];
        const std::int32_t s = std::clamp(v.state, 0, kStates - 1);
        ++countByState[s];
        // A smaller age means an older voice. On equal ages the first one found stays.
        if (!oldest[s] || v.age < minAge[s])
        {
            oldest[s] = &v;
            oldestIndex[s] = h;
            minAge[s] = v.age;
        }
        if (!newest[s] || v.age > maxAge[s])
        {
            newest[s] = &v;
            newestIndex[s] = h;
            maxAge[s] = v.age;
        }
        if (s != running) continue;
        // A running note that sounds more than once is the least missed when a voice must go.
        // Three voices on key 60 give two duplicates, and the oldest of the three becomes the
        // holding candidate. The candidate has its own slot in oldest and no count in
        // countByState.
        std::int32_t duplicates = 0;
        voiceData* oldestOfNote = &v;
        for (std::int32_t j = i + 1, g = h + c; j < clusters && g < kVoices; ++j, g += c)
        {
            voiceData& d = voicesData[g];
            if (d.state == running && d.channel == v.channel && d.keyA == v.keyA)
            {
                ++duplicates;
                if (d.age < oldestOfNote->age) oldestOfNote = &d;
            }
        }
        if (duplicates > mostDuplicates)
        {
            mostDuplicates = duplicates;
            oldest[holdingCandidate] = oldestOfNote;
            oldestIndex[holdingCandidate] = oldestOfNote->index;
            minAge[holdingCandidate] = oldestOfNote->age;
        }
        else if (mostDuplicates == 0 && validChannel(v.channel) && validKey(v.keyA))
        {
            // While no duplicates have turned up, the oldest note kept only by the pedal is the
            // candidate. A group of duplicates found later replaces it.
            const std::int16_t sustained = sustainedCount[v.channel][v.keyA];
            const bool pedalOnly = sustained > 0 && heldCount[v.channel][v.keyA] == sustained;
            if (pedalOnly && (!oldest[holdingCandidate] || v.age < minAge[holdingCandidate]))
            {
                oldest[holdingCandidate] = &v;
                oldestIndex[holdingCandidate] = h;
                minAge[holdingCandidate] = v.age;
            }
        }
    }
}

// Groups the running clusters by key, keeps the keys with the most clusters, and among those takes
// the one nearest to the given key. With 48, 60, 60 and 72 running and a new 50, the choice is the
// older 60, although 48 is nearer. Returns -1 if nothing is running.
std::int32_t AM_VoiceCircuitCore::findNearestVoice(std::int32_t key)
{
    struct Group
    {
        std::int32_t key;
        std::int32_t count;
        std::int32_t oldestHead;
    };
    Group groups[kVoices];
    std::int32_t numGroups = 0;
    const std::int32_t c = getClusterSize();
    const std::int32_t clusters = getMaxVoiceClusters();
    for (std::int32_t i = 0, h = 0; i < clusters && h < kVoices; ++i, h += c)
    {
        const voiceData& v = voicesData[h];
        if (v.state != running) continue;
        std::int32_t g = 0;
        while (g < numGroups && groups[g].key != v.keyA)
            ++g;
        if (g == numGroups) groups[numGroups++] = {v.keyA, 0, h};
        ++groups[g].count;
        if (v.age < voicesData[groups[g].oldestHead].age) groups[g].oldestHead = h;
    }
    if (numGroups == 0) return -1;
    std::int32_t most = 0;
    for (std::int32_t g = 0; g < numGroups; ++g)
        most = std::max(most, groups[g].count);
    std::int32_t best = -1;
    std::int32_t bestDistance = 0;
    for (std::int32_t g = 0; g < numGroups; ++g)
    {
        if (groups[g].count != most) continue;
        const std::int32_t d = std::abs(groups[g].key - key);
        if (best < 0 || d < bestDistance)
        {
            best = g;
            bestDistance = d;
        }
    }
    return groups[best].oldestHead;
}

// Takes voices in the order in which their loss is least heard: idle ones, those fading, those
// released, then a holding candidate, then a running one. A note that has not started yet is given
// up last.
AM_VoiceCircuitCore::voiceData* AM_VoiceCircuitCore::findVoiceToUse(std::int32_t key)
{
    classifyVoices(false);
    for (std::int32_t s : {idle, fastReleasing, scheduleFastRelease, released, scheduleRelease})
        if (oldest[s]) return oldest[s];
    if (voiceData* h = oldest[holdingCandidate])
    {
        diagnostic("holding candidate: Voice %d, Note %d", h->index, h->keyA);
        return h;
    }
    if (countByState[running] > 0)
    {
        const std::int32_t nearest = findNearestVoice(key);
        if (nearest >= 0) return &voicesData[nearest];
        diagnostic("ALERT! Voice To steal can't find nearest!");
        return oldest[running];
    }
    if (oldest[scheduleStart])
    {
        diagnostic("found triggered");
        return oldest[scheduleStart];
    }
    return nullptr;
}

AM_VoiceCircuitCore::voiceData* AM_VoiceCircuitCore::findMonoVoice(std::int32_t channel, std::int32_t,
                                                                   std::int32_t)
{
    // Depends on the classification findVoiceToUse has just made, so it must be called after it
    // and before any state changes.
    const bool legatoLike = pp->mode == kLegato || pp->mode == kDuo;
    if (legatoLike)
    {
        // Notes that follow in the same slice stay on the voice the first one chose. processVoices
        // sets the entry back to -1 at the end of the slice.
        if (monoVoiceOnChannel[channel] >= 0) return &voicesData[monoVoiceOnChannel[channel]];
        if (voiceData* v = newest[scheduleFastRelease])
        {
            if (v->legatoNote) return v;
            if (v->channel == channel && v->gate && v->noteVelocity > 0 && v->playing == 1)
            {
                // The voice has only been scheduled for its fade by triggerVoices, so it can still
                // be taken over. Marking the whole cluster as legato makes startNote change its
                // pitch without a fade or a new attack.
                monoVoiceOnChannel[channel] = v->index;
                const std::int32_t c = getClusterSize();
                for (std::int32_t k = 0; k < c && v->index + k < kVoices; ++k)
                    voicesData[v->index + k].legatoNote = true;
                return v;
            }
        }
    }
    // Returning null leaves the voice findVoiceToUse picked. With continuous envelopes the
    // channel's own voice is preferred, or else the one that fell idle last, so its signals can
    // carry on.
    if (!AM_SharedCell::load(pp->continuousEnv)) return nullptr;
    if (newest[scheduleFastRelease] && newest[scheduleFastRelease]->channel == channel)
        return newest[scheduleFastRelease];
    return newest[idle];
}

void AM_VoiceCircuitCore::triggerVoices(std::int32_t channel, float key, float velocity,
                                        std::int32_t timestamp, std::int32_t)
{
    // Sixteen timestamp units make one sub-block, the unit of voice delays: 100 becomes 6.
    const std::int32_t t = std::max(0, timestamp) >> 4;
    const std::int32_t k = roundKey(key);
    if (!validChannel(channel) || !validKey(k)) return;
    const bool legatoLike = pp->mode == kLegato || pp->mode == kDuo;
    const std::int32_t priority = AM_SharedCell::load(pp->priority);

    if (velocity > 0.0f)
    {
        ++ageCounter;
        const std::int32_t c = getClusterSize();
        if (isMonoMode())
        {
            if ((pp->mode == kMono || pp->mode == kLegato) && (priority == 1 || priority == 2))
            {
                // A note that loses to a held one is booked but not played. Under lowest priority
                // with 48 held, a new 60 stops here, and returnToHeldNote brings it in when 48 is
                // released. Equal keys pass, so striking the same key again restarts it.
                std::int32_t count = 0;
                if (const HistoryEntry* e = findPriorityNote(channel, count))
                {
                    if (priority == 2 && e->key > key) return;
                    if (priority == 1 && key > e->key) return;
                }
            }
            for (voiceData& v : voicesData)
                if (v.noteChannel == channel && v.state == scheduleStart && !v.legatoNote &&
                    !AM_SharedCell::load(pp->continuousEnv))
                {
                    v.state = idle;
                    v.playing = 0;
                    v.eventDelay = kNoEvent;
                }
            // Sounding voices on the channel are set to fade before a voice is searched.
            // findMonoVoice looks for exactly this state and may turn one of them into the new
            // note's voice.
            for (voiceData& v : voicesData)
            {
                if (v.channel != channel) continue;
                if (v.state == scheduleFastRelease || v.state == fastReleasing)
                {
                    v.eventDelay = kNoEvent;
                    continue;
                }
                if (v.state == idle) continue;
                stamp(v);
                v.state = v.playing == 0 ? idle : scheduleFastRelease;
                v.playing = 1;
                if (!legatoLike) v.legatoNote = false;
                v.eventDelay = t;
            }
        }
        float keyA = key;
        float keyB = key;
        // Under lowest or highest priority the voice gets the extreme key of the history, which
        // need not be the key just pressed. In Duo mode the two keys are separated later, in
        // renderVoice.
        if (isMonoMode() && (priority == 1 || priority == 2))
        {
            std::int32_t low = 0;
            std::int32_t high = 0;
            if (getHistoryKeyRange(channel, low, high))
                keyA = keyB = static_cast<float>(priority == 1 ? low : high);
        }
        // Called in the mono modes too, even if its choice is replaced below, because it refreshes
        // the classification findMonoVoice reads.
        voiceData* target = findVoiceToUse(k);
        if (target && !legatoLike)
            for (std::int32_t i = 0; i < c && target->index + i < kVoices; ++i)
                voicesData[target->index + i].legatoNote = false;
        if (isMonoMode())
            if (voiceData* mono = findMonoVoice(channel, roundKey(keyA), roundKey(keyB))) target = mono;
        if (!target) return;
        // Flips once per note and not per voice, so a whole stack gets the same sign.
        alternateSign = -alternateSign;
        for (std::int32_t i = 0; i < c && target->index + i < kVoices; ++i)
        {
            voiceData& v = voicesData[target->index + i];
            // Only the note fields and the schedule are written. Channel, keys and pitches go on
            // describing the old sound until advance and startNote apply the new note, so a stolen
            // voice can render correctly up to its event.
            stamp(v);
            v.releasePending = false;
            v.wasFading = v.playing == 2;
            v.state = scheduleStart;
            v.eventDelay = t;
            v.noteChannel = channel;
            v.noteStackIndex = i;
            v.noteKeyAValue = keyA;
            v.noteKeyBValue = keyB;
            v.noteKeyA = roundKey(keyA);
            v.noteKeyB = roundKey(keyB);
            v.noteVelocity = static_cast<std::int32_t>(velocity);
            v.alternateAtStart = alternateSign;
        }
        // The new note is already counted as scheduled here, so another cluster may have to fade
        // to stay within the polyphony.
        releaseOldest(k);
        return;
    }

    // Note-off.
    std::int32_t starting = 0;
    // A note-off releases a voice only if more voices carry the key than are still held. Key 60
    // struck twice on two voices leaves one held after the first note-off, and 1 < 2 lets one go.
    // On a single mono voice 1 >= 1 keeps it.
    for (const voiceData& v : voicesData)
        if ((v.state == scheduleStart || v.state == running) && v.noteStackIndex == 0 &&
            v.noteChannel == channel && (v.noteKeyAValue == key || v.noteKeyBValue == key))
            ++starting;
    const std::int16_t held = heldCount[channel][static_cast<std::int32_t>(key)];
    if (held > 0 && held >= starting) return;

    classifyVoices(false);
    if (isMonoMode() && returnToHeldNote(channel, k, static_cast<std::int32_t>(velocity), timestamp)) return;

    const std::int32_t c = getClusterSize();
    const std::int32_t clusters = getMaxVoiceClusters();
    auto hasNote = [&](const voiceData& v)
    {
        return v.noteStackIndex == 0 && v.noteChannel == channel &&
               (v.noteKeyAValue == key || v.noteKeyBValue == key);
    };
    for (std::int32_t i = 0, h = 0; i < clusters && h < kVoices; ++i, h += c)
    {
        voiceData& v = voicesData[h];
        if (v.state == scheduleFastRelease && hasNote(v) && v.noteVelocity > 0)
        {
            // A voice about to be cut uses up the note-off. Without the return a second voice on
            // the same key would be released for it.
            v.noteVelocity = 0;
            return;
        }
    }
    voiceData* chosen = nullptr;
    for (std::int32_t i = 0, h = 0; i < clusters && h < kVoices; ++i, h += c)
    {
        voiceData& v = voicesData[h];
        if ((v.state != scheduleStart && v.state != running) || !hasNote(v)) continue;
        // A running voice goes before one that is still waiting, and within the same state the
        // older one goes first.
        if (!chosen || (v.state == running && chosen->state == scheduleStart) ||
            (v.state == chosen->state && v.age < chosen->age))
            chosen = &v;
    }
    if (!chosen) return;
    for (std::int32_t i = 0; i < c && chosen->index + i < kVoices; ++i)
    {
        voiceData& v = voicesData[chosen->index + i];
        if (v.state == scheduleStart)
        {
            v.releasePending = true;
            // The note has not started, so its release is stored relative to the start. At least 4
            // sub-blocks keep a very short note audible: a start at 2 with a note-off at 3 gives
            // max(4, 1) = 4.
            v.releaseDelay = std::max(4, t - v.eventDelay);
        }
        else
        {
            stamp(v);
            v.releasePending = false;
            v.state = scheduleRelease;
            // The zero velocity is what processVoices tests at the event to tell a release from a
            // start.
            v.noteVelocity = 0;
            v.eventDelay = t;
        }
    }
    classifyVoices(false);
}

// Acts only if the released key is the one the mono voice plays or is about to play; otherwise it
// returns false and the ordinary release goes on. It returns true once another held note has been
// triggered in its place.
bool AM_VoiceCircuitCore::returnToHeldNote(std::int32_t channel, std::int32_t key, std::int32_t,
                                           std::int32_t timestamp)
{
    const std::int32_t c = getClusterSize();
    const std::int32_t clusters = getMaxVoiceClusters();
    std::int32_t keyA = -1;
    std::int32_t keyB = -1;
    bool found = false;
    for (std::int32_t i = 0, h = 0; i < clusters && h < kVoices && !found; ++i, h += c)
    {
        const voiceData& v = voicesData[h];
        if (v.state == running && v.channel == channel && (v.keyA == key || v.keyB == key))
        {
            keyA = v.keyA;
            keyB = v.keyB;
            found = true;
        }
        else if (v.state == scheduleStart && v.noteChannel == channel &&
                 (v.noteKeyA == key || v.noteKeyB == key))
        {
            keyA = v.noteKeyA;
            keyB = v.noteKeyB;
            found = true;
        }
    }
    if (!found) return false;

    auto replay = [&](HistoryEntry& e)
    {
        // Key and velocity are copied first because removing the entry zeroes its velocity. The
        // removal keeps the books right: the replayed note-on counts the key again, so heldCount
        // goes from 1 to 0 and back to 1.
        const float k = e.key;
        const float velocity = e.velocity;
        removeHistoryEntry(e);
        processEvent(AMET_Note, channel, k, velocity, timestamp, -1);
    };
    if (const std::int32_t priority = AM_SharedCell::load(pp->priority); priority == 1 || priority == 2)
    {
        for (std::int32_t guard = 0; guard < kHistory; ++guard)
        {
            std::int32_t count = 0;
            HistoryEntry* e = findPriorityNote(channel, count);
            if (!e) return false;
            const std::int32_t k = roundKey(e->key);
            if (validKey(k) && heldCount[channel][k] > 0)
            {
                replay(*e);
                return true;
            }
            e->velocity = 0.0f;
        }
        return false;
    }
    // Without a low or high priority the newest held note wins. Entries for the voice's own keys
    // are passed over, and entries no longer held are cleared so they cannot return later.
    for (std::int32_t i = 0; i < kHistory; ++i)
    {
        HistoryEntry& e = noteHistory[(historyHead - i) & (kHistory - 1)];
        if (e.channel != channel || e.velocity <= 0.0f) continue;
        const std::int32_t k = roundKey(e.key);
        if (k == keyA || k == keyB) continue;
        if (validKey(k) && heldCount[channel][k] > 0)
        {
            replay(e);
            return true;
        }
        e.velocity = 0.0f;
    }
    return false;
}

void AM_VoiceCircuitCore::releaseOldest(std::int32_t key)
{
    const std::int32_t c = getClusterSize();
    const std::int32_t b = getNumClusters();
    // If the polyphony already covers the available clusters, there are no spare ones to bring
    // back under the limit.
    if (b >= getMaxVoiceClusters()) return;
    classifyVoices(false);
    auto counted = [&]
    {
        return countByState[scheduleStart] + countByState[running] + countByState[scheduleRelease] +
               countByState[released];
    };
    // A pass moves one cluster out of the four counted states, so the loop ends within the guard.
    // Released clusters go first, then those about to release, then the holding candidate, the
    // nearest running note and finally a note still waiting.
    for (std::int32_t guard = 0; guard <= kVoices; ++guard)
    {
        if (counted() <= b) return;
        voiceData* head = oldest[released];
        if (!head) head = oldest[scheduleRelease];
        if (!head) head = oldest[holdingCandidate];
        if (!head && countByState[running] > 0)
        {
            const std::int32_t nearest = findNearestVoice(key);
            if (nearest >= 0)
                head = &voicesData[nearest];
            else
            {
                diagnostic("ALERT! Can't find doublette? (voiceForfastGateOff)");
                head = oldest[running];
            }
        }
        if (!head) head = oldest[scheduleStart];
        if (!head)
        {
            diagnostic("AM_VoiceCircuit::releaseOldest() can't find a voice to fastGate ");
            return;
        }
        for (std::int32_t i = 0; i < c && head->index + i < kVoices; ++i)
        {
            voiceData& v = voicesData[head->index + i];
            stamp(v);
            // A silent voice has nothing to fade and goes straight to idle, which also cancels its
            // waiting start.
            if (v.playing == 0)
            {
                v.state = idle;
                v.eventDelay = kNoEvent;
            }
            else
                v.state = scheduleFastRelease;
        }
        classifyVoices(false);
    }
    diagnostic("ALERT! void AM_VoiceCircuit::fastReleaseOldest() can't find release candidate");
}

// Catches a voice whose gate is open although its key is up on every channel. A delay up to 0xffff
// means an event is still due, and that event goes first. The same key held on another channel
// keeps the voice open, since keyCount does not separate channels.
void AM_VoiceCircuitCore::releaseIfKeyUp(voiceData& v)
{
    if (!v.playing || !v.gate || !validKey(v.keyA) || keyCount[v.keyA] != 0 || v.eventDelay <= 0xffff) return;
    stamp(v);
    if (v.state == scheduleStart)
    {
        v.releasePending = true;
        v.releaseDelay = 4;
        return;
    }
    v.state = scheduleRelease;
    v.eventDelay = 0;
    v.releasePending = false;
    v.noteVelocity = 0;
}

// --- pitch -------------------------------------------------------------------------------------

float AM_VoiceCircuitCore::noteToPitch(float key, std::int32_t voiceIndex, std::int32_t channel)
{
    float k = key + static_cast<float>(AM_SharedCell::load(pp->transpose));
    std::uint32_t mask = static_cast<std::uint32_t>(AM_SharedCell::load(pp->scaleMask)) & 0xfffu;
    // An empty mask counts as the full scale. Otherwise the loop below would find no allowed note
    // and leave the pitch twelve semitones lower.
    if (mask == 0) mask = 0xfffu;
    for (std::int32_t guard = 0; guard < 12; ++guard)
    {
        const auto whole = static_cast<std::int32_t>(std::floor(k));
        // The remainder of a negative number is negative in C++, and transposing can push low keys
        // below zero: -7 gives 5. The loop steps down to the next allowed note, so key 61 becomes
        // 60 in a C major mask, and a fraction is kept.
        const std::int32_t pc = ((whole % 12) + 12) % 12;
        if (mask & (1u << pc)) break;
        k -= 1.0f;
    }
    float p = k;
    const std::int32_t index = std::clamp(static_cast<std::int32_t>(std::floor(k + 0.5f)), 0, 127);
    // The table's value replaces the pitch completely, including any fraction of the key. The
    // tuning client below only shifts the pitch.
    if (AM_SharedCell::load(pp->tuningMode) == 1)
        p = AM_SharedCell::load(pp->tuningTable[index]);
    else if (tuningClient && tuningClient->hasMaster())
    {
        const bool perChannel = validChannel(channel) && tuningClient->useMultiChannelTuning(channel);
        tuningClient->markFrequencyRequested(validChannel(channel));
        const double* table =
            perChannel ? tuningClient->multiChannelTuningTable(channel) : tuningClient->tuningTable();
        // The table holds frequencies, so the distance from equal temperament is converted to
        // semitones: 432 against 440 gives 12 * log2(432 / 440), about -0.32. Entries of zero or
        // less are skipped because they have no logarithm.
        if (table && table[index] > 0.0)
            p = k + static_cast<float>(
                        12.0 * std::log2(table[index] / AM_TuningClient::equalTemperedFrequency(index)));
    }
    p = std::clamp(p, -32.0f, 160.0f);
    if (AM_SharedCell::load(pp->drift)) p += kDrift[voiceIndex & 15];
    return p;
}

float AM_VoiceCircuitCore::getTunedInterval(float semitones, std::int32_t voiceIndex, bool useKeyB)
{
    const voiceData& v = voicesData[voiceIndex & 15];
    const auto key = static_cast<float>(useKeyB ? v.keyB : v.keyA);
    // The same voice index on both sides cancels the drift as long as the pitch limits are not
    // reached. Channel -1 selects the common tuning table and not one of a single channel. With a
    // scale mask or another tuning the result can differ from the requested semitones.
    return noteToPitch(key + semitones, voiceIndex, -1) - noteToPitch(key, voiceIndex, -1);
}

float AM_VoiceCircuitCore::normalisedPitch(const voiceData& v, float pitch, float bend) const
{
    // Pitch is centred on 64 and divided by 64, so 64 gives 0, 96 gives 0.5, and an octave is
    // 0.1875.
    return (pitch - 64.0f) / 64.0f + pitchOffsetTerm(v, bend);
}

float AM_VoiceCircuitCore::pitchOffsetTerm(const voiceData& v, float bend) const
{
    // The sign of the bend chooses between the two range settings; a centred wheel reads the upper
    // one. With a range of 2 semitones, a bend of 0.5 adds 1 / 64. The fine tuning is in
    // hundredths of a semitone.
    const std::int32_t index =
        std::clamp(bend < 0.0f ? AM_SharedCell::load(pp->bendDown) : AM_SharedCell::load(pp->bendUp), 0, 27);
    const float range = index == AM_VoiceCircuitParams::kBendRangeMpe
                            ? pp->mpeBendRange
                            : static_cast<float>(AM_VoiceCircuitParams::bendRangeSemitones(index));
    const float offset = AM_SharedCell::load(pp->stackOffset[std::clamp(v.stackIndex, 0, 7)]);
    return offset / 64.0f + bend * range / 64.0f + AM_SharedCell::load(pp->fineTune) * 0.01f / 64.0f;
}

// --- processing --------------------------------------------------------------------------------

void AM_VoiceCircuitCore::fadeOut(voiceData& v, float step, std::int32_t subBlocks)
{
    // Playing 2 marks a voice fading out. The step lowers the gate level per tick, while the count
    // in sub-blocks decides when renderVoice sets playing back to 0.
    v.playing = 2;
    v.fadeStep = step;
    v.fadeCount = subBlocks;
}

void AM_VoiceCircuitCore::tellListener(voiceData& v, std::int32_t kind, float velocity, std::int32_t key,
                                       std::int32_t channel, float pitch)
{
    AM_GateRecord gate{v.index, kind, velocity, key, channel, -1, pitch, 0};
    sendVoiceEvent(gate);
}

// Takes the voice one step on: a scheduled state becomes the active one, and a released or fading
// voice becomes idle. Running and idle voices stay as they are. With atEvent set, a voice that
// ends up idle is also silenced and loses its velocity, so processVoices does not start it.
void AM_VoiceCircuitCore::advance(voiceData& v, bool atEvent)
{
    stamp(v);
    switch (v.state)
    {
    case scheduleStart:
        v.state = running;
        v.channel = v.noteChannel;
        v.stackIndex = v.noteStackIndex;
        break;
    case scheduleRelease:
        v.state = released;
        break;
    case scheduleFastRelease:
        v.state = fastReleasing;
        break;
    case released:
    case fastReleasing:
        v.state = idle;
        break;
    default:
        break;
    }
    if (atEvent && v.state == idle)
    {
        v.playing = 0;
        v.noteVelocity = 0;
    }
}

// A fresh start is reported only if the listed buffers have all come to rest, within 0.0001 of
// zero. An empty list or an index out of range counts as still moving, so the voice continues from
// where it is.
std::int32_t AM_VoiceCircuitCore::startKind(const voiceData& v) const
{
    if (numContinuingSources == 0) return kGate_StartedContinuing;
    for (std::int32_t i = 0; i < numContinuingSources; ++i)
    {
        const std::int32_t b = continuingSources[i];
        if (b < 0 || b >= kMaxModBuffers) return kGate_StartedContinuing;
        if (std::fabs(v.modValues[b]) > 1e-4f) return kGate_StartedContinuing;
    }
    return kGate_Started;
}

// Returns false if the voice must fade first. The event is then moved to the end of the fade and
// the note fields stay, so a later pass in processVoices calls this again.
bool AM_VoiceCircuitCore::startNote(voiceData& v, std::int32_t delay, std::int32_t rangeLength)
{
    const float pA = noteToPitch(v.noteKeyAValue, v.index, v.noteChannel);
    const float pB = noteToPitch(v.noteKeyBValue, v.index, v.noteChannel);
    const float vel = static_cast<float>(v.noteVelocity) / 127.0f;

    const bool mustFade = !v.legatoNote && ((v.playing == 1 && !AM_SharedCell::load(pp->continuousEnv)) ||
                                            (v.playing == 2 && v.fadeCount > 2));
    if (mustFade)
    {
        // A fade already under way is waited for and not restarted: a delay of 3 with 10
        // sub-blocks left moves the start to 13. With 2 or fewer left the note starts at once.
        if (v.playing == 2)
            v.eventDelay = delay + v.fadeCount;
        else
        {
            fadeOut(v, 1.0f / 112.0f, kFastFadeSubBlocks);
            tellListener(v, kGate_Choked, vel, roundKey(pA), v.channel, pA);
            v.gate = 0;
            v.eventDelay = delay + kFastFadeSubBlocks;
        }
        return false;
    }

    v.channel = v.noteChannel;
    std::int32_t kind = kGate_Started;
    if (AM_SharedCell::load(pp->continuousEnv) && v.playing == 1 && !v.freshStart) kind = startKind(v);
    v.freshStart = false;
    v.keyA = v.noteKeyA;
    v.keyB = v.noteKeyB;
    v.pitchA = pA;
    v.pitchB = pB;
    const std::int32_t ch = v.channel;
    if (!v.legatoNote)
    {
        v.velocity = vel;
        const float values[4] = {channelModWheel[ch], channelPitchBend[ch], channelControlA[ch],
                                 channelControlB[ch]};
        for (std::int32_t i = 0; i < 4; ++i)
        {
            // The ramps jump so that a new note begins with the channel's present values and does
            // not slide in from those of the voice's previous note. A legato note keeps its ramps
            // running.
            v.controllers[i].jump(values[i]);
            v.controllerValues[i] = values[i];
        }
        if (kind == kGate_Started)
        {
            // Values left by the previous note are cleared only for a fresh start; a continuing
            // voice needs them. The flag stays set until endRender, so the first modules run can
            // see it.
            for (std::int32_t b = firstModuleBuffer; b < endModuleBuffer; ++b)
                v.modValues[b] = 0.0f;
            v.clearModValues = true;
        }
    }
    // For this long renderVoice lets the pressure jump instead of ramping. Pressure that arrives
    // just after the note-on is then taken over at once.
    v.pressureFollow = hostBlockLength + 64;
    v.fadeStep = 0.0f;
    v.gateLevel = 1.0f;
    v.fadeCount = kNoFade;
    v.playing = 1;
    v.alternate = v.alternateAtStart;
    v.random = AM_VoiceRandom::draw();
    const std::int32_t stack = AM_SharedCell::load(pp->stack);
    // Spreads the stack evenly from 1 to -1: three voices get 1, 0 and -1. A single voice gets 1,
    // which also avoids dividing by zero.
    v.stackSpread =
        stack < 2 ? 1.0f : 1.0f - 2.0f * static_cast<float>(v.stackIndex) / static_cast<float>(stack - 1);
    // In legato mode a detached note starts on its pitch and also becomes the origin for the next
    // glide.
    if (pp->mode == kLegato && !v.legatoNote)
    {
        v.glideProgressA = v.glideProgressB = 1.0f;
        v.glideStartA = pA;
        v.glideStartB = pB;
        lastPitchA[ch] = pA;
        lastPitchB[ch] = pB;
    }
    else
    {
        // The range setting shortens the glide from its far end: at 25 percent, going from 48 to
        // 60, the start is 48 + 12 * 0.75 = 57.
        const float r = 1.0f - AM_SharedCell::load(pp->glideRange) * 0.01f;
        v.glideStartA = lastPitchA[ch] + (pA - lastPitchA[ch]) * r;
        v.glideStartB = lastPitchB[ch] + (pB - lastPitchB[ch]) * r;
        v.glideProgressA = v.glideProgressB = 0.0f;
    }
    if (v.legatoNote)
        kind = kGate_Legato;
    else
    {
        v.glideFromA = static_cast<std::int32_t>(v.glideStartA);
        v.glideFromB = static_cast<std::int32_t>(v.glideStartB);
    }
    tellListener(v, kind, vel, v.keyA, ch, pA);
    v.eventDelay = kNoEvent;
    v.gate = 1;
    v.gateOffTime = 0;
    // Only the voice started last on a channel updates the channel's last pitch, which the next
    // glide starts from.
    lastVoiceOnChannel[ch] = v.index;
    if (v.releasePending)
    {
        // advance has already made the voice running, so it is scheduled again for the release
        // that arrived before its start. The zero velocity marks the coming event as a release.
        v.state = scheduleRelease;
        v.age = 0;
        v.noteVelocity = 0;
        // Counted from the next slice: the range's end is where it starts.
        v.eventDelay = rangeLength + v.releaseDelay;
        v.releasePending = false;
    }
    return true;
}

void AM_VoiceCircuitCore::processVoices(std::int32_t start, std::int32_t length)
{
    if (length <= 0) return;
    // All voices render into the same source rows, so the order decides whose values remain there
    // after the slice: sounding voices first, then the current one, then the starting ones with
    // the latest start last.
    std::int32_t order[kVoices];
    std::int32_t count = 0;
    bool processed[kVoices] = {};
    // A delay below zero means the event is due now. releaseIfKeyUp sets 0, and the countdown at
    // the end of that slice takes it below.
    for (voiceData& v : voicesData)
        if (v.eventDelay < 0) v.eventDelay = 0;
    const bool hasCurrent = currentVoice >= 0 && currentVoice < kVoices;
    for (std::int32_t i = 0; i < kVoices; ++i)
        if (voicesData[i].playing != 0 && i != currentVoice) order[count++] = i;
    if (hasCurrent) order[count++] = currentVoice;
    std::int32_t latest = -1;
    for (std::int32_t i = 0; i < kVoices; ++i)
    {
        const voiceData& v = voicesData[i];
        if (v.playing != 0 || i == currentVoice || v.eventDelay >= length || v.noteVelocity <= 0) continue;
        if (latest < 0 || v.eventDelay >= voicesData[latest].eventDelay)
        {
            if (latest >= 0) order[count++] = latest;
            latest = i;
        }
        else
            order[count++] = i;
    }
    if (latest >= 0) order[count++] = latest;
    // Nothing to render without a current voice is the circuit at rest (a host processing
    // silence), not worth a line per slice; a current voice the circuit does not have is
    // reported once for each such value.
    if (count == 0 && currentVoice != -1 && currentVoice != reportedMissingVoice)
        diagnostic("no current Voice %d", currentVoice);
    reportedMissingVoice = count == 0 ? currentVoice : -1;
    std::int32_t rendering = 0;
    for (std::int32_t n = 0; n < count; ++n)
    {
        const voiceData& v = voicesData[order[n]];
        if (v.playing != 0 || (v.eventDelay < length && v.noteVelocity > 0)) ++rendering;
    }
    // With more than one voice to render, the modules of a voice's last range may be put off and
    // finished together below.
    groupSlice = rendering > 1;

    std::int32_t lastStarted = -1;
    std::int32_t lastStartedHead = -1;
    for (std::int32_t n = 0; n < count; ++n)
    {
        voiceData& v = voicesData[order[n]];
        const bool isCurrent = v.index == currentVoice;
        processed[v.index] = true;
        // The fade ended in an earlier slice, so the voice is made idle before its next event is
        // looked at.
        if (v.state == fastReleasing && v.playing == 0) advance(v, false);
        if (v.state == scheduleFastRelease)
        {
            if (v.playing == 2)
                diagnostic("ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while "
                           "myVoiceData[ voice ].playing == 2");
            else if (v.playing == 0)
                diagnostic("ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while "
                           "myVoiceData[ voice ].playing == 0");
            // A cut begins at the head of the slice whatever delay was set, and any event delay
            // the voice had is dropped.
            fadeOut(v, 1.0f / 112.0f, kFastFadeSubBlocks);
            tellListener(v, kGate_Choked, 0.0f, 0, v.channel, v.pitchA);
            v.eventDelay = kNoEvent;
            v.gate = 0;
            advance(v, false);
        }
        const std::int32_t eventAt = std::max(0, v.eventDelay);
        if (eventAt < length)
        {
            // The part before the event still belongs to the old note and must be rendered before
            // advance changes the state. In a slice of 4 with an event at 1, one sub-block goes to
            // the old note and three to the new state.
            if (eventAt > 0)
            {
                if (v.playing == 1)
                    renderVoice(v, start, eventAt, false, isCurrent);
                else if (isCurrent)
                    renderVoice(v, start, eventAt, true, isCurrent);
            }
            advance(v, true);
            if (v.noteVelocity == 0)
            {
                if (v.playing == 1)
                {
                    // The release only lowers the gate level. The voice keeps playing until its
                    // modules report the end, which endRender handles.
                    v.fadeStep = 1.0f / 448.0f;
                    v.fadeCount = kReleaseFadeSubBlocks;
                    tellListener(v, kGate_Released, 0.0f, 0, v.channel, v.pitchA);
                    v.gate = 0;
                    v.gateOffTime = 1;
                }
                v.eventDelay = kNoEvent;
            }
            else
            {
                // False means the start was postponed behind a fade, so the voice is not counted
                // as started and renders its fade for the rest of the slice.
                if (startNote(v, eventAt, length))
                {
                    if (v.stackIndex == 0) lastStartedHead = v.index;
                    lastStarted = v.index;
                }
            }
            const std::int32_t rest = length - eventAt;
            if (v.state == idle || v.playing == 0)
            {
                // The current voice renders even when silent, with idleRender set, so the shared
                // rows go on following the controllers.
                if (isCurrent) renderVoice(v, start + eventAt, rest, true, isCurrent);
            }
            else
                renderVoice(v, start + eventAt, rest, false, isCurrent, true);
            // The legato mark holds for one event; leaving it set would make the next note skip
            // its fade and attack.
            v.legatoNote = false;
        }
        else if (v.playing != 0)
        {
            releaseIfKeyUp(v);
            if (v.state == idle)
            {
                diagnostic("ALERT! Playing is 1 but voice %d is idle", v.index);
                renderVoice(v, start, length, true, isCurrent);
            }
            else
                renderVoice(v, start, length, false, isCurrent, true);
        }
        else if (isCurrent)
            renderVoice(v, start, length, true, isCurrent);
        // Makes the delay relative to the next slice: an event at 10 becomes 6 after a slice of 4.
        // Values from 0xffffff up are not counted down.
        if (v.eventDelay < 0xffffff) v.eventDelay -= length;
    }
    if (deferredCount > 0)
    {
        bool ended[kVoices] = {};
        const std::int32_t deferred = deferredCount;
        // The list is emptied before the modules finish. endRender has to wait until then, because
        // only the finished modules know whether a voice has ended.
        deferredCount = 0;
        finishDeferredVoices(deferredVoices, deferred, ended, !lastRenderDeferred);
        for (std::int32_t k = 0; k < deferred; ++k)
            endRender(voicesData[deferredVoices[k]], ended[k]);
    }
    lastRenderDeferred = false;

    for (voiceData& v : voicesData)
    {
        v.gateOffTime = v.gate ? 0 : v.gateOffTime + length;
        // Voices that were not rendered still have to count down, or their waiting starts would
        // stay at the same distance.
        if (!processed[v.index] && v.playing == 0 && v.eventDelay < 0xffffff) v.eventDelay -= length;
    }
    // The head of the last started cluster becomes the current voice. In the poly modes another
    // member may take the role if no head started.
    if (lastStartedHead >= 0)
        currentVoice = lastStartedHead;
    else if (isPolyMode() && lastStarted >= 0)
        currentVoice = lastStarted;
    for (std::int32_t& m : monoVoiceOnChannel)
        m = -1;
    std::int32_t sounding = 0;
    for (const voiceData& v : voicesData)
        if (v.playing > 0) ++sounding;
    if (sounding != soundingVoices)
    {
        soundingVoices = sounding;
        if (sounding == 0) notifyBossMessage(kMsg_VoicesSilent);
    }
    numSliceEvents = 0; // the voices have taken them
    // Comes last so the counter sees the states this slice has left behind.
    noteCountOps.updateAll();
}

// Renders one range of a voice, given in sub-blocks: controllers and pressure first, then the
// glide, then the source rows, and last the modules that read them. The range is clamped to the
// slice so no row is overrun, and an empty range changes nothing.
void AM_VoiceCircuitCore::renderVoice(voiceData& v, std::int32_t start, std::int32_t length, bool idleRender,
                                      bool isCurrentVoice, bool lastOfSlice)
{
    (void)isCurrentVoice;
    start = std::clamp(start, 0, kTicksPerSlice / kTicksPerSubBlock);
    length = std::clamp(length, 0, kTicksPerSlice / kTicksPerSubBlock - start);
    if (length == 0) return;
    lastRenderDeferred = false;
    const std::int32_t ch = validChannel(v.channel) ? v.channel : 0;
    const std::int32_t firstTick = start * kTicksPerSubBlock;
    const std::int32_t ticks = length * kTicksPerSubBlock;

    // The lowest held key drives pitch A and the highest pitch B. With 48 and 60 held, letting go
    // of 48 makes A glide up to 60 while B stays. With no key held the last two keys remain for
    // the release.
    if (pp->mode == kDuo && !idleRender)
    {
        std::int32_t low = 0;
        std::int32_t high = 0;
        if (getHeldKeyRange(ch, low, high))
        {
            const float r = 1.0f - AM_SharedCell::load(pp->glideRange) * 0.01f;
            if (low != v.keyA)
            {
                v.keyA = low;
                v.pitchA = noteToPitch(static_cast<float>(low), v.index, ch);
                v.glideProgressA = 0.0f;
                v.glideStartA = lastPitchA[ch] + (v.pitchA - lastPitchA[ch]) * r;
            }
            if (high != v.keyB)
            {
                v.keyB = high;
                v.pitchB = noteToPitch(static_cast<float>(high), v.index, ch);
                v.glideProgressB = 0.0f;
                v.glideStartB = lastPitchB[ch] + (v.pitchB - lastPitchB[ch]) * r;
            }
        }
    }

    const float targets[4] = {channelModWheel[ch], channelPitchBend[ch], channelControlA[ch],
                              channelControlB[ch]};
    float bendAtFirstTick = 0.0f;
    for (std::int32_t i = 0; i < 4; ++i)
    {
        Ramp& controller = v.controllers[i];
        controller.setTarget(targets[i], smoothingTicks);
        float* row = controllerRows[i] + firstTick;
        if (controller.remaining == 0) // at rest: every tick gives the value it holds
            std::fill_n(row, ticks, controller.current);
        else
            for (std::int32_t t = 0; t < ticks; ++t)
                row[t] = controller.tick();
        // Saved because the bend enters the pitch only once per range, in the offset term below.
        if (i == 1) bendAtFirstTick = row[0];
        v.controllerValues[i] = controller.current;
    }

    // Per-voice modulation of the circuit's own parameters holds until the modules ran.
    const bool modulated = !idleRender && beginVoiceModulation(v, firstTick + ticks - 1);

    const std::int32_t pressureKey = validKey(v.keyA) ? v.keyA : 0;
    const bool pressureJumps = v.pressureFollow > 0;
    if (pressureJumps)
    {
        // Counted in timestamp units, 16 to a sub-block, to match the host block length it was set
        // from.
        v.pressureFollow -= 16 * length;
        v.pressure.jump(keyPressure[ch][pressureKey]);
    }
    else
        v.pressure.setTarget(keyPressure[ch][pressureKey], smoothingTicks);

    // Glide: each pitch moves linearly over the range from its progress p to p'.
    float fromA = v.glideStartA + v.glideProgressA * (v.pitchA - v.glideStartA);
    float fromB = v.glideStartB + v.glideProgressB * (v.pitchB - v.glideStartB);
    float toA = fromA;
    float toB = fromB;
    if (!idleRender)
    {
        auto glide = [&](float& progress, float startPitch, float target, float time, float& lastPitch,
                         float& from, float& to)
        {
            // A finished glide stays exactly on its target and leaves the channel's last pitch
            // alone.
            if (progress >= 1.0f)
            {
                from = to = target;
                return;
            }
            if (time <= 0.0f)
            {
                progress = 1.0f;
                lastPitch = target;
                from = to = target;
                return;
            }
            // Progress for one sub-block of four samples. The time enters cubed, so the setting is
            // fine for short glides: 50 gives 0.5 and lasts 0.125 seconds, or 1500 sub-blocks at
            // 48000 Hz.
            float rate = 4.0f * (1.0f / sampleRate) / (time * time * time);
            // In this mode the time grows with the distance. 5.3333335 / 64 is one twelfth, so an
            // octave takes the set time and two octaves twice as long. A distance of zero would
            // divide by zero, so it finishes in one step.
            if (AM_SharedCell::load(pp->glideMode) == 1)
            {
                const float distance = std::fabs(target - startPitch) / 64.0f;
                if (distance > 0.0f)
                    rate /= 5.3333335f * distance;
                else
                    rate = 1.0f;
            }
            const float next = std::min(1.0f, progress + rate * static_cast<float>(length));
            from = startPitch + progress * (target - startPitch);
            to = startPitch + next * (target - startPitch);
            progress = next;
            if (lastVoiceOnChannel[ch] == v.index) lastPitch = to;
        };
        const float glideA = AM_SharedCell::load(pp->glide);
        // The second setting is added to the first for pitch B. A sum below zero is treated as
        // zero, which makes B jump.
        const float glideB = glideA + AM_SharedCell::load(pp->glide2);
        glide(v.glideProgressA, v.glideStartA, v.pitchA, glideA * 0.01f, lastPitchA[ch], fromA, toA);
        glide(v.glideProgressB, v.glideStartB, v.pitchB, std::max(0.0f, glideB * 0.01f), lastPitchB[ch],
              fromB, toB);
    }

    // The bend term uses the pitch wheel at the range's first tick.
    const float offsetTerm = pitchOffsetTerm(v, bendAtFirstTick);
    const float stepA = (toA - fromA) / static_cast<float>(ticks);
    const float stepB = (toB - fromB) / static_cast<float>(ticks);
    // Each row is written in a loop of its own: the rows share no state, and values that
    // hold over the range are read once.
    {
        float* gate = sourceRows[kSrcGate] + firstTick;
        float level = v.gateLevel;
        float fade = v.fadeStep;
        for (std::int32_t t = 0; t < ticks; ++t)
        {
            // The level falls in a straight line and its square is written, so halfway through a
            // fade the gate is 0.25. At zero the fade stops itself and the level stays there.
            gate[t] = level * level;
            if (fade > 0.0f)
            {
                level -= fade;
                if (level <= 0.0f)
                {
                    level = 0.0f;
                    fade = 0.0f;
                }
            }
        }
        v.gateLevel = level;
        v.fadeStep = fade;
    }
    float* pressure = sourceRows[kSrcPressure] + firstTick;
    if (v.pressure.remaining == 0)
        std::fill_n(pressure, ticks, v.pressure.current);
    else
        for (std::int32_t t = 0; t < ticks; ++t)
            pressure[t] = v.pressure.tick();
    float* keyFollow = sourceRows[kSrcKeyFollow] + firstTick;
    float* keyFollow2 = sourceRows[kSrcKeyFollow2] + firstTick;
    for (std::int32_t t = 0; t < ticks; ++t)
    {
        const auto k = static_cast<float>(t + 1);
        // The last tick takes the end value itself and not the sum of steps, so rounding leaves no
        // jump where the next range begins. The count starts at 1 because the start value belongs
        // to the range before.
        const float a = t + 1 == ticks ? toA : fromA + stepA * k;
        const float b = t + 1 == ticks ? toB : fromB + stepB * k;
        keyFollow[t] = (a - 64.0f) / 64.0f + offsetTerm;
        keyFollow2[t] = (b - 64.0f) / 64.0f + offsetTerm;
    }
    std::fill_n(sourceRows[kSrcVelocity] + firstTick, ticks, v.velocity);
    std::fill_n(sourceRows[kSrcAlternate] + firstTick, ticks, v.alternate);
    std::fill_n(sourceRows[kSrcRandom] + firstTick, ticks, v.random);
    std::fill_n(sourceRows[kSrcStackVoice] + firstTick, ticks, v.stackSpread);

    if (v.fadeCount < kNoFade)
    {
        // When the count runs out, only a voice that was fading is stopped. A released one has
        // playing at 1 and goes on with a closed gate until its modules are done.
        v.fadeCount -= length;
        if (v.fadeCount < 1)
        {
            v.fadeStep = 0.0f;
            if (v.playing == 2) v.playing = 0;
            v.gateLevel = 0.0f;
            v.fadeCount = 0;
        }
    }

    // Only a voice's last range may wait: a render before an event must be done before the
    // event restarts the voice's modules.
    const ModulesRun run = startVoiceModules(v, start, length, idleRender, lastOfSlice && !idleRender && groupSlice);
    if (modulated) endVoiceModulation(v);
    // The circuit's source rows hold this voice's values only until the next voice renders.
    const std::int32_t lastTick = firstTick + ticks - 1;
    for (std::int32_t s = 0; s < kSources; ++s)
        v.modValues[ownSourceBase + s] = sourceRows[s][lastTick];
    // A deferred voice is finished by processVoices after the loop, so its state must not be
    // settled here. If the list is full, the voice is closed at once and not marked as ended.
    if (run == ModulesRun::kDeferred && deferredCount < kVoices)
    {
        deferredVoices[deferredCount++] = v.index;
        lastRenderDeferred = true;
        return;
    }
    endRender(v, run == ModulesRun::kEnded);
}

// Runs once a range's modules are done. An ended voice stops and moves on, from released to idle
// for example, and so becomes free for findVoiceToUse. The clear flag drops here so that it covers
// only the first range of a note.
void AM_VoiceCircuitCore::endRender(voiceData& v, bool ended)
{
    if (ended)
    {
        v.playing = 0;
        advance(v, false);
    }
    v.clearModValues = false;
    v.previousState = v.state;
}
