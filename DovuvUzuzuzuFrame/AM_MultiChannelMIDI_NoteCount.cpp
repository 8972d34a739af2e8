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

void AM_NoteCountRecord::countNoteOff(std::int32_t key)
{
    // A note-off without an unmatched note-on has nothing to end.
    if (offCount[key] >= onCount[key]) return;
    ++offCount[key];
    const std::int32_t before = activeNotes--;
    offSeen = 1;
    if (before == 1 && !disabled) allReleased = 1;
}

void AM_NoteCountRecord::update()
{
    if (!offSeen || disabled || !callback) return;
    std::int32_t offSum = 0;
    std::int32_t onSum = 0;
    for (std::int32_t key = 0; key < 128; ++key)
    {
        if (offCount[key] > 0)
        {
            const std::int32_t sounding = callback->countSoundingNotes(channel, key);
            // One note-on/note-off pair ends per voice that stopped.
            while (onCount[key] > sounding && offCount[key] > 0)
            {
                --onCount[key];
                --offCount[key];
            }
            if (sounding == 0) callback->noteEnded(channel, key);
        }
        offSum += offCount[key];
        onSum += onCount[key];
    }
    if (offSum == 0) offSeen = 0;
    if (onSum != 0) allReleased = 0;
    onSeen = 0;
}

std::int32_t AM_MultiChannelMIDI_NoteCount::countSoundingNotes(std::int32_t channel, std::int32_t key)
{
    return callback ? callback->countSoundingNotes(channel, key) : 0;
}

void AM_MultiChannelMIDI_NoteCount::noteEnded(std::int32_t channel, std::int32_t key)
{
    if (callback) callback->noteEnded(channel, key);
}

void AM_MultiChannelMIDI_NoteCount::buildRecords()
{
    numRecords = 0;
    for (std::int16_t c = 0; c < kChannels; ++c)
        records[numRecords++].build(c, this);
}

AM_NoteCountRecord* AM_MultiChannelMIDI_NoteCount::record(std::int32_t channel)
{
    if (channel < 0 || channel >= numRecords) return nullptr;
    return &records[channel];
}

void AM_MultiChannelMIDI_NoteCount::countNoteOn(std::int32_t channel, std::int32_t key)
{
    AM_NoteCountRecord* r = record(channel);
    if (r && key >= 0 && key < 128) r->countNoteOn(key);
}

void AM_MultiChannelMIDI_NoteCount::countNoteOff(std::int32_t channel, std::int32_t key)
{
    AM_NoteCountRecord* r = record(channel);
    if (r && key >= 0 && key < 128) r->countNoteOff(key);
}

void AM_MultiChannelMIDI_NoteCount::updateRecords()
{
    for (std::int32_t c = 0; c < numRecords; ++c)
        records[c].update();
}
