#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/graphics/AM_Rect.h"

class AM_Colour;
class AM_Context;

// Named pictures of the skin that controls paint into a rectangle of a context.
//
// The view manager owns every graphic of an editor in one tree and writes and reads them
// as GRAPHIC and GR_PROPERTY skin lines. Bitmaps (AM_PngGraphic) are subclassed by the
// renderers, which hold the decoded pixels; a multi-frame graphic paints one or two of
// its frames for a value, turning or lighting them. Six colour adjustments add up along
// the parent chain. GUI thread only.
class AM_Graphic : public AM_GuiObject
{
public:
    static constexpr std::uint32_t kKindBit = 0x1000;
    static constexpr std::int32_t kNumAdjustments = 6;

    AM_Graphic(AM_ViewMan* viewMan, std::int32_t id);

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* out) override;
    // Only graphics become children; anything else is logged and left out.
    void add(AM_Tree* child) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    virtual bool hasTransparentPixels() const { return transparentPixels; }
    virtual void addUser(std::intptr_t argument);
    virtual std::int32_t getUserCount() const { return userCount; }
    virtual void addReference() { ++referenceCount; }
    virtual std::int32_t getReferenceCount() const { return referenceCount; }
    virtual void setPath(std::int32_t p) { path = p; }
    virtual std::int32_t getPath() const { return path; }
    virtual AM_Graphic* findByNameAndId(const char* name, std::int32_t id);
    // The skin theme the graphic was read for; 0 is the default skin.
    std::int32_t getTheme() const { return theme; }
    void setTheme(std::int32_t t) { theme = t; }
    virtual const char* typeName() const { return "no type"; }
    virtual std::string getSourceText() const { return {}; }
    virtual std::int32_t getKind() const { return kind; }
    virtual float getWidth() { return width; }
    virtual float getHeight() { return height; }
    virtual void setWidth(float w) { width = w; }
    virtual void setHeight(float h) { height = h; }
    virtual bool isScalable() const { return scalable; }
    virtual void setScalable(bool s) { scalable = s; }
    // Asks the first child's subtree and, withSiblings, the following siblings; true when
    // anything changed.
    virtual bool reload(bool withSiblings);
    // Drops the decoded pixels of this graphic, its children and, withSiblings, the
    // following graphics, so each decodes again on its next load (after the display's
    // colour profile changed).
    void unloadGraphics(bool withSiblings);
    // This graphic's own part of unloadGraphics: nothing for graphics drawn from code.
    virtual void unloadPixels() {}
    virtual bool treeQuery(bool withSiblings, std::intptr_t a, std::intptr_t b);
    virtual void setLedValue(float value);
    // position: the control's value 0..1; extra: a rotation in degrees for bitmaps.
    virtual void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
                       const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) = 0;
    virtual void paintDefault(AM_Context& context, const AM_Rect& rect, float position);
    // The stretch of a value's picture between the positions from and to (0..1), for a value
    // shown from an origin inside its range: a knob whose range spans zero draws its arc from
    // zero. A graphic without such a stretch paints position `to`.
    virtual void paintSpan(AM_Context& context, const AM_Rect& rect, float from, float to, float alpha);
    // A control's background fill of rect, as the skin's "scalable" line asks: a
    // scalable graphic is stretched over it, any other one repeated at its own size (in
    // skin units, so at every GUI scale alike) from the rectangle's corner and cut at its
    // far edges.
    void paintFill(AM_Context& context, const AM_Rect& rect, float position, const AM_Colour* colourOverride,
                   const AM_Colour* secondColourOverride);
    virtual void writeProperties(std::FILE* file);
    virtual void writeElements(std::FILE*) {}
    virtual void readProperty(const char* name, std::int32_t id, const char* value);

    // Adjustment i of the graphic plus those of its ancestors; 0 for i outside 0..5.
    static float getAdjustment(const AM_Graphic* graphic, std::int32_t i);
    // Whether the graphic or an ancestor has an adjustment; logs each one it sees.
    static bool hasAdjustments(const AM_Graphic* graphic);

    std::int32_t getId() const { return id; }
    float getOwnAdjustment(std::int32_t i) const
    {
        return (i >= 0 && i < kNumAdjustments) ? adjustments[i] : 0.0f;
    }
    void setAdjustment(std::int32_t i, float v)
    {
        if (i >= 0 && i < kNumAdjustments) adjustments[i] = v;
    }

    // The process-wide counter that names new graphics "Shape %d"; it only grows.
    static std::int32_t graphicCounter();

protected:
    const AM_Graphic* parentGraphic() const;

    std::int32_t referenceCount = 0;
    bool transparentPixels = false;
    std::int32_t path = 0;
    std::int32_t kind = 0;
    float height = 256.0f;
    float width = 256.0f;
    bool scalable = true;
    std::int32_t id = 0;
    std::int32_t theme = 0;
    std::int32_t userCount = 0;
    float adjustments[kNumAdjustments] = {};
};

// A bitmap loaded from an image file. The renderers' bitmap classes hold and decode the
// pixels; kMsg_LoadPending has them load at most ten pending images per pass.
class AM_PngGraphic : public AM_Graphic
{
public:
    // Longer paths are refused, never cut: a cut path would name another file.
    static constexpr std::size_t kMaxPathLength = 255;

    AM_PngGraphic(AM_ViewMan* viewMan, const char* filePath, std::int32_t id);

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* out) override;
    const char* typeName() const override { return "png"; }
    // Bitmaps are not written as GRAPHIC lines.
    void writeProperties(std::FILE*) override {}

    virtual std::int32_t getNumFrames() const { return frameCount; }
    virtual const char* getFilePath() const { return filePath; }
    virtual AM_PngGraphic* findByFilePath(const char* text);
    virtual bool isLoaded() = 0;
    virtual bool ensureLoaded() = 0;
    virtual bool load() = 0;
    // Applies the graphic's adjustments (and the loader's gamma) to decoded pixels in
    // place; sets the transparency flag from them.
    virtual void applyAdjustments(std::uint8_t* bgraPixels, std::int32_t count, float gamma);

protected:
    std::int32_t frameCount = 1;
    char filePath[kMaxPathLength + 1] = {};
};

// A strip of frames (its children, in name order). A name with "_rot<degrees>" turns
// neighbouring frames towards each other while they cross-fade; "_LED" lights frames by
// the LED value.
class AM_MultiFrameGraphic : public AM_Graphic
{
public:
    AM_MultiFrameGraphic(AM_ViewMan* viewMan, std::int32_t id);

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* out) override;
    void add(AM_Tree* child) override;
    using AM_GuiObject::setName;
    void setName(const char* text) override;
    void addUser(std::intptr_t argument) override;
    float getWidth() override;
    float getHeight() override;
    void setLedValue(float value) override;
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    const char* typeName() const override { return "multi"; }

    virtual void insertFrameSorted(AM_Graphic* frame);
    virtual std::int32_t getNumFrames() const { return frameCount; }
    virtual AM_Graphic* findFrame(const char* name);
    virtual std::int32_t findFrameIndex(const char* name);
    // The name of frame i into a buffer of kNameCapacity bytes; past the end the last's.
    virtual void getFrameName(std::int32_t i, char* buffer);
    // Frame i; the last past the end, the first below 0; null without frames.
    virtual AM_Graphic* getFrame(std::int32_t i);

    float getRotationPerStrip() const { return rotationPerStrip; }
    bool isLed() const { return ledFlag; }
    AM_Graphic* getLastPainted() const { return lastPainted; }

private:
    AM_PngGraphic* firstLoadedBitmap();

    std::int32_t frameCount = 0;
    AM_Graphic* lastPainted = nullptr;
    float rotationPerStrip = 0.0f;
    float ledValue = 0.0f;
    bool ledFlag = false;
};
