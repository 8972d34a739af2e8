#pragma once

#include <cstdint>

#include "AM_View/AM_GuiObject.h"

class AM_ViewControl;

// One parameter port of a control. The plug-in interface's connection table points at
// these records, so a port must stay where it is for as long as it is connected.
struct AM_ParameterPort
{
    std::int32_t port = 0;             // the control's own number for the port
    AM_ViewControl* owner = nullptr;   // the control the port belongs to
    std::int32_t parameter = -1;       // the parameter position it is connected to, -1 for none
};

// The base of every editor control.
class AM_ViewControl : public AM_GuiObject
{
public:
    explicit AM_ViewControl(AM_ViewMan* viewMan);
    ~AM_ViewControl() override;

    // A parameter shown through `port` changed; `value` points at a float, or at the
    // parameter's data for complex parameters. The result goes back to the editor's caller.
    virtual std::int32_t setParameterValue(std::int32_t port, const void* value);
    // The change should also be shown (a value bubble, the info line).
    virtual void showParameterValue(std::int32_t port, const void* value);
    // A text message addressed to this control by its name.
    virtual void receiveCom(const char* subject, const char* body);
};
