// Redraw passes: the dirty rectangles drawn through the editor's context, each with the
// control tree clipped to it, the overlays above, and presented on its own.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_Win_Context.h"

namespace
{
bool meets(const AM_Rect& a, const AM_Rect& b)
{
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

bool usedSlot(const AM_Rect& r)
{
    return r.width * r.height >= 1.0f;
}

bool inside(const AM_Rect& slot, const AM_Rect& r)
{
    return slot.x >= r.x - 0.5f && slot.y >= r.y - 0.5f && slot.x + slot.width <= r.x + r.width + 0.5f &&
           slot.y + slot.height <= r.y + r.height + 0.5f;
}
} // namespace

std::int32_t AM_ViewMan::overlayIndex(const AM_ViewControl* control) const
{
    const auto found = std::find(overlays.begin(), overlays.end(), control);
    return control && found != overlays.end() ? static_cast<std::int32_t>(found - overlays.begin()) : -1;
}

void AM_ViewMan::addOverlay(AM_ViewControl* control, bool ordered, std::int32_t extra)
{
    if (!control) return;
    if (overlayTable.empty()) overlayTable.assign(256, 0);
    removeOverlay(control);
    if (ordered)
    {
        const auto place = std::find_if(overlays.begin(), overlays.end(),
                                        [control](const AM_ViewControl* o)
                                        { return o->getPriority() > control->getPriority(); });
        if (place == overlays.end() && overlays.size() >= static_cast<std::size_t>(kMaxOverlays)) return;
        overlays.insert(place, control);
        if (overlays.size() > static_cast<std::size_t>(kMaxOverlays)) overlays.pop_back();
    }
    control->overlayAdded(overlays, overlayTable, ordered, extra);
}

bool AM_ViewMan::removeOverlay(AM_ViewControl* control)
{
    const auto found = std::find(overlays.begin(), overlays.end(), control);
    if (!control || found == overlays.end()) return false;
    overlays.erase(found);
    return true;
}

void AM_ViewMan::suspendOverlays(bool on)
{
    const bool before = overlaysSuspended > 0;
    overlaysSuspended = on ? overlaysSuspended + 1 : std::max(0, overlaysSuspended - 1);
    // Marked rather than drawn at once: a pane's visibility change calls this from inside
    // event handling and deletion.
    if (before != (overlaysSuspended > 0)) redrawAll();
}

bool AM_ViewMan::overlaysCover(const AM_Rect& rect)
{
    if (overlays.empty() || overlaysSuspended > 0) return false;
    for (AM_ViewControl* o : overlays)
        if ((meets(o->getBounds(), rect) || o->isEditMode()) && o->coversRegion(rect)) return true;
    return false;
}

void AM_ViewMan::setClipRect(const AM_Rect* rect)
{
    clipRect = rect ? *rect : AM_Rect{};
}
void AM_ViewMan::setExclusionRect(const AM_Rect* rect)
{
    exclusionRect = rect ? *rect : AM_Rect{};
}

void AM_ViewMan::invalidateAll()
{
    ++redrawGeneration;
    if (rootControl) invalidateRect(rootControl->getBounds());
}

void AM_ViewMan::drawAll()
{
    if (rootControl)
    {
        const AM_Rect all = rootControl->getBounds();
        draw(&all);
    }
}

void AM_ViewMan::draw(const AM_Rect* given)
{
    auto forgetInside = [this](const AM_Rect& r)
    {
        for (AM_Rect& slot : dirtyRects)
            if (usedSlot(slot) && inside(slot, r)) slot = {};
    };
    if (given) forgetInside(*given);
    AM_Context* context = getContext();
    if (!context || !rootControl) return;
    // Read each pass, so a changed preference shows on the next redraw.
    if (auto* window = dynamic_cast<AM_Win_Context*>(context))
    {
        AM_PreferencesView* preferences = getSharedPreferenceView();
        const AM_PreferenceEntry* entry =
            preferences ? preferences->getSetupPreferences("AllViews", "Text Antialiasing", 0) : nullptr;
        window->setTextAntialiasing(!entry || std::strncmp(entry->value, "YES", sizeof entry->value) == 0);
    }
    context->beginDraw();
    // A window keeps what the last pass drew. As a window's background does, opaque black
    // goes under the tree first, so pixels a skin leaves translucent (a scaled picture's
    // soft edge) show the same on every pass instead of piling up over the last one.
    const bool window = dynamic_cast<AM_Win_Context*>(context) != nullptr;
    auto underlay = [&](const AM_Rect& r)
    {
        if (!window) return;
        context->setBlendMode(AM_Context::kBlendNormal);
        context->setColourRGBA32(0x000000ffu);
        context->fillRect(r);
    };

    const bool overlaysOn = overlaysSuspended == 0;
    auto drawOverlays = [&](const AM_Rect& r, bool withEditMode)
    {
        if (!overlaysOn) return;
        for (AM_ViewControl* o : overlays)
            if (meets(o->getOverlayBounds(), r) || (withEditMode && o->isEditMode()))
                o->drawOverlay(*context, r);
    };
    auto drawBand = [&](const AM_Rect& band)
    {
        ++drawnAreas;
        context->pushClip();
        context->intersectClip(band);
        underlay(band);
        rootControl->drawTree(*context, band, true, true, true);
        if (given) drawOverlays(band, true);
        drawDropDescription(*context, band);
        context->present(band);
        context->popClip();
    };
    auto drawOne = [&](const AM_Rect& r)
    {
        const AM_Rect& e = exclusionRect;
        if (e.width != 0.0f && meets(e, r))
        {
            // Around a native child window: above, below, then left and right of it
            // within the height that is left.
            const float top = std::max(r.y, e.y);
            const float bottom = std::min(r.y + r.height, e.y + e.height);
            if (e.y > r.y) drawBand({r.x, r.y, r.width, e.y - r.y});
            if (e.y + e.height < r.y + r.height)
                drawBand({r.x, e.y + e.height, r.width, r.y + r.height - e.y - e.height});
            if (bottom > top)
            {
                if (e.x > r.x) drawBand({r.x, top, e.x - r.x, bottom - top});
                if (e.x + e.width < r.x + r.width)
                    drawBand({e.x + e.width, top, r.x + r.width - e.x - e.width, bottom - top});
            }
            return;
        }
        // Snapped outward to whole device pixels, so scaled edges are drawn whole.
        const float s = guiScale > 0.0f ? guiScale : 1.0f;
        const AM_Rect& root = rootControl->getBounds();
        const float maxRight = std::ceil((root.x + root.width) * s);
        const float maxBottom = std::ceil((root.y + root.height) * s);
        const float left = std::max(0.0f, std::floor(r.x * s) - 1.0f);
        const float topEdge = std::max(0.0f, std::floor(r.y * s) - 1.0f);
        const float right = std::min(maxRight, std::ceil((r.x + r.width) * s) + 1.0f);
        const float bottomEdge = std::min(maxBottom, std::ceil((r.y + r.height) * s) + 1.0f);
        const AM_Rect snapped{std::floor(left) / s, std::floor(topEdge) / s,
                              (std::ceil(right) - std::floor(left)) / s,
                              (std::ceil(bottomEdge) - std::floor(topEdge)) / s};
        ++drawnAreas;
        if (!given) context->pushClip();
        context->setClipRect(snapped);
        context->intersectClip(snapped);
        if (!overlaysCover(snapped))
        {
            underlay(snapped);
            rootControl->drawTree(*context, snapped, true, true, true);
        }
        drawOverlays(snapped, given != nullptr);
        drawDropDescription(*context, snapped);
        context->present(snapped);
        if (!given) context->popClip();
    };

    if (given)
        drawOne(*given);
    else
    {
        // Every used slot once, in turn from the one after where the last pass stopped: the
        // start is read once, so a pass never skips a slot (one skipped behind slots that
        // refill on every tick would never be drawn).
        const std::int32_t start = drawStartSlot;
        for (std::int32_t n = 0; n < kDirtyRects; ++n)
        {
            const std::int32_t slot = (start + 1 + n) % kDirtyRects;
            if (!usedSlot(dirtyRects[slot])) continue;
            const AM_Rect r = dirtyRects[slot];
            dirtyRects[slot] = {};
            drawOne(r);
            drawStartSlot = slot;
        }
    }
    context->endDraw();
    if (given) forgetInside(*given);
}
