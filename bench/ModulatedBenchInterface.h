#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

// The editor benchmarks' plug-in interface: "VCF" with a modulation target and one
// mod-matrix module that modulates it (source 1, depth 30); values the controls send land
// in the table.
class ModulatedBenchInterface : public AM_View_Interface
{
public:
    // More matrix modules (MM2, ...) follow the first, unused.
    explicit ModulatedBenchInterface(int matrixModules = 1)
    {
        add("PCore", {"Rev"}); // a target at position 0 would read as no target
        add("VCF", {"Cutoff"});
        std::vector<std::string> matrix{"Active", "Source", "Via"};
        for (const char* word : {"Dest1", "Depth1", "Curve1", "Qntze1", "Rect1", "Slew1", "SH1"})
            matrix.emplace_back(word);
        add("MM1", matrix);
        for (int m = 2; m <= matrixModules; ++m)
            add(("MM" + std::to_string(m)).c_str(), matrix);
        params[kCutoff].flags |= kParam_ModTarget;
        values[kSource] = 1.0f;
        values[kDest1] = static_cast<float>(kCutoff);
        values[kDepth1] = 30.0f;
        setModuleTable(table.data(), static_cast<std::int32_t>(table.size()));
    }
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
    const AM_ParamInfo* depth() const { return &params[kDepth1]; }
    static constexpr std::size_t kCutoff = 1, kSource = 3, kDest1 = 5, kDepth1 = 6;

private:
    void add(const char* name, const std::vector<std::string>& names)
    {
        AM_ModuleTableEntry entry{};
        std::snprintf(entry.shortName, sizeof entry.shortName, "%s", name);
        entry.moduleIndex = static_cast<std::int32_t>(table.size());
        table.push_back(entry);
        for (const std::string& n : names)
        {
            AM_ParamInfo info{};
            AM_ParamInfo::init(info, n.c_str(), n.c_str(), kParamKind_Float, 0.0f, 100.0f, 50.0f, 0);
            info.ParamID = static_cast<std::int32_t>(params.size());
            info.ownerIndex = entry.moduleIndex;
            params.push_back(info);
            values.push_back(0.0f);
        }
    }
    std::vector<AM_ModuleTableEntry> table;
    std::vector<AM_ParamInfo> params;
    std::vector<float> values;
};
