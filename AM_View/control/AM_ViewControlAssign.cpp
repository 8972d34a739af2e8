// What a control's context menu offers for its ports: assigning a meta parameter, and the
// MIDI-learn entries.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

// Fills a control's context menu from its parameter ports and carries out the choice made there.
// Each entry that addAssignMenuItems builds keeps a port index and a meta index and hands them to
// assignMetaParameter, which checks the port before it passes the assignment to the view
// interface. The two MIDI-learn methods share a pattern: collect the parameters, bring the list to
// a fixed length, then let a helper add the entries.
bool AM_ViewControl::assignMetaParameter(std::int32_t portIndex, std::int32_t meta)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (portIndex < 0 || portIndex >= numPorts)
    {
        AM_STD::logPrintf("AssignMeta Parameter Port exceeded");
        return false;
    }
    const AM_ParameterPort& port = ports[static_cast<std::size_t>(portIndex)];
    // A missing view interface ends here too and logs the same text as an unconnected port.
    if (port.parameter < 0 || !vi)
    {
        AM_STD::logPrintf("AssignMeta Parameter Port empty");
        return false;
    }
    vi->assignModTarget(meta, port.parameter, -1);
    return true;
}

void AM_ViewControl::addAssignMenuItems(AM_Menu::Menu& menu)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    for (std::int32_t i = 0; i < numPorts; ++i)
    {
        const std::int32_t parameter = ports[static_cast<std::size_t>(i)].parameter;
        const AM_ParamInfo* p = parameter >= 0 ? vi->getParamInfo(parameter, false) : nullptr;
        // Only float parameters that carry the mod-target flag get a sub-menu, so a control can
        // end up adding none.
        if (!p || p->kindLow() != kParamKind_Float || !(p->flags & kParam_ModTarget)) continue;
        // An editor without meta parameters has nothing to assign: no empty sub-menu.
        const std::int32_t metas = vi->beginMetaParameterNames();
        if (metas <= 0) continue;
        AM_Menu::Menu* sub = menu.newSubMenu("assign to");
        // Names are handed out in sequence without an index, so each pass must take exactly one,
        // or labels and meta indices drift apart.
        for (std::int32_t meta = 0; meta < metas; ++meta)
        {
            bool assigned = false;
            for (std::int32_t slot = 0; slot < vi->getNumModTargetSlots() && !assigned; ++slot)
                assigned = vi->getModTarget(meta, slot) == parameter;
            // The port is found again when the entry is chosen: the menu may outlive a
            // reconnection.
            AM_Menu::Action* action = sub->addAction(vi->getNextMetaParameterName(), true,
                                                     [this, i, meta] { assignMetaParameter(i, meta); });
            action->setFlags(action->getFlags() | AM_Menu::Action::kCheckable |
                             (assigned ? AM_Menu::Action::kChecked : 0u));
        }
    }
}

void AM_ViewControl::addMidiLearnItems(std::int32_t parent)
{
    if (!viewMan) return;
    std::vector<AM_ParamInfo*> parameters = collectMenuParameters();
    // Pads with nulls or cuts, so the array always has kMaxMenuParameters entries and the clamped
    // port count below cannot run past its end.
    parameters.resize(kMaxMenuParameters, nullptr);
    addMidiLearnMenuItems(parent, *viewMan, parameters.data(), std::min(numPorts, kMaxMenuParameters));
}

bool AM_ViewControl::addMidiLearnMenuEntries(AM_Menu::Menu& menu)
{
    if (!viewMan) return false;
    std::vector<AM_ParamInfo*> parameters = collectMenuParameters();
    parameters.resize(kMaxMenuParameters, nullptr);
    addMidiLearnActions(menu, *viewMan, this, parameters.data(), std::min(numPorts, kMaxMenuParameters));
    // True means the helper was called, not that it added an entry.
    return true;
}
