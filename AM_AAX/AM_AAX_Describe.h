#pragma once

// What the AAX host learns when it scans the library: one effect per product-table
// entry, with an algorithm component per supported stem format (mono and stereo for this
// product), the factories of the effect parameters and of the editor, and the meter
// descriptions. Runs once per scan on the host's thread; the collection owns everything.

#include <cstdint>

#include "sdk/aax/AAX.h"
#include "sdk/aax/AAX_Describe.h"

struct AM_PluginDefinition;

namespace AM_AAX_Describe
{
// Vendor prefix of the effect identifiers (the one the CLAP identifiers use).
inline constexpr const char* kVendorPrefix = "com.ostra.";
inline constexpr std::int32_t kFactoryCount = 16;

AAX_Result describeEffect(AAX_CEffectDescriptor* descriptor, std::int32_t productIndex);
void describeComponent(std::uint32_t stemFormat, AAX_CComponentDescriptor* component,
                       std::int32_t productIndex);
void describeComponent(std::uint32_t stemFormat, AAX_CComponentDescriptor* component,
                       const AM_PluginDefinition& record);
// The effect identifier of a product record ("com.ostra.<name>.aax.effect.id").
void effectIdentifier(const AM_PluginDefinition& record, char (&buffer)[64]);
// The native plug-in identifier of a product's component for a stem format.
std::uint32_t nativeIdentifier(const AM_PluginDefinition& record, std::uint32_t stemFormat);

// The effect-parameters factory of a product index (0 to 15).
AAX_CCreateParametersProc parametersFactory(std::int32_t productIndex);
AAX_IEffectGUI* createEffectGUI();

// The editor registers how it builds its window container; until then the host gets no
// editor object.
using EditorFactory = AAX_IEffectGUI* (*)();
void setEditorFactory(EditorFactory factory);
} // namespace AM_AAX_Describe
