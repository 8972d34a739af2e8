/*
 * Draws a PNG image through the 2-D device layer, decoding it lazily and keeping it either as
 * decoded bytes or as a device bitmap. Size queries and painting trigger the decode; painting then
 * hands the graphic to the native context, and bitmapFor turns the bytes into a bitmap tied to one
 * render target and generation. A successful upload discards the bytes, so a different target or
 * generation sends the next request back to the file. Changing the gamma or reloading discards
 * both forms.
 */
#include "AM_View/Cairo/AM_DX2D_Graphic.h"

#include "AM_View/Cairo/AM_DX2D_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Software/AM_PngDecoder.h"

using namespace d2d;

AM_DX2D_Graphic::AM_DX2D_Graphic(AM_ViewMan* vm, const std::string& path, const char* name, std::int32_t id)
    : AM_PngGraphic(vm, path.c_str(), id), imagePath(path)
{
    if (name)
        setName(name);
    width = 0.0f;
    height = 0.0f;
}

AM_DX2D_Graphic::~AM_DX2D_Graphic() = default;

// Index 2 and any index outside 0 to 4 share the default of 2.2.
double AM_DX2D_Graphic::gammaForIndex(std::int32_t index)
{
    switch (index)
    {
    case 0: return 2.6;
    case 1: return 2.4;
    case 3: return 2.05;
    case 4: return 1.9;
    default: return 2.2;
    }
}

// Clears the bitmap's target along with it, so the next bitmapFor cannot match; the image sizes
// keep their last decoded values.
void AM_DX2D_Graphic::dropPixels()
{
    bitmap.reset();
    bitmapTarget = nullptr;
    pixels.clear();
    pixels.shrink_to_fit();
    loaded = false;
}

void AM_DX2D_Graphic::setGammaIndex(std::int32_t index)
{
    if (index == gammaIndex)
        return;
    // Gamma is applied while decoding, so existing pixels cannot be adjusted and must be decoded
    // anew.
    gammaIndex = index;
    dropPixels();
}

bool AM_DX2D_Graphic::loadPixels()
{
    if (!pixels.empty())
        return true;
    // The editor's graphics gamma decides; a graphic of no editor keeps its own index.
    if (const AM_ViewMan* vm = getViewMan())
        gammaIndex = vm->currentGraphicsGamma();
    std::vector<std::uint8_t> decoded;
    std::int32_t w = 0, h = 0, stride = 0;
    // A failed decode returns before any size or pixel field changes, and a later call tries the
    // file again.
    if (!AM_PngDecoder::decodePngFile(imagePath, gammaForIndex(gammaIndex), decoded, w, h, stride, true))
        return false;
    ++loads;
    pixels = std::move(decoded);
    imageWidth = w;
    imageHeight = h;
    bitmapWidth = std::uint32_t(w);
    bitmapHeight = std::uint32_t(h);
    rowBytes = std::uint32_t(stride);
    loaded = true;
    width = float(w);
    height = float(h);
    transparentPixels = false;
    // Every fourth byte is alpha: two pixels are tested at indices 3 and 7, and the first value
    // below 255 settles it.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        if (pixels[i] != 255)
        {
            transparentPixels = true;
            break;
        }
    return true;
}

bool AM_DX2D_Graphic::reload(bool withSiblings)
{
    // Reading waits for the next use, so nothing can fail here.
    if (loaded)
        dropPixels();
    return AM_PngGraphic::reload(withSiblings);
}

void AM_DX2D_Graphic::preparePixels()
{
    if (!prepared())
        loadPixels();
}

bool AM_DX2D_Graphic::ensureLoaded()
{
    preparePixels();
    return prepared();
}

// May read and decode the file on the calling thread; gives 0 when the image is not available.
float AM_DX2D_Graphic::getWidth()
{
    preparePixels();
    return prepared() ? float(imageWidth) : 0.0f;
}

float AM_DX2D_Graphic::getHeight()
{
    preparePixels();
    return prepared() ? float(imageHeight) : 0.0f;
}

const ID2D1Bitmap* AM_DX2D_Graphic::bitmapFor(ID2D1RenderTarget* target, std::uint32_t targetGeneration)
{
    if (!target)
        return nullptr;
    preparePixels();
    if (!prepared())
        return nullptr;
    // The pointer alone is not enough: a recreated target may reuse the old address, and then only
    // the generation tells them apart.
    if (bitmap && bitmapTarget == target && generation == targetGeneration)
        return bitmap.get();
    if (pixels.empty() && !loadPixels())
        return nullptr;
    Ref<ID2D1Bitmap> made;
    const D2D1_BITMAP_PROPERTIES props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f};
    if (FAILED(target->CreateBitmap({bitmapWidth, bitmapHeight}, pixels.data(), rowBytes, props, &made)) || !made)
    {
        // The decoded bytes stay after a failed upload, so the next attempt needs no file read.
        bitmap.reset();
        bitmapTarget = nullptr;
        return nullptr;
    }
    ++uploadCount;
    bitmap = made;
    bitmapTarget = target;
    generation = targetGeneration;
    // The device holds the image now; the file is read again when it is needed again.
    pixels.clear();
    pixels.shrink_to_fit();
    return bitmap.get();
}

void AM_DX2D_Graphic::paint(AM_Context& context, const AM_Rect& rect, float, float extra, float alpha,
                            const AM_Colour*, const AM_Colour*)
{
    preparePixels();
    auto* native = dynamic_cast<AM_DX2D_Context*>(&context);
    if (!native)
        return;
    // Only an unrotated, fully opaque draw takes the plain path; extra is passed on as degrees and
    // alpha as opacity.
    if (alpha == 1.0f && extra == 0.0f)
        native->drawGraphic(this, rect);
    else
        native->drawGraphicTransformed(this, rect, extra, alpha);
}
