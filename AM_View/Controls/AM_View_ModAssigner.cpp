/*
 * Implements the handle of one mod matrix source by searching the control tree from the view
 * manager's root on demand. The source index ties it together: it picks the assigners to borrow a
 * look from, the matrix slots whose target controls get selected, and the modules that enter the
 * change signature. The controls found by the last highlight stay in a list of unowned pointers,
 * which the next highlight releases and the deletion message prunes.
 */
#include "AM_View/Controls/AM_View_ModAssigner.h"

#include <algorithm>

#include "AM_View/AM_ControlTreeVisit.h"
#include "AM_View/AM_ModMatrixModel.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_View_ModClient.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// The order must match ColourSlot, since the slots are read by index: entry 3, "ModColour", is
// kColourMod.
const AM_Name32 kAssignerColours[] = {AM_Name32("ModAssignerBackground"), AM_Name32("Text"),
                                      AM_Name32("Text Hilite"),           AM_Name32("ModColour"),
                                      AM_Name32("BeamHighlight"),         AM_Name32("Text Assigned")};
const AM_Name32 kAssignerGraphics[] = {AM_Name32("Mod Point Active")};
} // namespace

AM_View_ModAssigner::AM_View_ModAssigner(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
{
    // The counts 6 and 1 are the lengths of the two name arrays and must change with them.
    declareResources(0, 0, nullptr, 0, nullptr, 6, kAssignerColours, 1, kAssignerGraphics, false);
}

void AM_View_ModAssigner::shareLookWithSameSource()
{
    // Returning here leaves lookShared unset, so an assigner without a view manager can still try
    // again later.
    if (lookShared || getGraphic(kGraphicModPointActive) || !viewMan) return;
    lookShared = true;
    AM_Graphic* graphic = nullptr;
    AM_Colour* mod = nullptr;
    AM_Colour* highlight = nullptr;
    forEachOfType<AM_View_ModAssigner>(viewMan->getRootControl(),
                                       [&](AM_View_ModAssigner* other)
                                       {
                                           if (other->sourceIndex != sourceIndex) return;
                                           if (AM_Graphic* g = other->getGraphic(kGraphicModPointActive))
                                               graphic = g;
                                           if (AM_Colour* c = other->getColour(kColourMod)) mod = c;
                                           if (AM_Colour* c = other->getColour(kColourBeamHighlight))
                                               highlight = c;
                                       });
    // This slot is known to be empty from the check at the top, whereas the colours may already be
    // set and are tested one by one.
    setGraphic(graphic, kGraphicModPointActive);
    if (!getColour(kColourMod) && mod) setColour(mod, kColourMod);
    if (!getColour(kColourBeamHighlight) && highlight) setColour(highlight, kColourBeamHighlight);
}

void AM_View_ModAssigner::setHighlight(bool on)
{
    // The release comes before any early return, so clients of a previous source or assignment are
    // let go even when nothing is found now.
    for (AM_View_ModClient* client : clients)
    {
        client->selectModulation(nullptr, nullptr);
        client->invalidate();
    }
    clients.clear();
    // Stored before the lookups, so isHighlighted() answers the requested state even if the source
    // has no slots.
    highlighted = on;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::vector<AM_ModMatrixAssignment> slots = vi->getModMatrixModel().findSlotsOfSource(sourceIndex);
    if (slots.empty()) return;
    forEachOfType<AM_View_ModClient>(
        viewMan->getRootControl(),
        [&](AM_View_ModClient* client)
        {
            for (std::int32_t port = 0; port < client->getNumPorts(); ++port)
            {
                const AM_ParameterPort* p = client->getPort(port);
                if (!p || p->parameter < 0) continue;
                const auto slot =
                    std::find_if(slots.begin(), slots.end(),
                                 [&](const AM_ModMatrixAssignment& a)
                                 { return a.targetParameter && a.targetParameter->ParamID == p->parameter; });
                if (slot == slots.end()) continue;
                // The client is listed even when on is false; only the selection depends on it.
                // The return below ends the visit to this client alone, so it is listed once
                // however many of its ports match.
                clients.push_back(client);
                if (on) client->selectModulation(slot->module.findSlotParameter("Depth", slot->slot), this);
                return;
            }
        });
}

bool AM_View_ModAssigner::hasAssignmentChanged()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return false;
    // Wrapping 32-bit arithmetic, as the signature was always computed.
    std::uint32_t s = 0;
    for (const AM_ModMatrixModule& m : vi->getModMatrixModel().getModules())
    {
        const auto a = static_cast<std::uint32_t>(m.dest(0));
        const auto b = static_cast<std::uint32_t>(m.dest(1));
        // A destination above 0 counts as assigned. One module of this source with destinations 2
        // and 0 gives 0 + 2 * 1012051 = 2024102. Modules of other sources leave the sum untouched.
        if ((m.dest(0) > 0 || m.dest(1) > 0) && m.source() == sourceIndex)
            s = b + a * 1012051u + s * 2045010153u;
    }
    const auto signature = static_cast<std::int32_t>(s);
    // With no assignments the sum is 0, equal to the initial signature, so a first call then
    // reports no change.
    if (signature == assignmentSignature) return false;
    assignmentSignature = signature;
    return true;
}

std::int32_t AM_View_ModAssigner::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                 std::int32_t argument, void* data)
{
    // A client deleted in edit mode must not stay behind in the list the next highlight walks.
    // Compared as objects: the notice may come while the client is being torn down.
    if (message == kMsg_ControlDeleted && sender)
        clients.erase(std::remove_if(clients.begin(), clients.end(),
                                     [sender](AM_View_ModClient* c)
                                     { return static_cast<AM_Object*>(c) == sender; }),
                      clients.end());
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}
