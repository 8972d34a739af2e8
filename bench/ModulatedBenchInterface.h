#pragma once

#include <string>
#include <vector>

#include "TableBenchInterface.h"

// The editor benchmarks' plug-in interface: "VCF" with a modulation target and one
// mod-matrix module that modulates it (source 1, depth 30); values the controls send land
// in the table.
class ModulatedBenchInterface : public TableBenchInterface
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
        publishModules();
    }
    const AM_ParamInfo* depth() const { return &params[kDepth1]; }
    static constexpr std::size_t kCutoff = 1, kSource = 3, kDest1 = 5, kDepth1 = 6;

private:
    void add(const char* name, const std::vector<std::string>& names)
    {
        addModule(name);
        for (const std::string& n : names)
            addParameter(n.c_str(), kParamKind_Float, 0.0f, 100.0f, 50.0f);
    }
};
