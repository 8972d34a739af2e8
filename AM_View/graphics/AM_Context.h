#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/BezierSegment.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_PathRasterizer.h"
#include "AM_View/graphics/AM_Rect.h"

class AM_Context;
class AM_Font;

// The editor's drawing surface.
//
// Every control, shape and graphic paints through an AM_Context. The renderers of the
// platform layer derive from it and replace what their own drawing does better; the
// base class does everything on a pixel buffer of its own, so offscreen contexts (the
// layered graphics' folders, the modulation wires' cache) are plain base instances.
//
// Coordinates are logical: a point is offset by the origin and multiplied by the scale
// to reach pixels. The buffer holds one 32-bit word per pixel, bytes blue, green, red,
// alpha in memory, premultiplied by alpha; rows are `stride` pixels apart. The buffer is
// created by the first write, bitmap access or getPixels and replaced only when it has
// to grow. Every write names its operation (noteOperation): the first one after
// clearOperationMark advances the version, by which a renderer that keeps a copy of
// the pixels knows whether they changed.
//
// A context belongs to one drawing thread at a time (the GUI thread, or the thread that
// renders an offscreen context); nothing is locked. Fills go through the software path
// rasterizer, which the context creates on its first fill and keeps.

// What bitmapAccess answers: the buffer (null when there is none) and its layout.
struct AM_BitmapAccess
{
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0; // pixels per row
    const char* label = nullptr;
    std::int32_t mode = 0; // 0 reads; every writer passes 2
};

struct AM_TextSize
{
    float width = 0.0f; // pixels
    float height = 0.0f;
};

// An object that registers with a context while a frame is drawn (controls that want a
// second pass). What the registration means is the object's own business.
class iContextRegistrant
{
public:
    virtual ~iContextRegistrant() = default;
    virtual void registeredFirst(AM_Context& context, std::intptr_t a, std::intptr_t b) = 0;
    virtual void registeredSecond(AM_Context& context, std::intptr_t a, std::intptr_t b) = 0;
};

class AM_Context
{
public:
    static constexpr std::int32_t kMaxClipDepth = 7;
    static constexpr std::int32_t kFirstRegistrySize = 32;
    static constexpr std::int32_t kSecondRegistrySize = 256;
    static constexpr std::int32_t kBlendNormal = 1;
    // The largest buffer a context allocates: 16384 x 16384 pixels.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

    AM_Context();
    virtual ~AM_Context();
    AM_Context(const AM_Context&) = delete;
    AM_Context& operator=(const AM_Context&) = delete;

    // The base context draws into its own buffer and is always ready; renderers answer
    // whether their device is.
    virtual bool isReady() { return true; }
    virtual void beginDraw() {}
    virtual void endDraw() {}
    // Sets the pixel size and makes the clip the whole buffer. A smaller size keeps the
    // buffer and its contents; a larger one replaces it with a zeroed buffer.
    virtual void resize(std::int32_t pixelWidth, std::int32_t pixelHeight);
    virtual void setTargetRect(const AM_Rect&) {}
    virtual const AM_Rect* getTargetRect() const { return nullptr; }
    virtual void setTargetName(const char*) {}
    // A logical rectangle in pixels: rounded to whole pixels at a scale other than 1,
    // only offset at scale 1. A null rectangle gives an empty one.
    virtual void toPixelRect(const AM_Rect* logical, AM_Rect& out) const;
    virtual void setOrigin(float x, float y);
    virtual void present(const AM_Rect&) {}
    virtual void setScale(float scale, std::int32_t pixelWidth, std::int32_t pixelHeight);
    virtual float getScale() const { return scale; }
    // 0 leaves the mode as it is.
    virtual void setBlendMode(std::int32_t mode);
    virtual std::int32_t getBlendMode() const { return blendMode; }

    // Colour state: what fills and strokes paint with.
    virtual void setColourRGBAf(float r, float g, float b, float a);
    virtual void setColourRGBA32(std::uint32_t rgba);
    virtual void setColourBlend(const AM_Colour* colour, float position, float alpha);
    virtual void setColour(const AM_Colour* colour);
    virtual void setColourAlpha(const AM_Colour* colour, float alpha);
    virtual void setTintColour(const AM_Colour* tint) { tintColour = tint; }
    virtual AM_Colour* getTintedColour(const AM_Colour* colour);
    virtual void hook() {}

    virtual vec2* getPathData() { return path.data(); }
    virtual std::vector<vec2>& getPath() { return path; }
    virtual std::uint32_t getPointsDrawn() const { return pointsDrawn; }
    virtual std::uint32_t getPointsDropped() const { return pointsDropped; }
    virtual float getTolerance() const { return tolerance; }
    virtual void setTolerance(float t) { tolerance = t; }
    virtual std::uint32_t getPixelsWritten() const { return rasterizer ? rasterizer->pixelsWritten : 0; }
    virtual void resetPixelsWritten();

    // Text: the renderers measure and draw; the base lays out around them.
    virtual void setFont(AM_Font* f) { font = f; }
    virtual void setFontSize(float size) { fontSize = size; }
    float getFontSize() const { return fontSize; }
    virtual std::int32_t getFontPixelSize() const;
    virtual AM_Font* getFont() const { return font; }
    virtual AM_TextSize measureText(const char*) { return {}; }
    virtual float measureTextWidth(const std::string& text);
    // The text, or when it is wider than `width` pixels (with 8 to spare) the text
    // shortened in the middle with "..."; at most 255 bytes, in the context's buffer.
    virtual const char* fitTextMiddle(const char* text, float width);
    // The text losing characters at its front behind "..." until it fits `width`
    // logical units (8 pixels to spare).
    virtual std::string truncateTextFront(const std::string& text, float width);
    virtual void setTextPair(float a, float b);
    virtual void setTextFlag(bool flag) { textFlag = flag; }
    virtual void drawTextWithoutBitmap(const char* text, const AM_Rect& rect, std::int32_t alignment,
                                       std::int32_t flags);
    virtual void drawText(const char*, const AM_Rect&, std::int32_t, std::int32_t) {}
    // Breaks the text into lines of the rectangle's width (at spaces where it can, at
    // line breaks always), draws each line of `lineHeight` that starts inside the
    // rectangle, and answers the height used.
    virtual float drawTextBlock(const char* text, const AM_Rect& rect, std::int32_t alignment, float lineHeight);

    // Clip, in logical units of the buffer (origin applied), and a stack of seven saved
    // clips. Pushes beyond seven save nothing; their pops restore nothing, so the pops of
    // the outer pushes still match. intersectClip takes a rectangle where drawing goes,
    // as the fills do: in an offscreen whose origin puts a control at its corner, the
    // control's own bounds clip to that corner.
    virtual void setClipRect(const AM_Rect& r) { clip = r; }
    virtual void intersectClip(const AM_Rect& r)
    {
        intersectRects(clip, {r.x + origin.x, r.y + origin.y, r.width, r.height});
    }
    virtual const AM_Rect& getClipRect() const { return clip; }
    virtual void pushClip();
    virtual void popClip();
    virtual void setResampleFilter(std::int32_t index) { resampleFilter = index; }

    // The pixel buffer, created first when missing and the size is known.
    virtual std::uint32_t* getPixels();
    virtual void releasePixels() {}
    virtual void flushPixels() { releasePixels(); }
    virtual void bitmapAccess(AM_BitmapAccess& out, std::int32_t mode, const char* label);
    virtual std::int32_t getVersion() const { return version; }
    virtual const char* getOperationLabel() const { return operationLabel; }
    virtual void noteOperation(const char* label);
    virtual void clearOperationMark() { operationNoted = false; }
    virtual std::int32_t getPixelWidth() const { return pixelWidth; }
    virtual std::int32_t getStride() const { return stride; }
    virtual std::int32_t getPixelHeight() const { return pixelHeight; }
    virtual std::int32_t getBufferWidth() const { return pixelWidth; }
    virtual std::int32_t getBufferStride() const { return stride; }
    virtual std::int32_t getBufferHeight() const { return pixelHeight; }
    virtual void setPair(float a, float b);
    // Every pixel of the buffer becomes 0 (transparent black).
    virtual void clear();

    // Filters on the context's own pixels, in place (AM_ContextFilters.cpp). Each notes
    // its name as the operation; without a usable buffer nothing changes.
    virtual void alpha(float opacity);
    virtual void mask(AM_Context* maskContext, float factor, bool invert);
    virtual void copyMask(AM_Context* maskContext);
    virtual void bump();
    virtual void greyscale();
    virtual void copyRedValueToAlpha();
    virtual void blur4(float left, float right, float top, float bottom);
    virtual void blur8(float leftStart, float rightStart, float topStart, float bottomStart, float leftEnd,
                       float rightEnd, float topEnd, float bottomEnd);
    virtual void blurDirectional(float amount, float direction);
    virtual void brightnessContrast(float brightness, float contrast);
    virtual void gamma(float gamma);
    virtual void gauss(float radius);
    virtual void sharpen(float amount);
    virtual void noise(float amount, float seed);
    virtual void dither(float amount);
    virtual void tint(float hue, float saturation, float valueShift);
    virtual void hsv(float hueShift, float saturationShift, float valueShift, bool colourize);

    // Draws this context's whole buffer into a rectangle of the target (logical units of
    // the target) by a blend mode, 0 taking the target's (AM_ContextCompositing.cpp).
    virtual void drawOffscreen(AM_Context& target, const AM_Rect& rect, std::int32_t mode);
    virtual void drawOffscreenScaled(AM_Context& target, const AM_Rect& rect, std::int32_t mode);
    // A hardware context draws a source itself and answers true; the software one never.
    virtual bool drawContextBitmap(AM_Context&, const AM_Rect&, std::int32_t) { return false; }
    virtual void noteSoftwareFallback(std::int32_t) {}
    std::int32_t getResampleFilter() const { return resampleFilter; }

    // Objects that registered while the frame was drawn; full registries ignore more.
    virtual std::int32_t getFirstRegistryCount() const { return firstCount; }
    virtual void addToFirstRegistry(iContextRegistrant* object, std::intptr_t a, std::intptr_t b);
    virtual iContextRegistrant* getFirstRegistryEntry(std::int32_t i) const;
    virtual void clearFirstRegistry() { firstCount = 0; }
    virtual std::int32_t getSecondRegistryCount() const { return secondCount; }
    virtual void addToSecondRegistry(iContextRegistrant* object, std::intptr_t a, std::intptr_t b);
    virtual iContextRegistrant* getSecondRegistryEntry(std::int32_t i) const;
    virtual void clearSecondRegistry() { secondCount = 0; }

    // Aims the rasterizer at the buffer, the clip and the current colour (and shader)
    // for the next fill; false when there is nothing to draw into.
    virtual bool preparePaint(PathShader* shader);

    // Path drawing, in logical units, through the software rasterizer. Fills take
    // polygons (break markers between subpaths); strokes are outlined and then filled.
    // Degenerate input (too few points, lines shorter than 0.2, rectangles thinner than
    // 0.1 by 0.01) draws nothing.
    virtual void strokePointsWithColour(const vec2* points, std::int32_t count, float width, bool closed,
                                        const AM_Colour* colour);
    virtual void strokePoints(const vec2* points, std::int32_t count, float width, bool closed);
    virtual void strokePath(std::vector<vec2>& points, float width, bool closed);
    virtual void fillPath(std::vector<vec2>& points);
    virtual void fillPoints(const vec2* points, std::int32_t count, PathShader* shader);
    virtual void drawLine(const vec2& a, const vec2& b, float width);
    virtual void strokeRect(const AM_Rect& rect, float width);
    virtual void fillRect(const AM_Rect& rect);
    // A ring sector between two radii; angles in degrees, 0 pointing up, positive
    // turning clockwise on the screen.
    virtual void drawArc(const vec2& centre, float innerRadius, float outerRadius, float startDegrees,
                         float endDegrees, bool clockwise);
    virtual void strokeCircle(const vec2& centre, float radius, float width);
    virtual void fillCircle(const vec2& centre, float radius);
    virtual void strokeCurve(std::vector<BezierSegment>& segments, float width, bool closed);
    virtual void fillCurve(std::vector<BezierSegment>& segments);

    // One pixel word; outside the buffer (or without one) 0, and setPixel does nothing.
    std::uint32_t getPixel(std::int32_t column, std::int32_t row);
    void setPixel(std::int32_t column, std::int32_t row, std::uint32_t word);

    const AM_Colour* getCurrentColour() const { return currentColour; }
    AM_PathRasterizer* getRasterizer() const { return rasterizer.get(); }
    vec2 getOrigin() const { return origin; }
    std::int32_t getClipDepth() const { return clipDepth; }
    const char* getName() const { return name.c_str(); }
    void setName(const char* text) { name = text ? text : ""; }

protected:
    // A stroke is at least one device pixel wide, as the device renderers draw it: a
    // thinner one would show its colour mixed with what lies below (a 0.3-wide line at
    // a third of its colour), not the colour the skin names. In logical units; a width of
    // 0 (a shape's outline set to none) stays 0 and draws nothing.
    float widthOfAtLeastOnePixel(float width) const;
    bool bufferUsable() const;
    // Creates the buffer at the current size when it is missing; the clip stays.
    void ensureBuffer();
    // Moves logical points into pixels, drops near-duplicates and simplifies into
    // `prepared`, counting what was kept and dropped.
    void preparePoints(const vec2* points, std::size_t count);
    // 4n points around the centre, n per quarter, into the path work list.
    void circlePoints(const vec2& centre, float radius, std::int32_t perQuarter);
    // Flattens closed segments into `curvePoints`; false when there is nothing to draw
    // (a fully transparent plain colour).
    bool flattenCurve(std::vector<BezierSegment>& segments, bool closed);
    // The word of a pixel inside the buffer, or null.
    std::uint32_t* pixelAt(std::int32_t column, std::int32_t row);

    AM_Font* font = nullptr;
    float fontSize = 9.0f;
    vec2 origin;
    float pairA = 0.0f;
    float pairB = 0.0f;
    std::string name = "Context";
    std::vector<vec2> path;
    std::vector<vec2> prepared;
    std::vector<vec2> outline;
    std::vector<vec2> curvePoints;
    char textBuffer[256] = {};
    const AM_Colour* currentColour = nullptr;
    const AM_Colour* tintColour = nullptr;
    AM_Colour temporaryColour;
    AM_Colour gradientCopy;
    AM_Colour tintedColour;
    std::unique_ptr<AM_PathRasterizer> rasterizer;
    std::uint32_t pointsDrawn = 0;
    std::uint32_t pointsDropped = 0;
    float tolerance = 0.125f;
    std::int32_t resampleFilter = 0;
    std::int32_t blendMode = kBlendNormal;
    std::uint32_t* pixels = nullptr;
    bool mayAllocate = true;
    std::int32_t version = 0;
    const char* operationLabel = "init";
    bool operationNoted = false;
    std::int32_t pixelWidth = 0;
    std::int32_t stride = 0;
    std::int32_t pixelHeight = 0;
    std::int32_t firstCount = 0;
    iContextRegistrant* firstRegistry[kFirstRegistrySize] = {};
    std::int32_t secondCount = 0;
    iContextRegistrant* secondRegistry[kSecondRegistrySize] = {};
    std::int32_t clipDepth = 0;
    std::int32_t clipOverflow = 0; // pushes beyond the stack, not saved
    AM_Rect clipStack[kMaxClipDepth + 1] = {};
    AM_Rect clip;
    float scale = 1.0f;
    float textPairA = 0.0f;
    float textPairB = 0.0f;
    bool textFlag = false;
};

// Names of the resampling filters by index, ended by an empty name.
extern const AM_Name32 resampleFilterNames[9];

// The unpremultiplied byte of a colour byte c of a premultiplied pixel with alpha a
// (c above a counts as a): a table look-up, 0 for alpha 0.
std::uint8_t unpremultiplyByte(std::uint32_t alpha, std::uint32_t c);

// Hue (degrees), saturation and value of a pixel's colour bytes as they are, without
// unpremultiplying.
void pixelToHsv(const std::uint8_t* bgra, float& hue, float& saturation, float& value);
// Sets a pixel's colour bytes from hue, saturation and value; its alpha stays.
void hsvToPixel(std::uint8_t* bgra, float hue, float saturation, float value);
