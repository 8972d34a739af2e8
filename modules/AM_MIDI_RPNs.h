#pragma once

// "RPNs: RPNs": follows Registered Parameter Number sequences (controllers 101/100 select,
// 6/38 carry the data) at the head of the main circuit's MIDI chain. Pitch-bend
// sensitivity (RPN 0) becomes a member-channel pitch-bend range event for the MPE
// processor and the voice circuit. Controllers are never consumed.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

class AM_MIDI_RPNs : public AM_AudioObject
{
public:
    static constexpr std::int32_t kNone = -1;
    static constexpr std::int32_t kNullByte = 127;

    AM_MIDI_RPNs(AM_IAudioObjectEngine* engine, const char* name);
    ~AM_MIDI_RPNs() override;

    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 0; }
    bool receiveEvent(AM_MidiEvent& event, std::uint32_t& time) override;

    std::int32_t rpnChannel = 0;
    std::int32_t rpnLsb = kNullByte;
    std::int32_t rpnMsb = kNullByte;
    std::int32_t dataLsb = kNone;
    std::int32_t dataMsb = kNone;
    // The last range sent (semitones); 0 until RPN 0 received data.
    float pitchBendRange = 0.0f;

private:
    void followChannel(std::int32_t channel);
    bool isNullRpn() const { return rpnLsb == kNullByte && rpnMsb == kNullByte; }
    void send();
};
