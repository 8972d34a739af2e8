#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AM_Files/ControllerAssignmentChunk.h"
#include "AM_Files/PluginInfoChunk.h"
#include "AM_Files/SoundInfoChunk.h"

class MsgPackKeyValuePairDefinition;

// The decoded content of one NKS preset file: the three MessagePack chunks and the
// plug-in state bytes (opaque here: what the plug-in's state interface takes).
class NKS_Data
{
public:
    NKS_Data();
    virtual ~NKS_Data();
    NKS_Data(const NKS_Data&) = delete;
    NKS_Data& operator=(const NKS_Data&) = delete;

    virtual void setSoundInfoString(const MsgPackKeyValuePairDefinition* def, const std::string& text);
    // Keeps at most three entries; later ones are dropped.
    virtual void appendBankChainEntry(const std::string& text);
    // Replaces entry `index` when it exists, appends otherwise; above 2 throws.
    virtual void setBankChainEntry(std::int32_t index, const std::string& text);
    virtual void appendMode(const std::string& text);
    virtual void appendType(const std::string& type);
    virtual void appendTypeWithSubType(const std::string& type, const std::string& subType);
    virtual void setPluginState(const std::uint8_t* bytes, std::uint32_t size);
    // A block of `size` bytes with undefined content, for the caller to fill.
    virtual std::uint8_t* allocatePluginState(std::uint32_t size);

    const std::uint8_t* getPluginState() const { return pluginState.get(); }
    std::uint32_t getPluginStateSize() const { return pluginStateSize; }

    SoundInfoChunk soundInfo;
    ControllerAssignmentChunk controllerAssignments;
    PluginInfoChunk pluginInfo;

private:
    std::unique_ptr<std::uint8_t[]> pluginState;
    std::uint32_t pluginStateSize = 0;
};
