#pragma once

// AM_MainLoopCircuit: the engine's one global circuit "main: Main Output". Every module
// the engine adds lands in it (the parameter manager first, the voice circuit, the
// effects ...) and it owns them: deleting it deletes the tree.
//
// Per slice (audio thread), in processKernel:
//   global controllers   raw values from the MIDI event chain (mod wheel, pitch wheel,
//                        Control A..D) -> one linear ramp each at control rate -> their
//                        source sections and current values in the process record
//   parameter routes on
//   fast-run list        the entries collectActiveModules listed; modules that need
//                        neither modulation nor timing get their kernel called directly
//   parameter routes off
// The engine refreshes the fast-run list about 16 times a second and calls the kernel
// once per slice with its top-level entry (see AM_CircuitObject). A controller value
// takes effect with the next slice; the event's time stamp is not used.
//
// Own parameters come first: "Output" (the engine's output gain, percent), "Random" and
// "Randomize"; the circuit's "Active" switches follow, their indices shifted by 3.

#include <cstdint>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_CircuitObject.h"

class AM_MainLoopCircuit : public AM_CircuitObject
{
public:
    static constexpr std::int32_t kNumMainParameters = 3;
    static constexpr std::int32_t kMaxGlobalSources = 6;
    static constexpr std::int32_t kStateSize = 320;

    // The parameter modulators that must learn the voice circuit's voice information.
    struct ParaModRegistry
    {
        std::vector<AM_AudioObject*> modulators;
        void* voiceInfo = nullptr;
    };

    // The circuit's extension of its parameter block.
    struct Extension
    {
        float random;
        std::int32_t randomize;
        std::int32_t firstModSourceValue;
        std::int32_t reserved[5];
    };
    static_assert(sizeof(Extension) == 32);

    // The circuit's state data behind the circuit header.
    struct StateData
    {
        float rawValues[kMaxGlobalSources];
        float smoothedValues[kMaxGlobalSources];
        ParamSmoother smoothers[kMaxGlobalSources];
    };
    static_assert(sizeof(StateData) + sizeof(CircuitState) <= kStateSize);

    AM_MainLoopCircuit(AM_IAudioObjectEngine* engine, const char* name, std::int32_t numChannels,
                       std::int32_t numGlobalSources);
    ~AM_MainLoopCircuit() override;

    // --- own operations --------------------------------------------------------------
    virtual std::int32_t getNumMainParameters();
    virtual float getOutputLevel();
    virtual ParaModRegistry& getParaModRegistry();

    bool isControlABipolar();
    bool isControlBBipolar();
    bool isControlCBipolar();
    bool isControlDBipolar();

    // --- overrides -------------------------------------------------------------------
    std::int32_t getStateSize() override;
    std::int32_t getParameterBlockSize() override;
    void memoryAssigned(AM_ProcessRecord* record) override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void parameterChanged(AM_ParameterUpdate& change) override;
    void getModulationSourceName(std::int32_t source, AM_ModSourceName* out) override;
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    void receiveEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                            std::uint32_t time) override;

    static void processKernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                              AM_ProcessRecord* record);

    std::int32_t getNumGlobalSources() const { return numGlobalSources; }
    Extension* extensionBlock();
    StateData* stateData();

private:
    bool isControlBipolar(std::int32_t control);
    void resetControllers();
    void convertPolarity(std::int32_t control, bool bipolar);

    float outputLevel = 0.0f;
    std::int32_t reservedWord = 0;
    std::int32_t numGlobalSources;
    ParaModRegistry* paraModRegistry;
};
