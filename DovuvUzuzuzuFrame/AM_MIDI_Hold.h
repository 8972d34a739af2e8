#pragma once

// AM_MIDI_Hold: the sustain pedal for everything behind it in the main circuit's event
// chain. While a channel's pedal is down its note-offs are counted instead of passed on;
// pedal-up or all-notes-off on the channel sends them, in the same slice, at the time of
// the event that released them. Runs on the audio thread inside the event chain; the
// counters are fixed arrays.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

class AM_MIDI_Hold : public AM_AudioObject
{
public:
    static constexpr std::int32_t kChannels = 16;
    static constexpr std::int32_t kKeys = 128;

    AM_MIDI_Hold(AM_IAudioObjectEngine* engine, const char* name);
    ~AM_MIDI_Hold() override;

    std::int32_t getStateSize() override { return 1; }
    std::int32_t getParameterBlockSize() override { return 1; }
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;

    // The chain hands events on in both forms; both go through the same pedal logic.
    bool processEvent(AM_MidiEvent& event, std::uint32_t& time) override;
    void processEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                            std::uint32_t time) override;

    // Takes over the engine's pedal states once, right after construction.
    void initialise();

    bool isSustainDown(std::int32_t channel) const
    {
        return channel >= 0 && channel < kChannels && sustainDown[channel];
    }
    std::uint32_t heldNoteOffsOf(std::int32_t channel, std::int32_t key) const
    {
        return heldNoteOffs[channel][key];
    }

private:
    // Answers whether the event is passed on; `release` is called for the held note-offs
    // of a channel before the event itself goes on.
    template <class Release>
    bool handle(std::int32_t type, std::int32_t channel, float key, float value, Release release);

    std::uint8_t sustainDown[kChannels] = {};
    std::uint32_t heldNoteOffs[kChannels][kKeys] = {};
    std::uint8_t initialised = 0;
};
