#pragma once

#include <cstdint>

class AM_ViewMan;
class AM_View_Interface;

// The instance's own size step: the core module's "GScale" (an offset from -5) once the
// user chose one for it ("GScSet"). Read from the engine's parameters, so it is known
// before an editor opens as well as at its start.
struct AM_InstanceScale
{
    enum Kind
    {
        kNoParameter, // no engine, or its core module has no "GScale"
        kNotChosen,   // the preference decides
        kOutOfRange,  // a stored offset outside the parameter's range names no step
        kChosen
    };
    Kind kind = kNoParameter;
    std::int32_t step = 0;
    float factor = 1.0f; // the step's scale when chosen, else 1
};
AM_InstanceScale AM_ReadInstanceScale(AM_View_Interface* viewInterface);

// Gives a starting editor its user scale: the instance's own step when the user chose
// one for it, else the "AllViews"/"DefaultUISize" preference. Every choice is logged.
void AM_ApplyStartScale(AM_ViewMan& viewMan);
