#include "sdk/aax/AAX_CPacketDispatcher.h"

#include <cstring>

#include "sdk/aax/AAX_CParameter.h"
#include "sdk/aax/AAX_IController.h"

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex field,
                                                 Generator generator)
{
    if (!identifier || !generator) return AAX_ERROR_NULL_OBJECT;
    packets_.push_back({identifier, field, generator, true});
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID identifier)
{
    for (Packet& p : packets_)
        if (identifier && p.identifier == identifier) p.dirty = true;
    return AAX_SUCCESS;
}

AAX_CFieldIndex AAX_CPacketDispatcher::FieldOf(AAX_CParamID identifier) const
{
    for (const Packet& p : packets_)
        if (identifier && p.identifier == identifier) return p.field;
    return -1;
}

AAX_Result AAX_CPacketDispatcher::Dispatch()
{
    if (!controller_ || !parameters_) return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = AAX_SUCCESS;
    for (Packet& p : packets_)
    {
        if (!p.dirty) continue;
        const AAX_IParameter* parameter = parameters_->GetParameterByID(p.identifier.c_str());
        if (!parameter) continue;
        std::uint8_t payload[4] = {};
        const std::uint32_t size = p.generator(*parameter, payload);
        const AAX_Result r = controller_->PostPacket(p.field, payload, size);
        if (AAX_Failed(r))
            result = r;
        else
            p.dirty = false;
    }
    return result;
}

std::uint32_t AAX_CPacketDispatcher::GenerateSingleValuePacket(const AAX_IParameter& parameter, void* payload)
{
    std::int32_t value = 0;
    bool b = false;
    float f = 0.0f;
    if (parameter.GetValueAsBool(&b))
        value = b ? 1 : 0;
    else if (!parameter.GetValueAsInt32(&value) && parameter.GetValueAsFloat(&f))
        value = static_cast<std::int32_t>(f);
    std::memcpy(payload, &value, sizeof value);
    return sizeof value;
}
