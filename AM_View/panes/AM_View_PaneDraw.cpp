// How a pane paints: its own fill, graphic, border and highlight; the overlay pass for a
// pane with a Z layer; and the offscreen context through which it composites its
// surface, filter and light children and keeps the result while nothing changed.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/effects/AM_ViewEffectPass.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Colour slots for getColour(); a slot may come back null, and the paint code then skips that part
// of the drawing.
constexpr std::int32_t kBackground = 0;
constexpr std::int32_t kBorder = 1;
constexpr std::int32_t kBackHighlight = 2;

// Edges count as meeting: a 10 wide rect at x 0 meets one that starts at x 10, since 10 <= 10.
// Rects that merely touch therefore still get painted.
bool meets(const AM_Rect& a, const AM_Rect& b)
{
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// Takes by off all four sides, so {10, 10, 100, 50} inset by 2 is {12, 12, 96, 46}. Zero or a
// negative amount returns the rect unchanged.
AM_Rect inset(const AM_Rect& r, float by)
{
    return by > 0.0f ? AM_Rect{r.x + by, r.y + by, r.width - 2.0f * by, r.height - 2.0f * by} : r;
}

// The outline's points; every pane shares the buffer on the GUI thread, so a paint never
// allocates for it.
vec2 outlinePoints[256] = {};

// Restores the context's blend mode when the paint step ends, whichever way it ends.
struct BlendModeScope
{
    AM_Context& context;
    std::int32_t saved;
    BlendModeScope(AM_Context& c, std::int32_t mode) : context(c), saved(c.getBlendMode())
    {
        // A mode outside 1 to 14 leaves the context's current mode in force; the destructor puts
        // back the saved mode in either case.
        if (mode >= 1 && mode <= 14) context.setBlendMode(mode);
    }
    ~BlendModeScope() { context.setBlendMode(saved); }
};
} // namespace

namespace
{
// Skin units to pixels: the GUI scale times the extra scale.
float drawingScale(const AM_ViewMan* viewMan)
{
    // A missing view manager, or a product that is zero, negative, infinite or NaN, gives 1, so
    // the offscreen size is never computed from an unusable scale.
    const float s = viewMan ? viewMan->getGuiScale() * viewMan->getExtraScale() : 1.0f;
    return s > 0.0f && std::isfinite(s) ? s : 1.0f;
}
} // namespace

// Falls back to layer 0 when the current layer has no graphic. drawLayerGraphics() makes the same
// choice, so draw() decides about its plain fill from the graphic that will really be painted.
AM_Graphic* AM_View_Pane::backgroundGraphic() const
{
    if (AM_Graphic* shown = getLayerGraphic(currentLayer)) return shown;
    return getLayerGraphic(0);
}

void AM_View_Pane::drawLayerGraphics(AM_Context& context, const AM_Rect& rect)
{
    const std::int32_t layer = getLayerGraphic(currentLayer) ? currentLayer : 0;
    const float position = getNumPorts() > 0 ? getPort(0)->value : 0.0f;
    AM_Colour* background = getColour(kBackground);
    AM_Colour* border = getColour(kBorder);
    // Two graphics may belong to a layer: the one at its index, painted first, and the one
    // kMaxLayers further on, painted over it. Either may be absent.
    for (const std::int32_t index : {layer, layer + kMaxLayers})
    {
        AM_Graphic* graphic = getLayerGraphic(index);
        if (!graphic) continue;
        // True only while paintIntoOffscreen() is drawing the pane into its own surface; every
        // other target takes the rect as it stands.
        if (&context == offscreen.get())
        {
            // The offscreen's origin already puts the pane at its corner; the graphic is
            // drawn at offscreen coordinates with the origin cleared around it.
            const vec2 origin = context.getOrigin();
            context.setOrigin(0.0f, 0.0f);
            // With bounds at (40, 30) the origin is (-40, -30), so a rect at (42, 32) lands at (2,
            // 2). Adding the origin here while it was still set on the context would shift the
            // graphic twice.
            graphic->paintFill(context, {rect.x + origin.x, rect.y + origin.y, rect.width, rect.height}, position,
                               background, border);
            // The border and highlight that follow still use pane coordinates, so the origin has
            // to be back before they are drawn.
            context.setOrigin(origin.x, origin.y);
        }
        else
            graphic->paintFill(context, rect, position, background, border);
    }
}

// Order matters: fill, then layer graphics, then border, then highlight. The background and border
// colours are used directly only when there is no background graphic; otherwise they are handed to
// the graphic.
void AM_View_Pane::draw(AM_Context& context)
{
    if (collapsed) return;
    const AM_Rect r = inset(bounds, Inset);
    AM_Colour* background = getColour(kBackground);
    AM_Colour* border = getColour(kBorder);
    AM_Colour* back = getColour(kBackHighlight);
    const bool graphic = backgroundGraphic() != nullptr;
    // With square corners the highlight is a fill that replaces the background colour and lies
    // under the graphics. With a positive Radius it is an outline instead, drawn by
    // drawHighlight().
    if (back && isHighlighted() && Radius == 0.0f)
    {
        context.setColour(back);
        context.fillRect(r);
    }
    else if (!graphic && background)
    {
        context.setColour(background);
        context.fillRect(r);
    }
    drawLayerGraphics(context, r);
    if (!graphic && border)
    {
        context.setColour(border);
        // The path runs half a unit inside each edge: for a 100 by 50 rect at 0, 0 it goes from
        // 0.5 to 99.5 and from 0.5 to 49.5.
        context.strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 0.8f);
    }
    // When highlightAbove is set, drawOverlay() draws the highlight instead, so it appears once in
    // either case.
    if (!highlightAbove) drawHighlight(context);
}

void AM_View_Pane::drawHighlight(AM_Context& context)
{
    AM_Colour* back = getColour(kBackHighlight);
    if (!back || !isHighlighted() || !(Radius > 0.0f)) return;
    // The path is moved in by half the stroke width on top of Inset. Inset 2 and HighlightWidth 4
    // put it 4 inside the bounds.
    const AM_Rect r = inset(inset(bounds, Inset), HighlightWidth * 0.5f);
    const std::int32_t n = AM_Shape::rectOutline(outlinePoints, r, Radius);
    // Fewer than two points make no line.
    if (n < 2) return;
    context.setColour(back);
    context.strokePoints(outlinePoints, n, HighlightWidth, true);
}

void AM_View_Pane::drawOverlay(AM_Context& context)
{
    if (highlightAbove) drawHighlight(context);
    // In edit mode a cross marks a pane that uses an offscreen: red when it is always cached,
    // green for any other caching mode.
    if (isEditMode() && useOffscreen)
    {
        if (keepOffscreenCached == kAlwaysCache)
            context.setColourRGBAf(1.0f, 0.0f, 0.0f, 0.25f);
        else
            context.setColourRGBAf(0.0f, 1.0f, 0.0f, 0.25f);
        const AM_Rect& b = bounds;
        context.drawLine({b.x, b.y}, {b.x + b.width, b.y + b.height}, 1.0f);
        context.drawLine({b.x + b.width, b.y}, {b.x, b.y + b.height}, 1.0f);
    }
    if (visible) drawLockOverlay(context);
}

void AM_View_Pane::drawEditDecorations(AM_Context& context)
{
    AM_ViewControl::drawEditDecorations(context);
    if (!isEditMode()) return;
    char text[64];
    // Layers are counted from 0 but shown from 1, so currentLayer 0 reads "Layer 1". A long name
    // is cut to fit the buffer, which may drop the layer number.
    std::snprintf(text, sizeof text, "%s - Layer %d", getName(), static_cast<int>(currentLayer) + 1);
    context.setFontSize(12.0f);
    context.setColourRGBAf(0.0f, 0.0f, 0.4f, 0.2f);
    context.drawText(text, bounds, 1, 1);
}

// Paints the pane even when it has a Z layer: drawTree() returns early for such a pane unless
// forcePaint is set. The old value is restored rather than cleared, so a nested call leaves the
// outer one's setting intact.
void AM_View_Pane::drawInto(AM_Context& context, const AM_Rect& rect)
{
    const bool before = forcePaint;
    forcePaint = true;
    if (isEditMode())
    {
        drawTree(context, bounds, true, true, true);
        if (AM_ViewControl* first = firstChildControl()) first->drawTree(context, rect, true, true, true);
    }
    else
        drawTree(context, rect, true, true, false);
    forcePaint = before;
}

// True only for a visible pane with a Z layer whose bounds contain r, shared edges included, and
// whose background reports no transparency. A graphic decides before the colour does; with
// neither, the answer is false.
bool AM_View_Pane::coversRegion(const AM_Rect& r)
{
    if (getDrawLevel() <= 0 || !visible) return false;
    if (r.x < bounds.x || r.y < bounds.y || r.x + r.width > bounds.x + bounds.width ||
        r.y + r.height > bounds.y + bounds.height)
        return false;
    if (AM_Graphic* graphic = backgroundGraphic()) return !graphic->hasTransparentPixels();
    const AM_Colour* background = getColour(kBackground);
    return background && !background->hasTransparency(false);
}

// Replaces any existing context. On success it ends in updateOffScreenContext(), which gives the
// new surface its size and scale; offscreen must be set by then, or the two would call each other
// without end.
void AM_View_Pane::createOffScreenContext(AM_Context&)
{
    if (offscreen) AM_STD::logPrintf("ALERT! - There's a context already");
    std::unique_ptr<AM_Context> created =
        viewMan ? viewMan->createOffscreenContext(bounds) : std::make_unique<AM_Context>();
    if (!created)
    {
        // The pane goes on painting straight onto the target, as without useOffscreen,
        // and does not ask again at every paint.
        if (!offscreenRefused)
            AM_STD::logPrintf("Pane %s: no offscreen context could be made, painting directly", getName());
        offscreenRefused = true;
        offscreen.reset();
        // The old surface is gone, so no earlier image may count as current.
        cacheValid = false;
        return;
    }
    offscreen = std::move(created);
    offscreen->setOrigin(-bounds.x, -bounds.y);
    offscreen->setTargetName("Pane");
    offscreen->setName(getName());
    // A new context holds no image yet.
    offscreenWidth = offscreenHeight = 0;
    cacheValid = false;
    updateOffScreenContext();
}

void AM_View_Pane::updateOffScreenContext()
{
    if (!useOffscreen || offscreenRefused) return;
    if (!offscreen)
    {
        // The parameter is unused, so an empty context serves to make the call.
        AM_Context none;
        createOffScreenContext(none);
        return;
    }
    const float scale = drawingScale(viewMan);
    // The fraction is dropped before scaling and again after it: a width of 101.7 at scale 1.5
    // becomes 101 * 1.5 = 151.5, then 151 pixels.
    const auto width = static_cast<std::int32_t>(std::trunc(bounds.width) * scale);
    const auto height = static_cast<std::int32_t>(std::trunc(bounds.height) * scale);
    // The remembered size is checked as well as the context's own. It is 0 for a new context, so
    // setScale() still runs when the context was created at the right pixel size.
    if (offscreen->getPixelWidth() != width || offscreen->getPixelHeight() != height || offscreenWidth != width ||
        offscreenHeight != height)
    {
        offscreen->resize(width, height);
        offscreen->setScale(scale, width, height);
        offscreenWidth = width;
        offscreenHeight = height;
        cacheValid = false;
    }
    // Set on every call because the pane can move without changing size. A move alone keeps the
    // cached image.
    offscreen->setOrigin(-bounds.x, -bounds.y);
}

// Ancestors are tested against the pane's own bounds, not the clip, so a pane lying wholly outside
// any one ancestor is skipped.
bool AM_View_Pane::intersectsAncestors(const AM_Rect& clip) const
{
    if (!meets(bounds, clip)) return false;
    for (const AM_ViewControl* up = parentControl(); up; up = up->parentControl())
        if (!meets(bounds, up->getBounds())) return false;
    return true;
}

void AM_View_Pane::paintIntoOffscreen()
{
    AM_Context& off = *offscreen;
    off.clear();
    // With filtersOnBackground the pane's own drawing goes into the surface, where the effects
    // work on it; otherwise drawTree() draws it straight onto the target beforehand.
    if (filtersOnBackground) draw(off);
    const bool everything = compositeControls;
    paintEffectChildren(*this, off, bounds,
                        [everything](AM_ViewControl& child, AM_Context& into, const AM_Rect& area)
                        {
                            // Without compositeControls only children flagged kSurfaceChild are
                            // drawn here. Siblings are off because the callback is given one child
                            // at a time.
                            if (everything || child.hasFlags(kSurfaceChild))
                                child.drawTree(into, area, true, false, false);
                        });
}

void AM_View_Pane::paintIntoOffscreenMeasured()
{
    AM_DXPaintStatistics& statistics = AM_DXPaintStatistics::thisThread();
    const auto* device = dynamic_cast<const AM_WindowsDXContext*>(offscreen.get());
    // Time is recorded, in seconds under the pane's name, only when statistics are being collected
    // and the surface is a natively drawing DX context. Either path paints exactly once.
    if (!statistics.collecting || !device || !device->drawsNatively())
    {
        paintIntoOffscreen();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    paintIntoOffscreen();
    statistics.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), getName());
}

void AM_View_Pane::drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                            bool siblings)
{
    // Each pane remembers the generation it last saw, so one change in the view manager makes
    // every pane drop its cache the next time it comes through here.
    if (viewMan && viewMan->getRedrawGeneration() != redrawGeneration)
    {
        cacheValid = false;
        redrawGeneration = viewMan->getRedrawGeneration();
    }
    const std::int32_t z = getDrawLevel();
    // Acts only on a change of level. Going from 0 to 2 registers the overlay once; later paints
    // find appliedZ equal to 2 and skip this. Dropping below 1 removes the overlay and asks for a
    // repaint of the area.
    if (z != appliedZ && viewMan)
    {
        if (z < 1)
        {
            viewMan->removeOverlay(this);
            viewMan->invalidateRect(bounds);
        }
        else
            viewMan->addOverlay(this, true, 0);
    }
    appliedZ = z;

    auto nextSiblings = [&]
    {
        if (!siblings) return;
        // The loop walks the whole list, so each sibling is told not to continue to its own
        // siblings; otherwise later ones would be drawn repeatedly.
        for (AM_ViewControl* c = nextControl(); c; c = c->nextControl())
            c->drawTree(context, dirty, content, decorations, false);
    };
    // A pane with a Z layer is left out of the normal pass and painted through drawInto(), but its
    // siblings still need their turn.
    if (z > 0 && !forcePaint)
    {
        nextSiblings();
        return;
    }
    {
        // The inner block ends before the last nextSiblings() call, so this pane's blend mode does
        // not carry over to its siblings.
        const BlendModeScope blend(context, BlendMode);
        if (useOffscreen && !offscreen && !offscreenRefused)
        {
            createOffScreenContext(context);
            cacheValid = false;
        }
        else if (!useOffscreen && offscreen)
        {
            offscreen.reset();
            offscreenWidth = offscreenHeight = 0;
            cacheValid = false;
        }
        // Also taken when the offscreen was refused. In edit mode the surface is kept but
        // bypassed.
        if (!offscreen || isEditMode())
        {
            AM_ViewControl::drawTree(context, dirty, content, decorations, false);
            if (decorations && isVisible(true) && meets(bounds, dirty)) drawOverlay(context);
        }
        else if (isVisible(true) && intersectsAncestors(dirty))
        {
            updateOffScreenContext();
            AM_Context& off = *offscreen;
            // Compares against the size at the last composite; an image made at another size is
            // not reused.
            if (off.getPixelWidth() != cachedWidth || off.getPixelHeight() != cachedHeight) cacheValid = false;
            off.clearOperationMark();
            off.resetPixelsWritten();
            for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl())
                if (auto* effect = dynamic_cast<AM_ViewEffect*>(child); effect && child->hasFlags(kLightChild))
                {
                    const char* type = effect->getTypeNameText();
                    if (std::strcmp(type, "ViewLight") == 0)
                        AM_STD::logPrintf("%s adds Light %s", getName(), child->getName());
                    else if (std::strcmp(type, "ViewPrimitive") == 0)
                        AM_STD::logPrintf("%s adds Primitive %s", getName(), child->getName());
                }
            // Drawn on every paint, even when the cached surface is reused, because this
            // background is not part of that image.
            if (!filtersOnBackground && content) draw(context);
            if (!cacheValid) paintIntoOffscreenMeasured();
            off.drawOffscreen(context, bounds, 0);
            cachedWidth = off.getPixelWidth();
            cachedHeight = off.getPixelHeight();
            const bool editing = viewMan && viewMan->isSkinEditingAllowed();
            // kAutoCache keeps the image only while skin editing is not allowed; kAlwaysCache
            // keeps it regardless. Without a view manager, editing counts as off.
            if (keepOffscreenCached == kAlwaysCache || (keepOffscreenCached == kAutoCache && !editing))
            {
                cacheValid = true;
                off.flushPixels();
            }
            // Children not flagged kCompositedChildren go straight onto the target, above the
            // composited surface, and are drawn on every paint.
            if (!compositeControls)
                for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl())
                    if (!child->hasFlags(kCompositedChildren))
                        child->drawTree(context, dirty, content, decorations, false);
            if (decorations) drawOverlay(context);
        }
    }
    // Runs whether or not this pane was visible or met the dirty area.
    nextSiblings();
}

// Switches every auto-cached offscreen pane below top to permanent caching, so it keeps its image
// even while skin editing is allowed. Top itself is not changed, and a null top does nothing.
void AM_View_Pane::cacheAllAutoPanes(AM_ViewControl* top)
{
    for (AM_ViewControl* c = top ? top->firstChildControl() : nullptr; c; c = c->nextControl())
    {
        if (auto* pane = dynamic_cast<AM_View_Pane*>(c); pane && pane->useOffscreen &&
                                                         pane->keepOffscreenCached == kAutoCache)
        {
            pane->keepOffscreenCached = kAlwaysCache;
            pane->invalidate();
        }
        // Recurses into every child, pane or not, since panes may sit deeper inside other
        // controls.
        cacheAllAutoPanes(c);
    }
}
