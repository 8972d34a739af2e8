#pragma once

#include <cstdint>
#include <string>

#include "AM_View/control/AM_View_ControlsRegistrar.h"

// Makes a test's class the one editors create for its type name while this object lives, and then puts back the
// class provided before (or none). Provided classes are process-wide: a test that swaps one must not hand its
// stand-in to the tests after it.
class ProvidedControlClass
{
public:
    ProvidedControlClass(AM_ControlTypeEntry* record, std::int32_t instanceSize)
        : name(record->typeName), previous(AM_View_ControlsRegistrar::providedClass(record->typeName, &previousSize))
    {
        AM_View_ControlsRegistrar::provideControlClass(record, instanceSize);
    }
    ~ProvidedControlClass()
    {
        if (previous)
            AM_View_ControlsRegistrar::provideControlClass(previous, previousSize);
        else
            AM_View_ControlsRegistrar::withdrawControlClass(name.c_str());
    }
    ProvidedControlClass(const ProvidedControlClass&) = delete;
    ProvidedControlClass& operator=(const ProvidedControlClass&) = delete;

private:
    std::string name;
    AM_ControlTypeEntry* previous = nullptr;
    std::int32_t previousSize = 0;
};
