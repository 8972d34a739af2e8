/*
 * Holds what the shapes have in common: colour slots, numbers that can be listed and dragged, and
 * the skin lines for the colours. A shape describes its numbers through describeProperties; the
 * records are kept in one cache for the shape last asked, and the parameter methods read names,
 * limits and field pointers from there. Changes travel outwards as messages to the boss, while
 * info lines of the view manager show the value being dragged. ShapePaintColours wraps one paint,
 * setting colours with the paint's alpha and clearing the context's colour at its end.
 */
#include "AM_View/graphics/AM_Shape.h"

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_Shapes.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
// The property records of the shape last asked, shared by all shapes: the shape editor
// asks one shape for name after name while it lists or drags it.
struct ParameterCache
{
    const AM_Shape* shape = nullptr;
    std::int32_t count = 0;
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
};

ParameterCache& parameterCache()
{
    static ParameterCache cache;
    return cache;
}

// Refills the cache when another shape asks. The records point at the shape's own fields, so a
// dragged value is current without asking again, but names and limits stay as first described
// until a different shape takes the cache.
ParameterCache& recordsOf(AM_Shape* shape)
{
    ParameterCache& c = parameterCache();
    if (c.shape != shape)
    {
        // The clamp bounds later reads of the records; describeProperties itself has to stay
        // within kMaxProperties while it writes.
        c.count =
            std::clamp(shape->describeProperties(c.records), 0, iView_PropertyInterface::kMaxProperties);
        c.shape = shape;
    }
    return c;
}
} // namespace

AM_Shape::AM_Shape(AM_ViewMan* vm, std::int32_t graphicId) : AM_Graphic(vm, graphicId)
{
    addFlags(kShapeFlag);
    kind = kShapeKind;
}

AM_Shape::~AM_Shape()
{
    // A later shape at this address must not be answered from these records.
    ParameterCache& c = parameterCache();
    if (c.shape == this) c.shape = nullptr;
}

std::int32_t AM_Shape::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                      void* out)
{
    if (message == kMsg_ColourChanged && out)
    {
        const std::int32_t n = std::min(getNumColours(), kMaxColours);
        // The changed colour arrives in `out` and is compared as an AM_Object pointer. The loop
        // stops at the first match, so a colour used in several slots sends one notice.
        for (std::int32_t i = 0; i < n; ++i)
            if (colours[i] && static_cast<AM_Object*>(colours[i]) == out)
            {
                notifyChanged();
                break;
            }
    }
    return AM_Graphic::receiveMessage(sender, message, argument, out);
}

void AM_Shape::writeProperties(std::FILE* file)
{
    if (!file) return;
    AM_Graphic::writeProperties(file);
    const std::int32_t n = std::min(getNumColours(), kMaxColours);
    for (std::int32_t i = 0; i < n; ++i)
        if (colours[i])
            std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='colour' id='%d' value='%s'", name, i,
                         colours[i]->getName());
}

// The base class sees the property first, whatever its name. A colour id outside the used slots is
// ignored, and without a view manager the slot is emptied, since the name cannot be looked up.
void AM_Shape::readProperty(const char* propertyName, std::int32_t propertyId, const char* value)
{
    AM_Graphic::readProperty(propertyName, propertyId, value);
    if (!propertyName || !value || std::strcmp(propertyName, "colour") != 0) return;
    if (propertyId < 0 || propertyId >= std::min(getNumColours(), kMaxColours)) return;
    colours[propertyId] = viewMan ? viewMan->findColour(value) : nullptr;
}

AM_Colour* AM_Shape::getColour(std::int32_t i) const
{
    return i >= 0 && i < kMaxColours ? colours[i] : nullptr;
}

void AM_Shape::setColour(std::int32_t i, AM_Colour* colour)
{
    if (i >= 0 && i < std::min(getNumColours(), kMaxColours)) colours[i] = colour;
}

void AM_Shape::getColourName(std::int32_t i, char* buffer, std::size_t size)
{
    if (buffer && size) AM_NameField::format(buffer, size, "Colour %d", i);
}

std::int32_t AM_Shape::getNumParameters()
{
    return recordsOf(this).count;
}

const char* AM_Shape::getParameterName(std::int32_t i)
{
    ParameterCache& c = recordsOf(this);
    return i >= 0 && i < c.count ? c.records[i].name : "none";
}

// Moves one value by delta steps and holds it within its record's limits. A float of 0.4 with step
// 0.01 and delta 5 becomes 0.45. Records without a field pointer, or of another kind, are left
// alone.
void AM_Shape::dragParameter(std::int32_t i, float delta)
{
    ParameterCache& c = recordsOf(this);
    if (i < 0 || i >= c.count || !c.records[i].value) return;
    const AM_View_Property& r = c.records[i];
    char text[AM_InfoLine::kTextCapacity] = {};
    if (r.kind == AM_View_Property::kFloat)
    {
        float& v = *static_cast<float*>(r.value);
        v = std::max(std::min(v + delta * r.step, r.maximum), r.minimum);
        std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    }
    else if (r.kind == AM_View_Property::kInteger)
    {
        std::int32_t& v = *static_cast<std::int32_t*>(r.value);
        // Computed in double, so a large drag cannot overflow the integer before it is limited.
        // The sum is cut to a whole number: 1 with step 1 and delta 2.6 gives 3, while a delta of
        // 0.4 leaves 1.
        const double moved = std::trunc(static_cast<double>(std::trunc(r.step)) * delta + v);
        const double limited = std::max(std::min(moved, std::trunc(static_cast<double>(r.maximum))),
                                        std::trunc(static_cast<double>(r.minimum)));
        // Limits from records fit an int32; the clamp keeps a NaN delta from the cast.
        v = std::isfinite(limited) ? static_cast<std::int32_t>(limited) : v;
        std::snprintf(text, sizeof text, "%d", v);
    }
    else
        return;
    // The value is already stored here; without a view manager or info line just the display is
    // lost.
    if (!viewMan) return;
    if (AM_InfoLine* line = viewMan->getInfoLine(0))
    {
        line->parameter = nullptr;
        line->setNameText(r.name);
        line->setValueText(text);
        viewMan->setInfoLineState(0, 1);
    }
}

std::int32_t AM_Shape::findParameter(const char* text)
{
    if (!text) return -1;
    // Goes through the virtual methods rather than the cache, so shapes that list their parameters
    // themselves are searched too.
    const std::int32_t n = getNumParameters();
    for (std::int32_t i = 0; i < n; ++i)
        if (std::strcmp(getParameterName(i), text) == 0) return i;
    return -1;
}

std::int32_t AM_Shape::getOutline(vec2*, const AM_Rect&, float, float, std::int32_t)
{
    return 0;
}

std::string AM_Shape::formatNamedValue(const char* parameterName, float value)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s: %.2f", parameterName ? parameterName : "",
                  static_cast<double>(value));
    return text;
}

void AM_Shape::nameAfter(const char* displayName)
{
    setNumberedName(displayName, id);
}

void AM_Shape::notifyChanged()
{
    notifyBoss(AM_ViewControl::kKindControl, kMsg_GraphicChanged, 0, this);
}

void AM_Shape::showDraggedValue(const char* parameterName, float value)
{
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(1) : nullptr;
    if (line)
    {
        line->owner = this;
        line->setNameText("RRParam");
        line->setValueText(formatNamedValue(parameterName, value).c_str());
        viewMan->setInfoLineState(1, 0);
    }
    // Sent even when there is no info line, because the boss has to hear of the new value either
    // way.
    notifyChanged();
}

// The type text must match exactly, including case and spaces.
AM_Shape* AM_Shape::createByType(const char* type, AM_ViewMan* vm, std::int32_t graphicId)
{
    if (!type) return nullptr;
    const auto is = [type](const char* t) { return std::strcmp(type, t) == 0; };
    if (is("circ")) return new AM_ShapeCirc(vm, graphicId);
    if (is("rotate tri")) return new AM_ShapeRotateTri(vm, graphicId);
    if (is("rounded rect")) return new AM_RoundRect(vm, graphicId);
    if (is("captioned rect")) return new AM_CaptionRect(vm, graphicId);
    if (is("star shape")) return new AM_ShapeStar(vm, graphicId);
    if (is("tick ring")) return new AM_ShapeTickRing(vm, graphicId);
    if (is("miter test")) return new AM_MiterTest(vm, graphicId);
    if (is("ring test")) return new AM_RingTest(vm, graphicId);
    // The shape lab makes these two as well; a skin that saved one reads it back.
    if (is("hexarect")) return new AM_ShapeHexaRect(vm, graphicId);
    if (is("Cell Shape")) return new AM_CellShape(vm, graphicId);
    return nullptr;
}

std::int32_t AM_Shape::rectOutline(vec2* p, const AM_Rect& rect, float r)
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // Written as a negation so that a NaN radius also ends up here and never reaches the integer
    // conversion below.
    if (!(r >= 2.0f))
    {
        p[0] = {x, y};
        p[1] = {x, y + h};
        p[2] = {x + w, y + h};
        p[3] = {x + w, y};
        return 4;
    }
    // Each arc gets as many points as the whole part of the radius, up to 63, which makes 4 * 63 =
    // 252 at most. A radius of 10 gives 10 points per arc, 10 degrees apart. The radius is at
    // least 2 here, so n - 1 is never 0.
    const std::int32_t n = static_cast<std::int32_t>(std::min(r, 63.0f));
    const double step = (std::numbers::pi / 2.0) / (n - 1);
    for (std::int32_t i = 0; i < n; ++i)
    {
        const double a = i * step;
        const float c = static_cast<float>(std::cos(a)) * r, s = static_cast<float>(std::sin(a)) * r;
        // Each arc includes both its ends, and the next begins across a straight side: the first
        // climbs from the left edge to the top edge, and the others follow clockwise on screen.
        p[i] = {x + r - c, y + r - s};
        p[n + i] = {x + w - r + s, y + r - c};
        p[2 * n + i] = {x + w - r + c, y + h - r + s};
        p[3 * n + i] = {x + r - s, y + h - r + c};
    }
    return 4 * n;
}

// The record keeps the pointer, not the value, so the field has to live as long as the record is
// used.
AM_View_Property floatProperty(const char* text, float* value, float minimum, float maximum,
                               float defaultValue, float step)
{
    AM_View_Property r;
    r.kind = AM_View_Property::kFloat;
    AM_NameField::copy(r.name, sizeof r.name, text);
    r.value = value;
    r.minimum = minimum;
    r.maximum = maximum;
    r.defaultValue = defaultValue;
    r.step = step;
    return r;
}

ShapePaintColours::~ShapePaintColours()
{
    // At alpha 1 or more the shape's colour stays current.
    if (alpha != 0.0f && alpha < 1.0f) context.setColour(nullptr);
}

// On false the context still has its earlier colour, so the caller must skip the drawing that goes
// with the slot.
bool ShapePaintColours::use(const AM_Colour* colour)
{
    if (!colour) return false;
    if (alpha < 1.0f)
        context.setColourAlpha(colour, alpha);
    else
        context.setColour(colour);
    return true;
}
