/*
 * Shows a node tree as scrollable rows and turns presses, drags and releases on them into
 * visibility, selection, folding and order changes. Drawing and hit testing both go through
 * nodeAtRow, which walks the tree afresh with countRows, so no row table has to be kept in step
 * with the nodes. mouseDown picks a paintMode, mouseDrag applies it to the row under the pointer,
 * and mouseUp carries out a pending move through dropOn. activeNode serves both as the dragged
 * node and as the one being renamed, with renamePending telling the two apart.
 */
#include "AM_View/Controls/skin/AM_View_NodeView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_StackGraphic.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
AM_ViewNode* asNode(AM_Tree* t)
{
    return dynamic_cast<AM_ViewNode*>(t);
}

bool isListed(AM_Tree* t)
{
    auto* n = asNode(t);
    return n && n->isListed();
}

// A folder whose children show below it as rows of their own.
bool showsChildren(const AM_ViewNode& n)
{
    return n.isFolder() && n.isOpen() && n.getFirstChild();
}
} // namespace

AM_View_NodeView::AM_View_NodeView(AM_ViewMan* vm, const AM_Rect& rect)
    : AM_ControlClass(vm, rect, "NodeView")
{
}

AM_View_NodeView::~AM_View_NodeView() = default;

void AM_View_NodeView::setRoot(AM_ViewNode* folder)
{
    root = folder;
    scrollRow = 0;
    activeNode = nullptr;
    renamePending = false;
    paintMode = k_TreeViewPaintMode_Hide;
    invalidate();
}

std::int32_t AM_View_NodeView::visibleRows() const
{
    // The cast drops a partly visible row: a height of 240 gives (240 - 24) / 40 = 5.4, so 5 rows.
    return static_cast<std::int32_t>((bounds.height - static_cast<float>(headerHeight)) /
                                     static_cast<float>(rowHeight));
}

// --- rows ----------------------------------------------------------------------------------

std::int32_t AM_View_NodeView::countRows(AM_ViewNode* folder, std::int32_t depth, std::int32_t limit,
                                         AM_ViewNode** found, std::int32_t target, std::int32_t* foundDepth,
                                         std::int32_t& running)
{
    // running is shared by the whole recursion and numbers the rows in display order, while start
    // lets each call return just the rows it added.
    const std::int32_t start = running;
    for (AM_Tree* t = folder ? folder->getFirstChild() : nullptr; t; t = t->getNext())
    {
        if (!isListed(t)) continue;
        AM_ViewNode* n = asNode(t);
        // The walk goes on after a match, so the returned count covers the full list. A target of
        // -1 matches nothing, since nodeAtRow starts running at 0, and gives a pure count.
        if (running == target)
        {
            if (found) *found = n;
            if (foundDepth) *foundDepth = depth;
        }
        ++running;
        // With a limit of 10, an open folder at depth 8 still shows its children at depth 9, but
        // an open folder at depth 9 shows none.
        if (treeMode && showsChildren(*n) && depth < limit - 1)
            countRows(n, depth + 1, limit, found, target, foundDepth, running);
    }
    return running - start;
}

AM_ViewNode* AM_View_NodeView::nodeAtRow(float y, std::int32_t* depth)
{
    const std::int32_t visible = visibleRows();
    const std::int32_t r = static_cast<std::int32_t>(y / static_cast<float>(rowHeight));
    if (y < 0.0f || r >= visible || !root) return nullptr;

    std::int32_t running = 0;
    const std::int32_t total = countRows(root, 0, kDepthLimit, nullptr, -1, nullptr, running);
    // Twelve rows with 5 visible and a scrollRow of 9 give 12 < 14, so the scroll falls back to 7.
    // A list shorter than the view goes to 0.
    if (total < visible + scrollRow)
    {
        const std::int32_t clamped = std::max(0, total - visible);
        if (clamped != scrollRow)
        {
            scrollRow = clamped;
            invalidate();
        }
    }
    if (total < r)
    {
        AM_STD::logPrintf("nthObject > numNodes %d - %d", r, total);
        return nullptr;
    }
    // Counted from the scroll as it is now, so a pulled-back list answers with the node
    // the row shows.
    AM_ViewNode* found = nullptr;
    std::int32_t foundDepth = 0;
    // The first count left running at the total; without the reset the second walk would number
    // its rows from there and miss the target.
    running = 0;
    countRows(root, 0, kDepthLimit, &found, scrollRow + r, &foundDepth, running);
    if (depth) *depth = foundDepth;
    return found;
}

// Goes into closed folders as well, so nodes without a row on screen are deselected too. An
// unlisted node is skipped with its whole subtree and keeps its selection.
void AM_View_NodeView::deselectAll(AM_ViewNode* first)
{
    for (AM_Tree* t = first; t; t = t->getNext())
    {
        AM_ViewNode* n = asNode(t);
        if (!n) continue;
        if (!n->isListed())
        {
            AM_STD::logPrintf("invisible - %s", n->getName());
            continue;
        }
        if (n->isSelected()) n->setSelected(false);
        deselectAll(asNode(n->getFirstChild()));
    }
}

void AM_View_NodeView::scroll(std::int32_t delta)
{
    scrollRow = scrolledRow(viewMan, scrollRow, delta);
    // Called for its side effect: it pulls scrollRow back when the step went past the end of the
    // list.
    nodeAtRow(0.0f, nullptr);
    invalidate();
}

void AM_View_NodeView::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    if (dy) scroll(dy);
}

// Climbs the parents from the target and fails on meeting the dragged node, since a node placed
// inside its own subtree would be cut off from the tree. The shown root is still compared before
// the climb ends.
bool AM_View_NodeView::canDropOn(AM_ViewNode* target, AM_ViewNode* dragged)
{
    for (AM_Tree* t = target; t; t = t->getParent())
    {
        if (t == dragged)
        {
            AM_STD::logPrintf("Collision: on same!");
            return false;
        }
        if (t == root) break;
    }
    return true;
}

// --- mouse ----------------------------------------------------------------------------------

bool AM_View_NodeView::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    activeNode = nullptr;
    renamePending = false;
    invalidate();
    const float d = point.x - bounds.x;
    const float y = point.y - bounds.y;
    const auto header = static_cast<float>(headerHeight);
    const auto rowH = static_cast<float>(rowHeight);
    AM_ViewNode* node = nullptr;
    std::int32_t depth = 0;
    if (y <= header)
    {
        // Only the square at the left end, as wide as the header is high, goes up. A press
        // elsewhere in the header falls through with node null and clears the selection.
        if (d >= 0.0f && d <= header)
        {
            if (AM_ViewNode* up = root ? asNode(root->getParent()) : nullptr)
            {
                root = up;
                scrollRow = 0;
            }
            return false;
        }
    }
    else
        node = nodeAtRow(y - header, &depth);

    if (!node)
    {
        if (root) root->deselectAll();
        return false;
    }
    AM_STD::logPrintf("TOUCH %s", node->getName());
    if (d > bounds.width - rowH && node->getFirstChild())
    {
        root = node;
        scrollRow = 0;
        return false;
    }
    if (d < rowH)
    {
        node->changed();
        const bool hide = !node->isHidden();
        node->setHidden(hide);
        // The drag repeats the state just given to the pressed row instead of toggling each row it
        // passes.
        paintMode = hide ? k_TreeViewPaintMode_Hide : k_TreeViewPaintMode_Show;
        return true;
    }
    // The fold zone covers the indentation as well as the triangle. At depth 2 it ends at 2 * 32 +
    // 40 + 10 = 114, which is where drawRow ends the triangle, so the two must change together.
    if (treeMode && node->isFolder() && node->getFirstChild() &&
        d < static_cast<float>(depth * indent) + rowH + 10.0f)
    {
        node->setOpen(!node->isOpen());
        return false;
    }
    const bool shift = (modifiers & kShiftKey) != 0;
    // A plain press on a selected row leaves the selection alone, so the row can be dragged
    // without first losing it.
    if (node->isSelected())
    {
        if (shift)
        {
            node->setSelected(false);
            paintMode = k_TreeViewPaintMode_Deselect;
        }
        else
        {
            paintMode = k_TreeViewPaintMode_Move;
            dropY = point.y;
            activeNode = node;
        }
        return true;
    }
    paintMode = k_TreeViewPaintMode_Select;
    if (!shift)
    {
        // The sweep runs before the new node is selected, or it would clear that one as well. root
        // is set here, as nodeAtRow finds no node without it.
        deselectAll(asNode(root->getFirstChild()));
        paintMode = k_TreeViewPaintMode_Move;
        dropY = point.y;
        activeNode = node;
    }
    node->setSelected(true);
    return true;
}

AM_DragResult AM_View_NodeView::mouseDrag(const vec2& point)
{
    AM_STD::logPrintf("AM_View_NodeView::mouseDrag");
    const float x = point.x - bounds.x;
    if (x < 0.0f || x > bounds.width) return AM_DragResult::KeepPointer;
    const float y = point.y - bounds.y;
    const auto header = static_cast<float>(headerHeight);
    if (y <= header)
    {
        scroll(1);
        return AM_DragResult::KeepPointer;
    }
    AM_ViewNode* node = nodeAtRow(y - header, nullptr);
    if (!node)
    {
        scroll(-1);
        return AM_DragResult::KeepPointer;
    }
    switch (paintMode)
    {
    case k_TreeViewPaintMode_Hide:
    case k_TreeViewPaintMode_Show:
        node->changed();
        // Sets rather than toggles, so crossing a row twice leaves it in the same state.
        node->setHidden(paintMode == k_TreeViewPaintMode_Hide);
        break;
    case k_TreeViewPaintMode_Select:
        AM_STD::logPrintf("k_TreeViewPaintMode_Select");
        if (!node->isSelected())
        {
            AM_STD::logPrintf("yep");
            node->setSelected(true);
            node->changed();
        }
        break;
    case k_TreeViewPaintMode_Deselect:
        if (node->isSelected())
        {
            node->setSelected(false);
            node->changed();
        }
        break;
    case k_TreeViewPaintMode_Move:
        dropY = point.y;
        break;
    default:
        break;
    }
    invalidate();
    return AM_DragResult::KeepPointer;
}

void AM_View_NodeView::dropOn(AM_ViewNode* target)
{
    const auto rowH = static_cast<float>(rowHeight);
    const float rows = (dropY - bounds.y - static_cast<float>(headerHeight)) / rowH;
    // The fraction tells where in the row the pointer was: with bounds.y at 0, a dropY of 134
    // gives 110 / 40 = 2.75, so 0.75 and the lower half. The scroll does not matter, as it moves
    // by whole rows.
    const float f = rows - std::floor(rows);
    dropY = f;
    if (f < 0.5f)
    {
        AM_STD::logPrintf("inserting before %s", target->getName());
        activeNode->insertBefore(target);
    }
    else if (target->isFolder())
    {
        if (AM_Tree* first = target->getFirstChild())
        {
            AM_STD::logPrintf("inserting into folder before %s", first->getName());
            activeNode->insertBefore(first);
        }
        else
        {
            AM_STD::logPrintf("inserting into folder %s", target->getName());
            activeNode->unlink();
            target->add(activeNode);
        }
    }
    else
    {
        AM_STD::logPrintf("inserting after %s", target->getName());
        if (AM_Tree* next = target->getNext())
        {
            if (next != activeNode) activeNode->insertBefore(next);
        }
        else
        {
            activeNode->unlink();
            target->appendSibling(activeNode);
        }
    }
    activeNode->changed();
}

void AM_View_NodeView::mouseUp(const vec2& point)
{
    const float x = point.x - bounds.x;
    if (x >= 0.0f && x <= bounds.width)
    {
        const float y = point.y - bounds.y;
        const auto header = static_cast<float>(headerHeight);
        AM_ViewNode* node = y <= header ? nullptr : nodeAtRow(y - header, nullptr);
        if (!node)
        {
            // Above or below the rows the release scrolls, and the drag ends there.
            scroll(y <= header ? 1 : -1);
            paintMode = k_TreeViewPaintMode_Hide;
            return;
        }
        // canDropOn comes last because it logs a collision, which makes sense only for a real
        // move. It also keeps dropOn from getting activeNode itself as the target.
        if (paintMode == k_TreeViewPaintMode_Move && activeNode && canDropOn(node, activeNode)) dropOn(node);
    }
    paintMode = k_TreeViewPaintMode_Hide;
    activeNode = nullptr;
    invalidate();
    if (root) root->changed();
}

void AM_View_NodeView::doubleClick(const vec2& point, std::uint32_t)
{
    const float y = point.y - bounds.y - static_cast<float>(headerHeight);
    AM_ViewNode* node = y < 0.0f ? nullptr : nodeAtRow(y, nullptr);
    if (!node || !node->canRename()) return;
    activeNode = node;
    renamePending = true;
    // Longer names are cut to 31 characters plus the terminator. The 32 passed to startTextInput
    // repeats the size of nameBuffer and must follow it.
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", node->getName());
    if (viewMan) viewMan->startTextInput(this, 32, nameBuffer, nullptr);
}

std::int32_t AM_View_NodeView::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                              void* data)
{
    // The text is taken only while a rename from doubleClick is pending and its node is known.
    // setRoot and mouseDown clear both, so a late message just goes to the base class.
    if (message == kMsg_TextInputDone && renamePending && activeNode && !hasFlags(kEditMode))
    {
        nameBuffer[sizeof nameBuffer - 1] = '\0';
        activeNode->setName(nameBuffer);
        renamePending = false;
        invalidate();
        return 0;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_NodeView::drawRow(AM_Context& context, AM_ViewNode& node, std::int32_t depth, const AM_Rect& row,
                               const AM_Colour* textColour)
{
    const auto rowH = static_cast<float>(rowHeight);
    if (AM_Colour* fill = getColour(node.isSelected() ? kCellSelected : kCellBack))
    {
        context.setColour(fill);
        context.fillRect(row);
    }
    if (AM_Colour* border = getColour(kBorder))
    {
        context.setColour(border);
        context.drawLine({row.x, row.y + 0.5f}, {row.x + row.width, row.y + 0.5f}, 1.0f);
        const float bottom = row.y + rowH - 1.0f + 0.5f;
        context.drawLine({row.x, bottom}, {row.x + row.width, bottom}, 1.0f);
    }
    const float top = row.y + 1.0f;
    const float h = rowH - 2.0f;
    const float right = row.x + row.width - 1.0f;
    float left = row.x + 1.0f;

    if (AM_Graphic* eye = viewMan ? viewMan->findGraphic(node.isHidden() ? "empty" : "eye") : nullptr)
        paintIcon(context, *eye, this, left, top, h);
    else
        AM_STD::logPrintf("no eye");
    // The eye's width is added even when no graphic was found, and the indentation comes after it,
    // so the eyes stay in one column at any depth.
    left += h + static_cast<float>(depth * indent);

    if (treeMode && node.isFolder() && node.getFirstChild())
    {
        const float t = top + (rowH - 8.0f) / 2.0f;
        const float x = left;
        std::vector<vec2> triangle =
            node.isOpen() ? std::vector<vec2>{{x, t + 1.0f}, {x + 5.0f, t + 9.0f}, {x + 10.0f, t + 1.0f}}
                          : std::vector<vec2>{{x + 1.0f, t}, {x + 1.0f, t + 10.0f}, {x + 9.0f, t + 5.0f}};
        context.setColour(textColour);
        context.fillPath(triangle);
        left += 12.0f;
    }
    // Elements bring no icon of their own: every row shows the editor's item icon.
    if (AM_Graphic* icon = viewMan ? viewMan->findGraphic("GUI_ItemIcon") : nullptr)
        left += paintIcon(context, *icon, this, left, top, h);
    else
        AM_STD::logPrintf("no icon");

    context.setColour(textColour);
    const float strip = h + 10.0f;
    left += 10.0f;
    // Deep rows can run out of room: depth 9 indents by 288, more than the default width of 240,
    // and the text width would turn negative without the floor at 0.
    context.drawText(node.getName(), {left, top, std::max(0.0f, right - strip - left), h}, 0, 1);
    drawChildCount(context, node.getNumChildren(), {right - strip, top, strip, h});
}

void AM_View_NodeView::draw(AM_Context& context)
{
    if (AM_Colour* back = getColour(kBackGround))
    {
        context.setColour(back);
        context.fillRect(bounds);
    }
    context.setFontSize(kTextSize);
    const AM_Colour* textColour = getColour(kText);
    if (!textColour && viewMan) textColour = viewMan->findColour("black");
    const auto rowH = static_cast<float>(rowHeight);
    const auto header = static_cast<float>(headerHeight);
    const std::int32_t rows = static_cast<std::int32_t>((bounds.height - header - 1.0f) / rowH);
    for (std::int32_t i = 0; i < rows; ++i)
    {
        std::int32_t depth = 0;
        // The first call settles scrollRow, so the rows after it count from the same start. Each
        // successful call walks the listed tree twice, so the cost of drawing grows with rows
        // times listed nodes.
        AM_ViewNode* node = nodeAtRow(static_cast<float>(i) * rowH, &depth);
        if (!node) break;
        const AM_Rect row{bounds.x + 1.0f, bounds.y + header + static_cast<float>(i) * rowH,
                          bounds.width - 2.0f, rowH};
        drawRow(context, *node, depth, row, textColour);
    }
    if (paintMode == k_TreeViewPaintMode_Move) drawDropMark(context, bounds, header, rowH, dropY);
    if (root)
    {
        context.setColour(textColour);
        AM_Rect title{bounds.x, bounds.y, bounds.width, header};
        // Without a parent there is nothing to go up to, and the title keeps the full width.
        // Otherwise "up" takes the same square that mouseDown tests.
        if (root->getParent())
        {
            context.drawText("up", {title.x, title.y, header, header}, 1, 1);
            title.x += header;
            title.width -= header;
        }
        context.drawText(root->getName(), title, 1, 1);
    }
}
