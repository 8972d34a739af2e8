/*
 * Draws a stack graphic through an off-screen image, lays two rows of value boxes over it, and
 * turns presses, drags, wheel steps and menu entries into changes to the stack's elements. The
 * boxes work through records that hold pointers to live numbers; draw, mouseDown and mouseWheel
 * refresh those records before using them. mouseDown settles on a drag mode, and mouseDrag then
 * applies it as small increments between pointer positions. Menu entries carry a command kind and
 * an index packed into one id, which executeMenuCommand unpacks, so the code that builds a menu
 * and the code that runs it must agree.
 */
#include "AM_View/Controls/skin/AM_ViewGraphicControl.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_StackLayers.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/skin/AM_View_NodeView.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The order fixes the slot numbers: draw takes getColour(0) for the background and getGraphic(0)
// for the background image, so a new slot belongs at the end.
const AM_Name32 kColourSlots[] = {AM_Name32("Background")};
const AM_Name32 kGraphicSlots[] = {AM_Name32("GraphicControlBackground"), AM_Name32("EditImage")};
constexpr std::int32_t kOwnCommand = AM_EditMenuCmd_ControlSpecific;
constexpr std::int32_t kGraphicCommand = AM_EditMenuCmd_SetGraphic;
// These are the menu texts and also the keys: executeMenuCommand compares the chosen entry's text
// with them, so a changed spelling must change there too.
const char* const kEffectNames[] = {"blur",       "hsv",      "gamma", "noise", "b+c",
                                    "turbulence", "gradient", "mask",  "glow",  "texture"};

// The record keeps the address of the number, not a copy, so the number must outlive the record. A
// name longer than the record's buffer is cut to fit.
AM_View_Property floatRecord(const char* name, float* value, float minimum, float maximum, float defaultValue,
                             float step)
{
    AM_View_Property r;
    r.kind = AM_View_Property::kFloat;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.value = value;
    r.minimum = minimum;
    r.maximum = maximum;
    r.defaultValue = defaultValue;
    r.step = step;
    return r;
}

// Grows box to cover r. The first rectangle replaces the box, because a union with the initial
// zero box would stretch the result to the origin. Example: {10, 10, 20, 20} with {40, 5, 10, 10}
// has its right edge at 50 and its bottom at 30, giving {10, 5, 40, 25}. Both far edges are worked
// out before x and y change, since they depend on the old values.
void unite(AM_Rect& box, const AM_Rect& r, bool first)
{
    if (first)
    {
        box = r;
        return;
    }
    const float right = std::max(box.x + box.width, r.x + r.width);
    const float bottom = std::max(box.y + box.height, r.y + r.height);
    box.x = std::min(box.x, r.x);
    box.y = std::min(box.y, r.y);
    box.width = right - box.x;
    box.height = bottom - box.y;
}

// Depth first: children, then later siblings.
template <typename Visit>
void walk(AM_Tree* first, Visit&& visit)
{
    // The next sibling and the children are read after the visit, so a visitor must not delete or
    // unlink the node it is given.
    for (AM_Tree* t = first; t; t = t->getNext())
    {
        visit(t);
        walk(t->getFirstChild(), visit);
    }
}
} // namespace

AM_ViewGraphicControl::AM_ViewGraphicControl(AM_ViewMan* vm, const AM_Rect& rect) : AM_ControlClass(vm, rect)
{
    declareResources(0, 0, nullptr, 0, nullptr, 1, kColourSlots, 2, kGraphicSlots, false);
    setDefaultName(getObjectId());
    setTakesMouseWheel(true);
    // While the constructor runs, this virtual call reaches this class's version and not an
    // override. With no stack yet it leaves an empty selection box, but it gives the records their
    // value pointers before the first draw or click.
    buildViewParameters();
}

// The stack stays the view manager's, so an attached node view may go on showing it; the
// node view itself may be gone already when the whole editor is taken down.
AM_ViewGraphicControl::~AM_ViewGraphicControl() = default;

// --- stack and node view ----------------------------------------------------------------------

void AM_ViewGraphicControl::showRootInNodeView()
{
    if (clientNodeView) clientNodeView->setRoot(stack ? stack->getWorkbench() : nullptr);
}

// Forgets the described element together with its record count, because the records refer to
// numbers of the former stack. The two must be reset as a pair: readActiveElement returns early
// when the active element has not changed, so with none selected a leftover count would stay in
// use.
void AM_ViewGraphicControl::setStack(AM_View_StackGraphic* graphic)
{
    stack = graphic;
    activeElement = nullptr;
    numElementDescriptors = 0;
    if (stack)
    {
        stack->setWorkbenchBounds(bounds);
        // Reaches just the nodes present now; the menu commands that add an element later set its
        // listener themselves.
        walk(stack->getWorkbench(),
             [this](AM_Tree* t)
             {
                 if (auto* n = dynamic_cast<AM_ViewNode*>(t)) n->setListener(this);
             });
    }
    showRootInNodeView();
    invalidate();
}

void AM_ViewGraphicControl::attachNodeView(AM_View_NodeView* view)
{
    clientNodeView = view;
    showRootInNodeView();
}

std::int32_t AM_ViewGraphicControl::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                   std::int32_t argument, void* data)
{
    // The test for a null sender matters when no node view is attached, as null would otherwise
    // equal null. The message still goes on to the base class below.
    if (message == kMsg_ControlDeleted && sender && sender == static_cast<AM_Object*>(clientNodeView))
        clientNodeView = nullptr;
    if (message == kMsg_GraphicChanged) invalidate();
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void AM_ViewGraphicControl::StackHasChanged()
{
    AM_STD::logPrintf("AM_ViewGraphicControl::StackHasChanged()");
    invalidate();
}

// --- skin properties ----------------------------------------------------------------------------

void AM_ViewGraphicControl::setProperty(const char* name, std::int32_t id, const char* value)
{
    // A mode name is tried first, then a number that must fill the whole text: "12" gives 12,
    // while "12x" stops at the x and gives -1. The name table ends at an empty name.
    if (name && value && std::strcmp(name, "blendMode") == 0)
    {
        for (std::int32_t i = 0; blendModeNames[i].text[0]; ++i)
            if (std::strcmp(blendModeNames[i].text.data(), value) == 0)
            {
                blendMode = i;
                return;
            }
        char* end = nullptr;
        const long number = std::strtol(value, &end, 10);
        blendMode = (end == value || *end != '\0') ? -1 : static_cast<std::int32_t>(number);
        return;
    }
    if (name && std::strcmp(name, "clientNodeView") == 0)
    {
        // The view is looked up by name from the root control, so it must already be in the tree
        // when this property is read; otherwise the request is logged and the present attachment
        // stays.
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        auto* found =
            root && value ? dynamic_cast<AM_View_NodeView*>(findGuiObjectByName(root, value)) : nullptr;
        if (found)
            attachNodeView(found);
        else
            AM_STD::logPrintf("WOOOPS... %s wants clientNodeView %s, but it doesn't exist...", getName(),
                              value ? value : "");
        return;
    }
    AM_ViewControl::setProperty(name, id, value);
}

void AM_ViewGraphicControl::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    if (!file || blendMode == 0) return;
    // Commands can set modes past the name table; those are written as their number,
    // which the reader takes back.
    if (blendMode > 0 && blendMode < kBlend_Count)
        std::fprintf(file, "\nPROPERTY control='%s' name='blendMode' id='0' value='%s'", getName(),
                     blendModeNames[blendMode].text.data());
    else
        std::fprintf(file, "\nPROPERTY control='%s' name='blendMode' id='0' value='%d'", getName(),
                     static_cast<int>(blendMode));
}

void AM_ViewGraphicControl::outputProperties(std::FILE* file)
{
    AM_ViewControl::outputProperties(file);
    if (file && clientNodeView)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientNodeView' id='1' value='%s'", getName(),
                     clientNodeView->getName());
}

// --- rows ---------------------------------------------------------------------------------------

template <typename Visit>
void AM_ViewGraphicControl::forSelected(Visit&& visit)
{
    if (!stack) return;
    walk(stack->getWorkbench(),
         [&](AM_Tree* t)
         {
             if (auto* e = dynamic_cast<AM_View_StackElement*>(t); e && e->isSelected() && !e->isHidden())
                 visit(*e);
         });
}

// Computes the box around the selection afresh from the elements and points the first four records
// at it. The box is a result and not a source: a number written into it lasts until the next call.
// The fifth record points at the zoom, which persists.
void AM_ViewGraphicControl::buildViewParameters()
{
    bool first = true;
    selectionBox = {0.0f, 0.0f, 0.0f, 0.0f};
    forSelected(
        [&](AM_View_StackElement& e)
        {
            unite(selectionBox, *e.getBounds(), first);
            first = false;
        });
    viewDescriptors[0] = floatRecord("x", &selectionBox.x, -1000.0f, 2000.0f, 0.0f, 1.0f);
    viewDescriptors[1] = floatRecord("y", &selectionBox.y, -1000.0f, 2000.0f, 0.0f, 1.0f);
    viewDescriptors[2] = floatRecord("w", &selectionBox.width, 8.0f, 2000.0f, 100.0f, 1.0f);
    viewDescriptors[3] = floatRecord("h", &selectionBox.height, 8.0f, 2000.0f, 100.0f, 1.0f);
    viewDescriptors[4] = floatRecord("value", &zoom, 0.0f, 100.0f, 0.0f, 1.0f);
}

// The stack keeps no active element of its own: the single selected element is the one
// whose properties the lower row edits.
void AM_ViewGraphicControl::readActiveElement()
{
    // The records are described again when a different element becomes the single selection, not
    // on each call. With none or several selected, getSingleSelected is expected to give null and
    // the row is empty.
    AM_View_StackElement* active = stack ? stack->getSingleSelected() : nullptr;
    if (active == activeElement) return;
    activeElement = active;
    numElementDescriptors = active ? active->describeProperties(elementDescriptors) : 0;
}

// Splits the row evenly. With bounds.x 10, width 200 and five boxes, each is 40 wide, and x = 135
// gives 125 / 40, so box 3. The right edge is outside the row. A control of zero width fails the
// range test before the division, and the min guards against rounding up to count.
std::int32_t AM_ViewGraphicControl::boxAt(const vec2& point, float rowTop, std::int32_t count) const
{
    if (count <= 0 || point.y < rowTop || point.y > rowTop + static_cast<float>(kRowHeight)) return -1;
    if (point.x < bounds.x || point.x >= bounds.x + bounds.width) return -1;
    const float w = bounds.width / static_cast<float>(count);
    return std::min(count - 1, static_cast<std::int32_t>((point.x - bounds.x) / w));
}

// Moves the number behind the record by d steps and holds it in range: 98 with d = 5, step 1 and
// maximum 100 ends at 100. The upper limit is never allowed below the lower one, since std::clamp
// is undefined for a reversed range.
void AM_ViewGraphicControl::adjust(AM_View_Property& r, float d)
{
    if (!r.value) return;
    switch (r.kind)
    {
    case AM_View_Property::kFloat:
    {
        auto* v = static_cast<float*>(r.value);
        *v = std::clamp(*v + d * r.step, r.minimum, std::max(r.minimum, r.maximum));
        break;
    }
    case AM_View_Property::kInteger:
    {
        // The change is cut to a whole number before it is added, so d = 1 with a step of 0.5
        // leaves the value as it was.
        auto* v = static_cast<std::int32_t*>(r.value);
        const auto lo = static_cast<std::int32_t>(r.minimum);
        const auto hi = std::max(lo, static_cast<std::int32_t>(r.maximum));
        *v = std::clamp(*v + static_cast<std::int32_t>(d * r.step), lo, hi);
        break;
    }
    // The direction decides and not the present state: a positive d switches on, zero or a
    // negative one switches off.
    case AM_View_Property::kYesNo:
        *static_cast<bool*>(r.value) = d > 0.0f;
        break;
    default:
        break;
    }
}

std::string AM_ViewGraphicControl::valueText(const AM_View_Property& r)
{
    if (!r.value) return "n/a";
    switch (r.kind)
    {
    case AM_View_Property::kFloat:
        // The format gives six decimals, so 1.5 is shown as 1.500000.
        return fmt::format("{:f}", *static_cast<const float*>(r.value));
    case AM_View_Property::kInteger:
    {
        const std::int32_t v = *static_cast<const std::int32_t*>(r.value);
        if (r.nameList)
        {
            // The list ends with an empty name: an index past it shows the number.
            for (std::int32_t i = 0; r.nameList[i].text[0]; ++i)
                if (i == v) return r.nameList[i].text.data();
        }
        return fmt::format("{}", v);
    }
    case AM_View_Property::kText:
        return static_cast<const char*>(r.value);
    case AM_View_Property::kYesNo:
        return *static_cast<const bool*>(r.value) ? "On" : "Off";
    default:
        return "n/a";
    }
}

// The name takes the upper 20 units and the value the lower 20, which together make kRowHeight.
// The box width is computed as in boxAt, so a click lands on the box that is seen; change both
// together.
void AM_ViewGraphicControl::drawRow(AM_Context& context, float top, const AM_View_Property* records,
                                    std::int32_t count)
{
    if (count <= 0) return;
    context.setFontSize(10.0f);
    context.setColourRGBA32(0xFFFFFFFFu);
    const float w = bounds.width / static_cast<float>(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float x = bounds.x + w * static_cast<float>(i);
        context.drawText(records[i].name, {x, top, w, 20.0f}, 1, 1);
        context.drawText(valueText(records[i]).c_str(), {x, top + 20.0f, w, 20.0f}, 1, 1);
    }
}

void AM_ViewGraphicControl::drawViewParameterRow(AM_Context& context)
{
    drawRow(context, bounds.y, viewDescriptors, kNumViewDescriptors);
}

void AM_ViewGraphicControl::drawElementParameterRow(AM_Context& context)
{
    // Read here so that the records match the current selection, which other controls or commands
    // may have changed since the last draw.
    readActiveElement();
    drawRow(context, bounds.y + bounds.height - static_cast<float>(kRowHeight), elementDescriptors,
            numElementDescriptors);
}

// --- drawing ------------------------------------------------------------------------------------

void AM_ViewGraphicControl::updateOffScreenContext()
{
    if (offscreen)
    {
        // The image is sized in pixels and the bounds are not: a control 128 wide at scale 2 needs
        // 256 pixels. Fractions are dropped.
        const float scale = offscreen->getScale();
        offscreen->resize(static_cast<std::int32_t>(bounds.width * scale),
                          static_cast<std::int32_t>(bounds.height * scale));
    }
    if (stack) stack->setWorkbenchBounds(bounds);
    invalidate();
}

void AM_ViewGraphicControl::boundsChanged()
{
    updateOffScreenContext();
}

void AM_ViewGraphicControl::draw(AM_Context& context)
{
    const auto started = std::chrono::steady_clock::now();
    // Made at the first draw that has a view manager; until then updateOffScreenContext has no
    // image to resize. A failed creation skips the picture, but the rows below are still drawn.
    if (!offscreen && viewMan)
        offscreen = viewMan->createOffscreenContext({0.0f, 0.0f, bounds.width, bounds.height});
    if (offscreen)
    {
        offscreen->setBlendMode(1);
        offscreen->clear();
        const AM_Rect area{0.0f, 0.0f, bounds.width, bounds.height};
        if (AM_Colour* back = getColour(0))
        {
            offscreen->setColour(back);
            offscreen->fillRect(area);
        }
        if (AM_Graphic* image = getGraphic(0))
            image->paint(*offscreen, area, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
        // The zoom is a percentage: 50 paints the stack at half the control's width and height
        // from the top left corner. At 0, the initial value, the stack is not painted.
        const float scale = zoom * 0.01f;
        if (stack && scale > 0.0f)
            stack->paintStack(*offscreen, {0.0f, 0.0f, bounds.width * scale, bounds.height * scale}, 1.0f);
        offscreen->drawOffscreen(context, bounds, 0);
    }
    // The rows go straight to the target context after the image has been copied, so they lie on
    // top of it and do not change with the zoom. The numbers are rebuilt first, to follow elements
    // moved since the last draw.
    buildViewParameters();
    drawViewParameterRow(context);
    drawElementParameterRow(context);
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
            .count();
    AM_STD::logPrintf("GraphicControl::draw took %d Microseconds\n", static_cast<int>(took));
}

// --- mouse --------------------------------------------------------------------------------------

bool AM_ViewGraphicControl::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    // The secondary button builds the whole popup menu on each press, so its list of stacks is
    // current. The entries that need a stack to add to are left out when there is none.
    if (modifiers & AM_Modifier::Secondary)
    {
        if (!viewMan) return true;
        AM_ViewMan& vm = *viewMan;
        vm.beginPopupMenu(this, point, 0);
        if (stack)
        {
            const std::int32_t add = vm.addSubMenu(0, "Add New...", nullptr, false);
            // All these entries share one command, which is why the handler has to look at the
            // entry's text.
            for (const char* effect : kEffectNames)
                vm.addPopupItem(add, AM_PopupEntries::command(kOwnCommand, kCmdAddEffect), effect, nullptr, 0,
                                nullptr);
            vm.addPopupItem(0, AM_PopupEntries::command(kOwnCommand, kCmdNewFolder), "New Folder", nullptr, 0,
                            nullptr);
            const std::int32_t graphics = vm.addSubMenu(0, "Add Graphic", nullptr, false);
            vm.addGraphicsToMenu(graphics, kGraphicCommand);
        }
        vm.addPopupItem(0, AM_PopupEntries::command(kOwnCommand, kCmdNewStack), "New Stack", nullptr, 0,
                        nullptr);
        // The payload is handed over as an AM_Graphic pointer; executeMenuCommand must cast it
        // back to that same type before it narrows it to a stack. The stack being edited gets the
        // check mark.
        for (AM_Tree* t = vm.getFirstGraphic(); t; t = t->getNext())
            if (auto* g = dynamic_cast<AM_Graphic*>(t); g && std::strcmp(g->typeName(), "stack") == 0)
                vm.addPopupItem(0, AM_PopupEntries::command(kOwnCommand, kCmdChooseStack), g->getName(),
                                nullptr, AM_PopupEntries::checkFlags(g == stack), g);
        return vm.runMenu(0);
    }
    dragMode = -1;
    dragBox = -1;
    buildViewParameters();
    readActiveElement();
    // The top row is tested before the bottom one, so it wins where the two overlap in a control
    // less than 80 high. A press elsewhere does not change the selection; the drag acts on
    // whatever is selected already.
    if (const std::int32_t box = boxAt(point, bounds.y, kNumViewDescriptors); box >= 0)
    {
        AM_STD::logPrintf("DragProperty %d", box);
        dragMode = kDragViewProperty;
        dragBox = box;
    }
    else if (const std::int32_t ebox = boxAt(point, bounds.y + bounds.height - static_cast<float>(kRowHeight),
                                             numElementDescriptors);
             ebox >= 0)
    {
        dragMode = kDragElementProperty;
        dragBox = ebox;
    }
    else
    {
        invalidate();
        // Control with Shift has to be tested before Control alone, which would match that case
        // too.
        if ((modifiers & AM_Modifier::Control) && (modifiers & AM_Modifier::Shift))
            dragMode = kDragUniformResize;
        else if (modifiers & AM_Modifier::Control)
            dragMode = kDragResize;
        else
            dragMode = kDragMove;
    }
    lastPoint = point;
    return true;
}

void AM_ViewGraphicControl::moveSelected(float dx, float dy)
{
    forSelected([&](AM_View_StackElement& e) { e.moveBy(dx, dy); });
}

// With aboutCentre each element moves back by half its growth: 10 wider means 5 to the left, so
// the centre stays in place. A negative growth moves it the other way.
void AM_ViewGraphicControl::resizeSelected(float dw, float dh, bool aboutCentre)
{
    forSelected(
        [&](AM_View_StackElement& e)
        {
            e.resizeBy(dw, dh);
            if (aboutCentre) e.moveBy(-dw / 2.0f, -dh / 2.0f);
        });
}

AM_DragResult AM_ViewGraphicControl::mouseDrag(const vec2& point)
{
    const float dx = point.x - lastPoint.x;
    const float dy = point.y - lastPoint.y;
    // Stored at once, so each event yields just the distance since the one before, and the steps
    // add up to the whole drag.
    lastPoint = point;
    // Screen y grows downwards; the sign is turned so that dragging up raises a value.
    const float u = -dy;
    switch (dragMode)
    {
    case kDragViewProperty:
        // The first four boxes change the elements themselves, because the selection box is only
        // derived from them. The y box uses dy unturned, so the selection follows the pointer; the
        // others rise as the pointer goes up. The remaining box, the zoom, is a stored number and
        // is adjusted through its record.
        switch (dragBox)
        {
        case 0:
            moveSelected(u, 0.0f);
            break;
        case 1:
            moveSelected(0.0f, dy);
            break;
        case 2:
            resizeSelected(u, 0.0f, false);
            break;
        case 3:
            resizeSelected(0.0f, u, false);
            break;
        default:
            if (dragBox >= 0 && dragBox < kNumViewDescriptors) adjust(viewDescriptors[dragBox], u);
            break;
        }
        break;
    case kDragElementProperty:
        if (dragBox >= 0 && dragBox < numElementDescriptors) adjust(elementDescriptors[dragBox], u);
        break;
    case kDragMove:
        moveSelected(dx, dy);
        break;
    case kDragResize:
        resizeSelected(dx, u, true);
        break;
    case kDragUniformResize:
    {
        // The smallest selected element keeps at least 10 pixels.
        float smallest = 1000.0f;
        forSelected(
            [&](AM_View_StackElement& e) {
                smallest = std::min({smallest, e.getBounds()->width, e.getBounds()->height});
            });
        // If the smallest side is 30 and the drag asks for -50, the limit is 10 - 30 = -20, and
        // that side ends at 10. A side of 6 has a limit of 4, so it grows to 10 even when the
        // pointer moves down. One change serves both directions and all the elements.
        const float change = std::max(u, 10.0f - smallest);
        resizeSelected(change, change, true);
        break;
    }
    default:
        break;
    }
    invalidate();
    return AM_DragResult::KeepPointer;
}

void AM_ViewGraphicControl::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2& point, bool)
{
    const auto k = static_cast<float>(dy);
    // Both refreshes come before the hit tests, since the number of boxes in the lower row and the
    // value pointers depend on the current selection.
    buildViewParameters();
    readActiveElement();
    if (const std::int32_t box = boxAt(point, bounds.y, kNumViewDescriptors); box >= 0)
        adjust(viewDescriptors[box], k);
    else if (const std::int32_t ebox = boxAt(point, bounds.y + bounds.height - static_cast<float>(kRowHeight),
                                             numElementDescriptors);
             ebox >= 0)
        adjust(elementDescriptors[ebox], k);
    else if (wheelParameterIndex >= 0 && wheelParameterIndex < kNumRenderParameters)
    {
        RenderParameter& p = renderParameters[wheelParameterIndex];
        // Only the sign of the wheel movement counts here: a fast turn still moves one step per
        // event, such as "scale" from 1.0 to 1.1. Over the value boxes the full amount is used.
        const float direction = k > 0.0f ? 1.0f : (k < 0.0f ? -1.0f : 0.0f);
        p.value = std::clamp(p.value + direction * p.step, p.minimum, p.maximum);
        AM_STD::logPrintf("%s: %f", p.name, static_cast<double>(p.value));
    }
    invalidate();
}

// --- menus --------------------------------------------------------------------------------------

void AM_ViewGraphicControl::addElementOfGraphic(AM_Graphic* graphic)
{
    auto* element = new AM_View_StackImage;
    element->setGraphic(graphic, nullptr);
    element->setBounds({0.0f, 0.0f, bounds.width, bounds.height});
    element->setListener(this);
    stack->addElement(element);
    if (AM_View_StackElement* root = stack->getWorkbench()) root->deselectAll();
    element->setSelected(true);
    if (clientNodeView) clientNodeView->invalidate();
}

bool AM_ViewGraphicControl::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                               const AM_MenuEntry& entry)
{
    // Entry number 0 is reported as handled without doing anything.
    if (entryNumber == 0) return true;
    const std::int32_t code = AM_PopupEntries::kindOf(entry.id);
    const std::int32_t index = AM_PopupEntries::itemOf(entry.id);
    if (kind == kEditMenuKind)
    {
        if (code == kCmdAttachNodeView && index == 0 && entry.payload)
        {
            // The payload is read as an AM_ViewControl pointer, so whoever adds an entry to this
            // submenu must store exactly that type. If the entry does not yield a node view, the
            // base class gets the command.
            auto* view = dynamic_cast<AM_View_NodeView*>(static_cast<AM_ViewControl*>(entry.payload));
            if (view)
            {
                attachNodeView(view);
                AM_STD::logPrintf("Yay! clientNodeView = (AM_View_NodeView*) inAM_MenuItem->data;");
                invalidate();
                return true;
            }
        }
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    }
    if (kind != 0 || (code != kOwnCommand && code != kGraphicCommand))
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    AM_STD::logPrintf("command %d %d", code, index);
    // Indices below kCmdWheelParameter, and every graphic command, carry a graphic as payload.
    // With a stack it becomes a new element; without one it fills the control's graphic slot of
    // that index.
    if (code == kGraphicCommand || index < kCmdWheelParameter)
    {
        auto* graphic = static_cast<AM_Graphic*>(entry.payload);
        if (!graphic) return true;
        AM_STD::logPrintf("setting EditGraphic: %s", graphic->getName());
        if (stack)
            addElementOfGraphic(graphic);
        else
            setGraphic(graphic, index);
        invalidate();
        return true;
    }
    // The index ranges are tested from low to high: 50 to 99 choose a wheel parameter, so 53 means
    // parameter 3, and 100 to 199 choose a blend mode, so 112 means mode 12. A new single command
    // needs a number from 200 up, clear of those already used. mouseWheel checks the parameter
    // index against the table before it uses it.
    if (index < kCmdBlendMode)
        wheelParameterIndex = index - kCmdWheelParameter;
    else if (index < kCmdBlendMode + 100)
        blendMode = index - kCmdBlendMode;
    else if (index == kCmdNewStack && viewMan)
    {
        AM_STD::logPrintf("creating new StackGraphic");
        auto* made = new AM_View_StackGraphic(viewMan, viewMan->getThemeIndex());
        // The folder goes in before setStack, which sets the listeners on the nodes it finds and
        // shows the root. Adding the stack to the view manager's graphics lets the popup menu
        // offer it again later.
        made->addElement(new AM_View_StackFolder);
        viewMan->addGraphic(made);
        setStack(made);
    }
    else if (index == kCmdNewFolder)
    {
        AM_STD::logPrintf("creating new Folder");
        if (stack)
        {
            auto* folder = new AM_View_StackFolder;
            // The folder gets its bounds and listener before it joins the stack and is prepared;
            // the selection is changed last, so that the folder alone ends up selected.
            folder->setBounds({0.0f, 0.0f, bounds.width, bounds.height});
            folder->setListener(this);
            stack->addElement(folder);
            folder->prepare(viewMan, bounds);
            if (clientNodeView) clientNodeView->invalidate();
            if (AM_View_StackElement* root = stack->getWorkbench()) root->deselectAll();
            folder->setSelected(true);
        }
    }
    else if (index == kCmdChooseStack)
    {
        if (auto* chosen = dynamic_cast<AM_View_StackGraphic*>(static_cast<AM_Graphic*>(entry.payload)))
            setStack(chosen);
    }
    else if (index == kCmdAddEffect && stack && viewMan && entry.text)
    {
        AM_View_StackImage* made = nullptr;
        if (std::strcmp(entry.text, "blur") == 0)
            made = AM_StackLayers::addAdjustmentLayer(*viewMan, *stack, AM_StackLayers::Adjustment::Blur);
        else if (std::strcmp(entry.text, "hsv") == 0)
            made = AM_StackLayers::addAdjustmentLayer(*viewMan, *stack,
                                                      AM_StackLayers::Adjustment::HueSaturationValue);
        if (made)
        {
            // setStack walked the nodes before this layer existed, so the listener is set here.
            made->setListener(this);
            if (clientNodeView) clientNodeView->invalidate();
        }
    }
    invalidate();
    return true;
}

// At top level this method begins the menu and runs it; otherwise it adds its entries to a menu
// that the caller has begun and will run. The base class is called with false for that reason, so
// that it neither starts nor runs a menu of its own.
bool AM_ViewGraphicControl::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    AM_PopupEntries::addSeparator(vm);
    const std::int32_t sub = vm.addSubMenu(0, "Attach NodeView", nullptr, false);
    // The query is sent to all controls with the submenu's number as the argument, for those of
    // the named type to answer. It lives on this call's stack, so a receiver must not keep its
    // address. The menu is run after the answers are in.
    MenuTypeQuery query;
    query.typeName = "NodeView";
    query.command = kCmdAttachNodeView;
    query.current = clientNodeView;
    notifyAllControls(kMsg_MenuSameType, sub, &query);
    if (topLevel) return vm.runMenu(0);
    return true;
}
