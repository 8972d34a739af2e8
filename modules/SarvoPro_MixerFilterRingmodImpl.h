#pragma once

// The module "VCF: Filter" of the voice circuit: the mixer, ring modulator and filter.
//
// One parameter value block (SarvoPro_MixerFilterRingmod::Data) holds the filter's own 24
// parameters and, on behalf of the two parameter-only children "Mix: Mixer" (6 levels) and
// "Ring: Ringmod" (4 settings), theirs as well; the parameter manager writes it through
// getParameterPointer (the children ask their owner for the cells), and every voice
// reads it once per slice on the audio thread. The module resolves the modulation-source
// indices of "Envelope 1" and "Envelope 2" by name once the tree exists.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_ParameterProcessor.h"
#include "DovuvUzuzuzuFrame/AM_SimpleAudioObject.h"
#include "ObjectLibrary/AM_Name32.h"
#include "modules/ParameterContainerModule.h"
#include "modules/SarvoPro_OscSection.h"
#include "modules/SarvoPro_MixerFilterRingmod.h"
#include "modules/SarvoPro_MixerFilterRingmodVoice.h"

class SarvoPro_MixerFilterRingmodImpl
    : public AM_AudioObjectTmpl<AM_SimpleAudioObject, SarvoPro_MixerFilterRingmodVoice,
                                SarvoPro_MixerFilterRingmod::Data, SarvoPro_MixerFilterRingmod::Parameter>,
      public ParameterContainerOwner,
      public ISarvoPro_MixerFilterRingmod,
      public SarvoPro_OscSection::ChannelListener
{
public:
    using Data = SarvoPro_MixerFilterRingmod::Data;
    static constexpr std::int32_t kNumParameters = 24;
    static constexpr std::int32_t kNumMixerParameters = 6;
    static constexpr std::int32_t kNumRingParameters = 4;

    enum Child
    {
        kChildMixer = 0,
        kChildRing = 1,
    };

    explicit SarvoPro_MixerFilterRingmodImpl(AM_IAudioObjectEngine* engine, const char* name = "VCF: Filter");
    ~SarvoPro_MixerFilterRingmodImpl() override;

    // Creates the voices (base) and looks up the envelope sources by name.
    void update() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    // The cutoff in hertz: the frequency of the cutoff note at rest (no modulation, no key
    // follow) in the low-pass mode.
    AM_ValueToString::ValueString valueToString(std::int32_t localIndex, float value,
                                                std::int32_t option) override;
    static double cutoffHertz(float cutoff);
    void* getParameterPointer(std::int32_t localIndex) override;
    bool hasFixedParameterCells() override { return true; }
    using AM_AudioObjectTmpl::getParameterData;
    using AM_AudioObjectTmpl::parameterChanged;

    // The children "Mix: Mixer" and "Ring: Ringmod"; the engine calls this right after
    // construction, before the module joins the voice circuit.
    void createChildModules(AM_IAudioObjectEngine* engine);
    void* getParameterPointer(ParameterContainerModule* container, std::int32_t index) override;
    void* getParameterData(ParameterContainerModule*, std::int32_t) override { return nullptr; }
    void parameterChanged(ParameterContainerModule*, std::int32_t*, float*, float) override {}
    // The mixer's gains in decibels as the voice applies them ("Off" at the bottom, where the
    // channel is silent).
    AM_ValueToString::ValueString containerValueText(ParameterContainerModule* container, std::int32_t index,
                                                     float value, std::int32_t option) override;
    bool hasFixedContainerCells(ParameterContainerModule* container) override
    {
        return container && (container == mixerChild || container == ringChild) &&
               container->getParentModule() == this;
    }

    void setDetuneSource(const float* detune) override { detuneSource = detune; }

    // Audio thread, before the oscillator section renders the voice's slice. A level that a
    // modulation slot may move counts as heard.
    std::uint32_t claimUnheardChannels(std::int32_t voice) override;

    // The records of the two children, built once per process.
    static const AM_ParamInfo* mixerParameters();
    static const AM_ParamInfo* ringParameters();
    // The display lists the "Ring: Ringmod" child shows for its parameters 0..2.
    static std::int32_t ringValueNames(std::int32_t index, const AM_Name32** table);
    // The cell of a child's parameter in this module's block, or null.
    void* getChildParameterPointer(Child child, std::int32_t index);

    const Data* getData() const { return reinterpret_cast<const Data*>(parameterBlock); }

    // The voices of the one-stage LP/HP filter share a filter core when the voice circuit
    // renders them as a group (see AM_AudioObject::groupsVoices).
    bool groupsVoices() override { return true; }
    bool voiceRecorded(void* state) override;
    void renderRecordedVoices(void* const* states, const float* const* modulation, std::int32_t rows,
                              std::int32_t count, std::int32_t start, std::int32_t length,
                              AM_ProcessRecord* record) override;
    void restoreRecordedVoice(CircuitModule* entry, AM_ProcessRecord* record) override;

    ParameterContainerModule* mixerChild = nullptr;
    ParameterContainerModule* ringChild = nullptr;
    std::int32_t envelopeSource[2] = {0, 0};
    const float* detuneSource = nullptr;
    // The last of the engine's parameter processors (the chain runs backwards from it).
    AM_ParameterProcessor* modulators = nullptr;

private:
    // The settings as the claims must see them: the live block, with every level and the FM
    // depth that a slot may move set audible. Worked out once per sub-block for all voices.
    const Data& claimView();

    Data view{};
    std::uint64_t viewKey = ~std::uint64_t{0};
};
