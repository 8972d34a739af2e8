#pragma once

// "VCO: Oscillator", the oscillator section of the voice circuit.
//
// The module owns the section's 32 parameters (definition table, value lists, the texts
// of the two waveform morphs), couples each "Waveform" knob with its "Waveform Select"
// list, and resolves the modulation sources its voices read. The sound is made per voice
// by SarvoPro_OscSection_Voice; the mixer/filter reads the three voice channels it writes
// (0 oscillator 1, 1 oscillator 2, 2 sub-oscillator).
//
// Threads: parameter changes arrive on whichever thread sets them and are handed to the
// voices through the base's mailboxes; the waveform coupling sets its partner through the
// engine, which calls back into parameterChanged for it (where the coupling then finds
// nothing left to do).

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_SimpleAudioObject.h"
#include "modules/SarvoPro_OscSection.h"
#include "modules/SarvoPro_OscSection_Voice.h"

class SarvoPro_OscSectionImpl
    : public AM_AudioObjectTmpl<AM_SimpleAudioObject, SarvoPro_OscSection_Voice, SarvoPro_OscSection::Data,
                                SarvoPro_OscSection::Data>
{
public:
    // The engine's modulation-source registry: the index of a source by name (0 or below
    // when it has none of that name).
    using SourceFinder = std::int32_t (*)(void* context, const char* name);

    explicit SarvoPro_OscSectionImpl(AM_IAudioObjectEngine* engine);
    ~SarvoPro_OscSectionImpl() override = default;

    // Looks up "KeyFollow", "KeyFollow2", "StackVoice" and "LFO1", then lets the base
    // create the voices when the voice count changed.
    void connectModulationSources(SourceFinder find, void* context);
    // Engage's update step: the sources come from the engine's registry.
    void update() override;

    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    bool hasFixedParameterCells() override { return true; }
    AM_ValueToString::ValueString valueToString(std::int32_t localIndex, float value,
                                                std::int32_t option) override;
    void parameterChanged(AM_ParameterUpdate& change) override;

    // The 32 definition records, built once per process.
    static const AM_ParamInfo* parameterTable();
    // The morph text of a "Waveform" value ("Saw", "Tri  <      Saw", ...).
    static AM_ValueToString::ValueString waveformText(float value);

    std::int32_t sourceIndex[SarvoPro_OscSection::kNumSources] = {-1, -1, -1, -1};
    // The mixer that reads the channels; null: every channel is heard.
    SarvoPro_OscSection::ChannelListener* listener = nullptr;
    // Off, unheard oscillators are rendered all the same (to compare renders).
    bool skipUnheard = true;

private:
    void coupleWaveform(std::int32_t knob, std::int32_t list, std::int32_t changed, float value);
};
