#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/graphics/AM_Rect.h"

// A named colour of the skin: four float components (not premultiplied), or, when it has
// elements, a gradient.
//
// A gradient's element 0 is the colour itself; elements 1.. are its children in sibling
// order, each a colour with its own location 0..1 along the gradient. The rotation (0..7)
// picks the direction of the gradient line across a rectangle. The view manager keeps
// the named colours; controls, shapes and graphics refer to them by pointer, and the
// drawing context paints with them. Colours made without a view manager are temporary:
// the context and the filters use them as scratch colours. Skin files carry colours as
// COLOUR and COL_ELEMENT lines, written on kMsg_WriteSkin. GUI thread only.
class AM_Colour : public AM_GuiObject
{
public:
    static constexpr std::uint32_t kKindColour = 0x2000;

    // A temporary opaque black named "plain colour"; no kind bit, no view manager.
    AM_Colour();
    // A named colour, components from 0xRRGGBBAA. A null name takes a unique "Colour %d".
    AM_Colour(AM_ViewMan* viewMan, const char* name, std::uint32_t rgba);
    // A copy named "Copy of <source>", with copies of all the source's elements.
    AM_Colour(const AM_Colour& source, AM_ViewMan* viewMan);
    // The member-wise copy: no elements, the same name, id and boss.
    AM_Colour(const AM_Colour& other);
    AM_Colour& operator=(const AM_Colour&) = delete;
    ~AM_Colour() override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* out) override;

    // Names the colour "<base> <counter>", or "<base> 1", "<base> 2" ... while the view
    // manager already has a colour of the name (each taken name is logged).
    void makeUniqueName(AM_ViewMan* vm, const char* base);

    virtual void addUser() { ++userCount; }
    virtual std::int32_t getUserCount() const { return userCount; }
    virtual bool isGradient() const { return firstChild != nullptr; }
    virtual bool isGradientElement() const { return parent != nullptr; }
    virtual std::int32_t getNumElements() const { return static_cast<std::int32_t>(getNumChildren()) + 1; }
    virtual AM_Colour* getElement(std::int32_t i);
    // Components and rotation of the source (not its location or name); with elements,
    // this colour is given as many elements as the source and each takes the source
    // element's components. Element locations stay as they were.
    virtual void copyFrom(const AM_Colour* source, bool withElements);
    // "RRGGBBAA", "RRGGBB", "RGBA" or "RGB" (a digit d standing for d * 16 + 15); any
    // other number of leading hex digits changes nothing.
    virtual void setFromHexText(const char* text);
    // Reads a premultiplied blue-green-red-alpha pixel.
    virtual void setFromPixel(const std::uint8_t* bgra);
    // This colour becomes the source evaluated at a gradient position, alpha times k.
    virtual void blendFrom(const AM_Colour* source, float position, float alphaFactor);
    virtual void setLocation(float l) { location = l; }
    virtual float getLocation() const { return location; }
    virtual void setRotation(std::int32_t r) { rotation = r; }
    virtual std::int32_t getRotation() const { return rotation; }
    virtual void getGradientLine(const AM_Rect& rect, vec2& start, vec2& end) const;
    // Eight upper-case hex digits red, green, blue, alpha: the rgba of the skin line.
    virtual std::string getHexText() const;
    // The colour at a gradient position as premultiplied blue, green, red, alpha bytes.
    virtual void toPixelAt(float position, std::uint8_t* bgra) const;
    virtual void toPixel(std::uint8_t* bgra) const;
    virtual void rgbToHsv();
    virtual void hsvToRgb();
    virtual void adjustHsv(float hueShift, float saturationShift, float valueShift);
    // Exposure in thirds of a stop, offset and shifts in per cent, gamma around 0;
    // gradients adjust every element. Alpha never changes.
    virtual void adjust(float exposure, float offset, float gamma, float hueShift, float saturationShift,
                        float valueShift);
    // Moves towards the tint's colour by the tint's alpha, at this colour's brightness.
    virtual void tintTowards(const AM_Colour& tint);
    void hook() override {}
    virtual void setRGBA8(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a);
    virtual void setRGBA32(std::uint32_t rgba);
    virtual void setRGBAf(float r, float g, float b, float a);
    virtual void getRGBAf(float* out) const;
    virtual void unpremultiply();
    virtual void scaleAlpha(float factor);
    virtual void writeSkinLine(std::FILE* file) const;
    // Whether this colour or, for a gradient, any element is translucent; with siblings
    // the following colours of the chain are asked too.
    virtual bool hasTransparency(bool withSiblings) const;
    virtual float getRed() const { return red; }
    virtual float getGreen() const { return green; }
    virtual float getBlue() const { return blue; }
    virtual float getAlpha() const { return alpha; }

    bool isTemporary() const { return temporary; }
    float getHue() const { return hue; }
    float getSaturation() const { return saturation; }
    float getValue() const { return value; }
    void setHsv(float h, float s, float v)
    {
        hue = h;
        saturation = s;
        value = v;
    }
    // The packed 0xRRGGBBAA of the skin line.
    std::uint32_t getRGBA32() const;

    // The process-wide counter of named colours; it only grows.
    static std::int32_t colourCounter();

protected:
    std::int32_t userCount = 0;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    float location = 0.0f;
    bool temporary = true;
    std::int32_t rotation = 0;
};

// One stop of a gradient as the evaluation reads it: element 0 is the gradient colour
// itself, the others its elements in order.
struct AM_GradientStop
{
    float location, red, green, blue, alpha;
};

// Appends the stops of a colour (one stop for a plain colour).
void appendGradientStops(const AM_Colour& colour, std::vector<AM_GradientStop>& stops);

// The colour of a gradient at a position, alpha times k, into rgba: between the stops
// nearest below and above the position; an end without a stop takes the colour of the
// other end. What AM_Colour::blendFrom does, on stops taken once for many evaluations.
inline void evaluateGradientStops(const AM_GradientStop* stops, std::size_t count, float p, float k, float* rgba)
{
    if (p < 0.0f) p = 0.0f;
    const AM_GradientStop* lower = stops;
    const AM_GradientStop* upper = stops;
    float lowerAt = 0.0f;
    float upperAt = 1.0f;
    for (std::size_t i = 0; i < count; ++i)
    {
        const float q = stops[i].location;
        if (q <= p && q > lowerAt)
        {
            lower = &stops[i];
            lowerAt = q;
        }
        if (q >= p && q <= upperAt)
        {
            upper = &stops[i];
            upperAt = q;
        }
    }
    // An end of the gradient without an element takes the colour of the other end.
    if (upper->location != upperAt) upper = lower;
    if (lower->location != lowerAt) lower = upper;
    const float f = upperAt != lowerAt ? (p - lowerAt) / (upperAt - lowerAt) : 1.0f;
    rgba[0] = lower->red + f * (upper->red - lower->red);
    rgba[1] = lower->green + f * (upper->green - lower->green);
    rgba[2] = lower->blue + f * (upper->blue - lower->blue);
    rgba[3] = (lower->alpha + f * (upper->alpha - lower->alpha)) * k;
}

// The HSV form of red, green, blue (0..1): hue in degrees 0 up to 360, saturation and
// value 0..1. Shared by the colours and the pixel helpers of the drawing context.
void rgbToHsvComponents(float red, float green, float blue, float& hue, float& saturation, float& value);
// The six-sector rule back to red, green, blue; a hue of 360 or more counts as 0. With
// limitGrey the grey part (1 - s) v is limited to 0..1, as pixels need.
void hsvToRgbComponents(float hue, float saturation, float value, bool limitGrey, float* rgb);

// A colour component as a byte: trunc(c * 255), limited to 0..255 so that components
// outside 0..1 (a tint has no lower limit) cannot spill into the next byte.
// trunc(x) as a byte, limited to 0..255 (NaN gives 0).
inline std::uint8_t truncToByte(float x)
{
    if (!(x > 0.0f)) return 0;
    if (x >= 255.0f) return 255;
    return static_cast<std::uint8_t>(x);
}
inline std::uint32_t colourByte(float component)
{
    return truncToByte(component * 255.0f);
}
