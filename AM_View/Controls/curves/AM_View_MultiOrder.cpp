/*
 * Shows the waves of an attached multipoint editor as a row of small curves that can be selected,
 * dragged into a new order, copied or morphed. The editor owns the waves; this control keeps only
 * a reduced curve of each, plus a stale flag that tells the timer to fetch it again. Mouse and
 * menu actions call the editor and then mark or rearrange the local curves, while the timer slides
 * thumbnails towards their target places and refreshes stale ones. The link to the editor is kept
 * on both sides, so each change of editor releases the old one before joining the new. currentWave
 * is the selected wave, and previousWave trails behind it so that the range between them can be
 * highlighted.
 */
#include "AM_View/Controls/curves/AM_View_MultiOrder.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/curves/AM_View_Multipoint.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kOrderCurveKinds[] = {0x204};
const std::int32_t kOrderClusterKinds[] = {0x304};
const std::int32_t kOrderSelectKinds[] = {kParamKind_Float};
const std::int32_t kOrderModeKinds[] = {kParamKind_Int};
const AM_ViewPortDefinition kOrderPorts[] = {{0, "Curve", 1, kOrderCurveKinds},
                                             {1, "Cluster", 1, kOrderClusterKinds},
                                             {2, "Select", 1, kOrderSelectKinds},
                                             {3, "Mode", 1, kOrderModeKinds}};
// The place in this table is the slot number that draw passes to getColour: 0 is the background, 1
// the border, 5 the selected border and 6 the tween border. Reordering the names would change
// which colour each part gets.
const AM_Name32 kOrderColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Dot"),
                                   AM_Name32("Line"),       AM_Name32("Text"),   AM_Name32("SelectBorder"),
                                   AM_Name32("TweenBorder")};
const AM_Name32 kOrderGraphics[] = {AM_Name32("Background")};
} // namespace

// All thumbnails start at kMiddle with targets spread over sixteenths of the width, so the first
// timer ticks fan them out. Each curve is a flat middle line until the editor delivers a real one.
AM_View_MultiOrder::AM_View_MultiOrder(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    for (std::int32_t k = 0; k < kThumbnails; ++k)
    {
        rects[k] = bounds;
        position[k] = kMiddle;
        target[k] = static_cast<float>(k) / 16.0f;
        std::fill(std::begin(curve[k]), std::end(curve[k]), 0.5f);
    }
    // The counts 4, 7 and 1 are written by hand and have to match the port, colour and graphic
    // tables above.
    declareResources(0, 4, kOrderPorts, 0, nullptr, 7, kOrderColours, 1, kOrderGraphics, true);
    setTimerActive(true);
    layoutAll();
}

AM_View_MultiOrder::~AM_View_MultiOrder()
{
    // Tells the editor to let go of this control before it disappears.
    if (editor) editor->attachOrderControl(nullptr);
}

// Ignores indices out of range and waves already marked, so staleCount stays equal to the number
// of set flags. timerTick relies on that count to skip its search when nothing is waiting.
void AM_View_MultiOrder::markStale(std::int32_t k)
{
    if (k < 0 || k >= kThumbnails || stale[k]) return;
    stale[k] = true;
    ++staleCount;
}

void AM_View_MultiOrder::markAllStale()
{
    for (std::int32_t k = 0; k < kThumbnails; ++k)
        markStale(k);
}

// Sets both wave indices together, so the change shows at once with no tween. It does not call the
// editor's selectWave, since it answers a message that came from the editor.
void AM_View_MultiOrder::showWave(std::int32_t wave)
{
    currentWave = previousWave = std::clamp(wave, 0, kThumbnails - 1);
    invalidate();
}

// Clears the link only if it still points to the given editor, so a late call from a former editor
// cannot cut a newer link.
void AM_View_MultiOrder::detachEditor(AM_View_Multipoint* gone)
{
    if (editor == gone) editor = nullptr;
}

// Passing null just detaches. The stale marks then wait, because timerTick fetches curves only
// while an editor is attached.
void AM_View_MultiOrder::attach(AM_View_Multipoint* e)
{
    if (editor) editor->attachOrderControl(nullptr);
    editor = e;
    markAllStale();
    if (editor) editor->attachOrderControl(this);
    invalidate();
}

void AM_View_MultiOrder::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_ViewControl::setProperty(name, id, value);
    if (!name || !value || std::strcmp(name, "clientmultipoint") != 0) return;
    // The old link is dropped before the search, so a name that is not found leaves the control
    // without an editor.
    if (editor) editor->attachOrderControl(nullptr);
    editor = nullptr;
    AM_GuiObject* root = viewMan ? viewMan->getRootControl() : nullptr;
    // The cast also yields null for a control of another type, which is then reported like a
    // missing one.
    auto* found = dynamic_cast<AM_View_Multipoint*>(root ? findGuiObjectByName(root, value) : nullptr);
    markAllStale();
    if (!found)
    {
        AM_STD::logPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...", getName(), value);
        return;
    }
    editor = found;
    editor->attachOrderControl(this);
}

void AM_View_MultiOrder::outputProperties(std::FILE* file)
{
    AM_ViewControl::outputProperties(file);
    // Writes the link under the name that setProperty compares with, so the two strings must stay
    // the same.
    if (editor && file)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientmultipoint' id='1' value='%s'", getName(),
                     editor->getName());
}

bool AM_View_MultiOrder::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // The base class adds its entries with topLevel false, because this method has already begun
    // the menu and will run it itself at the end.
    AM_ViewControl::buildEditMenu(point, false);
    AM_PopupEntries::addSeparator(vm);
    const std::int32_t sub = vm.addSubMenu(0, "Attach MultiPoint", nullptr, false);
    MenuTypeQuery query;
    query.typeName = AM_View_Multipoint::typeRecord.typeName;
    query.command = kCmdAttach;
    query.current = editor;
    query.skipWithin = this;
    notifyAllControls(kMsg_MenuSameType, sub, &query);
    return topLevel ? vm.runMenu(0) : true;
}

bool AM_View_MultiOrder::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                            const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    // Only the low 16 bits of the id hold the command, so the upper bits are masked off before
    // comparing.
    if (kind == kEditMenuKind && (static_cast<std::uint32_t>(entry.id) & 0xFFFFu) == kCmdAttach)
    {
        // The payload is read back as an AM_ViewControl pointer and must have been stored as
        // exactly that type. If it is not a multipoint editor the cast gives null and attach
        // detaches.
        attach(dynamic_cast<AM_View_Multipoint*>(static_cast<AM_ViewControl*>(entry.payload)));
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

std::int32_t AM_View_MultiOrder::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                std::int32_t argument, void* data)
{
    if (message == kMsg_LayerChanged && editor && sender == static_cast<AM_Object*>(editor))
        showWave(argument);
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// Any change of visibility, on or off, gathers the thumbnails in the middle again and has every
// curve fetched anew.
void AM_View_MultiOrder::visibilitySet(bool)
{
    for (std::int32_t k = 0; k < kThumbnails; ++k)
    {
        position[k] = kMiddle;
        target[k] = static_cast<float>(k) / 16.0f;
    }
    markAllStale();
    layoutAll();
}

// Turns a position from 0 to 1 into a rectangle. Neighbours are (width - 6) / 16 apart and (width
// - 36) / 16 wide, so the gap at rest is 30 / 16 = 1.875 at any size: a width of 356 gives
// thumbnails of 20 placed 21.875 apart.
void AM_View_MultiOrder::layoutThumbnail(std::int32_t k)
{
    rects[k] = {bounds.x + 3.5f + (bounds.width - 6) * position[k], bounds.y + 0.5f, (bounds.width - 36) / 16,
                bounds.height - 1};
}

void AM_View_MultiOrder::layoutAll()
{
    for (std::int32_t k = 0; k < kThumbnails; ++k)
        layoutThumbnail(k);
}

std::int32_t AM_View_MultiOrder::thumbnailAt(const vec2& p) const
{
    for (std::int32_t k = 0; k < kThumbnails; ++k)
    {
        const AM_Rect& r = rects[k];
        if (p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height) return k;
    }
    return -1;
}

// Looks at x only, so the pointer may leave the row vertically during a drag. Between thumbnails
// it returns currentWave, which the callers take as no change.
std::int32_t AM_View_MultiOrder::thumbnailUnderDrag(const vec2& p) const
{
    for (std::int32_t k = 0; k < kThumbnails; ++k)
        if (p.x > rects[k].x && p.x - rects[k].x < rects[k].width) return k;
    return currentWave;
}

void AM_View_MultiOrder::timerTick()
{
    bool moved = false;
    for (std::int32_t k = 0; k < kThumbnails; ++k)
    {
        if (position[k] == target[k]) continue;
        float d = target[k] - position[k];
        // Covers 0.4 of the remaining way per tick, then at most 0.005 once within 0.01, so the
        // thumbnail really arrives instead of creeping for ever. A distance of 0.1 moves by 0.04;
        // one of 0.008 takes steps of 0.005 and 0.003.
        d = std::fabs(d) > 0.01f ? 0.4f * d : std::clamp(d, -0.005f, 0.005f);
        position[k] += d;
        layoutThumbnail(k);
        moved = true;
    }
    if (dragState == 0 && previousWave != currentWave && --tweenCounter <= 0)
    {
        const std::int32_t n = std::abs(currentWave - previousWave);
        // The condition above ensures n is not 0. Integer division gives a counter of 2 for n = 1,
        // 1 for n = 2 or 3, and 0 from 4 upwards; both 1 and 0 let the next step happen on the
        // next tick.
        tweenCounter = (1 - (-3 / n)) / 2;
        previousWave += currentWave > previousWave ? 1 : -1;
        invalidate();
    }
    if (staleCount > 0 && editor)
        for (std::int32_t k = 0; k < kThumbnails; ++k)
        {
            if (!stale[k]) continue;
            // Only one stale wave is fetched per tick, which spreads the work after markAllStale
            // over many ticks. A sample of 1 becomes 0.1, near the top of the thumbnail, and -1
            // becomes 0.9, near the bottom.
            const float* summary = editor->getWaveSummary(k, kCurvePoints);
            for (std::int32_t j = 0; j < kCurvePoints; ++j)
                curve[k][j] = 0.5f - 0.4f * summary[j];
            stale[k] = false;
            --staleCount;
            invalidate();
            return;
        }
    if (moved) invalidate();
}

// The blocks are recorded before the edit changes them and the undo step is committed after it, so
// each menu action can be undone as one.
void AM_View_MultiOrder::undoableEdit(const std::function<void()>& edit)
{
    if (editor) editor->recordBlocksUndo();
    edit();
    if (viewMan) viewMan->commitUndo();
}

void AM_View_MultiOrder::morphTo(std::int32_t h)
{
    tweenCounter = 2;
    // Starting the tween at h lets the highlighted range shrink towards currentWave on the
    // following ticks.
    previousWave = h;
    if (editor)
    {
        editor->morphWaves(h, currentWave);
        // Marks only the waves strictly between the two ends: with h = 6 and currentWave = 2 these
        // are 3, 4 and 5.
        for (std::int32_t k = std::min(h, currentWave) + 1; k < std::max(h, currentWave); ++k)
            markStale(k);
    }
    invalidate();
}

void AM_View_MultiOrder::duplicateTo(std::int32_t h)
{
    if (editor)
    {
        editor->copyWave(currentWave, h);
        markStale(h);
    }
    invalidate();
}

void AM_View_MultiOrder::exchangeWith(std::int32_t h)
{
    if (editor)
    {
        editor->moveWave(currentWave, h);
        // The waves between shift by one place too, so all of them are drawn afresh.
        for (std::int32_t k = std::min(h, currentWave); k <= std::max(h, currentWave); ++k)
            markStale(k);
    }
    invalidate();
}

bool AM_View_MultiOrder::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    lastPointer = point;
    if (modifiers & AM_Modifier::Secondary)
    {
        menuWave = thumbnailAt(point);
        if (menuWave >= 0 && menuWave != currentWave && viewMan)
        {
            // The actions capture a copy of the index, so they do not depend on menuWave keeping
            // its value.
            const std::int32_t h = menuWave;
            AM_Menu::Menu menu(viewMan);
            menu.addAction("Morph", false, [this, h] { undoableEdit([this, h] { morphTo(h); }); });
            menu.addAction("Duplicate", false, [this, h] { undoableEdit([this, h] { duplicateTo(h); }); });
            menu.addAction("Exchange", false, [this, h] { undoableEdit([this, h] { exchangeWith(h); }); });
            viewMan->showMenuAt(point, 0, menu);
            return false;
        }
    }
    // A gesture that changes waves is one undo step of the editor's blocks, closed when
    // the press or the release returns.
    if (editor && (modifiers & (AM_Modifier::Control | AM_Modifier::Alt))) editor->recordBlocksUndo();
    if ((modifiers & AM_Modifier::Control) && (modifiers & AM_Modifier::Alt))
    {
        const std::int32_t k = thumbnailAt(point);
        if (k >= 0 && editor) editor->copyWave(currentWave, k);
        return false;
    }
    dragState = 0;
    // Remembers the old selection before a hit replaces it. With Alt it stays as the start of the
    // morph; without Alt it is set equal to the new selection below, so no range is shown.
    previousWave = currentWave;
    if (const std::int32_t k = thumbnailAt(point); k >= 0)
    {
        currentWave = k;
        if (editor) editor->selectWave(k);
        invalidate();
    }
    if (modifiers & AM_Modifier::Alt)
        dragState = 2;
    else
    {
        previousWave = currentWave;
        if (modifiers & AM_Modifier::Control)
        {
            dragState = 1;
            // Stops the timer from moving the grabbed thumbnail, because timerTick skips any whose
            // position equals its target.
            target[currentWave] = position[currentWave];
        }
    }
    return true;
}

AM_DragResult AM_View_MultiOrder::playMouseDrag(const vec2& point)
{
    const std::int32_t i = thumbnailUnderDrag(point);
    if (dragState == 0 && i != currentWave)
    {
        currentWave = previousWave = i;
        invalidate();
        if (editor) editor->selectWave(i);
    }
    else if (dragState == 1)
    {
        AM_Rect& r = rects[currentWave];
        // The dragged rectangle is moved directly by the pointer's travel since the last event and
        // held inside the bounds; its position value is brought up to date only on release.
        r.x = std::clamp(r.x + point.x - lastPointer.x, bounds.x, bounds.x + bounds.width - r.width);
        // The slot comes from the thumbnail's centre: with a width of 320 and the centre 165 from
        // the left, 165 * 16 / 320 = 8.25 gives slot 8.
        dropSlot = bounds.width > 0
                       ? static_cast<std::int32_t>((r.x + r.width / 2 - bounds.x) * 16 / bounds.width)
                       : currentWave;
        dropSlot = std::clamp(dropSlot, 0, kThumbnails - 1);
        // q walks along the slots and leaves one free at dropSlot. Dragging wave 2 to slot 5 sends
        // waves 3, 4 and 5 to slots 2, 3 and 4, leaves slot 5 open and keeps wave 6 at 6. The
        // dragged wave's own target is not touched.
        float q = 0.0f;
        for (std::int32_t k = 0; k < kThumbnails; ++k)
        {
            if (k < currentWave)
            {
                if (dropSlot == k) q += 1.0f / 16;
                target[k] = q;
                q += 1.0f / 16;
            }
            else if (k == currentWave)
            {
                if (dropSlot == k) q += 1.0f / 16;
            }
            else
            {
                target[k] = q;
                q += 1.0f / 16;
                if (dropSlot == k) q += 1.0f / 16;
            }
        }
        invalidate();
    }
    else if (dragState == 2 && i != currentWave)
    {
        // previousWave stays at the wave selected before the press, so the range to be morphed on
        // release grows and shrinks with the pointer.
        currentWave = i;
        if (editor) editor->selectWave(i);
        invalidate();
    }
    lastPointer = point;
    return AM_DragResult::KeepPointer;
}

void AM_View_MultiOrder::playMouseUp(const vec2&)
{
    if (dragState == 1)
    {
        const std::int32_t f = currentWave, t = dropSlot;
        float kept[kCurvePoints];
        std::copy(std::begin(curve[f]), std::end(curve[f]), kept);
        const AM_Rect keptRect = rects[f];
        // Shifts the curves, positions and rectangles between the two places by one, in step with
        // the editor's moveWave. The loop direction matters: each entry is read before it is
        // overwritten, and the dragged one is saved beforehand.
        if (f < t)
            for (std::int32_t k = f; k < t; ++k)
            {
                std::copy(std::begin(curve[k + 1]), std::end(curve[k + 1]), curve[k]);
                position[k] = position[k + 1];
                rects[k] = rects[k + 1];
            }
        else
            for (std::int32_t k = f; k > t; --k)
            {
                std::copy(std::begin(curve[k - 1]), std::end(curve[k - 1]), curve[k]);
                position[k] = position[k - 1];
                rects[k] = rects[k - 1];
            }
        if (editor)
        {
            // The move has to come first, since only then does index t refer to the dragged wave.
            editor->moveWave(f, t);
            editor->selectWave(t);
        }
        currentWave = previousWave = t;
        std::copy(std::begin(kept), std::end(kept), curve[t]);
        rects[t] = keptRect;
        // Derives a position from where the thumbnail was dropped, so it slides into its slot from
        // about there. A width of zero would otherwise divide by zero.
        position[t] = bounds.width > 0 ? (keptRect.x - bounds.x) / bounds.width : 0.0f;
        for (std::int32_t k = 0; k < kThumbnails; ++k)
            target[k] = static_cast<float>(k) / 16.0f;
        layoutAll();
        invalidate();
    }
    else if (dragState == 2)
    {
        tweenCounter = 2;
        if (editor)
        {
            editor->morphWaves(previousWave, currentWave);
            for (std::int32_t k = std::min(previousWave, currentWave) + 1;
                 k < std::max(previousWave, currentWave); ++k)
                markStale(k);
        }
    }
    // Back at 0, the timer may run the tween again, which it holds during a reordering or morphing
    // drag.
    dragState = 0;
}

void AM_View_MultiOrder::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // Prefers the control's own colour, then a named one from the view manager, and gives null
    // without a manager, which is why fill and edge are tested before use.
    auto resolve = [&](std::int32_t slot, const char* fallback)
    {
        AM_Colour* c = getColour(slot);
        return c ? c : viewMan ? viewMan->findColour(fallback) : nullptr;
    };
    AM_Colour* fill = resolve(0, "trans black");
    AM_Colour* border = resolve(1, "grey");
    AM_Colour* selectedColour = resolve(5, "orange");
    AM_Colour* tween = resolve(6, "yellow");
    const std::int32_t lo = std::min(currentWave, previousWave), hi = std::max(currentWave, previousWave);
    for (std::int32_t step = 0; step < kThumbnails; ++step)
    {
        // The current thumbnail goes last, on top of the others.
        const std::int32_t k = step < currentWave ? step : step == kThumbnails - 1 ? currentWave : step + 1;
        const AM_Rect& r = rects[k];
        if (fill)
        {
            context.setColour(fill);
            context.fillRect(r);
        }
        // The selected border takes precedence over the tween border at the current end of the
        // range. The curve below is drawn in the same colour, as none is set in between.
        AM_Colour* edge = k == currentWave ? selectedColour : (k >= lo && k <= hi) ? tween : border;
        if (edge) context.setColour(edge);
        context.strokeRect(r, 1.0f);
        vec2 prev{};
        for (std::int32_t j = 0; j < kCurvePoints; ++j)
        {
            // Point 0 lies one unit inside the left edge and point 19 one unit inside the right.
            // Curve values grow downwards, with 0 at the top.
            const vec2 p{r.x + 1 + static_cast<float>(j) * (r.width - 2) / 19,
                         r.y + 1 + (r.height - 2) * curve[k][j]};
            if (j > 0) context.drawLine(prev, p, 0.5f);
            prev = p;
        }
    }
}
