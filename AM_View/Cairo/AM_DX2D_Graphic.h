#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Graphic.h"
#include "platform/d2d/D2D.h"

// A bitmap graphic of the native renderer: an image file whose premultiplied pixels
// become one device bitmap for the target that draws it.
//
// Nothing is read before the graphic is measured or drawn. The first draw on a target
// uploads the pixels and frees the CPU copy, so the graphic costs device memory only; a
// new target or target generation (a lost or resized device) reads the file again and
// uploads again. Drawing into any context other than a native one draws nothing.
// GUI thread only.
class AM_DX2D_Graphic : public AM_PngGraphic
{
public:
    AM_DX2D_Graphic(AM_ViewMan* viewMan, const std::string& imagePath, const char* name, std::int32_t id);
    ~AM_DX2D_Graphic() override;

    bool isLoaded() override { return prepared(); }
    bool ensureLoaded() override;
    bool load() override { return loadPixels(); }
    float getWidth() override;
    float getHeight() override;
    // extra is a rotation in degrees; only opacity 1 without rotation is a plain draw.
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;

    // The view manager's walk for a new graphics gamma: a graphic that was loaded drops
    // its pixels and bitmap, so its next use reads the file at the editor's gamma.
    bool reload(bool withSiblings) override;

    bool prepared() const { return loaded; }
    bool notLoaded() const { return !loaded && pixels.empty(); }
    void preparePixels();
    // Reads the file (again, after an upload freed the copy); false when it cannot.
    bool loadPixels();
    // The bitmap of this graphic on a target under a target generation, uploaded when the
    // cached one was made elsewhere; null when the pixels cannot be had or uploaded.
    const d2d::ID2D1Bitmap* bitmapFor(d2d::ID2D1RenderTarget* target, std::uint32_t generation);

    // The view manager's graphics gamma: 0 brighter .. 4 darker. A new index drops the
    // pixels and the bitmap, so the next use reads the file at the new gamma.
    void setGammaIndex(std::int32_t index);
    static double gammaForIndex(std::int32_t index);

    bool hasCpuPixels() const { return !pixels.empty(); }
    std::int32_t fileLoads() const { return loads; }
    std::int32_t uploads() const { return uploadCount; }

private:
    void dropPixels();

    std::string imagePath;
    d2d::Ref<d2d::ID2D1Bitmap> bitmap;
    const d2d::ID2D1RenderTarget* bitmapTarget = nullptr;
    std::uint32_t bitmapWidth = 0, bitmapHeight = 0, rowBytes = 0, generation = 0;
    std::vector<std::uint8_t> pixels; // premultiplied BGRA, top row first
    bool loaded = false;
    std::int32_t imageWidth = 0, imageHeight = 0;
    std::int32_t gammaIndex = 2;
    std::int32_t loads = 0;
    std::int32_t uploadCount = 0;
};
