/*
 * Draws a modulation ring on a knob elsewhere in the editor, from a small strip holding a depth
 * knob and a source display. The target arrives by name from a property or by choice from the edit
 * menu; the strip's children are then built or reused and bound to the parameters that belong to
 * the target's parameter. Parameter and layer messages lead to updateModulation, which picks the
 * colours and adds or removes a draw hook on the target. While that hook is in place, the target's
 * painting calls back into drawRing. A target has to be set before the children can be built, and
 * the children must exist before the modulation state can be read.
 */
#include "AM_View/Controls/modulation/AM_View_KnobModCompanion.h"

#include <cstring>
#include <memory>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_View_KnobModCompanion
{
namespace
{
const AM_Name32 kCompanionColours[] = {AM_Name32("Ring"), AM_Name32("RingHighlight")};
constexpr std::uint32_t kCompanionAllLayers = 0xFFFFFFFFu;
} // namespace

Control::Control(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The 2 is the length of kCompanionColours and has to change with it.
    declareResources(0, 0, nullptr, 0, nullptr, 2, kCompanionColours, 0, nullptr, false);
    setDefaultName(getObjectId());
}

Control::~Control()
{
    // The hook holds this object as a plain pointer, so it must leave the target before the
    // companion is gone.
    removeHook();
}

// Fills four records, so the caller's array needs at least that much room, and answers how many
// were written. The records point at the live fields that drawRing and updateModulation read.
std::int32_t Control::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    std::int32_t n = 0;
    records[n++] = makePropertyRecord(P::kFloat, "Ring Radius", &ring.radius, 0, 999, 95, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Ring Width", &ring.width, 0, 50, 4, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Ring Range", &ring.range, -360, 360, 150, 1);
    records[n++] = makePropertyRecord(P::kYesNo, "Hide Mod-Knob for None", &hideModKnobForNone, 0, 1, 0, 1);
    return n;
}

void Control::removeHook()
{
    if (getTargetKnob())
    {
        targetKnob->drawHooks.erase(this);
        targetKnob->invalidate();
    }
}

void Control::setTargetKnob(AM_View_Knob* knob)
{
    if (knob == targetKnob) return;
    // The hook has to come off while targetKnob still names the old knob. The new one gets its
    // hook later, from updateModulation.
    removeHook();
    targetKnob = knob;
    // The weak reference lets a target that has since been destroyed be told from a live one,
    // which the raw pointer alone cannot do.
    targetLifetime = knob ? std::weak_ptr<bool>(knob->lifetime) : std::weak_ptr<bool>();
}

// Takes the first knob among the direct children, or null before createSubViews has built one, so
// callers have to test the result.
AM_View_Knob* Control::modKnob() const
{
    for (AM_Tree* c = getFirstChild(); c; c = c->getNext())
        if (auto* k = dynamic_cast<AM_View_Knob*>(c)) return k;
    return nullptr;
}

AM_View_Display* Control::display() const
{
    for (AM_Tree* c = getFirstChild(); c; c = c->getNext())
        if (auto* d = dynamic_cast<AM_View_Display*>(c)) return d;
    return nullptr;
}

// Reads the value from the view interface, not from the control. A missing port, a port without a
// parameter (negative index) or a missing interface gives 0, which updateModulation treats as no
// source chosen.
float Control::engineValue(const AM_ViewControl& control, std::int32_t port) const
{
    const AM_ParameterPort* p = const_cast<AM_ViewControl&>(control).getPort(port);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return p && p->parameter >= 0 && vi ? vi->getParameterValue(p->parameter, false) : 0.0f;
}

std::int32_t Control::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                     void* data)
{
    switch (message)
    {
    case kMsg_SkinSetUp:
        // The children must be there first, because updateModulation reads the source and depth
        // through them.
        createSubViews();
        updateModulation();
        break;
    case kMsg_LayerChanged:
    case kMsg_ParameterChanged:
        updateModulation();
        break;
    case kMsg_ControlDeleted:
        // The target is going: its hooks go with it, the companion becomes inert.
        if (targetKnob && sender == static_cast<AM_Object*>(targetKnob)) setTargetKnob(nullptr);
        break;
    default:
        break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// Reuses an existing knob and display pair, and otherwise clears out an incomplete set and builds
// a new one. After a fresh build the modulation state is not refreshed here; callers run
// updateModulation next.
void Control::createSubViews()
{
    if (!getTargetKnob())
    {
        logFormatted("AM_View_KnobModCompanion::createSubViews: Can't create SubViews without Target Knob.");
        return;
    }
    if (getFirstChild())
    {
        AM_View_Knob* k = modKnob();
        AM_View_Display* d = display();
        if (k && d)
        {
            reconnectPorts(k, d);
            updateModulation();
            return;
        }
        logFormatted(
            "AM_View_KnobModCompanion::handleViewInitialized: Deleteing all containing views. Setup is "
            "incomplete.");
        // Deleting a control hands its edit-mode roles back to the view manager.
        std::vector<AM_ViewControl*> children;
        // The pointers are gathered before anything is unlinked, since unlinking changes the
        // sibling chain this loop walks.
        for (AM_Tree* c = getFirstChild(); c; c = c->getNext())
            if (auto* control = dynamic_cast<AM_ViewControl*>(c)) children.push_back(control);
        // A node takes its following siblings with it: each child leaves the tree first.
        for (AM_ViewControl* c : children)
        {
            c->unlink();
            delete c;
        }
    }
    auto* k = new AM_View_Knob(viewMan, {2, 2, 15, 24});
    auto* d = new AM_View_Display(viewMan, {28, 4, 79, 20});
    // Adding them to the tree is what lets modKnob and display find them later.
    addChildControl(k, kCompanionAllLayers, true);
    addChildControl(d, kCompanionAllLayers, true);
    reconnectPorts(k, d);
}

void Control::reconnectPorts(AM_View_Knob* k, AM_View_Display* d)
{
    if (!getTargetKnob())
    {
        logFormatted(
            "AM_View_KnobModCompanion::reconnectPorts: Can't connect parameters without Target Knob.");
        return;
    }
    if (!k || !d) return;
    // This function runs again on each skin set-up, target change or menu command, so an exec this
    // companion already owns on the port must not be added twice.
    auto hasExec = [&](std::int32_t port)
    {
        if (const auto* execs = k->getPortExecs(port))
            for (const auto& e : *execs)
                if (e.owner == this) return true;
        return false;
    };
    if (!hasExec(AM_View_Knob::kPortValue))
    {
        PortExec e;
        e.owner = this;
        // The exec is stored in the knob and captures a plain this, so the weak token is tested
        // before any member is touched.
        e.entry.task = [this, present = std::weak_ptr<bool>(alive)](AM_ViewMan&)
        {
            if (!present.expired() && getTargetKnob()) targetKnob->invalidate();
            return AM_Exec::Repeat::Done;
        };
        k->addPortExec(AM_View_Knob::kPortValue, e);
    }
    if (!hasExec(AM_View_Knob::kPortActive))
    {
        PortExec e;
        e.owner = this;
        e.entry.task = [this, present = std::weak_ptr<bool>(alive)](AM_ViewMan&)
        {
            if (!present.expired()) updateModulation();
            return AM_Exec::Repeat::Done;
        };
        k->addPortExec(AM_View_Knob::kPortActive, e);
    }
    const AM_ParamInfo* source = k->getParamInfo(AM_View_Knob::kPortActive);
    const AM_ParamInfo* shown = d->getParamInfo(0);
    // One parameter bound to either child is enough to skip the name search, so existing bindings
    // are kept. The source belongs on both the knob's active port and the display, so whichever
    // has it passes it to the other.
    if (k->getParamInfo(AM_View_Knob::kPortValue) || source || shown)
    {
        if (!source && shown) k->connectParameterPort(AM_View_Knob::kPortActive, shown);
        if (source && !shown) d->connectParameterPort(0, source);
        return;
    }
    const AM_ParamInfo* p = targetKnob->getParamInfo(AM_View_Knob::kPortValue);
    if (!p)
    {
        logFormatted(
            "AM_View_KnobModCompanion::createSubViews: Can't connect SubViews without Target Knob is "
            "attached to parameter.");
        return;
    }
    // The length is bounded by the array size in case the name fills it without a terminator. A
    // target parameter named "Cutoff" leads to a search for "Cutoff Source" and "Cutoff Depth"
    // under the same owner index.
    const std::string n(p->longName, strnlen(p->longName, sizeof p->longName));
    connectByParameterNames(k, d, p->ownerIndex, n + " Source", n + " Depth");
}

// Goes through every parameter of the module without stopping at a match, so a later one with the
// same name replaces the earlier binding. Answers true when at least one was bound.
bool Control::connectByParameterNames(AM_View_Knob* k, AM_View_Display* d, std::int32_t module,
                                      const std::string& sourceName, const std::string& depthName)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return false;
    bool bound = false;
    const std::int32_t n = vi->getNumParameters();
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_ParamInfo* p = vi->getParamInfo(i, false);
        if (!p || p->ownerIndex != module) continue;
        const std::string longName(p->longName, strnlen(p->longName, sizeof p->longName));
        const std::string shortName(p->shortName, strnlen(p->shortName, sizeof p->shortName));
        if (longName == sourceName || shortName == sourceName)
        {
            k->connectParameterPort(AM_View_Knob::kPortActive, p);
            d->connectParameterPort(0, p);
            bound = true;
        }
        else if (longName == depthName || shortName == depthName)
        {
            k->connectParameterPort(AM_View_Knob::kPortValue, p);
            const float v = vi->getParameterValue(p->ParamID, false);
            // Brings the newly bound knob to the depth the engine currently holds.
            k->setParameterValue(AM_View_Knob::kPortValue, &v);
            bound = true;
        }
    }
    return bound;
}

void Control::updateModulation()
{
    if (!getTargetKnob()) return;
    AM_View_Knob* k = modKnob();
    if (AM_View_Display* d = display(); d && d->getParamInfo(0) && viewMan)
    {
        const float v = engineValue(*d, 0);
        const std::int32_t parameter = d->getPort(0)->parameter;
        // A source value above 0 counts as a chosen source and selects its colours; at 0 the
        // colours are cleared and, if the property asks for it, the knob's own drawing is hidden.
        if (v > 0.0f)
        {
            if (hideModKnobForNone && k) k->hideOwnDrawing = false;
            sourceColour = viewMan->getModColour(parameter, v);
            sourceHighlightColour = viewMan->getModHighlightColour(parameter, v);
        }
        else
        {
            if (hideModKnobForNone && k) k->hideOwnDrawing = true;
            sourceColour = sourceHighlightColour = nullptr;
        }
    }
    const bool chosen = k && engineValue(*k, AM_View_Knob::kPortActive) != 0.0f;
    const bool hooked = targetKnob->drawHooks.count(this) != 0;
    // The hook is keyed by this companion, so several companions can each keep a ring on the same
    // knob. The lambda captures nothing and gets the companion back through the owner argument.
    if (chosen && !hooked)
        targetKnob->drawHooks[this] = [](AM_View_Knob& knob, void* owner, AM_Context& context)
        { static_cast<Control*>(owner)->drawRing(knob, context); };
    else if (!chosen && hooked)
        targetKnob->drawHooks.erase(this);
    // Repaints even if the hook stayed as it was, because the colours may have changed.
    targetKnob->invalidate();
}

void Control::drawRing(AM_View_Knob& knob, AM_Context& context)
{
    const AM_Colour* ringColour = getColour(kColourRing);
    const AM_Colour* highlight = getColour(kColourRingHighlight);
    // A ring colour set on the companion wins over the colour of the modulation source.
    ring.colour1 = ringColour ? ringColour : sourceColour;
    ring.colour2 = highlight ? highlight : sourceHighlightColour;
    if (AM_View_Knob* k = modKnob())
        if (const AM_ParamInfo* depth = k->getParamInfo(AM_View_Knob::kPortValue))
        {
            const float lo = depth->minValue, hi = depth->maxValue;
            // A depth without range sits at the start, −100.
            const float f = hi != lo ? (engineValue(*k, AM_View_Knob::kPortValue) - lo) / (hi - lo) : 0.0f;
            // Maps the depth range to -100..100: with a range of 0 to 1, a value of 0.75 gives 50
            // and 0.5 gives 0.
            ring.depth = f * 200.0f - 100.0f;
        }
    if (!knob.getParamInfo(AM_View_Knob::kPortValue)) return;
    // The knob's own ring drawing, with the companion's ring in place of the knob's.
    const AM_View_Knob::Ring own = knob.ring;
    knob.ring = ring;
    knob.drawModulationAmount(context, ring.depth, false, ring.colour1, ring.colour2);
    // Restores the knob's own ring settings, which would otherwise stay replaced after this paint.
    knob.ring = own;
}

bool Control::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // Passing false makes the base class add its entries to this menu without opening one of its
    // own.
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    // Every knob of the editor but the strip's own lists itself under the sub-menu, the
    // target ticked.
    const std::int32_t sub = vm.addSubMenu(0, "Attach Knob", nullptr, false);
    MenuTypeQuery query;
    query.typeName = AM_View_Knob::typeRecord.typeName;
    query.command = kCmdAttachKnob;
    query.current = getTargetKnob();
    query.skipWithin = this;
    notifyAllControls(kMsg_MenuSameType, sub, &query);
    // The entry number sits in the upper 16 bits and the command in the lower 16;
    // executeMenuCommand takes them apart the same way.
    vm.addPopupItem(0, (kEntryConnectParameter << 16) | AM_EditMenuCmd_ControlSpecific, "Connect Parameter",
                    nullptr, 0, nullptr);
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool Control::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                 const AM_MenuEntry& entry)
{
    // Unsigned, so that the shift by 16 below brings in zeros and not a sign bit.
    const auto word = static_cast<std::uint32_t>(entry.id);
    if (kind == kEditMenuKind && entryNumber != 0 &&
        (word & 0xFFFFu) == static_cast<std::uint32_t>(kCmdAttachKnob))
    {
        // The payload is an untyped pointer, so it is first cast to the control type and only then
        // checked for being a knob. Another kind of control leaves the target unchanged, yet the
        // command still counts as handled.
        if (auto* knob = dynamic_cast<AM_View_Knob*>(static_cast<AM_ViewControl*>(entry.payload)))
        {
            setTargetKnob(knob);
            createSubViews();
            updateModulation();
        }
        invalidate();
        return true;
    }
    if (kind == kEditMenuKind && entryNumber != 0 &&
        (word & 0xFFFFu) == static_cast<std::uint32_t>(AM_EditMenuCmd_ControlSpecific))
    {
        if (word >> 16 != kEntryConnectParameter) return false;
        reconnectPorts(modKnob(), display());
        updateModulation();
        invalidate();
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

void Control::outputProperties(std::FILE* file)
{
    AM_ViewControl::outputProperties(file);
    // Saves the target by name, in the form setProperty looks up again on loading; without a
    // target no line is written.
    if (getTargetKnob() && file)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='1' value='%s'", getName(), "TargetKnob",
                     targetKnob->getName());
}

void Control::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_ViewControl::setProperty(name, id, value);
    if (!name || std::strcmp(name, "TargetKnob") != 0 || !value) return;
    // The name is searched from the root control, so the knob must already exist when this
    // property is read. A failed search is logged and keeps the present target.
    AM_GuiObject* found = viewMan ? findGuiObjectByName(viewMan->getRootControl(), value) : nullptr;
    if (auto* knob = dynamic_cast<AM_View_Knob*>(found))
    {
        setTargetKnob(knob);
        createSubViews();
        updateModulation();
    }
    else if (found)
        logFormatted(
            "ERROR[AM_View_KnobModCompanion::setProperty]: Found control of name '{}' if not of type "
            "AM_View_Knob.",
            value);
    else
        logFormatted("ERROR[AM_View_KnobModCompanion::setProperty]: Can't find control of name '{}'.", value);
}
} // namespace AM_View_KnobModCompanion
