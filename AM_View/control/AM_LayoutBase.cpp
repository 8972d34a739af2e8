/*
 * Runs the deferred layout shared by the layout containers. Changes only set needsLayout, through
 * invalidateAll; the next drawTree or drawAll then runs the pass before handing over to the base
 * class drawing. The pass works from the inside out and leaves the actual arranging to the
 * subclass's doLayout, for which placeChild is the helper. Visibility and hit testing are narrowed
 * here too, so that a hidden layout is skipped and gaps between children do not catch clicks.
 */
#include "AM_View/control/AM_LayoutBase.h"

#include <algorithm>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "ObjectLibrary/AM_Name32.h"

namespace AM_Layout
{

namespace
{
const AM_Name32 kLayoutColours[] = {AM_Name32("Background"), AM_Name32("Border")};
const AM_Name32 kLayoutGraphics[] = {AM_Name32("Background")};
} // namespace

const AM_Name32 kAlignNames[4] = {AM_Name32("min"), AM_Name32("center"), AM_Name32("max"), AM_Name32()};

Base::Base(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds) {}

bool Base::layout(AM_Context& context, const AM_Rect& area)
{
    // Only direct children are asked, each with the same area as this layout; deeper ones are
    // reached through the nested layout's own pass.
    for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
        if (auto* nested = dynamic_cast<ILayouter*>(c)) nested->layout(context, area);
    doLayout(context, area);
    // Cleared last, so a mark set on this layout while its children are being placed does not
    // cause another pass.
    needsLayout = false;
    return true;
}

std::vector<AM_Tree*>& Base::getChildren(std::vector<AM_Tree*>& list)
{
    list.clear();
    list.reserve(getNumChildren());
    for (AM_Tree* c = getFirstChild(); c; c = c->getNext())
        list.push_back(c);
    return list;
}

void Base::invalidateAll(AM_ViewControl* layout)
{
    // Iterative: a skin may nest layouts deeply.
    std::vector<AM_ViewControl*> pending;
    if (layout) pending.push_back(layout);
    while (!pending.empty())
    {
        AM_ViewControl* c = pending.back();
        pending.pop_back();
        auto* base = dynamic_cast<Base*>(c);
        // Children that are not layouts are dropped here, and the walk does not look below them.
        if (!base) continue;
        base->needsLayout = true;
        // Children go on reversed, so the first is marked next: depth first in child order.
        const std::size_t from = pending.size();
        for (AM_ViewControl* child = c->firstChildControl(); child; child = child->nextControl())
            pending.push_back(child);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(from), pending.end());
    }
}

std::int32_t Base::countVisibleControls() const
{
    std::int32_t n = 0;
    // A nested layout with shown set to false is not counted, because its isVisible override
    // answers false.
    for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
        if (c->isVisible(true)) ++n;
    return n;
}

bool Base::isVisible(bool forHitTest) const
{
    return shown && AM_ViewControl::isVisible(forHitTest);
}

void Base::propertyChanged(const char*)
{
    invalidateAll(this);
}

void Base::addChildControl(AM_ViewControl* child, std::uint32_t mask, bool offset)
{
    AM_ViewControl::addChildControl(child, mask, offset);
    invalidateAll(this);
}

bool Base::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                              const AM_MenuEntry& entry)
{
    // Entry number 0 counts as handled and never reaches the base.
    if (entryNumber == 0) return true;
    if (kind == kEditMenuKind && (entry.id & 0xFFFF) == kEditCreateControl) invalidateAll(this);
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

void Base::recordBoundsUndo(const char* text, std::int32_t kind, bool children, bool siblings)
{
    // Only these kinds mark the layouts; the base records the undo for every kind.
    if (kind == 0 || kind == 1 || kind == 4) invalidateAll(this);
    AM_ViewControl::recordBoundsUndo(text, kind, children, siblings);
}

void Base::layoutBeforePaint(AM_Context& context)
{
    // A layout that is not visible keeps its flag, so the pending pass runs at the first paint
    // after it appears. Nonzero control flags force a pass at each paint even when nothing was
    // marked.
    if (isVisible(true) && (needsLayout || getFlags() != 0)) layout(context, bounds);
}

void Base::drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations, bool siblings)
{
    // Has to precede the drawing, or the children would be painted at their old places.
    layoutBeforePaint(context);
    AM_ViewControl::drawTree(context, dirty, content, decorations, siblings);
}

void Base::drawAll(AM_Context& context, bool siblings)
{
    layoutBeforePaint(context);
    AM_ViewControl::drawAll(context, siblings);
}

AM_ViewControl* Base::getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best)
{
    return hitInEditModeOnly(*this, AM_ViewControl::getControlInPoint(point, relative, best));
}

void Base::declareSkinLayout()
{
    // The counts 2 and 1 must match the lengths of the colour and graphic name arrays.
    declareResources(0, 0, nullptr, 0, nullptr, 2, kLayoutColours, 1, kLayoutGraphics, false);
    setGraphic(nullptr, 0);
}

void Base::placeChild(AM_ViewControl& child, float x, float y, float width, float height)
{
    const AM_Rect& b = child.getBounds();
    // The move is relative: a child at x 10 placed at x 25 moves by 15. Unchanged positions and
    // sizes are skipped, so repeating a pass with the same results touches no child.
    if (x != b.x || y != b.y) child.moveBy(x - b.x, y - b.y, false, false);
    if (width != b.width || height != b.height) child.setLayoutSize(width, height);
}

void drawLayoutBackground(AM_Context& context, const AM_Rect& bounds, AM_Graphic* graphic, AM_Colour* fill,
                          AM_Colour* border)
{
    // Painted from back to front, so an opaque fill hides the graphic. Each part is optional and a
    // null one is skipped.
    if (graphic) graphic->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (fill)
    {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (border)
    {
        context.setColour(border);
        context.strokeRect(bounds, 2.0f);
    }
}

AM_ViewControl* hitInEditModeOnly(const AM_ViewControl& self, AM_ViewControl* hit)
{
    // Only a hit on the layout itself is dropped outside edit mode; a hit on a child, an earlier
    // best or null is returned unchanged.
    return hit == &self && !self.isEditMode() ? nullptr : hit;
}

} // namespace AM_Layout
