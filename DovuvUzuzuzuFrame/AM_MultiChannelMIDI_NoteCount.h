#pragma once

// Note counting for the host's note-end reports. While the engine schedules events it
// counts note-ons and note-offs per channel and key; after every voice-circuit slice the
// counter matches the waiting note-offs against the voices that still sound each key,
// and asks its operator to report a key once no voice sounds it any more. Everything
// runs on the audio thread in fixed arrays.
//
// Notes the host gave an id keep it here, so that the report names the note: hosts that
// track notes by id (CLAP) free a note only when its own end arrives. Such a note is
// reported as soon as one of its key's voices stops after its release, without waiting
// for the key's other notes; notes without an id keep the one report per key.

#include <cstdint>

class iNoteCountOperator
{
public:
    virtual ~iNoteCountOperator() = default;
    virtual std::int32_t countSoundingNotes(std::int32_t channel, std::int32_t key) = 0;
    // noteId: the host's id of the ended note, -1 when the note had none.
    virtual void noteEnded(std::int32_t channel, std::int32_t key, std::int32_t noteId) = 0;
};

// The ids of notes the host named, while their notes are counted.
class AM_NoteIdSlots
{
public:
    static constexpr std::int32_t kSlots = 256;

    void clear();
    // A note-on with an id; the oldest slot gives way when every slot is taken.
    void noteOn(std::int32_t channel, std::int32_t key, std::int32_t noteId);
    // Marks the note with this id released, or without an id (-1) the key's oldest held one.
    void noteOff(std::int32_t channel, std::int32_t key, std::int32_t noteId);
    void releaseChannel(std::int32_t channel);
    // The key's oldest released note: its id, freed; -1 when there is none.
    std::int32_t takeReleased(std::int32_t channel, std::int32_t key);

private:
    struct Slot
    {
        std::int32_t noteId = -1; // -1: free
        std::int16_t channel = 0;
        std::int16_t key = 0;
        bool released = false;
        std::uint32_t order = 0;
    };
    // Calls f on each slot in use until it answers true; slots fill from the front and
    // the count of those in use ends the walk after the last one.
    template <typename F>
    void forEachInUse(F&& f);

    Slot slots[kSlots];
    std::int32_t inUse = 0;
    std::uint32_t nextOrder = 0;
};

// One channel's counts.
struct AM_NoteCountRecord
{
    std::int16_t onCount[128];
    std::int16_t offCount[128];
    std::int32_t activeNotes;
    std::uint8_t offSeen;
    std::uint8_t onSeen;
    std::uint8_t allReleased;
    std::uint8_t disabled;
    iNoteCountOperator* callback;
    std::int16_t channel;

    void build(std::int16_t channelNumber, iNoteCountOperator* owner);
    void countNoteOn(std::int32_t key);
    // False when the key has no unmatched note-on (nothing to end).
    bool countNoteOff(std::int32_t key);
    void update(AM_NoteIdSlots& ids);
};

class AM_MultiChannelMIDI_NoteCount : public iNoteCountOperator
{
public:
    static constexpr std::int32_t kChannels = 16;

    std::int32_t countSoundingNotes(std::int32_t channel, std::int32_t key) override;
    void noteEnded(std::int32_t channel, std::int32_t key, std::int32_t noteId) override;

    void setCallback(iNoteCountOperator* operations) { callback = operations; }
    // Empties the records and builds one per channel.
    void buildRecords();
    bool hasRecords() const { return numRecords == kChannels; }

    // The engine's scheduling counts note events here. Channels beyond 15 and keys
    // outside 0..127 are not counted, so no table is indexed out of range.
    void countNoteOn(std::int32_t channel, std::int32_t key, std::int32_t noteId = -1);
    void countNoteOff(std::int32_t channel, std::int32_t key, std::int32_t noteId = -1);
    // Every note of the channel released (all notes off).
    void countAllNotesOff(std::int32_t channel);
    void updateRecords();

    AM_NoteCountRecord* record(std::int32_t channel);

private:
    iNoteCountOperator* callback = nullptr;
    AM_NoteCountRecord records[kChannels] = {};
    std::int32_t numRecords = 0;
    AM_NoteIdSlots ids;
};
