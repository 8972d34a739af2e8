/*
 * Tallies note-ons and note-offs per channel and key, then settles them against the voices still
 * sounding and reports what has ended. Counting calls record events and mark ids released;
 * updateRecords settles them later, asking for voices and reporting through this class, which is
 * the operator of each of its records. Counts and id slots change side by side, so both must go
 * through the same entry points. Until buildRecords has run, record answers null and notes are
 * dropped.
 */
#include "DovuvUzuzuzuFrame/AM_MultiChannelMIDI_NoteCount.h"

#include <cstring>

void AM_NoteCountRecord::build(std::int16_t channelNumber, iNoteCountOperator* owner)
{
    std::memset(onCount, 0, sizeof onCount);
    std::memset(offCount, 0, sizeof offCount);
    activeNotes = 0;
    offSeen = 0;
    onSeen = 0;
    allReleased = 1;
    disabled = 0;
    callback = owner;
    channel = channelNumber;
}

void AM_NoteCountRecord::countNoteOn(std::int32_t key)
{
    ++onCount[key];
    ++activeNotes;
    onSeen = 1;
}

bool AM_NoteCountRecord::countNoteOff(std::int32_t key)
{
    // A note-off without an unmatched note-on has nothing to end.
    if (offCount[key] >= onCount[key]) return false;
    ++offCount[key];
    // activeNotes falls at the note-off itself, while onCount stays up until update pairs it with
    // a stopped voice.
    const std::int32_t before = activeNotes--;
    offSeen = 1;
    if (before == 1 && !disabled) allReleased = 1;
    return true;
}

void AM_NoteCountRecord::update(AM_NoteIdSlots& ids)
{
    if (!offSeen || disabled || !callback) return;
    std::int32_t offSum = 0;
    std::int32_t onSum = 0;
    for (std::int32_t key = 0; key < 128; ++key)
    {
        if (offCount[key] > 0)
        {
            const std::int32_t sounding = callback->countSoundingNotes(channel, key);
            // One note-on/note-off pair ends per voice that stopped; a note with an id is
            // reported with it at once.
            bool named = false;
            // With 3 note-ons, 2 note-offs and 2 voices sounding, one pair goes, leaving 2 and 1;
            // the other note-off waits for a later update.
            while (onCount[key] > sounding && offCount[key] > 0)
            {
                --onCount[key];
                --offCount[key];
                const std::int32_t noteId = ids.takeReleased(channel, key);
                if (noteId >= 0)
                {
                    callback->noteEnded(channel, key, noteId);
                    named = true;
                }
            }
            // The nameless report is skipped when this pass already reported the key with an id.
            if (sounding == 0 && !named) callback->noteEnded(channel, key, -1);
        }
        offSum += offCount[key];
        onSum += onCount[key];
    }
    // Note-offs still waiting for a voice keep offSeen set, so the next update scans again.
    if (offSum == 0) offSeen = 0;
    if (onSum != 0) allReleased = 0;
    onSeen = 0;
}

std::int32_t AM_MultiChannelMIDI_NoteCount::countSoundingNotes(std::int32_t channel, std::int32_t key)
{
    // Without a callback the answer is 0, so update drops released pairs and their ids unreported.
    return callback ? callback->countSoundingNotes(channel, key) : 0;
}

void AM_MultiChannelMIDI_NoteCount::noteEnded(std::int32_t channel, std::int32_t key, std::int32_t noteId)
{
    if (callback) callback->noteEnded(channel, key, noteId);
}

// Records point to this object rather than to the outer callback, so setCallback takes effect
// without a rebuild.
void AM_MultiChannelMIDI_NoteCount::buildRecords()
{
    ids.clear();
    numRecords = 0;
    for (std::int16_t c = 0; c < kChannels; ++c)
        records[numRecords++].build(c, this);
}

AM_NoteCountRecord* AM_MultiChannelMIDI_NoteCount::record(std::int32_t channel)
{
    if (channel < 0 || channel >= numRecords) return nullptr;
    return &records[channel];
}

void AM_MultiChannelMIDI_NoteCount::countNoteOn(std::int32_t channel, std::int32_t key, std::int32_t noteId)
{
    AM_NoteCountRecord* r = record(channel);
    if (!r || key < 0 || key >= 128) return;
    r->countNoteOn(key);
    if (noteId >= 0) ids.noteOn(channel, key, noteId);
}

void AM_MultiChannelMIDI_NoteCount::countNoteOff(std::int32_t channel, std::int32_t key, std::int32_t noteId)
{
    AM_NoteCountRecord* r = record(channel);
    // The id is marked only when the tally accepted the note-off, which keeps ids and counts in
    // step.
    if (r && key >= 0 && key < 128 && r->countNoteOff(key)) ids.noteOff(channel, key, noteId);
}

void AM_MultiChannelMIDI_NoteCount::countAllNotesOff(std::int32_t channel)
{
    AM_NoteCountRecord* r = record(channel);
    if (!r) return;
    for (std::int32_t key = 0; key < 128; ++key)
        while (r->countNoteOff(key))
        {
        }
    ids.releaseChannel(channel);
}

void AM_MultiChannelMIDI_NoteCount::updateRecords()
{
    for (std::int32_t c = 0; c < numRecords; ++c)
        records[c].update(ids);
}

// --- note ids --------------------------------------------------------------------------------

template <typename F>
void AM_NoteIdSlots::forEachInUse(F&& f)
{
    // Relies on inUse matching the number of slots that hold an id, so f must not take or free a
    // slot during the walk; takeReleased picks one first and frees it afterwards.
    std::int32_t seen = 0;
    for (Slot& s : slots)
    {
        if (seen == inUse) return;
        if (s.noteId < 0) continue;
        ++seen;
        if (f(s)) return;
    }
}

void AM_NoteIdSlots::clear()
{
    for (Slot& s : slots)
        s = Slot{};
    inUse = 0;
    nextOrder = 0;
}

void AM_NoteIdSlots::noteOn(std::int32_t channel, std::int32_t key, std::int32_t noteId)
{
    Slot* chosen = &slots[0];
    for (Slot& s : slots)
    {
        if (s.noteId < 0)
        {
            chosen = &s;
            ++inUse;
            break;
        }
        // The lowest order decides only when no slot is free; the newcomer then replaces that note
        // and inUse stays as it is.
        if (s.order < chosen->order) chosen = &s;
    }
    *chosen = {noteId, static_cast<std::int16_t>(channel), static_cast<std::int16_t>(key), false,
               nextOrder++};
}

void AM_NoteIdSlots::noteOff(std::int32_t channel, std::int32_t key, std::int32_t noteId)
{
    Slot* chosen = nullptr;
    forEachInUse(
        [&](Slot& s)
        {
            if (s.released || s.channel != channel || s.key != key) return false;
            // With an id the first match ends the walk; without one the slots in use are compared
            // for the lowest order. Released slots are skipped, so two note-offs without ids
            // release two different notes.
            if (noteId >= 0 ? s.noteId == noteId : (!chosen || s.order < chosen->order)) chosen = &s;
            return noteId >= 0 && chosen;
        });
    if (chosen) chosen->released = true;
}

void AM_NoteIdSlots::releaseChannel(std::int32_t channel)
{
    forEachInUse(
        [&](Slot& s)
        {
            if (s.channel == channel) s.released = true;
            return false;
        });
}

std::int32_t AM_NoteIdSlots::takeReleased(std::int32_t channel, std::int32_t key)
{
    Slot* chosen = nullptr;
    forEachInUse(
        [&](Slot& s)
        {
            if (s.released && s.channel == channel && s.key == key && (!chosen || s.order < chosen->order))
                chosen = &s;
            return false;
        });
    if (!chosen) return -1;
    const std::int32_t noteId = chosen->noteId;
    *chosen = Slot{};
    --inUse;
    return noteId;
}
