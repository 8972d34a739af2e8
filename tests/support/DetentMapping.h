#pragma once

#include <cstdio>

#include "AM_View/Controls/values/AM_ValueMapping.h"

// A value mapping with the detents of the text ("50", "0;12"), parsed.
inline AM_ValueMapping mappingWithDetents(const char* text)
{
    AM_ValueMapping m;
    std::snprintf(m.detents, sizeof m.detents, "%s", text);
    m.parseDetents();
    return m;
}
