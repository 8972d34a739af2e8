/*
 * Answers the host's calls on an effect by looking parameters up by ID in the parameter manager.
 * An edit from the plug-in is posted to the automation delegate when there is one; the value is
 * stored only in UpdateParameterNormalizedValue, which also marks the parameter dirty for the
 * packet dispatcher. GenerateCoefficients then runs the dispatch. The remaining methods are
 * neutral defaults for subclasses to override.
 */
#include "sdk/aax/AAX_CEffectParameters.h"

#include <algorithm>
#include <cstring>

#include "sdk/aax/AAX_IController.h"

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    // Everything is wired before EffectInit, so a subclass can already use Controller(), the
    // parameter manager and the dispatcher there. A null controller is accepted and leaves the
    // manager without a delegate.
    controller_ = controller;
    mParameterManager.Initialize(controller ? controller->GetAutomationDelegate() : nullptr);
    mPacketDispatcher.Initialize(controller, &mParameterManager);
    // The subclass's result becomes the result of Initialize, so a failure there reaches the host.
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    mParameterManager.RemoveAllParameters();
    // Set, Touch and Release test this pointer before asking for a delegate, so once it is cleared
    // they no longer reach for the host.
    controller_ = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, const void*, std::uint32_t)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::EffectInit()
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(std::int32_t* count) const
{
    if (!count) return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID identifier, double* value) const
{
    const AAX_IParameter* p = mParameterManager.GetParameterByID(identifier);
    // The ID is checked before the output pointer: an unknown ID with a null pointer gives -20001,
    // not -20004. The two string getters keep the same order.
    if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!value) return AAX_ERROR_NULL_OBJECT;
    *value = p->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID identifier, double value,
                                                              AAX_CString* valueString,
                                                              std::int32_t maxLength) const
{
    const AAX_IParameter* p = mParameterManager.GetParameterByID(identifier);
    if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!valueString) return AAX_ERROR_NULL_OBJECT;
    // Formats the value passed in, not the parameter's current one, so the host can ask for the
    // text of a position without moving the parameter.
    p->GetNormalizedValueString(value, maxLength, valueString);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID identifier, AAX_CString* valueString,
                                                          std::int32_t maxLength) const
{
    const AAX_IParameter* p = mParameterManager.GetParameterByID(identifier);
    if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!valueString) return AAX_ERROR_NULL_OBJECT;
    p->GetValueString(maxLength, valueString);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID identifier, double value,
                                                                 AAX_EUpdateSource)
{
    AAX_IParameter* p = mParameterManager.GetParameterByID(identifier);
    if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
    // The new value is stored before the ID is marked dirty, so a dispatch that follows the mark
    // finds the new value. The change counter rises on every accepted call, even when the value is
    // the same as before.
    p->UpdateNormalizedValue(value);
    mPacketDispatcher.SetDirty(identifier);
    ++mNumPlugInChanges;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID identifier, double value)
{
    if (!mParameterManager.GetParameterByID(identifier)) return AAX_ERROR_INVALID_PARAMETER_ID;
    // Clamped ahead of the branch, so the host and the local path get the same range: 1.2 becomes
    // 1.0 and -0.1 becomes 0.0.
    value = std::clamp(value, 0.0, 1.0);
    // With a delegate, nothing is stored, marked dirty or counted here; that waits for the host's
    // UpdateParameterNormalizedValue call, and the caller gets only the result of the request.
    if (AAX_IAutomationDelegate* automation = controller_ ? controller_->GetAutomationDelegate() : nullptr)
        return automation->PostSetValueRequest(identifier, value);
    // Without a delegate this stands in for the host's answer. The call is virtual, so a
    // subclass's override sees the change on both paths.
    return UpdateParameterNormalizedValue(identifier, value, AAX_eUpdateSource_Unspecified);
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID identifier)
{
    if (!mParameterManager.GetParameterByID(identifier)) return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_IAutomationDelegate* automation = controller_ ? controller_->GetAutomationDelegate() : nullptr;
    // With no host to record the gesture, a touch on a known parameter simply succeeds;
    // ReleaseParameter mirrors this, so callers can bracket edits without checking for a host.
    return automation ? automation->PostTouchRequest(identifier) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID identifier)
{
    if (!mParameterManager.GetParameterByID(identifier)) return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_IAutomationDelegate* automation = controller_ ? controller_->GetAutomationDelegate() : nullptr;
    return automation ? automation->PostReleaseRequest(identifier) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients()
{
    return mPacketDispatcher.Dispatch();
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, std::uint32_t size) const
{
    // Fields start as all zero bytes whatever their index; a subclass whose field needs another
    // starting state has to override this. A null pointer or zero size is skipped and still
    // succeeds.
    if (data && size) std::memset(data, 0, size);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const
{
    if (!count) return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t, AAX_CTypeID*) const
{
    return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, std::uint32_t*) const
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) const
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, AAX_CBoolean*) const
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetCustomData(AAX_CTypeID, std::uint32_t, void*,
                                                std::uint32_t* written) const
{
    // Zero tells the caller that its buffer was left untouched; the count itself is optional.
    if (written) *written = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetCustomData(AAX_CTypeID, std::uint32_t, const void*)
{
    return AAX_SUCCESS;
}
