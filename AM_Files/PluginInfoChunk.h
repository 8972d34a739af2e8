#pragma once

#include "AM_Files/MsgPackChunk.h"

// The plug-in id of an NKS preset: {"VST.magic": id}.
class PluginInfoChunk : public MsgPackChunk
{
public:
    PluginInfoChunk();

    std::uint32_t write(MsgPackByteStream& stream) override;
    bool validate() override;
    MsgPackChunk* getSubChunk(const std::string&) override { return nullptr; }
    bool parseArray(const std::string&, const msgpack::object&) override { return false; }
};
