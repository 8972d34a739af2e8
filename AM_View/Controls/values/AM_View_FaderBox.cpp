/*
 * Shows a row of faders, each tied to its own value port, and lets the pointer set them by
 * position. Port 0 carries a step number that timerTick polls and turns into the index of the
 * highlighted fader. Fader i belongs to port i + 1, and the value, minimum, maximum and default
 * arrays are indexed by i. cellPitch defines the layout that cellRect uses for painting and
 * faderAt for hit testing. Presses, drags and releases all go through applyPoint, and the
 * direction can be switched from the edit menu or by a property.
 */
#include "AM_View/Controls/values/AM_View_FaderBox.h"

#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
const std::int32_t kFaderHiliteKinds[] = {kParamKind_Meter, kParamKind_Int};
const std::int32_t kFaderValueKinds[] = {kParamKind_Float, 2};

struct FaderBoxPorts
{
    AM_ViewPortDefinition ports[1 + AM_View_FaderBox::kFaders];
    FaderBoxPorts()
    {
        ports[0] = {0, "Hilite Step", 2, kFaderHiliteKinds};
        for (std::int32_t i = 1; i <= AM_View_FaderBox::kFaders; ++i)
        {
            // The row is assigned before its name is printed, since the assignment empties the
            // name.
            ports[i] = {static_cast<std::uint32_t>(i), {}, 2, kFaderValueKinds};
            std::snprintf(ports[i].name, sizeof ports[i].name, "Value %d", static_cast<int>(i));
        }
    }
};
const FaderBoxPorts& faderBoxPorts()
{
    // Built once, on the first call, and kept until the program ends, so the pointer given to
    // declareResources stays valid for every fader box.
    static const FaderBoxPorts table;
    return table;
}
const AM_Name32 kFaderBoxColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value"),
                                      AM_Name32("Hilite")};
const AM_Name32 kFaderBoxGraphics[] = {AM_Name32("SliderBackground"), AM_Name32("SliderValue"),
                                       AM_Name32("SliderHandle")};
} // namespace

AM_View_FaderBox::AM_View_FaderBox(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // Gives each fader an upper limit of 1 until connectParameterPort stores the limit of a real
    // parameter.
    std::fill(std::begin(maxValue), std::end(maxValue), 1.0f);
    declareResources(0, 1 + kFaders, faderBoxPorts().ports, 0, nullptr, 4, kFaderBoxColours, 3,
                     kFaderBoxGraphics, true);
}

bool AM_View_FaderBox::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    // A null parameter leaves the stored range as it was, so a disconnected fader keeps its last
    // scale.
    if (port >= 1 && port <= kFaders && parameter)
    {
        minValue[port - 1] = parameter->minValue;
        maxValue[port - 1] = parameter->maxValue;
        defaultValue[port - 1] = parameter->defaultValue;
    }
    return AM_ViewControl::connectParameterPort(port, parameter);
}

std::int32_t AM_View_FaderBox::setParameterValue(std::int32_t port, const void* v)
{
    // Port 0 stores nothing here; for it the call only repaints and informs the base class.
    if (port >= 1 && port <= kFaders && v) value[port - 1] = *static_cast<const float*>(v);
    invalidate();
    return AM_ViewControl::setParameterValue(port, v);
}

void AM_View_FaderBox::timerTick()
{
    const AM_ParameterPort* port = getPort(kPortHilite);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // The check on faderCount also protects the remainder below from a division by zero.
    if (!port || port->parameter < 0 || !vi || faderCount <= 0) return;
    // The fraction is dropped and the step wraps around the fader count: with 16 faders, 17.9
    // becomes 17 and marks index 1.
    float v = vi->getParameterValue(port->parameter, false);
    // The remainder keeps the sign: a negative step marks no fader.
    const std::int32_t k = static_cast<std::int32_t>(std::trunc(v)) % faderCount;
    // Polling runs at every tick, but a repaint is due only when the marked fader changes.
    if (k == hiliteIndex) return;
    hiliteIndex = k;
    setParameterValue(kPortHilite, &v);
}

float AM_View_FaderBox::cellPitch() const
{
    // The cells share the side across the faders' travel, less one pixel of frame at each end.
    return ((vertical ? bounds.width : bounds.height) - 2.0f) / static_cast<float>(kFaders);
}

AM_Rect AM_View_FaderBox::cellRect(std::int32_t i) const
{
    // Each cell is one pixel narrower than the pitch and starts half a pixel in, which leaves a
    // one-pixel gap between neighbours. With a pitch of 10 and bounds.x at 0, the cells cover 1.5
    // to 10.5, 11.5 to 20.5 and so on.
    const float c = cellPitch();
    if (vertical)
        return AM_Rect{bounds.x + 1.0f + 0.5f + static_cast<float>(i) * c, bounds.y + 1.0f, c - 1.0f,
                       bounds.height - 2.0f};
    return AM_Rect{bounds.x + 1.0f, bounds.y + 1.0f + 0.5f + static_cast<float>(i) * c, bounds.width - 2.0f,
                   c - 1.0f};
}

std::int32_t AM_View_FaderBox::faderAt(const vec2& p) const
{
    // Must use the same pitch and offsets as cellRect, or clicks would miss the painted faders.
    // Only the coordinate across the faders counts, so a point beyond a fader's end still finds
    // it. A point in a gap gives -1; in the example of cellRect, 11.0 does.
    const float c = cellPitch();
    const float along = vertical ? p.x : p.y;
    const float origin = (vertical ? bounds.x : bounds.y) + 1.0f + 0.5f;
    for (std::int32_t i = 0; i < kFaders; ++i)
    {
        const float start = origin + static_cast<float>(i) * c;
        if (along >= start && along < start + c - 1.0f) return i;
    }
    return -1;
}

void AM_View_FaderBox::applyPoint(const vec2& p)
{
    // The fader is looked up again for each point, so one drag can sweep across several faders and
    // set each it passes over.
    const std::int32_t i = faderAt(p);
    if (i < 0) return;
    // The faders run within a one-pixel frame, upwards when vertical.
    const AM_ValueDrag::Track track = vertical
                                          ? AM_ValueDrag::Track{bounds.y + 1.0f, bounds.height - 2.0f, true}
                                          : AM_ValueDrag::Track{bounds.x + 1.0f, bounds.width - 2.0f};
    // The new value leaves through port i + 1, because port 0 is the highlight.
    track.follow(vertical ? p.y : p.x, minValue[i], maxValue[i], value[i],
                 [this, i](float v) { setAndSendParameterValue(i + 1, &v); });
}

bool AM_View_FaderBox::playMouseDown(const vec2& p, std::uint32_t modifiers)
{
    if (modifiers & AM_Modifier::Secondary) return false;
    applyPoint(p);
    return true;
}

AM_DragResult AM_View_FaderBox::playMouseDrag(const vec2& p)
{
    applyPoint(p);
    return AM_DragResult::KeepPointer;
}

void AM_View_FaderBox::playMouseUp(const vec2& p)
{
    applyPoint(p);
}

void AM_View_FaderBox::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* c = getColour(0))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Colour* c = getColour(1))
    {
        context.setColour(c);
        context.strokeRect(
            AM_Rect{bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f}, 1.0f);
    }
    AM_Colour* barColour = getColour(2);
    AM_Colour* hilite = getColour(3);
    AM_Graphic* valueGraphic = getGraphic(1);
    AM_Graphic* handle = getGraphic(2);
    for (std::int32_t i = 0; i < kFaders; ++i)
    {
        const AM_Rect cell = cellRect(i);
        const float r = maxValue[i] - minValue[i];
        // An empty range would divide by zero, so it counts as fraction 0. A range of -1 to 1 with
        // value 0 gives 0.5.
        const float f = r == 0.0f ? 0.0f : (value[i] - minValue[i]) / r;
        if (valueGraphic) valueGraphic->paint(context, cell, f, 0.0f, 1.0f, nullptr, nullptr);
        // Without a highlight colour the marked fader keeps the normal bar colour.
        AM_Colour* colour = i == hiliteIndex && hilite ? hilite : barColour;
        if (colour && r != 0.0f)
        {
            const AM_Rect inner{cell.x + 1.0f, cell.y + 1.0f, cell.width - 2.0f, cell.height - 2.0f};
            AM_Rect bar = AM_View_Slider::valueBarRect(inner, vertical, value[i], minValue[i], r);
            // The step being played stays visible even at its zero point.
            if (vertical && i == hiliteIndex && bar.height < 1.0f)
            {
                // Grows the bar around its own centre: a height of 0.2 at y 50 becomes a height of
                // 1 at y 49.6.
                bar.y += bar.height * 0.5f - 0.5f;
                bar.height = 1.0f;
            }
            context.setColour(colour);
            context.fillRect(bar);
        }
        // Both sizes serve as divisors below, so a graphic with an empty side is skipped.
        if (handle && handle->getWidth() > 0.0f && handle->getHeight() > 0.0f)
        {
            AM_Rect h = cell;
            if (!vertical)
            {
                // Scales the handle to the cell's height and keeps its proportions: a 20 by 40
                // graphic in a cell 10 high becomes 5 wide. It then travels the cell's width less
                // its own, so it never sticks out at either end.
                h.width = handle->getWidth() * cell.height / handle->getHeight();
                h.x += (cell.width - h.width) * f;
            }
            else
            {
                h.height = handle->getHeight() * cell.width / handle->getWidth();
                // y grows downwards, so the fraction is reversed to put the maximum at the top.
                h.y += (cell.height - h.height) * (1.0f - f);
            }
            handle->paint(context, h, f, 0.0f, 1.0f, nullptr, nullptr);
        }
    }
}

bool AM_View_FaderBox::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // Passes false because the menu is begun and run by this method, not by the base class.
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    // The upper 16 bits name the entry and the lower 16 the command; executeMenuCommand takes the
    // word apart the same way.
    vm.addPopupItem(0, (kEntryVertical << 16) | AM_EditMenuCmd_ControlSpecific, "vertical", nullptr,
                    AM_Menu::Action::kCheckable | (vertical ? AM_Menu::Action::kChecked : 0u), nullptr);
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_FaderBox::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                          const AM_MenuEntry& entry)
{
    // Unsigned, so that the shift below brings in no sign bits.
    const auto word = static_cast<std::uint32_t>(entry.id);
    if (kind != kEditMenuKind || entryNumber == 0 ||
        (word & 0xFFFFu) != static_cast<std::uint32_t>(AM_EditMenuCmd_ControlSpecific))
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    if (static_cast<std::int32_t>(word >> 16) == kEntryVertical)
    {
        vertical = !vertical;
        invalidate();
    }
    // A control-specific word with another entry number is also reported as handled, with no
    // effect.
    return true;
}

void AM_View_FaderBox::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    // setProperty reads this name and these two words back, so both places must change together.
    if (file)
        std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", getName(),
                     vertical ? "vertical" : "horizontal");
}

void AM_View_FaderBox::setProperty(const char* name, std::int32_t id, const char* text)
{
    if (name && text && std::strcmp(name, "direction") == 0)
    {
        // Any text other than "vertical" selects horizontal.
        vertical = std::strcmp(text, "vertical") == 0;
        invalidate();
    }
    AM_ViewControl::setProperty(name, id, text);
}
