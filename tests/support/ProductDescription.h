#pragma once

#include <cstring>

#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"

// The process description the product's engine gives the editor: its maker and names, by
// which the preset lists, the preferences and the data folder are found.
inline AM_ProcessDescription productProcessDescription()
{
    AM_ProcessDescription d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.maker, "ostra");
    std::strcpy(d.productName, "SarvoPro");
    std::strcpy(d.pluginName, "SarvoPro");
    return d;
}
