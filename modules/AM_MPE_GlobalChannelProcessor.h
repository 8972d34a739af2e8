#pragma once

// "MPE: MPE": turns MIDI Polyphonic Expression input into the engine's per-note events.
//
// While "Status" is on, channel index 0 is the master channel and 1..15 are member
// channels: pitch bend, pressure and timbre of a member channel become per-note events
// of the notes on that channel (the key rides in the event's position), the master
// channel's channel-wide messages are copied to all 15 member channels, and the member
// channels' other controllers, mod wheel and sustain are dropped. While it is off every
// event passes unchanged. Events arrive on the audio thread in the main circuit's chain
// right after the RPN parser; nothing here allocates or locks.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

class AM_AudioMan;

class AM_MPE_GlobalChannelProcessor : public AM_AudioObject
{
public:
    static constexpr std::int32_t kMemberChannels = 15;
    static constexpr float kDefaultPitchBendRange = 48.0f;

    AM_MPE_GlobalChannelProcessor(AM_IAudioObjectEngine* engine, const char* name);
    ~AM_MPE_GlobalChannelProcessor() override;

    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 4; }
    void update() override; // reads the pitch-bend range and finds the timbre settings
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    void parameterChanged(AM_ParameterUpdate& change) override;
    void reset() override;
    bool processEvent(AM_MidiEvent& event, std::uint32_t& time) override;

    // Every member channel back to rest: neutral pressure, timbre and bend.
    virtual void resetMemberChannels();

    // The engine's MPE pitch-bend override when set, else the "MPE Pitch Bend Range"
    // preference, else 48 semitones.
    static float lookupPitchBendRange(AM_AudioMan* engine);
    // Whether the "MPE Timbre Polarity" preference exists and is not 0.
    static bool timbreIsBipolar(AM_AudioMan* engine);

    float pitchBendRange = kDefaultPitchBendRange;
    bool active = false;

private:
    bool transform(AM_MidiEvent& event, std::uint32_t& time);
    void sendPerNoteCopy(const AM_MidiEvent& event, double scale, std::uint32_t time);
    void send(AM_MidiEvent& event, std::uint32_t time);
    std::int32_t status() const;
    AM_AudioMan* audioMan() const;

    std::int32_t ownStatus = 0; // the cell before the engine assigns the parameter block
    std::int32_t timbreControllerId = -1;
    std::int32_t timbreTargetId = -1;
};
