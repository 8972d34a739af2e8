#pragma once

#include <cstddef>
#include <cstdint>

#include "ObjectLibrary/AM_PluginNames.h"

// What the wrappers, the preferences and the folder look-ups know about the plug-in: its
// names and its bus layout. Embedded in the engine and zeroed at construction. The four
// names share the layout of AM_PluginNames, which keys the preferences and MIDI files.
// The preset manager knows it as ProcessDescription; the engine's prefixed name stays, since
// the module kernels' own per-module process context goes by the bare name there.
struct AM_ProcessDescription
{
    char displayName[32]; // product name and version once the product engine wrote it
    char maker[32];
    char productName[32];
    char pluginName[32]; // keys the preferences file, the MIDI map and the shared preferences
    std::int32_t numInputBuses;
    std::int32_t numOutputBuses;
    std::int32_t numOutputs;
    std::int32_t numInputs;
    std::int32_t latency; // samples reported to the host
    std::uint8_t isInstrument;
    std::uint8_t hasModSources;
    // The build that opens its skin editor at start: default graphics, the editor-setup
    // script and edit mode.
    std::uint8_t defaultGraphics;
    std::uint8_t padding;

    AM_PluginNames toPluginNames() const;
};
static_assert(offsetof(AM_ProcessDescription, maker) == offsetof(AM_PluginNames, maker));
static_assert(offsetof(AM_ProcessDescription, productName) == offsetof(AM_PluginNames, product));
static_assert(offsetof(AM_ProcessDescription, pluginName) == offsetof(AM_PluginNames, subName));
static_assert(offsetof(AM_ProcessDescription, numInputBuses) == 128);
static_assert(offsetof(AM_ProcessDescription, latency) == 144);
static_assert(sizeof(AM_ProcessDescription) == 152);

inline AM_PluginNames AM_ProcessDescription::toPluginNames() const
{
    AM_PluginNames n;
    n.kind.assign(std::string_view(displayName, strnlen(displayName, 32)));
    n.maker.assign(std::string_view(maker, strnlen(maker, 32)));
    n.product.assign(std::string_view(productName, strnlen(productName, 32)));
    n.subName.assign(std::string_view(pluginName, strnlen(pluginName, 32)));
    return n;
}
