#pragma once

#include "ObjectLibrary/AM_Name32.h"

#include <cstddef>

// The plug-in name record that opens the engine's plug-in information: a kind name,
// the maker's folder word, the product name (the data folder is this name followed by
// ".data") and the spaced sub-name. Preferences, MIDI maps and folder look-ups are keyed
// by these names, so the foundation layer carries the record itself.
struct AM_PluginNames
{
    AM_Name32 kind{"AM_Plugin"};
    AM_Name32 maker;
    AM_Name32 product;
    AM_Name32 subName{"AM_Plugin"};
};
static_assert(sizeof(AM_PluginNames) == 128);
static_assert(offsetof(AM_PluginNames, maker) == 32);
static_assert(offsetof(AM_PluginNames, product) == 64);
static_assert(offsetof(AM_PluginNames, subName) == 96);
