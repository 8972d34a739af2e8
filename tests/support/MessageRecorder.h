#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"

// A control that records the argument and data of every message of one number it receives, and otherwise
// behaves as the base control.
template <std::uint32_t Message>
struct MessageRecorder : AM_ViewControl
{
    using AM_ViewControl::AM_ViewControl;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* data) override
    {
        if (message == Message) told.push_back({argument, data});
        return AM_ViewControl::receiveMessage(sender, message, argument, data);
    }
    std::vector<std::pair<std::int32_t, void*>> told;
};
