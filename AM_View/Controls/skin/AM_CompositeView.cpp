/*
 * Draws one graphic, zoomed and panned, over a grey background and lets its adjustments be tried
 * out. Listener ports, keys, mouse and the popup menu all edit a few members (edit graphic,
 * background, zoom, pan, single path, sample size) and then invalidate; draw() turns those into
 * pixels. The graphic is painted into an offscreen context that draw() creates on its first run,
 * and sampling reads that same context, so there is nothing to sample before a first draw.
 * Changing the edit graphic goes through setEditGraphic(), which also brings the linked sliders,
 * the label and the view manager into step.
 */
#include "AM_View/Controls/skin/AM_CompositeView.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include <fmt/format.h>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_SVG.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kFloatType[] = {1};
const std::int32_t kSwitchType[] = {0};
// The position in this table is the index listenerPortChanged() receives, so the order is fixed:
// two steps, background, draw value, then the adjustments in the row order of kAdjustmentRanges.
const AM_ViewPortDefinition kListeners[] = {
    {0, "Prev Graphic", 1, kSwitchType}, {1, "Next Graphic", 1, kSwitchType},
    {2, "Background", 1, kFloatType},    {3, "Value", 1, kFloatType},
    {4, "Exposure", 1, kFloatType},      {5, "Offset", 1, kFloatType},
    {6, "Gamma", 1, kFloatType},         {7, "Hue", 1, kFloatType},
    {8, "Saturation", 1, kFloatType},    {9, "Brightness", 1, kFloatType}};
const AM_Name32 kColourSlots[] = {AM_Name32("CompositeViewBackground"), AM_Name32("Text"),
                                  AM_Name32("Highlight")};
const AM_Name32 kGraphicSlots[] = {AM_Name32("Alpha"), AM_Name32("Shape")};
// The owner half of a menu entry's id. mouseDown() packs it with a command number and
// executeMenuCommand() takes the two apart again to tell this view's commands from a picked
// graphic.
constexpr std::int32_t kOwner = AM_EditMenuCmd_ControlSpecific;
constexpr std::int32_t kGraphicOwner = AM_EditMenuCmd_SetGraphic;
constexpr std::uint32_t kFlagListed = AM_GuiObject::kFlagEditable; // graphics listed for editing
// A current graphic with this flag gets no entry of its own in the popup menu.
constexpr std::uint32_t kFlagTransient = 0x200000;

struct AdjustmentClipboard
{
    float values[AM_CompositeView::kNumAdjustments] = {};
    // Tells copied values that happen to be all zero from nothing copied yet; Paste is enabled by
    // this alone.
    bool filled = false;
};
// One static instance serves every composite view, so adjustments copied in one view can be pasted
// in another.
AdjustmentClipboard& adjustmentClipboard()
{
    static AdjustmentClipboard clipboard;
    return clipboard;
}
} // namespace

void AM_Clipboard::addStringItem(Items& items, const std::string& text)
{
    Item item;
    item.setString(text, AM_ViewClipboard::kTextKey);
    items.add(item);
}

// Minimum, maximum, default and drag step. Row i describes adjustment i, which is fed by listener
// kFirstAdjustmentListener + i.
const AM_CompositeView::AdjustmentRange AM_CompositeView::kAdjustmentRanges[kNumAdjustments] = {
    {-12.0f, 12.0f, 0.0f, 0.01f}, {-50.0f, 50.0f, 0.0f, 1.0f},   {-2.0f, 2.0f, 0.0f, 0.01f},
    {0.0f, 360.0f, 0.0f, 1.0f},   {-100.0f, 100.0f, 0.0f, 1.0f}, {-100.0f, 100.0f, 0.0f, 1.0f}};

// The counts 10, 3 and 2 must match the lengths of the three tables above. The offscreen context
// is left to the first draw().
AM_CompositeView::AM_CompositeView(AM_ViewMan* vm, const AM_Rect& rect) : AM_ControlClass(vm, rect)
{
    declareResources(0, 0, nullptr, 10, kListeners, 3, kColourSlots, 2, kGraphicSlots, false);
    setDefaultName(getObjectId());
    setTakesMouseWheel(true);
    setTimerActive(true);
}

AM_CompositeView::~AM_CompositeView() = default;

bool AM_CompositeView::adjustmentClipboardFilled()
{
    return adjustmentClipboard().filled;
}

void AM_CompositeView::clearAdjustmentClipboard()
{
    adjustmentClipboard() = {};
}

// --- the edit graphic -----------------------------------------------------------------------------

void AM_CompositeView::setUpLinkedSliders()
{
    // Pushes the graphic's values out to whatever controls are linked to the adjustment ports;
    // ports with no link are skipped.
    for (std::int32_t i = 0; i < kNumAdjustments; ++i)
    {
        AM_ParameterPort* port = getListenerPort(kFirstAdjustmentListener + i);
        if (!port || !port->owner) continue;
        const AdjustmentRange& r = kAdjustmentRanges[i];
        // Only a slider takes the range, and it gets it before the value. Any other kind of owner
        // just receives the value.
        if (auto* slider = dynamic_cast<AM_View_Slider*>(port->owner))
        {
            slider->minValue = r.minimum;
            slider->maxValue = r.maximum;
            slider->defaultValue = r.defaultValue;
            slider->fixedDragStep = r.step;
        }
        // With no edit graphic the linked controls show the defaults.
        const float v = editGraphic ? AM_Graphic::getAdjustment(editGraphic, i) : r.defaultValue;
        port->owner->setParameterValue(port->port, &v);
    }
}

// Null is accepted: the sliders fall back to their defaults and the label keeps its last text.
// Zoom and pan start afresh, while the single path choice carries over to the new graphic.
void AM_CompositeView::setEditGraphic(AM_Graphic* graphic)
{
    // Must be set before setUpLinkedSliders(), which reads the values from it.
    editGraphic = graphic;
    setUpLinkedSliders();
    if (auto* label = dynamic_cast<AM_View_Label*>(firstChildControl()); label && graphic)
        label->setShortText(graphic->getName());
    zoomSteps = 0.0f;
    panX = panY = 0.0f;
    if (viewMan) viewMan->setCurrentGraphic(graphic);
    invalidate();
}

// Moves to the neighbour by name among the graphics flagged for editing, wrapping at the end.
void AM_CompositeView::step(bool forward)
{
    if (!viewMan) return;
    std::vector<AM_Graphic*> listed;
    for (AM_Tree* t = viewMan->getFirstGraphic(); t; t = t->getNext())
        if (auto* g = dynamic_cast<AM_Graphic*>(t); g && g->hasFlags(kFlagListed)) listed.push_back(g);
    if (listed.empty()) return;
    // Sorting the other way round for a backward step lets the code below always take the
    // following element. With A, B, C and B being edited, backward sorts to C, B, A and picks A;
    // forward from C wraps to A. Equal names keep the view manager's order.
    std::stable_sort(listed.begin(), listed.end(),
                     [forward](const AM_Graphic* a, const AM_Graphic* b)
                     {
                         const int c = strcasecmp(a->getName(), b->getName());
                         return forward ? c < 0 : c > 0;
                     });
    auto at = std::find(listed.begin(), listed.end(), editGraphic);
    // An edit graphic that is not in the list, or none at all, also leads to the first element.
    AM_Graphic* chosen = (at == listed.end() || at + 1 == listed.end()) ? listed.front() : *(at + 1);
    setEditGraphic(chosen);
}

void AM_CompositeView::nextGraphic()
{
    step(true);
}

void AM_CompositeView::previousGraphic()
{
    step(false);
}

void AM_CompositeView::listenerPortChanged(std::int32_t index, const void* value)
{
    // A null value counts as 0, and the switch ports are read as floats too.
    const float v = value ? *static_cast<const float*>(value) : 0.0f;
    AM_STD::logPrintf("AM_CompositeView::listenerPortChanged %d %f", index, static_cast<double>(v));
    if (index < 0 || index > 9) return;
    if (index == 0 || index == 1)
    {
        // A switch going back to 0 must not step a second time.
        if (v == 0.0f) return;
        AM_STD::logPrintf(index == 0 ? "PREVIOUS Graphic" : "NEXT Graphic");
        step(index == 1);
        return;
    }
    if (index == 2)
        background = v;
    else if (index == 3)
        drawValue = v;
    else if (editGraphic)
        editGraphic->setAdjustment(index - kFirstAdjustmentListener, v);
    invalidate();
}

// --- mouse and keys -------------------------------------------------------------------------------

void AM_CompositeView::doubleClick(const vec2&, std::uint32_t)
{
    // -1 stands for all paths. The sample size and sample text are left as they are.
    singlePath = -1;
    zoomSteps = 0.0f;
    panX = panY = 0.0f;
    invalidate();
}

// A plain press only records where a drag starts. A secondary press builds and runs the popup
// menu, whose picks are handled in executeMenuCommand().
bool AM_CompositeView::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (!(modifiers & AM_Modifier::Secondary))
    {
        lastPoint = point;
        return true;
    }
    if (!viewMan) return true;
    AM_ViewMan& vm = *viewMan;
    vm.beginPopupMenu(this, point, 0);
    if (editGraphic)
    {
        vm.addPopupItem(0, AM_PopupEntries::command(kOwner, kCmdSampleHex), "Sample Hex", nullptr, 0,
                        nullptr);
        const std::int32_t sizes = vm.addSubMenu(0, "Sample Size", nullptr, false);
        for (std::int32_t size : {1, 3, 5, 7, 9})
        {
            char text[32];
            std::snprintf(text, sizeof text, "%d Pixels", static_cast<int>(size));
            // The size travels inside the command number: 5 pixels is kCmdSampleSize + 5, and the
            // handler subtracts it again. The text sits in a local buffer that the next pass
            // overwrites, hence kOwnedText.
            vm.addPopupItem(sizes, AM_PopupEntries::command(kOwner, kCmdSampleSize + size), text, nullptr,
                            AM_PopupEntries::checkFlags(size == sampleSize) | AM_MenuEntry::kOwnedText,
                            nullptr);
        }
        AM_PopupEntries::addSeparator(vm);
        if (AM_Graphic* current = vm.getCurrentGraphic(); current && !current->hasFlags(kFlagTransient))
        {
            vm.addPopupItem(0, AM_PopupEntries::command(kOwner, kCmdCurrentGraphic), current->getName(),
                            nullptr, 0, nullptr);
            AM_PopupEntries::addSeparator(vm);
        }
        // Copy and Reset depend on the edit graphic having adjustments, Paste on the shared
        // clipboard being filled.
        const std::uint32_t adjusted = AM_Graphic::hasAdjustments(editGraphic) ? 0 : AM_MenuEntry::kDisabled;
        vm.addPopupItem(0, AM_PopupEntries::command(kOwner, kCmdCopyAdjustments), "Copy Adjustments", nullptr,
                        adjusted, nullptr);
        vm.addPopupItem(0, AM_PopupEntries::command(kOwner, kCmdPasteAdjustments), "Paste Adjustments",
                        nullptr, adjustmentClipboard().filled ? 0 : AM_MenuEntry::kDisabled, nullptr);
        vm.addPopupItem(0, AM_PopupEntries::command(kOwner, kCmdResetAdjustments), "Reset Adjustments",
                        nullptr, adjusted, nullptr);
        AM_PopupEntries::addSeparator(vm);
    }
    // Added even without an edit graphic, so that a first one can be chosen here.
    vm.addGraphicsToMenu(0, kGraphicOwner);
    return vm.runMenu(0);
}

AM_DragResult AM_CompositeView::mouseDrag(const vec2& point)
{
    panX += point.x - lastPoint.x;
    panY += point.y - lastPoint.y;
    // Each call adds only the movement since the previous one. From 100 to 110 and then 115 pans
    // by 10 and 5; without this update the second call would add 15.
    lastPoint = point;
    invalidate();
    return AM_DragResult::KeepPointer;
}

// Alt wins over Control and Control over Shift when several are held; each makes the zoom finer.
void AM_CompositeView::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t modifiers, const vec2&, bool)
{
    float factor = 1.0f;
    if (modifiers & AM_Modifier::Alt)
        factor = 0.001f;
    else if (modifiers & AM_Modifier::Control)
        factor = 0.01f;
    else if (modifiers & AM_Modifier::Shift)
        factor = 0.1f;
    // Counts steps, not a scale; draw() converts them. Only the upper end is capped, and negative
    // steps shrink the graphic.
    zoomSteps = std::min(kMaxZoomSteps, zoomSteps + static_cast<float>(dy) * factor);
    invalidate();
}

void AM_CompositeView::mouseMoved(const vec2& point, const vec2&)
{
    if (!offscreen || !editGraphic) return;
    sampleAt(point);
    invalidate();
}

bool AM_CompositeView::handleKeyEvent(std::int32_t code, std::uint32_t)
{
    switch (code)
    {
    case AM_KeyCode::Left:
        previousGraphic();
        return true;
    case AM_KeyCode::Right:
        nextGraphic();
        return true;
    case '+':
    case '-':
        // From -1 (all paths) '+' goes to path 0, then 1 and so on; '-' walks back and stops at
        // -1.
        if (code == '+')
            ++singlePath;
        else if (singlePath >= 0)
            --singlePath;
        AM_STD::logPrintf("DrawOnePath %d", singlePath);
        invalidate();
        return true;
    default:
        return false;
    }
}

// --- sampling -------------------------------------------------------------------------------------

void AM_CompositeView::sampleAt(const vec2& point)
{
    // Cleared first, so that every early return below leaves no stale sample behind.
    sampleText[0] = '\0';
    if (!offscreen) return;
    AM_BitmapAccess access;
    offscreen->bitmapAccess(access, 0, "sample");
    if (!access.pixels || access.width <= 0 || access.height <= 0) return;
    const float scale = offscreen->getScale();
    // From view coordinates to the nearest offscreen pixel: with bounds.x 10 and scale 2, a point
    // at 20.3 gives 20.6, rounded to 21.
    const auto cx = static_cast<std::int32_t>(std::floor((point.x - bounds.x) * scale + 0.5f));
    const auto cy = static_cast<std::int32_t>(std::floor((point.y - bounds.y) * scale + 0.5f));
    // The sample is a disc, not a square: size 1 reads one pixel, size 3 has radius 1 and reads 5,
    // size 5 has radius 2 and reads 13. Pixels beyond the bitmap are left out of the average.
    const std::int32_t r = sampleSize / 2;
    float sum[4] = {};
    std::int32_t n = 0;
    for (std::int32_t dy = -r; dy <= r; ++dy)
        for (std::int32_t dx = -r; dx <= r; ++dx)
        {
            const std::int32_t x = cx + dx, y = cy + dy;
            if (dx * dx + dy * dy > r * r || x < 0 || y < 0 || x >= access.width || y >= access.height)
                continue;
            const std::uint32_t word = access.pixels[y * access.stride + x];
            // Bytes blue, green, red, alpha from the lowest.
            sum[0] += static_cast<float>((word >> 16) & 0xFFu) / 255.0f;
            sum[1] += static_cast<float>((word >> 8) & 0xFFu) / 255.0f;
            sum[2] += static_cast<float>(word & 0xFFu) / 255.0f;
            sum[3] += static_cast<float>(word >> 24) / 255.0f;
            ++n;
        }
    if (n == 0) return;
    const float a = sum[3] / static_cast<float>(n);
    float k = 1.0f / static_cast<float>(n);
    // Treats the colour as premultiplied and divides the alpha out again: an average red of 0.25
    // at alpha 0.5 becomes 0.5, printed as 80. Alpha 0 is excluded to avoid dividing by zero.
    if (a > 0.0f && a < 1.0f) k /= a;
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const std::uint32_t packed =
        (byte(a) << 24) | (byte(sum[0] * k) << 16) | (byte(sum[1] * k) << 8) | byte(sum[2] * k);
    // Printed from the lowest byte up, so blue, green, red, alpha: opaque pure red reads 0000FFFF.
    std::snprintf(sampleText, sizeof sampleText, "%02X%02X%02X%02X", packed & 0xFFu, (packed >> 8) & 0xFFu,
                  (packed >> 16) & 0xFFu, packed >> 24);
    // A fully empty sample counts as none: draw() shows no text and Sample Hex copies nothing.
    if (std::strcmp(sampleText, "00000000") == 0) sampleText[0] = '\0';
}

// --- menu -----------------------------------------------------------------------------------------

bool AM_CompositeView::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                          const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    const std::int32_t owner = AM_PopupEntries::kindOf(entry.id);
    const std::int32_t commandIndex = AM_PopupEntries::itemOf(entry.id);
    // In the edit menu this view's own entries are taken as handled without any action; the rest
    // go to the base class.
    if (kind == kEditMenuKind)
        return owner == kOwner ? true : AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    if (kind != 0) return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    if (owner == kGraphicOwner)
    {
        // The cast is unchecked, so an entry added under kGraphicOwner must carry an AM_Graphic or
        // null as its payload.
        if (auto* graphic = static_cast<AM_Graphic*>(entry.payload))
        {
            AM_STD::logPrintf("setting EditGraphic: %s", graphic->getName());
            setEditGraphic(graphic);
        }
        return true;
    }
    if (owner != kOwner) return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    AdjustmentClipboard& clip = adjustmentClipboard();
    if (commandIndex == kCmdSampleHex)
    {
        if (sampleText[0] && viewMan && viewMan->getClipboard())
        {
            AM_Clipboard::Items items;
            AM_Clipboard::addStringItem(items, sampleText);
            viewMan->getClipboard()->copy(std::move(items));
        }
    }
    else if (commandIndex > kCmdSampleSize && commandIndex <= kCmdSampleSize + 9)
        sampleSize = commandIndex - kCmdSampleSize;
    else if (commandIndex == kCmdCopyAdjustments && editGraphic)
    {
        for (std::int32_t i = 0; i < kNumAdjustments; ++i)
            clip.values[i] = AM_Graphic::getAdjustment(editGraphic, i);
        clip.filled = true;
    }
    else if ((commandIndex == kCmdPasteAdjustments && editGraphic && clip.filled) ||
             (commandIndex == kCmdResetAdjustments && editGraphic))
    {
        // Paste and Reset share the loop. Reset writes 0, which is the default in every row of
        // kAdjustmentRanges.
        for (std::int32_t i = 0; i < kNumAdjustments; ++i)
            editGraphic->setAdjustment(i, commandIndex == kCmdPasteAdjustments ? clip.values[i] : 0.0f);
        // The values changed behind the sliders' backs, so they are read again from the graphic.
        setUpLinkedSliders();
        invalidate();
    }
    else if (commandIndex == kCmdCurrentGraphic && viewMan && viewMan->getCurrentGraphic())
        setEditGraphic(viewMan->getCurrentGraphic());
    return true;
}

// --- drawing --------------------------------------------------------------------------------------

void AM_CompositeView::updateOffScreenContext()
{
    if (!offscreen || !viewMan) return;
    const float scale = viewMan->getGuiScale();
    // Truncated to whole pixels: a width of 200.5 at scale 1.5 gives 300.
    const auto w = static_cast<std::int32_t>(bounds.width * scale);
    const auto h = static_cast<std::int32_t>(bounds.height * scale);
    offscreen->setScale(scale, w, h);
    offscreen->resize(w, h);
    invalidate();
}

std::string AM_CompositeView::zoomText() const
{
    // Rounded to the nearest percent, so one step up reads 141 %. The factor is the one the latest
    // draw() computed.
    return fmt::format("{} %", static_cast<int>(zoomFactor * 100.0f + 0.5f));
}

void AM_CompositeView::draw(AM_Context& context)
{
    if (!offscreen && viewMan)
    {
        offscreen = viewMan->createOffscreenContext({0.0f, 0.0f, bounds.width, bounds.height});
        updateOffScreenContext();
    }
    context.setColourRGBAf(background, background, background, 1.0f);
    context.fillRect(bounds);
    // Two steps double the size: 2 gives a factor of 2, 0 gives 1 and -2 gives 0.5.
    zoomFactor = std::pow(std::sqrt(2.0f), zoomSteps);
    if (!offscreen) return;
    offscreen->clear();
    if (editGraphic)
    {
        const float w = editGraphic->getWidth() * zoomFactor;
        const float h = editGraphic->getHeight() * zoomFactor;
        // Centred in the view and then shifted by the pan. The offscreen context starts at 0, 0,
        // so bounds.x and bounds.y stay out of it.
        const AM_Rect where{(bounds.width - w) / 2.0f + panX, (bounds.height - h) / 2.0f + panY, w, h};
        // Of an SVG only the chosen path is drawn (every path for -1); the graphic draws all of
        // them again elsewhere.
        auto* svg = dynamic_cast<AM_View_SVG*>(editGraphic);
        if (svg) svg->setSoloLayer(singlePath);
        editGraphic->paint(*offscreen, where, drawValue, 0.0f, 1.0f, nullptr, nullptr);
        if (svg) svg->setSoloLayer(-1);
    }
    // The background went straight to the target context, so samples taken from the offscreen one
    // hold the graphic alone.
    offscreen->drawOffscreen(context, bounds, 0);
    if (!editGraphic) return;
    // The opposite grey of the background, for contrast: a background of 0.2 gives text at 0.8.
    const float grey = 1.0f - background;
    context.setColourRGBAf(grey, grey, grey, 1.0f);
    context.setFontSize(9.0f);
    const AM_Rect line{bounds.x, bounds.y + bounds.height - 16.0f, bounds.width, 16.0f};
    context.drawText(zoomText().c_str(), line, 0, 0);
    if (sampleText[0]) context.drawText(sampleText, {line.x, line.y - 20.0f, line.width, line.height}, 0, 0);
}
