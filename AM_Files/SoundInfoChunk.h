#pragma once

#include <string>
#include <vector>

#include "AM_Files/MsgPackChunk.h"

// The sound information of an NKS preset: name, vendor, device type, author, comment,
// identifiers in the properties, and the bank chain, NKS types and modes as lists.
class SoundInfoChunk : public MsgPackChunk
{
public:
    SoundInfoChunk();

    std::uint32_t write(MsgPackByteStream& stream) override;
    bool validate() override;
    MsgPackChunk* getSubChunk(const std::string& key) override;
    bool parseArray(const std::string& key, const msgpack::object& array) override;

    std::vector<std::string> bankChain;
    // Each entry is the type, then optionally its sub-type.
    std::vector<std::vector<std::string>> types;
    std::vector<std::string> modes;
};
