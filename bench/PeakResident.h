#pragma once

#include <fstream>
#include <string>

// The process's peak resident memory, from the kernel's high-water mark. Resetting it first
// makes the peak that of the work measured since, not of the fixture built before.
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}
