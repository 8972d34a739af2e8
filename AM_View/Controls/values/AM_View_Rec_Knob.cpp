/*
 * Turns mouse drags either into the knob's own value or into values written along a row of step
 * parameters. An Alt press arms recordState at 1, the next timer tick on a visible knob raises it
 * to 2, and only then does writeRecordedValue send anything; mouse up returns it to 0. Drag events
 * supply recValue, the timer supplies recStep, and both paths end in writeRecordedValue. Beside
 * this, connecting the Menu port fills valueNames, which the port's value then indexes for the
 * label text. The parameter offset is picked in the edit menu and stored as a property.
 */
#include "AM_View/Controls/values/AM_View_Rec_Knob.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kRecValueKinds[] = {kParamKind_Float, kParamKind_XYAxis};
const std::int32_t kRecMenuKinds[] = {kParamKind_Int};
const std::int32_t kRecStepKinds[] = {kParamKind_Meter};
// The first number of each row matches the kPort constants of the class, and the third is the
// length of the kind list beside it, so both must change together with the lists.
const AM_ViewPortDefinition kRecPorts[] = {{0, "Value", 2, kRecValueKinds},
                                           {1, "Menu", 1, kRecMenuKinds},
                                           {2, "RecParam", 2, kRecValueKinds},
                                           {3, "RecStep", 1, kRecStepKinds}};
// The order matters to draw, which paints entry 0 at a constant position and entry 1 at the
// current value.
const AM_Name32 kRecGraphics[] = {AM_Name32("Rec_KnobBackground"), AM_Name32("Rec_KnobForeGround")};
// The knob's own entries of the press menu never reach the Menu port.
constexpr std::int32_t kRecMidiLearnIndex = 200;
constexpr std::int32_t kRecEditKind = 5;

// Packs the index above bit 16 and the kind below it: index 1 gives 65536 + 5 = 65541, which
// executeMenuCommand takes apart again.
std::int32_t recCommand(std::int32_t index)
{
    return (index << 16) | kRecEditKind;
}
} // namespace

// A name has room for 11 characters and its terminator. The menu entries keep pointers to these
// rows, so the table has to stay static.
const AM_View_Rec_Knob::OffsetRow AM_View_Rec_Knob::kOffsetRows[kMaxOffset] = {
    {1, "Param +1"},   {2, "Param +2"},   {3, "Param +3"},   {4, "Param +4"},
    {5, "Param +5"},   {6, "Param +6"},   {7, "Param +7"},   {8, "Param +8"},
    {9, "Param +9"},   {10, "Param +10"}, {11, "Param +11"}, {12, "Param +12"},
    {13, "Param +13"}, {14, "Param +14"}, {15, "Param +15"}, {16, "Param +16"}};

AM_View_Rec_Knob::AM_View_Rec_Knob(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 4, kRecPorts, 0, nullptr, 0, nullptr, 2, kRecGraphics, true);
    setDefaultName(getObjectId());
}

bool AM_View_Rec_Knob::connectParameterPort(std::int32_t port, const AM_ParamInfo* p)
{
    if (p && port == kPortValue)
    {
        minValue = p->minValue;
        maxValue = p->maxValue;
        defaultValue = p->defaultValue;
        const float r = maxValue - minValue;
        const bool fine = (p->flags & 1u) != 0;
        // The first matching test wins: a range of 200 gets step 3, and an unflagged range of 127
        // gets 1. Bit 0 of the flags opens the fractional steps, so a flagged range of 10 fails
        // the test for 8 and gets 0.2.
        drag.step = r > 320.0f          ? 4.0f
                    : r > 190.0f        ? 3.0f
                    : r > 130.0f        ? 2.0f
                    : fine && r < 8.0f  ? 0.04f
                    : fine && r < 16.0f ? 0.2f
                    : fine && r < 75.0f ? 0.4f
                                        : 1.0f;
    }
    if (p && port == kPortMenu)
    {
        // Cleared first so that connecting again replaces the names instead of appending. Both
        // ends of the range count: 0 to 3 gives four names.
        valueNames.clear();
        if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
            for (auto v = static_cast<std::int32_t>(p->minValue); v <= static_cast<std::int32_t>(p->maxValue);
                 ++v)
                valueNames.emplace_back(vi->getValueString(p->ParamID, static_cast<float>(v), false).value);
    }
    return AM_ViewControl::connectParameterPort(port, p);
}

const char* AM_View_Rec_Knob::entryText() const
{
    // The clamp comes before the cast because converting a negative float to an unsigned type is
    // undefined; -1 reads entry 0.
    const auto i = static_cast<std::size_t>(std::max(0.0f, menuValue));
    return hasName && i < valueNames.size() ? valueNames[i].c_str() : "...";
}

std::int32_t AM_View_Rec_Knob::setParameterValue(std::int32_t port, const void* v)
{
    if (port == kPortValue)
    {
        if (v) value = *static_cast<const float*>(v);
        return AM_ViewControl::setParameterValue(port, v);
    }
    // The two recording ports stop here with 0 and never reach the base class.
    if (port != kPortMenu) return 0;
    if (v) menuValue = *static_cast<const float*>(v);
    const std::int32_t result = AM_ViewControl::setParameterValue(port, v);
    const auto i = static_cast<std::size_t>(std::max(0.0f, menuValue));
    // Must be settled before entryText runs below, since that reads hasName to choose between the
    // name and "...".
    hasName = i < valueNames.size() && valueNames[i] != "none";
    if (firstChildControl()) setLinkedLabelText(entryText());
    return result;
}

void AM_View_Rec_Knob::addChildControl(AM_ViewControl* child, std::uint32_t layerMask, bool offset)
{
    AM_ViewControl::addChildControl(child, layerMask, offset);
    // Without names the label stays unlocked and keeps its own text.
    if (valueNames.empty()) return;
    // The label shows the chosen entry: a "labeltext" of the skin must not overwrite it.
    if (auto* label = dynamic_cast<AM_View_Label*>(firstChildControl())) label->setTextLocked(true);
    setLinkedLabelText(entryText());
}

void AM_View_Rec_Knob::writeRecordedValue()
{
    const AM_ParamInfo* row = getParamInfo(kPortRecParam);
    if (recordState != 2 || !row) return;
    if (recStep == lastRecStep && recValue == lastRecValue) return;
    // Remembered before the target is checked, so a refused step is logged once and not again on
    // every tick that repeats it.
    lastRecStep = recStep;
    lastRecValue = recValue;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // With a step-0 identifier of 100, step 3 and offset 2 this addresses 106. At the default
    // offset 0 every step lands on the step-0 parameter itself.
    const std::int32_t id = row->ParamID + recStep * recParamOffset;
    const AM_ParamInfo* target = vi ? vi->getParamInfo(id, false) : nullptr;
    if (!target || (target->kindLow() != kParamKind_Float && target->kindLow() != kParamKind_XYAxis))
    {
        AM_STD::logPrintf("Rec_Knob: step %d skipped, parameter %d takes no recorded value", recStep, id);
        return;
    }
    vi->view_setParameter(id, &recValue);
    invalidate();
}

void AM_View_Rec_Knob::timerTick()
{
    if (!isVisible(false) || recordState <= 0) return;
    recordState = 2;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (const AM_ParamInfo* counter = getParamInfo(kPortRecStep); counter && vi)
    {
        // One step ahead of the counter, wrapping at the end: on a counter of 0 to 15, a reading
        // of 15 becomes 16 and then 0. With no counter connected, recStep keeps its last value.
        float s = vi->getParameterValue(counter->ParamID, false) + 1.0f;
        if (s > counter->maxValue) s = counter->minValue;
        recStep = static_cast<std::int32_t>(s);
    }
    writeRecordedValue();
}

bool AM_View_Rec_Knob::playMouseDown(const vec2& p, std::uint32_t modifiers)
{
    if ((modifiers & AM_Modifier::Secondary) && !getParamInfo(kPortMenu)) return false;
    // Tested before Control, so a press with both keys records.
    if (modifiers & AM_Modifier::Alt)
    {
        recordState = 1;
        // Recording starts from 0 and not from the knob's value, which stays untouched throughout.
        drag.begin(p, 0.0f, false);
        recValue = 0.0f;
        lastRecValue = 1000.0f;
        // No step counted from 0 upwards equals -1, so the first write passes the repeat check
        // even if the pointer has not moved.
        lastRecStep = -1;
        invalidate();
        return true;
    }
    if (modifiers & AM_Modifier::Control)
    {
        setAndSendParameterValue(kPortValue, &defaultValue);
        return false;
    }
    drag.begin(p, value, (modifiers & AM_Modifier::Shift) != 0);
    // The drag's result (2) asks the view manager to hide the pointer for the drag when
    // "Hide Mouse On Drag" is on and to show it again where the drag began.
    sendParameterValue(kPortValue, &value);
    return true;
}

AM_DragResult AM_View_Rec_Knob::playMouseDrag(const vec2& p)
{
    if (recordState != 0)
    {
        const AM_ParamInfo* row = getParamInfo(kPortRecParam);
        if (!row) return AM_DragResult::HideBackToStart;
        recValue = drag.valueAt(p, row->minValue, row->maxValue);
        writeRecordedValue();
        return AM_DragResult::HideBackToStart;
    }
    drag.heldTo(p, value, minValue, maxValue, [this](float v) { setAndSendParameterValue(kPortValue, &v); });
    return AM_DragResult::HideBackToStart;
}

void AM_View_Rec_Knob::playMouseUp(const vec2& p)
{
    // The last position is handled while recordState is still set. Resetting it first would send
    // the end of a recording drag to the knob's own value.
    playMouseDrag(p);
    recordState = 0;
}

void AM_View_Rec_Knob::playDoubleClick(const vec2&, std::uint32_t)
{
    setAndSendParameterValue(kPortValue, &defaultValue);
}

void AM_View_Rec_Knob::draw(AM_Context& context)
{
    // An empty range would divide by zero, so it draws as 0; otherwise 25 in a range of 0 to 100
    // gives 0.25. While recording, the fraction below replaces this one and the knob follows
    // recValue.
    float f = maxValue != minValue ? (value - minValue) / (maxValue - minValue) : 0.0f;
    if (const AM_ParamInfo* row = getParamInfo(kPortRecParam); row && recordState != 0)
        f = row->maxValue != row->minValue ? (recValue - row->minValue) / (row->maxValue - row->minValue)
                                           : 0.0f;
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Graphic* g = getGraphic(1)) g->paint(context, bounds, f, 0.0f, 1.0f, nullptr, nullptr);
}

bool AM_View_Rec_Knob::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // Passing false makes the base class only add its entries; the menu is run once, at the end,
    // by the top-level call.
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    const std::int32_t sub = vm.addSubMenu(0, "Rec Param Offset", nullptr, false);
    for (const OffsetRow& row : kOffsetRows)
        vm.addPopupItem(sub, recCommand(1), row.name, const_cast<OffsetRow*>(&row),
                        AM_Menu::Action::kCheckable |
                            (row.offset == recParamOffset ? AM_Menu::Action::kChecked : 0u),
                        nullptr);
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_Rec_Knob::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                          const AM_MenuEntry& entry)
{
    const std::int32_t command = AM_PopupEntries::kindOf(entry.id);
    const std::int32_t index = AM_PopupEntries::itemOf(entry.id);
    if (kind == kEditMenuKind)
    {
        // All offset entries share index 1, so the row carried in entry.value tells which one was
        // chosen.
        if (command == kCmdOffset && index == 1)
        {
            if (const auto* row = static_cast<const OffsetRow*>(entry.value)) recParamOffset = row->offset;
            return true;
        }
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    }
    // The press menu uses the same command number as the offset entries, and only the menu kind
    // separates them. Here the index itself becomes the Menu value, so index 200 is kept out.
    if (kind == 0 && command == kCmdOffset && index != kRecMidiLearnIndex)
    {
        const auto v = static_cast<float>(index);
        setAndSendParameterValue(kPortMenu, &v);
        return true;
    }
    return false;
}

void AM_View_Rec_Knob::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    if (file)
        std::fprintf(file, "\nPROPERTY control='%s' name='recParamOffset' id='0' value='%d'", getName(),
                     recParamOffset);
}

void AM_View_Rec_Knob::setProperty(const char* name, std::int32_t id, const char* text)
{
    // Text that does not start with a number reads as 0. The value is not limited to the 16 menu
    // rows; one outside them leaves every row unticked.
    if (name && text && std::strcmp(name, "recParamOffset") == 0)
        recParamOffset = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
    AM_ViewControl::setProperty(name, id, text);
}
