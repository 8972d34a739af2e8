#pragma once

#include "AM_Files/MsgPackChunk.h"

// One controller slot of an NKS controller page: "id", "name", "section", "autoname",
// "vflag".
class ParameterAssignmetChunk : public MsgPackChunk
{
public:
    ParameterAssignmetChunk();

    std::uint32_t write(MsgPackByteStream& stream) override;
    bool validate() override { return true; }
    MsgPackChunk* getSubChunk(const std::string&) override { return nullptr; }
    bool parseArray(const std::string&, const msgpack::object&) override { return true; }
};
