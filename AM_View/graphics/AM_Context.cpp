/*
 * Keeps the state of one drawing surface (pixels, clip, origin, scale, current colour) and hands
 * it to the rasterizer. Callers set state first; preparePaint then turns it into pixel clip
 * bounds, a colour and a shading kind. The pixel memory can come late: operations that need it go
 * through ensureBuffer, which allocates on first use. Writers report through noteOperation, which
 * moves the version on. The clip is held in logical units, so resize and setScale both reset it,
 * while text and clip code divide or multiply by the scale.
 */
#include "AM_View/graphics/AM_Context.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "AM_View/objects/AM_NameField.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

const AM_Name32 resampleFilterNames[9] = {{"Nearest Neighbour"}, {"Bilinear"},     {"Cubic"},
                                          {"Catrom"},            {"Mitchell"},     {"Cubic 2pass"},
                                          {"Catrom 2pass"},      {"Mitchell 2pass"}, {""}};

namespace
{
// Contexts made on the modulation wires' worker thread take their version too.
std::atomic<std::uint32_t> gVersionCounter{0};

// The next value of a version, skipping 0 when it wraps.
std::int32_t advanced(std::int32_t v)
{
    // The addition is done unsigned because signed overflow is undefined. From -1 (0xFFFFFFFF) the
    // sum wraps to 0 and becomes 1.
    std::uint32_t next = static_cast<std::uint32_t>(v) + 1u;
    if (next == 0) next = 1;
    return static_cast<std::int32_t>(next);
}

std::int32_t newContextVersion()
{
    // fetch_add returns the old value, hence the + 1. Relaxed order is enough because only the
    // uniqueness of the number matters, not the order of other memory. If the counter wraps to 0,
    // a second number is taken.
    std::uint32_t v = gVersionCounter.fetch_add(1, std::memory_order_relaxed) + 1u;
    if (v == 0) v = gVersionCounter.fetch_add(1, std::memory_order_relaxed) + 1u;
    return static_cast<std::int32_t>(v);
}

// Precomputed c * 255 / alpha for bytes, so that unpremultiplying a pixel needs no division. The
// row for alpha d has d + 1 entries, for c from 0 to d. With the single entry for alpha 0 that
// makes 1 + (2 + 3 + ... + 256) = 32896 bytes.
struct DivisionTable
{
    // Offset of each alpha's row in bytes: row 1 starts at 1, row 2 at 3, row 3 at 6. The last row
    // starts at 32640, which still fits in 16 bits.
    std::array<std::uint16_t, 256> start{};
    std::array<std::uint8_t, 32896> bytes{};

    DivisionTable()
    {
        std::uint32_t next = 1; // entry 0 belongs to alpha 0
        for (std::uint32_t d = 1; d < 256; ++d)
        {
            start[d] = static_cast<std::uint16_t>(next);
            for (std::uint32_t k = 0; k <= d; ++k)
                bytes[next + k] = static_cast<std::uint8_t>((255u * k + k / 2u) / d);
            next += d + 1;
        }
    }
};

const DivisionTable& divisionTable()
{
    // A function-local static is built once, on the first call, even when several threads arrive
    // together.
    static const DivisionTable table;
    return table;
}

// Built with the library, before any context exists.
[[maybe_unused]] const DivisionTable& gDivisionTableAtLoad = divisionTable();
} // namespace

// Looks up the unpremultiplied component: alpha 51 and c 10 give 50. Both inputs are limited
// first, because a c above alpha would read into the next alpha's row; such a c gives 255.
std::uint8_t unpremultiplyByte(std::uint32_t alpha, std::uint32_t c)
{
    if (alpha == 0) return 0;
    alpha = std::min(alpha, 255u);
    const DivisionTable& t = divisionTable();
    return t.bytes[t.start[alpha] + std::min(c, alpha)];
}

// The alpha byte is neither read nor divided out, so premultiplied pixels have to be
// unpremultiplied by the caller beforehand.
void pixelToHsv(const std::uint8_t* bgra, float& hue, float& saturation, float& value)
{
    rgbToHsvComponents(bgra[2] / 255.0f, bgra[1] / 255.0f, bgra[0] / 255.0f, hue, saturation, value);
}

// Leaves the alpha byte as it is. With no saturation the hue is not looked at and all three
// components equal the value. Adding 0.5 before truncating rounds to nearest: a grey of 0.5 gives
// 127.5 + 0.5, byte 128.
void hsvToPixel(std::uint8_t* bgra, float hue, float saturation, float value)
{
    float rgb[3] = {value, value, value};
    if (saturation > 0.0f) hsvToRgbComponents(hue, saturation, value, true, rgb);
    for (int i = 0; i < 3; ++i)
        bgra[2 - i] = truncToByte(rgb[i] * 255.0f + 0.5f);
}

AM_Context::AM_Context() : version(newContextVersion())
{
    path.reserve(4000);
}

AM_Context::~AM_Context()
{
    if (pixels) AM_MemoryRecord::free(pixels, __FILE__, __LINE__);
}

// Sets the size in pixels and resets the clip to the whole surface. Negative or too large sizes
// are refused and change nothing. The product is taken in 64 bits so that the check itself cannot
// overflow.
void AM_Context::resize(std::int32_t w, std::int32_t h)
{
    if (w < 0 || h < 0 || static_cast<std::int64_t>(w) * h > kMaxPixels)
    {
        AM_STD::logPrintf("ERROR(AM_Context::resize): %d x %d pixels refused, the context keeps %d x %d", w, h,
                          pixelWidth, pixelHeight);
        return;
    }
    noteOperation("resize");
    clip = {0.0f, 0.0f, static_cast<float>(w) / scale, static_cast<float>(h) / scale};
    // Must be read before the new dimensions are stored. Room is judged by the present dimensions,
    // not by what was once allocated: going from 100 x 100 to 50 x 50 keeps the memory, and going
    // back to 100 x 100 allocates anew.
    const std::int64_t oldSize = static_cast<std::int64_t>(stride) * pixelHeight;
    const std::int64_t newSize = static_cast<std::int64_t>(w) * h;
    pixelWidth = stride = w;
    pixelHeight = h;
    // Reused memory keeps its old contents, now read with the new stride; a caller who needs an
    // empty surface calls clear.
    if (pixels && oldSize >= newSize) return;
    if (pixels)
    {
        AM_MemoryRecord::free(pixels, __FILE__, __LINE__);
        pixels = nullptr;
    }
    // Without mayAllocate the size is recorded but pixels stays null until ensureBuffer asks for
    // the memory.
    if (newSize == 0 || !mayAllocate) return;
    const auto bytes = static_cast<std::uint64_t>(newSize) * sizeof(std::uint32_t);
    pixels = static_cast<std::uint32_t*>(AM_MemoryRecord::alloc(bytes, __FILE__, __LINE__));
    if (pixels)
        std::memset(pixels, 0, bytes);
    else
        AM_STD::logPrintf("ERROR(AM_Context::resize): no memory for %d x %d pixels", w, h);
}

// Logical rectangle to pixels. At scale 1 fractions pass through unrounded; at other scales each
// value is rounded by itself. With scale 2, origin.x 10 and r->x 5.3, the result is trunc(30.6 +
// 0.5) = 31. A null rectangle gives an empty one.
void AM_Context::toPixelRect(const AM_Rect* r, AM_Rect& out) const
{
    if (!r)
    {
        out = {};
        return;
    }
    if (scale == 1.0f)
    {
        out = {origin.x + r->x, origin.y + r->y, r->width, r->height};
        return;
    }
    auto rounded = [](float v) { return std::trunc(v + 0.5f); };
    out = {rounded((origin.x + r->x) * scale), rounded((origin.y + r->y) * scale), rounded(r->width * scale),
           rounded(r->height * scale)};
}

void AM_Context::setOrigin(float x, float y)
{
    origin = {x, y};
}

void AM_Context::setScale(float s, std::int32_t w, std::int32_t h)
{
    // Written as a negation so that NaN is refused as well; the scale is a divisor throughout this
    // class.
    if (!(s > 0.0f) || !std::isfinite(s))
    {
        AM_STD::logPrintf("ERROR(AM_Context::setScale): scale %f refused", static_cast<double>(s));
        return;
    }
    scale = s;
    // w and h are pixels; only the clip is derived from them, the buffer keeps its size.
    clip = {0.0f, 0.0f, static_cast<float>(w) / s, static_cast<float>(h) / s};
}

void AM_Context::setBlendMode(std::int32_t mode)
{
    // Mode 0 means no change, so it cannot be selected here.
    if (mode != 0) blendMode = mode;
}

void AM_Context::setColourRGBAf(float r, float g, float b, float a)
{
    temporaryColour.setRGBAf(r, g, b, a);
    currentColour = &temporaryColour;
}

void AM_Context::setColourRGBA32(std::uint32_t rgba)
{
    // The red byte is the highest: 0xFF800040 gives red 1, green 0.502, blue 0, alpha 0.251.
    setColourRGBAf(((rgba >> 24) & 0xFFu) / 255.0f, ((rgba >> 16) & 0xFFu) / 255.0f, ((rgba >> 8) & 0xFFu) / 255.0f,
                   (rgba & 0xFFu) / 255.0f);
}

void AM_Context::setColour(const AM_Colour* colour)
{
    if (!colour)
    {
        setColourRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    temporaryColour.copyFrom(colour, false);
    // Through setColourRGBAf, so a renderer that replaces it learns every colour.
    setColourRGBAf(temporaryColour.getRed(), temporaryColour.getGreen(), temporaryColour.getBlue(),
                   temporaryColour.getAlpha());
    // A named colour is then used by pointer, so its elements are available to preparePaint and it
    // must stay alive while it is current. A temporary colour is represented by the copy just
    // made, which holds its own components but no elements.
    if (!colour->isTemporary())
    {
        currentColour = colour;
        return;
    }
    if (colour->isGradient())
    {
        AM_STD::logPrintf("temporary colour is gradient, can't paint gradient...");
        printStackTrace();
    }
}

void AM_Context::setColourBlend(const AM_Colour* colour, float position, float alpha)
{
    if (!colour)
    {
        setColourRGBAf(0.0f, 0.0f, 0.0f, alpha);
        return;
    }
    temporaryColour.blendFrom(colour, position, alpha);
    setColourRGBAf(temporaryColour.getRed(), temporaryColour.getGreen(), temporaryColour.getBlue(),
                   temporaryColour.getAlpha());
}

// Makes the colour current with its alpha multiplied. Plain and null colours need just one blended
// value; a gradient has to keep its elements, so it is copied and the copy is scaled.
void AM_Context::setColourAlpha(const AM_Colour* colour, float alpha)
{
    if (!colour || !colour->isGradient())
    {
        setColourBlend(colour, 0.0f, alpha);
        return;
    }
    // Nothing to scale, so the gradient itself becomes current and no copy is made.
    if (alpha == 1.0f)
    {
        setColour(colour);
        return;
    }
    gradientCopy.copyFrom(colour, true);
    // copyFrom leaves the stops where they were; the copy has to sit where the
    // gradient's own stops sit, or it would paint another gradient.
    gradientCopy.setLocation(colour->getLocation());
    const AM_Tree* from = colour->getFirstChild();
    for (AM_Tree* to = gradientCopy.getFirstChild(); to && from; to = to->getNext(), from = from->getNext())
        static_cast<AM_Colour*>(to)->setLocation(static_cast<const AM_Colour*>(from)->getLocation());
    gradientCopy.scaleAlpha(alpha);
    // The current colour now points into this context, and the next scaled gradient overwrites it.
    currentColour = &gradientCopy;
}

// The result is a member that the next call overwrites; callers use it at once or copy it. Without
// a tint it is simply the colour's own components.
AM_Colour* AM_Context::getTintedColour(const AM_Colour* colour)
{
    tintedColour.copyFrom(colour, false);
    if (tintColour) tintedColour.tintTowards(*tintColour);
    return &tintedColour;
}

void AM_Context::resetPixelsWritten()
{
    // The rasterizer does not exist before the first preparePaint.
    if (rasterizer) rasterizer->pixelsWritten = 0;
}

std::int32_t AM_Context::getFontPixelSize() const
{
    return static_cast<std::int32_t>(std::floor(scale * fontSize));
}

float AM_Context::measureTextWidth(const std::string& text)
{
    return measureText(text.c_str()).width / scale;
}

// Returns the text, or a version shortened in the middle, in a member buffer that the next call
// overwrites. The buffer is cleared before the text is copied, so the text must not be the result
// of an earlier call.
const char* AM_Context::fitTextMiddle(const char* text, float width)
{
    if (!text) text = "";
    const float measured = measureText(text).width;
    std::memset(textBuffer, 0, sizeof textBuffer);
    if (width >= measured - 8.0f)
    {
        AM_NameField::copy(textBuffer, sizeof textBuffer, text);
        return textBuffer;
    }
    // Estimates the length to keep from the average character width, with 8 units of tolerance. 40
    // bytes measuring 208 in a width of 100 give 40 * 100 / 200 = 20.
    const double length = static_cast<double>(std::strlen(text)) * width / (measured - 8.0f);
    const auto keep = static_cast<std::int32_t>(std::clamp(length, 0.0, 255.0));
    AM_STD::shortenMiddle(textBuffer, text, keep);
    return textBuffer;
}

// Drops characters from the front and puts "..." there until the text fits, allowing 8 logical
// units of excess. Both sides of the comparison are in pixels. If nothing fits, "..." alone is
// returned; an empty text stays empty.
std::string AM_Context::truncateTextFront(const std::string& text, float width)
{
    std::string result = text;
    std::string rest = text;
    while (!rest.empty() && measureText(result.c_str()).width - 8.0f * scale > scale * width)
    {
        // One whole character leaves the front.
        std::size_t cut = 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and must leave together with its
        // first byte.
        while (cut < rest.size() && (static_cast<unsigned char>(rest[cut]) & 0xC0u) == 0x80u)
            ++cut;
        rest.erase(0, cut);
        result = "..." + rest;
    }
    return result;
}

void AM_Context::setTextPair(float a, float b)
{
    textPairA = a;
    textPairB = b;
}

void AM_Context::drawTextWithoutBitmap(const char* text, const AM_Rect& rect, std::int32_t alignment,
                                       std::int32_t flags)
{
    if (!pixels) drawText(text, rect, alignment, flags);
}

namespace
{
bool isBreakCharacter(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}
} // namespace

// Wraps the text into lines inside the rectangle and returns the height of the lines laid out.
// That can exceed the rectangle, since a last line is drawn when more than half of it fits: with
// height 55 and line height 20, three lines are laid out and 60 is returned.
float AM_Context::drawTextBlock(const char* text, const AM_Rect& rect, std::int32_t alignment, float lineHeight)
{
    if (!text) return 0.0f;
    pushClip();
    intersectClip(rect);
    const float limit = rect.y + rect.height - lineHeight / 2.0f;
    AM_Rect lineRect{rect.x, rect.y, rect.width, lineHeight};
    float used = 0.0f;
    std::size_t position = 0;
    for (std::int32_t iteration = 0;; ++iteration)
    {
        // Bounds the work for very long texts or tiny line heights; the exit still passes popClip.
        if (iteration >= 2000)
        {
            AM_STD::logPrintf("lots of iterations...");
            break;
        }
        char line[128];
        std::size_t n = 0;
        std::size_t next = position; // where the following line starts
        // Offset of the last space in the line. Line and text advance together, so the same offset
        // counted from position finds it in the text.
        std::size_t lastSpace = SIZE_MAX;
        bool textEnded = false;
        for (std::size_t i = position;; ++i)
        {
            const char c = text[i];
            if (isBreakCharacter(c))
            {
                line[n] = 0;
                // The width is measured only at break characters, so words are tested whole. If
                // "one two" fits but "one two three" does not, lastSpace is 7, the line is cut to
                // "one two" and the next starts at 8.
                if (measureText(line).width / scale > rect.width)
                {
                    if (lastSpace != SIZE_MAX)
                    {
                        n = lastSpace;
                        next = position + lastSpace + 1;
                    }
                    else
                        next = i;
                    break;
                }
                if (c == 0)
                {
                    textEnded = true;
                    next = i;
                    break;
                }
                if (c == '\r' || c == '\n')
                {
                    const char pair = c == '\r' ? '\n' : '\r';
                    // "\r\n" and "\n\r" count as one line end, while "\n\n" counts as two and
                    // leaves an empty line. Reading text[i + 1] is in bounds because c is not the
                    // terminating zero.
                    next = i + 1 + (text[i + 1] == pair ? 1 : 0);
                    break;
                }
                // A tab is measured at but not remembered, so lines wrap at spaces only.
                if (c == ' ') lastSpace = n;
            }
            line[n++] = c;
            if (n == 127)
            {
                // The line buffer is full: the line ends at its last space, as it would at
                // the block's width; only a word longer than the buffer is split.
                if (lastSpace != SIZE_MAX)
                {
                    n = lastSpace;
                    next = position + lastSpace + 1;
                }
                else
                    next = i + 1;
                break;
            }
        }
        line[n] = 0;
        // Happens for an empty text or a rectangle of negative width; without this exit the loop
        // would repeat the same position.
        if (next == position) break; // nothing consumed
        position = next;
        if (limit > lineRect.y) drawText(line, lineRect, alignment, 0);
        lineRect.y += lineHeight;
        used += lineHeight;
        if (lineRect.y > limit || textEnded || !text[position]) break;
    }
    popClip();
    return used;
}

void AM_Context::pushClip()
{
    if (clipDepth >= kMaxClipDepth)
    {
        // The stack is full: this push saves nothing and the clip stays as it is.
        if (clipOverflow++ == 0) AM_STD::logPrintf("WARNING: AM_Context::pushClip beyond %d nested clips", kMaxClipDepth);
        return;
    }
    // Saved clips start at index 1, as the depth is raised first.
    clipStack[++clipDepth] = clip;
}

void AM_Context::popClip()
{
    // Pops matching the pushes that saved nothing come first. After two pushes too many, two pops
    // only count down and the third restores a clip, so pairs stay matched.
    if (clipOverflow > 0)
    {
        --clipOverflow;
        return;
    }
    clip = clipStack[clipDepth];
    if (clipDepth > 0) --clipDepth;
}

bool AM_Context::bufferUsable() const
{
    return pixels && pixelWidth > 0 && pixelHeight > 0 && stride >= pixelWidth;
}

// Does nothing when memory exists or the size is empty. Once it has run, mayAllocate stays set and
// later resizes allocate directly.
void AM_Context::ensureBuffer()
{
    if (pixels || pixelWidth <= 0 || pixelHeight <= 0) return;
    // Creating the buffer late must not undo a clip set before the first write.
    const AM_Rect keep = clip;
    mayAllocate = true;
    resize(pixelWidth, pixelHeight);
    clip = keep;
}

std::uint32_t* AM_Context::getPixels()
{
    ensureBuffer();
    return pixels;
}

// A mode other than 0 counts as an operation on the pixels; mode 0 leaves the version alone unless
// the buffer has to be created here. The pixels handed out are null when there is no buffer, so
// callers check them.
void AM_Context::bitmapAccess(AM_BitmapAccess& out, std::int32_t mode, const char* label)
{
    ensureBuffer();
    if (mode != 0 && pixels) noteOperation(label ? label : "bitmapAccess");
    out = {pixels, pixelWidth, pixelHeight, stride, label, mode};
}

// Records the latest label each time but advances the version only once until operationNoted is
// cleared, so a run of writes counts as one change.
void AM_Context::noteOperation(const char* label)
{
    operationLabel = label ? label : "unknown";
    if (operationNoted) return;
    version = advanced(version);
    operationNoted = true;
}

void AM_Context::setPair(float a, float b)
{
    pairA = a;
    pairB = b;
}

void AM_Context::clear()
{
    // Unlike pixelAt, this creates no buffer: one allocated later by resize starts zeroed anyway.
    // The clip is not applied.
    if (!bufferUsable()) return;
    noteOperation("clear");
    std::memset(pixels, 0, static_cast<std::size_t>(stride) * static_cast<std::size_t>(pixelHeight) * 4u);
}

void AM_Context::addToFirstRegistry(iContextRegistrant* object, std::intptr_t a, std::intptr_t b)
{
    // Null objects and additions beyond the fixed size are dropped without a call. Repeats are not
    // filtered: an object added twice takes two entries and is called twice.
    if (!object || firstCount >= kFirstRegistrySize) return;
    firstRegistry[firstCount++] = object;
    // The entry is stored before the call, so the object can already be found through
    // getFirstRegistryEntry from inside it.
    object->registeredFirst(*this, a, b);
}

iContextRegistrant* AM_Context::getFirstRegistryEntry(std::int32_t i) const
{
    return i >= 0 && i < firstCount ? firstRegistry[i] : nullptr;
}

void AM_Context::addToSecondRegistry(iContextRegistrant* object, std::intptr_t a, std::intptr_t b)
{
    if (!object || secondCount >= kSecondRegistrySize) return;
    secondRegistry[secondCount++] = object;
    object->registeredSecond(*this, a, b);
}

iContextRegistrant* AM_Context::getSecondRegistryEntry(std::int32_t i) const
{
    return i >= 0 && i < secondCount ? secondRegistry[i] : nullptr;
}

// Fills the rasterizer from the current state and returns whether there is anything to paint. The
// write is noted before the clip is known, so the version can advance even when the result is
// false.
bool AM_Context::preparePaint(PathShader* shader)
{
    if (!rasterizer) rasterizer = std::make_unique<AM_PathRasterizer>();
    AM_BitmapAccess access;
    bitmapAccess(access, 2, "polygon");
    if (!access.pixels || access.width < 1 || access.height < 1 || access.stride < access.width) return false;

    AM_PathRasterizer& r = *rasterizer;
    r.pixels = access.pixels;
    r.stride = access.stride * 4;
    // Rounds the clip outwards so that partly covered pixels stay inside: at scale 1.5, a clip
    // from 1 to 3 becomes 1.5 to 4.5 and then pixels 1 to 5. The limit of 1e9 keeps the conversion
    // to a 32-bit integer in range.
    auto pixelEdge = [&](float logical, bool up) {
        const double v = static_cast<double>(logical) * scale;
        return std::clamp(up ? std::ceil(v) : std::trunc(v), -1e9, 1e9);
    };
    r.clipLeft = static_cast<std::int32_t>(std::max(0.0, pixelEdge(clip.x, false)));
    r.clipTop = static_cast<std::int32_t>(std::max(0.0, pixelEdge(clip.y, false)));
    r.clipRight = static_cast<std::int32_t>(std::min<double>(access.width, pixelEdge(clip.x + clip.width, true)));
    r.clipBottom = static_cast<std::int32_t>(std::min<double>(access.height, pixelEdge(clip.y + clip.height, true)));

    if (!currentColour) setColour(&temporaryColour);
    r.colour = currentColour;
    r.shader = nullptr;
    r.gradientStart = {0.0f, 0.0f};
    r.gradientEnd = {0.0f, 0.0f};
    const bool gradient = currentColour->isGradient();
    // A gradient with a rotation wins over a shader, which is then left null. A gradient without
    // rotation lets the shader go first and runs along the line from (0, 0) to (0, 1).
    if (gradient && currentColour->getRotation() != 0)
        r.shading = AM_PathRasterizer::kLinearGradient;
    else if (shader)
    {
        r.shading = AM_PathRasterizer::kShader;
        r.shader = shader;
        r.shaderOffset = {0.5f - origin.x, 0.5f - origin.y};
        if (gradient) r.gradientEnd = {0.0f, 1.0f};
    }
    else if (gradient)
    {
        r.shading = AM_PathRasterizer::kLinearGradient;
        r.gradientEnd = {0.0f, 1.0f};
    }
    else
        r.shading = AM_PathRasterizer::kSolid;
    return r.clipRight > r.clipLeft && r.clipBottom > r.clipTop;
}

// Returns null outside the surface or without memory. Since it may create the buffer, even
// getPixel can allocate. The pointer is good only until a resize replaces the memory.
std::uint32_t* AM_Context::pixelAt(std::int32_t column, std::int32_t row)
{
    ensureBuffer();
    if (!bufferUsable() || column < 0 || column >= pixelWidth || row < 0 || row >= pixelHeight) return nullptr;
    return pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(column);
}

std::uint32_t AM_Context::getPixel(std::int32_t column, std::int32_t row)
{
    const std::uint32_t* p = pixelAt(column, row);
    // Outside the surface reads as 0, the same as a cleared pixel.
    return p ? *p : 0u;
}

// Stores the word unchanged, without blending or clipping; positions outside the surface are
// ignored and not noted.
void AM_Context::setPixel(std::int32_t column, std::int32_t row, std::uint32_t word)
{
    std::uint32_t* p = pixelAt(column, row);
    if (!p) return;
    *p = word;
    noteOperation("setPixel");
}
