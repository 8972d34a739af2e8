#pragma once

// "MIDI: MIDI Feedback": shows the editor what MIDI the engine receives (held keys as a
// bit mask, mod wheel and pitch wheel meters) and turns the editor's internal note, mod
// wheel and pitch wheel parameters into engine events. It watches the main circuit's
// MIDI chain (raw event form) and never consumes anything.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "modules/AM_Keyboard.h"

class AM_MIDI_Feedback : public AM_AudioObject
{
public:
    enum Parameter : std::int32_t
    {
        kRNote = 0,
        kRVel = 1,
        kKeyP = 2,
        kRMW = 3,
        kMMW = 4,
        kRPW = 5,
        kMPW = 6,
        kNumParameters = 7,
    };

    AM_MIDI_Feedback(AM_IAudioObjectEngine* engine, const char* name);
    ~AM_MIDI_Feedback() override;

    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 8; } // RNote, RVel
    void update() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    void parameterChanged(AM_ParameterUpdate& change) override;
    void reset() override; // the circuit restarts: every key up
    void receiveEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                            std::uint32_t time) override;

    virtual void updateKeyBits();
    virtual void resetKeys();
    virtual void noteOn(std::int32_t key, float velocity);
    virtual void noteOff(std::int32_t key);

    AM_Keyboard keyboard;
    std::int32_t noteOnCounts[AM_Keyboard::kNumKeys] = {};
    // Read word by word by the editor's keyboard on its own thread, so kept word-aligned.
    alignas(4) std::uint8_t keyBits[16] = {};
    float modWheel = 0.0f;
    float modWheelMeter = 0.0f;
    float pitchWheel = 0.0f;
    float pitchWheelMeter = 0.0f;
    std::uint16_t modWheelChannelMask = 0xffff;
    // The last controller the editor saw; no controller yet.
    std::int32_t lastController = 0xffff;

private:
    std::int32_t cell(std::int32_t index) const;
    void queue(std::int32_t type, std::int32_t channel, float position, float value);

    std::int32_t ownCells[2] = {}; // RNote and RVel before the engine assigns the block
    AM_MidiEventChain* engineInput = nullptr;
};
