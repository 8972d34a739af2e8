/*
 * Lists the visible children of one container control as rows and edits the skin through them, one
 * level of the tree at a time. draw, scroll and the mouse handlers find their rows through
 * rowControlAt, which also picks a container when there is none and clamps scrollRow. mouseDown
 * sets paintMode and movedControl, mouseDrag carries the mode on over further rows, and mouseUp
 * hands a move to moveNextTo. The container and the moved control are only pointed at, so
 * receiveMessage drops them when they are deleted.
 */
#include "AM_View/Controls/skin/AM_View_TreeGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
constexpr float kNameTextSize = 10.0f;

bool isHidden(const AM_ViewControl& c)
{
    return (c.getFlags() & AM_ViewControl::kSuppressed) != 0;
}

void setHidden(AM_ViewControl& c, bool hidden)
{
    const std::uint32_t flags = c.getFlags();
    c.setFlags(hidden ? flags | AM_ViewControl::kSuppressed : flags & ~AM_ViewControl::kSuppressed);
}

bool isInside(const AM_ViewControl* node, const AM_ViewControl* ancestor)
{
    // The node counts as inside itself, and a null node as inside nothing.
    for (const AM_ViewControl* p = node; p; p = p->parentControl())
        if (p == ancestor) return true;
    return false;
}

const char* parameterOrLabelText(AM_ViewControl& c)
{
    // The first port that has both a parameter and its info decides; one without info is passed
    // over. An empty label counts as none, so drawRow falls back to the name.
    for (std::int32_t port = 0; port < c.getNumPorts(); ++port)
        if (c.getPort(port)->parameter >= 0)
            if (const AM_ParamInfo* info = c.getParamInfo(port)) return info->longName;
    const char* label = c.getLabelText();
    return label && *label ? label : nullptr;
}
} // namespace

AM_View_TreeGraph::AM_View_TreeGraph(AM_ViewMan* vm, const AM_Rect& rect)
    : AM_ControlClass(vm, rect, "TreeGraph")
{
}

AM_View_TreeGraph::~AM_View_TreeGraph() = default;

std::int32_t AM_View_TreeGraph::receiveMessage(AM_Object* sender, std::uint32_t message,
                                               std::int32_t argument, void* data)
{
    // A control deleted by an edit leaves the list; the graph must not keep pointing at it.
    if (message == kMsg_ControlDeleted && sender)
    {
        if (sender == static_cast<AM_Object*>(container))
        {
            // With no container left, the next rowControlAt picks a new one. scrollRow belonged to
            // the old list and starts over.
            container = nullptr;
            scrollRow = 0;
            invalidate();
        }
        // paintMode may still be Move, but mouseUp also asks for movedControl, so the release
        // moves nothing.
        if (sender == static_cast<AM_Object*>(movedControl)) movedControl = nullptr;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void AM_View_TreeGraph::setContainer(AM_ViewControl* control)
{
    // scrollRow is left as it is; the next rowControlAt cuts it back if the new container lists
    // too few rows.
    container = control;
    invalidate();
}

std::int32_t AM_View_TreeGraph::visibleRows() const
{
    return static_cast<std::int32_t>((bounds.height - headerHeight) / rowHeight);
}

// --- rows ----------------------------------------------------------------------------------

AM_ViewControl* AM_View_TreeGraph::rowControlAt(float y, std::int32_t* indent)
{
    if (indent) *indent = 0;
    const std::int32_t row = static_cast<std::int32_t>(y / rowHeight);
    const std::int32_t fit = visibleRows();
    if (y < 0.0f || row >= fit) return nullptr;
    // A container an edit took out of the tree lists nothing of the skin any more.
    if (container && container->isDisposing()) container = nullptr;
    // Picked on demand: the parent of the selection, so that the selected control is listed among
    // its siblings, or the skin root when nothing is selected or the selection has no parent.
    if (!container && viewMan)
    {
        AM_ViewControl* selected = viewMan->getSelection();
        container =
            selected && selected->parentControl() ? selected->parentControl() : viewMan->getSkinRoot();
        scrollRow = 0;
    }
    if (!container) return nullptr;

    std::int32_t listed = 0;
    for (AM_ViewControl* c = container->firstChildControl(); c; c = c->nextControl())
        if (c->isVisible(false)) ++listed;
    // Eight listed controls with 5 fitting and a scrollRow of 6 give 8 < 11, so the scroll falls
    // back to 3. Without this, an edit that shortens the list could leave empty rows at the end.
    if (listed < scrollRow + fit)
    {
        const std::int32_t clamped = std::max(0, listed - fit);
        if (clamped != scrollRow)
        {
            scrollRow = clamped;
            invalidate();
        }
    }
    if (listed <= row) return nullptr;
    // The candidate counts from the scroll as it is now, so a pulled-back list answers
    // with the control the row shows.
    std::int32_t count = 0;
    for (AM_ViewControl* c = container->firstChildControl(); c; c = c->nextControl())
    {
        if (!c->isVisible(false)) continue;
        // count skips the same controls as the first pass, so both agree on the numbering. With
        // scrollRow 3, row 2 gives the visible child of index 5.
        if (count == row + scrollRow) return c;
        ++count;
    }
    return nullptr;
}

void AM_View_TreeGraph::scroll(std::int32_t amount)
{
    scrollRow = scrolledRow(viewMan, scrollRow, amount);
    // Called for its clamp, which needs the length of the list; scrolledRow only stops at the
    // first row.
    rowControlAt(0.0f, nullptr);
    invalidate();
}

void AM_View_TreeGraph::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    if (dy) scroll(dy);
}

// --- mouse ----------------------------------------------------------------------------------

void AM_View_TreeGraph::selectWithColours(AM_ViewControl* control)
{
    if (!viewMan || !control) return;
    viewMan->selectControl(control, true, 0);
    // Asked again after the call, so the inspector is filled only for a control that really ended
    // up selected.
    if (control->isSelected()) control->fillInspector();
}

bool AM_View_TreeGraph::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    movedControl = nullptr;
    invalidate();
    const float x = point.x - bounds.x;
    const float y = point.y - bounds.y;
    // The whole header goes one level up, whatever the x. At a control without a parent the
    // container stays.
    if (y <= headerHeight)
    {
        if (container && container->parentControl())
        {
            container = container->parentControl();
            scrollRow = 0;
        }
        return false;
    }
    AM_ViewControl* c = rowControlAt(y - headerHeight, nullptr);
    if (!c) return false;
    AM_STD::logPrintf("TOUCH %s", c->getName());

    // Tested before the eye. Entering a control replaces the container, so the new list starts at
    // its first row.
    if (x > bounds.width - rowHeight && c->getFirstChild())
    {
        container = c;
        scrollRow = 0;
        return false;
    }
    if (x < rowHeight)
    {
        c->invalidate();
        // The press toggles and paintMode keeps the result, so a drag gives the rows it passes the
        // same state.
        const bool hide = !isHidden(*c);
        setHidden(*c, hide);
        paintMode = hide ? k_TreeViewPaintMode_Hide : k_TreeViewPaintMode_Show;
        return true;
    }
    const bool shift = (modifiers & kShiftKey) != 0;
    // A press on an unselected row selects it either way. With Shift the mode stays Select and a
    // drag adds further rows; without it the mode becomes Move and the pressed control can be
    // dragged at once.
    if (!c->isSelected())
    {
        paintMode = k_TreeViewPaintMode_Select;
        if (!shift)
        {
            if (viewMan) viewMan->selectControl(nullptr, false, 0);
            paintMode = k_TreeViewPaintMode_Move;
            insertY = point.y;
            movedControl = c;
        }
        selectWithColours(c);
    }
    else if (!shift)
    {
        // The selection is not touched, so pressing one of several selected controls does not
        // reduce it to that one.
        paintMode = k_TreeViewPaintMode_Move;
        insertY = point.y;
        movedControl = c;
    }
    else
    {
        if (viewMan) viewMan->selectControl(c, false, 0);
        paintMode = k_TreeViewPaintMode_Deselect;
    }
    return true;
}

AM_DragResult AM_View_TreeGraph::mouseDrag(const vec2& point)
{
    AM_STD::logPrintf("AM_View_TreeGraph::mouseDrag");
    const float x = point.x - bounds.x;
    if (x < 0.0f || x > bounds.width) return AM_DragResult::KeepPointer;
    const float y = point.y - bounds.y;
    if (y <= headerHeight)
    {
        scroll(1);
        return AM_DragResult::KeepPointer;
    }
    AM_ViewControl* c = rowControlAt(y - headerHeight, nullptr);
    if (!c)
    {
        scroll(-1);
        return AM_DragResult::KeepPointer;
    }
    // The modes set a state instead of toggling, so a row crossed twice ends up the same as one
    // crossed once.
    switch (paintMode)
    {
    case k_TreeViewPaintMode_Hide:
        setHidden(*c, true);
        c->invalidate();
        break;
    case k_TreeViewPaintMode_Show:
        setHidden(*c, false);
        c->invalidate();
        break;
    case k_TreeViewPaintMode_Select:
        AM_STD::logPrintf("k_TreeViewPaintMode_Select");
        if (!c->isSelected())
        {
            AM_STD::logPrintf("yep");
            selectWithColours(c);
            c->invalidate();
        }
        break;
    case k_TreeViewPaintMode_Deselect:
        if (c->isSelected() && viewMan)
        {
            viewMan->selectControl(c, false, 0);
            c->invalidate();
        }
        break;
    case k_TreeViewPaintMode_Move:
        insertY = point.y;
        break;
    default:
        break;
    }
    invalidate();
    return AM_DragResult::KeepPointer;
}

void AM_View_TreeGraph::moveNextTo(AM_ViewControl* target, bool after)
{
    if (!movedControl || !target || target == movedControl) return;
    // A control never goes into its own subtree: the tree would lose it.
    if (isInside(target, movedControl)) return;
    if (after)
    {
        AM_STD::logPrintf("inserting after %s", target->getName());
        if (AM_Tree* next = target->getNext())
        {
            if (next != movedControl) movedControl->insertBefore(next);
        }
        else
        {
            movedControl->unlink();
            target->appendSibling(movedControl);
        }
    }
    else
    {
        AM_STD::logPrintf("inserting before %s", target->getName());
        movedControl->insertBefore(target);
    }
}

void AM_View_TreeGraph::mouseUp(const vec2& point)
{
    const float x = point.x - bounds.x;
    if (x >= 0.0f && x <= bounds.width)
    {
        const float y = point.y - bounds.y;
        if (y <= headerHeight)
        {
            scroll(1);
            paintMode = k_TreeViewPaintMode_Hide;
            return;
        }
        AM_ViewControl* c = rowControlAt(y - headerHeight, nullptr);
        if (!c)
        {
            scroll(-1);
            paintMode = k_TreeViewPaintMode_Hide;
            return;
        }
        if (paintMode == k_TreeViewPaintMode_Move && movedControl)
        {
            if (c == movedControl)
                AM_STD::logPrintf("on same!");
            else
            {
                // Where in the row the pointer last was: 2.75 rows leaves 0.75, the lower half, so
                // the control goes after c, while 2.25 puts it before. Whole rows of scroll do not
                // change the fraction.
                const float rows = (insertY - bounds.y - headerHeight) / rowHeight;
                moveNextTo(c, rows - std::floor(rows) >= 0.5f);
            }
        }
    }
    paintMode = k_TreeViewPaintMode_Hide;
    movedControl = nullptr;
    invalidate();
    if (container) container->invalidate();
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_TreeGraph::drawPositionPicture(AM_Context& context, AM_ViewControl& control, float& left,
                                            float top, float h)
{
    // left is passed by reference and moved past the picture, so the text starts behind it.
    // Without a parent nothing is drawn and no room is taken.
    const AM_ViewControl* parent = control.parentControl();
    if (!parent) return;
    left += 12.0f;
    const AM_Rect& p = parent->getBounds();
    const AM_Rect& b = control.getBounds();
    // The scale is taken from the union of both rectangles, so a control reaching outside its
    // parent is allowed for.
    const float ux = std::min(p.x, b.x);
    const float uy = std::min(p.y, b.y);
    const float uw = std::max(p.x + p.width, b.x + b.width) - ux;
    const float uh = std::max(p.y + p.height, b.y + b.height) - uy;
    if (uw <= 0.0f || uh <= 0.0f) return;
    float f = (h - 4.0f) / uh;
    // Height sets the scale unless the picture would be wider than twice h. With h 38, a union of
    // 400 by 200 gives 34 / 200 = 0.17 and a width of 68, which stays; 800 by 200 would be 136
    // wide, so f drops to 76 / 800 = 0.095.
    if (uw * f > 2.0f * h) f = 2.0f * h / uw;

    const float px = std::floor(left + (p.x - ux) * f) - 0.5f;
    const float py = std::floor(top + (h - uh * f) / 2.0f + (p.y - uy) * f) - 0.5f;
    const float pw = std::floor(p.width * f);
    const float ph = std::floor(p.height * f);
    // A container without area has no picture: its outline would be a stray line.
    if (pw <= 0.0f || ph <= 0.0f)
    {
        left += 12.0f + std::max(0.0f, pw);
        return;
    }
    context.setColourRGBA32(0x000000FFu);
    context.strokeRect({px, py, pw, ph}, 1.0f);
    const float cx = px + std::floor((b.x - p.x) * f);
    const float cy = py + std::floor((b.y - p.y) * f);
    context.setColourRGBA32(0xFFFFFFFFu);
    // At least 2 in each direction, so that a control scaled to almost nothing still leaves a
    // mark.
    context.strokeRect(
        {cx, cy, std::max(2.0f, std::floor(b.width * f)), std::max(2.0f, std::floor(b.height * f))}, 1.0f);
    left += 12.0f + pw;
}

void AM_View_TreeGraph::drawRow(AM_Context& context, AM_ViewControl& c, const AM_Rect& row,
                                const AM_Colour* textColour)
{
    if (AM_Colour* fill = getColour(c.isSelected() ? kCellSelected : kCellBack))
    {
        context.setColour(fill);
        context.fillRect(row);
    }
    if (AM_Colour* border = getColour(kBorder))
    {
        context.setColour(border);
        context.drawLine({row.x, row.y + 0.5f}, {row.x + row.width, row.y + 0.5f}, 1.0f);
        context.setColourRGBA32(0x000000FFu);
        const float bottom = row.y + rowHeight - 1.0f + 0.5f;
        context.drawLine({row.x, bottom}, {row.x + row.width, bottom}, 1.0f);
    }
    const float top = row.y + 1.0f;
    const float right = row.x + row.width - 1.0f;
    const float h = rowHeight - 2.0f;
    float left = row.x + 1.0f;

    AM_Graphic* eye = viewMan ? viewMan->findGraphic(isHidden(c) ? "empty" : "eye") : nullptr;
    if (eye)
        paintIcon(context, *eye, this, left, top, h);
    else
        AM_STD::logPrintf("no eye");
    left += h;

    AM_Graphic* icon = nullptr;
    if (viewMan)
    {
        const AM_ControlTypeEntry* type = c.getTypeName();
        char name[64];
        // A type without an icon of its own falls back to the plain item icon, and a control
        // without a type entry asks for that one from the start.
        std::snprintf(name, sizeof name, "GUI_ItemIcon%s", type ? type->typeName : "");
        icon = viewMan->findGraphic(name);
        if (!icon) icon = viewMan->findGraphic("GUI_ItemIcon");
    }
    if (icon)
        left += paintIcon(context, *icon, this, left, top, h);
    else
        AM_STD::logPrintf("no icon");

    drawPositionPicture(context, c, left, top, h);

    AM_Rect text{left, top, std::max(0.0f, right - h - left), h};
    if (c.hasFlags(kHighlightedClassFlags))
        context.setColourRGBA32(kHighlightedText);
    else
        context.setColour(textColour);
    const char* label = parameterOrLabelText(c);
    if (!label)
        context.drawText(c.getName(), text, 0, 1);
    else
    {
        text.y += 3.0f;
        context.drawText(label, text, 0, 0);
        context.setFontSize(kNameTextSize);
        // The name sits in the lower half, below the label.
        context.drawText(c.getName(), {text.x, text.y + text.height / 2.0f, text.width, text.height / 2.0f},
                         0, 2);
        // draw sets the size once for all rows, so the smaller one must not carry over into the
        // child count or the next row.
        context.setFontSize(kTextSize);
    }
    drawChildCount(context, c.getNumChildren(), {right - h, top, h, h});
}

void AM_View_TreeGraph::draw(AM_Context& context)
{
    if (AM_Colour* back = getColour(kBackGround))
    {
        context.setColour(back);
        context.fillRect(bounds);
    }
    const AM_Colour* textColour = getColour(kText);
    if (!textColour && viewMan) textColour = viewMan->findColour("black");
    context.setFontSize(kTextSize);
    const std::int32_t rows = static_cast<std::int32_t>((bounds.height - headerHeight - 1.0f) / rowHeight);
    for (std::int32_t r = 0; r < rows; ++r)
    {
        // The first call may pick the container and clamp the scroll, so later rows count from
        // settled values.
        AM_ViewControl* c = rowControlAt(static_cast<float>(r) * rowHeight, nullptr);
        if (!c) break;
        const AM_Rect row{bounds.x + 1.0f, bounds.y + headerHeight + static_cast<float>(r) * rowHeight,
                          bounds.width - 2.0f, rowHeight};
        drawRow(context, *c, row, textColour);
    }
    // Painted last, so the row fills do not cover the band.
    if (paintMode == k_TreeViewPaintMode_Move)
        drawDropMark(context, bounds, headerHeight, rowHeight, insertY);
}
