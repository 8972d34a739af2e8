/*
 * Draws images, pixmaps, text and rectangle outlines with AGG into a premultiplied 32-bit pixel
 * map in memory and copies parts of that map to an X window. setBounds makes the map, and attach
 * ties AGG's buffer to it before AGG draws. A drawing method turns its rectangle into map pixels
 * with scale, origin and bounds, cuts it to the clip, then blends through AGG or writes the words
 * directly. Text goes through prepareTextEngine first, which loads a face when needed and sets its
 * size; the font folder, the font size and the system font finder are shared by all contexts of
 * the process. presentRect sends finished pixels to the window given by setOwnWindow.
 */
#include "AM_View/Software/AM_AGG_Context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_image_accessors.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_converter.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>
#include <fontconfig/fontconfig.h>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Font.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "AM_View/Software/AM_AGG_Graphic.h"
#include "platform/x11/AM_XcbConnection.h"

namespace
{
using PixfmtPre = agg::pixfmt_bgra32_pre;
using PixfmtStraight = agg::pixfmt_bgra32;
using RendererBase = agg::renderer_base<PixfmtPre>;
using FontEngine = agg::font_engine_freetype_int32;
using FontManager = agg::font_cache_manager<FontEngine>;
using Curves = agg::conv_curve<FontManager::path_adaptor_type>;
using Contour = agg::conv_contour<Curves>;

// Process-wide text state: every software context measures with the size any of them
// set last.
std::string& fontFolder()
{
    // Made at the first call, so other static initialisers may use the folder whatever order they
    // run in.
    static std::string folder;
    return folder;
}
// Kept without the scale: prepareTextEngine multiplies it by the context's own scale, so one value
// serves contexts of different scales.
float sharedFontSize = 9.0f;

// Declared ahead because the pointer below needs its address; the body stands at the end of the
// source.
std::string fontconfigFinder(const char* fileName);
AM_AGG_Context::SystemFontFinder systemFontFinder = &fontconfigFinder;

// A font file FreeType may open: a regular file within the font bound, so a pipe or a
// device in the fonts folder never stalls or floods the text engine.
bool fileExists(const std::string& path)
{
    std::string reason;
    if (AM_RegularFile::check(path, AM_RegularFile::kFontBound, reason)) return true;
    // Once per file: the text engine asks again at every draw while no face is loaded.
    static std::string lastRefused;
    // A missing file is a normal result while candidates are tried, so it is not logged. The last
    // refused path alone is remembered: two refused files tried in turn are logged each time.
    if (reason.find("No such file") == std::string::npos && path != lastRefused)
    {
        lastRefused = path;
        AM_STD::logPrintf("ERROR(AM_AGG_Context): font '%s' is not read: %s", path.c_str(), reason.c_str());
    }
    return false;
}

// Span converter: bilinear spans of straight-colour images become premultiplied before
// they are blended into the premultiplied map.
struct Premultiply
{
    // AGG's span_converter calls prepare before rendering; the conversion has no state, but the
    // method must exist for the template to compile.
    void prepare() {}
    void generate(agg::rgba8* span, int, int, unsigned len)
    {
        for (unsigned i = 0; i < len; ++i)
            span[i].premultiply();
    }
};

// A null colour gives opaque black. Channels are clamped and rounded to bytes, so 0.5 becomes 128,
// and then multiplied by alpha because the map holds premultiplied pixels.
agg::rgba8 premultipliedColour(const AM_Colour* c)
{
    float f[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (c) c->getRGBAf(f);
    auto byte = [](float v) {
        return static_cast<agg::int8u>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    agg::rgba8 colour(byte(f[0]), byte(f[1]), byte(f[2]), byte(f[3]));
    return colour.premultiply();
}

// Splits a word laid out as alpha, red, green, blue from the top byte down: 0x00FFFFFF becomes
// white with alpha 0. The colour is passed on as it stands, without premultiplying.
agg::rgba8 fromWord(std::uint32_t w)
{
    return agg::rgba8((w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF, w >> 24);
}
} // namespace

// The AGG objects one context draws with. Several hold references to members above them (format to
// buffer, renderer to format, fonts to engine, curves to fonts, contour to curves), so the order
// of declaration is the order of construction and must stay. For the same reason an instance must
// not be copied or moved.
struct AM_AGG_Context::Agg
{
    agg::rendering_buffer buffer;
    PixfmtPre format{buffer};
    RendererBase renderer{format};
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    agg::scanline_bin scanlineBin;
    agg::span_allocator<agg::rgba8> spans;
    FontEngine engine;
    FontManager fonts{engine};
    Curves curves{fonts.path_adaptor()};
    Contour contour{curves};

    Agg()
    {
        curves.approximation_scale(0.1);
        // Glyph polygons keep their own winding, so one contour width moves outer outlines and
        // holes in opposite directions and changes the weight of a letter. With detection on,
        // holes would be treated like outer outlines.
        contour.auto_detect_orientation(false);
    }
};

// Leaves the context without a map of its own making; until setBounds has made one, attach fails
// and the drawing methods return early.
AM_AGG_Context::AM_AGG_Context() : agg(std::make_unique<Agg>())
{
    setName("AGG_Context");
    setColourRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    agg->engine.hinting(true);
}

AM_AGG_Context::AM_AGG_Context(std::int32_t w, std::int32_t h) : AM_AGG_Context()
{
    bounds = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    clipStack[0] = clip = bounds;
    // During construction this call reaches the resize of this class, even when the object being
    // built is of a derived class that overrides it.
    resize(w, h);
}

// Defined here, where Agg is a complete type, as the unique_ptr needs for deleting it.
AM_AGG_Context::~AM_AGG_Context() = default;

// Must succeed before AGG draws. It compares address and size with what AGG holds, so repeated
// calls cost little and a new map is picked up at the next drawing. False means there is no map,
// or one without area.
bool AM_AGG_Context::attach()
{
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0) return false;
    auto* bytes = reinterpret_cast<agg::int8u*>(pixels);
    if (agg->buffer.buf() != bytes || static_cast<std::int32_t>(agg->buffer.width()) != pixelWidth ||
        static_cast<std::int32_t>(agg->buffer.height()) != pixelHeight)
    {
        // AGG counts the row length in bytes while stride counts 32-bit words. A positive value
        // makes row 0 the top row.
        agg->buffer.attach(bytes, static_cast<unsigned>(pixelWidth), static_cast<unsigned>(pixelHeight),
                           stride * 4);
        // The renderer keeps its own clip box, which still fits the buffer attached before;
        // without the reset, drawing would be cut to the old size.
        agg->renderer.reset_clipping(true);
    }
    return true;
}

// Changes the size and keeps the position held in bounds.
void AM_AGG_Context::resize(std::int32_t w, std::int32_t h)
{
    setBounds(bounds.x, bounds.y, static_cast<float>(w), static_cast<float>(h));
}

// Fractions of a pixel are cut off for the map but stay in bounds. An unchanged pixel size keeps
// the map and its contents; any accepted call resets the clip.
void AM_AGG_Context::setBounds(float x, float y, float w, float h)
{
    const auto iw = static_cast<std::int32_t>(w);
    const auto ih = static_cast<std::int32_t>(h);
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the test.
    // A refused size leaves the bounds, map and clip as they were.
    if (iw < 0 || ih < 0 || static_cast<std::int64_t>(iw) * ih > kMaxPixels)
    {
        AM_STD::logPrintf("ERROR(AM_AGG_Context::setBounds): %d x %d pixels refused", iw, ih);
        return;
    }
    bounds = {x, y, w, h};
    const bool newMap = !pixels || iw != pixelWidth || ih != pixelHeight;
    if (newMap)
    {
        // A new size is a new map: the base would keep a larger buffer with old pixels.
        if (pixels) AM_MemoryRecord::free(pixels, __FILE__, __LINE__);
        pixels = nullptr;
        mayAllocate = true;
        AM_Context::resize(iw, ih);
        noteOperation("aggResize");
    }
    // Rows are packed without padding, so the stride in words equals the width.
    pixelWidth = stride = iw;
    pixelHeight = ih;
    clipDepth = 0;
    clipOverflow = 0;
    // The clip is kept in unscaled units: a map 800 pixels wide at scale 2 has a clip 400 wide.
    // clipBox multiplies by the scale again.
    clipStack[0] = clip = {x, y, w / scale, h / scale};
    attach();
}

// The base call comes first because resize ends in setBounds, which divides by the scale to get
// the clip. If either size is 0, the resize is left out.
void AM_AGG_Context::setScale(float s, std::int32_t w, std::int32_t h)
{
    AM_Context::setScale(s, w, h);
    if (w != 0 && h != 0) resize(w, h);
}

// Starts a drawing pass with an empty clip stack, so a clip left pushed by an earlier pass cannot
// cut this one.
void AM_AGG_Context::beginDraw()
{
    clipDepth = 0;
    clipOverflow = 0;
    clipStack[0] = clip = {-bounds.x, -bounds.y, static_cast<float>(pixelWidth) / scale,
                           static_cast<float>(pixelHeight) / scale};
}

// Without a connection the window id is forced to 0, and presentRect then does nothing. The
// connection is held as a plain pointer and must stay valid while it is set here.
void AM_AGG_Context::setOwnWindow(AM_XcbConnection* c, std::uint32_t w)
{
    connection = c;
    window = c ? w : 0;
    setOwnWindowId(window);
}

// Draws this context's map into another context. Mode 0 takes the target's own blend mode. A
// device target with normal blending is offered the raw pixels first; whatever that path does not
// finish goes to the base class.
void AM_AGG_Context::drawOffscreen(AM_Context& target, const AM_Rect& rect, std::int32_t mode)
{
    if (!pixels) return;
    if (mode == 0) mode = target.getBlendMode();
    auto* device = dynamic_cast<AM_WindowsDXContext*>(&target);
    if (device)
    {
        if (mode == kBlendNormal)
        {
            device->setPixmapDrawInfo(this, getName(), static_cast<std::uint32_t>(pixelWidth),
                                      static_cast<std::uint32_t>(pixelHeight), static_cast<std::uint32_t>(version),
                                      getOperationLabel());
            AM_BitmapAccess access;
            // Pixel access goes through the virtual method rather than the pointer, so a derived
            // context can end its device drawing before the pixels are read.
            bitmapAccess(access, 0, "offscreenPixmap");
            if (access.pixels && access.width > 0 && access.height > 0 && access.stride >= access.width)
            {
                if (device->drawPixelsNative(access.pixels, access.width, access.height, access.stride * 4, &rect))
                    return;
                // Reached when the device declines the pixels. AM_DXHybrid_Context is such a
                // target: its drawPixelsNative returns false and it is a software context too, so
                // it takes the map through drawPixmap.
                if (auto* software = dynamic_cast<AM_AGG_Context*>(&target))
                {
                    software->drawPixmap(pixelView(), rect);
                    return;
                }
            }
        }
        // Other blend modes, an unusable pixel access and a declining target that is no software
        // context end up here, and the device is told before the base class composites.
        device->noteSoftwareComposite(mode);
    }
    AM_Context::drawOffscreen(target, rect, mode);
}

// The view points into the map and owns nothing; it is stale once setBounds makes a map of another
// size.
AM_PixelView AM_AGG_Context::pixelView() const
{
    return {pixels, pixelWidth, pixelHeight, stride};
}

// Position and size are rounded separately. At scale 1.5 with origin 0, x 3 and width 5 give 5 and
// 8, so the right edge is 13 although 8 * 1.5 is 12. At scale 1 fractions pass through unrounded.
void AM_AGG_Context::toDeviceRect(const AM_Rect& r, AM_Rect& out) const
{
    if (scale != 1.0f)
    {
        out = {static_cast<float>(static_cast<std::int32_t>(scale * r.x + origin.x + 0.5f)),
               static_cast<float>(static_cast<std::int32_t>(scale * r.y + origin.y + 0.5f)),
               static_cast<float>(static_cast<std::int32_t>(scale * r.width + 0.5f)),
               static_cast<float>(static_cast<std::int32_t>(scale * r.height + 0.5f))};
        return;
    }
    out = {r.x + origin.x, r.y + origin.y, r.width, r.height};
}

// Works in window pixels first, then finds the matching place in the map. Does nothing without a
// connection, a window or a map.
void AM_AGG_Context::presentRect(const AM_Rect& r, bool immediate)
{
    if (!connection || !window || !pixels) return;
    const float s = scale;
    const float W = static_cast<float>(pixelWidth);
    const float H = static_cast<float>(pixelHeight);
    float left = std::max(0.0f, s * r.x);
    float width = std::min(s * r.width, W - left);
    float top = std::max(0.0f, s * r.y);
    float height = std::min(s * r.height, H - top);
    // The casts below cut fractions off: a width of 799.6 on an 800 pixel map would lose its last
    // column, so anything within a pixel of the full size is taken as the full size.
    if (width > W - 1.0f) width = W;
    if (height > H - 1.0f) height = H;
    if (!immediate && top + height > H)
        AM_STD::logPrintf("Warning: The target rect is too big for the pixmap, this shouldn't happen. Clipping for "
                          "now but that's not cool, right? targetRect.h %f + targetRect.y %f < pixel_map->height() %d",
                          static_cast<double>(height), static_cast<double>(top), pixelHeight);
    auto dstX = static_cast<std::int32_t>(left);
    auto dstY = static_cast<std::int32_t>(top);
    auto w = static_cast<std::int32_t>(width);
    auto h = static_cast<std::int32_t>(height);
    // The map's corner lies at bounds in the window, so the source position is the window position
    // less bounds.
    std::int32_t srcX = dstX - static_cast<std::int32_t>(bounds.x);
    std::int32_t srcY = dstY - static_cast<std::int32_t>(bounds.y);
    // The rectangle starts left of the map. With bounds.x 10 and dstX 4, srcX is -6: the target
    // moves to 10, the width shrinks by 6 and the source starts at 0.
    if (srcX < 0)
    {
        dstX -= srcX;
        w += srcX;
        srcX = 0;
        AM_STD::logText("ALERT! Adjusted in.left");
    }
    if (srcY < 0)
    {
        dstY -= srcY;
        h += srcY;
        srcY = 0;
        AM_STD::logText("ALERT! Adjusted in.top");
    }
    // Cuts the height to the rows that exist below srcY, so the copy does not read beyond the end
    // of the map.
    if (srcY + h > pixelHeight)
    {
        h = pixelHeight - srcY;
        AM_STD::logText("ALERT! Adjusted in.bottom");
    }
    if (srcX + w > pixelWidth)
    {
        w = pixelWidth - srcX;
        AM_STD::logText("ALERT! Adjusted in.right");
    }
    // The cuts above can leave nothing, or a negative size.
    if (w < 1 || h < 1) return;
    connection->putPixels(window, pixels, stride, srcX, srcY, w, h, dstX, dstY);
}

// Gives the clip in map pixels as left, top, right, bottom with both ends included, cut to the
// map. Left and top are rounded down and right and bottom up, so pixels the clip covers in part
// belong to it: x 10.5 and width 20 at scale 1 give 10 to 31.
void AM_AGG_Context::clipBox(std::int32_t box[4]) const
{
    const float s = scale;
    std::int32_t x1 = static_cast<std::int32_t>(s * clip.x);
    std::int32_t x2 = static_cast<std::int32_t>(std::ceil(s * clip.width + s * clip.x));
    std::int32_t y1 = static_cast<std::int32_t>(s * clip.y);
    std::int32_t y2 = static_cast<std::int32_t>(std::ceil(s * clip.height + s * clip.y));
    // A clip with a negative width or height has its edges reversed; they are put in order before
    // the cut to the map.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, pixelWidth - 1);
    y2 = std::min(y2, pixelHeight - 1);
    if (x1 > x2 || y1 > y2)
    {
        // Marks an empty clip by a first index above the last, which gives the loops in replicate
        // no turn.
        box[0] = box[1] = 1;
        box[2] = box[3] = 0;
        return;
    }
    box[0] = x1;
    box[1] = y1;
    box[2] = x2;
    box[3] = y2;
}

void AM_AGG_Context::frameRect(const AM_Rect& r)
{
    if (!attach()) return;
    noteOperation("aggStrokeRect");
    std::int32_t box[4];
    clipBox(box);
    // The renderer's clip box stays set between calls, so each method that draws through the
    // renderer sets it from the current clip.
    agg->renderer.clip_box(box[0], box[1], box[2], box[3]);
    const agg::rgba8 c = premultipliedColour(currentColour);
    const float s = scale;
    const auto X1 = static_cast<std::int32_t>(s * (r.x + origin.x - bounds.x));
    const auto Y1 = static_cast<std::int32_t>(s * (r.y + origin.y - bounds.y));
    const auto X2 = static_cast<std::int32_t>(s * r.width + s * (r.x + origin.x - bounds.x));
    const auto Y2 = static_cast<std::int32_t>(s * r.height + s * (r.y + origin.y - bounds.y));
    // Each line stops one pixel short of the corner where the next begins, so every corner is
    // blended once; a translucent colour would otherwise show darker or lighter corners. Both end
    // pixels count: x 0 and width 10 at scale 1 cover columns 0 to 10.
    agg->renderer.blend_hline(X1, Y1, X2 - 1, c, agg::cover_full);
    agg->renderer.blend_vline(X2, Y1, Y2 - 1, c, agg::cover_full);
    agg->renderer.blend_hline(X1 + 1, Y2, X2, c, agg::cover_full);
    agg->renderer.blend_vline(X1, Y1 + 1, Y2, c, agg::cover_full);
}

namespace
{
// A null graphic becomes a default view, so callers make one usable() test before they touch the
// graphic itself.
AM_PixelView viewOf(AM_AGG_Graphic* g)
{
    return g ? g->pixelView() : AM_PixelView{};
}
} // namespace

void AM_AGG_Context::drawImage(AM_AGG_Graphic* g, const AM_Rect& r)
{
    const AM_PixelView image = viewOf(g);
    if (!image.usable())
    {
        AM_STD::logText("Graphic is NULL");
        return;
    }
    drawImagePixels(image, g->hasTransparentPixels(), r);
}

// Rounds the target to whole pixels, then copies when the size nearly matches the image and
// filters otherwise. An image 100 wide drawn at 99.6 rounds to 100 and is copied; at 150 it is
// stretched.
void AM_AGG_Context::drawImagePixels(const AM_PixelView& image, bool hasAlpha, const AM_Rect& r)
{
    if (!image.usable() || !attach())
    {
        AM_STD::logText("Graphic is NULL");
        return;
    }
    noteOperation("aggDrawImage");
    // Pictures, pixmaps and text are placed as the fills are: an offscreen's origin puts
    // its owner at its corner.
    const double s = scale;
    const double x = std::floor(s * (r.x + origin.x - bounds.x) + 0.5);
    const double y = std::floor(s * (r.y + origin.y - bounds.y) + 0.5);
    const double w = std::floor(s * r.width + 0.5);
    const double h = std::floor(s * r.height + 0.5);
    if (std::fabs(image.width - w) <= 1.0 && std::fabs(image.height - h) <= 1.0)
    {
        // Within a pixel of the image's own size: copied row by row, no filter.
        copyImage(image, hasAlpha, r);
        return;
    }
    // The matrix below divides by both sizes.
    if (w <= 0.0 || h <= 0.0) return;
    // The matrix leads from map pixels back to image pixels, as AGG's interpolator needs. An image
    // 100 wide drawn 200 wide at x 50 has factor 0.5 and offset -25: pixel 50 reads column 0 and
    // pixel 250 would read column 100.
    const double m[6] = {image.width / w, 0.0, 0.0, image.height / h, -x * image.width / w, -y * image.height / h};
    const double area[4] = {x, y, x + w, y + h};
    // A stretched image ends at its own edge pixels: blending in a colour from beyond
    // them would light or darken a band along every edge.
    fillImageSpans(image, false, m, area, 0x00FFFFFFu, true);
}

// Fills the rectangle `area` with image pixels looked up through `m`. The area decides what is
// covered and the matrix what is seen there, so cutting the area does not shift the picture.
// padEdges matters for straight images alone, and with it the background is not used.
void AM_AGG_Context::fillImageSpans(const AM_PixelView& image, bool premultiplied, const double m[6],
                                    const double area[4], std::uint32_t background, bool padEdges)
{
    std::int32_t box[4];
    clipBox(box);
    agg->renderer.clip_box(box[0], box[1], box[2], box[3]);
    agg->rasterizer.reset();
    // The clip box includes its last pixel while the rasterizer clips at coordinates, where that
    // pixel ends one further on. Without the + 1 the last column and row would be lost.
    agg->rasterizer.clip_box(box[0], box[1], box[2] + 1, box[3] + 1);
    agg->rasterizer.move_to_d(area[0], area[1]);
    agg->rasterizer.line_to_d(area[2], area[1]);
    agg->rasterizer.line_to_d(area[2], area[3]);
    agg->rasterizer.line_to_d(area[0], area[3]);
    agg->rasterizer.close_polygon();

    // The filter reads the source only; AGG's pixel formats take a mutable buffer.
    agg::rendering_buffer source(reinterpret_cast<agg::int8u*>(const_cast<std::uint32_t*>(image.pixels)),
                                 static_cast<unsigned>(image.width), static_cast<unsigned>(image.height),
                                 image.strideWords * 4);
    agg::trans_affine matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
    agg::span_interpolator_linear<> interpolator(matrix);
    if (premultiplied)
    {
        // These pixels are already multiplied by alpha, so they go to the renderer without the
        // Premultiply step, which would darken them a second time.
        agg::pixfmt_bgra32_pre format(source);
        agg::span_image_filter_rgba_bilinear_clip<agg::pixfmt_bgra32_pre, agg::span_interpolator_linear<>> filter(
            format, fromWord(background), interpolator);
        agg::render_scanlines_aa(agg->rasterizer, agg->scanline, agg->renderer, agg->spans, filter);
        return;
    }
    PixfmtStraight format(source);
    if (padEdges)
    {
        using Edges = agg::image_accessor_clone<PixfmtStraight>;
        // Reads beyond the image return the nearest edge pixel, which is why this branch needs no
        // background colour.
        Edges edges(format);
        using Padded = agg::span_image_filter_rgba_bilinear<Edges, agg::span_interpolator_linear<>>;
        Padded filter(edges, interpolator);
        Premultiply premultiply;
        agg::span_converter<Padded, Premultiply> spans(filter, premultiply);
        agg::render_scanlines_aa(agg->rasterizer, agg->scanline, agg->renderer, agg->spans, spans);
        return;
    }
    using Filter = agg::span_image_filter_rgba_bilinear_clip<PixfmtStraight, agg::span_interpolator_linear<>>;
    // Where the matrix leads outside the image the filter takes the background colour, and it
    // mixes that colour into the edge pixels.
    Filter filter(format, fromWord(background), interpolator);
    Premultiply premultiply;
    agg::span_converter<Filter, Premultiply> spans(filter, premultiply);
    agg::render_scanlines_aa(agg->rasterizer, agg->scanline, agg->renderer, agg->spans, spans);
}

void AM_AGG_Context::drawImageAlpha100(AM_AGG_Graphic* g, const AM_Rect& r)
{
    const AM_PixelView image = viewOf(g);
    if (!image.usable() || !pixels)
    {
        AM_STD::logText("Graphic is NULL");
        return;
    }
    noteOperation("aggDrawImageAlpha100");
    // Copies pixel for pixel, without stretching: the rectangle sets the place and the largest
    // extent, not a size to scale to. AGG is not involved, so a map is enough and attach is not
    // needed.
    copyImage(image, true, r);
}

void AM_AGG_Context::drawImageOpaque100(AM_AGG_Graphic* g, const AM_Rect& r)
{
    const AM_PixelView image = viewOf(g);
    if (!image.usable() || !pixels)
    {
        AM_STD::logText("Graphic is NULL");
        return;
    }
    noteOperation("aggDrawImageOpaque100");
    // Without blending the source words replace those in the map, alpha byte included.
    copyImage(image, false, r);
}

void AM_AGG_Context::drawImageOpaque200(AM_AGG_Graphic* g, const AM_Rect& r)
{
    replicate(g, r, 2, 1, "aggDrawImageOpaque200");
}

void AM_AGG_Context::drawImageOpaque250(AM_AGG_Graphic* g, const AM_Rect& r)
{
    replicate(g, r, 5, 2, "aggDrawImageOpaque250");
}

// Enlarges by num / den by repeating pixels, without a filter and without blending. The rectangle
// gives the position only; the size comes from the image, so 40 pixels at 5 / 2 become 100.
void AM_AGG_Context::replicate(AM_AGG_Graphic* g, const AM_Rect& r, std::int32_t num, std::int32_t den,
                               const char* label)
{
    const AM_PixelView image = viewOf(g);
    if (!image.usable() || !pixels)
    {
        AM_STD::logText("Graphic is NULL");
        return;
    }
    noteOperation(label);
    std::int32_t box[4];
    clipBox(box);
    const auto x0 = static_cast<std::int32_t>(scale * (r.x + origin.x - bounds.x));
    const auto y0 = static_cast<std::int32_t>(scale * (r.y + origin.y - bounds.y));
    const std::int32_t w = image.width * num / den;
    const std::int32_t h = image.height * num / den;
    // Rows are written top row first: the map is top-down, so the image stays upright.
    for (std::int32_t j = std::max(0, box[1] - y0); j < h && y0 + j <= box[3]; ++j)
    {
        // Integer division picks the source row, and the inner loop picks columns the same way. At
        // 5 / 2, indexes 0 to 4 read 0, 0, 0, 1, 1: source pixels are repeated three and two times
        // in turn. Starting at the clip's edge skips hidden rows, so y0 -10 with the clip at 0
        // starts at row 10 of the enlarged image.
        const std::uint32_t* src = image.pixels + static_cast<std::size_t>(j * den / num) * image.strideWords;
        std::uint32_t* dst = pixels + static_cast<std::size_t>(y0 + j) * stride;
        for (std::int32_t i = std::max(0, box[0] - x0); i < w && x0 + i <= box[2]; ++i)
            dst[x0 + i] = src[i * den / num];
    }
}

void AM_AGG_Context::areaInClip(double x, double y, double w, double h, double out[4]) const
{
    // The rectangle, cut to the clip with a small margin so the filter's edge pixels stay.
    const double s = scale;
    const double clipLeft = clip.x * s;
    const double clipRight = (clip.x + clip.width) * s;
    const double clipTop = clip.y * s;
    const double clipBottom = (clip.y + clip.height) * s;
    // With the clip from 100 to 200, a rectangle from 50 to 350 becomes 99 to 202. Sides inside
    // the clip stay, but for one extra pixel at the right and bottom.
    out[0] = x < clipLeft ? clipLeft - 1.0 : x;
    out[2] = x + w > clipRight ? clipRight + 2.0 : x + w + 1.0;
    out[1] = y < clipTop ? clipTop - 1.0 : y;
    out[3] = y + h > clipBottom ? clipBottom + 2.0 : y + h + 1.0;
}

void AM_AGG_Context::drawImageTransform(AM_AGG_Graphic* g, const AM_Rect& r, float degrees, float opacity)
{
    const AM_PixelView image = viewOf(g);
    if (!image.usable() || !attach())
    {
        AM_STD::logText("Graphic is NULL");
        return;
    }
    noteOperation("aggDrawImageTransform");
    const double s = scale;
    const double x = s * (r.x + origin.x - bounds.x);
    const double y = s * (r.y + origin.y - bounds.y);
    const double w = s * r.width;
    const double h = s * r.height;
    // A size of 0 would divide by zero in the scaling below.
    if (w <= 0.0 || h <= 0.0) return;
    // Built from map to image: the rectangle's centre moves to 0, sizes become image pixels, the
    // turn follows, and 0 then moves to the image's centre. The order matters, as each step works
    // on the result of the one before.
    agg::trans_affine m = agg::trans_affine_translation(-(x + w / 2.0), -(y + h / 2.0));
    m *= agg::trans_affine_scaling(image.width / w, image.height / h);
    m *= agg::trans_affine_rotation(degrees * agg::pi / 180.0);
    m *= agg::trans_affine_translation(image.width / 2.0, image.height / 2.0);
    const double matrix[6] = {m.sx, m.shy, m.shx, m.sy, m.tx, m.ty};
    double area[4];
    // The filled area is the unturned rectangle, so corners of the picture that turn out of it by
    // more than the margin are not drawn.
    areaInClip(x, y, w, h, area);
    const auto grey = static_cast<std::uint32_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f);
    fillImageSpans(image, false, matrix, area, grey << 16 | grey << 8 | grey);
}

// Position and size are not rounded here, and the filter runs even at the map's own size, so a
// fractional position gives softened pixels.
void AM_AGG_Context::drawPixmap(const AM_PixelView& map, const AM_Rect& r)
{
    if (!map.usable() || !attach()) return;
    noteOperation("aggDrawPixmap");
    const double s = scale;
    const double w = s * r.width;
    const double h = s * r.height;
    const double x = s * (r.x + origin.x - bounds.x);
    const double y = s * (r.y + origin.y - bounds.y);
    if (w <= 0.0 || h <= 0.0) return;
    const double m[6] = {map.width / w, 0.0, 0.0, map.height / h, -x * map.width / w, -y * map.height / h};
    double area[4];
    areaInClip(x, y, w, h, area);
    // The source is premultiplied already, so its background is transparent black.
    fillImageSpans(map, true, m, area, 0);
}

// Copies image pixels one to one into the part of the rectangle inside the clip. `blend` lays
// straight-alpha pixels over the map; otherwise rows are copied as they are.
void AM_AGG_Context::copyImage(const AM_PixelView& image, bool blend, const AM_Rect& at)
{
    // Where the buffer holds the rectangle: the clip is kept there too.
    const AM_Rect r{at.x + origin.x, at.y + origin.y, at.width, at.height};
    const float s = scale;
    const float cx = clip.x, cy = clip.y, cw = clip.width, ch = clip.height;
    // The four values say how far the rectangle sticks out of the clip on each side. With x 10 and
    // width 100 and a clip from 30 to 80, left is 20 and right 30; at scale 1 that leaves 50
    // columns, written from map column 30 and read from image column 20.
    const float left = std::max(cx - r.x, 0.0f);
    const float top = std::max(cy - r.y, 0.0f);
    const float right = std::max(r.x + r.width - (cx + cw), 0.0f);
    const float bottom = std::max(r.y + r.height - (cy + ch), 0.0f);
    auto columns = static_cast<std::int32_t>((r.width - left - right) * s);
    auto rows = static_cast<std::int32_t>((r.height - top - bottom) * s);
    // Where the clip cuts both the right and the bottom, one more column and row make up for the
    // fraction the casts dropped; the limits below keep them inside the map and the image.
    if (right != 0.0f && bottom != 0.0f)
    {
        ++columns;
        ++rows;
    }
    const auto dstX = static_cast<std::int32_t>((r.x + left) * s);
    const auto dstY = static_cast<std::int32_t>((r.y + top) * s);
    const auto srcX = static_cast<std::int32_t>(s * left);
    const auto srcY = static_cast<std::int32_t>(s * top);
    // Never past the map or the image, whatever the rounding above gave.
    rows = std::min({rows, pixelHeight - dstY, image.height - srcY});
    // A rectangle larger than the image leaves the rest of its area untouched.
    columns = std::min({columns, pixelWidth - dstX, image.width - srcX});
    if (rows < 1 || columns < 1 || dstX < 0 || dstY < 0 || srcX < 0 || srcY < 0) return;
    for (std::int32_t j = 0; j < rows; ++j)
    {
        const std::uint32_t* src = image.pixels + static_cast<std::size_t>(srcY + j) * image.strideWords + srcX;
        std::uint32_t* dst = pixels + static_cast<std::size_t>(dstY + j) * stride + dstX;
        if (!blend)
        {
            std::memcpy(dst, src, static_cast<std::size_t>(columns) * 4u);
            continue;
        }
        for (std::int32_t i = 0; i < columns; ++i)
            dst[i] = blendStraightOver(dst[i], src[i]);
    }
}

std::uint32_t AM_AGG_Context::blendStraightOver(std::uint32_t d, std::uint32_t s)
{
    // A straight source over a premultiplied destination: the result is premultiplied.
    const std::uint32_t a = s >> 24;
    // The rounding below would dim an opaque pixel by one step and darken what lies under
    // an invisible one; those two cases are exact.
    if (a == 255) return s;
    if (a == 0) return d;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const std::uint32_t dc = (d >> shift) & 0xFF;
        const std::uint32_t sc = (s >> shift) & 0xFF;
        // Half transparent red 0x80FF0000 over opaque black: a is 128, red becomes (255 * 128 +
        // 127) / 256 = 127, and alpha 128 + 127 = 255, so the result is 0xFF7F0000.
        const std::uint32_t c = (dc * (255 - a) + 127) / 256 + (sc * a + 127) / 256;
        out |= std::min<std::uint32_t>(c, 255) << shift;
    }
    const std::uint32_t alpha = a + ((d >> 24) * (255 - a) + 127) / 256;
    return out | std::min<std::uint32_t>(alpha, 255) << 24;
}

// ---- text ----

void AM_AGG_Context::setSharedFontFolder(const std::string& folder)
{
    // The getter returns a reference to this very string, so it may come back as the argument. A
    // new folder also changes the key in loadTextFont, which gives a refused face another try; a
    // context whose face is loaded keeps it.
    if (&folder != &fontFolder()) fontFolder() = folder;
}

const std::string& AM_AGG_Context::getSharedFontFolder()
{
    return fontFolder();
}

void AM_AGG_Context::setSystemFontFinder(SystemFontFinder finder)
{
    // Null brings back the fontconfig search, so the pointer can be called without a test.
    systemFontFinder = finder ? finder : &fontconfigFinder;
}

std::string AM_AGG_Context::findSystemFont(const char* fileName)
{
    return systemFontFinder(fileName);
}

// The fallback when the font has no path of its own: a system font first, then Vera.ttf in the
// given folder. An empty result means neither can be used.
std::string AM_AGG_Context::findTextFontFile(const std::string& folder)
{
    std::string system = findSystemFont("l_10646.ttf");
    if (!system.empty() && fileExists(system)) return system;
    if (!folder.empty())
    {
        std::string vera = folder;
        if (vera.back() != '/') vera += '/';
        vera += "Vera.ttf";
        if (fileExists(vera)) return vera;
    }
    return {};
}

float AM_AGG_Context::getSharedFontSize()
{
    return sharedFontSize;
}

// Loads nothing yet; clearing fontLoaded makes the next prepareTextEngine do it. Setting the same
// pointer again changes nothing, even if the font's path has changed since. The font is kept by
// pointer and read at later loads.
void AM_AGG_Context::setFont(AM_Font* f)
{
    if (f == font) return;
    font = f;
    fontLoaded = false;
    if (f) f->makeRendererPath();
}

void AM_AGG_Context::setFontSize(float size)
{
    // Text is measured and drawn with the shared size. No face is reloaded, since
    // prepareTextEngine sets the size each time.
    fontSize = size;
    sharedFontSize = size;
}

void AM_AGG_Context::setTextAntialiasing(bool on)
{
    textAntialiasing = on;
    // The rendering mode belongs to the loaded face, so a change needs a reload. Without a face,
    // the next text call loads one in the right mode.
    if (fontLoaded && on != loadedAntialiasing) loadTextFont(on ? agg::glyph_ren_outline : agg::glyph_ren_native_mono);
}

bool AM_AGG_Context::loadTextFont(std::int32_t mode)
{
    loadedAntialiasing = textAntialiasing;
    // The text engine asks at every draw while no face is loaded: a face refused once (no
    // file, a pipe or device in its place, a file FreeType cannot read) stays refused until
    // the font or the font folder changes, without another look-up or file check.
    std::string key = font && font->getRendererPath() ? font->getRendererPath() : "";
    // The separator keeps path and folder apart: without it "a" with "bc" and "ab" with "c" would
    // make the same key.
    key += '\n';
    key += fontFolder();
    if (fontRefused && key == refusedFont) return fontLoaded = false;
    const std::string found = findTextFontFile(fontFolder());
    // Matches the whole file name: "/x/Vera.ttf" counts, "/x/MyVera.ttf" does not. The test for
    // exactly 8 characters comes first so that the index size - 9 stays valid.
    if (!found.empty() && found.size() >= 8 && found.compare(found.size() - 8, 8, "Vera.ttf") == 0 &&
        (found.size() == 8 || found[found.size() - 9] == '/'))
        AM_STD::logText("using VERA!");
    // The font's own path wins over the fallback. `file` may point into `found`, which must
    // therefore live until the load is done.
    const char* file = font && font->getRendererPath() ? font->getRendererPath() : found.c_str();
    // The file is checked before FreeType opens it; the order of the && terms ensures that.
    fontLoaded = file[0] != 0 && fileExists(file) && agg->engine.load_font(file, 0, static_cast<agg::glyph_rendering>(mode));
    // Counts attempts, failed ones too, but not calls answered from the refused key.
    ++fontLoads;
    fontRefused = !fontLoaded;
    refusedFont = fontRefused ? std::move(key) : std::string();
    return fontLoaded;
}

// Must run before glyphs are measured or drawn, because the size, scale or smoothing may have
// changed since the last text. Returns false when no face can be loaded.
bool AM_AGG_Context::prepareTextEngine()
{
    FontEngine& e = agg->engine;
    // Font outlines have y pointing up, the map has it pointing down.
    e.flip_y(true);
    // Smoothed text is set up at four times its size and shrunk by 0.25, so the whole-number size
    // below works in quarter pixels: size 9 at scale 1.1 gives 39, a letter size of 9.75, where
    // plain text would get 9.
    const double c = sharedFontSize * (textAntialiasing ? 4.0 : 1.0);
    agg::trans_affine t;
    if (textAntialiasing) t = agg::trans_affine_scaling(0.25);
    e.transform(t);
    agg->curves.approximation_scale(curveTolerance);
    agg->contour.width(c * contourFactor * 0.01);
    if (!fontLoaded || loadedAntialiasing != textAntialiasing)
        loadTextFont(textAntialiasing ? agg::glyph_ren_outline : agg::glyph_ren_native_mono);
    if (!fontLoaded) return false;
    e.hinting(true);
    // The size is set after loading, once there is a face to apply it to.
    const double pixels = std::floor(c * scale);
    e.height(pixels);
    e.width(pixels);
    return true;
}

// Adds up advances and kerning in device pixels, walking the text as drawText does so that
// measured and drawn widths agree. The engine must be prepared; characters without a glyph add
// nothing.
double AM_AGG_Context::advanceOf(const char* text)
{
    FontManager& fm = agg->fonts;
    double x = 0.0;
    double y = 0.0;
    // Otherwise the first glyph would be kerned against the last one of the previous text.
    fm.reset_last_glyph();
    for (const char* p = text; *p;)
    {
        std::int32_t length = 1;
        const std::uint32_t code = AM_STD::decodeUtf8Char(p, length);
        // Moves on by at least one byte, so a byte sequence the decoder cannot read does not stall
        // the loop.
        p += std::max(length, 1);
        const agg::glyph_cache* glyph = fm.glyph(code);
        if (!glyph) continue;
        fm.add_kerning(&x, &y);
        x += glyph->advance_x;
        y += glyph->advance_y;
    }
    return x;
}

AM_TextSize AM_AGG_Context::measureText(const char* text)
{
    if (!text) return {};
    contourFactor = 0.9;
    if (!prepareTextEngine()) return {};
    // The height is the font size in device pixels, whatever the text; null text or a missing face
    // gives an empty size.
    return {static_cast<float>(advanceOf(text)), sharedFontSize * scale};
}

float AM_AGG_Context::textPenX(float x, float width, float textWidth, std::int32_t alignment)
{
    // Cutting the text width to a whole number keeps the pen steady. With x 10, width 100 and text
    // 40.7 wide, centring starts at 40 and right alignment at 70; other values start at 10.
    const auto whole = static_cast<float>(static_cast<std::int32_t>(textWidth));
    if (alignment == 1) return x + (width - whole) * 0.5f;
    if (alignment == 2) return x + width - whole;
    return x;
}

void AM_AGG_Context::drawText(const char* text, const AM_Rect& r, std::int32_t alignment, std::int32_t flags)
{
    if (!text || !attach()) return;
    const float x = r.x + origin.x - bounds.x;
    const float y = r.y + origin.y - bounds.y;
    // Text whose rectangle lies wholly outside the clip is dropped before any font work.
    if (x > clip.x + clip.width || x + r.width < clip.x || y > clip.y + clip.height || y + r.height < clip.y) return;
    noteOperation("aggDisplayText");
    std::int32_t box[4];
    clipBox(box);
    agg->renderer.clip_box(box[0], box[1], box[2], box[3]);
    const agg::rgba8 colour = premultipliedColour(currentColour);
    contourFactor = 0.9;
    curveTolerance = 0.1;
    if (!prepareTextEngine())
    {
        AM_STD::logText("No load font, arrrgh!");
        return;
    }
    const char* shown = fitTextMiddle(text, scale * r.width);
    // fitTextMiddle measured with the same engine state; the engine is set up again
    // because measuring may have reloaded the font.
    prepareTextEngine();
    const float s = scale;
    const float size = sharedFontSize;
    // advanceOf counts device pixels; dividing by the scale brings the width back to the units of
    // the rectangle, which textPenX needs.
    const float T = static_cast<float>(advanceOf(shown)) / s;
    const float penX = textPenX(x, r.width, T, alignment);
    // With flags set the text is centred in height: y 0, height 20 and size 9 put the baseline at
    // 14.5. Otherwise it lies one font size below the top.
    const float baseline = flags ? y + (r.height + size) * 0.5f : y + size;
    // The pen starts on a whole pixel; later advances may add fractions.
    double px = static_cast<std::int32_t>(s * penX);
    double py = static_cast<std::int32_t>(s * baseline);

    FontManager& fm = agg->fonts;
    // advanceOf has just left its last glyph behind, which would kern the first one drawn.
    fm.reset_last_glyph();
    agg::renderer_scanline_aa_solid<RendererBase> solid(agg->renderer);
    agg::renderer_scanline_bin_solid<RendererBase> binary(agg->renderer);
    solid.color(colour);
    binary.color(colour);
    for (const char* p = shown; *p;)
    {
        std::int32_t length = 1;
        const std::uint32_t code = AM_STD::decodeUtf8Char(p, length);
        p += std::max(length, 1);
        const agg::glyph_cache* glyph = fm.glyph(code);
        if (!glyph)
        {
            AM_STD::logText("no glyph...");
            continue;
        }
        // Kerning moves the pen before the adaptors are placed at it; the other way round the
        // glyph would be drawn unkerned.
        fm.add_kerning(&px, &py);
        fm.init_embedded_adaptors(glyph, px, py);
        // A bitmap glyph without ink (a space) has no scanlines; AGG's adaptor would offset
        // its empty bounds, the largest integer, and overflow.
        const bool bitmap = glyph->data_type == agg::glyph_data_mono || glyph->data_type == agg::glyph_data_gray8;
        // Reversed bounds mark a glyph without ink; the pen still advances, so the gap of a space
        // remains.
        if (bitmap && (glyph->bounds.x1 > glyph->bounds.x2 || glyph->bounds.y1 > glyph->bounds.y2))
        {
            px += glyph->advance_x;
            py += glyph->advance_y;
            continue;
        }
        switch (glyph->data_type)
        {
        case agg::glyph_data_mono:
            agg::render_scanlines(fm.mono_adaptor(), fm.mono_scanline(), binary);
            break;
        case agg::glyph_data_gray8:
            agg::render_scanlines(fm.gray8_adaptor(), fm.gray8_scanline(), solid);
            break;
        case agg::glyph_data_outline:
            agg->rasterizer.reset();
            agg->rasterizer.clip_box(box[0], box[1], box[2] + 1, box[3] + 1);
            // The contour changes the weight of the letters; with a factor near 0 the plain curves
            // are drawn instead.
            if (std::fabs(contourFactor) <= 0.01)
                agg->rasterizer.add_path(agg->curves);
            else
                agg->rasterizer.add_path(agg->contour);
            agg::render_scanlines(agg->rasterizer, agg->scanline, solid);
            break;
        default:
            break;
        }
        px += glyph->advance_x;
        py += glyph->advance_y;
    }
}

namespace
{
// Searches the installed fonts for an exact, case-sensitive file name and returns the first full
// path found, or an empty string.
std::string fontconfigFinder(const char* fileName)
{
    std::string result;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    // An empty pattern matches every font, and the object set limits the answer to file paths. A
    // null configuration means fontconfig's current one.
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    const std::size_t nameLength = std::strlen(fileName);
    for (int i = 0; set && i < set->nfont && result.empty(); ++i)
    {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        // Copied because the string belongs to the font set, which is destroyed below.
        const std::string path(reinterpret_cast<const char*>(file));
        // The character before the name must be a slash, so a longer name with the same ending
        // does not match; the strict size test keeps that index valid.
        if (path.size() > nameLength && path.compare(path.size() - nameLength, nameLength, fileName) == 0 &&
            path[path.size() - nameLength - 1] == '/')
            result = path;
    }
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return result;
}
} // namespace
