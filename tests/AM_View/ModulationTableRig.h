#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/modulation/AM_View_ModulationTable.h"
#include "TableInterfaceRig.h"

// Mod-matrix modules for the modulation table's tests: each module's slots "SrcN" pick a
// source (0..8, named as below), their depth "DepthN" (-100..100, default 0) is named by
// the slot's companion name; a module given fewer depths than slots leaves its last slots
// without one.
class ModulationTableInterface : public TableInterface
{
public:
    static constexpr const char* kSources[9] = {"none",     "LFO 1",    "LFO 2",      "Envelope 1", "Envelope 2",
                                               "Velocity", "ModWheel", "Aftertouch", "Random"};
    struct Module
    {
        const char* name;
        std::int32_t slots;
        std::int32_t depths;
    };

    explicit ModulationTableInterface(const std::vector<Module>& modules)
    {
        for (const Module& m : modules)
        {
            addModule(m.name);
            for (int s = 1; s <= m.slots; ++s)
            {
                const std::string src = "Src" + std::to_string(s), depth = "Depth" + std::to_string(s);
                const std::int32_t p = addParameter(src.c_str(), kParamKind_Int, 0, 8, kParam_ModSourceSelector);
                slots.push_back(p);
                if (s > m.depths) continue;
                std::snprintf(parameter(p).companionShortName, sizeof parameter(p).companionShortName, "%s",
                              depth.c_str());
                const std::int32_t d = addParameter(depth.c_str(), kParamKind_Float, -100, 100, 0);
                parameter(d).defaultValue = 0.0f;
                values[static_cast<std::size_t>(d)] = 0.0f;
                depths.push_back(d);
            }
        }
        finishTable();
    }
    ValueString& getParameterDisplayForValue(ValueString& out, std::int32_t p, float value, std::int32_t) override
    {
        const auto i = static_cast<std::size_t>(value);
        const bool source = getParamInfo(p, false) && (parameter(p).flags & kParam_ModSourceSelector) && i < 9;
        const bool depth = getParamInfo(p, false) && parameter(p).kindLow() == kParamKind_Float;
        // A depth as the engine writes it, with two decimals.
        char number[32];
        std::snprintf(number, sizeof number, "%.2f", static_cast<double>(value));
        return out = ValueString(source ? kSources[i] : depth ? number : "?", "", AM_ValueToString::kTemplate);
    }
    // The engine's answer whether a module runs: every module does but those named here.
    bool isModuleActive(std::int32_t moduleId) override
    {
        const AM_ModuleTableEntry* m = getModuleInfo(moduleId);
        return m && std::find(switchedOff.begin(), switchedOff.end(), m->shortName) == switchedOff.end();
    }
    using AM_View_Interface::isModuleActive;
    float& slot(std::int32_t i) { return values[static_cast<std::size_t>(slots[static_cast<std::size_t>(i)])]; }
    float& depth(std::int32_t i) { return values[static_cast<std::size_t>(depths[static_cast<std::size_t>(i)])]; }

    std::vector<std::int32_t> slots;  // in module order
    std::vector<std::int32_t> depths; // of the slots that have one
    std::vector<std::string> switchedOff;
};

// The colours the golden tests draw a table in: fills, frames, text, scrollbar, meter.
inline void styleModulationTableForGoldens(AM_ViewMan& vm, AM_View_AbstractTableControl& table)
{
    const std::pair<std::int32_t, std::uint32_t> colours[] = {
        {AM_View_AbstractTableControl::kBackground, 0x202830ffu},
        {AM_View_AbstractTableControl::kBorder, 0x607080ffu},
        {AM_View_AbstractTableControl::kText, 0xd8dde4ffu},
        {AM_View_AbstractTableControl::kBackgroundInactive, 0x101418ffu},
        {AM_View_AbstractTableControl::kBorderInactive, 0x404850ffu},
        {AM_View_AbstractTableControl::kScrollbarBG, 0x181c20ffu},
        {AM_View_AbstractTableControl::kScrollbarHandle, 0x8090a0ffu}};
    for (const auto& [slot, rgba] : colours)
    {
        auto* c = new AM_Colour(&vm, ("Golden Table " + std::to_string(slot)).c_str(), rgba);
        vm.addColour(c);
        table.setColour(c, slot);
    }
    auto* meter = new AM_Colour(&vm, "Golden Table Meter", 0xf0a040ffu);
    vm.addColour(meter);
    table.setColourByName(meter, "ValueMeter");
    table.setProperty("valueBarHeightShrink", 0, "2");
}
