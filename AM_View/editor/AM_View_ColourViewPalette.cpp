// The colour view as the client of its palette: the option cells and the colour cells,
// how they are refreshed from the editor's colours, the per-cell mouse handler, and the
// swatch each colour cell draws.
#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/editor/AM_View_ColourView.h"
#include "AM_View/editor/AM_View_Palette.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The option cells have ids 0 to 10, in the order of their labels in declarePaletteItems, with the
// two scroll cells last. The marks in updateItems and the cases in itemChanged depend on the same
// numbers, so a new option has to be entered in all these places.
constexpr std::int32_t kOptionCells = 11;
constexpr std::int32_t kScrollUp = 9;
constexpr std::int32_t kScrollDown = 10;

bool isDefaultName(std::string_view name)
{
    return name.starts_with("default") || name.starts_with("WireC");
}

// Bytes outside A to Z are returned unchanged, so the sort order doesn't depend on the locale.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool lessIgnoringCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lowerAscii(x) < lowerAscii(y); });
}

struct CellShape
{
    std::int32_t spanX, spanY, labelMode;
    float swatchSize;
};

// The spans count grid cells of the palette, and the swatch size is a percentage of the cell's
// shorter side. With labels the swatch shrinks to 60 or 70 percent; without them it takes 95.
CellShape cellShape(bool labels, bool large)
{
    if (labels) return large ? CellShape{4, 4, 3, 70.0f} : CellShape{3, 2, 3, 60.0f};
    return large ? CellShape{3, 3, 0, 95.0f} : CellShape{2, 2, 0, 95.0f};
}

void setSwatchColour(AM_ColourSwatch& swatch, std::int32_t slot, AM_Colour* c)
{
    swatch.setColour(slot, c);
    swatch.notifyBoss(AM_ViewControl::kKindControl, kMsg_GraphicChanged, 0, &swatch);
}
} // namespace

// --- the swatch ------------------------------------------------------------------------------

AM_ColourSwatch::AM_ColourSwatch() : AM_RoundRect(nullptr, 0)
{
    border = 0.1f;
    radius = 0.1f;
}

// Draws, from the back, a white square, two black quarters that make it a checker, the sample from
// slot 0 and the frame from slot 1; a missing colour leaves its part out. The square is size
// percent of the shorter side: 40 by 30 at size 70 gives g = 21. It is centred across, while
// topOffset, a percentage of the height, places it downwards.
void AM_ColourSwatch::paint(AM_Context& context, const AM_Rect& rect, float, float, float, const AM_Colour*,
                            const AM_Colour*)
{
    const float g = std::min(rect.width, rect.height) * size / 100.0f;
    const float left = rect.x + (rect.width - g) / 2.0f;
    const float top = rect.y + rect.height * topOffset / 100.0f;
    // Border is scaled by 25, so 0.04 gives a frame 1 unit wide and 2/25 one of 2 units. A frame
    // wider than half the square is cut to half, which keeps the inner square from getting a
    // negative size.
    float f = border * 25.0f;
    if (2.0f * f > g) f = g / 2.0f;
    if (const AM_Colour* sample = getColour(0))
    {
        const AM_Rect inner{left + f, top + f, g - 2.0f * f, g - 2.0f * f};
        const float half = inner.width / 2.0f;
        context.setColourRGBA32(0xFFFFFFFFu);
        context.fillRect(inner);
        // A translucent colour shows the checker through.
        context.setColourRGBA32(0x000000FFu);
        context.fillRect(AM_Rect{inner.x, inner.y, half, half});
        context.fillRect(AM_Rect{inner.x + half, inner.y + half, inner.width - half, inner.height - half});
        context.setColour(sample);
        context.fillRect(inner);
    }
    if (const AM_Colour* frame = getColour(1))
    {
        context.setColour(frame);
        context.strokeRect(AM_Rect{left + f / 2.0f, top + f / 2.0f, g - f, g - f}, f);
    }
}

// --- the cells -------------------------------------------------------------------------------

void AM_View_ColourView::declarePaletteItems()
{
    static const char* const kOptionLabels[kOptionCells] = {"Editable", "Default", "Full",     "Alpha",
                                                             "Single",   "Gradient", "Mini",   "Labels",
                                                             "SortHue",  "ScrollUp", "ScrollDown"};
    // Declares a fixed set of cells. updateItems later fills or hides the colour cells but doesn't
    // add one, so kColourCells is the most colours that can be listed at a time.
    items.clear();
    items.reserve(static_cast<std::size_t>(kOptionCells + kColourCells));
    for (std::int32_t id = 0; id < kOptionCells; ++id)
    {
        PaletteItem& item = items.emplace_back();
        item.id = id;
        item.group = 0;
        item.label.assign(kOptionLabels[id]);
        item.kind = id == kScrollUp || id == kScrollDown ? PaletteItem::kPush : PaletteItem::kTwoState;
    }
    for (std::int32_t i = 0; i < kColourCells; ++i)
    {
        PaletteItem& item = items.emplace_back();
        item.id = kFirstColourCell + i;
        item.group = 1;
        item.label.assign(fmt::format("Colour {}", item.id));
        item.kind = PaletteItem::kTwoState;
    }
    groupNames = {"Filter", "Pick", "Edit"};
}

void AM_View_ColourView::updateItems()
{
    // With both options of a pair off, that pair filters nothing. itemChanged keeps them from
    // being on together, but turning one off doesn't turn the other on.
    const bool opacityFilter = Full || Alpha;
    const bool kindFilter = Single || Gradient;
    AM_Colour* black = viewMan ? viewMan->findColour("black") : nullptr;
    AM_Colour* white = viewMan ? viewMan->findColour("white") : nullptr;

    // The colours to list.
    std::vector<AM_Colour*> listed;
    if (viewMan)
    {
        const AM_ObjectHost& host = viewMan->getObjectHost();
        for (std::int32_t i = 0; i < host.getCount(); ++i)
        {
            AM_Object* object = host.entryAt(i).object;
            if (!object || object == this || !object->hasFlags(AM_Colour::kKindColour)) continue;
            auto* c = dynamic_cast<AM_Colour*>(object);
            if (!c || c->isGradientElement() || !c->isEditable()) continue;
            // With both Editable and Default off, the tests for persistence and name are skipped,
            // so transient colours are listed too. With one of them on, a name starting with
            // "default" or "WireC" needs Default and another name needs Editable.
            if (Editable || Default)
            {
                if (!c->isPersistent()) continue;
                if (isDefaultName(c->getName()) ? !Default : !Editable) continue;
            }
            listed.push_back(c);
        }
    }
    // Sorting by name first lets the stable sort by hue below keep colours of equal hue in name
    // order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const AM_Colour* a, const AM_Colour* b) { return lessIgnoringCase(a->getName(), b->getName()); });
    if (SortHue)
    {
        // A blinking colour is grey for now; it sorts by the hue it had before.
        const auto hueOf = [this](const AM_Colour* c) { return c == blinkColour ? blinkSaved.getHue() : c->getHue(); };
        // HSV is recomputed before the sort, so the comparison reads hues that match RGB. The
        // blinking colour is left out, as its present RGB is not its own.
        for (AM_Colour* c : listed)
            if (c != blinkColour) c->rgbToHsv();
        std::stable_sort(listed.begin(), listed.end(),
                         [&](const AM_Colour* a, const AM_Colour* b) { return hueOf(a) < hueOf(b); });
    }

    // The colour cells, in item order.
    const CellShape shape = cellShape(Labels, large);
    std::size_t next = 0;
    std::int32_t assigned = 0;
    std::int32_t lastSpanX = 1, lastSpanY = 1;
    // Colours go to the cells in order until the list runs out. The cells left over are hidden,
    // disabled and lose their object pointer, so that none keeps a colour from an earlier run.
    for (PaletteItem& item : items)
    {
        if (item.id < kFirstColourCell) continue;
        if (next >= listed.size())
        {
            item.shown = item.enabled = item.marked = false;
            item.labelMode = 0;
            item.object = nullptr;
            continue;
        }
        AM_Colour* c = listed[next++];
        ++assigned;
        item.enabled = true;
        item.marked = c == colour;
        item.object = c;
        item.objectType.assign("Colour");
        item.objectFlag = 1;
        item.mouseHandler = paletteMousing.get();
        item.label.assign(c->getName());
        bool shown = true;
        if (kindFilter) shown = c->isGradient() ? Gradient : Single;
        if (shown && opacityFilter) shown = c->hasTransparency(false) ? Alpha : Full;
        item.shown = shown;
        // The swatch is made once per cell and then reused; the static_cast below depends on
        // colour cells getting no other kind of swatch.
        if (!item.swatch)
        {
            auto swatch = std::make_unique<AM_ColourSwatch>();
            swatch->border = 0.04f;
            swatch->radius = 0.02f;
            item.swatch = std::move(swatch);
        }
        auto& swatch = static_cast<AM_ColourSwatch&>(*item.swatch);
        setSwatchColour(swatch, 0, c);
        setSwatchColour(swatch, 1, item.marked ? white : black);
        swatch.border = item.marked ? 2.0f / 25.0f : 1.0f / 25.0f;
        swatch.radius = 0.02f;
        swatch.size = shape.swatchSize;
        item.spanX = shape.spanX;
        item.spanY = shape.spanY;
        item.labelMode = shape.labelMode;
        lastSpanX = item.spanX;
        lastSpanY = item.spanY;
    }

    // The option cells.
    const bool optionMarks[9] = {Editable, Default, Full, Alpha, Single, Gradient, !large, Labels, SortHue};
    PaletteItem* scrollUp = nullptr;
    PaletteItem* scrollDown = nullptr;
    for (PaletteItem& item : items)
    {
        if (item.id >= kOptionCells) continue;
        item.shown = item.enabled = true;
        item.spanY = 1;
        if (item.id <= 8) item.marked = optionMarks[item.id];
        if (item.id == 8) item.spanY = 2;
        if (item.id == kScrollUp || item.id == kScrollDown)
        {
            item.shown = false;
            item.marked = false;
            item.spanY = 2;
            (item.id == kScrollUp ? scrollUp : scrollDown) = &item;
        }
    }

    // Paging by the palette's geometry.
    const AM_View_Palette* palette = getPalette();
    // Without a palette there is no geometry to page by: the scroll cells stay hidden and the
    // colours that passed the filters stay shown.
    if (!palette) return;
    const float marginX = palette->getMarginX();
    const float marginY = palette->getMarginY();
    const float headingSpace = palette->getShowHeadings() ? marginY + palette->getHeadingHeight() : 0.0f;
    const auto floorAtLeastOne = [](float v) { return std::max(1, static_cast<std::int32_t>(std::floor(v))); };
    const std::int32_t columns = floorAtLeastOne((palette->getWidth() - marginX) / (marginX + palette->getCellWidth()));
    const std::int32_t rows =
        floorAtLeastOne((palette->getHeight() - headingSpace) / (marginY + palette->getCellHeight()));
    // The row count below rounds up: 10 filled cells at 4 per row give (10 + 3) / 4 = 3 rows. If 2
    // of them fit on a page, maxFirstRow is 1. Clamping firstRow takes care of a list that has
    // become shorter and of the steps itemChanged adds without a range test of its own.
    const std::int32_t cellsPerRow = std::max(1, columns / std::max(1, lastSpanX));
    const std::int32_t neededRows = (assigned + cellsPerRow - 1) / cellsPerRow;
    const std::int32_t rowsPerPage = rows / std::max(1, lastSpanY);
    const std::int32_t maxFirstRow = std::max(0, neededRows - rowsPerPage);
    firstRow = std::clamp(firstRow, 0, maxFirstRow);
    // A push moves by a fifth of the range, rounded up: maxFirstRow 12 gives (12 + 4) / 5 = 3, so
    // four pushes cross it. In a range of more than 5 rows the step is held to one page, so that
    // no row is jumped over.
    rowStep = std::max(1, (maxFirstRow + 4) / 5);
    if (rowStep > rowsPerPage && maxFirstRow > 5) rowStep = rowsPerPage;
    if (scrollUp)
    {
        scrollUp->shown = maxFirstRow > 0;
        scrollUp->enabled = firstRow > 0;
    }
    if (scrollDown)
    {
        scrollDown->shown = maxFirstRow > 0;
        scrollDown->enabled = firstRow < maxFirstRow;
    }
    // Scrolling hides the first cells that are still shown: firstRow 2 with 4 per row hides 8.
    // Cells already hidden by the filters don't count towards that number.
    std::int32_t toHide = firstRow * cellsPerRow;
    for (PaletteItem& item : items)
    {
        if (toHide <= 0) break;
        if (item.id < kFirstColourCell || !item.shown) continue;
        item.shown = false;
        --toHide;
    }
}

void AM_View_ColourView::itemChanged(std::int32_t id, std::int32_t value)
{
    if (id >= kFirstColourCell)
    {
        // A cell being switched off is ignored, so clicking the current colour doesn't leave the
        // view without one.
        if (value <= 0) return;
        for (PaletteItem& item : items)
            if (item.id == id && item.object)
            {
                auto* c = static_cast<AM_Colour*>(item.object);
                AM_STD::logPrintf("CLICKED inId %d Item %d Colour %s", id, id, c->getName());
                setCurrentColour(c);
                break;
            }
        return;
    }
    AM_STD::logPrintf("inIdentifier %d inValue %d", id, value);
    AM_STD::logPrintf("F.has_value()");
    const bool on = value > 0;
    switch (id)
    {
    case 0: Editable = on; break;
    case 1: Default = on; break;
    case 2:
        Full = on;
        if (on) Alpha = false;
        break;
    case 3:
        Alpha = on;
        if (on) Full = false;
        break;
    case 4:
        Single = on;
        if (on) Gradient = false;
        break;
    case 5:
        Gradient = on;
        if (on) Single = false;
        break;
    case 6: large = value == 0; break;
    case 7: Labels = on; break;
    case 8: SortHue = on; break;
    case kScrollUp: firstRow -= rowStep; break;
    case kScrollDown: firstRow += rowStep; break;
    default: return;
    }
    if (AM_View_Palette* palette = getPalette()) palette->setupItems();
}

// --- the cells' mouse handler ------------------------------------------------------------

bool AM_View_ColourView::ColourPaletteMousing::wantsMouseDown(const vec2&, std::uint32_t modifiers,
                                                              PaletteItem& item)
{
    return item.id >= kFirstColourCell && (modifiers & AM_Modifier::Secondary) != 0;
}

// Returns false whether or not a menu came up. The actions capture the view and the colour, not
// the handler or the cell. A gradient gets one paste entry per element instead of a single one,
// and the element is fetched again by its index when the entry is chosen, in case it is no longer
// there. Delete is offered for persistent colours only.
bool AM_View_ColourView::ColourPaletteMousing::paletteMouseDown(const vec2& point, std::uint32_t modifiers,
                                                                PaletteItem& item)
{
    if (item.id <= 99 || (modifiers & AM_Modifier::Secondary) == 0 || !viewMan) return false;
    auto* c = static_cast<AM_Colour*>(item.object);
    if (!c)
    {
        AM_STD::logPrintf("ugh, colour object not defined");
        return false;
    }
    AM_View_ColourView* v = view;
    AM_Menu::Menu menu(viewMan);
    menu.addAction("Copy Hex", [v, c] { v->copyHexColour(c); });
    if (!c->isGradient())
        menu.addAction("Paste Hex", [v, c] { v->pasteHexColour(c); });
    else
        for (std::int32_t i = 0, n = c->getNumElements(); i < n; ++i)
            menu.addAction(fmt::format("Paste Element {}", i), true, [v, c, i] {
                if (AM_Colour* e = c->getElement(i)) v->pasteHexColour(e);
            });
    if (c->isPersistent())
    {
        menu.addSeparator();
        menu.addAction("Delete", [v, c] { v->deleteColour(c); });
    }
    viewMan->showMenuAt(point, modifiers, menu);
    return false;
}

// Passes the cell's colour on to blink while the pointer is in the cell; mouseLeft passes null to
// end it. A colour cell without a colour passes its null object, and option cells don't touch the
// blink.
void AM_View_ColourView::ColourPaletteMousing::mouseEntered(const vec2&, PaletteItem& item)
{
    if (item.id >= kFirstColourCell) view->startBlink(static_cast<AM_Colour*>(item.object));
}

void AM_View_ColourView::ColourPaletteMousing::mouseLeft(const vec2&, PaletteItem& item)
{
    if (item.id >= kFirstColourCell) view->startBlink(nullptr);
}
