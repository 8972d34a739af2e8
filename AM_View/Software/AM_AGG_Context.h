#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/Software/AM_PixelMap.h"

class AM_AGG_Graphic;
class AM_XcbConnection;

// The software renderer's drawing context.
//
// The base context's buffer is this context's pixel map: shapes are rasterised into it by
// the base rasterizer, and AGG adds the one-pixel frame, images copied, scaled and
// rotated, other contexts' pixel maps and text. The map is premultiplied BGRA, top row
// first, stride width x 4 bytes. Bitmap graphics stay straight (not premultiplied) and
// are blended with formulas that give premultiplied results, so nothing premultiplies the
// map a second time.
//
// A window context shows its map through an xcb connection and window (setOwnWindow);
// an offscreen context has none and presenting does nothing. One thread at a time.
class AM_AGG_Context : public AM_Win_Context
{
public:
    // A window context: no pixel map until its bounds are set; opaque black.
    AM_AGG_Context();
    // An offscreen context of that size, cleared to transparent black.
    AM_AGG_Context(std::int32_t pixelWidth, std::int32_t pixelHeight);
    ~AM_AGG_Context() override;

    bool isUsable() const { return true; }
    void beginDraw() override;
    void resize(std::int32_t pixelWidth, std::int32_t pixelHeight) override;
    void setScale(float scale, std::int32_t pixelWidth, std::int32_t pixelHeight) override;
    void present(const AM_Rect& rect) override { presentRect(rect, false); }

    // The same size keeps the pixel map and its contents; a new size makes a new map
    // cleared to transparent black. The origin is treated as (0, 0) by drawing.
    void setBounds(float x, float y, float width, float height);
    void setBounds(const AM_Rect& rect) override { setBounds(rect.x, rect.y, rect.width, rect.height); }
    // Where presentRect shows the map; a null connection makes the context offscreen.
    void setOwnWindow(AM_XcbConnection* connection, std::uint32_t window);
    // Copies the logical rectangle of the map to the window. `immediate` is the caller's
    // promise that the rectangle may exceed the map (no warning then).
    void presentRect(const AM_Rect& rect, bool immediate) override;
    // The device rectangle of a logical one: rounded at a scale other than 1.
    void toDeviceRect(const AM_Rect& logical, AM_Rect& out) const;

    // The drawing operations below are virtual so the hybrid renderer can draw them
    // through the device layer first.
    // A one-pixel outline of the rectangle in the current colour.
    virtual void frameRect(const AM_Rect& rect);
    // A graphic into a logical rectangle: copied when the sizes meet within a pixel,
    // else scaled through the bilinear filter.
    virtual void drawImage(AM_AGG_Graphic* graphic, const AM_Rect& rect);
    virtual void drawImageAlpha100(AM_AGG_Graphic* graphic, const AM_Rect& rect);
    virtual void drawImageOpaque100(AM_AGG_Graphic* graphic, const AM_Rect& rect);
    // Pixel-replicating enlargements by 2 and by 2.5, written top row first.
    virtual void drawImageOpaque200(AM_AGG_Graphic* graphic, const AM_Rect& rect);
    virtual void drawImageOpaque250(AM_AGG_Graphic* graphic, const AM_Rect& rect);
    // Scaled into the rectangle and turned by `degrees` about its centre; parts that turn
    // out of the rectangle are not drawn.
    virtual void drawImageTransform(AM_AGG_Graphic* graphic, const AM_Rect& rect, float degrees, float opacity);
    // Another context's (premultiplied) pixel map, scaled into the rectangle.
    virtual void drawPixmap(const AM_PixelView& map, const AM_Rect& rect);

    // Into a device-drawn target the pixels are offered to its own composite first; what
    // it refuses is counted there and drawn by the base copy.
    void drawOffscreen(AM_Context& target, const AM_Rect& rect, std::int32_t mode) override;

    // Straight-colour pixels drawn as drawImage does, for callers without a graphic.
    void drawImagePixels(const AM_PixelView& image, bool hasAlpha, const AM_Rect& rect);

    // Text (the font engine behind these is AGG's FreeType engine).
    // The font folder is shared by every software context of the process.
    static void setSharedFontFolder(const std::string& folder);
    static const std::string& getSharedFontFolder();
    void setFontFolder(const std::string& folder) override { setSharedFontFolder(folder); }
    // Where the preferred system font file of that name lies, or an empty path; the
    // default asks fontconfig. Tests put their own finder here.
    using SystemFontFinder = std::string (*)(const char* fileName);
    static void setSystemFontFinder(SystemFontFinder finder);
    static std::string findSystemFont(const char* fileName);
    // "l_10646.ttf" among the system fonts, else "Vera.ttf" in the font folder, else "".
    // The fallback font face of the system view manager (findFallbackFontFace): here a
    // file, since the software renderer loads faces from files, not by family name.
    static std::string findTextFontFile(const std::string& fontFolder);
    // The process-wide text size that the last setFontSize of any software context set.
    static float getSharedFontSize();

    void setFont(AM_Font* font) override;
    void setFontSize(float size) override;
    AM_TextSize measureText(const char* text) override;
    void setTextAntialiasing(bool on) override;
    bool getTextAntialiasing() const { return textAntialiasing; }
    // alignment 0 left, 1 centre, 2 right; flags other than 0 centre it vertically.
    void drawText(const char* text, const AM_Rect& rect, std::int32_t alignment, std::int32_t flags) override;
    bool isFontLoaded() const { return fontLoaded; }
    // How often a font file was loaded into the engine (each change of mode reloads).
    std::int32_t getFontLoadCount() const { return fontLoads; }
    // Where a text of logical width `textWidth` starts in a rectangle.
    static float textPenX(float x, float width, float textWidth, std::int32_t alignment);

    // The clip box in device pixels (x1, y1, x2, y2, inclusive); (1, 1, 0, 0) when empty.
    void clipBox(std::int32_t box[4]) const;
    AM_PixelView pixelView() const;
    // A straight-colour pixel over a premultiplied one, the result premultiplied.
    static std::uint32_t blendStraightOver(std::uint32_t destination, std::uint32_t source);

private:
    struct Agg;
    bool attach();
    bool loadTextFont(std::int32_t glyphMode);
    bool prepareTextEngine();
    double advanceOf(const char* text);
    void replicate(AM_AGG_Graphic* graphic, const AM_Rect& rect, std::int32_t numerator, std::int32_t denominator,
                   const char* label);
    // Outside the image the filter reads `background`, or with padEdges the nearest edge
    // pixel (as the device renderer's bitmaps extend).
    void fillImageSpans(const AM_PixelView& image, bool premultiplied, const double matrix[6], const double area[4],
                        std::uint32_t background, bool padEdges = false);
    void copyImage(const AM_PixelView& image, bool blend, const AM_Rect& rect);
    void areaInClip(double x, double y, double w, double h, double out[4]) const;

    AM_XcbConnection* connection = nullptr;
    std::uint32_t window = 0;
    std::unique_ptr<Agg> agg;
    bool textAntialiasing = true;
    bool fontLoaded = false;
    // The last load found no face for this font and font folder (see loadTextFont).
    bool fontRefused = false;
    std::string refusedFont;
    bool loadedAntialiasing = true;
    std::int32_t fontLoads = 0;
    double contourFactor = 0.9;
    double curveTolerance = 0.1;
};
