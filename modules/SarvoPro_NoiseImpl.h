#pragma once

// "NSE: Noise": the per-voice noise source of the voice circuit. The module owns the five
// parameters, the colour names and the Mix text; its voices (SarvoPro_Noise_Voice) write
// voice channel 3 for the mixer and filter.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_SimpleAudioObject.h"
#include "modules/SarvoPro_Noise_Voice.h"
#include "modules/SarvoPro_OscSection.h"

struct AM_Name32;

// Reads a noise voice's slice view out of the engine's process record: the voice's channel
// 3, the trigger source's control row, its bipolar flag and the voice's note. The engine
// installs it once; voices without it render nothing.
using SarvoPro_NoiseSliceBinder = bool (*)(AM_ProcessRecord* record, const CircuitModule* entry,
                                           std::int32_t triggerSource, std::int32_t firstSubBlock,
                                           SarvoPro_NoiseSlice& out);

struct SarvoPro_NoiseData
{
    std::int32_t unused;
};

class SarvoPro_NoiseImpl : public AM_AudioObjectTmpl<AM_SimpleAudioObject, SarvoPro_Noise_Voice,
                                                     SarvoPro_NoiseParameters, SarvoPro_NoiseData>
{
public:
    static constexpr std::uint32_t kDefaultKvsc[4] = {0x00455152u, 0x7F7F7F7Fu, 0x3F407E7Fu, 0x7F7F7F7Fu};
    // A source selector declared with maximum 0 reaches the engine's last modulation source
    // (the parameter manager fills it in), so its values are the sources' names.
    static constexpr float kSourceRangeMax = 0.0f;

    SarvoPro_NoiseImpl(AM_IAudioObjectEngine* engine, const char* name);

    std::int32_t getStateSize() override;
    void update() override; // connects the sources: default zones, "Gate", then the voices
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    bool hasFixedParameterCells() override { return true; }
    AM_ValueToString::ValueString valueToString(std::int32_t localIndex, float value,
                                                std::int32_t option) override;
    void setParameterComplex(std::int32_t& localIndex, const void* bytes, std::int32_t count) override;
    void* getParameterData(std::int32_t localIndex) override;

    // The "Gate" modulation source, -1 until found.
    std::int32_t getGateSource() const { return gateSource; }
    void setGateSource(std::int32_t source) { gateSource = source; }

    // The six colour names in Mix order.
    static const AM_Name32* colourNames();

    static void setSliceBinder(SarvoPro_NoiseSliceBinder binder);
    static SarvoPro_NoiseSliceBinder sliceBinder();

    // The mixer that reads channel 3; null: it is always heard.
    SarvoPro_OscSection::ChannelListener* listener = nullptr;
    // Off, unheard slices are rendered all the same (to compare renders).
    bool skipUnheard = true;

private:
    std::int32_t findSource(const char* sourceName);

    std::int32_t gateSource = -1;
};
