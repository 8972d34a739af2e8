#pragma once

#include <cstdint>

#include "AM_View/control/AM_ViewControl.h"

// A control added under `parent` as a loaded skin leaves its controls: in the layers, shown
// there, out of edit mode. The parent owns it.
template <class T>
T* placeShown(AM_ViewControl* parent, T* control, std::uint32_t layers)
{
    parent->addChildControl(control, layers, false);
    control->setEditMode(false);
    control->setVisibleInLayers(true, layers, false);
    return control;
}
