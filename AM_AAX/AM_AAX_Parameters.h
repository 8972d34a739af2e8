#pragma once

// AM_AAX_Parameters: one AAX plug-in instance's data model, and the owner of its engine.
//
// The host creates it through the factory of a product-table entry, then initialises it;
// EffectInit creates and engages the engine and publishes the engine's host-visible
// parameters as AAX parameters: position 0 is the master bypass ("MasterBypassID"),
// position i + 1 the engine parameter with published index i, identified by that index in
// lower-case hexadecimal ("0", "a", "1f").
//
//   host  --UpdateParameterNormalizedValue-->  engine (published index, normalised)
//   editor --door, SetParameterNormalizedValue--> host: the host applies the editor's values
//   engine --handleEngineNotification 1/2/3-->  AAX parameters, editor, latency
//   host  --ResetFieldData(4)-->  the algorithm's private data: the engine pointer
//   bypass --GenerateCoefficients--> a 4-byte packet to field 0, never to the engine
//
// It also serves the state chunk 'os-a' (the engine's state text and its terminating zero)
// and the editor's custom-data blocks. The host calls it from its main thread (set-up,
// chunks, notifications), its automation thread and, for the editor's blocks, its user
// interface thread; it takes no lock. While a host change is being handed to the engine,
// the engine's report of that change is not sent back to the host.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "ObjectLibrary/AM_ValueToString.h"
#include "sdk/aax/AAX_CEffectParameters.h"

class SarvoPro_AudioMan;
class AM_AudioMan;
struct AM_ParamInfo;

// What the effect calls on the open editor's view interface. The editor registers a
// pointer to this base through the k_ViewRegistration block.
class AM_AAX_ViewClient
{
public:
    virtual ~AM_AAX_ViewClient() = default;
    virtual void extern_setParameter(std::int32_t index, float value, std::int32_t flags,
                                     bool notifyHost) = 0;
    virtual void presentPresetChanged() = 0;
};

// A display request of the editor, answered in place: the display record is replaced,
// the request fields after it stay. The block comes raw from the editor, so the value's
// presence is a plain byte (laid out where the editor puts it) that is checked before use.
struct AM_AAX_ValueDisplayRequest
{
    AM_ValueToString::ValueString display;
    std::int32_t mode;
    std::int32_t index;    // engine parameter index
    float value;           // the value to show when hasValue is 1
    std::uint8_t hasValue; // 0: the current value; 1: `value`; anything else is refused
    std::uint8_t padding[3];
};
struct AM_AAX_ValueDisplayRequestEx
{
    AM_ValueToString::ValueString display;
    std::int32_t mode;
    std::int32_t index;
    float value;
    std::uint8_t hasValue;
    std::uint8_t padding[3];
    std::int32_t extra; // the alternative display kind
};
static_assert(sizeof(AM_AAX_ValueDisplayRequest) == 304 &&
              offsetof(AM_AAX_ValueDisplayRequest, value) == 296 &&
              offsetof(AM_AAX_ValueDisplayRequest, hasValue) == 300);
static_assert(sizeof(AM_AAX_ValueDisplayRequestEx) == 308 &&
              offsetof(AM_AAX_ValueDisplayRequestEx, extra) == 304);

class AM_AAX_Parameters : public AAX_CEffectParameters
{
public:
    static constexpr AAX_CTypeID kChunkId = AAX_FourCC("os-a");
    static constexpr AAX_CTypeID kManufacturerId = AAX_FourCC("Ostr");
    static constexpr std::int32_t kChunkVersion = 1;
    // Largest state text a chunk may carry; larger chunks are refused unread.
    static constexpr std::int32_t kMaxChunkData = 64 * 1024 * 1024;

    // Editor data blocks.
    enum : AAX_CTypeID
    {
        k_PropertySize = 1000000,
        k_ParamInfoList = 1000001,
        k_ModuleList = 1000002,
        k_ValueDisplay = 1000003,
        k_PluginInfo = 1000004,
        k_State = 1000005,
        k_ViewRegistration = 1000006,
        k_AudioMan = 1000007,
        k_ProcessId = 1000008,
        k_ValueDisplayEx = 1000009,
        // Written by the editor after it set a value of a parameter the host does not see
        // (the int32 engine index): one that moves others has the host told every value.
        k_EditorValueSet = 1000010,
    };

    explicit AM_AAX_Parameters(const AM_PluginDefinition& definition);
    ~AM_AAX_Parameters() override;

    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, std::uint32_t size) override;
    AAX_Result GetParameterStringFromValue(AAX_CParamID identifier, double value, AAX_CString* valueString,
                                           std::int32_t maxLength) const override;
    AAX_Result GetParameterValueString(AAX_CParamID identifier, AAX_CString* valueString,
                                       std::int32_t maxLength) const override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value,
                                              AAX_EUpdateSource source) override;
    AAX_Result GenerateCoefficients() override;
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* chunkId) const override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkId, std::uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;
    AAX_Result GetCustomData(AAX_CTypeID dataBlockId, std::uint32_t size, void* data,
                             std::uint32_t* written) const override;
    AAX_Result SetCustomData(AAX_CTypeID dataBlockId, std::uint32_t size, const void* data) override;
    AAX_Result EffectInit() override;

    // Pushes the engine's current values into the AAX parameters.
    void UpdateParametersInHost();
    void reportLatency();
    // The engine's reports: 1 a parameter changed, 2 all changed, 3 latency changed.
    void handleEngineNotification(std::int32_t code, std::intptr_t value);

    // The identifier text of a published index, in one process-wide buffer (valid until
    // the next call); and the index of an identifier text.
    static const char* makeParameterId(std::int32_t publishedIndex);
    static std::int32_t parseParameterId(const char* identifier);
    // The name the log uses for a notification type.
    static const char* notificationName(AAX_CTypeID type, char (&fallback)[5]);

    SarvoPro_AudioMan* getEngine() const { return engine; }
    std::int32_t getSessionLoadState() const { return sessionLoadState; }
    std::int32_t getHostChangeCount() const { return hostChangeCount; }
    AM_AAX_ViewClient* getRegisteredView() const { return registeredView; }

protected:
    // The engine of this instance; tests give it a recording product engine.
    virtual SarvoPro_AudioMan* createEngine(std::uint32_t id);

private:
    static std::intptr_t engineCallback(std::int32_t opcode, std::intptr_t value, void* context,
                                        std::intptr_t value2);
    const AM_ParamInfo* publishedRecord(AAX_CParamID identifier) const;
    AAX_IParameter* parameterOfPublished(std::int32_t published) const;
    bool validChunk(const AAX_SPlugInChunk* chunk) const;

    AAX_CString masterBypassId;
    bool bypassChanged = false;
    std::uint32_t pluginId = 0;
    SarvoPro_AudioMan* engine = nullptr;
    std::int32_t hostChangeCount = 0;
    mutable std::int32_t preparedChunkSize = 0; // what the last size query reported
    mutable const char* cachedState = nullptr;
    mutable std::int32_t cachedStateSize = 0;
    AM_AAX_ViewClient* registeredView = nullptr;
    std::int32_t sessionLoadState = 0;
    bool forwardingHostChange = false;
};
