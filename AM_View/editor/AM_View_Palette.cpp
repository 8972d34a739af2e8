/*
 * Lays out, paints and operates a grid of cells supplied by a connected client. Connecting a
 * client builds a display order of raw pointers: one header per group, owned by the palette, then
 * the client's own records. setupItems() refreshes those records and applies the overrides,
 * layout() gives them target places, and animationStep() moves them there on timer ticks while
 * draw() paints the current state. Mouse, wheel and menu input on a cell reaches the client
 * through itemChanged(). A satellite is a client that copies one group of a palette so that
 * another palette can show it.
 */
#include "AM_View/editor/AM_View_Palette.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The position in this table is the slot number passed to getColour(), so it has to run in step
// with the ColourSlot enum below: "CellBackSelect" sits at index 4 and is read as kCellBackSelect.
// The constructor passes the length 8 by hand, so a new name means changing the table, the enum
// and that count together.
const AM_Name32 kPaletteColours[] = {AM_Name32("Background"),     AM_Name32("Border"),
                                     AM_Name32("HeaderBack"),     AM_Name32("CellBack"),
                                     AM_Name32("CellBackSelect"), AM_Name32("HeaderText"),
                                     AM_Name32("CellText"),       AM_Name32("CellTextSelect")};
// draw() picks from this table by index, through kPaletteBackgroundGraphic (0) and
// kArrowDownGraphic (10). A name inserted before "ArrowDown" shifts it, and the constant and the
// count 11 in the constructor then have to follow.
const AM_Name32 kPaletteGraphics[] = {
    AM_Name32("PaletteBackground"), AM_Name32("GroupLeft"),       AM_Name32("GroupMiddle"),
    AM_Name32("GroupRight"),        AM_Name32("CellLeft"),        AM_Name32("CellMiddle"),
    AM_Name32("CellRight"),         AM_Name32("CellSelectLeft"),  AM_Name32("CellSelectMiddl"),
    AM_Name32("CellSelectRight"),   AM_Name32("ArrowDown")};
constexpr std::int32_t kPaletteBackgroundGraphic = 0;

// Where a cell's fade goes: shown and available, shown but not available, hidden.
float paletteTargetAlpha(const PaletteItem& item)
{
    if (!item.shown) return 0.0f;
    return item.enabled ? 1.0f : 0.25f;
}
constexpr std::int32_t kArrowDownGraphic = 10;
enum ColourSlot : std::int32_t
{
    kBackground,
    kBorder,
    kHeaderBack,
    kCellBack,
    kCellBackSelect,
    kHeaderText,
    kCellText,
    kCellTextSelect
};

// The record points at the flag itself instead of holding a copy, so it must not outlive the
// palette. The default is stored as 1 or 0 in the same float field the number kinds use.
AM_View_Property yesNoProperty(const char* name, bool* value, bool defaultValue)
{
    AM_View_Property r;
    r.kind = AM_View_Property::kYesNo;
    AM_NameField::copy(r.name, sizeof r.name, name);
    r.value = value;
    r.maximum = 1.0f;
    r.defaultValue = defaultValue ? 1.0f : 0.0f;
    r.step = 1.0f;
    return r;
}

// floatProperty() fills in the name, range, default and step without a value pointer; the kind and
// the pointer are set afterwards. The two belong together: the value field takes pointers of
// several types, and the kind tells a reader which one it holds.
AM_View_Property integerProperty(const char* name, std::int32_t* value, float minimum, float maximum,
                                 float defaultValue)
{
    AM_View_Property r = floatProperty(name, nullptr, minimum, maximum, defaultValue, 1.0f);
    r.kind = AM_View_Property::kInteger;
    r.value = value;
    return r;
}

// The skin's names of an override's values, by value.
constexpr const char* kSpanNames[] = {"Default", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"};
// The index is the stored labelPosition, and draw() switches on the same numbers: 1 top, 2 middle,
// 3 bottom. Index 0 means that no position was chosen.
constexpr const char* kLabelPositionNames[] = {"Default", "Top", "Middle", "Bottom"};
// The index is the stored valueAlign; paletteTextAlignment() turns 1 .. 3 into the context's 0 ..
// 2.
constexpr const char* kValueAlignNames[] = {"Default", "Left", "Center", "Right"};

// The match is exact and case sensitive: "Three" in kSpanNames gives 3, "three" gives -1. Callers
// test for a negative result before storing it.
template <std::size_t N>
std::int32_t indexOfName(const char* const (&names)[N], const char* value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (std::strcmp(names[i], value) == 0) return static_cast<std::int32_t>(i);
    return -1;
}

// The reverse of indexOfName(): 3 in kSpanNames gives "Three", and an index outside the table
// gives null, which outputProperties() takes as nothing to write.
template <std::size_t N>
const char* nameOfIndex(const char* const (&names)[N], std::int32_t i)
{
    return i >= 0 && static_cast<std::size_t>(i) < N ? names[i] : nullptr;
}

// The right and bottom edges are excluded, so a point on the line between two touching rectangles
// belongs to one of them. A rectangle at x 10 with width 20 holds 10 up to, but not including, 30.
bool contains(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// A span of 0 is a cell without a choice of its own; it and values beyond 8 take the palette's
// default. With a default of 1, spans 0 and 9 both give 1, while 3 stays 3.
std::int32_t spanOf(std::int32_t span, std::int32_t fallback)
{
    return span >= 1 && span <= 8 ? span : fallback;
}
} // namespace

PaletteItem::PaletteItem() = default;
PaletteItem::~PaletteItem() = default;
// Declaring the move operations leaves the class without an implicit copy, so the PaletteSatellite
// constructor transfers a cell field by field.
PaletteItem::PaletteItem(PaletteItem&&) noexcept = default;
PaletteItem& PaletteItem::operator=(PaletteItem&&) noexcept = default;

iPaletteClient::~iPaletteClient()
{
    // The derived client is already destroyed here, items included. The disconnecting path of
    // connectClient() must therefore not call the client's virtual methods or read its records; it
    // compares pointers and clears lists.
    if (palette) palette->connectClient(this, false);
}

// Places outside the stored grid count as free. That leaves the grid open at the bottom, so a scan
// down a column ends at the first row not stored yet; the right edge needs the separate test in
// blockFree().
bool AM_View_Palette::GroupGrid::taken(std::int32_t column, std::int32_t row) const
{
    if (row < 0 || row >= static_cast<std::int32_t>(rows.size())) return false;
    return column >= 0 && column < columns && rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

bool AM_View_Palette::GroupGrid::blockFree(std::int32_t column, std::int32_t row, std::int32_t width,
                                           std::int32_t height) const
{
    // Needed because taken() reports columns beyond the grid as free. There is no such test for
    // rows, since take() adds them on demand.
    if (column + width > columns) return false;
    for (std::int32_t r = row; r < row + height; ++r)
        for (std::int32_t c = column; c < column + width; ++c)
            if (taken(c, r)) return false;
    return true;
}

void AM_View_Palette::GroupGrid::take(std::int32_t column, std::int32_t row, std::int32_t width,
                                      std::int32_t height)
{
    // The rows are added before they are marked, because the loop below indexes them directly. New
    // rows start empty and have the grid's full column count.
    while (static_cast<std::int32_t>(rows.size()) < row + height)
        rows.emplace_back(static_cast<std::size_t>(columns), false);
    for (std::int32_t r = row; r < row + height; ++r)
        for (std::int32_t c = column; c < column + width && c < columns; ++c)
            rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = true;
}

AM_View_Palette::AM_View_Palette(AM_ViewMan* viewMan_, const AM_Rect& rect) : AM_ControlClass(viewMan_, rect)
{
    // The counts 8 and 11 are the lengths of the two name tables above and have to change with
    // them.
    declareResources(0, 0, nullptr, 0, nullptr, 8, kPaletteColours, 11, kPaletteGraphics, true);
    setDefaultName(getObjectId());
}

// Clears the back pointers so that a client destroyed later does not call connectClient() on a
// palette that is gone. The test against `this` leaves a client alone that has meanwhile gone to
// another palette.
AM_View_Palette::~AM_View_Palette()
{
    for (iPaletteClient*& client : clients)
    {
        if (client && client->palette == this) client->palette = nullptr;
        client = nullptr;
    }
}

// Takes the client out of its place first, whether it is to be connected or not, so a second
// connect does not list it twice. If the first place is empty afterwards, the display order is
// dropped and will be built again.
void AM_View_Palette::connectClient(iPaletteClient* client, bool connect)
{
    if (!client) return;
    for (iPaletteClient*& place : clients)
    {
        if (place != client) continue;
        AM_STD::logPrintf("disConnect!");
        if (client->palette == this)
        {
            AM_STD::logPrintf("Palette %s -> NULL", getName());
            client->palette = nullptr;
        }
        place = nullptr;
    }
    // The cells of a client that left must not stay in the display order.
    if (!clients[0])
    {
        // An empty order is also what makes setupItems() rebuild, so this clearing lets the next
        // client's cells in. The hover, press and handler pointers refer to records in that order
        // and have to go with it.
        order.clear();
        headers.clear();
        hoverItem = pressedItem = handlerItem = nullptr;
        dragging = false;
    }
    if (!connect) return;
    auto free = std::find(clients.begin(), clients.end(), nullptr);
    // With no free place the call ends before the client's other palette is asked to let go, so
    // the client stays connected there.
    if (free == clients.end()) return;
    // The other palette sets client->palette to null during this call, which is why the new owner
    // is written after it and not before.
    if (client->palette && client->palette != this) client->palette->connectClient(client, false);
    *free = client;
    client->palette = this;
    setupItems();
    invalidate();
}

// The order keeps raw pointers into the client's item vector, so that vector must not reallocate
// while the order is in use. Headers sit behind unique_ptr and keep their addresses while
// `headers` grows. Header g describes group g; layout() and the satellites index by that.
void AM_View_Palette::rebuildOrder(iPaletteClient& client)
{
    order.clear();
    headers.clear();
    const std::vector<std::string>& groups = client.getGroupNames();
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        auto header = std::make_unique<PaletteItem>();
        header->id = -1;
        header->group = static_cast<std::int32_t>(g);
        header->kind = PaletteItem::kHeader;
        header->label.assign(groups[g]);
        header->enabled = true;
        order.push_back(header.get());
        headers.push_back(std::move(header));
    }
    std::vector<PaletteItem>& items = client.getItems();
    for (PaletteItem& item : items)
    {
        order.push_back(&item);
        applyOverride(item);
    }
    AM_STD::logPrintf("AM_View_Palette::setupItems() %d items in %d groups", static_cast<int>(items.size()),
                      static_cast<int>(groups.size()));
}

void AM_View_Palette::setupItems()
{
    iPaletteClient* client = activeClient();
    if (!client) return;
    // The client's records are listed once; later calls ask the client to update them where they
    // are. A changed number of cells or groups is not noticed here, as that needs an empty order.
    if (order.empty())
        rebuildOrder(*client);
    else
        client->updateItems();
    // A client may have renamed a cell: its icon is looked up again when next drawn.
    for (PaletteItem* item : order)
        item->iconLooked = false;
    // Runs after the client's update, so the overrides have the last word on spans, label position
    // and alignment. Headers are skipped because overrides are keyed by cell id.
    if (overridesChanged)
    {
        for (PaletteItem* item : order)
            if (item->kind != PaletteItem::kHeader) applyOverride(*item);
        overridesChanged = false;
    }
    layout();
}

// Copies the cells of one group of the source's present display order, so the source needs its
// client connected beforehand. A group number without a header gives an empty group name, which
// keeps exactly one name in the list.
PaletteSatellite::PaletteSatellite(AM_View_Palette& source_, std::int32_t group_) : source(source_), group(group_)
{
    if (group >= 0 && static_cast<std::size_t>(group) < source.headers.size())
        groupNames.push_back(source.headers[static_cast<std::size_t>(group)]->label.c_str());
    else
        groupNames.emplace_back();
    for (const PaletteItem* from : source.order)
    {
        if (from->kind == PaletteItem::kHeader || from->group != group) continue;
        PaletteItem& copy = items.emplace_back();
        copy.id = from->id;
        // The satellite has a single group, so its cells move to number 0 whatever their number in
        // the source. Their ids stay the same and link a copy to its original.
        copy.group = 0;
        copy.label = from->label;
        copy.shown = from->shown;
        copy.enabled = from->enabled;
        copy.marked = from->marked;
        copy.kind = from->kind;
        copy.spanX = from->spanX;
        copy.spanY = from->spanY;
        copy.labelMode = from->labelMode;
        copy.labelPosition = from->labelPosition;
        copy.valueAlign = from->valueAlign;
        copy.familyStart = from->familyStart;
        copy.valueNames = from->valueNames;
        copy.minimum = from->minimum;
        copy.maximum = from->maximum;
        copy.value = from->value;
        copy.familyMember = from->familyMember;
        copy.currentMember = from->currentMember;
    }
}

// Lets the source's client update its records and then carries over the fields that change in use,
// matched by id. Labels, spans and value names stay as they were copied. Without a client the
// copies keep their last state.
void PaletteSatellite::updateItems()
{
    iPaletteClient* client = source.activeClient();
    if (!client) return;
    client->updateItems();
    for (PaletteItem& copy : items)
        for (const PaletteItem* from : source.order)
            if (from->kind != PaletteItem::kHeader && from->id == copy.id)
            {
                copy.shown = from->shown;
                copy.enabled = from->enabled;
                copy.marked = from->marked;
                copy.value = from->value;
                break;
            }
}

void PaletteSatellite::itemChanged(std::int32_t id, std::int32_t value)
{
    // The client hears the change first, because refresh() comes back through updateItems() and
    // copies the state the client has by then.
    if (iPaletteClient* client = source.activeClient()) client->itemChanged(id, value);
    if (AM_View_Palette* shown = getPalette()) shown->refresh();
}

PaletteSatellite* AM_View_Palette::findSatellite(std::int32_t group) const
{
    for (const auto& s : satellites)
        if (s->getGroup() == group) return s.get();
    return nullptr;
}

// A group can have one satellite; a second request for it is refused, as is the palette itself as
// the target. The satellite is owned here, while the target palette keeps a plain pointer to it as
// a client.
bool AM_View_Palette::addSatellite(std::int32_t group, AM_View_Palette* target)
{
    if (!target || target == this) return false;
    if (findSatellite(group))
    {
        AM_STD::logPrintf("Group already satellited");
        return false;
    }
    // Stored before it is connected, because connecting runs the target's set-up, which reads the
    // satellite's cells. The unique_ptr keeps the address steady when the vector grows.
    satellites.push_back(std::make_unique<PaletteSatellite>(*this, group));
    target->connectClient(satellites.back().get(), true);
    return true;
}

// The pointer returned is good until the next override is created, since push_back may move the
// vector's elements. A new override starts with zeros, which stand for the palette's defaults.
AM_View_Palette::ItemOverride* AM_View_Palette::findOverride(std::int32_t id, bool create)
{
    for (ItemOverride& o : overrides)
        if (o.id == id) return &o;
    if (!create) return nullptr;
    overrides.push_back(ItemOverride{id, 0, 0, 0, 0});
    return &overrides.back();
}

// Copies the four fields together, zeros included, so a cell with an override for its span alone
// also has its label position and alignment set back to the default.
void AM_View_Palette::applyOverride(PaletteItem& item) const
{
    for (const ItemOverride& o : overrides)
        if (o.id == item.id)
        {
            item.spanX = o.spanX;
            item.spanY = o.spanY;
            item.labelPosition = o.labelPosition;
            item.valueAlign = o.valueAlign;
            return;
        }
}

void AM_View_Palette::refresh()
{
    setupItems();
    invalidate();
}

// Finds room for a block of sx by sy and marks it. Rows are thought of in bands as high as the
// default row span. A block that still fits into the band begun in column 0 goes below the cell
// there; otherwise a gap is searched for.
void AM_View_Palette::placeInGrid(GroupGrid& grid, std::int32_t sx, std::int32_t sy, std::int32_t& column,
                                  std::int32_t& row) const
{
    const std::int32_t n = grid.columns;
    // A block wider than the grid is cut to the full width. Without that the search below would
    // not find a place and would not end.
    const std::int32_t d = std::min(n, sx);
    const std::int32_t spanY = std::max(1, defaultSpanY);
    std::int32_t i = 0;
    // Finds the first free row of column 0, which shows how far down the group is filled.
    while (grid.taken(0, i))
        ++i;
    // With a default row span of 2 and column 0 filled down to row 1, a cell of height 1 gives 1 +
    // 1 = 2, fits the band and goes to row 1 of column 0. A cell of height 2 gives 3, does not fit
    // and takes the search.
    if (i % spanY == 0 || sy + i % spanY > spanY)
    {
        // A cell that fits beside the taller cells of rows already used goes there.
        if (sy < i && d < n)
            for (std::int32_t j = 1; j <= n - d; ++j)
                for (std::int32_t k = 0; k <= i - sy; ++k)
                    if (grid.blockFree(j, k, d, sy))
                    {
                        column = j;
                        row = k;
                        grid.take(j, k, d, sy);
                        return;
                    }
        // Scans row by row, left to right. The loop needs no upper limit, because rows below the
        // stored ones are free and the block is no wider than the grid.
        for (std::int32_t r = 0;; ++r)
            for (std::int32_t c = 0; c + d <= n; ++c)
                if (grid.blockFree(c, r, d, sy))
                {
                    column = c;
                    row = r;
                    grid.take(c, r, d, sy);
                    return;
                }
    }
    column = 0;
    row = i;
    grid.take(0, i, d, sy);
}

// Works in passes that build on one another: which family member takes the cell, how many cells a
// group shows, where a cell lies inside its group, where a group lies in the palette, and last the
// absolute targets. It sets targets; the drawn rectangles follow through animationStep(), or at
// once without animation.
void AM_View_Palette::layout()
{
    const std::size_t groupCount = headers.size();
    std::vector<std::int32_t> counts(groupCount, 0);
    // The shown groups are bits of a 32-bit mask, so group numbers from 32 up count as not shown.
    // The range test also keeps the shift within the width of the type.
    const auto groupShown = [this](std::int32_t g) { return g >= 0 && g < 32 && (shownGroups >> g & 1u) != 0; };
    // Each family's cell: its current member, else its first; `familyOf` holds the index
    // in the display order of every member's family cell (-1 outside families).
    std::vector<std::int32_t> familyOf(order.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        order[i]->takesCell = true;
        if (!order[i]->familyStart) continue;
        std::size_t end = i + 1;
        while (end < order.size() && order[end]->familyMember && !order[end]->familyStart)
            ++end;
        // The first member stands in when none is current. For a family A, B, C with C current,
        // the cell is C, and A and B give up theirs.
        std::size_t cell = i;
        for (std::size_t m = i; m < end; ++m)
            if (order[m]->currentMember)
            {
                cell = m;
                break;
            }
        for (std::size_t m = i; m < end; ++m)
            familyOf[m] = static_cast<std::int32_t>(cell);
    }
    // A separate pass, because the loop above sets takesCell to true for every record it reaches
    // and would undo a mark made earlier on a later family member.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (familyOf[i] >= 0 && familyOf[i] != static_cast<std::int32_t>(i)) order[i]->takesCell = false;
    for (PaletteItem* item : order)
    {
        if (item->kind == PaletteItem::kHeader || !item->takesCell) continue;
        if (item->group < 0 || item->group >= static_cast<std::int32_t>(groupCount))
        {
            AM_STD::logPrintf("%s : g < 0 || g >= counts.size() - %d", item->label.c_str(), item->group);
            continue;
        }
        if (groupShown(item->group) && item->shown) ++counts[static_cast<std::size_t>(item->group)];
    }

    const float pitch = cellWidth + marginX;
    // Cell width 20 and margin 2 give a pitch of 22; a palette 100 wide then has (100 - 2) / 22 =
    // 4.45, so 4 columns. At least one column remains even in a palette narrower than a cell.
    const std::int32_t n = std::max(1, static_cast<std::int32_t>(std::floor((bounds.width - marginX) / pitch)));
    // The height kept free above a group's first row. Without headings it is 0 and the cells move
    // up to the group's top.
    const float h = showHeadings ? marginY + headingHeight : 0.0f;
    std::vector<GroupGrid> grids(groupCount);
    for (GroupGrid& grid : grids)
        grid.columns = n;

    for (PaletteItem* item : order)
    {
        if (item->group < 0 || item->group >= static_cast<std::int32_t>(groupCount)) continue;
        const std::size_t g = static_cast<std::size_t>(item->group);
        if (item->kind == PaletteItem::kHeader)
        {
            item->rect.width = static_cast<float>(n) * pitch;
            item->rect.height = headingHeight;
            // A heading follows its cells: it shows when the group has at least one cell counted
            // above. Headers come first in the order, so this relies on the counts having been
            // made in an earlier pass.
            item->shown = counts[g] > 0;
            item->offset = vec2{0.0f, 0.0f};
            continue;
        }
        if (!item->takesCell || !item->shown || !groupShown(item->group)) continue;
        const std::int32_t sx = spanOf(item->spanX, defaultSpanX);
        const std::int32_t sy = spanOf(item->spanY, defaultSpanY);
        std::int32_t c = 0, r = 0;
        placeInGrid(grids[g], sx, sy, c, r);
        // A spanning cell also covers the margins between the cells it replaces. With cells of 20
        // by 20 and margins 2 and 1, a span of 2 by 2 is 22 * 2 - 2 = 42 wide and 21 * 2 - 1 = 41
        // high.
        item->rect.width = pitch * static_cast<float>(std::min(sx, n)) - marginX;
        item->rect.height = (cellHeight + marginY) * static_cast<float>(sy) - marginY;
        item->offset = vec2{pitch * static_cast<float>(c), (cellHeight + marginY) * static_cast<float>(r) + h};
    }
    // The family's cell passes its place and size on to its other members.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (familyOf[i] >= 0 && !order[i]->takesCell)
        {
            const PaletteItem& cell = *order[static_cast<std::size_t>(familyOf[i])];
            order[i]->offset = cell.offset;
            order[i]->rect.width = cell.rect.width;
            order[i]->rect.height = cell.rect.height;
        }

    // Groups flow in lines; a group that would end beyond the width starts a new line.
    std::vector<vec2> origins(groupCount, vec2{0.0f, 0.0f});
    std::vector<std::int32_t> lineOf(groupCount, 0);
    float x = 0.0f, y = 0.0f, lineHeight = 0.0f;
    std::int32_t line = 0;
    for (std::size_t g = 0; g < groupCount; ++g)
    {
        const GroupGrid& grid = grids[g];
        // The group's size is read from its grid: the filled rows of column 0 give the height and
        // the filled columns of row 0 the width.
        std::int32_t k = 0;
        while (grid.taken(0, k))
            ++k;
        std::int32_t across = 0;
        while (grid.taken(across, 0))
            ++across;
        const float height = (marginY + cellHeight) * static_cast<float>(k) + h;
        const float width = pitch * static_cast<float>(across);
        const bool hasItems = counts[g] > 0;
        // In a palette 100 wide, groups of 44 start at 0 and 44; a third would end at 132 and
        // starts a new line at 0. The test for x > 0 keeps a group that is wider than the palette
        // on the line it begins.
        if (hasItems && x > 0.0f && x + width > bounds.width)
        {
            x = 0.0f;
            y += lineHeight;
            lineHeight = 0.0f;
            ++line;
        }
        // A group without cells gets an origin too, but it does not advance x or the line height,
        // so it leaves no gap.
        origins[g] = vec2{x, y};
        lineOf[g] = line;
        if (hasItems)
        {
            x += width;
            lineHeight = std::max(lineHeight, height);
        }
    }
    // A header reaches to the next shown group of its line, or to the palette's edge.
    for (std::size_t g = groupCount; g-- > 0;)
    {
        PaletteItem& header = *headers[g];
        if (!header.shown) continue;
        float end = bounds.width;
        for (std::size_t next = g + 1; next < groupCount; ++next)
            if (headers[next]->shown)
            {
                // Only the nearest shown group to the right matters. If it is on another line,
                // this header is the last of its own line and keeps the palette's edge as its end.
                if (lineOf[next] == lineOf[g]) end = origins[next].x;
                break;
            }
        header.rect.width = end - origins[g].x;
    }

    for (PaletteItem* item : order)
    {
        // The range tests on the group come first because the counts are indexed with it. Records
        // that are not placed get the bottom row of the palette as target and keep their x.
        const bool placed = item->group >= 0 && item->group < static_cast<std::int32_t>(groupCount) && item->shown &&
                            counts[static_cast<std::size_t>(item->group)] > 0 && groupShown(item->group);
        if (placed)
        {
            const vec2& origin = origins[static_cast<std::size_t>(item->group)];
            item->target = {bounds.x + item->offset.x + origin.x, bounds.y + item->offset.y + origin.y};
        }
        else
            item->target = {item->rect.x, bounds.y + bounds.height - cellHeight};
    }
    const bool animate = timeScale <= 100.0f;
    // In edit mode, or with a time scale above 100, places and opacities are set directly to their
    // final values.
    if (!animate || isEditMode())
    {
        for (PaletteItem* item : order)
        {
            item->rect.x = item->target.x;
            item->rect.y = item->target.y;
            item->alpha = paletteTargetAlpha(*item);
        }
        return;
    }
    bool pending = false;
    // A record at alpha 0 counts as pending even when it is already in place, so a new cell takes
    // its first fade step now instead of waiting for the next tick.
    for (const PaletteItem* item : order)
        pending |= item->rect.x != item->target.x || item->rect.y != item->target.y || item->alpha <= 0.0f;
    if (pending) animationStep();
}

// Moves the records one step closer to their state and tells whether anything changed; timerTick()
// redraws only then, so a settled palette causes no repaints.
bool AM_View_Palette::animationStep()
{
    const float s = std::min(1.0f, timeScale / 100.0f);
    bool changed = false;
    for (PaletteItem* item : order)
    {
        if (item->shown && item->appear < 1.0f)
        {
            // With a time scale of 1 the step is 0.04, so an icon plays from 0 to 1 in about 25
            // calls.
            item->appear = std::min(1.0f, item->appear + 4.0f * s);
            changed = true;
        }
        const float wanted = paletteTargetAlpha(*item);
        if (item->alpha != wanted)
        {
            // Fading out is twice as fast as fading in: 0.1 against 0.05 per call at a time scale
            // of 1. The min and max stop exactly at the wanted value, so the inequality above
            // becomes false and the fade ends.
            item->alpha = item->alpha < wanted ? std::min(wanted, item->alpha + 5.0f * s)
                                               : std::max(wanted, item->alpha - 10.0f * s);
            changed = true;
        }
        if (item->shown && (item->rect.x != item->target.x || item->rect.y != item->target.y))
        {
            const float dx = item->target.x - item->rect.x, dy = item->target.y - item->rect.y;
            // A share of the remaining way is covered per call, so the movement slows towards its
            // end. At a time scale of 1 the share is 0.25: a cell 40 pixels away moves 10, then
            // 7.5. A share of 1 or more, or a rest of up to one pixel, jumps to the target, so the
            // movement comes to an end.
            const float share = 25.0f * s;
            if (share < 1.0f && std::hypot(dx, dy) > 1.0f)
            {
                item->rect.x += dx * share;
                item->rect.y += dy * share;
            }
            else
            {
                item->rect.x = item->target.x;
                item->rect.y = item->target.y;
            }
            changed = true;
        }
    }
    return changed;
}

void AM_View_Palette::timerTick()
{
    if (animationStep()) invalidate();
}

// Tests the rectangles as they are now, so a cell still on its way is hit where it is drawn.
// Headers, hidden records and family members without the cell are passed over; where two cells
// overlap, the earlier in the order wins.
PaletteItem* AM_View_Palette::itemAt(const vec2& point)
{
    for (PaletteItem* item : order)
        if (item->kind != PaletteItem::kHeader && item->shown && item->takesCell && contains(item->rect, point))
            return item;
    return nullptr;
}

// Fills the caller's array, which needs room for 19 records, and returns their number. The records
// point into this palette's members.
std::int32_t AM_View_Palette::describeProperties(AM_View_Property* r)
{
    std::int32_t n = 0;
    r[n++] = yesNoProperty("Vertical", &vertical, true);
    r[n++] = yesNoProperty("Show Headings", &showHeadings, true);
    r[n++] = floatProperty("Heading Height", &headingHeight, 10.0f, 30.0f, 20.0f, 1.0f);
    r[n++] = floatProperty("Heading Font Size", &headingFontSize, 6.0f, 20.0f, 12.0f, 1.0f);
    r[n++] = floatProperty("Menu Font Size", &menuFontSize, 6.0f, 20.0f, 10.0f, 1.0f);
    r[n++] = floatProperty("Label Font Size", &labelFontSize, 6.0f, 20.0f, 8.0f, 1.0f);
    r[n++] = floatProperty("Label Inset X", &labelInsetX, 0.0f, 20.0f, 4.0f, 1.0f);
    r[n++] = floatProperty("Label Inset Y", &labelInsetY, 0.0f, 20.0f, 4.0f, 1.0f);
    r[n++] = floatProperty("Integer Font Size", &integerFontSize, 6.0f, 20.0f, 12.0f, 1.0f);
    r[n++] = floatProperty("Integer Label Offset", &integerLabelOffset, 0.0f, 20.0f, 10.0f, 1.0f);
    r[n++] = integerProperty("Default Cell Span X", &defaultSpanX, 1.0f, 8.0f, 1.0f);
    r[n++] = integerProperty("Default Cell Span Y", &defaultSpanY, 1.0f, 8.0f, 1.0f);
    r[n++] = floatProperty("Cell Width", &cellWidth, 10.0f, 50.0f, 20.0f, 1.0f);
    r[n++] = floatProperty("Cell Height", &cellHeight, 10.0f, 50.0f, 20.0f, 1.0f);
    r[n++] = floatProperty("Arrow Size", &arrowSize, 5.0f, 50.0f, 10.0f, 1.0f);
    r[n++] = floatProperty("Margin X", &marginX, 0.0f, 5.0f, 2.0f, 0.1f);
    r[n++] = floatProperty("Margin Y", &marginY, 0.0f, 5.0f, 1.0f, 0.1f);
    r[n++] = floatProperty("Unselected Icon Alpha", &unselectedIconAlpha, 0.0f, 100.0f, 50.0f, 1.0f);
    AM_View_Property prefix;
    prefix.kind = AM_View_Property::kText;
    AM_NameField::copy(prefix.name, sizeof prefix.name, "GraphicsPrefix");
    prefix.value = graphicsPrefix;
    r[n++] = prefix;
    return n;
}

std::size_t AM_View_Palette::textPropertyCapacity(const AM_View_Property& record) const
{
    // Recognises the text property by the address of its buffer, not by its name. The answer is
    // the size of the whole buffer, including the place for the closing zero; other records get 0.
    return record.value == graphicsPrefix ? sizeof graphicsPrefix : 0;
}

void AM_View_Palette::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (name && value && std::strcmp(name, "client") == 0)
    {
        // The client is looked up by name in the control tree, so it has to exist when this
        // property is set. The id is not used: the client goes to the first free place.
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        AM_GuiObject* found = root ? findGuiObjectByName(root, value) : nullptr;
        if (auto* client = dynamic_cast<iPaletteClient*>(found))
            connectClient(client, true);
        else
            AM_STD::logPrintf("NULL -> iPaletteClient* client = dynamic_cast<iPaletteClient*>( inClient );");
        return;
    }
    if (name && value && std::strcmp(name, "satellite") == 0)
    {
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        AM_GuiObject* found = root ? findGuiObjectByName(root, value) : nullptr;
        // Here the id is the group number. The satellite copies its cells at this moment, so this
        // palette's own client has to be connected first.
        if (auto* target = dynamic_cast<AM_View_Palette*>(found))
            addSatellite(id, target);
        else
            AM_STD::logPrintf("NULL -> AM_View_Palette* satellite = dynamic_cast<AM_View_Palette*>( inSatellite )");
    }
    if (name && value)
    {
        // A cell's override takes the index of the value's name; the next set-up applies it.
        struct OverrideKey
        {
            const char* key;
            std::int32_t ItemOverride::*field;
            std::int32_t (*index)(const char*);
        };
        static const OverrideKey keys[] = {
            {"column", &ItemOverride::spanX, [](const char* v) { return indexOfName(kSpanNames, v); }},
            {"row", &ItemOverride::spanY, [](const char* v) { return indexOfName(kSpanNames, v); }},
            {"showLabel", &ItemOverride::labelPosition,
             [](const char* v) { return indexOfName(kLabelPositionNames, v); }},
            {"valueAlign", &ItemOverride::valueAlign, [](const char* v) { return indexOfName(kValueAlignNames, v); }},
        };
        for (const OverrideKey& k : keys)
            if (std::strcmp(name, k.key) == 0)
            {
                // An unknown name gives -1 and leaves the override alone, while "Default" gives 0
                // and is stored. The override is created even if no cell has this id yet;
                // rebuildOrder() picks it up when the cells arrive.
                if (const std::int32_t index = k.index(value); index >= 0)
                {
                    findOverride(id, true)->*k.field = index;
                    overridesChanged = true;
                }
                break;
            }
    }
    AM_ViewControl::setProperty(name, id, value);
    // Spans, cell sizes and margins change the layout.
    if (activeClient()) layout();
}

void AM_View_Palette::outputProperties(std::FILE* file)
{
    AM_ViewControl::outputProperties(file);
    if (!file) return;
    for (std::int32_t place = 0; place < kMaxClients; ++place)
    {
        iPaletteClient* client = clients[static_cast<std::size_t>(place)];
        auto* control = dynamic_cast<AM_ViewControl*>(client);
        // The cast is null for an empty place as well as for a client that is not a control, so
        // the second test is reached with a client present. A client that is no control has no
        // name to write.
        if (!control || !client->isSavedAsClient()) continue;
        AM_STD::logPrintf("Name %d %s", place, control->getName());
        std::fprintf(file, "\nPROPERTY control='%s' name='client' id='%d' value='%s'", getName(), place,
                     control->getName());
    }
    for (const auto& satellite : satellites)
    {
        // A satellite whose palette is gone has no target to name and is left out. The line is
        // written by the source palette, with the group number as id, the form setProperty() reads
        // back.
        const AM_View_Palette* target = satellite->getPalette();
        if (!target) continue;
        AM_STD::logPrintf("Name %d %s", satellite->getGroup(), target->getName());
        std::fprintf(file, "\nPROPERTY control='%s' name='satellite' id='%d' value='%s'", getName(),
                     satellite->getGroup(), target->getName());
    }
    // The cells' overrides, in display order, the fields that are not 0.
    for (const PaletteItem* item : order)
    {
        if (item->kind == PaletteItem::kHeader) continue;
        const ItemOverride* o = findOverride(item->id, false);
        if (!o) continue;
        // A field of 0 gives null and no line, which loses nothing because a new override starts
        // with zeros.
        const std::pair<const char*, const char*> lines[] = {
            {"column", o->spanX ? nameOfIndex(kSpanNames, o->spanX) : nullptr},
            {"row", o->spanY ? nameOfIndex(kSpanNames, o->spanY) : nullptr},
            {"showLabel", o->labelPosition ? nameOfIndex(kLabelPositionNames, o->labelPosition) : nullptr},
            {"valueAlign", o->valueAlign ? nameOfIndex(kValueAlignNames, o->valueAlign) : nullptr},
        };
        for (const auto& [key, text] : lines)
            if (text)
                std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='%d' value='%s'", getName(), key,
                             item->id, text);
    }
}

namespace
{
// The context's horizontal alignment (0 left, 1 centre, 2 right) for a value alignment
// (0 the palette's choice, 1 left, 2 centre, 3 right); `byDefault` answers 0.
std::int32_t paletteTextAlignment(std::int32_t valueAlign, std::int32_t byDefault)
{
    switch (valueAlign)
    {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return byDefault;
    }
}
} // namespace

// With the prefix "Pal" and the label "Cut" it looks for "PalCut.svg" first and then for "PalCut".
// The renaming of a cell therefore also changes its icon.
AM_Graphic* AM_View_Palette::iconOf(PaletteItem& item)
{
    if (!item.iconLooked && viewMan && item.label.c_str()[0])
    {
        // Set before the search and whatever its result, so a cell without an icon does not repeat
        // the search on every repaint. setupItems() clears the mark.
        item.iconLooked = true;
        const std::string name = std::string(graphicsPrefix) + item.label.c_str();
        item.icon = viewMan->findGraphic((name + ".svg").c_str());
        if (!item.icon) item.icon = viewMan->findGraphic(name.c_str());
    }
    return item.icon;
}

void AM_View_Palette::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(kPaletteBackgroundGraphic)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* back = getColour(kBackground))
    {
        context.setColour(back);
        context.fillRect(bounds);
    }
    for (PaletteItem* item : order)
    {
        if (!item->shown || !item->takesCell || item->alpha <= 0.0f) continue;
        if (item->kind == PaletteItem::kHeader)
        {
            // Without headings the records keep their places but nothing covers the cells.
            if (!showHeadings) continue;
            if (AM_Colour* c = getColour(kHeaderBack))
            {
                context.setColour(c);
                context.fillRect(item->rect);
            }
            if (AM_Colour* c = getColour(kHeaderText) ? getColour(kHeaderText) : getColour(kCellText))
            {
                context.setColour(c);
                context.setFontSize(headingFontSize);
                const AM_Rect text{item->rect.x + labelInsetX, item->rect.y, item->rect.width - 2 * labelInsetX,
                                   item->rect.height};
                context.drawText(item->label.c_str(), text, paletteTextAlignment(item->valueAlign, 0), 1);
            }
            continue;
        }
        const bool on = item->marked;
        // An id of 0 means that no push cell is held, hence the first test: without it a cell with
        // id 0 would look pressed all the time.
        const bool pressed = pressedMomentaryId != 0 && item->id == pressedMomentaryId;
        AM_Colour* select = getColour(kCellBackSelect);
        // Among marked cells only the two-state kind gets the selection background; other kinds
        // show the mark through the icon's strength and the text colour. A skin without that
        // colour falls back to the plain cell background.
        const bool selectedBack = select && (pressed || (item->kind == PaletteItem::kTwoState && on));
        if (AM_Colour* c = selectedBack ? select : getColour(kCellBack))
        {
            // The selection colour shows at full strength; the cell fades with its record.
            context.setColourAlpha(c, selectedBack ? 1.0f : item->alpha);
            context.fillRect(item->rect);
        }
        AM_Graphic* icon = item->swatch ? nullptr : iconOf(*item);
        const float iconAlpha = on ? 1.0f : unselectedIconAlpha / 100.0f;
        if (item->swatch) item->swatch->paintDefault(context, item->rect, 1.0f);
        if (icon)
        {
            const std::int32_t range = item->maximum - item->minimum;
            // A choice selects the icon's frame by its value: value 1 in a range of 0 .. 4 gives
            // 0.25. The test for a zero range avoids a division by zero. Other kinds use the
            // playing position that animationStep() advances.
            const float frame = item->kind == PaletteItem::kChoice
                                    ? (range != 0 ? static_cast<float>(item->value) / static_cast<float>(range) : 0.0f)
                                    : item->appear;
            icon->paint(context, item->rect, frame, 0.0f, iconAlpha, nullptr, nullptr);
        }
        const bool valueCell = item->kind == PaletteItem::kChoice || item->kind == PaletteItem::kNumber;
        const bool hasPicture = item->swatch || icon;
        // A picture replaces the label unless the cell asks for text by a label position or mode.
        // Number cells pass in any case, since their value has to be seen.
        if (!hasPicture || item->labelPosition != 0 || item->kind == PaletteItem::kNumber || item->labelMode != 0)
        {
            AM_Colour* selected = getColour(kCellTextSelect);
            AM_Colour* c = selected && (on || pressed) ? selected
                           : getColour(kHeaderText)    ? getColour(kHeaderText)
                                                       : getColour(kCellText);
            if (c)
            {
                context.setColour(c);
                const std::int32_t align = paletteTextAlignment(item->valueAlign, 1);
                AM_Rect text{item->rect.x + labelInsetX, item->rect.y + labelInsetY, item->rect.width - 2 * labelInsetX,
                             item->rect.height - 2 * labelInsetY};
                if (item->swatch && item->labelPosition == 0)
                {
                    // A swatch keeps its label under the picture.
                    text.y = item->rect.y + item->rect.height - labelFontSize - labelInsetY;
                    text.height = labelFontSize + labelInsetY;
                }
                context.setFontSize(labelFontSize);
                const float size = labelFontSize;
                switch (item->labelPosition)
                {
                case 0:
                    // In the default position a choice or number leaves its label out, because its
                    // value is drawn in the same box further down.
                    if (!valueCell) context.drawText(item->label.c_str(), text, align, 1);
                    break;
                case 1: context.drawText(item->label.c_str(), text, align, 0); break;
                case 2: context.drawText(item->label.c_str(), text, align, 1); break;
                default:
                    context.drawText(item->label.c_str(), AM_Rect{text.x, text.y + text.height - size, text.width, size},
                                     align, 0);
                    break;
                }
                if (valueCell)
                {
                    std::string value;
                    if (item->kind == PaletteItem::kNumber)
                        value = std::to_string(item->value);
                    else if (item->value >= 0 && static_cast<std::size_t>(item->value) < item->valueNames.size())
                        value = item->valueNames[static_cast<std::size_t>(item->value)].c_str();
                    // The value moves away from the label: down when the label is at the top, up
                    // when it is at the bottom. With the label in the middle or at its default,
                    // the box stays.
                    AM_Rect at = text;
                    if (item->labelPosition == 1) at.y += integerLabelOffset;
                    if (item->labelPosition == 3) at.y -= integerLabelOffset;
                    context.setFontSize(item->kind == PaletteItem::kNumber ? integerFontSize : menuFontSize);
                    context.drawText(value.c_str(), at, align, 1);
                }
            }
        }
        // A family's cell shows its arrow corner, where a click opens the family menu.
        std::size_t first = 0, end = 0;
        // The two flags are tested first because familyOf() searches the whole order; ordinary
        // cells skip that search on repaint.
        if ((item->familyStart || item->familyMember) && familyOf(*item, first, end))
        {
            const AM_Rect corner{item->rect.x + item->rect.width - arrowSize,
                                 item->rect.y + item->rect.height - arrowSize, arrowSize, arrowSize};
            if (AM_Graphic* arrow = getGraphic(kArrowDownGraphic))
                arrow->paintDefault(context, corner, 0.0f);
            else if (AM_Colour* back = getColour(kBackground))
            {
                context.setColour(back);
                context.fillRect(corner);
                context.strokeRect(corner, 1.0f);
            }
        }
    }
    if (AM_Colour* border = getColour(kBorder))
    {
        context.setColour(border);
        // The half pixel puts the one-pixel line on pixel centres: for x 10 and width 100 it runs
        // from 10.5 to 109.5 and stays inside the palette.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1}, 1.0f);
    }
}

// The order of the tests sets the priority: edit mode, the cell's own mouse handler, the
// availability test, the family menu, the choice menu, and then the plain click. A handler is
// asked before the availability test, so it also hears clicks on cells that are not available.
bool AM_View_Palette::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (isEditMode()) return AM_ViewControl::mouseDown(point, modifiers);
    iPaletteClient* client = activeClient();
    PaletteItem* item = itemAt(point);
    if (!client || !item) return false;
    if (item->mouseHandler && item->mouseHandler->wantsMouseDown(point, modifiers, *item))
    {
        handlerItem = item;
        return item->mouseHandler->paletteMouseDown(point, modifiers, *item);
    }
    if (!item->enabled)
    {
        AM_STD::logPrintf("Click, but item not available: %s", item->label.c_str());
        return false;
    }
    // A family member offers its family on the context button or its arrow corner.
    std::size_t first = 0, end = 0;
    if (familyOf(*item, first, end))
    {
        // The corner uses the same arrowSize as draw(), so the clickable area matches the arrow on
        // the screen.
        const bool arrow = point.x >= item->rect.x + item->rect.width - arrowSize &&
                           point.y >= item->rect.y + item->rect.height - arrowSize;
        if ((modifiers & AM_Modifier::Secondary) != 0 || arrow)
        {
            openFamilyMenu(point, *item);
            return true;
        }
    }
    if (item->kind == PaletteItem::kChoice && !item->valueNames.empty())
    {
        openChoiceMenu(point, *item);
        return true;
    }
    if (item->kind == PaletteItem::kNumber)
    {
        // Remembers the cell by id, as the record may be rebuilt during the drag; mouseDrag()
        // looks it up again. The id 0 stands for no number cell.
        numberItemId = item->id;
        numberLastY = point.y;
    }
    // The client may rebuild the cells; the record itself stays where it is.
    switch (item->kind)
    {
    case PaletteItem::kOnOff:
    // Sends the state the cell should get, not the one it has. The palette leaves `marked` alone:
    // the mark changes when the client updates its record.
    case PaletteItem::kTwoState: client->itemChanged(item->id, item->marked ? 0 : 1); break;
    case PaletteItem::kPush:
        // Held until the release, which tells the client nothing.
        pressedMomentaryId = item->id;
        client->itemChanged(item->id, 1);
        invalidate();
        break;
    default: break;
    }
    // A cell carrying an object may be dragged into another control. The press merely arms the
    // drag; mouseUp() drops the object if the pointer has left the palette by then.
    if (item->object)
    {
        pressedItem = item;
        dragging = true;
    }
    return true;
}

AM_DragResult AM_View_Palette::mouseDrag(const vec2& point)
{
    if (isEditMode()) return AM_ViewControl::mouseDrag(point);
    if (pressedMomentaryId != 0) return AM_DragResult::KeepPointer;
    if (dragging && pressedItem)
    {
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        AM_ViewControl* target = root ? root->getControlInPoint(point, false, nullptr) : nullptr;
        auto* receiver = dynamic_cast<iInternalPaletteDrag*>(target);
        // The old feedback rectangle is marked for redraw before it is overwritten; otherwise its
        // picture would stay behind on the screen.
        if (dragFeedbackShown && viewMan) viewMan->invalidateRect(dragRect);
        // The feedback is 32 pixels across around the pointer and grows to 40 below while the
        // control there accepts the object.
        dragRect = {point.x - 16.0f, point.y - 16.0f, 32.0f, 32.0f};
        if (!receiver)
            AM_STD::logPrintf("Nope...");
        else if (receiver->acceptsPaletteDrop(point, pressedItem->objectType.c_str()))
        {
            AM_STD::logPrintf("Yo...");
            dragRect = {point.x - 20.0f, point.y - 20.0f, 40.0f, 40.0f};
        }
        else
            AM_STD::logPrintf("Nay...");
        // The overlay is added once per drag, on the first movement, so a click without movement
        // shows no feedback. mouseUp() removes it by the same flag.
        if (!dragFeedbackShown && viewMan)
        {
            viewMan->addOverlay(this, true, 0);
            dragFeedbackShown = true;
        }
        if (viewMan) viewMan->invalidateRect(dragRect);
        return AM_DragResult::KeepPointer;
    }
    if (handlerItem && handlerItem->mouseHandler) handlerItem->mouseHandler->paletteMouseDrag(point, *handlerItem);
    // Every 10 pixels of vertical travel step a number cell by one, upwards up.
    if (PaletteItem* number = numberItemId ? itemById(numberItemId) : nullptr)
    {
        // The cast cuts towards zero, so short movements add up: 25 pixels upwards give 2 steps,
        // numberLastY moves by 20, and the remaining 5 count towards the next step.
        const auto steps = static_cast<std::int32_t>((numberLastY - point.y) / 10.0f);
        if (steps != 0)
        {
            // The travel is used up even when sendValue() stops at a limit, so the value responds
            // after 10 pixels when the pointer turns back.
            numberLastY -= static_cast<float>(steps) * 10.0f;
            sendValue(*number, number->value + steps);
        }
    }
    return AM_DragResult::KeepPointer;
}

void AM_View_Palette::mouseUp(const vec2& point)
{
    if (isEditMode())
    {
        AM_ViewControl::mouseUp(point);
        return;
    }
    if (pressedMomentaryId != 0)
    {
        pressedMomentaryId = 0;
        invalidate();
    }
    if (handlerItem)
    {
        if (handlerItem->mouseHandler) handlerItem->mouseHandler->paletteMouseUp(point, *handlerItem);
        handlerItem = nullptr;
    }
    // A release inside the palette counts as a click and drops nothing. The receiver is looked up
    // and asked again, as the drag keeps no record of its last answer.
    if (dragging && pressedItem && !contains(bounds, point))
    {
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        AM_ViewControl* target = root ? root->getControlInPoint(point, false, nullptr) : nullptr;
        auto* receiver = dynamic_cast<iInternalPaletteDrag*>(target);
        if (!receiver)
            AM_STD::logPrintf("Nope...");
        else if (receiver->acceptsPaletteDrop(point, pressedItem->objectType.c_str()))
            receiver->dropPaletteItem(point, pressedItem->object, pressedItem->objectType.c_str());
        else
            AM_STD::logPrintf("Nay...");
    }
    if (dragFeedbackShown)
    {
        if (viewMan) viewMan->removeOverlay(this);
        dragFeedbackShown = false;
        if (viewMan) viewMan->invalidateRect(dragRect);
    }
    // Ends each kind of gesture, whichever was running, so the next press starts without a
    // leftover drag or number cell.
    dragging = false;
    pressedItem = nullptr;
    numberItemId = 0;
}

void AM_View_Palette::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                                 bool extra)
{
    if (isEditMode())
    {
        AM_ViewControl::mouseWheel(dx, dy, modifiers, point, extra);
        return;
    }
    PaletteItem* item = itemAt(point);
    if (!item) return;
    if (!item->enabled)
    {
        AM_STD::logPrintf("MouseWheel, but item not available: %s", item->label.c_str());
        return;
    }
    // One wheel unit is one step, for a number as well as for the names of a choice; sendValue()
    // keeps the result in range.
    if (item->kind == PaletteItem::kChoice || item->kind == PaletteItem::kNumber) sendValue(*item, item->value + dy);
}

// The value clamped to the cell's range (a choice's to its names); the client hears it
// only when it changed.
void AM_View_Palette::sendValue(PaletteItem& item, std::int32_t v)
{
    std::int32_t top = item.maximum;
    // Four names with a maximum of 7 give a top of 3, so the value stays an index into the names.
    if (item.kind == PaletteItem::kChoice && !item.valueNames.empty())
        top = std::min(top, static_cast<std::int32_t>(item.valueNames.size()) - 1);
    // The minimum is applied last and wins if the top lies below it.
    v = std::max(std::min(v, top), item.minimum);
    if (v == item.value) return;
    // The record changes before the client is called, so a client reading it during the call sees
    // the new value.
    item.value = v;
    if (iPaletteClient* client = activeClient()) client->itemChanged(item.id, v);
    invalidate();
}

// A family is a run in the display order: a start record followed by members. The range found goes
// from `first` up to, but not including, `end`; both are left untouched when the answer is false.
bool AM_View_Palette::familyOf(const PaletteItem& item, std::size_t& first, std::size_t& end) const
{
    const auto at = std::find(order.begin(), order.end(), &item);
    if (at == order.end()) return false;
    std::size_t i = static_cast<std::size_t>(at - order.begin());
    // Walks back from a member to its start. It stops at a record that is not a member, so a cell
    // outside families ends where it began and fails the test below.
    while (i > 0 && order[i]->familyMember && !order[i]->familyStart)
        --i;
    if (!order[i]->familyStart) return false;
    first = i;
    end = i + 1;
    while (end < order.size() && order[end]->familyMember && !order[end]->familyStart)
        ++end;
    return true;
}

// The menus and the number drag use this to get from a kept id to the present record. Null means
// that the cell has gone, and callers have to test for it. Headers share the id -1 and are
// skipped.
PaletteItem* AM_View_Palette::itemById(std::int32_t id) const
{
    for (PaletteItem* item : order)
        if (item->kind != PaletteItem::kHeader && item->id == id) return item;
    return nullptr;
}

// The menus hold identifiers, not records: the client may rebuild its cells before the
// choice arrives.
void AM_View_Palette::openChoiceMenu(const vec2& point, const PaletteItem& item)
{
    if (!viewMan) return;
    AM_Menu::Menu menu(viewMan);
    for (std::size_t i = 0; i < item.valueNames.size(); ++i)
    {
        const auto index = static_cast<std::int32_t>(i);
        AM_Menu::Action* action = menu.addAction(item.valueNames[i].c_str(), true,
                                                 [this, id = item.id, index]
                                                 {
                                                     if (PaletteItem* cell = itemById(id))
                                                     {
                                                         sendValue(*cell, index);
                                                         invalidate();
                                                     }
                                                 });
        action->setChecked(index == item.value);
    }
    viewMan->showMenuAt(point, 0, menu);
}

void AM_View_Palette::openFamilyMenu(const vec2& point, const PaletteItem& item)
{
    std::size_t first = 0, end = 0;
    if (!viewMan || !familyOf(item, first, end)) return;
    AM_Menu::Menu menu(viewMan);
    for (std::size_t m = first; m < end; ++m)
    {
        const PaletteItem& member = *order[m];
        if (member.kind == PaletteItem::kSeparator)
        {
            menu.addSeparator();
            continue;
        }
        // Members that are not available are left out instead of being greyed. Separators are
        // handled before this, so their own flag does not matter.
        if (!member.enabled) continue;
        menu.addAction(member.label.c_str(), true,
                       [this, id = member.id, familyStartId = order[first]->id]
                       {
                           PaletteItem* start = itemById(familyStartId);
                           PaletteItem* chosen = itemById(id);
                           std::size_t b = 0, e = 0;
                           // The family is worked out afresh from its start, because the positions
                           // known when the menu was built may have changed. If the start or the
                           // chosen cell has gone, nothing happens.
                           if (!start || !chosen || !familyOf(*start, b, e)) return;
                           for (std::size_t k = b; k < e; ++k)
                           {
                               // Clears the mark on the other members in the same pass, so one
                               // member is current afterwards. This has to come before
                               // setupItems(), whose layout gives the cell to the current member.
                               order[k]->currentMember = order[k] == chosen;
                               AM_STD::logPrintf("%s", order[k]->label.c_str());
                           }
                           if (iPaletteClient* client = activeClient()) client->itemChanged(id, 1);
                           setupItems();
                           invalidate();
                       });
    }
    viewMan->showMenuAt(point, 0, menu);
}

// The old cell's handler hears of the leaving before the new one hears of the entering. The early
// return keeps movements inside one cell from restarting its icon or causing repaints.
void AM_View_Palette::setHover(PaletteItem* item, const vec2& point)
{
    if (item == hoverItem) return;
    if (hoverItem && hoverItem->mouseHandler) hoverItem->mouseHandler->mouseLeft(point, *hoverItem);
    hoverItem = item;
    if (item && item->mouseHandler) item->mouseHandler->mouseEntered(point, *item);
    invalidate();
    if (!item || item->kind == PaletteItem::kHeader || item->kind == PaletteItem::kPlain ||
        item->kind == PaletteItem::kSeparator)
        return;
    // The icon plays again from its start, and the info line names the cell and its group.
    item->appear = 0.0f;
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    if (!line) return;
    // Limits the texts for the info line to 31 bytes, counted after localisation.
    const auto cut = [](std::string text) { return text.size() > 31 ? text.substr(0, 31) : text; };
    iPaletteClient* client = activeClient();
    const std::vector<std::string>* groups = client ? &client->getGroupNames() : nullptr;
    // The group number comes from the cell and is checked against the names before use; a number
    // without a name gives an empty text.
    const std::string group = groups && item->group >= 0 && static_cast<std::size_t>(item->group) < groups->size()
                                  ? (*groups)[static_cast<std::size_t>(item->group)]
                                  : std::string();
    line->setValueAndSecondaryText(cut(localize(item->label.c_str())).c_str(), nullptr);
    line->setNameText(cut(localize(group)).c_str());
    viewMan->showInfoLine(0);
}

bool AM_View_Palette::mouseEnter(const vec2&, const vec2& point)
{
    setHover(itemAt(point), point);
    return true;
}

void AM_View_Palette::mouseMoved(const vec2&, const vec2& point)
{
    setHover(itemAt(point), point);
}

void AM_View_Palette::mouseExited(const vec2&, const vec2& point)
{
    setHover(nullptr, point);
}

bool AM_View_Palette::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    // The client may use up the key by returning true; otherwise it goes on to the base control.
    if (iPaletteClient* client = activeClient())
        if (client->handleKey(code, modifiers)) return true;
    return AM_ViewControl::handleKeyEvent(code, modifiers);
}

// --- the edit menu -----------------------------------------------------------------------------

namespace
{
// The palette's entries: the field in the high bits of the item word, the value below.
enum PaletteMenuField : std::int32_t
{
    kPaletteMenuGroup = 1,
    kPaletteMenuLabel = 2,
    kPaletteMenuAlign = 3,
    kPaletteMenuSpanX = 4,
    kPaletteMenuSpanY = 5,
    kPaletteMenuClient = 6,
    kPaletteMenuSatellite = 7,
};

// The value has 8 bits and must stay below 256. Field 4 with value 3 gives 4 * 256 + 3 = 1027;
// executeMenuCommand() gets 4 back by shifting and 3 by masking.
std::int32_t paletteMenuEntry(std::int32_t field, std::int32_t value)
{
    return AM_PopupEntries::command(AM_EditMenuCmd_ControlSpecific, field << 8 | value);
}

// Every control of the tree, depth first, leaving out those being deleted.
void collectPaletteControls(AM_ViewControl* first, std::vector<AM_ViewControl*>& found, std::int32_t& visited)
{
    for (AM_ViewControl* c = first; c; c = c->nextControl())
    {
        // Skips the children along with the control, since the descent comes after this line.
        if (c->getFlags() & AM_ViewControl::kDisposing) continue;
        ++visited;
        found.push_back(c);
        collectPaletteControls(c->firstChildControl(), found, visited);
    }
}
} // namespace

// Adds to the menu the base class builds. At the top level it opens the menu and runs it at the
// end; otherwise it just appends its entries to a menu the caller has begun. The base class is
// called with false for that reason.
bool AM_View_Palette::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    using AM_PopupEntries::checkFlags;
    iPaletteClient* client = activeClient();
    if (client && client->getGroupNames().size() > 1)
    {
        AM_PopupEntries::addSeparator(vm);
        const std::int32_t sub = vm.addSubMenu(0, "Show Groups", nullptr, false);
        const std::vector<std::string>& groups = client->getGroupNames();
        // Stops at 32 groups, the number of bits in shownGroups that the entries toggle.
        for (std::size_t g = 0; g < groups.size() && g < 32; ++g)
            vm.addPopupItem(sub, paletteMenuEntry(kPaletteMenuGroup, static_cast<std::int32_t>(g)), groups[g].c_str(),
                            nullptr, AM_MenuEntry::kOwnedText | checkFlags((shownGroups >> g & 1u) != 0), nullptr);
    }
    // Forgets the cell of an earlier menu. The id is set again below only for kinds whose look can
    // be set, and executeMenuCommand() changes no override while it is 0.
    menuItemId = 0;
    PaletteItem* item = nullptr;
    // Searches by itself instead of calling itemAt(), which leaves out the headers; the entry for
    // moving a group needs a header under the pointer.
    for (PaletteItem* candidate : order)
        if (candidate->shown && candidate->takesCell && contains(candidate->rect, point))
        {
            item = candidate;
            break;
        }
    if (item)
    {
        AM_PopupEntries::addSeparator(vm);
        vm.addPopupItem(0, 0, item->label.c_str(), nullptr, AM_MenuEntry::kOwnedText, nullptr);
        const bool settable = item->kind == PaletteItem::kOnOff || item->kind == PaletteItem::kTwoState ||
                              item->kind == PaletteItem::kChoice || item->kind == PaletteItem::kNumber;
        if (settable)
        {
            menuItemId = item->id;
            const auto names = [&](const char* title, std::int32_t field, const char* const* list, std::size_t count,
                                   std::int32_t current)
            {
                const std::int32_t sub = vm.addSubMenu(0, title, nullptr, false);
                for (std::size_t i = 0; i < count; ++i)
                    vm.addPopupItem(sub, paletteMenuEntry(field, static_cast<std::int32_t>(i)), list[i], nullptr,
                                    checkFlags(static_cast<std::int32_t>(i) == current), nullptr);
            };
            names("Label", kPaletteMenuLabel, kLabelPositionNames, std::size(kLabelPositionNames), item->labelPosition);
            names("Align", kPaletteMenuAlign, kValueAlignNames, std::size(kValueAlignNames), item->valueAlign);
            // A span outside 1 .. 8 is shown as "Default", in line with the fallback that spanOf()
            // uses in the layout.
            const auto span = [](std::int32_t v) { return v >= 1 && v <= 8 ? v : 0; };
            names("Span Columns", kPaletteMenuSpanX, kSpanNames, std::size(kSpanNames), span(item->spanX));
            names("Span Rows", kPaletteMenuSpanY, kSpanNames, std::size(kSpanNames), span(item->spanY));
        }
        // The limit of 256 keeps the group number within the 8 bits an entry has for its value.
        if (item->kind == PaletteItem::kHeader && item->group >= 0 && item->group < 256)
        {
            std::vector<AM_ViewControl*> all;
            std::int32_t visited = 0;
            collectPaletteControls(vm.getRootControl(), all, visited);
            std::vector<AM_View_Palette*> empty;
            for (AM_ViewControl* c : all)
                if (auto* p = dynamic_cast<AM_View_Palette*>(c); p && p != this && p->order.empty()) empty.push_back(p);
            if (!empty.empty())
            {
                const std::int32_t sub = vm.addSubMenu(0, "Move Group To Empty Palette:", nullptr, false);
                for (AM_View_Palette* p : empty)
                    vm.addPopupItem(sub, paletteMenuEntry(kPaletteMenuSatellite, item->group), p->getName(), nullptr,
                                    AM_MenuEntry::kOwnedText, p);
            }
        }
    }
    AM_PopupEntries::addSeparator(vm);
    const std::int32_t clientsMenu = vm.addSubMenu(0, "Palette Clients", nullptr, false);
    std::vector<AM_ViewControl*> all, found;
    std::int32_t visited = 0;
    collectPaletteControls(vm.getRootControl(), all, visited);
    for (AM_ViewControl* c : all)
        if (dynamic_cast<iPaletteClient*>(c)) found.push_back(c);
    for (AM_ViewControl* c : found)
    {
        auto* candidate = dynamic_cast<iPaletteClient*>(c);
        // A check mark shows a client connected to this palette; choosing the entry turns the
        // connection round.
        const bool connected = std::find(clients.begin(), clients.end(), candidate) != clients.end();
        vm.addPopupItem(clientsMenu, paletteMenuEntry(kPaletteMenuClient, 0), c->getName(), nullptr,
                        AM_MenuEntry::kOwnedText | checkFlags(connected), c);
    }
    AM_STD::logPrintf("Palette_MenuMaker visitied %d controls, found %d Palettes", visited,
                      static_cast<int>(found.size()));
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_Palette::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                         const AM_MenuEntry& entry)
{
    const auto word = static_cast<std::uint32_t>(entry.id);
    const auto command = static_cast<std::int32_t>(word & 0xFFFFu);
    const auto item = static_cast<std::int32_t>(word >> 16);
    // Item numbers below 256 belong to no palette field and go to the base class, as do other
    // commands and other menus. Fields start at 1 for this reason.
    if (kind != kEditMenuKind || entryNumber == 0 || command != AM_EditMenuCmd_ControlSpecific || item < (kPaletteMenuGroup << 8))
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    const std::int32_t field = item >> 8, value = item & 0xFF;
    // The exclusive or turns over the one bit of the group; the layout run by setupItems() below
    // then shows or hides its cells.
    if (field == kPaletteMenuGroup)
        shownGroups ^= 1u << value;
    else if (field == kPaletteMenuSatellite)
    {
        if (auto* target = dynamic_cast<AM_View_Palette*>(static_cast<AM_ViewControl*>(entry.payload)))
            addSatellite(value, target);
    }
    else if (field == kPaletteMenuClient)
    {
        auto* client = dynamic_cast<iPaletteClient*>(static_cast<AM_ViewControl*>(entry.payload));
        if (!client) return true;
        const bool connected = std::find(clients.begin(), clients.end(), client) != clients.end();
        connectClient(client, !connected);
    }
    else if (ItemOverride* o = menuItemId ? findOverride(menuItemId, true) : nullptr)
    {
        // Kept as the cell's override, so the choice outlives the client's next refresh.
        std::int32_t ItemOverride::*target = field == kPaletteMenuLabel   ? &ItemOverride::labelPosition
                                             : field == kPaletteMenuAlign ? &ItemOverride::valueAlign
                                             : field == kPaletteMenuSpanX ? &ItemOverride::spanX
                                                                          : &ItemOverride::spanY;
        // A choice of "Default" stores 0 in the field and keeps the override. overridesChanged
        // makes the setupItems() call below copy it into the cell.
        o->*target = value;
        overridesChanged = true;
    }
    setupItems();
    invalidate();
    return true;
}

// Paints the dragged cell at the pointer, in the rectangle mouseDrag() keeps up to date. The
// swatch is preferred, then the icon, and a cell with neither shows its label.
void AM_View_Palette::drawInto(AM_Context& context)
{
    if (!pressedItem || !dragging) return;
    if (AM_Graphic* icon = pressedItem->swatch ? pressedItem->swatch.get() : iconOf(*pressedItem))
    {
        AM_STD::logPrintf("Tyring to draw this...");
        icon->paint(context, dragRect, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
        return;
    }
    context.setColourRGBA32(0xff8800ffu);
    context.setFontSize(labelFontSize);
    context.drawText(pressedItem->label.c_str(), dragRect, 1, 1);
}
