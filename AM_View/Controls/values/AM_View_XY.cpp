/*
 * Turns pointer positions on a square into two parameter values and draws a puck where those
 * values lie. The ranges taken over when a parameter is connected drive dragging, the double-click
 * reset and the drawing, so connecting comes before useful input. A press runs the drag code at
 * once, while a secondary press opens a menu with MIDI-learn entries and, for one product, the
 * wizards. A wizard walks a fixed table and writes targets and offsets into the meta slots of the
 * pad's two groups; the pad number read from the X parameter's short name selects those groups.
 */
#include "AM_View/Controls/values/AM_View_XY.h"

#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kXYRealKinds[] = {kParamKind_Float, 2};
const AM_ViewPortDefinition kXYPorts[] = {{0, "X Value", 2, kXYRealKinds}, {1, "Y Value", 2, kXYRealKinds}};
// Positions matter here: draw asks for colours 0 to 2 and graphics 0 and 1 by index, so reordering
// either table changes what gets painted.
const AM_Name32 kXYColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value")};
const AM_Name32 kXYGraphics[] = {AM_Name32("XYBackground"), AM_Name32("XYPuck")};

using Row = AM_View_XY::XYWizardTable;
struct XYWizard
{
    const char* shortName;
    const char* longName;
    // Eight data rows plus the closing row with module "-", at which runWizard stops; a shorter
    // table may place that row earlier.
    Row rows[9];
};
// Per module n: the X row, then the Y row.
constexpr XYWizard kXYWizards[AM_View_XY::kWizards] = {
    {"Filters",
     "Cutoff & Resonance",
     {{0, "VCF1", "Res", 50, -100}, {1, "VCF1", "Cut", 50, -50}, {0, "VCF2", "Res", 50, -100},
      {1, "VCF2", "Cut", 50, -50}, {0, "VCF3", "Res", 50, -100}, {1, "VCF3", "Cut", 50, -50},
      {0, "VCF4", "Res", 50, -100}, {1, "VCF4", "Cut", 50, -50}, {0, "-", "", 0, 0}}},
    {"FilterMod",
     "Filter Modulation",
     {{0, "VCF1", "FM1", 25, -50}, {1, "VCF1", "FM2", 25, -25}, {0, "VCF2", "FM1", 25, -50},
      {1, "VCF2", "FM2", 25, -25}, {0, "VCF3", "FM1", 25, -50}, {1, "VCF3", "FM2", 25, -25},
      {0, "VCF4", "FM1", 25, -50}, {1, "VCF4", "FM2", 25, -25}, {0, "-", "", 0, 0}}},
    {"EnvSpeed",
     "Envelope Decay & Release Times",
     {{0, "ENV1", "Dec", 50, -50}, {1, "ENV1", "Rel", 50, -25}, {0, "ENV2", "Dec", 50, -50},
      {1, "ENV2", "Rel", 50, -25}, {0, "ENV3", "Dec", 50, -50}, {1, "ENV3", "Rel", 50, -25},
      {0, "ENV4", "Dec", 50, -50}, {1, "ENV4", "Rel", 50, -25}, {0, "-", "", 0, 0}}},
    {"EnvDyn",
     "Envelope Velocity & Sustain",
     {{0, "ENV1", "Vel", 50, -50}, {1, "ENV1", "Sus", 50, -50}, {0, "ENV2", "Vel", 50, -50},
      {1, "ENV2", "Sus", 50, -50}, {0, "ENV3", "Vel", 50, -50}, {1, "ENV3", "Sus", 50, -50},
      {0, "ENV4", "Vel", 50, -50}, {1, "ENV4", "Sus", 50, -50}, {0, "-", "", 0, 0}}},
};

float xyClamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
// Zero ranges sit at the start of their axis instead of dividing by nothing.
float xyFraction(float v, float lo, float hi)
{
    // For example 25 in -100..100 gives 125 / 200 = 0.625. The result is not clamped here.
    return hi != lo ? (v - lo) / (hi - lo) : 0.0f;
}
} // namespace

AM_View_XY::AM_View_XY(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 2, kXYPorts, 0, nullptr, 3, kXYColours, 2, kXYGraphics, false);
    setDefaultName(getObjectId());
}

bool AM_View_XY::connectParameterPort(std::int32_t port, const AM_ParamInfo* p)
{
    // A null parameter leaves range, default and pad number as they were and is still passed on to
    // the base class.
    if (p && port == kPortX)
    {
        xMin = p->minValue;
        xMax = p->maxValue;
        xDefault = p->defaultValue;
        int n = 0;
        // "X_3" gives pad 3. A name that doesn't match, or a zero, keeps the earlier number, which
        // starts at -1 and makes runWizard refuse every row.
        if (std::sscanf(p->shortName, "X_%d", &n) == 1 && n != 0) padNumber = n;
    }
    else if (p && port == kPortY)
    {
        yMin = p->minValue;
        yMax = p->maxValue;
        yDefault = p->defaultValue;
    }
    return AM_ViewControl::connectParameterPort(port, p);
}

std::int32_t AM_View_XY::setParameterValue(std::int32_t port, const void* value)
{
    // Returns 0 for a null value or another port. Otherwise the value is read as one float and
    // kept for draw before the base class sees it.
    if (!value || (port != kPortX && port != kPortY)) return 0;
    (port == kPortX ? xValue : yValue) = *static_cast<const float*>(value);
    return AM_ViewControl::setParameterValue(port, value);
}

void AM_View_XY::playDoubleClick(const vec2&, std::uint32_t)
{
    setAndSendParameterValue(kPortX, &xDefault);
    setAndSendParameterValue(kPortY, &yDefault);
}

bool AM_View_XY::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    down = point;
    if (!(modifiers & AM_Modifier::Secondary))
    {
        // A plain press counts as a drag to the same point, so the values follow the pointer
        // before it has moved.
        playMouseDrag(point);
        return true;
    }
    AM_Menu::Menu menu(viewMan);
    buildContextMenu(menu);
    // Without a view manager buildContextMenu adds nothing, and the test here comes before the
    // call through the pointer.
    return viewMan && !menu.empty() && viewMan->showMenuAt(point, 0, menu);
}

AM_DragResult AM_View_XY::playMouseDrag(const vec2& point)
{
    // Both axes run within a three-pixel frame, y upwards.
    const AM_ValueDrag::Track across{bounds.x + 3, bounds.width - 7},
        up{bounds.y + 3, bounds.height - 7, true};
    // At the default side of 167 pixels each track is 160 long, running from 3 to 163. The two
    // axes send separately, each through its own callback.
    across.follow(point.x, xMin, xMax, xValue, [this](float v) { setAndSendParameterValue(kPortX, &v); });
    up.follow(point.y, yMin, yMax, yValue, [this](float v) { setAndSendParameterValue(kPortY, &v); });
    return AM_DragResult::HidePointer;
}

std::optional<vec2> AM_View_XY::getValuePoint()
{
    // Both spans are divisors below, so one axis without a range is enough to give no point.
    if (xMax - xMin == 0.0f || yMax - yMin == 0.0f) return std::nullopt;
    const float vx = getValue(kPortX), vy = getValue(kPortY);
    // Uses the same frame as the drag. In a 167-pixel pad with range -100..100, the value 50 on
    // both axes lies 3 + 0.75 x 160 = 123 from the left and 3 + 0.25 x 160 = 43 from the top.
    return vec2{bounds.x + 3 + xyClamp01((vx - xMin) / (xMax - xMin)) * (bounds.width - 7),
                bounds.y + 3 + (1.0f - xyClamp01((vy - yMin) / (yMax - yMin))) * (bounds.height - 7)};
}

void AM_View_XY::draw(AM_Context& context)
{
    const AM_Rect& b = bounds;
    if (AM_Colour* c = getColour(0))
    {
        context.setColour(c);
        context.fillRect(b);
    }
    if (AM_Colour* c = getColour(1))
    {
        context.setColour(c);
        context.strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1}, 0.8f);
    }
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, b, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    const float nx = xyFraction(xValue, xMin, xMax), ny = xyFraction(yValue, yMin, yMax);
    if (AM_Graphic* puck = getGraphic(1))
    {
        const float pw = puck->getWidth(), ph = puck->getHeight();
        // The travel is the pad's size less the puck's, so the puck's edges meet the pad's edges
        // at fractions 0 and 1. The y fraction is inverted because screen y grows downwards.
        puck->paint(context, {b.x + (b.width - pw) * nx, b.y + (b.height - ph) * (1 - ny), pw, ph}, 1.0f, 0.0f,
                    1.0f, nullptr, nullptr);
    }
    else if (AM_Colour* c = getColour(2))
    {
        context.setColour(c);
        context.strokeRect({b.x + 0.5f + (b.width - 7) * nx, b.y + 0.5f + (b.height - 7) * (1 - ny), 6, 6}, 0.8f);
    }
}

bool AM_View_XY::isWizardProduct()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return false;
    AM_ProcessDescription description{};
    vi->getProcessDescription(description);
    // The name sits in a fixed-size array, so its last byte is forced to zero before strcmp reads
    // it. A description left blank compares unequal and offers no wizards.
    description.productName[sizeof description.productName - 1] = 0;
    return std::strcmp(description.productName, kWizardProduct) == 0;
}

void AM_View_XY::buildContextMenu(AM_Menu::Menu& menu)
{
    if (!viewMan) return;
    AM_ParamInfo* learnable[2];
    std::int32_t count = 0;
    // Only the first count elements are filled; with just the Y port connected, its parameter
    // lands in element 0.
    for (std::int32_t port : {kPortX, kPortY})
        if (const AM_ParamInfo* p = getParamInfo(port)) learnable[count++] = const_cast<AM_ParamInfo*>(p);
    addMidiLearnActions(menu, *viewMan, this, learnable, count);
    if (!isWizardProduct()) return;
    menu.addSeparator();
    // t is captured by value, so each entry runs its own table; capturing it by reference would
    // leave the entries with a dead loop variable.
    for (std::int32_t t = 0; t < kWizards; ++t)
        menu.addAction(kXYWizards[t].shortName, true, [this, t] { runWizard(t); });
}

void AM_View_XY::setEngineParameter(const AM_ParamInfo& p, float value)
{
    // Uses viewMan and the interface unchecked; runWizard, its caller, has tested both. The same
    // value goes out through both calls.
    AM_View_Interface* vi = viewMan->getViewInterface();
    vi->view_setParameter(p.ParamID, &value);
    vi->extern_setParameter(p.ParamID, &value, false, false);
}

void AM_View_XY::runWizard(std::int32_t t)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // The range test protects the index into kXYWizards, as runWizard is public and can be called
    // without the menu.
    if (!vi || !isWizardProduct() || t < 0 || t >= kWizards)
    {
        AM_STD::logPrintf("NO WIZARD SELECTED");
        return;
    }
    const XYWizard& wizard = kXYWizards[t];
    const AM_ModuleTableEntry* core = vi->getModuleByName("PCore");
    // Builds a slot name from group and slot, such as "ML32" for group 3, slot 2. Without the
    // "PCore" module each lookup gives null, which ends the run at the first row that needs a
    // slot.
    auto meta = [&](const char* format, std::int32_t g, std::int32_t s) -> const AM_ParamInfo*
    {
        char name[32];
        std::snprintf(name, sizeof name, format, g, s);
        return core ? vi->findParameterInModule(core->moduleIndex, name) : nullptr;
    };
    std::int32_t kx = 0, ky = 0;
    for (const Row& row : wizard.rows)
    {
        if (std::strcmp(row.module, "-") == 0) break;
        // The interface's used-module flag is the engine's word for an active module.
        if (!vi->isModuleUsedByName(row.module))
        {
            AM_STD::logPrintf("XY Wizard: Module inactive: %s", row.module);
            // Skipping a row here or below leaves kx and ky alone, so the slots in use stay
            // contiguous from 1.
            continue;
        }
        const AM_ParamInfo* target = vi->findParameter(row.module, row.parameter);
        if (!target)
        {
            AM_STD::logPrintf("XY Wizard can't find parameter %s:%s", row.module, row.parameter);
            continue;
        }
        // Pad 2 uses group 3 for X and group 4 for Y; pads 1 to 4 cover groups 1 to 8. The initial
        // pad number -1 gives -3 or -2 and is turned away.
        const std::int32_t g = 2 * padNumber - 1 + row.axis;
        if (g < 1 || g > 8)
        {
            AM_STD::logPrintf("XY Wizard: Meta out of range...");
            return;
        }
        const std::int32_t s = row.axis == 0 ? ++kx : ++ky;
        const AM_ParamInfo* ml = meta("ML%d%d", g, s);
        const AM_ParamInfo* mr = meta("MR%d%d", g, s);
        const AM_ParamInfo* mt = meta("MT%d%d", g, s);
        if (!ml || !mr || !mt)
        {
            AM_STD::logPrintf("XY Wizard: Can't find meta parameters...");
            return;
        }
        AM_STD::logPrintf("XY Setup: %s - %s - %s -> %s", mt->longName, ml->longName, mr->longName,
                          target->longName);
        AM_STD::logPrintf("setting %s to %f -> %s", mt->shortName, static_cast<double>(target->ParamID),
                          target->longName);
        // The target's identifier itself is stored as the slot's float value; -1 marks a cleared
        // slot below.
        setEngineParameter(*mt, static_cast<float>(target->ParamID));
        const float lo = target->minValue, hi = target->maxValue;
        const float c = vi->getParameterValue(target->ParamID, false);
        // The slot holds an offset from the current value, clamped so that value plus offset stays
        // in range. With range 0..100, current value 30 and percentages 50 and -100, ML gets 80 -
        // 30 = 50 and MR gets 0 - 30 = -30.
        setEngineParameter(*ml, std::clamp(c + (hi - lo) * row.upPercent * 0.01f, lo, hi) - c);
        setEngineParameter(*mr, std::clamp(c + (hi - lo) * row.downPercent * 0.01f, lo, hi) - c);
    }
    // Labels and clearing need at least one filled slot on each axis.
    if (kx == 0 || ky == 0) return;
    if (const AM_ModuleTableEntry* labels = vi->getModuleByName("QMas"))
    {
        char name[32];
        std::snprintf(name, sizeof name, "XY%dL", padNumber);
        // Here the pointer passed on is text, not a float, and it goes to the view call alone. A
        // missing label parameter is skipped.
        if (const AM_ParamInfo* p = vi->findParameterInModule(labels->moduleIndex, name))
            vi->view_setParameter(p->ParamID, wizard.shortName);
        std::snprintf(name, sizeof name, "XY%dT", padNumber);
        if (const AM_ParamInfo* p = vi->findParameterInModule(labels->moduleIndex, name))
            vi->view_setParameter(p->ParamID, wizard.longName);
    }
    // Clears the rest of the X group: with four slots filled, 5 to 8 get -1. The pad number needs
    // no new check, because a row got past the group test to reach this point.
    for (std::int32_t s = kx + 1; s <= 8; ++s)
    {
        const AM_ParamInfo* mt = meta("MT%d%d", 2 * padNumber - 1, s);
        if (!mt)
        {
            AM_STD::logPrintf("XY Wizard: Can't find X meta parameters for clearing...");
            return;
        }
        setEngineParameter(*mt, -1.0f);
    }
    // The same for the Y group, which has the even number 2 x padNumber and its own count.
    for (std::int32_t s = ky + 1; s <= 8; ++s)
    {
        const AM_ParamInfo* mt = meta("MT%d%d", 2 * padNumber, s);
        if (!mt)
        {
            AM_STD::logPrintf("XY Wizard: Can't find Y meta parameters for clearing...");
            return;
        }
        setEngineParameter(*mt, -1.0f);
    }
}
