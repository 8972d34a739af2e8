/*
 * Two cooperating panels edit the view manager's cursor records: a scrolling list of cursor names
 * and a detail view with a preview and a draggable hotspot. Pressing a row calls showCursor, which
 * copies the record's hotspot and size into the detail view's working values. Edits do not alter a
 * record in place: setHotspot, setSize and setGraphic go through replaceRecord, which gives the
 * view manager a new one under the same name. The number fields are bound to the working values by
 * pointer, and a state-changed message makes the detail view compare them with its last snapshot.
 * Each panel finds the other by name in the layout and drops that pointer when the control is
 * deleted.
 */
#include "AM_View/Controls/skin/AM_Edit_Cursors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_CursorProtocol.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/graphics/AM_GraphicCursor.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "AM_View/editor/AM_View_EditMenus.h"
#include "ObjectLibrary/AM_Name32.h"
#include "platform/AM_Cursor.h"

namespace AM_Edit_Cursors
{
namespace
{
// The position in this table is the colour index, and the constructor passes the entry count as a
// literal 7, so adding or removing a name means changing that number too.
const AM_Name32 kDetailColours[] = {AM_Name32("Background"),
                                    AM_Name32("Border"),
                                    AM_Name32("Text"),
                                    AM_Name32("Unset"),
                                    AM_Name32("Graphics Background"),
                                    AM_Name32("Hotspot Inner"),
                                    AM_Name32("Hotspot Outer")};
// ListView::draw addresses these by literal index, so the order is fixed. The first ten form
// pairs, even for normal and odd for selected: text is 4 or 5, the cell behind a graphic 8 or 9.
// The scrollbar takes 10 and 11.
const AM_Name32 kListColours[] = {
    AM_Name32("Background normal"), AM_Name32("Background selected"),  AM_Name32("Border normal"),
    AM_Name32("Border selected"),   AM_Name32("Text normal"),          AM_Name32("Text selected"),
    AM_Name32("Unset normal"),      AM_Name32("Unset selected"),       AM_Name32("Gfx Bkg normal"),
    AM_Name32("Gfx Bkg selected"),  AM_Name32("Scrollbar Background"), AM_Name32("Scrollbar Knob")};
// The order must match the values and maxima arrays in refreshFields, where the first two entries
// are treated as hotspot fields and the last two as size fields.
const char* const kFieldNames[] = {"editCursorHotspotX", "editCursorHotspotY", "editCursorCustomWidth",
                                   "editCursorCustomHeight"};

// Yields null when the name is not found or the object is not a view control, so callers have to
// test the result.
AM_ViewControl* findInLayout(AM_ViewControl* from, const char* name)
{
    // The search starts at the parent because the wanted controls are siblings of the caller; a
    // control without a parent searches from itself.
    AM_ViewControl* start = from->parentControl() ? from->parentControl() : from;
    return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(start, name));
}

// The right and bottom edges are excluded, so a point on the border between two adjoining
// rectangles belongs to just one of them.
bool inside(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The graphic a cursor record was drawn from: the view manager owns it, the record only
// reads it.
AM_Graphic* graphicOf(const AM_Cursor* record)
{
    // Null comes back both for a missing record and for one whose graphic is not an
    // AM_GraphicCursorSource, such as a record holding only a system handle.
    const auto* source = record ? dynamic_cast<const AM_GraphicCursorSource*>(record->graphic()) : nullptr;
    return source ? const_cast<AM_Graphic*>(&source->getGraphic()) : nullptr;
}

// A graphic of size w x h fitted into a square cell, centred across.
AM_Rect fitInto(const AM_Rect& cell, float w, float h)
{
    // A square graphic fills the cell, and an empty size does too, which also keeps the divisions
    // below away from zero.
    if (w <= 0.0f || h <= 0.0f || w == h) return cell;
    const float side = cell.width;
    if (h > w)
    {
        const float width = std::floor(w * side / h);
        return {cell.x + std::floor((side - width) / 2), cell.y, width, side};
    }
    // The longer side takes the whole cell, so small graphics are enlarged. A 32 x 16 graphic in a
    // 64 cell gets height 16 * 64 / 32 = 32 and starts (64 - 32) / 2 = 16 below the cell's top.
    const float height = std::floor(h * side / w);
    return {cell.x, cell.y + std::floor((side - height) / 2), side, height};
}

void fillWith(AM_Context& context, AM_Colour* colour, const AM_Rect& r)
{
    // A colour that is not set means the shape is left out, not drawn in whatever colour the
    // context last had.
    if (!colour) return;
    context.setColour(colour);
    context.fillRect(r);
}

void outlineWith(AM_Context& context, AM_Colour* colour, const AM_Rect& r)
{
    if (!colour) return;
    context.setColour(colour);
    context.strokeRect(r, 1.0f);
}

std::uint32_t checkMark(bool on)
{
    return on ? (AM_Menu::Action::kCheckable | AM_Menu::Action::kChecked) : AM_Menu::Action::kCheckable;
}
} // namespace

// --- the detail view ---------------------------------------------------------------------------

DetailView::DetailView(AM_ViewMan* vm, const AM_Rect& b) : AM_ControlClass(vm, b)
{
    declareResources(0, 0, nullptr, 0, nullptr, 7, kDetailColours, 0, nullptr, false);
    setDefaultName(getObjectId());
}

// The record is looked up by name on each call instead of being cached, because every edit
// replaces it. Null means that no name is chosen or that the name has no record yet.
AM_Cursor* DetailView::cursor() const
{
    if (!viewMan || cursorName.empty()) return nullptr;
    const auto& all = viewMan->getCursors();
    const auto found = all.find(cursorName);
    return found != all.end() ? found->second : nullptr;
}

AM_Graphic* DetailView::cursorGraphic() const
{
    return graphicOf(cursor());
}

// A custom size stored in the record wins over the graphic's own size; without either the result
// is 0 x 0, which callers must expect before dividing.
vec2 DetailView::graphicSize() const
{
    const AM_Cursor* record = cursor();
    if (record && record->size().isSet) return {record->size().width, record->size().height};
    if (AM_Graphic* g = cursorGraphic()) return {g->getWidth(), g->getHeight()};
    return {0.0f, 0.0f};
}

AM_Rect DetailView::previewBox() const
{
    const AM_Rect cell{bounds.x + margin, bounds.y + margin, cellSize, cellSize};
    if (!cursorGraphic()) return cell;
    const vec2 size = graphicSize();
    return fitInto(cell, size.x, size.y);
}

// Can run more than once: each skin set-up message repeats the lookups and overwrites the
// pointers. The flag only tells showCursor that a first binding has taken place.
void DetailView::bindLayout()
{
    layoutBound = true;
    listView = dynamic_cast<ListView*>(findInLayout(this, "editCursorListView"));
    nameLabel = findInLayout(this, "editCursorNameContent");
    graphicLabel = findInLayout(this, "editCursorGfxContent");
    for (std::int32_t i = 0; i < 4; ++i)
        fields[i] = findInLayout(this, kFieldNames[i]);
    refreshFields();
}

void DetailView::refreshFields()
{
    AM_Graphic* g = cursorGraphic();
    const auto w = g ? static_cast<std::int32_t>(g->getWidth()) : 0;
    const auto h = g ? static_cast<std::int32_t>(g->getHeight()) : 0;
    // The rows receive the addresses of these members, so an edit lands directly in hotspotInt or
    // customSize and is picked up later in receiveMessage.
    std::int32_t* values[] = {&hotspotInt[0], &hotspotInt[1], &customSize[0], &customSize[1]};
    const std::int32_t maxima[] = {w, h, 999, 999};
    for (std::int32_t i = 0; i < 4; ++i)
        if (auto* row = dynamic_cast<AM_View_EditMenus*>(fields[i]))
            row->editInteger(this, nullptr, values[i], {}, i < 2 ? 0 : 1, maxima[i]);
    // These snapshots are what receiveMessage compares against. They have to be taken whenever the
    // fields are refreshed, or values loaded by the code itself would look like user edits.
    lastHotspotInt[0] = hotspotInt[0];
    lastHotspotInt[1] = hotspotInt[1];
    previousSize[0] = customSize[0];
    previousSize[1] = customSize[1];
}

void DetailView::refreshLabels()
{
    if (nameLabel) AM_ViewControl::setLabelText(nameLabel, cursorName.c_str());
    if (graphicLabel)
    {
        AM_Graphic* g = cursorGraphic();
        char text[128] = {};
        // Without a graphic the text stays empty, which clears the label. Longer names are cut to
        // fit the buffer by snprintf.
        if (g)
            std::snprintf(text, sizeof text, "%s (%d,%d)", g->getName(), static_cast<int>(g->getWidth()),
                          static_cast<int>(g->getHeight()));
        AM_ViewControl::setLabelText(graphicLabel, text);
    }
}

void DetailView::redrawBoth()
{
    invalidate();
    if (listView) listView->invalidate();
}

void DetailView::showCursor(const std::string& name)
{
    // A layout read without the message that binds it is bound at its first use.
    if (!layoutBound) bindLayout();
    // The name has to be set before anything else here, since cursor() and graphicSize() both look
    // the record up through it.
    cursorName = name;
    const AM_Cursor* record = cursor();
    // A name without a record starts at hotspot (0, 0); setGraphic uses that value when it creates
    // the first record for the name.
    hotspot = record ? vec2{record->hotSpotX(), record->hotSpotY()} : vec2{0.0f, 0.0f};
    hotspotInt[0] = static_cast<std::int32_t>(hotspot.x);
    hotspotInt[1] = static_cast<std::int32_t>(hotspot.y);
    const vec2 size = graphicSize();
    customSize[0] = static_cast<std::int32_t>(size.x);
    customSize[1] = static_cast<std::int32_t>(size.y);
    // The hotspot is also kept as a share of the size so that setSize can place it again after
    // scaling: 8 on a width of 32 gives 0.25. A zero size gives 0 instead of a division by zero.
    hotspotFraction = {size.x > 0 ? hotspot.x / size.x : 0.0f, size.y > 0 ? hotspot.y / size.y : 0.0f};
    refreshLabels();
    // Comes after all the working values are loaded, because it snapshots them as the unedited
    // state.
    refreshFields();
    invalidate();
}

void DetailView::replaceRecord(AM_Graphic* graphic, float hotX, float hotY, bool customSizeSet, float width,
                               float height)
{
    if (!viewMan) return;
    const AM_CursorGraphic* source = graphic ? viewMan->getRuntime().keepCursorSource(*graphic) : nullptr;
    // The new record is handed to the view manager and not kept here. The working values are left
    // alone, so the calling setter updates them, and a record pointer fetched before this call
    // should not be used after it.
    viewMan->replaceCursor(new AM_Cursor(cursorName, source, hotX, hotY, {width, height, customSizeSet}));
}

void DetailView::setHotspot(float x, float y)
{
    const AM_Cursor* record = cursor();
    // A record with a handle but no graphic is a system cursor, whose hotspot is not editable
    // here.
    if (!record || (!record->graphic() && record->handle())) return;
    AM_Graphic* g = cursorGraphic();
    if (!g && !record->size().isSet) return;
    if (!g) return;
    const vec2 size = graphicSize();
    if (size.x == 0.0f) return;
    // Positions run from 1 to the graphic's width or height: on a width of 32, -5 becomes 1 and 40
    // becomes 32. The inner max keeps the upper limit from falling below 1, which std::clamp
    // requires.
    const float nx = std::clamp(x, 1.0f, std::max(1.0f, g->getWidth()));
    const float ny = std::clamp(y, 1.0f, std::max(1.0f, g->getHeight()));
    // Drags call this for every pointer move, so an unchanged position returns before a new record
    // is built.
    if (nx == record->hotSpotX() && ny == record->hotSpotY()) return;
    hotspot = {nx, ny};
    // The snapshot moves along with the value, so the next state-changed message does not take a
    // dragged hotspot for a typed one.
    hotspotInt[0] = lastHotspotInt[0] = static_cast<std::int32_t>(nx);
    hotspotInt[1] = lastHotspotInt[1] = static_cast<std::int32_t>(ny);
    // The size is copied out first, so it can be carried over into the record that replaces this
    // one.
    const AM_CursorSize kept = record->size();
    replaceRecord(g, nx, ny, kept.isSet, kept.width, kept.height);
    redrawBoth();
    hotspotFraction = {nx / size.x, size.y > 0 ? ny / size.y : 0.0f};
}

void DetailView::setSize(std::int32_t width, std::int32_t height)
{
    AM_Graphic* g = cursorGraphic();
    const AM_Cursor* record = cursor();
    if (!g || !record) return;
    const vec2 current = graphicSize();
    if (static_cast<float>(width) == current.x && static_cast<float>(height) == current.y) return;
    const float ownW = g->getWidth();
    const float ownH = g->getHeight();
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    if (scaleProportional && ownW > 0.0f && ownH > 0.0f)
    {
        // The side that differs from the current size leads, and width wins if both do. For a 32 x
        // 16 graphic, width 64 gives height 16 * 64 / 32 = 32; with the width unchanged, height 8
        // gives width 32 * 8 / 16 = 16.
        if (w != current.x)
            h = std::round(ownH * w / ownW);
        else
            w = std::round(ownW * h / ownH);
    }
    const bool own = w == ownW && h == ownH;
    // True exactly when the new size differs from the graphic's own. Going back to the own size
    // therefore stores an unset size of 0 x 0, and graphicSize falls back to the graphic.
    const bool custom = !(record->size().isSet && own) && !own;
    // setHotspot below recomputes hotspotFraction from a rounded and clamped position. Keeping the
    // old share and restoring it afterwards stops repeated resizing from making the hotspot drift.
    const vec2 fraction = hotspotFraction;
    replaceRecord(g, record->hotSpotX(), record->hotSpotY(), custom, custom ? w : 0.0f, custom ? h : 0.0f);
    customSize[0] = previousSize[0] = static_cast<std::int32_t>(w);
    customSize[1] = previousSize[1] = static_cast<std::int32_t>(h);
    setHotspot(std::round(fraction.x * w), std::round(fraction.y * h));
    hotspotFraction = fraction;
    refreshFields();
    redrawBoth();
}

void DetailView::setGraphic(AM_Graphic* graphic)
{
    // The name is the key of the new record, so nothing can be assigned until a cursor has been
    // chosen.
    if (!viewMan || cursorName.empty()) return;
    const AM_Cursor* record = cursor();
    if (record && !record->graphic() && record->handle()) return; // a system cursor
    // An existing record keeps its hotspot and size setting. A name without one gets its first
    // record here, with the working hotspot and no custom size.
    if (record)
        replaceRecord(graphic, record->hotSpotX(), record->hotSpotY(), record->size().isSet,
                      record->size().width, record->size().height);
    else
        replaceRecord(graphic, hotspot.x, hotspot.y, false, 0.0f, 0.0f);
    customSize[0] = graphic ? static_cast<std::int32_t>(graphic->getWidth()) : 0;
    customSize[1] = graphic ? static_cast<std::int32_t>(graphic->getHeight()) : 0;
    refreshLabels();
    refreshFields();
    if (const AM_Cursor* now = cursor())
    {
        const vec2 kept{now->hotSpotX(), now->hotSpotY()};
        // Runs the old hotspot through the limits of the new graphic: a hotspot at 30 moves to 16
        // when the new graphic is 16 wide, and one at 0 moves to 1.
        setHotspot(kept.x, kept.y);
    }
    redrawBoth();
}

AM_Menu::Menu DetailView::buildContextMenu()
{
    AM_Menu::Menu menu(viewMan);
    AM_Menu::Action* show = menu.addAction("Show Hotspot",
                                           [this]
                                           {
                                               showHotspot = !showHotspot;
                                               invalidate();
                                           });
    // The check marks show the state at the time of building, which works because mouseDown builds
    // a new menu for each right click.
    show->setFlags(checkMark(showHotspot));
    AM_Menu::Action* proportional =
        menu.addAction("Scale Proportional", [this] { scaleProportional = !scaleProportional; });
    proportional->setFlags(checkMark(scaleProportional));
    AM_Menu::Action* reset = menu.addAction("Reset Size",
                                            [this]
                                            {
                                                // The graphic is fetched when the action runs, not
                                                // when the menu is built. Asking for its own size
                                                // makes setSize drop the custom size.
                                                if (AM_Graphic* g = cursorGraphic())
                                                    setSize(static_cast<std::int32_t>(g->getWidth()),
                                                            static_cast<std::int32_t>(g->getHeight()));
                                            });
    reset->setEnabled(cursorGraphic() != nullptr);
    menu.addSeparator();
    if (!cursorName.empty())
        AM_ViewControl::addItemListMenu(
            this, menu, [this](AM_Graphic* g) { setGraphic(g); }, cursorGraphic(), true);
    return menu;
}

// Converts a pointer position to graphic pixels: with a box 64 wide at x 10 and a graphic 32 wide,
// x 26 gives (26 - 10) * 32 / 64 = 8. Points outside the box give values out of range, which
// setHotspot clamps to the edge.
void DetailView::applyPoint(const vec2& point)
{
    AM_Graphic* g = cursorGraphic();
    const AM_Rect box = previewBox();
    if (!g || box.width <= 0.0f || box.height <= 0.0f) return;
    setHotspot((point.x - box.x) * g->getWidth() / box.width,
               (point.y - box.y) * g->getHeight() / box.height);
}

bool DetailView::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (modifiers & kRightButton)
    {
        AM_Menu::Menu menu = buildContextMenu();
        if (viewMan) viewMan->showMenuAt(point, 0, menu);
        return true;
    }
    // The whole square cell accepts the press, including the bands beside a graphic that is not
    // square; a press there puts the hotspot on the nearest edge.
    if (!inside({bounds.x + margin, bounds.y + margin, cellSize, cellSize}, point)) return false;
    draggingHotspot = 1;
    applyPoint(point);
    return true;
}

AM_DragResult DetailView::mouseDrag(const vec2& point)
{
    if (draggingHotspot) applyPoint(point);
    return AM_DragResult::KeepPointer; // the pointer stays shown over the picture
}

void DetailView::mouseUp(const vec2& point)
{
    // The release point is applied before the flag is cleared, so the hotspot ends where the
    // button was let go.
    if (draggingHotspot) applyPoint(point);
    draggingHotspot = 0;
}

std::int32_t DetailView::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                        void* data)
{
    // The cached pointers belong to other controls in the layout, so each must be cleared when its
    // control goes; later code tests them for null.
    if (message == kMsg_ControlDeleted && sender)
    {
        if (sender == listView) listView = nullptr;
        if (sender == nameLabel) nameLabel = nullptr;
        if (sender == graphicLabel) graphicLabel = nullptr;
        for (AM_ViewControl*& field : fields)
            if (sender == field) field = nullptr;
    }
    if (message == kMsg_SkinSetUp) bindLayout();
    if (message == kMsg_ViewStateChanged)
    {
        // Compares the bound values with the last snapshot to find out which field was edited. A
        // changed hotspot is handled first, and a size change is only looked at when the hotspot
        // is unchanged.
        if (hotspotInt[0] != lastHotspotInt[0] || hotspotInt[1] != lastHotspotInt[1])
            setHotspot(static_cast<float>(hotspotInt[0]), static_cast<float>(hotspotInt[1]));
        else if (customSize[0] != previousSize[0] || customSize[1] != previousSize[1])
            setSize(customSize[0], customSize[1]);
    }
    // The base class receives every message, including those handled above.
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void DetailView::draw(AM_Context& context)
{
    fillWith(context, getColour(kBackground), bounds);
    outlineWith(context, getColour(kBorder), bounds);
    const AM_Rect cell{bounds.x + margin, bounds.y + margin, cellSize, cellSize};
    const AM_Rect box = previewBox();
    fillWith(context, getColour(kGraphicsBackground), box);
    outlineWith(context, getColour(kBorder), cell);
    AM_Graphic* g = cursorGraphic();
    if (g)
        g->paint(context, box, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    else if (AM_Colour* unset = getColour(kUnset))
    {
        context.setColour(unset);
        context.strokeRect(cell, 1.0f);
        context.drawLine({cell.x, cell.y}, {cell.x + cell.width, cell.y + cell.height}, 1.0f);
        context.drawLine({cell.x + cell.width, cell.y}, {cell.x, cell.y + cell.height}, 1.0f);
    }
    const AM_Cursor* record = cursor();
    if (showHotspot && record && g && g->getWidth() > 0.0f && g->getHeight() > 0.0f)
    {
        // The reverse of applyPoint: graphic pixels are scaled into the preview box, so the mark
        // appears where the user pressed.
        const vec2 p{box.x + box.width * record->hotSpotX() / g->getWidth(),
                     box.y + box.height * record->hotSpotY() / g->getHeight()};
        // The larger disc has to be drawn first; the smaller one then covers its middle and leaves
        // a ring.
        if (AM_Colour* outer = getColour(kHotspotOuter))
        {
            context.setColour(outer);
            context.fillCircle(p, 5.0f);
        }
        if (AM_Colour* inner = getColour(kHotspotInner))
        {
            context.setColour(inner);
            context.fillCircle(p, 2.0f);
        }
    }
}

// --- the list ----------------------------------------------------------------------------------

ListView::ListView(AM_ViewMan* vm, const AM_Rect& b) : AM_ControlClass(vm, b)
{
    declareResources(0, 0, nullptr, 0, nullptr, 12, kListColours, 0, nullptr, false);
    setDefaultName(getObjectId());
}

// The pointer is looked up at first use and again after the detail view was deleted. It can still
// be null when the layout has no such control.
DetailView* ListView::getDetailView()
{
    if (!detailView) detailView = dynamic_cast<DetailView*>(findInLayout(this, "editCursorDetailView"));
    return detailView;
}

void ListView::setNames(std::vector<std::string> list)
{
    names = std::move(list);
    // A selection whose name is no longer listed is dropped. The offset is then clamped again,
    // since a shorter list may end above the old position.
    if (std::find(names.begin(), names.end(), selectedName) == names.end()) selectedName.clear();
    setScrollOffset(scrollOffset);
    invalidate();
}

// Mode 0 lists the cursor names collected from the control tree, whether or not they have a
// record; the other mode lists the records the view manager holds.
void ListView::rebuild()
{
    std::vector<std::string> list;
    if (viewMan && listMode == 0)
    {
        for (const std::string& n : collectCursorNames(viewMan->getRootControl()))
            list.push_back(n);
    }
    else if (viewMan)
        for (const auto& [name, record] : viewMan->getCursors())
            list.push_back(name);
    setNames(std::move(list));
}

std::int32_t ListView::largestOffset() const
{
    // The product is formed in 64 bits so that a long list cannot overflow it. Twenty rows of 16
    // in a height of 100 give 320 - 100 = 220; a list that fits gives 0, which keeps the clamp in
    // setScrollOffset valid.
    const auto content = static_cast<std::int64_t>(rowHeight) * static_cast<std::int64_t>(names.size());
    return static_cast<std::int32_t>(
        std::max<std::int64_t>(0, content - static_cast<std::int64_t>(bounds.height)));
}

float ListView::rowShift() const
{
    // A partly scrolled first row moves the rows up by what is left of it.
    const std::int32_t part = rowHeight > 0 ? scrollOffset % rowHeight : 0;
    return part ? static_cast<float>(rowHeight - part) : 0.0f;
}

void ListView::setScrollOffset(std::int32_t offset)
{
    scrollOffset = std::clamp(offset, 0, largestOffset());
}

std::int32_t ListView::rowAt(const vec2& point) const
{
    if (rowHeight <= 0 || point.y < bounds.y || point.x >= bounds.x + bounds.width - scrollbarWidth)
        return -1;
    // With rows of 16 and an offset of 32, a point 20 below the top gives 32 / 16 + floor(20 / 16)
    // = 3. Positions past the last name give -1.
    const std::int32_t row =
        scrollOffset / rowHeight + static_cast<std::int32_t>(std::floor((point.y - bounds.y + rowShift()) /
                                                                        static_cast<float>(rowHeight)));
    return row >= 0 && row < static_cast<std::int32_t>(names.size()) ? row : -1;
}

AM_Menu::Menu ListView::buildContextMenu(bool rowHit)
{
    AM_Menu::Menu menu(viewMan);
    AM_Menu::Action* large = menu.addAction("Large Icons",
                                            [this]
                                            {
                                                largeIcons = !largeIcons;
                                                rowHeight = largeIcons ? 32 : 16;
                                                // The row height changes the content height, so the
                                                // offset has to be clamped again.
                                                setScrollOffset(scrollOffset);
                                                invalidate();
                                            });
    large->setFlags(checkMark(largeIcons));
    AM_Menu::Action* defined = menu.addAction("Show Defined",
                                              [this]
                                              {
                                                  listMode = listMode == 1 ? 0 : 1;
                                                  rebuild();
                                                  invalidate();
                                              });
    defined->setFlags(checkMark(listMode == 1));
    menu.addSeparator();
    if (DetailView* detail = getDetailView(); detail && rowHit)
        AM_ViewControl::addItemListMenu(
            this, menu,
            [this](AM_Graphic* g)
            {
                // The detail view is fetched again when an entry is picked, because a pointer
                // captured while building the menu would dangle if the control were deleted in
                // between.
                if (DetailView* d = getDetailView()) d->setGraphic(g);
            },
            detail->cursorGraphic(), true);
    return menu;
}

bool ListView::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (point.x >= bounds.x + bounds.width - scrollbarWidth)
    {
        // knobRect is set by draw, so the press is tested against the knob as last painted. The
        // rest of the scrollbar does not take the press.
        if (!inside(knobRect, point)) return false;
        draggingKnob = 1;
        knobPress = point;
        dragStartOffset = scrollOffset;
        return true;
    }
    const std::int32_t row = rowAt(point);
    if (row >= 0)
    {
        // Selection happens before the right-button test, so a graphic picked from the context
        // menu goes to the row under the pointer and not to the one selected earlier.
        selectedName = names[static_cast<std::size_t>(row)];
        if (DetailView* detail = getDetailView())
        {
            detail->showCursor(selectedName);
            detail->invalidate();
        }
        invalidate();
    }
    if (modifiers & kRightButton)
    {
        AM_Menu::Menu menu = buildContextMenu(row >= 0);
        if (viewMan) viewMan->showMenuAt(point, 0, menu);
    }
    return true;
}

AM_DragResult ListView::mouseDrag(const vec2& point)
{
    if (!draggingKnob) return AM_DragResult::KeepPointer;
    const float track = bounds.height - 2 * knobInset;
    const float content = static_cast<float>(rowHeight) * static_cast<float>(names.size());
    // The offset is computed from the start of the drag, so rounding does not add up over many
    // moves. With a track of 100 and content of 400, moving 10 down scrolls by 40.
    if (track > 0.0f)
        setScrollOffset(dragStartOffset +
                        static_cast<std::int32_t>((point.y - knobPress.y) * content / track));
    invalidate();
    return AM_DragResult::KeepPointer;
}

void ListView::mouseUp(const vec2& point)
{
    // mouseDrag does nothing once the flag is cleared, so the final position has to be applied
    // first.
    if (draggingKnob) mouseDrag(point);
    draggingKnob = 0;
}

void ListView::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    // A positive dy scrolls towards the top of the list; the setter stops it at both ends.
    setScrollOffset(scrollOffset - dy);
    invalidate();
}

void ListView::visibilitySet(bool shown)
{
    if (shown) rebuild();
}

std::int32_t ListView::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                      void* data)
{
    // Clearing the pointer lets getDetailView search the layout again on its next call.
    if (message == kMsg_ControlDeleted && sender && sender == detailView) detailView = nullptr;
    if (message == kMsg_ControlCreated) rebuild();
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void ListView::draw(AM_Context& context)
{
    const AM_Rect bar{bounds.x + bounds.width - scrollbarWidth, bounds.y, scrollbarWidth, bounds.height};
    const AM_Rect list{bounds.x, bounds.y, bounds.width - scrollbarWidth, bounds.height};
    fillWith(context, getColour(10), bar);
    const AM_Rect track{bar.x + knobInset, bar.y + knobInset, bar.width - 2 * knobInset,
                        bar.height - 2 * knobInset};
    const auto count = static_cast<float>(names.size());
    const float content = static_cast<float>(rowHeight) * count;
    const float fitting = std::floor(bounds.height / static_cast<float>(std::max(rowHeight, 1)));
    // The knob fills the track when all rows fit. Otherwise its length is the share of whole rows
    // that fit: a track of 96 with 6 of 20 rows gives 28.8, and offset 160 of 320 puts it 48 down.
    knobRect = track;
    if (fitting < count && content > 0.0f)
        knobRect = {track.x, track.y + static_cast<float>(scrollOffset) * track.height / content, track.width,
                    track.height * fitting / count};
    fillWith(context, getColour(11), knobRect);
    fillWith(context, getColour(0), list);
    context.setFontSize(fontSize);
    context.pushClip();
    context.intersectClip(list);
    // The max guards against division by zero should the row height be 0. Drawing starts at the
    // first row in view and the loop stops below the bottom edge, so long lists cost no more than
    // the visible part.
    const std::int32_t first = scrollOffset / std::max(rowHeight, 1);
    const float shift = rowShift();
    for (std::int32_t i = first; i < static_cast<std::int32_t>(names.size()); ++i)
    {
        const float y = bounds.y + static_cast<float>((i - first) * rowHeight) - shift;
        if (y >= bounds.y + bounds.height) break;
        const std::string& name = names[static_cast<std::size_t>(i)];
        const bool selected = name == selectedName;
        const AM_Rect row{list.x, y, list.width, static_cast<float>(rowHeight)};
        if (selected)
        {
            fillWith(context, getColour(1), row);
            outlineWith(context, getColour(3), row);
        }
        const float side = static_cast<float>(rowHeight - 4);
        const AM_Rect cell{row.x + 2, row.y + 2, side, side};
        // Stands in for the view manager's records when there is no view manager, so every name is
        // then drawn as one without a record.
        static const std::map<std::string, AM_Cursor*> none;
        const auto& all = viewMan ? viewMan->getCursors() : none;
        const auto found = all.find(name);
        const AM_Cursor* record = found != all.end() ? found->second : nullptr;
        // A graphic implies a record, since graphicOf gives null for a null record; that is why
        // record is used without a test inside this branch.
        if (AM_Graphic* g = graphicOf(record))
        {
            fillWith(context, getColour(selected ? 9 : 8), cell);
            const float w = record->size().isSet ? record->size().width : g->getWidth();
            const float h = record->size().isSet ? record->size().height : g->getHeight();
            g->paint(context, fitInto(cell, w, h), 1.0f, 0.0f, 1.0f, nullptr, nullptr);
        }
        else
            fillWith(context, getColour(selected ? 7 : 6), cell);
        if (AM_Colour* text = getColour(selected ? 5 : 4))
        {
            context.setColour(text);
            context.drawText(name.c_str(), {cell.x + side + 4, row.y, row.width - side - 80, row.height}, 0,
                             1);
            if (record)
            {
                char spot[48];
                // Pads the hotspot to three digits without decimals, so 8 and 12 read "x:008
                // y:012" and the column stays aligned.
                std::snprintf(spot, sizeof spot, "x:%03.0f y:%03.0f", static_cast<double>(record->hotSpotX()),
                              static_cast<double>(record->hotSpotY()));
                context.drawText(spot, {row.x + row.width - 72, row.y, 70, row.height}, 0, 1);
            }
        }
    }
    // The clip is removed before the outline, so that the border is not cut off at the list's
    // edge.
    context.popClip();
    outlineWith(context, getColour(2), list);
}
} // namespace AM_Edit_Cursors
