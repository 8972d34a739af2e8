#pragma once

// Note counting for the host's note-end reports. While the engine schedules events it
// counts note-ons and note-offs per channel and key; after every voice-circuit slice the
// counter matches the waiting note-offs against the voices that still sound each key,
// and asks its operator to report a key once no voice sounds it any more. Everything
// runs on the audio thread in fixed arrays.

#include <cstdint>

class iNoteCountOperator
{
public:
    virtual ~iNoteCountOperator() = default;
    virtual std::int32_t countSoundingNotes(std::int32_t channel, std::int32_t key) = 0;
    virtual void noteEnded(std::int32_t channel, std::int32_t key) = 0;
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
    void countNoteOff(std::int32_t key);
    void update();
};

class AM_MultiChannelMIDI_NoteCount : public iNoteCountOperator
{
public:
    static constexpr std::int32_t kChannels = 16;

    std::int32_t countSoundingNotes(std::int32_t channel, std::int32_t key) override;
    void noteEnded(std::int32_t channel, std::int32_t key) override;

    void setCallback(iNoteCountOperator* operations) { callback = operations; }
    // Empties the records and builds one per channel.
    void buildRecords();
    bool hasRecords() const { return numRecords == kChannels; }

    // The engine's scheduling counts note events here. Channels beyond 15 and keys
    // outside 0..127 are not counted, so no table is indexed out of range.
    void countNoteOn(std::int32_t channel, std::int32_t key);
    void countNoteOff(std::int32_t channel, std::int32_t key);
    void updateRecords();

    AM_NoteCountRecord* record(std::int32_t channel);

private:
    iNoteCountOperator* callback = nullptr;
    AM_NoteCountRecord records[kChannels] = {};
    std::int32_t numRecords = 0;
};
