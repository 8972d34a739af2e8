#include "sdk/aax/AAX_Describe.h"

namespace
{
AAX_CFieldDescription describe(AAX_CFieldDescription::Kind kind, AAX_CFieldIndex field)
{
    AAX_CFieldDescription d;
    d.kind = kind;
    d.field = field;
    return d;
}
} // namespace

void AAX_CComponentDescriptor::Clear()
{
    fields.clear();
    processProcs.clear();
    maps_.clear();
}

AAX_Result AAX_CComponentDescriptor::AddAudioIn(AAX_CFieldIndex field)
{
    fields.push_back(describe(AAX_CFieldDescription::kAudioIn, field));
    return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddAudioOut(AAX_CFieldIndex field)
{
    fields.push_back(describe(AAX_CFieldDescription::kAudioOut, field));
    return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field)
{
    fields.push_back(describe(AAX_CFieldDescription::kBufferLength, field));
    return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddSideChainIn(AAX_CFieldIndex field)
{
    fields.push_back(describe(AAX_CFieldDescription::kSideChainIn, field));
    return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIds,
                                               std::uint32_t count)
{
    if (count && !meterIds) return AAX_ERROR_NULL_OBJECT;
    AAX_CFieldDescription d = describe(AAX_CFieldDescription::kMeters, field);
    d.meterIds.assign(meterIds, meterIds + count);
    fields.push_back(std::move(d));
    return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddDataInPort(AAX_CFieldIndex field, std::uint32_t packetSize,
                                                   AAX_EConstantPacketSize type)
{
    AAX_CFieldDescription d = describe(AAX_CFieldDescription::kDataInPort, field);
    d.size = packetSize;
    d.option = type;
    fields.push_back(std::move(d));
    return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type,
                                                 const char* name, std::uint32_t channelMask)
{
    if (!name) return AAX_ERROR_NULL_OBJECT;
    AAX_CFieldDescription d = describe(AAX_CFieldDescription::kMIDINode, field);
    d.option = type;
    d.name = name;
    d.channelMask = channelMask;
    fields.push_back(std::move(d));
    return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddPrivateData(AAX_CFieldIndex field, std::int32_t size,
                                                    AAX_EPrivateDataOptions options)
{
    if (size < 0) return AAX_ERROR_NULL_OBJECT;
    AAX_CFieldDescription d = describe(AAX_CFieldDescription::kPrivateData, field);
    d.size = static_cast<std::uint32_t>(size);
    d.option = options;
    fields.push_back(std::move(d));
    return AAX_SUCCESS;
}

AAX_CPropertyMap* AAX_CComponentDescriptor::NewPropertyMap()
{
    if (refusePropertyMaps) return nullptr;
    maps_.push_back(std::make_unique<AAX_CPropertyMap>());
    return maps_.back().get();
}

AAX_Result AAX_CComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc proc,
                                                           AAX_CPropertyMap* properties,
                                                           AAX_CInstanceInitProc, AAX_CBackgroundProc)
{
    if (!proc) return AAX_ERROR_NULL_OBJECT;
    processProcs.push_back({proc, properties ? *properties : AAX_CPropertyMap{}});
    return AAX_SUCCESS;
}

AAX_CComponentDescriptor* AAX_CEffectDescriptor::NewComponentDescriptor()
{
    if (refuseComponents) return nullptr;
    componentScratch_.push_back(std::make_unique<AAX_CComponentDescriptor>());
    return componentScratch_.back().get();
}

AAX_Result AAX_CEffectDescriptor::AddComponent(const AAX_CComponentDescriptor* component)
{
    if (!component) return AAX_ERROR_NULL_OBJECT;
    AAX_CComponentDescriptor copy;
    copy.fields = component->fields;
    copy.processProcs = component->processProcs;
    components.push_back(std::move(copy));
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddName(const char* name)
{
    if (!name) return AAX_ERROR_NULL_OBJECT;
    names.emplace_back(name);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddCategory(std::uint32_t category)
{
    categories |= category;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddProcPtr(void* proc, const char* procId)
{
    if (!proc || !procId) return AAX_ERROR_NULL_OBJECT;
    const std::string id(procId);
    if (id == kAAX_ProcPtrID_Create_EffectParameters)
        createParameters = reinterpret_cast<AAX_CCreateParametersProc>(proc);
    else if (id == kAAX_ProcPtrID_Create_EffectGUI)
        createGUI = reinterpret_cast<AAX_CCreateGUIProc>(proc);
    else
        return AAX_ERROR_NULL_OBJECT;
    return AAX_SUCCESS;
}

AAX_CPropertyMap* AAX_CEffectDescriptor::NewPropertyMap()
{
    if (refusePropertyMaps) return nullptr;
    maps_.push_back(std::make_unique<AAX_CPropertyMap>());
    return maps_.back().get();
}

AAX_Result AAX_CEffectDescriptor::AddMeterDescription(AAX_CTypeID id, const char* name,
                                                      const AAX_CPropertyMap* properties)
{
    if (!name) return AAX_ERROR_NULL_OBJECT;
    meters.push_back({id, name, properties ? *properties : AAX_CPropertyMap{}});
    return AAX_SUCCESS;
}

AAX_CEffectDescriptor* AAX_CCollection::NewDescriptor()
{
    descriptors_.push_back(std::make_unique<AAX_CEffectDescriptor>());
    return descriptors_.back().get();
}

AAX_Result AAX_CCollection::AddEffect(const char* effectId, AAX_CEffectDescriptor* descriptor)
{
    if (!effectId || !descriptor) return AAX_ERROR_NULL_OBJECT;
    effects.emplace_back(effectId, descriptor);
    return AAX_SUCCESS;
}

AAX_Result AAX_CCollection::SetManufacturerName(const char* name)
{
    manufacturerName = name ? name : "";
    return AAX_SUCCESS;
}

AAX_Result AAX_CCollection::AddPackageName(const char* name)
{
    if (!name) return AAX_ERROR_NULL_OBJECT;
    packageNames.emplace_back(name);
    return AAX_SUCCESS;
}

AAX_Result AAX_CCollection::SetPackageVersion(std::uint32_t version)
{
    packageVersion = version;
    return AAX_SUCCESS;
}

const AAX_CEffectDescriptor* AAX_CCollection::FindEffect(const std::string& effectId) const
{
    for (const auto& [id, d] : effects)
        if (id == effectId) return d;
    return nullptr;
}
