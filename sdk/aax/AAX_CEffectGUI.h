#pragma once

#include <cstdint>

#include "sdk/aax/AAX.h"
#include "sdk/aax/AAX_CEffectParameters.h"

// A size in the host's order: vertical first.
struct AAX_Point
{
    float vert = 0.0f;
    float horz = 0.0f;
};

// The host's window that holds an editor. On Linux the native view is an X window id.
class AAX_IViewContainer
{
public:
    virtual ~AAX_IViewContainer() = default;
    virtual std::uint32_t GetNativeWindow() const = 0;
    virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
    // The host's modifier bits; a result above 0 means it could not tell.
    virtual AAX_Result GetModifiers(std::uint32_t* modifiers) const = 0;
    virtual AAX_Result HandleParameterMouseDown(AAX_CParamID identifier, std::uint32_t modifiers) = 0;
};

// The editor base: the host hands it the instance's effect parameters, then gives and
// takes away view containers; each change builds or tears down the editor's contents.
class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
    AAX_Result Initialize(AAX_CEffectParameters* parameters)
    {
        effectParameters = parameters;
        CreateViewContents();
        return AAX_SUCCESS;
    }
    AAX_Result SetViewContainer(AAX_IViewContainer* container)
    {
        if (viewContainer) DeleteViewContainer();
        viewContainer = container;
        if (viewContainer) CreateViewContainer();
        return AAX_SUCCESS;
    }
    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    virtual AAX_Result ParameterUpdated(AAX_CParamID identifier) = 0;
    // The host's idle call on its user-interface thread, about every 30 ms.
    virtual AAX_Result TimerWakeup() { return AAX_SUCCESS; }

    AAX_IViewContainer* GetViewContainer() const { return viewContainer; }
    AAX_CEffectParameters* GetEffectParameters() const { return effectParameters; }

protected:
    virtual void CreateViewContents() = 0;
    virtual void CreateViewContainer() = 0;
    virtual void DeleteViewContainer() = 0;

private:
    AAX_CEffectParameters* effectParameters = nullptr;
    AAX_IViewContainer* viewContainer = nullptr;
};
