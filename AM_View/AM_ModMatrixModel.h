#pragma once

#include <cstdint>
#include <vector>

class AM_View_Interface;
struct AM_ModuleTableEntry;

// One module of the engine's modulation matrix (MM1, MM2, ...) as the editor sees it.
struct AM_ModMatrixModule
{
    AM_View_Interface* viewInterface = nullptr;
    const AM_ModuleTableEntry* module = nullptr;
    std::int32_t numSlots = 0; // consecutive targets "Dest1", "Dest2", ...
};

// The editor's model of the modulation matrix. It keeps no copy of any value: every
// question is answered from the plug-in interface's current parameters.
class AM_ModMatrixModel
{
public:
    explicit AM_ModMatrixModel(AM_View_Interface& viewInterface);

    const std::vector<AM_ModMatrixModule>& getModules() const { return modules; }
    // Forgets the per-row objects the views cached; the modules are found again.
    void discardRowObjects();

private:
    void findModules();

    AM_View_Interface& viewInterface;
    std::vector<AM_ModMatrixModule> modules;
};
