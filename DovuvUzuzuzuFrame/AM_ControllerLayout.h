#pragma once

// A controller layout: engine parameters arranged into pages for hardware controllers and
// hosts. A page holds named sections, a section a row of parameter slots. Plain values,
// copied element by element; a slot without a parameter is an empty slot.

#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

struct AM_ControllerLayoutParameter
{
    virtual ~AM_ControllerLayoutParameter() = default;
    std::string name;
    const AM_ParamInfo* parameter = nullptr; // not owned; null: an empty slot
};

struct AM_ControllerLayoutPageSection
{
    virtual ~AM_ControllerLayoutPageSection() = default;
    std::string name;
    std::vector<AM_ControllerLayoutParameter> parameters;
};

struct AM_ControllerLayoutPage
{
    virtual ~AM_ControllerLayoutPage() = default;
    std::string name;
    std::vector<AM_ControllerLayoutPageSection> sections;
};
