#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

// A plug-in interface over a parameter table of its own (one module "FX"), for editor
// tests that need parameters of chosen kinds and flags without an engine. Values live in
// the table; a four-byte data block backs every block parameter.
class TableInterface : public AM_View_Interface
{
public:
    TableInterface()
    {
        AM_ModuleTableEntry entry = emptyEntry();
        std::snprintf(entry.shortName, sizeof entry.shortName, "FX");
        table.push_back(entry);
    }
    // Parameters added after this belong to a new module of that name.
    void addModule(const char* shortName)
    {
        AM_ModuleTableEntry entry = emptyEntry();
        std::snprintf(entry.shortName, sizeof entry.shortName, "%s", shortName);
        entry.moduleIndex = static_cast<std::int32_t>(table.size());
        currentModule = entry.moduleIndex;
        table.push_back(entry);
    }
    // The modules a circuit holds, as the engine's table lists them.
    void setMembers(std::int32_t module, std::initializer_list<std::int16_t> members)
    {
        std::int16_t* slot = table[static_cast<std::size_t>(module)].members;
        for (std::int16_t m : members)
            *slot++ = m;
    }
    // Call once the parameters are added, before a view manager attaches.
    void finishTable() { setModuleTable(table.data(), static_cast<std::int32_t>(table.size())); }
    // The long name by which lists and panes look the module up; the table is handed over
    // again, so records taken from the interface before are stale.
    void setModuleLongName(std::int32_t module, const char* longName)
    {
        AM_ModuleTableEntry& entry = table[static_cast<std::size_t>(module)];
        std::snprintf(entry.longName, sizeof entry.longName, "%s", longName);
        finishTable();
    }

    std::int32_t addParameter(const char* name, std::int32_t kind, float minimum, float maximum, std::uint32_t flags,
                              std::uint32_t flags2 = 0)
    {
        AM_ParamInfo info{};
        AM_ParamInfo::init(info, name, name, kind, minimum, maximum, minimum, 0);
        info.ParamID = static_cast<std::int32_t>(params.size());
        info.ownerIndex = currentModule;
        info.flags |= flags;
        info.flags2 |= flags2;
        params.push_back(info);
        values.push_back(minimum);
        table[static_cast<std::size_t>(currentModule)].hasParameters = 1;
        return info.ParamID;
    }

    const AM_ParamInfo* getParamInfo(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(params.size()) ? &params[static_cast<std::size_t>(p)] : nullptr;
    }
    std::int32_t getNumParams(bool) override { return static_cast<std::int32_t>(params.size()); }
    float fetchParameterValue(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(values.size()) ? values[static_cast<std::size_t>(p)] : 0.0f;
    }
    void* getParameterValueComplex(std::int32_t p, bool) override
    {
        return getParamInfo(p, false) && params[static_cast<std::size_t>(p)].kindLow() == kParamKind_Complex ? block
                                                                                                            : nullptr;
    }
    std::int32_t view_setParameter(std::int32_t p, const void* value) override
    {
        ++sets;
        if (!getParamInfo(p, false) || !value) return 0;
        if (params[static_cast<std::size_t>(p)].kindLow() == kParamKind_Complex)
            std::memcpy(block, value, sizeof block);
        else
            values[static_cast<std::size_t>(p)] = *static_cast<const float*>(value);
        return 0;
    }

    AM_ParamInfo& parameter(std::int32_t p) { return params[static_cast<std::size_t>(p)]; }

    std::vector<float> values;
    std::uint8_t block[4] = {1, 2, 3, 4};
    std::int32_t sets = 0;

private:
    // As the engine fills its table: no members.
    static AM_ModuleTableEntry emptyEntry()
    {
        AM_ModuleTableEntry entry{};
        for (std::int16_t& m : entry.members)
            m = -1;
        return entry;
    }
    std::vector<AM_ModuleTableEntry> table;
    std::vector<AM_ParamInfo> params;
    std::int32_t currentModule = 0;
};

// A control with ports 0 .. n-1, counting the times it is asked to show itself.
template <std::int32_t N> struct PortsControl : AM_ViewControl
{
    static inline const AM_ViewPortDefinition kPorts[4] = {
        {0, "Value", 0, nullptr}, {1, "Second", 0, nullptr}, {2, "Third", 0, nullptr}, {3, "Fourth", 0, nullptr}};
    static_assert(N >= 1 && N <= 4);
    std::int32_t reveals = 0;
    PortsControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        declareResources(0, N, kPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    void requestVisible() override { ++reveals; }
};

// The description of a product of this maker with the given plug-in name; tests give each
// editor a name of its own, because the preference tables of a product outlive its editors.
inline AM_ProcessDescription describeTestProduct(const std::string& plugin)
{
    AM_ProcessDescription d{};
    std::strcpy(d.maker, "ostra");
    std::strcpy(d.productName, "SarvoPro");
    std::snprintf(d.pluginName, sizeof d.pluginName, "%s", plugin.c_str());
    return d;
}
