/*
 * Finds the modulation matrix modules by probing the interface for numbered names, both when built
 * and again on discardRowObjects.
 */
#include "AM_View/AM_ModMatrixModel.h"

#include <cstdio>

#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

AM_ModMatrixModel::AM_ModMatrixModel(AM_View_Interface& vi) : viewInterface(vi) { findModules(); }

void AM_ModMatrixModel::discardRowObjects()
{
    // findModules appends, so the old entries must go first.
    modules.clear();
    findModules();
}

void AM_ModMatrixModel::findModules()
{
    for (std::int32_t m = 1;; ++m)
    {
        char name[16];
        std::snprintf(name, sizeof name, "MM%d", m);
        const AM_ModuleTableEntry* module = viewInterface.getModuleByName(name);
        // The first gap ends the search: with MM1, MM2 and MM4 present, two modules are listed.
        // Targets are counted the same way.
        if (!module) break;
        AM_ModMatrixModule record{&viewInterface, module, 0};
        for (;; ++record.numSlots)
        {
            char dest[16];
            std::snprintf(dest, sizeof dest, "Dest%d", record.numSlots + 1);
            if (!viewInterface.findParameterInModule(module->moduleIndex, dest)) break;
        }
        modules.push_back(record);
    }
}
