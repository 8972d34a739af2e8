#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/aax/AAX.h"
#include "sdk/aax/AAX_CPacketDispatcher.h"
#include "sdk/aax/AAX_CParameter.h"
#include "sdk/aax/AAX_CString.h"
#include "sdk/aax/AAX_Chunk.h"

class AAX_IController;

// Something the entry code created for the host; counted so that the library can tell
// whether it may be unloaded.
class AAX_CLiveObject
{
public:
    AAX_CLiveObject() { count_.fetch_add(1); }
    AAX_CLiveObject(const AAX_CLiveObject&) = delete;
    AAX_CLiveObject& operator=(const AAX_CLiveObject&) = delete;
    virtual ~AAX_CLiveObject() { count_.fetch_sub(1); }
    static std::int32_t LiveCount() { return count_.load(); }

private:
    static inline std::atomic<std::int32_t> count_{0};
};

// The data model of one effect instance as the host sees it. Subclasses build their
// parameter list in EffectInit and override what they handle; the defaults answer for
// an effect with nothing of its own.
class AAX_CEffectParameters : public AAX_CLiveObject
{
public:
    AAX_CEffectParameters() = default;
    ~AAX_CEffectParameters() override = default;

    // Host calls. Initialize stores the controller and ends in EffectInit.
    virtual AAX_Result Initialize(AAX_IController* controller);
    virtual AAX_Result Uninitialize();
    virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, std::uint32_t size);

    virtual AAX_Result GetNumberOfParameters(std::int32_t* count) const;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID identifier, double* value) const;
    virtual AAX_Result GetParameterStringFromValue(AAX_CParamID identifier, double value,
                                                   AAX_CString* valueString, std::int32_t maxLength) const;
    virtual AAX_Result GetParameterValueString(AAX_CParamID identifier, AAX_CString* valueString,
                                               std::int32_t maxLength) const;
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value,
                                                      AAX_EUpdateSource source);
    // The plug-in's own requests (its editor's): a new value goes to the host, which owns it
    // and answers with UpdateParameterNormalizedValue (the plug-in answers itself when there
    // is no host); touch and release bracket a gesture, so the host writes the values in
    // between as one automation pass.
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID identifier, double value);
    virtual AAX_Result TouchParameter(AAX_CParamID identifier);
    virtual AAX_Result ReleaseParameter(AAX_CParamID identifier);
    virtual AAX_Result GenerateCoefficients();
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) const;

    virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const;
    virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* chunkId) const;
    virtual AAX_Result GetChunkSize(AAX_CTypeID chunkId, std::uint32_t* size) const;
    virtual AAX_Result GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const;
    virtual AAX_Result SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk);
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const;

    virtual AAX_Result GetCustomData(AAX_CTypeID dataBlockId, std::uint32_t size, void* data,
                                     std::uint32_t* written) const;
    virtual AAX_Result SetCustomData(AAX_CTypeID dataBlockId, std::uint32_t size, const void* data);

    // The subclass's own initialisation, after the controller is known.
    virtual AAX_Result EffectInit();

    AAX_IController* Controller() const { return controller_; }
    const AAX_CParameterManager& Parameters() const { return mParameterManager; }
    std::int32_t NumPlugInChanges() const { return mNumPlugInChanges; }

protected:
    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    std::int32_t mNumPlugInChanges = 0;

private:
    AAX_IController* controller_ = nullptr;
};

// The editor object of an instance (the host opens and closes its window).
class AAX_IEffectGUI : public AAX_CLiveObject
{
public:
    ~AAX_IEffectGUI() override = default;
};
