#pragma once

// "VKnob: Vintage Knob": the user-facing vintage settings (on/off, amount, one intensity
// per target group, drift mode). Each voice turns them into the figures the drift
// modulators (AM_VintageMod, main circuit) read for that voice: the amount as a fraction,
// the mode and one scale per group.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_SimpleAudioObject.h"

struct VintageKnobParameters
{
    std::int32_t toggle;   // viTog
    float amount;          // ViAmt, percent
    std::int32_t group[7]; // viTun .. viPan: 0 off, 1 min, 2 max
    std::int32_t mode;     // viMod
};
static_assert(sizeof(VintageKnobParameters) == 40);

// The seven knob groups: tuning, timbre, filter, gain staging, envelope, LFO and pan.
inline constexpr std::int32_t kVintageKnobGroups = 7;

struct VintageKnobData
{
    std::int32_t unused;
};

class VintageKnob_Voice : public AM_SimpleAudioObject::Voice
{
public:
    ~VintageKnob_Voice() override = default;
    void process(std::int32_t* sliceStart, std::int32_t* sliceLength, void* unused,
                 AM_ProcessRecord* record) override;
    // The settings of a parameter block into this voice's figures.
    void compute(const VintageKnobParameters& p);

    float amount = 0.0f;
    std::int32_t mode = 0;
    float groupAmount[kVintageKnobGroups] = {};
};

class VintageKnobImpl : public AM_AudioObjectTmpl<AM_SimpleAudioObject, VintageKnob_Voice,
                                                  VintageKnobParameters, VintageKnobData>
{
public:
    static constexpr std::int32_t kNumParameters = 10;
    static constexpr std::int32_t kNumGroups = kVintageKnobGroups;

    enum Mode : std::int32_t
    {
        kVoiceOffsets = 0,
        kRandom = 1,
        kDrift = 2,
    };

    VintageKnobImpl(AM_IAudioObjectEngine* engine, const char* name);

    std::int32_t getStateSize() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;

    // The figures of voice v, or null when the knob has no such voice.
    const VintageKnob_Voice* knobVoice(std::int32_t v) const
    {
        if (v < 0 || v >= constructedVoices || v >= static_cast<std::int32_t>(voices.size())) return nullptr;
        return static_cast<const VintageKnob_Voice*>(voices[static_cast<std::size_t>(v)]);
    }
};
