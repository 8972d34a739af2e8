/*
 * Runs a knob that edits three values, each with an optional choice list, from one control. A
 * press or wheel step first picks a zone from the pointer position, and that zone is the port
 * number the drag, the menus and the sent values then work on; the zone's choice list sits on the
 * next port. Connecting a parameter caches its range, value and choice names, which the drag, menu
 * and drawing code read afterwards. Drags and wheel steps both go through the one endless drag
 * object, so a wheel step is played as a small drag. The remaining methods store the text and
 * touchSelect settings in the skin and offer them for editing.
 */
#include "AM_View/Controls/values/AM_View_MultiKnob.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_EndlessDrag.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The lengths of the two kind lists are repeated by hand in kMultiPorts (2 and 1), so a list that
// grows or shrinks needs its count changed there.
const std::int32_t kMultiValueKinds[] = {kParamKind_Float, kParamKind_XYAxis};
const std::int32_t kMultiChoiceKinds[] = {kParamKind_Int};
// Value ports are even and each one's choice port follows it. The code relies on this pairing:
// zone + 1 is the choice port, and port / 2 indexes choiceNames, so ports 1, 3 and 5 use lists 0,
// 1 and 2.
const AM_ViewPortDefinition kMultiPorts[] = {
    {0, "Value", 2, kMultiValueKinds}, {1, "Menu", 1, kMultiChoiceKinds},
    {2, "Aux1", 2, kMultiValueKinds},  {3, "Menu1", 1, kMultiChoiceKinds},
    {4, "Aux2", 2, kMultiValueKinds},  {5, "Menu2", 1, kMultiChoiceKinds}};
// The order matters: draw fetches these by index, 0 and 1 for the arcs and 2 for the text.
const AM_Name32 kMultiColours[] = {AM_Name32("positive"), AM_Name32("negative"), AM_Name32("label")};
const AM_Name32 kMultiGraphics[] = {AM_Name32("MultiKnobBackground"), AM_Name32("MultiKnobForeGround"),
                                    AM_Name32("MultiKnobForeGround1"), AM_Name32("MultiKnobForeGround2")};
// The press menu of the knob (owner value 0), not an edit menu.
constexpr std::int32_t kMultiPressMenu = 0;

// Packs an entry's index into the upper 16 bits and the shared command kind into the lower ones,
// so index 2 gives 0x20000 | kCmdKind. executeMenuCommand takes the two apart again through kindOf
// and itemOf.
std::int32_t multiCommand(std::int32_t index)
{
    return (index << 16) | AM_View_MultiKnob::kCmdKind;
}
bool isChoicePort(std::int32_t p)
{
    return p == 1 || p == 3 || p == 5;
}
// The context's arcs count from the top; the knob's angles from the positive x axis.
float arcDegrees(float fromXAxis)
{
    // −90 on the knob's scale becomes 0, the top; 0 becomes 90.
    return fromXAxis + 90.0f;
}
// A bipolar arc's fraction: the value over its maximum, or over the minimum's size below 0.
float arcFraction(float v, float minimum, float maximum)
{
    // The sign of the value is kept: 50 with a maximum of 100 gives 0.5, −25 with a minimum of
    // −100 gives −0.25. A zero limit gives 0 instead of a division by zero.
    if (v > 0.0f) return maximum != 0.0f ? v / maximum : 0.0f;
    return minimum != 0.0f ? v / std::fabs(minimum) : 0.0f;
}
} // namespace

AM_View_MultiKnob::AM_View_MultiKnob(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The fields are minimum, maximum, default and value. This gives an unconnected value port a
    // usable range: at 0 the main knob draws at (0 + 100) / 200 = 0.5.
    for (std::int32_t p : {kPortValue, kPortAux1, kPortAux2})
        port[static_cast<std::size_t>(p)] = {-100.0f, 100.0f, 0.0f, 0.0f};
    // The numbers 3 and 4 are the lengths of the colour and graphic lists and must follow them.
    declareResources(0, kPorts, kMultiPorts, 0, nullptr, 3, kMultiColours, 4, kMultiGraphics, false);
    setDefaultName(getObjectId());
}

// Refreshes the cached state of the port before the base class connects it. A null info leaves the
// cached range, value and names as they were.
bool AM_View_MultiKnob::connectParameterPort(std::int32_t p, const AM_ParamInfo* info)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (info && p >= 0 && p < kPorts)
    {
        PortState& s = port[static_cast<std::size_t>(p)];
        s = {info->minValue, info->maxValue, info->defaultValue,
             vi ? vi->getParameterValue(info->ParamID, false) : 0.0f};
        if (isChoicePort(p))
        {
            // The names are cached per whole step from minimum to maximum inclusive, so entry 0
            // belongs to the minimum. Clearing first keeps a reconnect from appending to the old
            // list; without a view interface the list stays empty.
            std::vector<std::string>& names = choiceNames[static_cast<std::size_t>(p / 2)];
            names.clear();
            for (auto v = static_cast<std::int32_t>(info->minValue);
                 vi && v <= static_cast<std::int32_t>(info->maxValue); ++v)
                names.emplace_back(vi->getValueString(info->ParamID, static_cast<float>(v), false).value);
        }
        if (p == kPortValue)
        {
            // The drag step grows with the range: 200 gives 4, 127 gives 1, 50 gives 0.4 and 10
            // gives 0.2. The test for less than 8 has to come before those for 16 and 75, which
            // would also match.
            const float r = s.maximum - s.minimum;
            drag.step = r > 190.0f   ? 4.0f
                        : r > 130.0f ? 2.0f
                        : r < 8.0f   ? 0.04f
                        : r < 16.0f  ? 0.2f
                        : r < 75.0f  ? 0.4f
                                     : 1.0f;
        }
    }
    return AM_ViewControl::connectParameterPort(p, info);
}

// Keeps the cached value, which drawing and dragging read, in step with the control's own. The
// data is read as one float; null or an unknown port skips the cache but still reaches the base
// class.
std::int32_t AM_View_MultiKnob::setParameterValue(std::int32_t p, const void* v)
{
    if (v && p >= 0 && p < kPorts) port[static_cast<std::size_t>(p)].value = *static_cast<const float*>(v);
    return AM_ViewControl::setParameterValue(p, v);
}

std::int32_t AM_View_MultiKnob::zoneAt(const vec2& p) const
{
    // Above the name row the outer quarters are the Aux zones and the middle half is the value. In
    // the name row the halves meet: with a width of 100, x = 40 is the main value higher up but
    // Aux1 down there. Only the exact middle of the name row still answers the main value.
    const float e = p.y > bounds.y + bounds.height - kNameRow ? 0.5f : 0.25f;
    if (p.x < bounds.x + e * bounds.width) return kPortAux1;
    if (p.x > bounds.x + (1.0f - e) * bounds.width) return kPortAux2;
    return kPortValue;
}

void AM_View_MultiKnob::sendZoneValue(std::int32_t p, float v)
{
    setAndSendParameterValue(p, &v);
}

// Shows the choices of the zone set by the press, or just the MIDI entries when the zone has no
// choice port connected. With neither parameter connected no menu opens.
void AM_View_MultiKnob::openChoiceMenu(const vec2& point)
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    const AM_ParamInfo* choice = getParamInfo(zone + 1);
    if (choice)
    {
        vm.beginPopupMenu(this, point, kMultiPressMenu);
        const std::vector<std::string>& names = choiceNames[static_cast<std::size_t>(zone / 2)];
        if (!names.empty())
        {
            const auto lo = static_cast<std::int32_t>(choice->minValue);
            const auto hi = static_cast<std::int32_t>(choice->maxValue);
            const auto current = static_cast<std::int32_t>(port[static_cast<std::size_t>(zone + 1)].value);
            // Ids count from 0, not from the parameter's minimum: for a range of 2 to 5, value 3
            // gets index 1, and executeMenuCommand adds the minimum back. The size test stops the
            // loop when fewer names are cached than the range holds.
            for (std::int32_t i = lo; i <= hi && static_cast<std::size_t>(i - lo) < names.size(); ++i)
                vm.addPopupItem(
                    0, multiCommand(i - lo), names[static_cast<std::size_t>(i - lo)].c_str(), nullptr,
                    AM_Menu::Action::kCheckable | (i == current ? AM_Menu::Action::kChecked : 0u), nullptr);
            vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
        }
        // The MIDI indexes share the number space of the choices and executeMenuCommand tests them
        // first, so a choice index must not reach them.
        vm.addPopupItem(0, multiCommand(kCmdMidiLearn), "MidiLearn", nullptr, 0, nullptr);
        vm.runMenu(0);
        return;
    }
    if (getParamInfo(zone))
    {
        vm.beginPopupMenu(this, point, kMultiPressMenu);
        vm.addPopupItem(0, multiCommand(kCmdMidiLearn), "MidiLearn", nullptr, 0, nullptr);
        vm.addPopupItem(0, multiCommand(kCmdMidiUnlearn), "MidiUnLearn", nullptr, 0, nullptr);
        vm.runMenu(0);
    }
}

// Fixes the zone for the whole gesture, so a drag that wanders over another zone keeps editing the
// first. The menu test comes before the Control test: Control in the name row opens the menu and
// does not reset the value.
bool AM_View_MultiKnob::playMouseDown(const vec2& p, std::uint32_t modifiers)
{
    lastPoint = p;
    zone = zoneAt(p);
    if ((modifiers & AM_Modifier::Secondary) || p.y > bounds.y + bounds.height - kNameRow)
    {
        openChoiceMenu(p);
        return false;
    }
    PortState& s = port[static_cast<std::size_t>(zone)];
    if (modifiers & AM_Modifier::Control)
    {
        sendZoneValue(zone, s.defaultValue);
        return false;
    }
    drag.begin(p, s.value, (modifiers & AM_Modifier::Shift) != 0);
    sendParameterValue(zone, &s.value);
    return true;
}

// Reads the range and value afresh from the cache on each step. The point is remembered so that a
// wheel step during the drag can replay it without pointer movement.
AM_DragResult AM_View_MultiKnob::playMouseDrag(const vec2& p)
{
    lastPoint = p;
    const PortState& s = port[static_cast<std::size_t>(zone)];
    drag.heldTo(p, s.value, s.minimum, s.maximum,
                [this](float v)
                {
                    sendZoneValue(zone, v);
                    AM_STD::logPrintf("Param %d - %f", zone, static_cast<double>(v));
                });
    // The pointer hides for the drag when "Hide Mouse On Drag" is on and comes back where
    // the drag began: the endless drag leaves the hidden pointer anywhere.
    return AM_DragResult::HideBackToStart;
}

void AM_View_MultiKnob::playMouseUp(const vec2& p)
{
    // The release point counts as one last drag step.
    playMouseDrag(p);
}

void AM_View_MultiKnob::playDoubleClick(const vec2&, std::uint32_t)
{
    // Resets the main value whichever zone was hit; Control-click resets the zone under the
    // pointer.
    sendZoneValue(kPortValue, port[kPortValue].defaultValue);
}

void AM_View_MultiKnob::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2& point, bool)
{
    if (!viewMan) return;
    // During a drag the wheel shifts the running drag by 0.2 per step and replays the last point,
    // so the change goes out through the same path and no second undo record is opened here.
    if (isMouseGestureActive())
    {
        drag.nudge(static_cast<float>(dy) * 0.2f);
        playMouseDrag(lastPoint);
        return;
    }
    // Outside a drag the wheel edits the zone under the pointer as a two-pixel drag per
    // step would, in one host gesture and one undo record.
    zone = zoneAt(point);
    const AM_ParamInfo* info = getParamInfo(zone);
    if (!info) return;
    // Consecutive events on one parameter share the open edit. Moving to another zone's parameter
    // closes the old edit first, then opens the host gesture and the undo record before the value
    // changes.
    if (wheelParameter != info->ParamID)
    {
        closeWheelEdit();
        if (AM_View_Interface* vi = viewMan->getViewInterface())
            vi->parameterEditGesture(info->ParamID, true);
        viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", info, this));
        wheelParameter = info->ParamID;
    }
    // Each event starts a new drag from the current value. Up is smaller y, so dy = 3 plays as a
    // drag 6 pixels upwards.
    drag.begin(point, port[static_cast<std::size_t>(zone)].value, false);
    playMouseDrag({point.x, point.y - 2.0f * static_cast<float>(dy)});
    // A wheel event outside the view manager's gesture is a gesture of its own.
    if (!wheelGestureOpen) closeWheelEdit();
}

// Ends the open wheel edit, committing its undo record before the host gesture closes. A negative
// wheelParameter means none is open, so calling this again does nothing.
void AM_View_MultiKnob::closeWheelEdit()
{
    if (wheelParameter < 0 || !viewMan) return;
    viewMan->commitUndo();
    if (AM_View_Interface* vi = viewMan->getViewInterface()) vi->parameterEditGesture(wheelParameter, false);
    wheelParameter = -1;
}

// Between this call and endWheelGesture, mouseWheel leaves its edit open, which merges a run of
// wheel events into one undo record.
void AM_View_MultiKnob::beginWheelGesture()
{
    wheelGestureOpen = true;
}

void AM_View_MultiKnob::endWheelGesture()
{
    closeWheelEdit();
    wheelGestureOpen = false;
}

// The menu kind decides how the id is read: the edit menu toggles touchSelect or falls through to
// the base class, while the press menu acts on the zone stored by the press. MIDI learn and
// unlearn apply to the zone's value parameter, not to its choice.
bool AM_View_MultiKnob::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                           const AM_MenuEntry& entry)
{
    const std::int32_t command = AM_PopupEntries::kindOf(entry.id);
    const std::int32_t index = AM_PopupEntries::itemOf(entry.id);
    if (kind == kEditMenuKind)
    {
        if (command == kCmdKind && index == kCmdTouchSelect)
        {
            touchSelect = !touchSelect;
            return true;
        }
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    }
    if (kind != kMultiPressMenu || command != kCmdKind || !viewMan) return false;
    const AM_ParamInfo* value = getParamInfo(zone);
    if (index == kCmdMidiLearn || index == kCmdMidiUnlearn)
    {
        if (!value) return false;
        if (index == kCmdMidiLearn)
            viewMan->midiLearn(value->ParamID);
        else
            viewMan->midiUnlearn(value->ParamID);
        return true;
    }
    if (!getParamInfo(zone + 1)) return false;
    // The index goes back to a parameter value: minimum 2 and index 1 send 3.
    sendZoneValue(zone + 1, port[static_cast<std::size_t>(zone + 1)].minimum + static_cast<float>(index));
    return true;
}

const std::string* AM_View_MultiKnob::choiceName(std::int32_t p) const
{
    const std::vector<std::string>& names = choiceNames[static_cast<std::size_t>(p / 2)];
    const PortState& s = port[static_cast<std::size_t>(p)];
    // The fraction is cut off, so a value of 3.7 with minimum 1 gives entry 2. An empty list or an
    // index beyond it answers null, and callers then show no name.
    const auto i = static_cast<std::int64_t>(s.value - s.minimum);
    if (i < 0 || i >= static_cast<std::int64_t>(names.size())) return nullptr;
    return &names[static_cast<std::size_t>(i)];
}

void AM_View_MultiKnob::addChildControl(AM_ViewControl* child, std::uint32_t layerMask, bool offset)
{
    // The base class has to add the child first, since the label is looked up as the first child
    // below. The choice names must already be cached by then, or the label is neither locked nor
    // filled.
    AM_ViewControl::addChildControl(child, layerMask, offset);
    if (choiceNames[kPortMenu / 2].empty()) return;
    // The label shows the chosen entry: a "labeltext" of the skin must not overwrite it.
    if (auto* label = dynamic_cast<AM_View_Label*>(firstChildControl())) label->setTextLocked(true);
    if (const std::string* name = choiceName(kPortMenu)) setLinkedLabelText(name->c_str());
}

void AM_View_MultiKnob::draw(AM_Context& context)
{
    const AM_Rect& b = bounds;
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, b, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    const PortState& v0 = port[kPortValue];
    // A range of zero would divide by zero, so the knob then draws at fraction 0.
    const float f = v0.maximum != v0.minimum ? (v0.value - v0.minimum) / (v0.maximum - v0.minimum) : 0.0f;
    // The foreground is inset by a quarter of the width on all four sides: bounds of 40 by 52
    // leave 20 by 32.
    if (AM_Graphic* g = getGraphic(1))
        g->paint(context, {b.x + b.width / 4, b.y + b.width / 4, b.width / 2, b.height - b.width / 2}, f,
                 0.0f, 1.0f, nullptr, nullptr);
    AM_Colour* positive = getColour(0);
    AM_Colour* negative = getColour(1);
    if (positive && negative)
    {
        const vec2 centre{b.x + b.width / 2, b.y + b.height / 2};
        // The ring lies outside the foreground's half width: a width of 40 gives radii of 15 and
        // 17.5.
        const float inner = b.width * 3.0f / 8.0f, outer = b.width * 7.0f / 16.0f;
        auto arc = [&](AM_Colour* colour, float from, float to)
        {
            context.setColour(colour);
            context.drawArc(centre, inner, outer, arcDegrees(from), arcDegrees(to), true);
        };
        // Aux1 owns the quarter around the top, Aux2 the one around the bottom. Positive values
        // grow from one end, negative ones from the other: Aux1 at 50 of 100 runs from −136 to
        // −90, at −25 of −100 from −67.5 to −44. The extra degree at the fixed end keeps a tiny
        // value visible, and zero draws nothing.
        const PortState& aux1 = port[kPortAux1];
        const float a = arcFraction(aux1.value, aux1.minimum, aux1.maximum);
        if (aux1.value > 0.0f) arc(positive, -136.0f, -135.0f + 90.0f * a);
        if (aux1.value < 0.0f) arc(negative, -45.0f + 90.0f * a, -44.0f);
        const PortState& aux2 = port[kPortAux2];
        const float c = arcFraction(aux2.value, aux2.minimum, aux2.maximum);
        if (aux2.value > 0.0f) arc(positive, 44.0f, 45.0f + 90.0f * c);
        if (aux2.value < 0.0f) arc(negative, 135.0f + 90.0f * c, 136.0f);
    }
    // The text colour is set after the arcs because they change the context's colour. Without a
    // label colour the text is opaque black.
    context.setFontSize(textSize);
    if (AM_Colour* label = getColour(2))
        context.setColour(label);
    else
        context.setColourRGBA32(0x000000ffu);
    // The two names fill the left and right halves of the bottom strip, matching the halves zoneAt
    // uses in the name row. The main value's choice is shown by the linked label instead.
    if (const std::string* name = choiceName(kPortMenu1))
        context.drawText(name->c_str(), {b.x, b.y + b.height - 15.0f, b.width / 2, 12.0f}, textAlignment,
                         textVAlignment);
    if (const std::string* name = choiceName(kPortMenu2))
        context.drawText(name->c_str(), {b.x + b.width / 2, b.y + b.height - 15.0f, b.width / 2, 12.0f},
                         textAlignment, textVAlignment);
}

void AM_View_MultiKnob::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    if (!file) return;
    // Only the off state is written, as setProperty reacts to nothing but "NO" for this name.
    if (!touchSelect)
        std::fprintf(file, "\nPROPERTY control='%s' name='touchSelect' id='0' value='NO'", getName());
    std::fprintf(file, "\nPROPERTY control='%s' name='TextAlignment' id='0' value='%d'", getName(),
                 textAlignment);
    std::fprintf(file, "\nPROPERTY control='%s' name='TextVAlignment' id='0' value='%d'", getName(),
                 textVAlignment);
    // Sizes and offsets are kept to two decimals, so 10.125 does not survive saving and loading
    // exactly.
    std::fprintf(file, "\nPROPERTY control='%s' name='TextSize' id='0' value='%.2f'", getName(),
                 static_cast<double>(textSize));
    std::fprintf(file, "\nPROPERTY control='%s' name='TextVOffset' id='0' value='%.2f'", getName(),
                 static_cast<double>(textVOffset));
}

void AM_View_MultiKnob::setProperty(const char* name, std::int32_t id, const char* text)
{
    // The base class sees every property, including those handled here. Numbers that cannot be
    // parsed become 0.
    AM_ViewControl::setProperty(name, id, text);
    if (!name || !text) return;
    if (std::strcmp(name, "touchSelect") == 0 && std::strcmp(text, "NO") == 0) touchSelect = false;
    if (std::strcmp(name, "TextAlignment") == 0)
        textAlignment = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
    if (std::strcmp(name, "TextVAlignment") == 0)
        textVAlignment = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
    if (std::strcmp(name, "TextSize") == 0) textSize = std::strtof(text, nullptr);
    if (std::strcmp(name, "TextVOffset") == 0) textVOffset = std::strtof(text, nullptr);
}

bool AM_View_MultiKnob::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    // Only the top-level call begins and runs the menu. A nested call just appends its entries to
    // the menu already begun, which is why the base class is called with false.
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    vm.addPopupItem(0, multiCommand(kCmdTouchSelect), "touchSelect", nullptr,
                    AM_Menu::Action::kCheckable | (touchSelect ? AM_Menu::Action::kChecked : 0u), nullptr);
    if (topLevel) return vm.runMenu(0);
    return true;
}
