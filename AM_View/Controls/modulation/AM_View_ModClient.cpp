/*
 * Gives a control its modulation side: a small spot that shows whether the port-0 parameter is a
 * mod-matrix target, and edits the depth of one chosen matrix slot. Everything turns on the
 * selection, a Depth parameter plus the assigner it came from. The context menu or an assigner
 * sets it, the press, wheel, reset and draw code read it, and a highlight message or a removal
 * clears it. Depth edits put an undo record in first and then write through the view interface.
 * Adding or removing a modulation rewrites matrix modules behind a whole-matrix record, so one
 * undo brings all their settings back.
 */
#include "AM_View/Controls/modulation/AM_View_ModClient.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/modulation/AM_ModMatrixModel.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "AM_View/modulation/ModMatrix_Complete_Undo.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ParameterProcessor.h"
#include "ObjectLibrary/AM_STD_Log.h"

AM_View_ModClient::AM_View_ModClient(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r) {}

// The spot position is a percentage of the bounds, so it moves with the control's size: with x 20,
// width 100 and the default 90, the centre lies at x 110.
vec2 AM_View_ModClient::matrixSpotCentre() const
{
    return {bounds.x + matrixSpotX * 0.01f * bounds.width, bounds.y + matrixSpotY * 0.01f * bounds.height};
}

bool AM_View_ModClient::hitMatrixSpot(const vec2& point) const
{
    const vec2 c = matrixSpotCentre();
    // Truncated like the pixel grid the spot was tuned on: 9.9 pixels off still hits a
    // radius of 10, 10 does not.
    const auto dx = static_cast<std::int32_t>(point.x - c.x);
    // Both distances are cut to whole numbers before squaring, so the hit area is slightly larger
    // than a true circle: an offset of 7.9 by 7.9 counts as 49 + 49 = 98 and still hits a radius
    // of 10, whose square is 100.
    const auto dy = static_cast<std::int32_t>(point.y - c.y);
    const auto r = static_cast<std::int32_t>(matrixSpotActiveRadius * matrixSpotActiveRadius);
    return dx * dx + dy * dy < r && matrixSpotEnabled;
}

// A selected depth answers at once, without a matrix search; only a control with no selection asks
// the model whether some slot targets its port-0 parameter. Hidden controls and those with the
// spot switched off never qualify, even while a selection is still set.
bool AM_View_ModClient::isModulatable() const
{
    if (!isVisible(true) || !matrixSpotEnabled) return false;
    if (activeDepthParameter) return true;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* p = const_cast<AM_View_ModClient*>(this)->getParamInfo(0);
    return vi && p && !vi->getModMatrixModel().findSlotsOfTarget(p->ParamID).empty();
}

// Without a selection or a view interface the depth reads 0, so a caller that must tell "no
// modulation" from "depth zero" has to test activeDepthParameter itself.
float AM_View_ModClient::currentDepth() const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi && activeDepthParameter ? vi->getParameterValue(activeDepthParameter->ParamID, false) : 0.0f;
}

// Both halves are compared because either can change alone: the same depth may be picked once with
// an assigner and once with none. Both pointers are kept as given and null clears the selection.
void AM_View_ModClient::selectModulation(const AM_ParamInfo* depth, AM_View_ModAssigner* assigner)
{
    if (depth == activeDepthParameter && assigner == sourceControl) return;
    activeDepthParameter = depth;
    sourceControl = assigner;
    invalidate();
}

bool AM_View_ModClient::beginModDepthChange(const vec2& point, std::uint32_t modifiers)
{
    if (!hitMatrixSpot(point) || !isModulatable() || !activeDepthParameter || !viewMan) return false;
    modDepthDragging = true;
    fineModDrag = (modifiers & AM_Modifier::Shift) != 0;
    lastDragPoint = point;
    // The undo record goes in before any depth is written, and nothing is committed here, so that
    // all the movement of one drag can end up in a single step.
    viewMan->addUndo(
        new AM_ViewControl_ParameterUndo(viewMan, "Change Mod Depth", activeDepthParameter, this));
    return true;
}

// The change is added to the depth as it stands now, not to the depth at the press, so callers
// must pass the movement since their last call and not the whole distance dragged. With a range of
// -100 to 100, a depth of 95 and an amount of 10 give 105, which is clamped to 100.
void AM_View_ModClient::setModDepthFromDrag(float amount)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!activeDepthParameter || !vi) return;
    const AM_ParamInfo& p = *activeDepthParameter;
    // A unit a pixel (or notch), a hundredth finely.
    const AM_ValueDrag drag{.startValue = currentDepth(), .fine = fineModDrag, .coarseDivisor = 1.0f};
    const float next =
        AM_ValueDrag::clampToRange(drag.startValue + drag.change(amount), p.minValue, p.maxValue);
    vi->view_setParameter(p.ParamID, &next);
    invalidate();
}

// False means the step was not for the depth, which leaves the caller free to change the control's
// own value. Shift is read anew at each step, so fine mode can be switched in the middle of a
// gesture.
bool AM_View_ModClient::dragModDepth(const vec2& point, std::int32_t dy, std::uint32_t modifiers)
{
    if (!hitMatrixSpot(point) || !isModulatable() || !activeDepthParameter || !viewMan) return false;
    fineModDrag = (modifiers & AM_Modifier::Shift) != 0;
    setModDepthFromDrag(static_cast<float>(dy));
    // No undo record is added per notch: beginWheelGesture adds the one for the whole gesture, and
    // this marks it as pending.
    viewMan->setWheelUndoPending(true);
    return true;
}

bool AM_View_ModClient::resetParameter(const vec2& point, std::uint32_t)
{
    if (!hitMatrixSpot(point) || !isModulatable()) return false;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // With no depth selected nothing is written, yet the method still returns true, so the double
    // click is not passed on as a reset of the control's own value.
    if (activeDepthParameter && vi)
    {
        viewMan->addUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Reset Parameter", activeDepthParameter, this));
        const float def = activeDepthParameter->defaultValue;
        vi->view_setParameter(activeDepthParameter->ParamID, &def);
        viewMan->commitUndo();
        invalidate();
    }
    return true;
}

bool AM_View_ModClient::addModulation(std::int32_t source, std::int32_t target)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return false;
    // The chosen pointer below points into this local list, so the list must stay unchanged until
    // the last write.
    const std::vector<AM_ModMatrixModule> modules = AM_ModMatrixModel::findModules(*vi);
    const AM_ModMatrixModule* chosen = nullptr;
    for (const AM_ModMatrixModule& m : modules)
    {
        bool used = false;
        bool prepared = false;
        for (std::int32_t s = 0; s < m.numSlots; ++s)
        {
            used = used || m.isSlotUsed(s);
            prepared = prepared || m.dest(s) == target;
        }
        // A module with no source whose slot already aims at the target beats a free one, even
        // when the free one comes first in the list. That is why the loop stops here but runs on
        // after finding a free module.
        if (m.source() <= 0 && prepared)
        {
            chosen = &m;
            break;
        }
        // Only the first module without a used slot is remembered; it serves when no prepared one
        // turns up.
        if (!used && !chosen) chosen = &m;
    }
    // Leaving before the first undo record means a full matrix adds no empty step to the history.
    if (!chosen) return false;
    // The reset touches every parameter of the module: without the whole-matrix record
    // in front, undo would bring back Source and Dest1 only and lose the old settings.
    viewMan->addUndo(new ModMatrix_Complete_Undo(viewMan));
    // The reset also clears the Dest that made a module count as prepared, so source and target
    // are both written again below, always into the first slot.
    chosen->reset();
    const AM_ParamInfo* sourceParameter =
        chosen->getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source));
    const AM_ParamInfo* destParameter =
        chosen->getSlotParameter(static_cast<std::int32_t>(AM_ModMatrixSlotParam::Dest), 0);
    // Each parameter's record is added before its own write, and the single commit at the end
    // joins both with the whole-matrix record into one step.
    viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Add Modulation", sourceParameter, nullptr));
    chosen->set(sourceParameter, static_cast<float>(source));
    viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Add Modulation", destParameter, nullptr));
    chosen->set(destParameter, static_cast<float>(target));
    viewMan->commitUndo();
    return true;
}

void AM_View_ModClient::removeModulations(const std::vector<AM_ModMatrixAssignment>& slots, bool single)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi || slots.empty()) return;
    AM_ModMatrixModel& model = vi->getModMatrixModel();
    const std::vector<AM_ModMatrixModule> modules = model.getModules();
    std::vector<AM_ModMatrixSlotKey> keys;
    bool selectionRemoved = false;
    for (const AM_ModMatrixAssignment& a : slots)
    {
        // The model removes slots by the module's position in its list, so each assignment's
        // module is translated to that position by comparing the module pointers. An assignment
        // whose module is not in the list yields no key.
        for (std::size_t i = 0; i < modules.size(); ++i)
            if (modules[i].module == a.module.module) keys.push_back({static_cast<std::int32_t>(i), a.slot});
        // This has to be found out before the removal, while the slots still describe the old
        // matrix.
        if (activeDepthParameter && a.module.findSlotParameter("Depth", a.slot) == activeDepthParameter)
            selectionRemoved = true;
    }
    // The assigners of the removed sources, and the one whose selection this control shows:
    // it highlights itself again afterwards, so that its clients follow the new matrix.
    AM_View_ModAssigner* remembered = sourceControl;
    std::vector<AM_View_ModAssigner*> assigners;
    forEachOfType<AM_View_ModAssigner>(viewMan->getRootControl(),
                                       [&](AM_View_ModAssigner* assigner)
                                       {
                                           for (const AM_ModMatrixAssignment& a : slots)
                                               if (assigner->findModSourceIndex() == a.source)
                                               {
                                                   // The return after this ends the search for this
                                                   // assigner, so it is listed once even when several
                                                   // of the removed slots carry its source.
                                                   assigners.push_back(assigner);
                                                   return;
                                               }
                                       });
    viewMan->addUndo(new ModMatrix_Complete_Undo(viewMan));
    model.removeSlots(keys);
    // hasAssignmentChanged stores the new signature as it compares, so it must run after
    // removeSlots and once per assigner; a second call would report no change.
    for (AM_View_ModAssigner* assigner : assigners)
        if (assigner->hasAssignmentChanged())
        {
            assigner->setHighlight(false);
            assigner->invalidate();
        }
    // One removed slot: what shows its Dest (a matrix row) is brought into view, as the
    // assigner does after an assignment. The ancestors' notice is requestVisible here.
    if (single && sourceControl && sourceControl->showMatrix)
        AM_View_ModAssigner::revealControlsBoundTo(*viewMan, slots.front().module.getSlotParameter(
                                                               static_cast<std::int32_t>(AM_ModMatrixSlotParam::Dest),
                                                               slots.front().slot));
    // A depth of a cleared slot must not stay selected where no assigner owns the selection
    // (a depth line picked it); a remaining modulation is selected again by the highlight.
    if (selectionRemoved) selectModulation(nullptr, nullptr);
    invalidate();
    // The pointer was copied earlier because clearing the selection above also sets sourceControl
    // to null. Highlighting again comes after that clearing, or the newly made selection would be
    // lost.
    if (remembered) remembered->setHighlight(true);
    viewMan->commitUndo();
}

namespace
{
// "LFO 1 (MM2:1" without its closing bracket: the remove entry and the depth line
// end it differently.
std::string modulationLabelStem(AM_ModMatrixModel& model, const AM_ModMatrixAssignment& a)
{
    // Slots count from 0 but are shown from 1, so slot 0 of MM2 ends in "MM2:1". Without a module
    // description the name stays empty and the text reads "LFO 1 (:1".
    return model.getSourceName(static_cast<std::uint32_t>(a.source)) + " (" +
           (a.module.module ? a.module.module->shortName : "") + ":" + std::to_string(a.slot + 1);
}
} // namespace

// Both submenus are filled first and attached only if they hold something, so the user never meets
// an empty one. The entries run later, after this method has returned, so they capture their
// assignment, source and target by value; they also capture this control, which must outlive the
// menu. The assignments are those found when the menu was built.
bool AM_View_ModClient::buildModulationMenu(AM_Menu::Menu& menu)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* parameter = getParamInfo(0);
    if (!vi || !parameter || !AM_ParameterProcessor::isModulationTarget(parameter)) return false;
    AM_ModMatrixModel& model = vi->getModMatrixModel();
    const std::vector<AM_ModMatrixAssignment> slots = model.findSlotsOfTarget(parameter->ParamID);
    const std::int32_t target = parameter->ParamID;

    AM_Menu::Menu add(viewMan, "Add Modulation");
    if (!model.getModules().empty())
    {
        auto addSource = [&](std::int32_t index, const std::string& name)
        {
            // An index of -1 in the list stands for a separator; 0 and other negative indices are
            // left out, as 0 means no source.
            if (index == -1) add.addSeparator();
            if (index <= 0) return;
            AM_Menu::Action* action =
                add.addAction(name, true,
                              [this, index, target]
                              {
                                  AM_STD::logPrintf("Gotta assign ModSource %d here to %d", index, target);
                                  addModulation(index, target);
                                  // The notice carries the source with null data, the form in
                                  // which receiveMessage drops selections that belong to another
                                  // source.
                                  notifyBoss(kKindControl, kMsg_ModSourceHighlighted, index, nullptr);
                              });
            // The tick marks a source that already modulates this parameter. It doesn't block the
            // entry: choosing it runs addModulation like any other.
            for (const AM_ModMatrixAssignment& a : slots)
                if (a.source == index) action->setChecked(true);
        };
        // A "ModulationMenu" table, when there is one, decides the order, names and separators.
        // Otherwise the engine's list is used, where the position is the source index, hence the
        // start at 1.
        if (const AM_NamedValueList* table = viewMan->getStringFromName("ModulationMenu"))
            for (const AM_NamedValueEntry& e : table->entries)
                addSource(e.index, e.name);
        else
        {
            const std::vector<AM_Name32>& names = vi->getModulatorList();
            for (std::size_t i = 1; i < names.size(); ++i)
                addSource(static_cast<std::int32_t>(i), names[i].c_str());
        }
    }
    AM_Menu::Menu remove(viewMan, "Remove Modulation");
    for (const AM_ModMatrixAssignment& a : slots)
        remove.addAction(modulationLabelStem(model, a) + ")", true,
                         [this, a] { removeModulations({a}, true); });
    if (add.empty() && remove.empty()) return false;

    // The submenus are moved into the menu, so add and remove must not be used after this.
    if (!add.empty()) menu.addSubMenu(std::move(add));
    if (!remove.empty()) menu.addSubMenu(std::move(remove));
    if (slots.empty()) return true;
    menu.addSeparator();
    // This counts slots, so a source that reaches the parameter through two slots counts twice.
    const std::size_t n = slots.size();
    menu.addAction(localize("Remove All Modulation") + " (" + std::to_string(n) + " " +
                       localize(n < 2 ? "source" : "sources") + ")",
                   true, [this, slots] { removeModulations(slots, false); });
    menu.addSeparator();
    for (const AM_ModMatrixAssignment& a : slots)
    {
        const AM_ParamInfo* depth =
            a.module.getSlotParameter(static_cast<std::int32_t>(AM_ModMatrixSlotParam::Depth), a.slot);
        const float value = depth ? vi->getParameterValue(depth->ParamID, false) : 0.0f;
        char number[32];
        // Zero and positive depths get an explicit plus, as printf adds only the minus by itself:
        // 0.5 becomes "+0.50" and -0.25 stays "-0.25".
        std::snprintf(number, sizeof number, "%s%.2f", value >= 0.0f ? "+" : "", static_cast<double>(value));
        AM_Menu::Action* line =
            menu.addAction(modulationLabelStem(model, a) + ")  |  " + number, true,
                           [this, a, depth]
                           {
                               // The notice goes out first and the selection is made last, so
                               // whatever the notice changes in this control, the chosen depth
                               // ends up selected.
                               notifyBoss(kKindControl, kMsg_ModSourceHighlighted, a.source, nullptr);
                               AM_View_ModAssigner* assigner = nullptr;
                               forEachOfType<AM_View_ModAssigner>(
                                   viewMan->getRootControl(),
                                   [&](AM_View_ModAssigner* candidate)
                                   {
                                       // The first assigner found for the source is taken. If
                                       // there is none, the depth is selected with a null
                                       // assigner: it can be edited and drawn in fallback colours,
                                       // but receiveMessage won't clear it.
                                       if (!assigner && candidate->findModSourceIndex() == a.source)
                                           assigner = candidate;
                                   });
                               selectModulation(depth, assigner);
                           });
        if (depth && depth == activeDepthParameter) line->setChecked(true);
    }
    return true;
}

// Null is a possible answer, when there is no view manager or neither name is known, so callers
// must be ready for it.
AM_Colour* AM_View_ModClient::namedColour(const char* first, const char* fallback) const
{
    if (!viewMan) return nullptr;
    if (AM_Colour* c = viewMan->findColour(first)) return c;
    return fallback ? viewMan->findColour(fallback) : nullptr;
}

void AM_View_ModClient::drawModulationBeam(AM_Context& context)
{
    if (!isModulatable()) return;
    const vec2 centre = matrixSpotCentre();
    const float r = matrixSpotDrawRadius();
    AM_Colour* colour = namedColour("ModMatrixBeamOver", "yellow");
    if (sourceControl)
    {
        // The look has to be shared before the graphic and colours are asked for, since sharing is
        // what fills the assigner's empty slots from others of the same source.
        sourceControl->shareLookWithSameSource();
        if (AM_Graphic* g = sourceControl->getGraphic(AM_View_ModAssigner::kGraphicModPointActive))
        {
            if (activeDepthParameter)
            {
                const AM_ParamInfo& p = *activeDepthParameter;
                const float span = p.maxValue - p.minValue;
                // The depth becomes a 0 to 1 position for the graphic: 50 in a range of -100 to
                // 100 gives 150 / 200 = 0.75. A range of zero width would divide by zero, so it
                // counts as 0.
                const float f =
                    span == 0.0f ? 0.0f : std::clamp((currentDepth() - p.minValue) / span, 0.0f, 1.0f);
                g->paint(context, AM_Rect{centre.x - r, centre.y - r, 2.0f * r, 2.0f * r}, f, 0.0f, 1.0f,
                         nullptr, nullptr);
            }
            // An assigner with a graphic never gets the plain circle as well, even when no depth
            // is selected and the graphic was not painted.
            return;
        }
        colour = sourceControl->getColour(AM_View_ModAssigner::kColourMod);
        if (!colour) colour = namedColour("ModMatrixBeamOver", "orange");
    }
    // A full colour says that a depth is selected and can be edited; the faint one only says that
    // the parameter is modulated.
    if (activeDepthParameter)
        context.setColour(colour);
    else
        context.setColourAlpha(colour, 0.3f);
    context.fillCircle(centre, r);
    // A source's colour may be the very colour of the control's value bar (the skin's
    // accent): a rim of the opposite brightness around the spot keeps it in sight at every
    // value, and the spot itself keeps its colour.
    if (!colour) return;
    // These are the usual luma weights, green counting most. Pure yellow gives 0.299 + 0.587 =
    // 0.886 and gets a black rim, pure blue gives 0.114 and gets a white one.
    const float light = 0.299f * colour->getRed() + 0.587f * colour->getGreen() + 0.114f * colour->getBlue();
    const float edge = light > 0.5f ? 0.0f : 1.0f;
    const float width = std::max(1.0f, r * 0.35f);
    context.setColourRGBAf(edge, edge, edge, activeDepthParameter ? 0.9f : 0.6f);
    // The stroke is centred half its width outside the spot, so it begins at the spot's edge and
    // covers none of it: a radius of 8 gives a width of 2.8, drawn from 8 to 10.8.
    context.strokeCircle(centre, r + width * 0.5f, width);
}

// The first colour is the assigner's modulation colour, the second its beam highlight, which falls
// back to the modulation colour before a named one. The amount is painted before the base's
// overlay and so lies beneath it; the base is called with or without a selection.
void AM_View_ModClient::drawLockOverlay(AM_Context& context)
{
    if (isModulatable() && activeDepthParameter)
    {
        AM_Colour* a = namedColour("ModMatrixBeamOver", "green");
        AM_Colour* b = a;
        AM_Colour* c = a;
        if (sourceControl)
        {
            b = sourceControl->getColour(AM_View_ModAssigner::kColourMod);
            if (!b) b = namedColour("ModMatrixBeamOver", "orange");
            c = sourceControl->getColour(AM_View_ModAssigner::kColourBeamHighlight);
            if (!c) c = sourceControl->getColour(AM_View_ModAssigner::kColourMod);
            if (!c) c = namedColour("ModMatrixBeamOver", "white");
        }
        drawModulationAmount(context, currentDepth(), false, b, c);
    }
    AM_ViewControl::drawLockOverlay(context);
}

void AM_View_ModClient::drawModulationAmount(AM_Context&, float, bool, const AM_Colour*, const AM_Colour*) {}

AM_ViewControl* AM_View_ModClient::getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best)
{
    AM_ViewControl* hit = AM_ViewControl::getControlInPoint(point, relative, best);
    // In edit mode the spot claims nothing, so the ordinary hit test decides. Otherwise a hit on
    // the spot wins over whatever the base found.
    if (controlFlags & kEditMode) return hit;
    return isModulatable() && hitMatrixSpot(point) ? this : hit;
}

std::int32_t AM_View_ModClient::receiveMessage(AM_Object* sender, std::uint32_t message,
                                               std::int32_t argument, void* data)
{
    // With a selection from source 3, an argument of 3 keeps it, 5 or 0 clears it, -1 clears it
    // whatever the source, and values below -1 are ignored. The message goes on to the base in
    // every case.
    if (message == kMsg_ModSourceHighlighted && !data && sourceControl && activeDepthParameter &&
        (argument == -1 || (argument >= 0 && argument != sourceControl->findModSourceIndex())))
        selectModulation(nullptr, nullptr);
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void AM_View_ModClient::beginWheelGesture()
{
    AM_ViewControl::beginWheelGesture();
    // While a mouse gesture is active no second one is opened for the depth.
    if (mouseGestureActive || !takesMouseWheel || !viewMan || !activeDepthParameter || !isModulatable())
        return;
    if (AM_View_Interface* vi = viewMan->getViewInterface())
        vi->parameterEditGesture(activeDepthParameter->ParamID, true);
    viewMan->addUndo(
        new AM_ViewControl_ParameterUndo(viewMan, "Change Mod Depth", activeDepthParameter, this));
    // The id is kept because the selection may change before the wheel comes to rest;
    // endWheelGesture must close the gesture of the parameter that was opened here, not of the one
    // selected by then.
    wheelDepthParameter = activeDepthParameter->ParamID;
}

void AM_View_ModClient::endWheelGesture()
{
    // Zero is taken as a valid id, so only a negative value means that no depth gesture is open.
    // Setting it back to -1 afterwards keeps a second call from closing the gesture twice.
    if (wheelDepthParameter >= 0 && viewMan)
        if (AM_View_Interface* vi = viewMan->getViewInterface())
            vi->parameterEditGesture(wheelDepthParameter, false);
    wheelDepthParameter = -1;
    AM_ViewControl::endWheelGesture();
}

// The caller's array needs room for all the rows, and the return value is the number written. The
// records are built with the addresses of this control's fields.
std::int32_t AM_View_ModClient::declareMatrixSpotProperties(AM_View_Property* records)
{
    struct Row
    {
        std::int32_t kind;
        const char* name;
        void* field;
        float lo, hi, def, step;
    };
    // X, Y and Radius are percentages, the radius of the control's width, while Active is a plain
    // distance: at width 50 the default spot is drawn with radius 4 but still reacts within 10.
    // The defaults repeat the initial values in the class and must be kept in step with them.
    const Row rows[] = {
        {AM_View_Property::kFloat, "MatrixSpot X", &matrixSpotX, 0.0f, 100.0f, 90.0f, 1.0f},
        {AM_View_Property::kFloat, "MatrixSpot Y", &matrixSpotY, 0.0f, 100.0f, 10.0f, 1.0f},
        {AM_View_Property::kFloat, "MatrixSpot Radius", &matrixSpotRadius, 4.0f, 30.0f, 8.0f, 0.2f},
        {AM_View_Property::kFloat, "MatrixSpot Active", &matrixSpotActiveRadius, 5.0f, 50.0f, 10.0f, 1.0f},
        {AM_View_Property::kYesNo, "Enable MatrixSpot", &matrixSpotEnabled, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    std::int32_t n = 0;
    for (const Row& row : rows)
        records[n++] = makePropertyRecord(row.kind, row.name, row.field, row.lo, row.hi, row.def, row.step);
    return n;
}

bool AM_View_ModClient::runValueLearnCommand(AM_ViewControl& control, std::int32_t kind,
                                             std::int32_t entryNumber, const AM_MenuEntry& entry)
{
    // The entry id holds the command's index in its upper 16 bits and the command group in its
    // lower 16; working on the unsigned form keeps the shift free of sign bits.
    const auto word = static_cast<std::uint32_t>(entry.id);
    const auto index = static_cast<std::int32_t>(word >> 16);
    if (kind != 0 || entryNumber == 0 ||
        (word & 0xFFFFu) != static_cast<std::uint32_t>(AM_EditMenuCmd_ControlSpecific) ||
        (index != kCmdLearnValue && index != kCmdUnlearnValue))
        return false;
    const AM_ParamInfo* p = control.getParamInfo(0);
    AM_ViewMan* vm = control.getViewMan();
    // The entry was recognised, so it counts as handled even if there is no parameter to learn;
    // returning false would offer it to other handlers.
    if (!p || !vm) return true;
    if (index == kCmdLearnValue)
        vm->midiLearn(p->ParamID);
    else
        vm->midiUnlearn(p->ParamID);
    return true;
}
