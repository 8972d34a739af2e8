#pragma once

// One parameter changed by the editor (a whole gesture), by the engine itself (what a link or
// a script writing the parameter ends in) and by the host's automation, in each case's order,
// between two editor ticks: the knob, the value the editor reads back and the engine must
// settle on the last. The format's test says what each road and the settling do.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "AM_View/control/AM_ViewControl.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace settling
{
// A control that keeps what the editor last told it.
struct ShowingControl : AM_ViewControl
{
    explicit ShowingControl(AM_ViewMan* vm) : AM_ViewControl(vm, AM_Rect{}) {}
    std::int32_t setParameterValue(std::int32_t, const void* v) override
    {
        if (v) shown = *static_cast<const float*>(v);
        return 0;
    }
    float shown = NAN;
};

enum class Road
{
    Edit,
    Engine,
    Host,          // automation in a block
    HostController // automation the host hands the edit controller (VST3)
};

struct Case
{
    const char* last;
    Road order[3];
};

struct Format
{
    std::function<void()> tick;
    // The road's change to `plain` (`normalised` of the range). An edit is shown by the knob
    // being dragged, as a control shows its own drag.
    std::function<void(Road, float plain, double normalised)> apply;
    // What may come between the changes and the next tick but one (a block).
    std::function<void()> settle;
    std::function<float()> engineValue;
    std::function<float()> editorValue;
};

inline void run(std::initializer_list<Case> cases, const AM_ParamInfo& record, ShowingControl& knob,
                const Format& format)
{
    const float range = record.maxValue - record.minValue;
    const float tolerance = 1e-4f * range;
    float fraction = 0.1f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.last);
        format.tick();
        float last = 0.0f;
        for (const Road road : c.order)
        {
            last = record.minValue + fraction * range;
            if (road == Road::Edit) knob.shown = last;
            format.apply(road, last, fraction);
            fraction += 0.07f;
        }
        format.tick();
        format.settle();
        format.tick();
        EXPECT_NEAR(format.engineValue(), last, tolerance);
        EXPECT_NEAR(format.editorValue(), last, tolerance);
        EXPECT_NEAR(knob.shown, last, tolerance) << "the knob shows the last value";
    }
}
} // namespace settling
