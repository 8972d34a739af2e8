/*
 * Implements the nodes of a tree of drawable graphics: a base graphic, a bitmap loaded from a
 * path, and a graphic whose children are frames picked by a value. Saving and deferred loading
 * arrive through receiveMessage, while reload, unloadGraphics and treeQuery recurse through
 * children and siblings. User counts decide whether a bitmap loads on request and whether bitmaps
 * and multi-frame graphics are saved, so addUser has to come before both. Colour adjustments add
 * up along the parents, and applyAdjustments works them into a bitmap's pixels.
 */
#include "AM_View/graphics/AM_Graphic.h"

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
std::int32_t gGraphicCounter = 0;

void logRefusedChild()
{
    AM_STD::logPrintf("TROUBLE in AM_Graphic::add! you can only add AM_Graphics as children of AM_Graphic.. "
                      "right? call will be ignored");
}
} // namespace

std::int32_t AM_Graphic::graphicCounter()
{
    return gGraphicCounter;
}

AM_Graphic::AM_Graphic(AM_ViewMan* vm, std::int32_t graphicId) : AM_GuiObject(vm), id(graphicId)
{
    addFlags(kKindBit);
    // The counter only goes up, so a default name is not handed out again after its graphic is
    // deleted.
    AM_NameField::format(name, sizeof name, "Shape %d", gGraphicCounter);
    ++gGraphicCounter;
}

// Saving takes two messages: kMsg_WriteSkin writes the GRAPHIC line with its properties,
// kMsg_WriteProperties writes the elements. For both, out must be a std::FILE*. Neither is passed
// on to the base class, and a graphic that is not persistent writes nothing.
std::int32_t AM_Graphic::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                        void* out)
{
    if (message == kMsg_WriteSkin)
    {
        if (isPersistent()) writeProperties(static_cast<std::FILE*>(out));
        return 0;
    }
    if (message == kMsg_WriteProperties)
    {
        if (isPersistent()) writeElements(static_cast<std::FILE*>(out));
        return 0;
    }
    return AM_GuiObject::receiveMessage(sender, message, argument, out);
}

void AM_Graphic::add(AM_Tree* child)
{
    // The cast also fails for a null child, so null is logged and refused like a foreign type. The
    // other methods rely on this when they cast children to AM_Graphic.
    if (!dynamic_cast<AM_Graphic*>(child))
    {
        logRefusedChild();
        return;
    }
    AM_GuiObject::add(child);
}

std::int32_t AM_Graphic::describeProperties(AM_View_Property* records)
{
    struct Row
    {
        const char* name;
        float maximum;
        float step;
    };
    static constexpr Row rows[] = {
        {"Exposure", 360.0f, 5.0f}, {"Offset", 20.0f, 1.0f},     {"Gamma", 1.0f, 0.01f},
        {"Hue", 1.0f, 0.01f},       {"Saturation", 4.0f, 0.01f},
    };
    std::int32_t n = 0;
    for (const Row& row : rows)
    {
        // n indexes the record and the adjustment alike, so the row order is tied to the indices
        // that applyAdjustments uses: row 3, Hue, points at adjustments[3]. The caller must
        // provide room for all rows, and since value points into this object, the records must not
        // outlive it.
        AM_View_Property& r = records[n];
        r = {};
        r.kind = AM_View_Property::kFloat;
        AM_NameField::copy(r.name, sizeof r.name, row.name);
        r.value = &adjustments[n];
        r.maximum = row.maximum;
        r.step = row.step;
        ++n;
    }
    return n;
}

void AM_Graphic::addUser(std::intptr_t argument)
{
    // Only the first user is passed down, so a child counts one user for its parent however many
    // the parent has.
    if (userCount++ != 0) return;
    for (AM_Tree* c = firstChild; c; c = c->getNext())
        if (auto* g = dynamic_cast<AM_Graphic*>(c)) g->addUser(argument);
}

// Depth-first search over this graphic, its subtree and its later siblings; earlier siblings are
// not visited. The walk along a level ends at the first sibling that is not an AM_Graphic.
AM_Graphic* AM_Graphic::findByNameAndId(const char* text, std::int32_t wanted)
{
    for (AM_Graphic* g = this; g; g = dynamic_cast<AM_Graphic*>(g->getNext()))
    {
        if (text && wanted == g->id && std::strcmp(g->name, text) == 0) return g;
        if (auto* child = dynamic_cast<AM_Graphic*>(g->getFirstChild()))
            if (AM_Graphic* found = child->findByNameAndId(text, wanted)) return found;
    }
    return nullptr;
}

bool AM_Graphic::reload(bool withSiblings)
{
    bool changed = false;
    if (auto* child = dynamic_cast<AM_Graphic*>(firstChild)) changed = child->reload(true);
    // The call stands left of || on purpose: with changed first, a child that had changed would
    // short-circuit the test and the siblings would not be reloaded.
    if (withSiblings)
        if (auto* n = dynamic_cast<AM_Graphic*>(next)) changed = n->reload(true) || changed;
    return changed;
}

void AM_Graphic::unloadGraphics(bool withSiblings)
{
    // withSiblings concerns only the level of the first call; below it the recursion passes true,
    // so whole subtrees are unloaded.
    for (AM_Tree* t = this; t; t = withSiblings ? t->getNext() : nullptr)
    {
        auto* g = dynamic_cast<AM_Graphic*>(t);
        if (!g) continue;
        g->unloadPixels();
        if (auto* child = dynamic_cast<AM_Graphic*>(g->getFirstChild())) child->unloadGraphics(true);
    }
}

bool AM_Graphic::treeQuery(bool withSiblings, std::intptr_t a, std::intptr_t b)
{
    bool answer = false;
    if (auto* child = dynamic_cast<AM_Graphic*>(firstChild)) answer = child->treeQuery(true, a, b);
    if (withSiblings)
        if (auto* n = dynamic_cast<AM_Graphic*>(next)) answer = n->treeQuery(true, a, b) || answer;
    return answer;
}

// The value travels along the sibling chain, not down to children. An override has to call this
// one as well, or the siblings after it miss the value.
void AM_Graphic::setLedValue(float value)
{
    if (auto* n = dynamic_cast<AM_Graphic*>(next)) n->setLedValue(value);
}

void AM_Graphic::paintDefault(AM_Context& context, const AM_Rect& rect, float position)
{
    paint(context, rect, position, 0.0f, 1.0f, nullptr, nullptr);
}

// The start of the span is ignored here: the graphic is painted once, at the end position.
void AM_Graphic::paintSpan(AM_Context& context, const AM_Rect& rect, float, float to, float alpha)
{
    paint(context, rect, to, 0.0f, alpha, nullptr, nullptr);
}

void AM_Graphic::writeProperties(std::FILE* file)
{
    if (!file) return;
    std::fprintf(file, "\n\nGRAPHIC name='%s' path='%d' type='%s'", name, path, typeName());
    // Without a view manager the full output is written. Sizes keep two decimals, so a width of
    // 12.347 reads back as 12.35.
    if (!viewMan || !viewMan->isReducedOutput())
    {
        std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='width' id='0' value='%.2f'", name,
                     static_cast<double>(width));
        std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='height' id='0' value='%.2f'", name,
                     static_cast<double>(height));
        std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='scalable' id='0' value='%s'", name,
                     scalable ? "yes" : "no");
    }
    writePropertyLines(file, this, name, 0);
}

void AM_Graphic::paintFill(AM_Context& context, const AM_Rect& rect, float position, const AM_Colour* colourOverride,
                           const AM_Colour* secondColourOverride)
{
    // Zero sizes stand for "do not tile", which sends a scalable graphic to the single stretched
    // paint below. The comparisons there are negated so that a NaN size takes that path too and
    // does not reach the loops.
    const float w = isScalable() ? 0.0f : getWidth();
    const float h = isScalable() ? 0.0f : getHeight();
    // A tile smaller than a pixel would take a paint per pixel; such a graphic stretches.
    if (!(w >= 1.0f) || !(h >= 1.0f) || (w >= rect.width && h >= rect.height))
    {
        paint(context, rect, position, 0.0f, 1.0f, colourOverride, secondColourOverride);
        return;
    }
    // At a fractional scale a tile would begin and end inside device pixels, where two tiles'
    // blended edges meet: seams. Each tile is a whole number of device pixels instead (the
    // nearest to its size) and starts on one, so the tiles meet edge to edge.
    const float s = context.getScale() > 0.0f ? context.getScale() : 1.0f;
    // At scale 1.5 a width of 15 is 22.5 device pixels, rounded to 23, so the tile is 23 / 1.5 =
    // 15.33 units wide. The minimum of one pixel matters at small scales: a width of 1 at scale
    // 0.4 would round to 0, and the column loop would not advance.
    const float tileW = std::max(1.0f, std::round(w * s)) / s;
    const float tileH = std::max(1.0f, std::round(h * s)) / s;
    const float left = std::floor(rect.x * s) / s;
    const float top = std::floor(rect.y * s) / s;
    // Rounding down lets the first tile begin before rect, and the last one may reach past its
    // end; the clip cuts off both. The push must be matched by the popClip after the loops.
    context.pushClip();
    context.intersectClip(rect);
    // Tile positions are multiplied out from the first tile and not summed up, so rounding errors
    // do not grow across a wide area.
    for (std::int32_t row = 0; top + static_cast<float>(row) * tileH < rect.y + rect.height; ++row)
        for (std::int32_t column = 0; left + static_cast<float>(column) * tileW < rect.x + rect.width; ++column)
            paint(context,
                  {left + static_cast<float>(column) * tileW, top + static_cast<float>(row) * tileH, tileW, tileH},
                  position, 0.0f, 1.0f, colourOverride, secondColourOverride);
    context.popClip();
}

void AM_Graphic::readProperty(const char* propertyName, std::int32_t, const char* value)
{
    if (!propertyName || !value) return;
    if (std::strcmp(propertyName, "width") == 0 || std::strcmp(propertyName, "height") == 0)
    {
        // Starts from the current size, so v holds a usable number even if the scan stores none.
        float v = std::strcmp(propertyName, "width") == 0 ? width : height;
        AM_STD::SScanf(value, "%f", &v);
        if (propertyName[0] == 'w')
            setWidth(v);
        else
            setHeight(v);
    }
    else if (std::strcmp(propertyName, "scalable") == 0)
        setScalable(std::strcmp(value, "yes") == 0);
    Property_string(this, propertyName, value);
}

const AM_Graphic* AM_Graphic::parentGraphic() const
{
    return dynamic_cast<const AM_Graphic*>(parent);
}

// Sums one adjustment over g and its parents, up to the first parent that is not an AM_Graphic: 2
// on a bitmap inside a graphic with 1 gives 3. A null g or an index out of range gives 0.
float AM_Graphic::getAdjustment(const AM_Graphic* g, std::int32_t i)
{
    if (i < 0 || i >= kNumAdjustments) return 0.0f;
    float sum = 0.0f;
    for (; g; g = g->parentGraphic())
        sum += g->adjustments[i];
    return sum;
}

// Tests the sum at g and then again from each parent upwards. A bitmap with -2 under a parent with
// +2 sums to 0 at its own level, yet the parent's level yields 2 and the answer is true. The first
// level with a nonzero sum ends the search, after logging its values.
bool AM_Graphic::hasAdjustments(const AM_Graphic* g)
{
    for (; g; g = g->parentGraphic())
    {
        bool any = false;
        for (std::int32_t i = 0; i < kNumAdjustments; ++i)
        {
            const float a = getAdjustment(g, i);
            if (a == 0.0f) continue;
            AM_STD::logPrintf("%s Adjustment %d = %f", g->getName(), i, a);
            any = true;
        }
        if (any) return true;
    }
    return false;
}

AM_PngGraphic::AM_PngGraphic(AM_ViewMan* vm, const char* text, std::int32_t graphicId)
    : AM_Graphic(vm, graphicId)
{
    kind = 1;
    if (!text) text = "";
    const std::size_t length = std::strlen(text);
    // A path that is too long is refused whole, because a shortened one would name a different
    // file. The copy takes length + 1 bytes to include the terminator.
    if (length > kMaxPathLength)
    {
        const std::string front(text, 40);
        AM_STD::logPrintf("ERROR(AM_PngGraphic): image path of %d characters refused, at most %d: %s...",
                          static_cast<std::int32_t>(length), static_cast<std::int32_t>(kMaxPathLength),
                          front.c_str());
    }
    else
        std::memcpy(filePath, text, length + 1);
    // The name is the path's front; a short path loses its extension.
    std::size_t keep = std::min<std::size_t>(length, 30);
    // Drops the last four characters without looking for a dot: "knob.png" has 8, so 4 are kept
    // and the name is "knob". A path of more than 30 characters keeps its first 30, and one of
    // four or fewer stays whole.
    if (length <= 30 && length > 4) keep = length - 4;
    char front[kNameCapacity] = {};
    std::memcpy(front, text, std::min(keep, sizeof front - 1));
    setName(front);
}

std::int32_t AM_PngGraphic::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                           void* out)
{
    if (message == kMsg_WriteSkin && userCount == 0) return 0;
    // A bitmap has no GRAPHIC line, but a skin that repeats it as a fill must say so again
    // when it is saved (with styles too: the line is the fill, not the image's size).
    if (message == kMsg_WriteProperties)
    {
        if (out && userCount > 0 && isPersistent() && !scalable)
            std::fprintf(static_cast<std::FILE*>(out), "\nGR_PROPERTY graphic='%s' name='scalable' id='0' value='no'",
                         name);
        return 0;
    }
    // Bitmaps in use are loaded on request, at most ten per pass. out points to a counter shared
    // by the graphics that receive the message, so 25 waiting images need three passes if each
    // load succeeds. The count rises before load(), which makes a failed attempt use up a place
    // too. The message then still goes to the base class.
    if (message == kMsg_LoadPending && out && userCount > 0 && filePath[0] != 0 && !isLoaded())
    {
        auto& loadedThisPass = *static_cast<std::int32_t*>(out);
        if (loadedThisPass < 10)
        {
            ++loadedThisPass;
            load();
        }
    }
    return AM_Graphic::receiveMessage(sender, message, argument, out);
}

// Looks at this bitmap and its later siblings only, so a search of the whole chain must start at
// its head. It ends at the first sibling that is not an AM_PngGraphic.
AM_PngGraphic* AM_PngGraphic::findByFilePath(const char* text)
{
    for (AM_Tree* t = this; t; t = t->getNext())
    {
        auto* g = dynamic_cast<AM_PngGraphic*>(t);
        if (g && text && std::strcmp(g->filePath, text) == 0) return g;
        if (!g) break;
    }
    return nullptr;
}

void AM_PngGraphic::applyAdjustments(std::uint8_t* px, std::int32_t count, float gamma)
{
    if (!px || count <= 0) return;
    const std::size_t n = static_cast<std::size_t>(count);
    // Set before the early return below, so the flag describes the pixels even when there is
    // nothing to adjust. One alpha byte under 255 is enough.
    transparentPixels = false;
    for (std::size_t i = 0; i < n && !transparentPixels; ++i)
        transparentPixels = px[i * 4 + 3] != 255;
    if (std::fabs(gamma - 1.0f) <= 0.001f && !hasAdjustments(this)) return;

    // The curve and the colour shifts are not linear, so they must work on straight colour; the
    // last step multiplies the alpha in again.
    if (transparentPixels)
        for (std::size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                px[i * 4 + k] = unpremultiplyByte(px[i * 4 + 3], px[i * 4 + k]);

    const AM_Graphic* p = parentGraphic();
    const auto parentAdj = [&](std::int32_t i) { return p ? getAdjustment(p, i) : 0.0f; };
    // Three steps of adjustment 0 double the brightness: 3 gives 2^(3/3) = 2.
    const double gain = std::pow(2.0, (parentAdj(0) + adjustments[0]) / 3.0);
    const double offset = parentAdj(1) + adjustments[1];
    // The lower limit keeps 1 / m finite and positive when negative adjustments cancel the gamma.
    const double m = std::max(0.001, static_cast<double>(parentAdj(2) + adjustments[2] + gamma));
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
    {
        // A negative offset could make the base negative, and pow with a fractional exponent would
        // then return NaN, hence the limit at 0. With gain 1, offset 0 and m = 2, entry 64 becomes
        // sqrt(64 / 255) * 255 + 0.5 = 128.2, stored as 128.
        const double base = std::max(0.0, (i * gain + offset) / 255.0);
        const double v = std::trunc(std::pow(base, 1.0 / m) * 255.0 + 0.5);
        table[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            px[i * 4 + k] = table[px[i * 4 + k]];

    // Hue is shifted in degrees and wrapped once, 350 + 20 becoming 10. Saturation and value count
    // in hundredths, so 20 adds 0.2 before the clamp to 0..1.
    const float h = parentAdj(3) + adjustments[3];
    const float s = (parentAdj(4) + adjustments[4]) * 0.01f;
    const float v = (parentAdj(5) + adjustments[5]) * 0.01f;
    if (h != 0.0f || s != 0.0f || v != 0.0f)
        for (std::size_t i = 0; i < n; ++i)
        {
            float hue, sat, val;
            pixelToHsv(px + i * 4, hue, sat, val);
            hue += h;
            if (hue > 360.0f) hue -= 360.0f;
            hsvToPixel(px + i * 4, hue, std::clamp(sat + s, 0.0f, 1.0f), std::clamp(val + v, 0.0f, 1.0f));
        }

    // Back to premultiplied colour: 200 at alpha 128 gives (25600 + 127) >> 8 = 100.
    if (transparentPixels)
        for (std::size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                px[i * 4 + k] = static_cast<std::uint8_t>((px[i * 4 + k] * px[i * 4 + 3] + 127) >> 8);
}

AM_MultiFrameGraphic::AM_MultiFrameGraphic(AM_ViewMan* vm, std::int32_t graphicId) : AM_Graphic(vm, graphicId)
{
}

std::int32_t AM_MultiFrameGraphic::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                  std::int32_t argument, void* out)
{
    if (message == kMsg_WriteSkin && userCount == 0) return 0;
    return AM_Graphic::receiveMessage(sender, message, argument, out);
}

void AM_MultiFrameGraphic::add(AM_Tree* child)
{
    // Null is ignored without a log line. The first frame goes in through the base class, later
    // ones by name, and only accepted frames reach the increment at the end, because paint uses
    // frameCount as its index limit.
    if (!child) return;
    if (firstChild)
    {
        auto* frame = dynamic_cast<AM_Graphic*>(child);
        if (!frame)
        {
            logRefusedChild();
            return;
        }
        insertFrameSorted(frame);
    }
    else
    {
        if (!dynamic_cast<AM_Graphic*>(child))
        {
            logRefusedChild();
            return;
        }
        AM_GuiObject::add(child);
    }
    ++frameCount;
}

// Keeps the frames in byte-wise name order, which is also their painting order. The names
// therefore need leading zeros: "f10" sorts before "f2".
void AM_MultiFrameGraphic::insertFrameSorted(AM_Graphic* frame)
{
    AM_Tree* reached = firstChild;
    while (reached && reached->getNext() && std::strcmp(reached->getName(), frame->getName()) < 0)
        reached = reached->getNext();
    frame->unlink();
    if (!reached)
    {
        AM_GuiObject::add(frame);
        return;
    }
    // The walk stops at the first name not below the new one, or at the last frame. With a, c, d
    // present, b stops at c and goes before it; a second c goes before d, behind its equal; e
    // stops at d and is appended.
    if (std::strcmp(frame->getName(), reached->getName()) < 0)
        frame->insertBefore(reached);
    else if (reached->getNext())
        frame->insertBefore(reached->getNext());
    else
        reached->appendSibling(frame);
    // The sibling calls above do not go through add, so the boss is filled in here; a frame that
    // already has one keeps it.
    if (boss && !frame->getBoss()) frame->setBoss(boss);
}

void AM_MultiFrameGraphic::setName(const char* text)
{
    AM_Graphic::setName(text);
    // The stored name carries settings: "knob_rot270" sets rotationPerStrip to 270. A missing or
    // zero number leaves the old rotation, and a later name without "_LED" does not clear ledFlag.
    if (const char* rot = std::strstr(name, "_rot"))
    {
        std::int32_t degrees = 0;
        AM_STD::SScanf(rot, "_rot%d", &degrees);
        if (degrees != 0) rotationPerStrip = static_cast<float>(degrees);
    }
    if (std::strstr(name, "_LED")) ledFlag = true;
}

// The base call comes first, so the frames have been given their user before the first one is
// asked for its size.
void AM_MultiFrameGraphic::addUser(std::intptr_t argument)
{
    AM_Graphic::addUser(argument);
    if (auto* first = dynamic_cast<AM_Graphic*>(firstChild))
    {
        width = first->getWidth();
        height = first->getHeight();
    }
}

AM_PngGraphic* AM_MultiFrameGraphic::firstLoadedBitmap()
{
    for (AM_Tree* t = firstChild; t; t = t->getNext())
        if (auto* bitmap = dynamic_cast<AM_PngGraphic*>(t); bitmap && bitmap->isLoaded()) return bitmap;
    return nullptr;
}

// A loaded frame's size wins; until one is loaded, the stored width is the answer.
float AM_MultiFrameGraphic::getWidth()
{
    AM_PngGraphic* b = firstLoadedBitmap();
    return b ? b->getWidth() : width;
}

float AM_MultiFrameGraphic::getHeight()
{
    AM_PngGraphic* b = firstLoadedBitmap();
    return b ? b->getHeight() : height;
}

void AM_MultiFrameGraphic::setLedValue(float value)
{
    // The boss is notified on each call, even when the value stays the same.
    if (ledFlag)
    {
        notifyBoss(AM_ViewControl::kKindControl, kMsg_GraphicChanged, 0, this);
        ledValue = value;
    }
    AM_Graphic::setLedValue(value);
}

// Clamps the index: a negative one gives the first frame, one past the end the last, and null
// comes back only without children. Callers that must not get a neighbour in its place, such as
// paint, check the range themselves.
AM_Graphic* AM_MultiFrameGraphic::getFrame(std::int32_t i)
{
    AM_Tree* t = firstChild;
    for (std::int32_t k = 0; t && k < i && t->getNext(); ++k)
        t = t->getNext();
    return dynamic_cast<AM_Graphic*>(t);
}

AM_Graphic* AM_MultiFrameGraphic::findFrame(const char* text)
{
    for (AM_Tree* t = firstChild; t && text; t = t->getNext())
        if (std::strcmp(t->getName(), text) == 0) return dynamic_cast<AM_Graphic*>(t);
    return nullptr;
}

std::int32_t AM_MultiFrameGraphic::findFrameIndex(const char* text)
{
    std::int32_t i = 0;
    for (AM_Tree* t = firstChild; t && text; t = t->getNext(), ++i)
        if (std::strcmp(t->getName(), text) == 0) return i;
    return -1;
}

// The buffer must hold kNameCapacity bytes. An index past the end yields the last frame's name, as
// getFrame clamps.
void AM_MultiFrameGraphic::getFrameName(std::int32_t i, char* buffer)
{
    if (!buffer) return;
    AM_Graphic* frame = getFrame(i);
    AM_NameField::copy(buffer, kNameCapacity, frame ? frame->getName() : "");
}

void AM_MultiFrameGraphic::paint(AM_Context& context, const AM_Rect& rect, float p, float, float,
                                 const AM_Colour*, const AM_Colour*)
{
    const std::int32_t n = std::max(1, frameCount);
    // Cleared first, so a call that paints nothing leaves null. After a blend it holds the upper
    // frame, if there was one.
    lastPainted = nullptr;
    // Frames by index without clamping: a neighbour past the end is simply not painted.
    const auto frameAt = [&](std::int32_t k) -> AM_Graphic*
    {
        if (k < 0 || k >= frameCount) return nullptr;
        return getFrame(k);
    };
    // The frame index below a value, within -2..frameCount so a value far outside
    // paints nothing instead of overflowing the index.
    const auto frameBelow = [&](float d)
    { return static_cast<std::int32_t>(std::clamp(std::floor(d), -2.0f, static_cast<float>(frameCount))); };
    // Has to precede the index calculations, because clamp lets NaN through and converting NaN to
    // an integer is undefined.
    if (!std::isfinite(p) || !std::isfinite(ledValue)) return;
    const auto paintFrame = [&](AM_Graphic* frame, float position, float extra, float alpha)
    {
        if (!frame) return;
        frame->paint(context, rect, position, extra, alpha, nullptr, nullptr);
        lastPainted = frame;
    };
    // In this mode ledValue picks the frames and p is the opacity. With 5 frames and ledValue 0.6,
    // d is 2.4: frame 2 is painted with alpha p, then frame 3 over it with 0.4 * p.
    if (ledFlag)
    {
        const float d = static_cast<float>(n - 1) * ledValue;
        const std::int32_t k = frameBelow(d);
        const float f = d - static_cast<float>(k);
        paintFrame(frameAt(k), 1.0f, 0.0f, p);
        paintFrame(frameAt(k + 1), 1.0f, 0.0f, f * p);
        return;
    }
    // Blends two neighbouring frames, each turned to the angle between them. With 4 frames, a
    // rotation of 270 and p = 0.5, d is 1.5 and step is -90: frame 1 is turned by -45 and frame 2
    // by +45 at alpha 0.5, so their images line up. At exactly 0 and 1 the plain end frame is
    // painted below.
    if (n >= 2 && rotationPerStrip != 0.0f && p != 0.0f && p != 1.0f)
    {
        const float d = static_cast<float>(n - 1) * p;
        const std::int32_t k = frameBelow(d);
        const float f = d - static_cast<float>(k);
        const float step = -rotationPerStrip / static_cast<float>(n - 1);
        paintFrame(frameAt(k), p, step * f, 1.0f);
        paintFrame(frameAt(k + 1), p, step * f - step, f);
        return;
    }
    // Adding 0.5 and truncating picks the nearest frame: with 5 frames, p = 0.6 gives 2.9 and
    // frame 2, p = 0.7 gives 3.3 and frame 3. Positions outside 0..1 are clamped to an end frame.
    // A huge finite p can still overflow to infinity here, hence the second check.
    const float d = static_cast<float>(n - 1) * p + 0.5f;
    if (!std::isfinite(d)) return;
    AM_Graphic* frame =
        frameAt(static_cast<std::int32_t>(std::clamp(std::trunc(d), 0.0f, static_cast<float>(n - 1))));
    if (!frame) return;
    frame->paintDefault(context, rect, p);
    lastPainted = frame;
}
