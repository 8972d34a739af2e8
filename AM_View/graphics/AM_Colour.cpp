/*
 * Implements a colour that is a single RGBA value or, with child colours linked below it, a
 * gradient whose first stop is the colour itself. Components are floats not multiplied by alpha;
 * the setters turn bytes and packed words into them, and the toPixel methods multiply by alpha on
 * the way out. Hue, saturation and value are a working copy: rgbToHsv fills it, adjustHsv changes
 * it and hsvToRgb writes it back, so they must run in that order. To evaluate a gradient, the
 * colour and its direct children are flattened into a list of stops. The tree links are cast to
 * AM_Colour unchecked, so nothing else may be added below a colour.
 */
#include "AM_View/graphics/AM_Colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Raised by the constructor that takes a name and never lowered here, so it numbers creations, not
// living colours. Copies and default colours do not count.
std::int32_t gColourCounter = 0;

float byteComponent(std::uint32_t v)
{
    return static_cast<float>(v & 0xFFu) / 255.0f;
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// 2F - P, with F the point of the segment A-B nearest to P.
vec2 reflectAcross(vec2 p, vec2 a, vec2 b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    // Also the answer when the segment has no length or P projects before A.
    vec2 f = a;
    if (lengthSquared > 0.0f)
    {
        const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
        if (t > 1.0f)
            f = b;
        else if (t >= 0.0f)
            f = {a.x + t * dx, a.y + t * dy};
    }
    return {2.0f * f.x - p.x, 2.0f * f.y - p.y};
}

const AM_Colour* nextColour(const AM_Tree* node)
{
    return static_cast<const AM_Colour*>(node->getNext());
}
} // namespace

std::int32_t AM_Colour::colourCounter()
{
    return gColourCounter;
}

// Sets neither the colour flag nor the counter, which suits the scratch colour in toPixelAt.
AM_Colour::AM_Colour() : AM_GuiObject(nullptr)
{
    setName("plain colour");
}

// A given name is used as it is, without a search for duplicates; a null name gets a generated
// one. Without a view manager the colour is marked temporary.
AM_Colour::AM_Colour(AM_ViewMan* vm, const char* colourName, std::uint32_t rgba)
    : AM_GuiObject(vm), temporary(vm == nullptr)
{
    addFlags(kKindColour);
    if (colourName)
        setName(colourName);
    else
        makeUniqueName(vm, "Colour");
    // Raised after the naming, so with the counter at 7 the colour tries "Colour 7" and the next
    // one starts from 8.
    ++gColourCounter;
    setRGBA32(rgba);
}

// Copies the whole tree below the source for another view manager, each copy being named after its
// original. The user count and the HSV values start afresh.
AM_Colour::AM_Colour(const AM_Colour& source, AM_ViewMan* vm)
    : AM_GuiObject(vm), red(source.red), green(source.green), blue(source.blue), alpha(source.alpha),
      location(source.location), temporary(vm == nullptr), rotation(source.rotation)
{
    addFlags(kKindColour);
    AM_NameField::format(name, sizeof name, "Copy of %s", source.name);
    for (const AM_Tree* e = source.firstChild; e; e = e->getNext())
        add(new AM_Colour(*static_cast<const AM_Colour*>(e), vm));
}

// Unlike the constructor above, this carries over the user count, the HSV values and the temporary
// mark.
AM_Colour::AM_Colour(const AM_Colour& other)
    : AM_GuiObject(other), userCount(other.userCount), red(other.red), green(other.green), blue(other.blue),
      alpha(other.alpha), hue(other.hue), saturation(other.saturation), value(other.value),
      location(other.location), temporary(other.temporary), rotation(other.rotation)
{
}

AM_Colour::~AM_Colour() = default;

std::int32_t AM_Colour::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                       void* out)
{
    // For this message, out carries the open file. It is answered here and not passed on to the
    // base class, even when the colour is not persistent.
    if (message == kMsg_WriteSkin)
    {
        if (isPersistent()) writeSkinLine(static_cast<std::FILE*>(out));
        return 0;
    }
    return AM_GuiObject::receiveMessage(sender, message, argument, out);
}

void AM_Colour::makeUniqueName(AM_ViewMan* vm, const char* base)
{
    if (!base) base = "";
    // The number is kept whole and the base cut to fit beside it, so every candidate of
    // the search is a different name.
    auto candidate = [&](std::int32_t number) {
        char digits[16];
        const std::int32_t n = AM_STD::ItoA(digits, number, 0);
        digits[n] = 0;
        // Leaves space for the blank, the digits and the closing zero; a two-digit number takes
        // four bytes from the base.
        const std::size_t room = sizeof name - 2 - static_cast<std::size_t>(n);
        std::memset(name, 0, sizeof name);
        const std::size_t baseLength = AM_NameField::wholeCharacterLength(base, room);
        std::memcpy(name, base, baseLength);
        name[baseLength] = ' ';
        std::memcpy(name + baseLength + 1, digits, static_cast<std::size_t>(n) + 1);
    };
    candidate(gColourCounter);
    // After the counter's number fails, the search restarts at 1 and takes the first free number.
    // Without a view manager there is nothing to search, and the first candidate stands.
    for (std::int32_t i = 1; vm && vm->findColour(name); ++i)
    {
        AM_STD::logPrintf("Colour '%s' already exists!", name);
        candidate(i);
    }
}

// Index 0 is the colour itself and 1 its first child. An index past the end gives null.
AM_Colour* AM_Colour::getElement(std::int32_t i)
{
    if (i == 0) return this;
    AM_Tree* e = firstChild;
    for (std::int32_t k = 1; e && k < i; ++k)
        e = e->getNext();
    // A negative index skips the loop with e still at the first child, so it has to be turned away
    // here.
    return i > 0 ? static_cast<AM_Colour*>(e) : nullptr;
}

// Takes over the components and the rotation but not the name or the location. With elements, the
// child list is first brought to the source's length and then copied pairwise, one level deep.
void AM_Colour::copyFrom(const AM_Colour* source, bool withElements)
{
    if (!source) return;
    red = source->red;
    green = source->green;
    blue = source->blue;
    alpha = source->alpha;
    rotation = source->rotation;
    if (!withElements) return;
    const std::int32_t wanted = source->getNumElements();
    while (getNumElements() > wanted)
    {
        AM_Tree* surplus = firstChild;
        // Unlinking moves firstChild on to the next node, which the following round of the loop
        // depends on.
        surplus->unlink();
        delete surplus;
    }
    while (getNumElements() < wanted)
        add(new AM_Colour());
    const AM_Tree* from = source->firstChild;
    for (AM_Tree* to = firstChild; to && from; to = to->getNext(), from = from->getNext())
        static_cast<AM_Colour*>(to)->copyFrom(static_cast<const AM_Colour*>(from), false);
}

// Reads hex digits up to the first other character and lets their count choose the format. Text
// starting with another sign, such as '#', counts 0 digits and leaves the colour alone, as does
// any length other than 3, 4, 6 or 8.
void AM_Colour::setFromHexText(const char* text)
{
    if (!text) return;
    std::uint32_t v = 0;
    std::int32_t n = 0;
    for (const char* p = text;; ++p, ++n)
    {
        const char c = *p;
        std::uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            break;
        v = (v << 4) | d;
    }
    AM_STD::logPrintf("len of %s = %d", text, n);
    // Expands one digit to a byte with the low half filled: F gives 255, 8 gives 143 and 0 gives
    // 15. "F80" becomes red 255, green 143, blue 15, opaque.
    auto nibbleByte = [&](int shift) { return ((v >> shift) & 0xFu) * 16u + 15u; };
    switch (n)
    {
    case 8:
        // The shifted words need no masks because setRGBA8 uses the low byte of each argument.
        setRGBA8(v >> 24, v >> 16, v >> 8, v);
        break;
    case 6:
        setRGBA8(v >> 16, v >> 8, v, 255);
        break;
    case 4:
        setRGBA8(nibbleByte(12), nibbleByte(8), nibbleByte(4), nibbleByte(0));
        break;
    case 3:
        setRGBA8(nibbleByte(8), nibbleByte(4), nibbleByte(0), 255);
        break;
    default:
        break;
    }
}

void AM_Colour::setFromPixel(const std::uint8_t* bgra)
{
    if (!bgra) return;
    setRGBA8(bgra[2], bgra[1], bgra[0], bgra[3]);
    // Pixels store colour multiplied by alpha, so this must follow the byte conversion. A fully
    // transparent pixel turns black.
    unpremultiply();
}

// Stops follow list order, the colour itself first, and are not sorted by location. Children of
// children are left out.
void appendGradientStops(const AM_Colour& colour, std::vector<AM_GradientStop>& stops)
{
    auto stopOf = [](const AM_Colour& c) {
        return AM_GradientStop{c.getLocation(), c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()};
    };
    stops.push_back(stopOf(colour));
    for (const AM_Tree* e = colour.getFirstChild(); e; e = e->getNext())
        stops.push_back(stopOf(*static_cast<const AM_Colour*>(e)));
}

// Takes the source's colour at position p with its alpha scaled by k. A plain source is the same
// everywhere, so p has no effect on it. Name, location and rotation stay.
void AM_Colour::blendFrom(const AM_Colour* source, float p, float k)
{
    if (!source) return;
    if (!source->isGradient())
    {
        red = source->red;
        green = source->green;
        blue = source->blue;
        alpha = k * source->alpha;
        return;
    }
    std::vector<AM_GradientStop> stops;
    appendGradientStops(*source, stops);
    float rgba[4];
    evaluateGradientStops(stops.data(), stops.size(), p, k, rgba);
    setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Rotations 0 to 3 run downwards, diagonally, to the right and along the other diagonal; 4 to 7
// are the same lines with their ends swapped. Other values count as 0.
void AM_Colour::getGradientLine(const AM_Rect& r, vec2& start, vec2& end) const
{
    const vec2 topLeft{r.x, r.y};
    const vec2 topRight{r.x + r.width, r.y};
    const vec2 bottomLeft{r.x, r.y + r.height};
    const vec2 bottomRight{r.x + r.width, r.y + r.height};
    switch (rotation)
    {
    case 1:
        start = topLeft;
        // Mirroring the corner across the opposite diagonal puts the line's middle on that
        // diagonal, so both of its corners get the halfway colour. For a 200 by 100 rectangle at
        // the origin, the foot point is (40, 80) and the end (80, 160), outside the rectangle.
        end = reflectAcross(topLeft, bottomLeft, topRight);
        break;
    case 2:
        start = topLeft;
        end = topRight;
        break;
    case 3:
        start = bottomLeft;
        end = reflectAcross(bottomLeft, bottomRight, topLeft);
        break;
    case 4:
        start = bottomLeft;
        end = topLeft;
        break;
    case 5:
        start = reflectAcross(topLeft, bottomLeft, topRight);
        end = topLeft;
        break;
    case 6:
        start = topRight;
        end = topLeft;
        break;
    case 7:
        start = reflectAcross(bottomLeft, bottomRight, topLeft);
        end = bottomLeft;
        break;
    default:
        start = topLeft;
        end = bottomLeft;
        break;
    }
}

std::uint32_t AM_Colour::getRGBA32() const
{
    return (colourByte(red) << 24) | (colourByte(green) << 16) | (colourByte(blue) << 8) | colourByte(alpha);
}

std::string AM_Colour::getHexText() const
{
    static const char kDigits[] = "0123456789ABCDEF";
    const std::uint32_t v = getRGBA32();
    std::string text(8, '0');
    // Starts with the highest four bits, so the text reads red, green, blue, alpha and keeps its
    // leading zeros. setFromHexText accepts the result.
    for (int i = 0; i < 8; ++i)
        text[static_cast<std::size_t>(i)] = kDigits[(v >> (28 - 4 * i)) & 0xFu];
    return text;
}

void AM_Colour::toPixelAt(float position, std::uint8_t* bgra) const
{
    if (!bgra) return;
    AM_Colour c;
    // The scratch colour receives the gradient's value, so this colour stays unchanged.
    c.blendFrom(this, position, 1.0f);
    bgra[0] = truncToByte(c.blue * c.alpha * 255.0f);
    bgra[1] = truncToByte(c.green * c.alpha * 255.0f);
    bgra[2] = truncToByte(c.red * c.alpha * 255.0f);
    bgra[3] = truncToByte(c.alpha * 255.0f);
}

void AM_Colour::toPixel(std::uint8_t* bgra) const
{
    if (!bgra) return;
    // The alpha is made a whole byte before the colours are multiplied by it, so components up to
    // 1 cannot end above the stored alpha.
    const float a = static_cast<float>(colourByte(getAlpha()));
    bgra[0] = truncToByte(getBlue() * a);
    bgra[1] = truncToByte(getGreen() * a);
    bgra[2] = truncToByte(getRed() * a);
    bgra[3] = static_cast<std::uint8_t>(a);
}

void rgbToHsvComponents(float r, float g, float b, float& hue, float& saturation, float& value)
{
    const float v = std::max({r, g, b});
    const float c = v - std::min({r, g, b});
    value = v;
    // Black has no hue or saturation, and c / v would divide by zero. The negated test also
    // catches NaN.
    if (!(v > 0.0f))
    {
        saturation = 0.0f;
        hue = 0.0f;
        return;
    }
    saturation = c / v;
    float h = 0.0f;
    if (c != 0.0f)
    {
        // The strongest channel picks the third of the colour circle, and the other two place the
        // hue within one step either side. (1, 0, 0.5) gives -0.5, so -30 degrees, which wraps to
        // 330. Greys skip this and keep hue 0.
        if (r == v)
            h = (g - b) / c;
        else if (g == v)
            h = (b - r) / c + 2.0f;
        else
            h = (r - g) / c + 4.0f;
    }
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
    hue = h;
}

void hsvToRgbComponents(float hue, float s, float v, bool limitGrey, float* rgb)
{
    const float h = hue >= 360.0f ? 0.0f : hue / 60.0f;
    const int i = static_cast<int>(h);
    const float f = h - static_cast<float>(i);
    float p = (1.0f - s) * v;
    if (limitGrey) p = clamp01(p);
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - s * (1.0f - f)) * v;
    const float sectors[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // Anything outside 0 to 4 uses the last sector, which keeps the lookup inside the table even
    // for a negative hue. Hue 330 at full saturation and value has i = 5 and f = 0.5, giving (1,
    // 0, 0.5) again.
    const float* chosen = sectors[i >= 0 && i <= 4 ? i : 5];
    rgb[0] = chosen[0];
    rgb[1] = chosen[1];
    rgb[2] = chosen[2];
}

void AM_Colour::rgbToHsv()
{
    rgbToHsvComponents(red, green, blue, hue, saturation, value);
}

void AM_Colour::hsvToRgb()
{
    if (saturation < 0.0f) saturation = 0.0f;
    float rgb[3];
    hsvToRgbComponents(hue, saturation, value, false, rgb);
    setRGBAf(rgb[0], rgb[1], rgb[2], alpha);
}

void AM_Colour::adjustHsv(float dh, float ds, float dv)
{
    hue += dh;
    // Wraps once, so a shift must stay within one full turn.
    if (hue < 0.0f)
        hue += 360.0f;
    else if (hue >= 360.0f)
        hue -= 360.0f;
    saturation = clamp01(saturation + ds);
    value = clamp01(value + dv);
}

void AM_Colour::adjust(float exposure, float offset, float gamma, float hueShift, float saturationShift,
                       float valueShift)
{
    // The floor keeps 1 / m finite and positive when gamma is -1 or lower.
    const float m = std::max(gamma + 1.0f, 0.001f);
    const float gain = std::exp2(exposure / 3.0f);
    const float add = offset * 0.01f;
    // A base below 0 (a negative offset) has no real root; it stands for black.
    auto level = [&](float c) { return clamp01(std::pow(std::max(gain * c + add, 0.0f), 1.0f / m)); };
    red = level(red);
    green = level(green);
    blue = level(blue);
    // Without a shift the round trip through HSV is skipped, which spares the channels its
    // rounding.
    if (hueShift != 0.0f || saturationShift != 0.0f || valueShift != 0.0f)
    {
        rgbToHsv();
        adjustHsv(hueShift, saturationShift * 0.01f, valueShift * 0.01f);
        hsvToRgb();
        red = clamp01(red);
        green = clamp01(green);
        blue = clamp01(blue);
    }
    for (AM_Tree* e = firstChild; e; e = e->getNext())
        static_cast<AM_Colour*>(e)->adjust(exposure, offset, gamma, hueShift, saturationShift, valueShift);
}

// Mixes in the tint by its alpha after scaling it to this colour's own vector length, so the tint
// brings its hue but not its brightness. Red 0.6 with a pure green tint at alpha 0.5 becomes (0.3,
// 0.3, 0).
void AM_Colour::tintTowards(const AM_Colour& tint)
{
    const float w = tint.alpha;
    const float tintLength = std::sqrt(tint.red * tint.red + tint.green * tint.green + tint.blue * tint.blue);
    const float ownLength = std::sqrt(red * red + green * green + blue * blue);
    // A black tint has no length to scale by. The factor 1 keeps the division out, and the mix
    // then darkens.
    const float r = tintLength != 0.0f ? ownLength / tintLength : 1.0f;
    red = std::min(1.0f, (1.0f - w) * red + w * r * tint.red);
    green = std::min(1.0f, (1.0f - w) * green + w * r * tint.green);
    blue = std::min(1.0f, (1.0f - w) * blue + w * r * tint.blue);
}

void AM_Colour::setRGBA8(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    setRGBAf(byteComponent(r), byteComponent(g), byteComponent(b), byteComponent(a));
}

void AM_Colour::setRGBA32(std::uint32_t rgba)
{
    setRGBA8(rgba >> 24, rgba >> 16, rgba >> 8, rgba);
}

void AM_Colour::setRGBAf(float r, float g, float b, float a)
{
    red = r;
    green = g;
    blue = b;
    alpha = a;
}

void AM_Colour::getRGBAf(float* out) const
{
    if (!out) return;
    out[0] = red;
    out[1] = green;
    out[2] = blue;
    out[3] = alpha;
}

void AM_Colour::unpremultiply()
{
    // Without alpha the original colour cannot be recovered, and dividing would give infinities or
    // NaN.
    if (alpha == 0.0f)
    {
        red = green = blue = 0.0f;
        return;
    }
    red /= alpha;
    green /= alpha;
    blue /= alpha;
}

// Reaches this colour and its direct children, with no limit on the result.
void AM_Colour::scaleAlpha(float factor)
{
    alpha *= factor;
    for (AM_Tree* e = firstChild; e; e = e->getNext())
        static_cast<AM_Colour*>(e)->alpha *= factor;
}

void AM_Colour::writeSkinLine(std::FILE* file) const
{
    if (!file) return;
    const unsigned rgba = getRGBA32();
    const double at = static_cast<double>(location);
    // The order of the tests matters: a colour with a parent is written as an element even if it
    // has children, and rotation goes out just for a top-level colour with children. The hex value
    // has no leading zeros, so 0x00FF00FF is written as ff00ff.
    if (parent)
        std::fprintf(file, "\n\nCOL_ELEMENT name='%s' parent='%s' rgba='%x' location='%f'", name, parent->getName(),
                     rgba, at);
    else if (firstChild)
        std::fprintf(file, "\n\nCOLOUR name='%s' rgba='%x' location='%f' rotation='%d'", name, rgba, at,
                     static_cast<int>(rotation));
    else if (location != 0.0f)
        std::fprintf(file, "\n\nCOLOUR name='%s' rgba='%x' location='%f'", name, rgba, at);
    else
        std::fprintf(file, "\n\nCOLOUR name='%s' rgba='%x'", name, rgba);
}

// Looks at this colour and its direct children. With siblings, it moves along the list by
// recursion, testing each following colour together with its own children.
bool AM_Colour::hasTransparency(bool withSiblings) const
{
    if (alpha < 1.0f) return true;
    for (const AM_Tree* e = firstChild; e; e = e->getNext())
        if (static_cast<const AM_Colour*>(e)->alpha < 1.0f) return true;
    return withSiblings && next && nextColour(this)->hasTransparency(true);
}
