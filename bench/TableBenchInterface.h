#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

// The editor benchmarks' plug-in interface over a table of its own: modules are added by
// name with their parameters, and the values the controls send land in the table.
class TableBenchInterface : public AM_View_Interface
{
public:
    const AM_ParamInfo* getParamInfo(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(params.size()) ? &params[static_cast<std::size_t>(p)]
                                                                      : nullptr;
    }
    std::int32_t getNumParams(bool) override { return static_cast<std::int32_t>(params.size()); }
    float fetchParameterValue(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(values.size()) ? values[static_cast<std::size_t>(p)]
                                                                      : 0.0f;
    }
    std::int32_t view_setParameter(std::int32_t p, const void* value) override
    {
        if (p >= 0 && p < static_cast<std::int32_t>(values.size()) && value)
            values[static_cast<std::size_t>(p)] = *static_cast<const float*>(value);
        return AM_View_Interface::view_setParameter(p, value);
    }

protected:
    // A module named `name` (short and long name) whose parameters the following
    // addParameter calls add.
    void addModule(const char* name, std::int32_t tag = 0)
    {
        AM_ModuleTableEntry entry{};
        std::snprintf(entry.shortName, sizeof entry.shortName, "%s", name);
        std::snprintf(entry.longName, sizeof entry.longName, "%s", name);
        entry.moduleIndex = static_cast<std::int32_t>(table.size());
        entry.tag = tag;
        table.push_back(entry);
    }
    // A parameter of the last module added, at the next position; its value starts at 0.
    AM_ParamInfo& addParameter(const char* name, std::int32_t kind, float minimum, float maximum,
                               float defaultValue)
    {
        AM_ParamInfo info{};
        AM_ParamInfo::init(info, name, name, kind, minimum, maximum, defaultValue, 0);
        info.ParamID = static_cast<std::int32_t>(params.size());
        info.ownerIndex = table.empty() ? 0 : table.back().moduleIndex;
        params.push_back(info);
        values.push_back(0.0f);
        return params.back();
    }
    // Hands the table to the view interface once every module is in.
    void publishModules() { setModuleTable(table.data(), static_cast<std::int32_t>(table.size())); }

    std::vector<AM_ModuleTableEntry> table;
    std::vector<AM_ParamInfo> params;
    std::vector<float> values;
};
