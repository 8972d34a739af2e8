#pragma once

#include <cstdint>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

class AM_AudioObject;

// The engine's one global circuit "main: Main Output": every module the engine adds
// lands in it, and it owns them (deleting it deletes the tree).
//
// This is the part engage needs: the container, its channel count, the number of global
// controller sources and the registry of parameter modulators. Running the modules per
// slice, the controller sources and the circuit's own parameters come with the circuit
// framework.
class AM_MainLoopCircuit : public AM_AudioObject
{
public:
    // The parameter modulators that must learn the voice circuit's voice information.
    struct ParaModRegistry
    {
        std::vector<AM_AudioObject*> modulators;
        void* voiceInfo = nullptr;
    };

    AM_MainLoopCircuit(AM_IAudioObjectEngine* engine, const char* name, std::int32_t numChannels,
                       std::int32_t numGlobalSources);
    ~AM_MainLoopCircuit() override;

    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 0; }
    bool isContainer() override { return true; }
    std::int32_t getNumChannels() override { return numChannels; }

    std::int32_t getNumGlobalSources() const { return numGlobalSources; }
    ParaModRegistry& getParaModRegistry() { return paraModRegistry; }

private:
    std::int32_t numGlobalSources;
    ParaModRegistry paraModRegistry;
};
