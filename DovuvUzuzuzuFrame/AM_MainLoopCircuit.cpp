#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"

AM_MainLoopCircuit::AM_MainLoopCircuit(AM_IAudioObjectEngine* owningEngine, const char* circuitName,
                                       std::int32_t channels, std::int32_t globalSources)
    : AM_AudioObject(owningEngine, circuitName), numGlobalSources(globalSources)
{
    numChannels = channels;
    flags |= kAM_IsContainer | kAM_MidiChainMember;
}

AM_MainLoopCircuit::~AM_MainLoopCircuit() = default;
