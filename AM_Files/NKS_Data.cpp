/*
 * Fills the content of a preset: texts go into the sound information chunk, and the plug-in state
 * goes into an owned byte block that is always replaced as a whole.
 */
#include "AM_Files/NKS_Data.h"

#include <cstring>

#include "AM_Files/AM_Exception.h"

NKS_Data::NKS_Data() = default;

NKS_Data::~NKS_Data() = default;

void NKS_Data::setSoundInfoString(const MsgPackKeyValuePairDefinition* def, const std::string& text)
{
    soundInfo.setStringValue(def, text);
}

void NKS_Data::appendBankChainEntry(const std::string& text)
{
    if (soundInfo.bankChain.size() < 3) soundInfo.bankChain.push_back(text);
}

void NKS_Data::setBankChainEntry(std::int32_t index, const std::string& text)
{
    if (index > 2) throw IndexOutOfBoundsException("max index is 2");
    // No gap is ever left: index 2 on a chain of one entry appends, so the text lands at position
    // 1.
    if (index >= 0 && static_cast<std::size_t>(index) < soundInfo.bankChain.size())
        soundInfo.bankChain[static_cast<std::size_t>(index)] = text;
    else
        soundInfo.bankChain.push_back(text);
}

void NKS_Data::appendMode(const std::string& text)
{
    soundInfo.modes.push_back(text);
}

void NKS_Data::appendType(const std::string& type)
{
    soundInfo.types.push_back({type});
}

void NKS_Data::appendTypeWithSubType(const std::string& type, const std::string& subType)
{
    soundInfo.types.push_back({type, subType});
}

void NKS_Data::setPluginState(const std::uint8_t* bytes, std::uint32_t size)
{
    std::uint8_t* block = allocatePluginState(size);
    // For size 0 the block is null, so the copy is skipped.
    if (size) std::memcpy(block, bytes, size);
}

std::uint8_t* NKS_Data::allocatePluginState(std::uint32_t size)
{
    // Freeing the block and zeroing the size first leaves a consistent empty state if new throws.
    // Pointers obtained earlier from getPluginState dangle from here on.
    pluginState.reset();
    pluginStateSize = 0;
    pluginState.reset(size ? new std::uint8_t[size] : nullptr);
    pluginStateSize = size;
    return pluginState.get();
}
