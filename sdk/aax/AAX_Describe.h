#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/aax/AAX.h"
#include "sdk/aax/AAX_Process.h"

class AAX_CEffectParameters;
class AAX_IEffectGUI;

// The description collection a plug-in fills when the host scans it: effects, each with
// its algorithm components (one per stem format), factories and meter descriptions.
// The collection and everything in it belong to the entry code; the host reads the
// records.

using AAX_CCreateParametersProc = AAX_CEffectParameters* (*)();
using AAX_CCreateGUIProc = AAX_IEffectGUI* (*)();
using AAX_CInstanceInitProc = void (*)();
using AAX_CBackgroundProc = void (*)();

// Factory kinds of AddProcPtr.
inline constexpr const char* kAAX_ProcPtrID_Create_EffectParameters = "AAX_IEffectParameters";
inline constexpr const char* kAAX_ProcPtrID_Create_EffectGUI = "AAX_IEffectGUI";

class AAX_CPropertyMap
{
public:
    AAX_Result AddProperty(std::int32_t property, std::int32_t value)
    {
        values[property] = value;
        return AAX_SUCCESS;
    }
    bool GetProperty(std::int32_t property, std::int32_t* value) const
    {
        const auto it = values.find(property);
        if (it == values.end()) return false;
        *value = it->second;
        return true;
    }
    std::map<std::int32_t, std::int32_t> values;
};

// One context field of a component.
struct AAX_CFieldDescription
{
    enum Kind
    {
        kAudioIn,
        kAudioOut,
        kBufferLength,
        kSideChainIn,
        kMeters,
        kDataInPort,
        kMIDINode,
        kPrivateData,
    };
    Kind kind = kAudioIn;
    AAX_CFieldIndex field = 0;
    std::uint32_t size = 0;            // data ports and private data
    std::int32_t option = 0;           // port packet type, MIDI node type or private-data options
    std::string name;                  // MIDI nodes
    std::uint32_t channelMask = 0;     // MIDI nodes
    std::vector<AAX_CTypeID> meterIds; // meters
};

class AAX_CComponentDescriptor
{
public:
    void Clear();
    AAX_Result AddAudioIn(AAX_CFieldIndex field);
    AAX_Result AddAudioOut(AAX_CFieldIndex field);
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex field);
    AAX_Result AddSideChainIn(AAX_CFieldIndex field);
    AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIds, std::uint32_t count);
    AAX_Result AddDataInPort(AAX_CFieldIndex field, std::uint32_t packetSize, AAX_EConstantPacketSize type);
    AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                           std::uint32_t channelMask);
    AAX_Result AddPrivateData(AAX_CFieldIndex field, std::int32_t size, AAX_EPrivateDataOptions options);
    // Owned by the descriptor; null when the descriptor is out of maps.
    AAX_CPropertyMap* NewPropertyMap();
    AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_CPropertyMap* properties,
                                     AAX_CInstanceInitProc instanceInit, AAX_CBackgroundProc background);

    std::vector<AAX_CFieldDescription> fields;
    struct ProcessProc
    {
        AAX_CProcessProc proc;
        AAX_CPropertyMap properties;
    };
    std::vector<ProcessProc> processProcs;
    // Test hook: the next NewPropertyMap answers null.
    bool refusePropertyMaps = false;

private:
    std::vector<std::unique_ptr<AAX_CPropertyMap>> maps_;
};

struct AAX_CMeterDescription
{
    AAX_CTypeID id;
    std::string name;
    AAX_CPropertyMap properties;
};

class AAX_CEffectDescriptor
{
public:
    // Owned by the descriptor; null when it is out of descriptors.
    AAX_CComponentDescriptor* NewComponentDescriptor();
    // Copies the component as it is now.
    AAX_Result AddComponent(const AAX_CComponentDescriptor* component);
    AAX_Result AddName(const char* name);
    AAX_Result AddCategory(std::uint32_t category);
    AAX_Result AddProcPtr(void* proc, const char* procId);
    AAX_CPropertyMap* NewPropertyMap();
    AAX_Result AddMeterDescription(AAX_CTypeID id, const char* name, const AAX_CPropertyMap* properties);

    std::vector<std::string> names;
    std::uint32_t categories = 0;
    std::vector<AAX_CComponentDescriptor> components;
    AAX_CCreateParametersProc createParameters = nullptr;
    AAX_CCreateGUIProc createGUI = nullptr;
    std::vector<AAX_CMeterDescription> meters;
    // Test hooks: refuse new component descriptors or property maps.
    bool refuseComponents = false;
    bool refusePropertyMaps = false;

private:
    std::vector<std::unique_ptr<AAX_CComponentDescriptor>> componentScratch_;
    std::vector<std::unique_ptr<AAX_CPropertyMap>> maps_;
};

class AAX_CCollection
{
public:
    AAX_CEffectDescriptor* NewDescriptor();
    // The collection keeps the descriptor under the identifier.
    AAX_Result AddEffect(const char* effectId, AAX_CEffectDescriptor* descriptor);
    AAX_Result SetManufacturerName(const char* name);
    AAX_Result AddPackageName(const char* name);
    AAX_Result SetPackageVersion(std::uint32_t version);

    // The effect registered under the identifier, or null.
    const AAX_CEffectDescriptor* FindEffect(const std::string& effectId) const;

    std::vector<std::pair<std::string, AAX_CEffectDescriptor*>> effects;
    std::string manufacturerName;
    std::vector<std::string> packageNames;
    std::uint32_t packageVersion = 0;

private:
    std::vector<std::unique_ptr<AAX_CEffectDescriptor>> descriptors_;
};

// Supplied by the plug-in: fills the collection at scan time.
AAX_Result GetEffectDescriptions(AAX_CCollection* collection);
