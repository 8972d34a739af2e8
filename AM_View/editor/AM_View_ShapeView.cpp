/*
 * Shows one selected shape in three previews, with a bar of draggable parameter cells and a bar of
 * colour cells below, and offers menus to create, copy, rename, recolour and select shapes. The
 * selection is kept as an object identifier, not a pointer, and is looked up again among the
 * registered graphics at each use, so a shape that has gone reads as no selection. Mouse, listener
 * and menu input changes the shape or the view's settings and then asks for a redraw. Drawing goes
 * through an offscreen context, or straight to the caller's context when native drawing is
 * preferred. Renaming runs in two halves: the text input is started here, and its end comes back
 * as a message.
 */
#include "AM_View/editor/AM_View_ShapeView.h"
#include "AM_View/objects/AM_PopupEntries.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/graphics/AM_Shapes.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The numbers are the cases of listenerValue's switch, and the constructor passes the length 5 by
// hand, so a new listener needs a change in all three places.
const AM_ViewPortDefinition kShapeListeners[] = {{0, "Value", 0, nullptr},
                                                 {1, "Preview Width", 0, nullptr},
                                                 {2, "Preview Height", 0, nullptr},
                                                 {3, "Prev Graphic", 0, nullptr},
                                                 {4, "Next Graphic", 0, nullptr}};
const AM_Name32 kBackgroundSlot[] = {AM_Name32("Background")};

// Both are white with the opacity in the low byte: 0x40 is 64 of 255, about a quarter, for frames,
// and 0xC0 is 192, about three quarters, for names and values that must stay readable.
constexpr std::uint32_t kDimWhite = 0xFFFFFF40u;
constexpr std::uint32_t kTextWhite = 0xFFFFFFC0u;
constexpr std::uint32_t kControlsMask = 2048u;

// A strict "less", as the sort needs. Names that differ in case alone compare equal, and
// stable_sort then leaves them in the order they were gathered.
bool lessByName(const AM_GuiObject* a, const AM_GuiObject* b)
{
    return strcasecmp(a->getName(), b->getName()) < 0;
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A positive amount widens the rectangle on all four sides, a negative one shrinks it: 40 by 20
// grown by -2 becomes 36 by 16 around the same centre. No check stops a small rectangle from
// getting a negative size.
AM_Rect grown(const AM_Rect& r, float by)
{
    return AM_Rect{r.x - by, r.y - by, r.width + 2.0f * by, r.height + 2.0f * by};
}

// The shape goes along as the message's data, because receiveMessage compares that address with
// the selected shape to decide whether a redraw is due.
void tellChanged(AM_Shape& shape)
{
    shape.notifyBoss(kControlsMask, kMsg_GraphicChanged, 0, &shape);
}

// The colours the colour menus offer: registered, editable, not gradient elements,
// sorted by name ignoring case.
std::vector<AM_Colour*> menuColours(AM_ViewMan& viewMan)
{
    std::vector<AM_Colour*> list;
    const AM_ObjectHost& host = viewMan.getObjectHost();
    for (std::int32_t i = 0; i < host.getCount(); ++i)
    {
        // Entries of the host can be empty, and it holds objects of other kinds too, so the
        // pointer and the kind flag are tested before the cast.
        AM_Object* object = host.entryAt(i).object;
        if (!object || !(host.entryAt(i).flags & AM_Colour::kKindColour)) continue;
        auto* c = dynamic_cast<AM_Colour*>(object);
        if (c && c->isEditable() && !c->isGradientElement()) list.push_back(c);
    }
    std::stable_sort(list.begin(), list.end(), lessByName);
    return list;
}

// Picks the "Default" submenu in both colour menus. The comparison is case-sensitive: "defaultRed"
// matches, "DefaultRed" does not.
bool isDefaultName(const char* name)
{
    return startsWith(name, "default") || startsWith(name, "WireC");
}
} // namespace

// Runs parallel to kTolerances. An index into the two is also the distance of the menu item from
// kItemToleranceOff, so names, values and item numbers must keep the same order.
const char* const AM_View_ShapeView::kToleranceNames[kToleranceChoices] = {"Off", "1/16th pixel", "1/8th pixel",
                                                                           "1/4th pixel", "1/2th pixel"};
const float AM_View_ShapeView::kTolerances[kToleranceChoices] = {0.0f, 0.0625f, 0.125f, 0.25f, 0.5f};

AM_View_ShapeView::AM_View_ShapeView(AM_ViewMan* viewMan_, const AM_Rect& rect)
    : AM_ControlClass(viewMan_, rect)
{
    // The one graphic and the one colour declared under "Background" are what draw reads back as
    // getGraphic(0) and getColour(0).
    declareResources(0, 0, nullptr, 5, kShapeListeners, 1, kBackgroundSlot, 1, kBackgroundSlot, false);
    setDefaultName(getObjectId());
    // Gives the preview and bar rectangles their values and makes the offscreen context before the
    // first hit test or draw needs them.
    layout();
}

AM_View_ShapeView::~AM_View_ShapeView() = default;

// --- finding shapes ------------------------------------------------------------------------

std::vector<AM_Graphic*> AM_View_ShapeView::liveGraphics() const
{
    // Merges the view manager's own list of graphics with the objects registered in its host. The
    // result is built anew on each call, so it costs a walk over both, and getShape pays that
    // every time; keep the pointer in a local within one method instead of asking again in a loop.
    std::vector<AM_Graphic*> found;
    if (!viewMan) return found;
    // Drops null, so the casts below may fail freely, and drops repeats, since a graphic can stand
    // in both places, as one made by createShape does.
    const auto take = [&found](AM_Graphic* g)
    {
        if (g && std::find(found.begin(), found.end(), g) == found.end()) found.push_back(g);
    };
    for (AM_Tree* t = viewMan->getFirstGraphic(); t; t = t->getNext())
        take(dynamic_cast<AM_Graphic*>(t));
    const AM_ObjectHost& host = viewMan->getObjectHost();
    for (std::int32_t i = 0; i < host.getCount(); ++i)
        if (host.entryAt(i).flags & AM_Graphic::kKindBit) take(dynamic_cast<AM_Graphic*>(host.entryAt(i).object));
    return found;
}

// Identifier 0 stands for "none" in shapeId, backgroundSquareId and renamingId, so it is answered
// before the search.
AM_Graphic* AM_View_ShapeView::findLiveGraphic(std::int32_t objectId) const
{
    if (objectId == 0) return nullptr;
    for (AM_Graphic* g : liveGraphics())
        if (g->getObjectId() == objectId) return g;
    return nullptr;
}

// Turns the payload of a menu entry back into a graphic, or into null when it has gone or the
// entry was "None".
AM_Graphic* AM_View_ShapeView::liveGraphicAt(const void* address) const
{
    // Compared by address only: a stale address is never read through.
    if (!address) return nullptr;
    for (AM_Graphic* g : liveGraphics())
        if (static_cast<const void*>(g) == address) return g;
    return nullptr;
}

// Null when nothing is selected, when the shape has gone, or when the identifier belongs to a
// graphic that is not a shape. Callers have to test the result each time, even if an earlier call
// found one.
AM_Shape* AM_View_ShapeView::getShape() const
{
    return dynamic_cast<AM_Shape*>(findLiveGraphic(shapeId));
}

AM_Graphic* AM_View_ShapeView::getBackgroundSquare() const
{
    return findLiveGraphic(backgroundSquareId);
}

// The shapes a user may pick: editable, persistent and of the plain shape kind. The order by name
// is also the order in which selectNextShape steps.
std::vector<AM_Shape*> AM_View_ShapeView::listedShapes() const
{
    std::vector<AM_Shape*> list;
    for (AM_Graphic* g : liveGraphics())
        if (g->isEditable() && g->isPersistent() && g->getKind() == AM_Shape::kShapeKind)
            if (auto* s = dynamic_cast<AM_Shape*>(g)) list.push_back(s);
    std::stable_sort(list.begin(), list.end(), lessByName);
    return list;
}

// --- selection -----------------------------------------------------------------------------

void AM_View_ShapeView::showCaption(AM_Shape* s)
{
    caption = s ? s->getName() : "shape lab";
    setLinkedLabelText(caption.c_str());
}

// The identifier and the parameter count are set first, because updateColourViews finds the shape
// through getShape. Null clears the selection, the caption and the colour rows. The shape must
// already be registered, or the next lookup by identifier finds nothing.
void AM_View_ShapeView::selectShape(AM_Shape* s)
{
    shapeId = s ? s->getObjectId() : 0;
    parameterCount = s ? s->getNumParameters() : 0;
    showCaption(s);
    updateColourViews();
    invalidate();
    if (viewMan) viewMan->setCurrentGraphic(s);
}

// Stepping back is stepping forward through the reversed list, and both directions wrap. With A,
// B, C and C selected, next gives A; with A selected, previous searches C, B, A, finds A at the
// end and takes the front, C. A selection that is not in the list also leads to the front.
void AM_View_ShapeView::selectNextShape(bool next)
{
    std::vector<AM_Shape*> list = listedShapes();
    if (!next) std::reverse(list.begin(), list.end());
    if (list.empty())
    {
        selectShape(nullptr);
        return;
    }
    const auto at = std::find(list.begin(), list.end(), getShape());
    selectShape(at == list.end() || at + 1 == list.end() ? list.front() : *(at + 1));
}

// Makes the shape for a menu item with its starting values, registers it and selects it. An
// unknown item returns null before anything is registered.
AM_Shape* AM_View_ShapeView::createShape(std::int32_t item)
{
    if (!viewMan) return nullptr;
    const std::int32_t setup = viewMan->getThemeIndex();
    AM_Shape* s = nullptr;
    switch (item)
    {
    case kItemCircShape: s = new AM_ShapeCirc(viewMan, setup); break;
    case kItemCellShape: s = new AM_CellShape(viewMan, setup); break;
    case kItemTicks: s = new AM_ShapeTickRing(viewMan, setup); break;
    case kItemMiterTest: s = new AM_MiterTest(viewMan, setup); break;
    case kItemRingTest: s = new AM_RingTest(viewMan, setup); break;
    case kItemRotTriangle:
    {
        auto* t = new AM_ShapeRotateTri(viewMan, setup);
        t->minAngle = -150.0f;
        t->maxAngle = 150.0f;
        t->innerRadius = 50.0f;
        t->outerRadius = 70.0f;
        t->arrowAngle = 60.0f;
        s = t;
        break;
    }
    case kItemRoundedRect:
    {
        auto* r = new AM_RoundRect(viewMan, setup);
        // Both colour slots start empty, whatever the constructor put there.
        r->setColour(0, nullptr);
        r->setColour(1, nullptr);
        r->border = 0.1f;
        r->radius = 0.1f;
        s = r;
        break;
    }
    case kItemCaptionedRect:
    {
        auto* r = new AM_CaptionRect(viewMan, setup);
        r->border = 0.1f;
        r->radius = 0.1f;
        r->caption = 12.0f;
        s = r;
        break;
    }
    case kItemStarShape:
    {
        auto* r = new AM_ShapeStar(viewMan, setup);
        r->minAngle = 0.0f;
        r->maxAngle = 0.0f;
        r->numEdges = 5.0f;
        r->cornerRadius = 0.0f;
        r->edgeBow = 0.0f;
        r->outlineWidth = 0.0f;
        s = r;
        break;
    }
    case kItemHexrect:
    {
        auto* r = new AM_ShapeHexaRect(viewMan, setup);
        r->hexOut = 0.0f;
        s = r;
        break;
    }
    default: return nullptr;
    }
    s->setPath(kShapePath);
    // Editable and not transient: the skin writer keeps it with the setup.
    s->setEditFlags(true, false, false);
    // Registered like the skin reader's graphics, so the menus and lists see it.
    s->setBoss(&viewMan->getObjectHost());
    // From here on liveGraphics can find the shape, which the identifier stored next relies on.
    viewMan->addGraphic(s);
    shapeId = s->getObjectId();
    // The count is cached because the hit test and the parameter bar both divide the width by it;
    // it has to be renewed whenever shapeId changes.
    parameterCount = s->getNumParameters();
    showCaption(s);
    invalidate();
    return s;
}

namespace
{
// Everything an open file receives, as text.
struct TextCapture
{
    // data and size must stay declared before file: members are initialised in order, and opening
    // the stream stores their addresses and may write to them. Declared after it, their own
    // initialisers would overwrite what the stream had set.
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&data, &size);
    ~TextCapture()
    {
        if (file) std::fclose(file);
        // The buffer of open_memstream belongs to the caller and comes from malloc, hence free.
        // The stream is closed before this, as it may still write to the buffer while closing.
        std::free(data);
    }
    std::string take()
    {
        if (!file) return {};
        // The buffer and its size are only sure to be up to date after a flush or a close, so the
        // stream is closed before they are read. A second call finds no file and returns an empty
        // string.
        std::fclose(file);
        file = nullptr;
        return data ? std::string(data, size) : std::string();
    }
};

// Every `attribute='from'` of the text with `to` in its place.
void renameIn(std::string& text, const std::string& attribute, const std::string& from, const std::string& to)
{
    // The quotes are part of the search text, so with "Knob" as the old name, graphic='Knob' is
    // replaced while graphic='Knob2' stays as it is.
    const std::string old = attribute + "='" + from + "'";
    const std::string now = attribute + "='" + to + "'";
    // The search goes on behind the inserted text. Starting at the same place again could find the
    // replacement itself and never end when the new name equals the old one.
    for (std::size_t at = text.find(old); at != std::string::npos; at = text.find(old, at + now.size()))
        text.replace(at, old.size(), now);
}
} // namespace

// The copy is read from the original's own skin text under its new name, as a saved and
// reopened skin would make it; then the values the text rounds or leaves to the
// constructor (property records at their default, empty colour slots, the size when the
// output is reduced) are taken over as they are, so the copy draws exactly the same.
AM_Shape* AM_View_ShapeView::duplicateShape()
{
    AM_Shape* original = getShape();
    if (!original || !viewMan) return nullptr;
    const std::string from = original->getName();
    // Values stand between single quotes in the skin text, so a quote inside the name would end
    // the value early when the text is read back.
    if (from.find('\'') != std::string::npos)
    {
        AM_STD::logPrintf("ERROR(AM_View_ShapeView::duplicateShape): a quote in the name %s", from.c_str());
        return nullptr;
    }

    // One character of the name's capacity is kept for the terminating zero.
    constexpr std::size_t kLongest = AM_GuiObject::kNameCapacity - 1;
    std::string name = ("Copy of " + from).substr(0, kLongest);
    // Counts up until no graphic has the name: "Copy of Knob", then "Copy of Knob 2", then "Copy
    // of Knob 3". The front part is cut by the length of the number, so that a long name loses
    // letters of its own and not the digits that make it unique.
    for (std::int32_t n = 2; viewMan->findGraphic(name.c_str()); ++n)
    {
        const std::string number = " " + std::to_string(n);
        name = ("Copy of " + from).substr(0, kLongest - number.size()) + number;
    }

    // A blank of the same kind, registered like a new shape of the lab, then read from the
    // original's text under the new name.
    AM_Shape* copy = AM_Shape::createByType(original->typeName(), viewMan, viewMan->getThemeIndex());
    TextCapture capture;
    if (!copy || !capture.file)
    {
        // Nothing has been registered yet, so a plain delete is enough, and deleting null does
        // nothing.
        delete copy;
        AM_STD::logPrintf("ERROR(AM_View_ShapeView::duplicateShape): cannot copy %s", from.c_str());
        return nullptr;
    }
    // The copy must have its new name before the text is parsed, since the rewritten text refers
    // to the graphic by that name.
    copy->setName(name);
    copy->setPath(original->getPath());
    copy->setEditFlags(true, false, false);
    copy->setBoss(&viewMan->getObjectHost());
    viewMan->addGraphic(copy);
    original->writeProperties(capture.file);
    std::string text = capture.take();
    // Two spellings are replaced: the one that names the graphic itself, and the attribute by
    // which other lines refer to it. A reference left under the old name would still point to the
    // original.
    renameIn(text, "GRAPHIC name", from, name);
    renameIn(text, "graphic", from, name);
    viewMan->parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);

    // Each record holds a pointer to the value inside its own shape, so writing through the copy's
    // record changes the copy directly.
    AM_View_Property source[iView_PropertyInterface::kMaxProperties];
    AM_View_Property target[iView_PropertyInterface::kMaxProperties];
    // The smaller count bounds the pairs, and the loop also stops at the arrays' size in case a
    // shape reports more records than fit.
    const std::int32_t n = std::min(original->describeProperties(source), copy->describeProperties(target));
    for (std::int32_t i = 0; i < std::min(n, iView_PropertyInterface::kMaxProperties); ++i)
    {
        const AM_View_Property& a = source[i];
        const AM_View_Property& b = target[i];
        // Records are paired by position, and the pair is skipped unless kind and name agree.
        // Without the kind test the casts below could write a value of the wrong type.
        if (!a.value || !b.value || a.kind != b.kind || std::strcmp(a.name, b.name) != 0) continue;
        switch (a.kind)
        {
        case AM_View_Property::kFloat:
            *static_cast<float*>(b.value) = *static_cast<const float*>(a.value);
            break;
        case AM_View_Property::kInteger:
            *static_cast<std::int32_t*>(b.value) = *static_cast<const std::int32_t*>(a.value);
            break;
        case AM_View_Property::kYesNo: *static_cast<bool*>(b.value) = *static_cast<const bool*>(a.value); break;
        default: break; // texts are written whole
        }
    }
    // Empty slots are copied as well, which takes away a colour that the constructor set and the
    // original no longer has.
    for (std::int32_t i = 0; i < std::min(original->getNumColours(), AM_Shape::kMaxColours); ++i)
        copy->setColour(i, original->getColour(i));
    copy->setWidth(original->getWidth());
    copy->setHeight(original->getHeight());
    copy->setScalable(original->isScalable());
    copy->takeUnrecordedValues(*original);
    // Selected last, because the selection reads the parameter count and the colours, and those
    // are complete only now.
    selectShape(copy);
    return copy;
}

// Starts the text input and returns; the name is set when kMsg_TextInputDone arrives. The shape's
// identifier is stored on its own because the selection may change while the user types, and the
// buffer is a member because it is read only after this method has ended.
void AM_View_ShapeView::renameShape()
{
    AM_Shape* s = getShape();
    if (!s || !viewMan) return;
    renamingId = s->getObjectId();
    std::snprintf(renameBuffer, sizeof renameBuffer, "%s", s->getName());
    viewMan->startTextInputInplace(this, static_cast<std::int32_t>(sizeof renameBuffer), renameBuffer, nullptr);
}

// Null empties the slot. The colour is set before the message and the row update, as both lead to
// code that reads the shape's current colours.
void AM_View_ShapeView::assignColour(AM_Colour* c, std::int32_t index)
{
    AM_Shape* s = getShape();
    if (!s) return;
    s->setColour(index, c);
    tellChanged(*s);
    updateColourViews();
    if (viewMan) viewMan->setLastAssignedColour(c);
}

// Sends each colour row in the window the colour of its slot. Rows past the shape's last colour,
// and all rows when no shape is selected, get null, so they do not go on showing the colours of
// the previous shape.
void AM_View_ShapeView::updateColourViews()
{
    AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    AM_Shape* s = getShape();
    const std::int32_t colourCount = s ? s->getNumColours() : 0;
    for (std::int32_t i = 0; i < kColourRows; ++i)
    {
        // Rows are counted from 1 in their names and from 0 in the message: slot 0 goes to
        // "*i*Col_Co1".
        const std::string name = fmt::format("*i*Col_Co{}", i + 1);
        auto* row = root ? dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, name.c_str())) : nullptr;
        if (!row)
        {
            AM_STD::logPrintf("no colour view %s", name.c_str());
            continue;
        }
        AM_STD::logPrintf("setting colour for shape c #%d", i);
        AM_Colour* c = s && i < colourCount ? s->getColour(i) : nullptr;
        row->receiveMessage(this, kMsg_ShowColourSlot, i, c);
    }
}

// --- layout and hit tests ------------------------------------------------------------------

void AM_View_ShapeView::layout()
{
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    // The side of the three square previews: a third of the width less a gap, but leaving 40 units
    // of height for the bars, and never negative. For a view of 312 by 200 it is min(104 - 4, 160)
    // = 100.
    const float s = std::max(0.0f, std::min(std::floor(w / 3.0f) - 4.0f, h - 40.0f));
    // The step from one preview to the next. With 312 and 100 it is 106, so the squares start at
    // 0, 106 and 212 and the last one ends at 312.
    const float e = std::floor((w - s) / 2.0f);
    smallPreviewRect = AM_Rect{x, y, s, s};
    largePreviewRect = AM_Rect{x + e, y, s, s};
    sidePreviewRect = AM_Rect{x + 2.0f * e, y, s, s};
    const float m = h - s;
    // The colour bar gets about two fifths of the remaining height and the parameter bar the rest:
    // 100 units split into 40 and 60. Taking m - o for the other part keeps the rounding from
    // leaving a gap.
    const float o = std::floor(0.4f * m);
    parameterBarRect = AM_Rect{x, y + s, w, m - o};
    colourBarRect = AM_Rect{x, y + s + m - o, w, o};
    // The context is created once and afterwards only resized. Without a view manager there is
    // none, and draw then works in native mode alone.
    if (offscreen)
        offscreen->resize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    else if (viewMan)
        offscreen = viewMan->createOffscreenContext(bounds);
}

void AM_View_ShapeView::boundsChanged()
{
    layout();
}

namespace
{
// All four edges count as inside, so a point on the line between the two bars is in both;
// mouseDown asks the parameter bar first.
bool inside(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// The cell under x, or -1 for a bar without cells or width. In a bar 200 wide with 4 cells, an
// offset of 120 gives 2.4 and so cell 2.
std::int32_t cellAt(const AM_Rect& bar, float x, std::int32_t count)
{
    if (count <= 0 || !(bar.width > 0.0f)) return -1;
    const float cell = std::floor((x - bar.x) * static_cast<float>(count) / bar.width);
    // The right edge counts as inside, and there the division gives the count itself: offset 200
    // of 200 with 4 cells gives 4, which is brought back to 3.
    return static_cast<std::int32_t>(std::clamp(cell, 0.0f, static_cast<float>(count - 1)));
}
} // namespace

// More than a test: it also sets the parameter that mouseDrag moves and the position it measures
// from. A miss clears the parameter, so dragging after a press elsewhere changes nothing.
std::int32_t AM_View_ShapeView::hitParameterBar(const vec2& point)
{
    AM_Shape* s = getShape();
    if (!s || !inside(parameterBarRect, point))
    {
        draggedParameter = -1;
        return -1;
    }
    lastMousePos = point;
    draggedParameter = cellAt(parameterBarRect, point.x, parameterCount);
    return draggedParameter;
}

// Unlike the parameter test this one leaves draggedParameter alone, so the hover code can call it
// on each move.
std::int32_t AM_View_ShapeView::hitColourBar(const vec2& point)
{
    AM_Shape* s = getShape();
    if (!s || !inside(colourBarRect, point)) return -1;
    lastMousePos = point;
    return cellAt(colourBarRect, point.x, s->getNumColours());
}

// The large preview shrunk about its centre. Factor 1 fills the square and factor 0 leaves a fifth
// of it: for 100 units and factor 0.5 the margin is 40 - 20 = 20 on each side, and 60 remain.
AM_Rect AM_View_ShapeView::scaledLargePreview() const
{
    const float W = largePreviewRect.width, H = largePreviewRect.height;
    const float dx = std::round(W * 0.4f - W * 0.4f * previewWidthFactor);
    const float dy = std::round(H * 0.4f - H * 0.4f * previewHeightFactor);
    return AM_Rect{largePreviewRect.x + dx, largePreviewRect.y + dy, W - 2.0f * dx, H - 2.0f * dy};
}

// --- listeners and mouse -------------------------------------------------------------------

void AM_View_ShapeView::listenerPortChanged(std::int32_t index, const void* value)
{
    // The port's value is read as a float, and a null pointer is ignored.
    if (value) listenerValue(index, *static_cast<const float*>(value));
}

void AM_View_ShapeView::listenerValue(std::int32_t index, float value)
{
    AM_Shape* s = getShape();
    switch (index)
    {
    case 0: morphPosition = value; break;
    case 1:
    {
        previewWidthFactor = value;
        const float w = largePreviewRect.width;
        // The same formula as scaledLargePreview, so the shape's own width matches the frame: 100
        // units and factor 0.5 give 40 + 20 = 60. This writes to the selected shape, not just to
        // the view.
        if (s) s->setWidth(std::round(w * 0.8f * value + w * 0.2f));
        break;
    }
    case 2:
    {
        previewHeightFactor = value;
        const float h = largePreviewRect.height;
        if (s) s->setHeight(std::round(h * 0.8f * value + h * 0.2f));
        break;
    }
    case 3:
        // Steps on a value other than 0 only, so a button that sends 1 and then 0 moves the
        // selection once.
        if (value != 0.0f)
        {
            AM_STD::logPrintf("PREVIOUS Graphic");
            selectNextShape(false);
        }
        break;
    case 4:
        if (value != 0.0f)
        {
            AM_STD::logPrintf("NEXT Graphic");
            selectNextShape(true);
        }
        break;
    // Leaves without a redraw, as nothing has changed.
    default: return;
    }
    invalidate();
}

bool AM_View_ShapeView::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    // In edit mode the view is an object being edited, so the press, drag and release handlers all
    // pass to the base class and the shape is not touched.
    if (isEditMode()) return AM_ViewControl::mouseDown(point, modifiers);
    const std::int32_t parameter = hitParameterBar(point);
    if (parameter >= 0)
    {
        lastMousePos = point;
        // A drag by 0 tells the shape which parameter is held before any movement comes.
        if (AM_Shape* s = getShape()) s->dragParameter(parameter, 0.0f);
        return true;
    }
    const std::int32_t colourCell = hitColourBar(point);
    if (colourCell >= 0)
        showColourCellMenu(point, colourCell);
    else
        buildMainMenu(point);
    // Outside edit mode true is returned only when a parameter cell was hit; the presses that open
    // a menu return false.
    return false;
}

AM_DragResult AM_View_ShapeView::mouseDrag(const vec2& point)
{
    if (isEditMode()) return AM_ViewControl::mouseDrag(point);
    if (draggedParameter >= 0)
    {
        // A purely sideways movement changes no value and causes no redraw.
        if (point.y != lastMousePos.y)
            if (AM_Shape* s = getShape())
            {
                // Moving up raises the amount, as y grows downwards: from 100 to 90 gives +10. The
                // position is stored after each call, so the shape receives only the step since
                // the last one.
                s->dragParameter(draggedParameter, lastMousePos.y - point.y);
                invalidate();
            }
        lastMousePos = point;
    }
    return AM_DragResult::KeepPointer;
}

void AM_View_ShapeView::mouseUp(const vec2& point)
{
    if (isEditMode())
    {
        AM_ViewControl::mouseUp(point);
        return;
    }
    // Applies whatever movement lies between the last drag and the release.
    mouseDrag(point);
}

void AM_View_ShapeView::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    if (!viewMan) return;
    // Takes the view manager's last mouse position and not the one passed in. The hit test also
    // makes the cell under the pointer the dragged parameter.
    const std::int32_t parameter = hitParameterBar(viewMan->getInputState().lastMousePosition);
    if (parameter < 0) return;
    if (AM_Shape* s = getShape())
    {
        s->dragParameter(parameter, static_cast<float>(dy));
        invalidate();
    }
}

bool AM_View_ShapeView::mouseEnter(const vec2& previous, const vec2& point)
{
    // Sets the hover at once, so a pointer that comes in over a colour cell and rests there
    // already shows its effect.
    mouseMoved(previous, point);
    return true;
}

void AM_View_ShapeView::mouseMoved(const vec2&, const vec2& point)
{
    const std::int32_t cell = hitColourBar(point);
    // Redraws only when the pointer changes cells, since each redraw paints all the previews. Off
    // the bar the cell is -1, which ends the hover.
    if (cell != hoveredColour)
    {
        hoveredColour = cell;
        invalidate();
    }
}

void AM_View_ShapeView::mouseExited(const vec2&, const vec2&)
{
    // Without this the previews would keep hiding all colours but the last hovered one after the
    // pointer has left.
    if (hoveredColour >= 0)
    {
        hoveredColour = -1;
        invalidate();
    }
}

// --- menus ---------------------------------------------------------------------------------

void AM_View_ShapeView::showColourCellMenu(const vec2& point, std::int32_t slot)
{
    if (!viewMan) return;
    AM_Shape* s = getShape();
    AM_Colour* current = s ? s->getColour(slot) : nullptr;
    AM_Menu::Menu menu(viewMan);
    // Each action carries the slot with it, so the choice still goes to the cell that was pressed
    // when the pointer has since moved.
    menu.addAction("None", [this, slot] { assignColour(nullptr, slot); });
    menu.addSeparator();
    if (AM_Colour* last = viewMan->getLastAssignedColour())
    {
        menu.addAction(last->getName(), true, [this, last, slot] { assignColour(last, slot); });
        menu.addSeparator();
    }
    AM_Menu::Menu* standard = menu.newSubMenu("Standard");
    AM_Menu::Menu* defaults = menu.newSubMenu("Default");
    for (AM_Colour* c : menuColours(*viewMan))
    {
        // Persistence is tested first: colours that are not persistent go to "Standard",
        // persistent ones with a default name to "Default", and the rest straight into the menu.
        AM_Menu::Menu* into = !c->isPersistent() ? standard : isDefaultName(c->getName()) ? defaults : &menu;
        AM_Menu::Action* a = into->addAction(c->getName(), true, [this, c, slot] { assignColour(c, slot); });
        a->setChecked(c == current);
    }
    viewMan->showMenuAt(point, 0, menu);
}

void AM_View_ShapeView::buildMainMenu(const vec2& point)
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    // Packs two numbers into one entry identifier, the command in the low 16 bits and the item or
    // colour slot above them: command 5 with item 3 is 3 * 65536 + 5 = 196613. executeMenuCommand
    // takes them apart again.
    const auto command = [](std::int32_t kind, std::int32_t item) { return kind | (item << 16); };
    constexpr std::uint32_t kCheckable = AM_PopupEntries::checkFlags(false), kChecked = AM_PopupEntries::checkFlags(true);
    vm.beginPopupMenu(this, point, AM_MenuType_ControlMenu);

    struct Creatable
    {
        const char* text;
        std::int32_t item;
    };
    // executeMenuCommand recognises these items by the range from kItemCircShape to kItemRingTest,
    // so an item added here must lie inside it and have a case in createShape.
    static const Creatable kCreatable[] = {{"Circ Shape", kItemCircShape},       {"Ticks", kItemTicks},
                                           {"Rot Triangle", kItemRotTriangle},   {"Star Shape", kItemStarShape},
                                           {"Rounded Rect", kItemRoundedRect},   {"Cell Shape", kItemCellShape},
                                           {"Captioned Rect", kItemCaptionedRect}, {"Hexrect", kItemHexrect},
                                           {"AM_MiterTest", kItemMiterTest},     {"AM_RingTest", kItemRingTest}};
    const std::int32_t createMenu = vm.addSubMenu(0, "Create new", nullptr, false);
    for (const Creatable& c : kCreatable)
        vm.addPopupItem(createMenu, command(AM_EditMenuCmd_ControlSpecific, c.item), c.text, nullptr, 0, nullptr);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);

    AM_Shape* s = getShape();
    if (s)
    {
        vm.addPopupItem(0, command(AM_EditMenuCmd_ControlSpecific, kItemDuplicate), "Duplicate", nullptr, 0, nullptr);
        vm.addPopupItem(0, command(AM_EditMenuCmd_ControlSpecific, kItemRename), "Rename", nullptr, 0, nullptr);
        vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    }
    // Without a shape the count is 0, which leaves out the whole colour section; this is what lets
    // the code inside use s without a test.
    const std::int32_t colourCount = s ? std::min(s->getNumColours(), AM_Shape::kMaxColours) : 0;
    if (colourCount > 0)
    {
        const std::vector<AM_Colour*> candidates = menuColours(vm);
        AM_Colour* last = vm.getLastAssignedColour();
        for (std::int32_t i = 0; i < colourCount; ++i)
        {
            char title[32] = {};
            s->getColourName(i, title, sizeof title);
            const std::int32_t slotMenu = vm.addSubMenu(0, title, nullptr, true);
            // "None" has the same command as the colours and differs by its null payload, which
            // assignColour takes as emptying the slot.
            vm.addPopupItem(slotMenu, command(AM_EditMenuCmd_AssignColour, i), "None", nullptr, 0, nullptr);
            vm.addPopupItem(slotMenu, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
            if (last)
            {
                vm.addPopupItem(slotMenu, command(AM_EditMenuCmd_AssignColour, i), last->getName(), nullptr, 0, last);
                vm.addPopupItem(slotMenu, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
            }
            const std::int32_t standard = vm.addSubMenu(slotMenu, "Standard", nullptr, false);
            const std::int32_t defaults = vm.addSubMenu(slotMenu, "Default", nullptr, false);
            for (AM_Colour* c : candidates)
            {
                // The name is tested before persistence, so a colour with a default name lands in
                // "Default" even when it is not persistent.
                const std::int32_t into =
                    isDefaultName(c->getName()) ? defaults : !c->isPersistent() ? standard : slotMenu;
                vm.addPopupItem(into, command(AM_EditMenuCmd_AssignColour, i), c->getName(), nullptr,
                               c == s->getColour(i) ? kChecked : kCheckable, c);
            }
        }
        vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    }

    auto* current = dynamic_cast<AM_Shape*>(vm.getCurrentGraphic());
    if (current && current->getKind() == AM_Shape::kShapeKind && current->isEditable() && current->isPersistent() &&
        findLiveGraphic(current->getObjectId()) == current)
    {
        vm.addPopupItem(0, AM_EditMenuCmd_SelectShape, current->getName(), nullptr, 0, current);
        vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    }

    // Folder 0 gets no submenu, and its entry stays 0, the number of the top menu.
    std::int32_t folderMenu[AM_ViewMan::kNumGraphicFolders] = {};
    for (std::int32_t folder = 1; folder < AM_ViewMan::kNumGraphicFolders; ++folder)
        folderMenu[folder] = vm.addSubMenu(0, AM_ViewMan::getGraphicFolderName(folder), nullptr, false);
    for (AM_Shape* shape : listedShapes())
    {
        const std::int32_t path = shape->getPath();
        // A path outside the known folders must not index the array; such shapes, like those with
        // path 0, are listed in the top menu.
        const std::int32_t into = path > 0 && path < AM_ViewMan::kNumGraphicFolders ? folderMenu[path] : 0;
        vm.addPopupItem(into, AM_EditMenuCmd_SelectShape, shape->getName(), nullptr, 0, shape);
    }
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);

    std::vector<AM_Graphic*> squares;
    // Any editable graphic may serve, not just shapes, but width and height must be exactly equal
    // as floats.
    for (AM_Graphic* g : liveGraphics())
        if (g->isEditable() && g->getWidth() == g->getHeight())
            squares.push_back(g);
    std::stable_sort(squares.begin(), squares.end(), lessByName);
    if (!squares.empty())
    {
        // The payload is the graphic itself, and null for "None". Both pass through liveGraphicAt,
        // so null ends as identifier 0, no background.
        const std::int32_t squaresMenu = vm.addSubMenu(0, "Background Squares", nullptr, false);
        vm.addPopupItem(squaresMenu, command(AM_EditMenuCmd_ControlSpecific, kItemBackgroundSquare), "None", nullptr, 0,
                       nullptr);
        vm.addPopupItem(squaresMenu, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
        for (AM_Graphic* g : squares)
            vm.addPopupItem(squaresMenu, command(AM_EditMenuCmd_ControlSpecific, kItemBackgroundSquare), g->getName(), nullptr, 0,
                           g);
    }

    vm.addPopupItem(0, command(AM_EditMenuCmd_ControlSpecific, kItemNativeDrawing), "Prefer native drawing", nullptr,
                   preferNativeDrawing ? kChecked : kCheckable, nullptr);
    vm.addPopupItem(0, command(AM_EditMenuCmd_ControlSpecific, kItemSupersize), "Supersize", nullptr,
                   supersize ? kChecked : kCheckable, nullptr);
    vm.addPopupItem(0, command(AM_EditMenuCmd_ControlSpecific, kItemBenchmark), "Benchmark", nullptr,
                   benchmark ? kChecked : kCheckable, nullptr);
    const std::int32_t toleranceMenu = vm.addSubMenu(0, "Optimize Tolerance", nullptr, false);
    // The item numbers run on from kItemToleranceOff, which is how executeMenuCommand gets the
    // index back by subtraction.
    for (std::int32_t i = 0; i < kToleranceChoices; ++i)
        vm.addPopupItem(toleranceMenu, command(AM_EditMenuCmd_ControlSpecific, kItemToleranceOff + i), kToleranceNames[i],
                       nullptr, i == toleranceChoice ? kChecked : kCheckable, nullptr);
    // Comes last, after all entries and submenus have been added.
    vm.showPopupMenu(0);
}

bool AM_View_ShapeView::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                           const AM_MenuEntry& entry)
{
    // Entry 0 counts as handled, and nothing is done.
    if (entryNumber == 0) return true;
    if (kind != AM_MenuType_ControlMenu) return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    // Made unsigned first, so the shift by 16 brings in zeros even for an item number with its top
    // bit set.
    const auto word = static_cast<std::uint32_t>(entry.id);
    const auto command = static_cast<std::int32_t>(word & 0xFFFFu);
    const auto item = static_cast<std::int32_t>(word >> 16);
    switch (command)
    {
    case AM_EditMenuCmd_ControlSpecific:
        // Ranges are tested before the single items; this relies on the creation items, and the
        // tolerance items below, being numbered without gaps.
        if (item >= kItemCircShape && item <= kItemRingTest)
        {
            createShape(item);
            return true;
        }
        if (item >= kItemToleranceOff && item < kItemToleranceOff + kToleranceChoices)
        {
            toleranceChoice = item - kItemToleranceOff;
            invalidate();
            return true;
        }
        switch (item)
        {
        case kItemNativeDrawing: preferNativeDrawing = !preferNativeDrawing; break;
        case kItemSupersize:
            if (AM_ViewControl* parent = parentControl())
            {
                // The flag still holds the old state here: the first choice doubles the parent's
                // size, the next halves it again, so 300 becomes 600 and then 300. It must be
                // flipped after this, not before.
                const float by = supersize ? 0.5f : 2.0f;
                parent->scaleBy(by, by, false, false);
            }
            supersize = !supersize;
            break;
        case kItemBenchmark: benchmark = !benchmark; break;
        case kItemDuplicate: duplicateShape(); break;
        case kItemRename: renameShape(); break;
        case kItemBackgroundSquare:
        {
            // Looked up again because the graphic may have gone while the menu was open; then the
            // background is simply switched off.
            AM_Graphic* g = liveGraphicAt(entry.payload);
            backgroundSquareId = g ? g->getObjectId() : 0;
            break;
        }
        default: return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
        }
        invalidate();
        return true;
    case AM_EditMenuCmd_SelectShape:
    {
        // The entry holds the shape as it was when the menu was built; it may have gone since.
        selectShape(dynamic_cast<AM_Shape*>(liveGraphicAt(entry.payload)));
        return true;
    }
    case AM_EditMenuCmd_AssignColour: assignColour(static_cast<AM_Colour*>(entry.payload), item); return true;
    default: return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    }
}

// With openMenu the method starts and shows the menu itself; without it the entries join a menu
// the caller has already begun. The base class is told false in both cases, or it would begin a
// second menu.
bool AM_View_ShapeView::buildEditMenu(const vec2& point, bool openMenu)
{
    if (!viewMan) return false;
    if (openMenu)
    {
        viewMan->beginPopupMenu(this, point, AM_MenuType_EditMenu);
        viewMan->addPopupItem(0, 0, getName(), nullptr, 0, nullptr);
    }
    AM_ViewControl::buildEditMenu(point, false);
    if (openMenu) viewMan->showPopupMenu(0);
    return true;
}

// --- messages ------------------------------------------------------------------------------

std::int32_t AM_View_ShapeView::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                               void* data)
{
    AM_Shape* s = nullptr;
    switch (message)
    {
    case kMsg_GraphicChanged:
        // The data is only compared as an address with the selected shape, so changes to other
        // graphics cause no redraw.
        if (data && (s = getShape()) != nullptr && data == static_cast<void*>(s)) invalidate();
        break;
    case kMsg_ColourForMenu:
        if (auto* c = dynamic_cast<AM_Colour*>(sender); c && data && viewMan && (s = getShape()) != nullptr)
        {
            // The data points to the number of the first of several submenus, one per colour slot.
            // With 4 as the first, slot 2 adds its entry to submenu 6, and the slot number travels
            // in the upper half of the command.
            const std::int32_t first = *static_cast<const std::int32_t*>(data);
            for (std::int32_t i = 0, n = std::min(s->getNumColours(), AM_Shape::kMaxColours); i < n; ++i)
                viewMan->addPopupItem(first + i, AM_EditMenuCmd_AssignColour | (i << 16), c->getName(), nullptr, 0, c);
        }
        break;
    case kMsg_GraphicForMenu:
        if (auto* g = dynamic_cast<AM_Shape*>(sender); g && data && viewMan && g->getKind() == AM_Shape::kShapeKind)
            viewMan->addPopupItem(*static_cast<const std::int32_t*>(data), AM_EditMenuCmd_SelectShape, g->getName(), nullptr, 0,
                                 g);
        break;
    case kMsg_TextInputDone:
        // Taken only while a rename is pending and the view manager is the sender; any other end
        // of a text input goes on to the base class.
        if (renamingId != 0 && sender == static_cast<AM_Object*>(viewMan))
        {
            auto* renamed = dynamic_cast<AM_Shape*>(findLiveGraphic(renamingId));
            // Cleared before the outcome is examined, so a cancelled rename does not claim the
            // next text input as well.
            renamingId = 0;
            renameBuffer[sizeof renameBuffer - 1] = 0;
            // The name stays as it was when the argument is not 0, when the text is empty, or when
            // the shape has gone in the meantime.
            if (renamed && argument == 0 && renameBuffer[0] != 0)
            {
                renamed->setName(renameBuffer);
                // The caption belongs to the selected shape, which need not be the renamed one any
                // more.
                if (renamed == getShape()) showCaption(renamed);
                invalidate();
            }
            return 0;
        }
        break;
    case kMsg_SetColourSlot:
        // The slot number comes from outside, so it is checked against the shape's colours before
        // use. The message then goes on to the base class too, unlike a finished rename.
        if ((s = getShape()) != nullptr && argument >= 0 && argument < std::min(s->getNumColours(), AM_Shape::kMaxColours))
        {
            s->setColour(argument, static_cast<AM_Colour*>(data));
            tellChanged(*s);
        }
        break;
    default: break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// --- drawing -------------------------------------------------------------------------------

std::vector<std::string> AM_View_ShapeView::benchmarkLines(const Benchmark& b)
{
    return {fmt::format("Rendered micros: {}", b.micros), fmt::format("Points: {}", b.points),
            fmt::format("Optimized: {}", b.optimized), fmt::format("Tolerance [px]: {:.4f}", b.tolerance),
            fmt::format("Cover: ca. {} on {} px (percent {})", b.pixelsWritten, b.coveredPixels, b.percent)};
}

// Paints the shape at morph position 0 in the small preview, at 1 in the side preview and at the
// listener's position in the large one. While a colour is hovered the shape's own slots are
// changed for the time of the painting, so no return may be added between the swap and the
// restoring loop at the end.
void AM_View_ShapeView::drawPreviews(AM_Context& target, AM_Shape& s)
{
    AM_Graphic* square = getBackgroundSquare();
    const std::int32_t colourCount = std::min(s.getNumColours(), AM_Shape::kMaxColours);

    // While a colour cell is hovered only that slot shows; an empty one as a white tint.
    std::vector<AM_Colour*> saved;
    if (hoveredColour >= 0 && viewMan)
    {
        AM_Colour* invisible = viewMan->findColour("invisible");
        AM_Colour* transWhite = viewMan->findColour("trans white");
        for (std::int32_t i = 0; i < colourCount; ++i)
        {
            saved.push_back(s.getColour(i));
            if (i != hoveredColour)
                s.setColour(i, invisible);
            else if (!s.getColour(i) && !s.isColourChanged(i))
                s.setColour(i, transWhite);
        }
        // Tells of the change only after all slots are swapped, so a receiver does not see a
        // half-changed set of colours.
        for (std::int32_t i = 0; i < colourCount; ++i)
            if (s.getColour(i) != saved[static_cast<std::size_t>(i)]) tellChanged(s);
    }

    target.setFontSize(8.0f);
    target.setColourRGBA32(kDimWhite);
    target.strokeRect(grown(smallPreviewRect, 0.7f), 1.0f);
    if (square) square->paintDefault(target, smallPreviewRect, 0.0f);
    s.paintDefault(target, smallPreviewRect, 0.0f);

    target.setColourRGBA32(kDimWhite);
    target.strokeRect(sidePreviewRect, 1.0f);
    if (square) square->paintDefault(target, sidePreviewRect, 1.0f);
    s.paintDefault(target, sidePreviewRect, 1.0f);

    const AM_Rect large = scaledLargePreview();
    std::uint32_t pointsBefore = 0, droppedBefore = 0;
    std::chrono::steady_clock::time_point start{};
    if (benchmark)
    {
        // The point counters run on from the paintings before, so their values are noted here and
        // subtracted later; the pixel counter is reset instead.
        pointsBefore = target.getPointsDrawn();
        droppedBefore = target.getPointsDropped();
        target.resetPixelsWritten();
        start = std::chrono::steady_clock::now();
    }
    s.paintDefault(target, large, morphPosition);
    if (benchmark)
    {
        Benchmark b;
        // Read directly after the painting, so that counting pixels and drawing the text do not
        // add to the time.
        b.micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                       .count();
        b.points = target.getPointsDrawn() - pointsBefore;
        b.optimized = target.getPointsDropped() - droppedBefore;
        b.tolerance = target.getTolerance();
        b.pixelsWritten = target.getPixelsWritten();
        AM_BitmapAccess access;
        target.bitmapAccess(access, 0, "benchmark");
        // The bitmap may be unavailable; the timing and point figures are still shown then, with a
        // cover of 0.
        if (access.pixels && access.width > 0 && access.height > 0 && access.width <= access.stride)
        {
            // The rectangle is in the view's coordinates, the bitmap counts from its own corner.
            // The origin draw has set links them: with the view at x 100 and the preview at 150,
            // the column is 150 - 100 = 50. The clipping below keeps the loops inside the bitmap.
            const vec2 origin = target.getOrigin();
            const std::int32_t x0 = std::max(0, static_cast<std::int32_t>(large.x + origin.x));
            const std::int32_t y0 = std::max(0, static_cast<std::int32_t>(large.y + origin.y));
            const std::int32_t x1 = std::min(access.width, static_cast<std::int32_t>(large.x + origin.x + large.width));
            const std::int32_t y1 =
                std::min(access.height, static_cast<std::int32_t>(large.y + origin.y + large.height));
            for (std::int32_t py = y0; py < y1; ++py)
                for (std::int32_t px = x0; px < x1; ++px)
                    if ((access.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(access.stride) +
                                       static_cast<std::size_t>(px)] >>
                         24) != 0)
                        ++b.coveredPixels;
        }
        // Pixels written against pixels covered: 30000 on 20000 gives 150, so on average each was
        // written one and a half times. The product is formed in 64 bits, as 30 million times 100
        // no longer fits in 32, and a cover of 0 gives 0 instead of a division by zero.
        b.percent = b.coveredPixels > 0
                        ? static_cast<std::int32_t>(static_cast<std::int64_t>(b.pixelsWritten) * 100 / b.coveredPixels)
                        : 0;
        lastBenchmark = b;
        target.setFontSize(16.0f);
        target.setColourRGBA32(kDimWhite);
        AM_Rect line{largePreviewRect.x, largePreviewRect.y, largePreviewRect.width, 50.0f};
        for (const std::string& text : benchmarkLines(b))
        {
            target.drawText(text.c_str(), line, 0, 1);
            line.y += 20.0f;
        }
    }
    target.setColourRGBA32(kDimWhite);
    target.strokeRect(large, 1.0f);
    if (square) square->paintDefault(target, large, morphPosition);

    // The list is filled only while a colour is hovered, so an empty one means there is nothing to
    // put back.
    if (!saved.empty())
    {
        for (std::int32_t i = 0; i < colourCount; ++i)
        {
            // Compared before the slot is restored; afterwards the two would be equal and the
            // change would go untold.
            const bool changed = s.getColour(i) != saved[static_cast<std::size_t>(i)];
            s.setColour(i, saved[static_cast<std::size_t>(i)]);
            if (changed) tellChanged(s);
        }
    }
}

void AM_View_ShapeView::drawBars(AM_Context& context, AM_Shape& s)
{
    context.setFontSize(8.0f);
    context.setColourRGBA32(kDimWhite);
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    // The count is kept within the array even if the shape reports more records than it can hold.
    const std::int32_t described = std::clamp(s.describeProperties(records), 0, iView_PropertyInterface::kMaxProperties);
    if (parameterCount > 0)
    {
        // The same equal division as in cellAt, so the cell drawn is the cell hit. A change to one
        // needs the other.
        const float cellWidth = parameterBarRect.width / static_cast<float>(parameterCount);
        for (std::int32_t i = 0; i < parameterCount; ++i)
        {
            const AM_Rect cell{parameterBarRect.x + cellWidth * static_cast<float>(i), parameterBarRect.y, cellWidth,
                               parameterBarRect.height};
            context.setColourRGBA32(kDimWhite);
            context.strokeRect(cell, 1.0f);
            context.setColourRGBA32(kTextWhite);
            context.drawText(s.getParameterName(i), AM_Rect{cell.x, cell.y, cell.width, cell.height * 0.5f}, 1, 1);
            // Record i is taken as the value of parameter i. A parameter without a record shows
            // its name alone.
            if (i < described)
            {
                char text[32] = {};
                formatPropertyValue(records[i], text, sizeof text);
                context.drawText(text, cell, 1, 1);
            }
        }
    }
    const std::int32_t colourCount = std::min(s.getNumColours(), AM_Shape::kMaxColours);
    if (colourCount > 0)
    {
        const float cellWidth = colourBarRect.width / static_cast<float>(colourCount);
        for (std::int32_t i = 0; i < colourCount; ++i)
        {
            const AM_Rect cell{colourBarRect.x + cellWidth * static_cast<float>(i), colourBarRect.y, cellWidth,
                               colourBarRect.height};
            // An empty slot gets no fill, just its frame and name.
            if (AM_Colour* c = s.getColour(i))
            {
                context.setColour(c);
                context.fillRect(grown(cell, -2.0f));
            }
            context.setColourRGBA32(kDimWhite);
            context.strokeRect(cell, 1.0f);
            context.setColourRGBA32(kTextWhite);
            char name[32] = {};
            s.getColourName(i, name, sizeof name);
            context.drawText(name, cell, 1, 1);
        }
    }
}

void AM_View_ShapeView::draw(AM_Context& context)
{
    // Native drawing sends the previews straight to the caller's context; otherwise they are
    // collected offscreen and copied over at the end.
    AM_Context* target = preferNativeDrawing ? &context : offscreen.get();
    if (!target)
    {
        AM_STD::logPrintf("Woops, inContext == NULL");
        return;
    }
    if (!preferNativeDrawing)
    {
        // Moves the view's corner to the bitmap's corner, so the same rectangles serve both
        // contexts.
        target->setOrigin(-bounds.x, -bounds.y);
        // The context is kept between draws and would still hold the previous picture.
        target->clear();
        // The chosen tolerance is set on the offscreen context alone; in native mode the caller's
        // context keeps its own.
        target->setTolerance(kTolerances[std::clamp(toleranceChoice, 0, kToleranceChoices - 1)]);
    }
    // The background goes directly to the caller's context before the offscreen picture is laid
    // over it, so it lies beneath the previews in both modes.
    if (AM_Graphic* background = getGraphic(0)) background->paintDefault(context, bounds, 1.0f);
    if (AM_Colour* c = getColour(0))
    {
        context.setColour(c);
        context.fillRect(grown(bounds, -1.0f));
    }
    AM_Shape* s = getShape();
    if (!s)
    {
        target->setFontSize(24.0f);
        target->setColourRGBA32(kDimWhite);
        target->drawText("no shape selected", bounds, 1, 1);
    }
    else
        drawPreviews(*target, *s);
    // Has to follow the previews, which are in the offscreen context until now. The bars come
    // after it and go directly to the caller's context, so the copy cannot cover them.
    if (target == offscreen.get()) offscreen->drawOffscreen(context, bounds, 0);
    if (s) drawBars(context, *s);
}
