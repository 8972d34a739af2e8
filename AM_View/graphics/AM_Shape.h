#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/graphics/AM_Rect.h"

class AM_Colour;
class AM_Context;

// Graphics drawn from a handful of numbers into any rectangle.
//
// A shape paints with up to 96 colour slots that refer to the view manager's named
// colours (never owned), exposes its numbers as parameters that the shape editor lists,
// names and drags, and writes both as GR_PROPERTY skin lines. Shared paint rules: the
// colour override replaces slot 0 (the second override slot 1 where a shape has an
// outline), alpha 0 draws nothing, a lower alpha draws translucent versions of the
// colours and leaves no shape colour current in the context, an empty slot draws
// nothing of its part. GUI thread only.
class AM_Shape : public AM_Graphic
{
public:
    static constexpr std::int32_t kMaxColours = 96;
    static constexpr std::uint32_t kShapeFlag = 0x400000;
    static constexpr std::int32_t kShapeKind = 2;
    // rectOutline's callers give room for this many points.
    static constexpr std::int32_t kRectOutlineCapacity = 252;

    AM_Shape(AM_ViewMan* viewMan, std::int32_t id);
    ~AM_Shape() override;

    // A colour in a used slot changing tells the boss the shape changed.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* out) override;
    void writeProperties(std::FILE* file) override;
    // Takes over, exactly, the values a shape of the same kind keeps outside its property
    // records (its skin text rounds them); nothing for a shape of another kind.
    virtual void takeUnrecordedValues(const AM_Shape&) {}
    // "colour" with id i stores the view manager's colour of that name in slot i.
    void readProperty(const char* name, std::int32_t id, const char* value) override;

    virtual std::int32_t getNumColours() const = 0;
    virtual AM_Colour* getColour(std::int32_t i) const;
    virtual bool isColourChanged(std::int32_t) const { return false; }
    virtual void getColourName(std::int32_t i, char* buffer, std::size_t size);
    // Through the property records, unless a shape lists its parameters itself.
    virtual std::int32_t getNumParameters();
    virtual const char* getParameterName(std::int32_t i);
    virtual void dragParameter(std::int32_t i, float delta);
    virtual std::int32_t findParameter(const char* name);
    // The shape's polygon for the rectangle, at most capacity points; 0 when it has none.
    virtual std::int32_t getOutline(vec2* points, const AM_Rect& rect, float position, float extra,
                                    std::int32_t capacity);

    // Slot i, or nothing past the used slots.
    void setColour(std::int32_t i, AM_Colour* colour);

    // "%s: %.2f".
    static std::string formatNamedValue(const char* name, float value);
    // A new shape for a GRAPHIC line's type, owned by the caller; null for other types.
    static AM_Shape* createByType(const char* typeName, AM_ViewMan* viewMan, std::int32_t id);
    // A rectangle with rounded corners as four quarter arcs, at most 252 points; below a
    // radius of 2 its four corners. The radius is not limited to the rectangle.
    static std::int32_t rectOutline(vec2* points, const AM_Rect& rect, float radius);

protected:
    // "<display name> <id>".
    void nameAfter(const char* displayName);
    void notifyChanged();
    // Info line 1 shows "RRParam" and the dragged value, then the boss hears of it.
    void showDraggedValue(const char* parameterName, float value);

    AM_Colour* colours[kMaxColours] = {};
};

// A float property record of a shape's field.
AM_View_Property floatProperty(const char* name, float* value, float minimum, float maximum,
                               float defaultValue, float step);

// The colours of one paint under the shared rules: nothing for alpha 0; below 1 each
// colour is drawn with its alpha (every gradient stop's) multiplied, and the context is
// left without a shape colour current, so it never keeps a translucent stand-in.
class ShapePaintColours
{
public:
    ShapePaintColours(AM_Context& context, float alpha) : context(context), alpha(alpha) {}
    ~ShapePaintColours();
    ShapePaintColours(const ShapePaintColours&) = delete;
    ShapePaintColours& operator=(const ShapePaintColours&) = delete;

    bool drawsNothing() const { return alpha == 0.0f; }
    // Makes the colour current; false (nothing set) for an empty slot.
    bool use(const AM_Colour* colour);

private:
    AM_Context& context;
    float alpha;
};
