#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/aax/AAX.h"

class AAX_IController;
class AAX_IParameter;
class AAX_CParameterManager;

// Turns parameter values into packets for the algorithm's data-in ports: each registered
// parameter has a field and a generator; a dirty parameter's packet is posted on the next
// Dispatch.
class AAX_CPacketDispatcher
{
public:
    // Writes the packet for the parameter into payload (at most 4 bytes here); the size.
    using Generator = std::uint32_t (*)(const AAX_IParameter& parameter, void* payload);

    void Initialize(AAX_IController* controller, AAX_CParameterManager* parameters)
    {
        controller_ = controller;
        parameters_ = parameters;
    }
    AAX_Result RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex field, Generator generator);
    AAX_Result SetDirty(AAX_CParamID identifier);
    AAX_Result Dispatch();
    std::int32_t NumPackets() const { return static_cast<std::int32_t>(packets_.size()); }
    // The field a parameter's packets go to, -1 when it is not registered.
    AAX_CFieldIndex FieldOf(AAX_CParamID identifier) const;

    // The standard generator: the parameter's value as a 4-byte integer.
    static std::uint32_t GenerateSingleValuePacket(const AAX_IParameter& parameter, void* payload);

private:
    struct Packet
    {
        std::string identifier;
        AAX_CFieldIndex field;
        Generator generator;
        bool dirty;
    };
    std::vector<Packet> packets_;
    AAX_IController* controller_ = nullptr;
    AAX_CParameterManager* parameters_ = nullptr;
};
