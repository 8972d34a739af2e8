/*
 * Sets up the base of an effect control and supplies helpers for effect code. Construction copies
 * the caller's slot names into the object's own tables and then declares the resources from those
 * tables, so they must be filled first. The free functions build editor properties that keep a
 * pointer to the edited variable, which must outlive them, and do rectangle and number checks.
 */
#include "AM_View/effects/AM_ViewEffect.h"

#include <cmath>
#include <limits>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"

AM_ViewEffect::AM_ViewEffect(AM_ViewMan* vm, const AM_Rect& r, const char* type, const char* const* names,
                             const char* const* graphicNames)
    : AM_ViewControl(vm, r), typeName(type)
{
    setNumberedName(type, objectId);
    std::int32_t numSlots = 0;
    // The list ends at a null entry; names beyond the table's capacity are ignored.
    while (names && numSlots < kMaxColourSlots && names[numSlots])
    {
        colourSlotTable[numSlots].assign(names[numSlots]);
        ++numSlots;
    }
    std::int32_t numGraphics = 0;
    while (graphicNames && numGraphics < kMaxGraphicSlots && graphicNames[numGraphics])
    {
        graphicSlotTable[numGraphics].assign(graphicNames[numGraphics]);
        ++numGraphics;
    }
    declareResources(0, 0, nullptr, 0, nullptr, numSlots, colourSlotTable, numGraphics, graphicSlotTable, false);
}

const AM_Rect* AM_ViewEffect::getParentRect() const
{
    // An explicitly set rectangle wins over the parent control's bounds; with neither, the result
    // is null.
    if (parentRect) return parentRect;
    const AM_ViewControl* parent = parentControl();
    return parent ? &parent->getBounds() : nullptr;
}

void AM_ViewEffect::setColourSlot(std::int32_t i, AM_Colour* colour)
{
    if (i >= 0 && i < getNumColours()) colours[static_cast<std::size_t>(i)] = colour;
}

bool AM_ViewEffect::swallowsMenuCommand(std::int32_t index, std::int32_t flag, std::uint32_t command)
{
    if (flag == 0) return true;
    // The low 16 bits must be 5 and the high 16 bits carry a number: at index 0, 0x00320005 (50)
    // is swallowed, 0x00310005 (49) is not.
    if ((command & 0xFFFFu) != 5u) return false;
    if (index == std::numeric_limits<std::int32_t>::max()) return true;
    return index == 0 && (command >> 16) >= 50u;
}

float AM_ViewEffect::pixelScale() const
{
    return viewMan ? viewMan->getGuiScale() * viewMan->getExtraScale() : 1.0f;
}

AM_View_Property integerProperty(const char* text, std::int32_t* value, const AM_Name32* list, float minimum,
                                 float maximum, float defaultValue)
{
    AM_View_Property r;
    r.kind = AM_View_Property::kInteger;
    AM_NameField::copy(r.name, sizeof r.name, text);
    r.nameList = list;
    r.value = value;
    r.minimum = minimum;
    r.maximum = maximum;
    r.defaultValue = defaultValue;
    r.step = 1.0f;
    return r;
}

AM_View_Property yesNoProperty(const char* text, bool* value, bool defaultValue)
{
    AM_View_Property r;
    r.kind = AM_View_Property::kYesNo;
    AM_NameField::copy(r.name, sizeof r.name, text);
    r.value = value;
    r.minimum = 0.0f;
    r.maximum = 1.0f;
    r.defaultValue = defaultValue ? 1.0f : 0.0f;
    r.step = 1.0f;
    return r;
}

bool rectsTouch(const AM_Rect& a, const AM_Rect& b)
{
    // Shared edges count: x 0 with width 10 touches x 10.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

std::int32_t toInt32Limited(double v)
{
    // Only NaN differs from itself. The limits come before the cast, which is undefined for values
    // out of range; -2.7 becomes -2.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
