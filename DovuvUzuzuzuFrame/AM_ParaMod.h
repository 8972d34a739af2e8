#pragma once

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_ParameterProcessor.h"

// What a per-voice parameter modulator needs to know of a voice: its MIDI channel, key and
// host note id. The voice circuit implements it.
class iProcessableParamVoiceManager
{
public:
    virtual ~iProcessableParamVoiceManager() = default;
    // Voice -1 answers channel -1, key -1, note id 0 and false.
    virtual bool getVoiceIds(std::int32_t voice, std::int32_t& channel, std::int32_t& key,
                             std::int32_t& noteId) = 0;
};

// The host's per-voice modulation of one parameter: amounts keyed by MIDI channel and key,
// -1 standing for any. Each voice takes the entry that matches it best.
//
// The entries live in an array sized at construction. Amounts arrive on the audio thread
// from the host's event handling, so the array never grows there. Each entry covers a
// distinct (channel, key) pair, so the array holds every pair of 16 channels and 128 keys
// with their wildcards; should a host send channels or keys beyond those, a new amount
// that finds no room replaces the oldest entry (the most recent amounts win).
class AM_ParaMod : public AM_ParameterProcessor
{
public:
    struct ModValue
    {
        float value;
        std::int16_t key;     // -1 any key
        std::int16_t channel; // -1 any channel
    };
    static_assert(sizeof(ModValue) == 8);

    static constexpr std::int32_t kCapacity = (16 + 1) * (128 + 1);

    AM_ParaMod(AM_IAudioObjectEngine* engine, const char* name, AM_ParameterProcessor* previous);
    ~AM_ParaMod() override;

    void reset() override;
    std::int32_t getSlotTarget(std::int32_t slot) override;
    std::int32_t getNumSlots() override;
    float computeModulation(AM_AudioObject* target, std::int32_t stateIndex, std::int32_t slot,
                            std::int32_t sourcePosition, AM_ProcessRecord* sources, float* targetValue,
                            const Block& ownBlock) override;

    virtual void setVoiceInfoProvider(iProcessableParamVoiceManager* provider);
    virtual bool purgeZeroValues();
    virtual bool hasValueOfKind(bool channelSpecific, bool keySpecific);
    virtual void setTargetParameter(std::int32_t id);
    virtual void addModValue(std::int32_t channel, std::int32_t key, float value, std::uint64_t stamp);

    std::int32_t getNumValues() const { return numValues; }
    const ModValue& valueAt(std::int32_t i) const { return modValues[i]; }
    std::uint64_t getLastStamp() const { return lastStamp; }

private:
    void removeIf(bool (*covered)(const ModValue&, const ModValue&), const ModValue& added);

    ModValue modValues[kCapacity] = {};
    std::int32_t numValues = 0;
    std::uint64_t lastStamp = 0;
    std::int32_t targetParameter = -1;
    iProcessableParamVoiceManager* voiceInfoProvider = nullptr;
};
