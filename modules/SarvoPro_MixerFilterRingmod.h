#pragma once

// Shared types of the module "VCF: Filter": the parameter value block that the parameter
// manager writes and the voices read once per slice, and the interface through which the
// product engine hands the module the oscillator section's detune value.

#include <cstddef>
#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace SarvoPro_MixerFilterRingmod
{

enum VcfMode : std::int32_t
{
    kModeLpHp = 0,
    kModeBp = 1,
    kModeLpPlusHp = 2,
};

// The parameter value block; the three parameter sets of the module and of its children
// "Mix: Mixer" and "Ring: Ringmod" live here.
struct Data
{
    float osc1Gain;
    float osc2Gain;
    float subOscGain;
    float noiseGain;
    float ringmodGain;
    float feedbackGain;
    std::int32_t vcfMode;
    std::int32_t stages;
    float cutoff;
    float res;
    float fm1Depth;
    std::int32_t fm1Source;
    float fm2Depth;
    std::int32_t fm2Source;
    float envDepth;
    std::int32_t envSource;
    float mixSpread;
    float keyFollow;
    std::int32_t keySource;
    std::int32_t filterFmSource;
    float filterFmDepth;
    float kScale;
    float kDC;
    float kBlend;
    float signalAtt;
    float signalTilt;
    float tanhScale; // written by the parameter "sinSc"
    float sinhScale; // written by the parameter "tanSc"
    float dampBias;
    std::int32_t behavior;
    std::int32_t ringModMode;
    std::int32_t ringModIn1;
    std::int32_t ringModIn2;
    float ringModDrive;
};
static_assert(sizeof(Data) == 34 * 4);
static_assert(offsetof(Data, vcfMode) == 24);
static_assert(offsetof(Data, cutoff) == 32);
static_assert(offsetof(Data, filterFmDepth) == 80);
static_assert(offsetof(Data, tanhScale) == 104);
static_assert(offsetof(Data, sinhScale) == 108);
static_assert(offsetof(Data, behavior) == 116);
static_assert(offsetof(Data, ringModDrive) == 132);

// Parameter record type of the module's tables.
using Parameter = AM_ParamInfo;

// The values a fresh module starts with (the defaults of the parameter tables).
Data defaultData();

} // namespace SarvoPro_MixerFilterRingmod

class ISarvoPro_MixerFilterRingmod
{
public:
    virtual ~ISarvoPro_MixerFilterRingmod() = default;
    virtual void setDetuneSource(const float* detune) = 0;
};
