// How a control and its subtree draw into a context: the control's own picture, then in
// edit mode its frame, handles and name, then its children, then the lock badge.

#include <algorithm>
#include <mutex>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_MidiAssign.h"

namespace
{
// Closed intervals: rectangles that only touch still meet.
bool meets(const AM_Rect& a, const AM_Rect& b)
{
    // With a at x 0, width 10, and b starting at x 10, the x test holds because 10 <= 10.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

constexpr std::uint32_t kFlagPaletteGreen = 0x10000;
// Either of the two bits is enough, since the mask is tested for any overlap.
constexpr std::uint32_t kFlagPaletteCyan = 0x4000 | 0x8000;

// The frame colour by the palette the object flags choose and the selection state
// (0 none, 1 selected, 2 selected through an ancestor, 3 both).
std::uint32_t framePalette(std::uint32_t objectFlags, std::int32_t state)
{
    // Each table is indexed by state without a range check, so callers must pass 0 to 3. The green
    // flag is tested first and wins when both palettes are flagged.
    static constexpr std::uint32_t green[4] = {0x80ff8040u, 0x00ff00ffu, 0x80ff80a0u, 0x00ff00a0u};
    static constexpr std::uint32_t cyan[4] = {0x80ffff40u, 0x00ffffffu, 0x8080ffa0u, 0x00ffffa0u};
    static constexpr std::uint32_t plain[4] = {0x8080ff40u, 0xff0000ffu, 0x8080ffa0u, 0xff0000a0u};
    if (objectFlags & kFlagPaletteGreen) return green[state];
    if (objectFlags & kFlagPaletteCyan) return cyan[state];
    return plain[state];
}
} // namespace

// content and decorations switch the two kinds of drawing separately, and both reach the whole
// subtree unchanged. Children are drawn with siblings off because the loops here already walk
// their row; switching it on would draw later children repeatedly.
void AM_ViewControl::drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                              bool siblings)
{
    // Iterative over the siblings: a long row of controls must not nest one call each.
    // A sibling of a class with its own paint step paints through it.
    for (AM_ViewControl* c = this; c; c = siblings ? c->nextControl() : nullptr)
    {
        // The node the call started on is exempt, so a class with its own paint step can call this
        // version for itself without being sent straight back to its own.
        if (c != this && c->paintsItself())
        {
            c->drawTree(context, dirty, content, decorations, false);
            continue;
        }
        // A hidden control takes its whole subtree with it, because the children are only reached
        // further down.
        if (!c->isVisible(true)) continue;
        context.setFont(nullptr);
        if (meets(c->bounds, dirty))
        {
            context.setFont(nullptr);
            if (content) c->draw(context);
            if (decorations) c->drawEditDecorations(context);
            for (AM_ViewControl* child = c->firstChildControl(); child; child = child->nextControl())
                child->drawTree(context, dirty, content, decorations, false);
            // Children may have left another font set, so it is cleared again before the lock
            // badge, which comes last to lie on top of them.
            context.setFont(nullptr);
            if (decorations) c->drawLockOverlay(context);
        }
        else if (c->isEditMode() || !c->isContainer())
            // Children of plain controls may lie outside their parent.
            for (AM_ViewControl* child = c->firstChildControl(); child; child = child->nextControl())
                child->drawTree(context, dirty, content, decorations, false);
    }
}

void AM_ViewControl::drawAll(AM_Context& context, bool siblings)
{
    // Unlike drawTree, this tests neither visibility nor a dirty area and draws no decorations.
    // Recursion happens once per level, as the child call walks its own row.
    for (AM_ViewControl* c = this; c; c = siblings ? c->nextControl() : nullptr)
    {
        c->draw(context);
        if (AM_ViewControl* child = c->firstChildControl()) child->drawAll(context, true);
    }
}

void AM_ViewControl::drawEditDecorations(AM_Context& context)
{
    if (!isEditMode())
    {
        // Play mode shows where the keys act, when they act on controls at all.
        if (viewMan && viewMan->getDrawFocusMarkers() && viewMan->getActiveControl() == this &&
            checkKeyFocus())
        {
            context.setColourRGBA32(0xff800080u);
            // With both colours null the marker is only an outline, in the colour set just above.
            drawMarker(context, false, nullptr, nullptr);
            focusMarkerDrawn = true;
        }
        return;
    }
    const bool selectedHere = (controlFlags & kSelected) != 0;
    const bool selectedAbove = (controlFlags & kSelectedByAncestor) != 0;
    // Both flags give 3, the ancestor flag alone 2, the own flag alone 1. The combined case must
    // be tested first, or it would be taken for 2.
    const std::int32_t state = selectedHere && selectedAbove ? 3 : selectedAbove ? 2 : selectedHere ? 1 : 0;
    context.setColourRGBA32(framePalette(flags, state));
    const AM_Rect& b = bounds;
    // The half-unit inset keeps the one-unit line inside the bounds: for x 10 and width 20 the
    // line's centre runs from 10.5 to 29.5, so it covers 10 to 30.
    context.strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 1.0f);
    const bool handles = viewMan && viewMan->getShowResizeHandles();
    // Only a control selected in its own right gets handles; state 3 is left out as well, and any
    // one of the three flags suppresses them.
    if (state == 1 && handles && !(controlFlags & (kFixed | kNoHandles | kNotResizable)))
    {
        // Handles are 5 units wide and lie inside the bounds. At x 0 and width 100 they start at
        // 0, 48 and 95, the last ending at 100. The loop leaves out the centre cell, so eight are
        // drawn.
        const float xs[3] = {b.x, b.x + b.width / 2.0f - 2.0f, b.x + b.width - 5.0f};
        const float ys[3] = {b.y, b.y + b.height / 2.0f - 2.0f, b.y + b.height - 5.0f};
        for (std::int32_t row = 0; row < 3; ++row)
            for (std::int32_t column = 0; column < 3; ++column)
                if (row != 1 || column != 1) context.fillRect({xs[column], ys[row], 5.0f, 5.0f});
    }
    // Controls in the plain palette show a frame without a name.
    if (flags & (kFlagPaletteGreen | kFlagPaletteCyan))
    {
        context.setFontSize(10.0f);
        context.drawText(getName(), b, 1, 1);
    }
}

void AM_ViewControl::drawLockOverlay(AM_Context& context)
{
    if (visible) drawLockBadge(context, bounds);
}

void AM_ViewControl::drawLockBadge(AM_Context& context, const AM_Rect& r)
{
    if (container || !viewMan) return;
    AM_View_Interface* vi = viewMan->getViewInterface();
    if (!vi) return;
    // One locked parameter among the ports is enough for the badge; unconnected ports and those
    // without parameter info don't count.
    const bool locked = std::any_of(ports.begin(), ports.end(),
                                    [vi](const AM_ParameterPort& p)
                                    {
                                        const AM_ParamInfo* info =
                                            p.parameter >= 0 ? vi->getParamInfo(p.parameter, false) : nullptr;
                                        return info && (info->flags & kParam_Locked);
                                    });
    if (!locked) return;
    AM_Graphic* lock = viewMan->findGraphic("Lock");
    if (!lock)
    {
        context.setColourRGBA32(0xff8800ffu);
        context.setFontSize(10.0f);
        context.drawText("locked", bounds, 1, 1);
        return;
    }
    lock->addUser(reinterpret_cast<std::intptr_t>(this));
    float w = lock->getWidth();
    float h = lock->getHeight();
    // Shrinks to fit and keeps the proportions, but never enlarges. Height goes first and the
    // width test uses the reduced size: an 80 by 40 graphic in a 30 by 20 area becomes 40 by 20,
    // then 30 by 15. The tests against zero protect the divisions.
    if (h > r.height && h > 0.0f)
    {
        w *= r.height / h;
        h = r.height;
    }
    if (w > r.width && w > 0.0f)
    {
        h *= r.width / w;
        w = r.width;
    }
    // Centred across the area and resting on its lower edge: a height of 15 in an area of 20
    // leaves 5 above.
    lock->paint(context, {r.x + (r.width - w) / 2.0f, r.y + r.height - h, w, h}, 0.0f, 0.0f, 1.0f, nullptr,
                nullptr);
}

void AM_ViewControl::drawMarker(AM_Context& context, bool filled, const AM_Colour* stroke,
                                const AM_Colour* fill)
{
    // The outline is 2 units wide and centred on this rectangle, so the inset of 1 puts its outer
    // edge exactly on the bounds.
    const AM_Rect r{bounds.x + 1.0f, bounds.y + 1.0f, bounds.width - 2.0f, bounds.height - 2.0f};
    if (isRoundMarker(r.height))
    {
        const vec2 centre{r.x + r.width / 2.0f, r.y + r.height / 2.0f};
        // One unit less than half the shorter side, so the outer half of the 2-unit stroke still
        // fits.
        const float radius = std::min(r.width, r.height) / 2.0f - 1.0f;
        if (filled && fill)
        {
            context.setColour(fill);
            context.fillCircle(centre, radius);
        }
        // A null stroke keeps the context's current colour, which after a fill is the fill colour.
        if (stroke) context.setColour(stroke);
        context.strokeCircle(centre, radius, 2.0f);
        return;
    }
    if (filled && fill)
    {
        context.setColour(fill);
        context.fillRect(r);
    }
    if (stroke) context.setColour(stroke);
    context.strokeRect(r, 2.0f);
}

void AM_ViewControl::drawMidiMarker(AM_Context& context)
{
    if (!viewMan || !isMidiLearnable()) return;
    std::vector<const AM_ParamInfo*> learnable;
    collectLearnableParameters(learnable);
    // A control with no learnable parameter gets no marker at all.
    if (learnable.empty()) return;
    bool assigned = false;
    if (AM_PreferencesView* preferences = viewMan->getSharedPreferenceView())
    {
        // The assignment map is created on first need and handed to the preferences view, so later
        // calls find it there.
        if (!preferences->midiAssign()) preferences->setMidiAssign(new AM_MIDIAssign());
        AM_MIDIAssign& map = *preferences->midiAssign();
        // Held for the whole scan, so the count and the entries stay consistent with other code
        // that takes this mutex. It is released before the marker is drawn.
        const std::lock_guard<std::mutex> hold(map.mutex);
        // The "selected" kinds act on whichever control is selected, not on their parameter.
        for (std::int32_t i = 0; i < map.assignmentCount && !assigned; ++i)
        {
            const AM_MIDIAssign::Assignment& a = map.assignments[i];
            if (a.mode == 6 || a.mode == 7) continue;
            assigned = std::any_of(learnable.begin(), learnable.end(),
                                   [&a](const AM_ParamInfo* p) { return p->ParamID == a.parameter; });
        }
    }
    const bool selected =
        std::any_of(learnable.begin(), learnable.end(),
                    [this](const AM_ParamInfo* p) { return viewMan->isSelectedId(p->ParamID); });
    // Outline and fill tell separate things: the outline colour shows whether one of the
    // parameters is selected, the fill whether one is assigned. The fill colour is always passed,
    // but drawMarker ignores it unless assigned is true.
    drawMarker(context, assigned, viewMan->findColour(selected ? "CC select" : "CC unset"),
               viewMan->findColour("CC set"));
}
