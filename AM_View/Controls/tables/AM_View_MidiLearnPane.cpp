/*
 * Lays a dimmed layer over the editor and turns clicks on the controls beneath it into starting,
 * extending or removing MIDI assignments through the view manager. A press is hit-tested with the
 * pane made click-through, then either handed to the control below (racks, some layer selectors)
 * or read as a choice of parameters to learn. The list of controls beneath feeds both the holes
 * cut in the dimmed layer and the learn states drawn above it, so it has to be refreshed whenever
 * the layout moves. Scrolls, drags and messages therefore start a countdown, and the timer
 * refreshes and redraws on each tick until it runs out. The timer also polls for assignment
 * changes while the pane is visible.
 */
#include "AM_View/Controls/tables/AM_View_MidiLearnPane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/values/AM_View_ControlLink.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// outputProperties leaves the property out at this value, so a listing without clickThroughAlpha
// has to mean 0.2.
constexpr float kListedAlpha = 0.2f;
constexpr std::int32_t kBackgroundColour = 0;

const char* typeNameOf(const AM_ViewControl* control)
{
    const AM_ControlTypeEntry* type = control ? control->getTypeName() : nullptr;
    return type ? type->typeName : nullptr;
}

// The result says whether the control can be learned at all, not whether parameters were found: a
// learnable control with nothing connected gives true and an empty list. The list is cleared
// first, so a false result never leaves old entries behind.
bool learnableParameters(AM_ViewControl* control, std::vector<const AM_ParamInfo*>& list)
{
    list.clear();
    if (!control || !control->isMidiLearnable()) return false;
    control->collectLearnableParameters(list);
    return true;
}

std::int32_t randomPollStart()
{
    // Several panes (one per editor) should not poll the file on the same tick.
    static std::minstd_rand generator{std::random_device{}()};
    return static_cast<std::int32_t>(generator() % 50u);
}
} // namespace

AM_View_MidiLearnPane::AM_View_MidiLearnPane(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    setDrawLevel(kLevel);
    setTimerActive(true);
    pollCounter = randomPollStart();
}

AM_View_MidiLearnPane::~AM_View_MidiLearnPane() = default;

void AM_View_MidiLearnPane::setPaneClickThrough(bool on)
{
    AM_View_Pane::setClickThrough(on);
}

// The qualified call reads the flags of the base control directly and skips any override in the
// classes between.
std::uint32_t AM_View_MidiLearnPane::controlFlagWord() const
{
    return AM_ViewControl::getFlags();
}

// Decides which controls are operated through the pane instead of learned. Being learnable wins:
// such a control is never passed through, whatever its type. Null gives false, which is why
// mouseDown can use the control without a further check once this returns true.
bool AM_View_MidiLearnPane::passesThrough(AM_ViewControl* control)
{
    if (!control || control->isMidiLearnable()) return false;
    if (auto* selector = dynamic_cast<AM_View_LayerSelector*>(control))
        if (selector->isThroughMidiLearn()) return true;
    const char* type = typeNameOf(control);
    return type && std::strcmp(type, "Rack") == 0;
}

// These two kinds are handled as one group when they have several parameters: mouseDown learns all
// of them together and doubleClick unlearns them all. Other controls with several parameters get a
// menu instead.
bool AM_View_MidiLearnPane::isLinkOrButton(AM_ViewControl* control)
{
    return dynamic_cast<AM_View_ControlLink*>(control) || dynamic_cast<AM_View_Button*>(control);
}

// --- finding the controls beneath -----------------------------------------------------------

AM_ViewControl* AM_View_MidiLearnPane::controlBeneath(const vec2& point)
{
    AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (!root) return nullptr;
    const bool was = isClickThrough();
    // The search from the root would otherwise stop at this pane, which lies on top. With the flag
    // on, getControlInPoint below answers null for the pane itself. The former state is put back
    // before returning.
    AM_View_Pane::setClickThrough(true);
    AM_ViewControl* hit = root->getControlInPoint(point, false, nullptr);
    AM_View_Pane::setClickThrough(was);
    // A hit on the root means that no actual control lies at the point, so callers get null for
    // it.
    return hit == root ? nullptr : hit;
}

AM_ViewControl* AM_View_MidiLearnPane::getControlInPoint(const vec2& point, bool relative,
                                                         AM_ViewControl* best)
{
    AM_ViewControl* hit = AM_ViewControl::getControlInPoint(point, relative, best);
    // Only a hit on the pane itself is dropped; a hit on something else is returned as found. In
    // edit mode the pane stays selectable even when click-through is on.
    if (hit == this && isClickThrough() && !isEditMode()) return nullptr;
    return hit;
}

// Collects controls from the levels below the pane. The list is not limited to learnable ones:
// draw skips the others, while holeRects looks for layer selectors among them. The pointers are
// borrowed, so the list must be renewed before it is used again once controls have gone.
void AM_View_MidiLearnPane::refreshLearnables()
{
    learnables.clear();
    AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (!root) return;
    AM_View_Pane::setClickThrough(true);
    root->collectTopmostControls(learnables, kLevel - 1);
    AM_View_Pane::setClickThrough(false);
    std::erase(learnables, static_cast<AM_ViewControl*>(this));
}

std::vector<AM_Rect> AM_View_MidiLearnPane::holeRects() const
{
    std::vector<AM_Rect> holes;
    for (AM_ViewControl* control : learnables)
    {
        auto* selector = dynamic_cast<AM_View_LayerSelector*>(control);
        if (!selector || control->isMidiLearnable() || !selector->isThroughMidiLearn()) continue;
        const AM_Rect& b = control->getBounds();
        // Holes are relative to the pane, because the layers are drawn from their own origin: a
        // selector at x 120 under a pane at x 20 gives a hole at x 100.
        holes.push_back(AM_Rect{b.x - bounds.x, b.y - bounds.y, b.width, b.height});
    }
    return holes;
}

void AM_View_MidiLearnPane::refreshLearnablesAndHoles()
{
    refreshLearnables();
    // The dimmed layer and its blurred mask are made again only when a hole moved, came or
    // went: the burst after a change refreshes the list many times over an unchanged layout.
    std::vector<AM_Rect> holes = holeRects();
    const auto same = [](const AM_Rect& a, const AM_Rect& b)
    { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; };
    // The four-iterator form also reports a difference when the counts differ, so an added or
    // removed hole is caught without a separate size check. The order counts too.
    if (!std::equal(holes.begin(), holes.end(), layerHoles.begin(), layerHoles.end(), same)) rebuild = true;
    layerHoles = std::move(holes);
}

// --- assignment map -------------------------------------------------------------------------

void AM_View_MidiLearnPane::pollAssignments()
{
    if (watch.poll(viewMan)) invalidate();
}

// A message the watch does not accept changes nothing. An accepted one also ends a running learn,
// which the timer's poll does not do: that only redraws.
void AM_View_MidiLearnPane::receiveCom(const char* subject, const char* body)
{
    if (!watch.receiveCom(viewMan, "AM_View_MidiLearnPane", subject, body)) return;
    invalidate();
    if (viewMan) viewMan->stopMidiLearn();
}

std::int32_t AM_View_MidiLearnPane::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                   std::int32_t argument, void* data)
{
    if (message == kMsg_MidiAssignmentsChanged)
    {
        // The burst is set even when the pane is hidden; only the log line depends on visibility.
        // The next five timer ticks each refresh the list and redraw.
        redrawBurst = 5;
        if (isVisible(false))
            AM_STD::logPrintf(
                "AM_View_MidiLearnPane::receiveMessage AM_Message_MidiAssignChanged will redraw");
        return 0;
    }
    if (message == kMsg_LayerChanged)
    {
        // A hidden pane can skip this, since visibilitySet collects the list again when it is
        // shown.
        if (isVisible(false))
        {
            refreshLearnablesAndHoles();
            invalidate();
        }
        return 0;
    }
    return AM_View_Pane::receiveMessage(sender, message, argument, data);
}

// --- input ----------------------------------------------------------------------------------

bool AM_View_MidiLearnPane::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (isEditMode() || !viewMan) return AM_View_Pane::mouseDown(point, modifiers);
    AM_ViewControl* control = controlBeneath(point);
    if (passesThrough(control))
    {
        const bool taken = control->mouseDown(point, modifiers);
        // The press may scroll or switch what lies beneath, so the following ticks collect the
        // controls and holes again. Only a control that took the press receives the drags that
        // follow.
        redrawBurst = kBurstTicks;
        if (taken) dragTarget = control;
        return taken;
    }
    std::vector<const AM_ParamInfo*> params;
    if (learnableParameters(control, params))
    {
        if (params.size() == 1)
            viewMan->midiLearn(params[0]->ParamID);
        else if (params.empty())
            AM_STD::logPrintf("weird control has no learnable params connected?");
        else if (isLinkOrButton(control))
        {
            AM_STD::logPrintf("weird control with many learnable params is AM_View_ControlLink...");
            // The first parameter starts the learn and the others join it: with three, midiLearn
            // gets the first and midiLearnAdd the second and third.
            viewMan->midiLearn(params[0]->ParamID);
            for (std::size_t i = 1; i < params.size(); ++i)
                viewMan->midiLearnAdd(params[i]->ParamID);
        }
        else
        {
            AM_STD::logPrintf("weird control has many learnable params...");
            const auto count =
                static_cast<std::int32_t>(std::min<std::size_t>(params.size(), kMaxMenuParameters));
            // The user picks the parameter here, so nothing is learned by the press itself. The
            // entries are capped at kMaxMenuParameters, and the branch returns false without
            // reaching the pane's own mouseDown.
            viewMan->beginPopupMenu(this, point, 0);
            AM_ViewControl::addMidiLearnEntries(*viewMan, const_cast<AM_ParamInfo* const*>(params.data()),
                                                count);
            viewMan->runMenu(0);
            invalidate();
            return false;
        }
    }
    else
        viewMan->stopMidiLearn();
    invalidate();
    return AM_View_Pane::mouseDown(point, modifiers);
}

// The pane redraws on every drag even without a target, and renews the burst so that the list
// keeps up with controls moving beneath it.
AM_DragResult AM_View_MidiLearnPane::mouseDrag(const vec2& point)
{
    if (isEditMode()) return AM_View_Pane::mouseDrag(point);
    if (dragTarget) dragTarget->mouseDrag(point);
    invalidate();
    redrawBurst = kBurstTicks;
    return AM_DragResult::KeepPointer;
}

void AM_View_MidiLearnPane::mouseUp(const vec2& point)
{
    if (isEditMode()) return AM_View_Pane::mouseUp(point);
    // Later drags only redraw, until a control takes another press.
    dragTarget = nullptr;
}

void AM_View_MidiLearnPane::doubleClick(const vec2& point, std::uint32_t modifiers)
{
    if (isEditMode() || !viewMan) return AM_View_Pane::doubleClick(point, modifiers);
    AM_ViewControl* control = controlBeneath(point);
    std::vector<const AM_ParamInfo*> params;
    // Nothing learnable under the mouse leaves everything as it is, including a running learn.
    if (!learnableParameters(control, params)) return;
    if (params.size() == 1)
        viewMan->midiUnlearn(params[0]->ParamID);
    else if (isLinkOrButton(control))
    {
        AM_STD::logPrintf(
            "weird control is AM_View_ControlLink, will unlearn all midi assigns of connected controls");
        for (const AM_ParamInfo* p : params)
            viewMan->midiUnlearn(p->ParamID);
    }
    else
        AM_STD::logPrintf("weird control has many learnable params...don't know what to do..");
    // A press handled by mouseDown may have started a learn for this same control, so it is ended
    // here. This also happens when several parameters made the choice unclear and nothing was
    // unlearned.
    viewMan->stopMidiLearn();
    invalidate();
}

void AM_View_MidiLearnPane::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers,
                                       const vec2& point, bool extra)
{
    AM_STD::logPrintf("AM_View_MidiLearnPane::mouseWheel( int amount, UInt32 inModifiers )");
    // The rack in the middle of the pane scrolls, wherever the mouse is.
    const vec2 centre{bounds.x + bounds.width / 2.0f, bounds.y + bounds.height / 2.0f};
    AM_ViewControl* control = controlBeneath(centre);
    AM_ViewControl* rack = control ? control->findParentRack() : nullptr;
    if (!rack) return;
    // The rack gets the real mouse position, which may lie outside it, since only the search used
    // the centre.
    rack->mouseWheel(dx, dy, modifiers, point, extra);
    invalidate();
    redrawBurst = kBurstTicks;
}

// --- timer ----------------------------------------------------------------------------------

void AM_View_MidiLearnPane::timerTick()
{
    AM_View_Pane::timerTick();
    if (redrawBurst > 0)
    {
        --redrawBurst;
        refreshLearnablesAndHoles();
        invalidate();
    }
    // The random start only shifts when the first poll comes; from the reset on, polls are
    // kPollTicks apart. The counter runs on while the pane is hidden, but the poll itself is then
    // left out.
    if (++pollCounter % kPollTicks != 0) return;
    pollCounter = 0;
    if (isVisible(false)) pollAssignments();
}

void AM_View_MidiLearnPane::visibilitySet(bool shown)
{
    AM_View_Pane::visibilitySet(shown);
    // The same overlaysHidden array is passed on showing and on hiding, so what was recorded by
    // the first call is there for the second.
    if (viewMan) AM_View_PreferencesMenu::closeBrowserOverlays(*viewMan, shown, overlaysHidden);
    if (shown) refreshLearnables();
    // The resampled layer is as large as the editor's frame; a hidden pane does not keep it.
    if (!shown) scaledLayer = {};
    // Learning ends on both changes, so no learn outlives the pane being hidden and none is
    // carried into a newly shown one.
    if (viewMan) viewMan->stopMidiLearn();
    invalidate();
}

// --- drawing --------------------------------------------------------------------------------

void AM_View_MidiLearnPane::rebuildLayers()
{
    const AM_Rect area{0.0f, 0.0f, bounds.width, bounds.height};
    backgroundLayer = viewMan ? viewMan->createOffscreenContext(area) : nullptr;
    maskLayer.reset();
    layerSize = static_cast<std::int64_t>(bounds.width) * static_cast<std::int64_t>(bounds.height);
    layerAlpha = clickThroughAlpha;
    rebuild = false;
    // drawBackgroundLayer compares this number with the one in its resampled copy, so every
    // rebuild makes that copy stale.
    ++layerBuilds;
    if (!backgroundLayer) return;
    backgroundLayer->setColour(getColour(kBackgroundColour));
    backgroundLayer->fillRect(area);
    // At full alpha the holes would be as strong as the rest, so no mask is needed.
    if (clickThroughAlpha >= 1.0f) return;
    maskLayer = viewMan->createOffscreenContext(area);
    if (!maskLayer) return;
    if (const AM_Colour* white = viewMan->findColour("white"))
        maskLayer->setColour(white);
    else
        maskLayer->setColourRGBA32(0xFFFFFFFFu);
    maskLayer->fillRect(area);
    const auto g =
        static_cast<std::uint32_t>(std::lround(std::clamp(clickThroughAlpha, 0.0f, 1.0f) * 255.0f));
    // The strength goes into the colour bytes while alpha stays 0xFF: 0.2 gives 51, hence
    // 0x333333FF. The red value is turned into alpha only after all the holes are painted, and the
    // blur then softens their edges.
    maskLayer->setColourRGBA32((g << 24) | (g << 16) | (g << 8) | 0xFFu);
    layerHoles = holeRects();
    for (const AM_Rect& hole : layerHoles)
        maskLayer->fillRect(hole);
    maskLayer->copyRedValueToAlpha();
    maskLayer->blur8(0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f);
    backgroundLayer->mask(maskLayer.get(), 1.0f, false);
}

void AM_View_MidiLearnPane::drawBackgroundLayer(AM_Context& context)
{
    // A layer made at the pane's logical size and drawn into a context of another scale is
    // resampled, 16 taps a pixel over the whole editor on every frame. The pane lies on whole
    // pixels of the context (the usual case), so the resampled layer is the same on every
    // frame: it is made once, at the pixel size the layer covers, and then blended one to one
    // (the same pixels, where the resampled layer is not wholly transparent).
    const double t = context.getScale();
    const vec2 o = context.getOrigin();
    const double left = (static_cast<double>(o.x) + bounds.x) * t;
    const double top = (static_cast<double>(o.y) + bounds.y) * t;
    const double width = static_cast<double>(bounds.width) * t;
    const double height = static_cast<double>(bounds.height) * t;
    // Values that are not finite fail this test as well, and the limit keeps the later conversions
    // to 32-bit integers in range. At scale 1.5 a width of 800 gives 1200 and passes, while 801
    // gives 1201.5 and is drawn the direct way.
    const auto whole = [](double v) { return v == std::floor(v) && std::fabs(v) < 1e8; };
    const bool sameSize = backgroundLayer->getPixelWidth() == static_cast<std::int32_t>(width) &&
                          backgroundLayer->getPixelHeight() == static_cast<std::int32_t>(height);
    // Device contexts take the layer's pixels themselves and scale them on their own.
    const bool device = dynamic_cast<AM_WindowsDXContext*>(&context) != nullptr;
    if (device || sameSize || !whole(left) || !whole(top) || !whole(width) || !whole(height) || width < 1.0 ||
        height < 1.0)
    {
        // The copy is not used on this path, so its memory is released.
        scaledLayer = {};
        backgroundLayer->drawOffscreen(context, bounds, 0);
        return;
    }
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    ScaledLayer& s = scaledLayer;
    // Everything the resampled pixels depend on is compared: the layer build, the pixel size, the
    // scale and the filter. Position is not part of it, so a pane moved by whole pixels keeps its
    // copy.
    if (!s.pixels || s.build != layerBuilds || s.width != w || s.height != h ||
        s.scale != context.getScale() || s.filter != context.getResampleFilter())
    {
        // Into transparent pixels source-over gives the resampled pixels themselves.
        s.pixels = std::make_unique<AM_Context>();
        s.pixels->setScale(context.getScale(), w, h);
        s.pixels->resize(w, h);
        s.pixels->setResampleFilter(context.getResampleFilter());
        backgroundLayer->drawOffscreen(*s.pixels, {0.0f, 0.0f, bounds.width, bounds.height}, kBlend_Normal);
        s.build = layerBuilds;
        s.width = w;
        s.height = h;
        s.scale = context.getScale();
        s.filter = context.getResampleFilter();
    }
    s.pixels->drawOffscreen(context, bounds, 0);
}

void AM_View_MidiLearnPane::draw(AM_Context& context)
{
    if (getColour(kBackgroundColour))
    {
        const std::int64_t size =
            static_cast<std::int64_t>(bounds.width) * static_cast<std::int64_t>(bounds.height);
        // The layers are kept between frames and made again for a changed area or alpha, for a
        // moved hole or after a failed creation.
        if (rebuild || !backgroundLayer || size != layerSize || clickThroughAlpha != layerAlpha)
            rebuildLayers();
        if (backgroundLayer) drawBackgroundLayer(context);
    }
    for (AM_ViewControl* control : learnables)
    {
        if (!control->isMidiLearnable()) continue;
        // Learn states go on top of the dimmed layer. Controls in a rack are clipped to its
        // bounds, so one scrolled partly out of view does not paint over its neighbours; each
        // pushClip needs its popClip before the next control.
        if (AM_ViewControl* rack = control->findParentRack())
        {
            context.pushClip();
            context.setClipRect(rack->getBounds());
            control->drawMidiLearnState(context);
            context.popClip();
        }
        else
            control->drawMidiLearnState(context);
    }
}

// --- skin -----------------------------------------------------------------------------------

void AM_View_MidiLearnPane::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (name && std::strcmp(name, "clickThroughAlpha") == 0)
    {
        std::string text = value ? value : "";
        // A decimal comma is accepted: "0,35" becomes "0.35" before parsing. The result is
        // clamped, so 1.7 is stored as 1, and text that is not a number gives 0.
        std::replace(text.begin(), text.end(), ',', '.');
        clickThroughAlpha = std::clamp(std::strtof(text.c_str(), nullptr), 0.0f, 1.0f);
        rebuild = true;
        return;
    }
    AM_View_Pane::setProperty(name, id, value);
}

void AM_View_MidiLearnPane::outputProperties(std::FILE* file)
{
    AM_View_Pane::outputProperties(file);
    // Two decimals are written, so an alpha of 0.256 is listed as 0.26.
    if (file && clickThroughAlpha != kListedAlpha)
        std::fprintf(file, "\nPROPERTY control='%s' name='clickThroughAlpha' id='0' value='%.2f'", getName(),
                     clickThroughAlpha);
}
