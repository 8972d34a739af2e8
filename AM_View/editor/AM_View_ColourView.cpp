/*
 * Implements an editor control built around one current colour: it paints the colour, lets
 * gradient handles be dragged, and keeps sliders, palette, label, info line and other controls in
 * step with it. Selections, drags and hover changes go through refreshLinkedControls, which writes
 * the linked ports, posts the change notice and, in the main editor, runs layoutEditor to size
 * things, open the palette and bind the sliders. hoveredElement, draggedElement and hsvMode are
 * set by the mouse methods and read by drawing and slider binding, so they must be updated before
 * a refresh. Blinking overwrites the colour itself for a while and depends on a saved copy to
 * restore it.
 */
#include "AM_View/editor/AM_View_ColourView.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "AM_View/editor/AM_ColourCommands.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/editor/AM_View_Palette.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The order fixes the port numbers: refreshLinkedControls and listenerPortChanged use 0 to 3 both
// as port and as index into an RGBA array, and a connection on port 0 is what redLinked() tests.
const AM_ViewPortDefinition kColourListeners[] = {
    {0, "Red", 0, nullptr}, {1, "Green", 0, nullptr}, {2, "Blue", 0, nullptr}, {3, "Alpha", 0, nullptr}};
const AM_Name32 kBackgroundSlot[] = {AM_Name32("Background")};

// A colour keeps HSV values beside its RGB values, so they have to be derived again before sliders
// show hue, saturation or value. Null is accepted because callers pass the current colour
// unchecked.
void rgbToHsvWithElements(AM_Colour* c)
{
    if (!c) return;
    for (std::int32_t i = 0, n = c->getNumElements(); i < n; ++i)
        if (AM_Colour* e = c->getElement(i)) e->rgbToHsv();
}

// The packed value the info line shows, each component truncated towards zero.
std::uint32_t packedRgba(const AM_Colour& c)
{
    // Going through a signed integer matters for a negative component, as converting a negative
    // float straight to an unsigned type is undefined. With components from 0 to 1 the four bytes
    // do not overlap: red 1, green 0.5, blue 0, alpha 1 gives 0xFF7F00FF, since 127.5 becomes 127.
    const auto byte = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 255.0f)); };
    return (byte(c.getRed()) << 24) + (byte(c.getGreen()) << 16) + (byte(c.getBlue()) << 8) + byte(c.getAlpha());
}

// The editor layout beside the colour view: gap, slider column, gap, then the palette.
constexpr float kGap = 12.0f;
constexpr float kSliderColumn = 120.0f;
constexpr float kPaletteWidth = 445.0f;
constexpr float kPaletteHeight = 530.0f;
constexpr float kSliderRowStep = 18.0f;
} // namespace

AM_View_ColourView::AM_View_ColourView(AM_ViewMan* viewMan_, const AM_Rect& rect)
    : AM_ControlClass(viewMan_, rect), paletteMousing(std::make_unique<ColourPaletteMousing>(viewMan_, this))
{
    declareResources(0, 0, nullptr, 4, kColourListeners, 1, kBackgroundSlot, 1, kBackgroundSlot, true);
    setDefaultName(getObjectId());
    controlFlags |= kNotResizable;
    declarePaletteItems();
}

AM_View_ColourView::~AM_View_ColourView()
{
    // The palette belongs to the parent or the view manager and can outlive this view, so it has
    // to drop its client pointer here.
    if (AM_View_Palette* palette = getPalette()) palette->connectClient(this, false);
}

void AM_View_ColourView::provideControlClasses()
{
    provideControlClass();
    AM_View_Palette::provideControlClass();
}

// --- notices -----------------------------------------------------------------------------

void AM_View_ColourView::postColourChanged(AM_Colour* c)
{
    notifyBoss(kMsgToAnyKind, kMsg_ColourChanged, 0, c);
}

void AM_View_ColourView::postPicked(AM_Colour* c)
{
    // The argument -1 marks a general announcement. In receiveMessage a value of 0 or more would
    // instead make the sender the selection partner.
    notifyBoss(kMsgToAnyKind, kMsg_ShowColourSlot, -1, c);
}

void AM_View_ColourView::tellPartner(AM_Colour* c)
{
    // partnerIndex is the slot the partner named in its kMsg_ShowColourSlot message, so the answer
    // goes back to the slot that asked.
    if (selectionPartner) selectionPartner->receiveMessage(this, kMsg_SetColourSlot, partnerIndex, c);
}

void AM_View_ColourView::rebuildPalette()
{
    if (AM_View_Palette* palette = getPalette()) palette->refresh();
}

// --- selection -----------------------------------------------------------------------------

void AM_View_ColourView::selectColour(AM_Colour* c)
{
    // Unlike setCurrentColour, a null colour is ignored here and the current one stays.
    if (!c) return;
    colour = c;
    showColourName();
    // HSV must be up to date before the refresh, which may bind sliders to the HSV channels.
    rgbToHsvWithElements(colour);
    refreshLinkedControls();
    invalidate();
    if (!redLinked() && !mainEditor) postPicked(colour);
    tellPartner(colour);
    if (viewMan) viewMan->setLastAssignedColour(colour);
}

void AM_View_ColourView::setCurrentColour(AM_Colour* c)
{
    // Null is allowed and clears the view: the label changes and the partner receives null, but
    // refreshLinkedControls returns early, so the linked ports keep their last values.
    colour = c;
    showColourName();
    rgbToHsvWithElements(colour);
    refreshLinkedControls();
    rebuildPalette();
    invalidate();
    if (!redLinked() && !mainEditor) postPicked(colour);
    tellPartner(colour);
    if (viewMan) viewMan->setLastAssignedColour(colour);
}

// The slot number is ignored. For a null colour a new one is made, named and flagged before it is
// handed to the view manager, which then owns it; without a view manager nothing happens.
void AM_View_ColourView::assignColour(AM_Colour* c, std::int32_t)
{
    if (!c)
    {
        if (!viewMan) return;
        c = new AM_Colour(viewMan, "Colour", 0x000000FFu);
        c->makeUniqueName(viewMan, "Colour");
        c->setEditFlags(true, false, false);
        viewMan->addColour(c);
    }
    setCurrentColour(c);
}

void AM_View_ColourView::showColourName()
{
    setLinkedLabelText(colour ? colour->getName() : "no colour");
}

void AM_View_ColourView::showInfoLine()
{
    if (!colour || !viewMan) return;
    if (AM_InfoLine* line = viewMan->getInfoLine(1))
    {
        line->owner = this;
        line->setNameText(colour->getName());
        line->setValueText(fmt::format("RGBA: {:X}", packedRgba(*colour)).c_str());
    }
    viewMan->setInfoLineState(1, 0);
}

void AM_View_ColourView::refreshLinkedControls()
{
    // Callers change the colour first and then call this. As the main editor it also lays out the
    // editor every time, even on each step of a drag, so what layoutEditor calls must tolerate
    // repetition.
    if (!colour) return;
    const float channels[4] = {colour->getRed(), colour->getGreen(), colour->getBlue(), colour->getAlpha()};
    for (std::int32_t i = 0; i < 4; ++i)
        if (AM_ParameterPort* port = getListenerPort(i))
            if (port->owner) port->owner->setParameterValue(port->port, &channels[i]);
    showInfoLine();
    postColourChanged(colour);
    if (mainEditor) layoutEditor();
}

// Each gradient element gets a square row as high as the view is wide. With width 100 and 3
// elements the view becomes 300 high, the palette starts at x = 100 + 12 + 12 + 120 + 12 = 256,
// and the parent becomes 256 + 445 + 12 = 713 wide. At top 0 the parent's height is the larger of
// 530 and 300 + 48, so 530.
void AM_View_ColourView::layoutEditor()
{
    AM_ViewControl* parent = parentControl();
    const float w = bounds.width;
    const std::int32_t n = colour ? colour->getNumElements() : 1;
    if (parent) parent->invalidate();
    const float top = getRelativeY();
    openPalette(w + kGap + kGap + kSliderColumn + kGap, top, kPaletteWidth, kPaletteHeight);
    if (parent)
    {
        const AM_Rect& pb = parent->getBounds();
        const float width = w + kGap + kGap + kSliderColumn + kGap + kPaletteWidth + kGap;
        const float height = std::max(top + kPaletteHeight, static_cast<float>(n) * w + 36.0f + kGap);
        // resizeBy takes differences, so a repeated layout with unchanged sizes asks for a change
        // of zero.
        parent->resizeBy(0.0f, 0.0f, width - pb.width, height - pb.height, false);
        parent->invalidate();
    }
    resizeBy(0.0f, 0.0f, 0.0f, static_cast<float>(n) * w - bounds.height, false);
    bindSliders(n);
    if (parent && parent->isVisible(false)) parent->setVisibleInLayers(true, 0xFFFFFFFFu, false);
}

void AM_View_ColourView::bindSliders(std::int32_t elements)
{
    AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (!root) return;
    // Slider names count from 1 while the loops count from 0: row index 1 and column index 2 give
    // "*i*ColSlider_2_3".
    const auto find = [root](std::int32_t row, std::int32_t column)
    {
        const std::string name = fmt::format("*i*ColSlider_{}_{}", row, column);
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, name.c_str()));
    };
    // Slider 1_1 is the pattern for the others. Without it no slider is bound or cloned.
    AM_ViewControl* templ = find(1, 1);
    for (std::int32_t i = 0; i < elements; ++i)
    {
        AM_Colour* element = colour ? colour->getElement(i) : nullptr;
        if (!element)
        {
            AM_STD::logPrintf("no colour for gradient...");
            break;
        }
        if (!templ) break;
        for (std::int32_t j = 0; j < 5; ++j)
        {
            AM_ViewControl* slider = find(i + 1, j + 1);
            if (!slider)
            {
                // The offset is relative to the pattern: for i = 1, j = 2 and a view width of 100
                // it is 100 + 2 * 18 = 136.
                slider = templ->clone(false, nullptr, 0.0f, static_cast<float>(i) * bounds.width +
                                                                  static_cast<float>(j) * kSliderRowStep);
                if (!slider) continue;
                // The name lets find() meet this slider on the next layout; otherwise every
                // refresh would clone another one.
                slider->setName(fmt::format("*i*ColSlider_{}_{}", i + 1, j + 1));
            }
            // In HSV mode the first three columns edit channels 5, 6 and 7 instead of 0, 1 and 2.
            // Alpha (3) and location (4) stay where they are in both modes.
            const std::int32_t channel = hsvMode && j < 3 ? j + 5 : j;
            if (auto* editor = dynamic_cast<iColourComponentEditor*>(slider))
                editor->editColourComponent(this, element, channel, i == hoveredElement);
            slider->setLayerMask(1);
        }
    }
    // Rows left over from a colour with more elements are unbound, so their sliders do not go on
    // editing elements of the previous colour, and they move from layer mask 1 to 4.
    for (std::int32_t i = elements; i < kSliderRows; ++i)
        for (std::int32_t j = 0; j < 5; ++j)
        {
            AM_ViewControl* slider = find(i + 1, j + 1);
            if (!slider) break;
            if (auto* editor = dynamic_cast<iColourComponentEditor*>(slider))
                editor->editColourComponent(nullptr, nullptr, j, false);
            slider->setLayerMask(4);
        }
}

void AM_View_ColourView::openPalette(float x, float y, float width, float height)
{
    // layoutEditor calls this on every refresh, so it does nothing once the view has a palette or
    // one with the expected name exists under the root control.
    if (getPalette() || !viewMan) return;
    AM_ViewControl* root = viewMan->getRootControl();
    if (root && findGuiObjectByName(root, "*i*ColPalette")) return;
    AM_ViewControl* parent = parentControl();
    auto* palette = new AM_View_Palette(viewMan, AM_Rect{x, y, width, height});
    palette->setVisibleInLayers(visible, 0xFFFFFFFFu, false);
    // Clears the palette's edit mode bit and then copies this view's, leaving its other flags
    // alone.
    palette->setFlags((palette->getFlags() & ~kEditMode) | (controlFlags & kEditMode));
    if (parent)
    {
        parent->addChildControl(palette, 0xFFFFFFFFu, true);
        viewMan->registerControl(palette);
    }
    else
        viewMan->addControl(palette, 0);
    static const char* const kColours[] = {"grey40", "trans black", "grey20",      "invisible",
                                           "grey60", "greyA0",      "trans white", "orange"};
    // A name's position in kColours is the palette slot it fills, so the order of the list
    // matters.
    for (std::int32_t i = 0; i < 8; ++i)
        palette->setColour(viewMan->findColour(kColours[i]), i);
    const std::pair<const char*, const char*> settings[] = {
        {"Heading Height", "25.00"}, {"Label Font Size", "9.00"},   {"Label Inset Y", "3.00"},
        {"Integer Label Offset", "18.00"}, {"Default Cell Span X", "3"}, {"Default Cell Span Y", "2"},
        {"Cell Width", "18"},        {"Cell Height", "18"},         {"Margin X", "0.00"},
        {"Margin Y", "0.00"},        {"GraphicsPrefix", "iColPal_"}};
    for (const auto& [key, value] : settings)
        palette->setProperty(key, 0, value);
    palette->connectClient(this, true);
    // Made by code: never written to the skin.
    palette->setEditFlags(isEditable(), true, false);
}

// --- the bar and its handles ---------------------------------------------------------------

AM_Rect AM_View_ColourView::getGradientBarRect() const
{
    // For a gradient in the main editor the bar gives up handleRadius + 2 at both ends, which
    // leaves room for the handles at locations 0 and 1. With a radius of 6 and a height of 300 the
    // bar starts 8 lower and is 284 high.
    AM_Rect r = bounds;
    if (colour && colour->isGradient() && mainEditor)
    {
        r.y += handleRadius + 2.0f;
        r.height -= 2.0f * (handleRadius + 2.0f);
    }
    return r;
}

float AM_View_ColourView::gradientPositionAt(const vec2& point) const
{
    const AM_Rect bar = getGradientBarRect();
    // Written as a negation so that a NaN height also returns 0, like an empty or negative one,
    // before the division. With y = 8 and height 284, a point at 79 gives 71 / 284 = 0.25; points
    // beyond the ends clamp to 0 or 1.
    if (!(bar.height > 0.0f)) return 0.0f;
    return std::clamp((point.y - bar.y) / bar.height, 0.0f, 1.0f);
}

void AM_View_ColourView::layoutHandles()
{
    handleCentres.clear();
    if (!colour || !colour->isGradient() || !mainEditor) return;
    const AM_Rect bar = getGradientBarRect();
    const std::int32_t n = colour->getNumElements();
    // Handles are spread sideways by index so that elements with equal locations do not cover each
    // other. For a width of 100, radius 6 and ring 1.5 the spread is 83.5, which puts three
    // handles at x offsets 6, 47.75 and 89.5.
    const float w = bar.width - 2.0f * handleRadius - 3.0f * handleRingWidth;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_Colour* e = colour->getElement(i);
        // A missing element still gets an entry, because position i in handleCentres has to mean
        // element i for drawing and hit testing.
        const float location = e ? e->getLocation() : 0.0f;
        handleCentres.push_back(vec2{bar.x + handleRadius + static_cast<float>(i) * w / static_cast<float>(n - 1),
                                     bar.y + bar.height * location});
    }
}

std::int32_t AM_View_ColourView::findHandleAt(const vec2& point)
{
    if (!colour || !colour->isGradient() || !mainEditor) return -1;
    // The centres are computed afresh, so the hit test does not depend on a draw having run since
    // the colour or the size changed.
    layoutHandles();
    std::int32_t best = -1;
    // The reach is 4 more than the radius, 10 by default. The comparison below is strict, so a
    // point exactly 10 away misses.
    float bestDistance = handleRadius + 4.0f;
    for (std::size_t i = 0; i < handleCentres.size(); ++i)
    {
        const float d = std::hypot(point.x - handleCentres[i].x, point.y - handleCentres[i].y);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

// Copies one channel and keeps both forms of the destination in step: a red, green or blue change
// recomputes HSV, a hue, saturation or value change recomputes RGB, and alpha touches neither. The
// HSV channels are read as stored, so the source's must be current. Channel 4 and unknown numbers
// change nothing.
void AM_View_ColourView::copyColourChannel(AM_Colour& destination, const AM_Colour& source, std::int32_t channel)
{
    float rgba[4];
    destination.getRGBAf(rgba);
    float h = destination.getHue(), s = destination.getSaturation(), v = destination.getValue();
    switch (channel)
    {
    case 0: rgba[0] = source.getRed(); break;
    case 1: rgba[1] = source.getGreen(); break;
    case 2: rgba[2] = source.getBlue(); break;
    case 3: rgba[3] = source.getAlpha(); break;
    case 5: h = source.getHue(); break;
    case 6: s = source.getSaturation(); break;
    case 7: v = source.getValue(); break;
    default: return;
    }
    if (channel <= 3)
    {
        destination.setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
        if (channel < 3) destination.rgbToHsv();
        return;
    }
    destination.setHsv(h, s, v);
    destination.hsvToRgb();
}

// --- drawing -------------------------------------------------------------------------------

void AM_View_ColourView::draw(AM_Context& context)
{
    // Painted from back to front: graphic or checker, background colour, current colour, handles.
    // Changing the order would hide what a translucent colour should let through.
    const AM_Rect bar = getGradientBarRect();
    const AM_Rect inner{bar.x + 1.0f, bar.y + 1.0f, bar.width - 2.0f, bar.height - 2.0f};
    if (AM_Graphic* g = getGraphic(0))
        g->paintDefault(context, bar, 1.0f);
    else
    {
        // A checker shows through translucent colours.
        const float hw = inner.width * 0.5f, hh = inner.height * 0.5f;
        context.setColourRGBA32(0x000000FFu);
        context.fillRect(inner);
        context.setColourRGBA32(0xFFFFFFFFu);
        context.fillRect(AM_Rect{inner.x, inner.y, hw, hh});
        context.fillRect(AM_Rect{inner.x + hw, inner.y + hh, inner.width - hw, inner.height - hh});
    }
    if (AM_Colour* back = getColour(0))
    {
        context.setColour(back);
        context.fillRect(inner);
    }
    if (colour)
    {
        context.setColour(colour);
        context.fillRect(inner);
    }
    if (colour && colour->isGradient() && mainEditor) drawHandles(context);
}

void AM_View_ColourView::drawHandles(AM_Context& context)
{
    layoutHandles();
    for (std::size_t i = 0; i < handleCentres.size(); ++i)
    {
        const AM_Colour* e = colour->getElement(static_cast<std::int32_t>(i));
        if (!e) continue;
        const auto index = static_cast<std::int32_t>(i);
        // While a handle is dragged it alone is marked, even if the hovered index names another.
        const bool marked = index == draggedElement || (draggedElement < 0 && index == hoveredElement);
        // The threshold is on the sum of the channels, not their average: 0.25, 0.25, 0 counts as
        // light, 0.1, 0.1, 0.1 as dark. A light element gets a white disc, black centre and black
        // ring, a dark one the reverse, and marking swaps the two.
        const bool light = e->getRed() + e->getGreen() + e->getBlue() >= 0.5f;
        float outer = light ? 1.0f : 0.0f;
        float innerGrey = light ? 0.0f : 1.0f;
        if (marked) std::swap(outer, innerGrey);
        const vec2 c = handleCentres[i];
        context.setColourRGBAf(outer, outer, outer, 1.0f);
        context.fillCircle(c, handleRadius);
        context.setColourRGBAf(innerGrey, innerGrey, innerGrey, 1.0f);
        context.fillCircle(c, handleRadius * 0.5f);
        // The element's own colour covers both discs, so they show through only where it is
        // translucent. The ring comes last and stays visible on an opaque colour.
        context.setColourRGBAf(e->getRed(), e->getGreen(), e->getBlue(), e->getAlpha());
        context.fillCircle(c, handleRadius);
        context.setColourRGBAf(innerGrey, innerGrey, innerGrey, 1.0f);
        context.strokeCircle(c, handleRadius, handleRingWidth);
    }
}

// --- the linked channels -------------------------------------------------------------------

void AM_View_ColourView::listenerPortChanged(std::int32_t index, const void* value)
{
    // A linked control has changed one channel. The value goes straight into the colour, and the
    // notice and info line are handled here instead of through refreshLinkedControls, which would
    // write all four channels back to the ports. A null value or a foreign index only causes a
    // repaint.
    if (colour && value && index >= 0 && index < 4)
    {
        const float v = *static_cast<const float*>(value);
        float rgba[4];
        colour->getRGBAf(rgba);
        rgba[index] = v;
        colour->setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
        AM_STD::logPrintf("changing ColourProperty of %s", colour->getName());
        postColourChanged(colour);
        showInfoLine();
    }
    invalidate();
}

// --- mouse ---------------------------------------------------------------------------------

bool AM_View_ColourView::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (isEditMode()) return AM_ViewControl::mouseDown(point, modifiers);
    const bool primary = (modifiers & AM_Modifier::Secondary) == 0;
    draggedElement = -1;
    // A linked view that is not the main editor skips this block, so any press on it opens the
    // colour menu.
    if (!redLinked() || mainEditor)
    {
        if (colour && colour->isGradient() && mainEditor)
        {
            hoveredElement = findHandleAt(point);
            if (hoveredElement >= 0)
            {
                draggedElement = hoveredElement;
                if (primary) return true;
                showColourMenu(point, modifiers);
                return false;
            }
        }
        // A primary press away from the handles switches the sliders between RGB and HSV. The mode
        // and the HSV values must be set before the refresh, which rebinds the sliders. Without a
        // current colour the press goes on to the menu.
        if (primary)
        {
            hsvMode = !hsvMode;
            rgbToHsvWithElements(colour);
            refreshLinkedControls();
            if (colour)
            {
                postPicked(colour);
                return false;
            }
        }
    }
    showColourMenu(point, modifiers);
    return false;
}

AM_DragResult AM_View_ColourView::mouseDrag(const vec2& point)
{
    if (isEditMode()) return AM_ViewControl::mouseDrag(point);
    // draggedElement is an index, not a pointer, so the element is looked up on each move and a
    // missing one is skipped.
    if (colour && draggedElement >= 0)
        if (AM_Colour* e = colour->getElement(draggedElement))
        {
            e->setLocation(gradientPositionAt(point));
            refreshLinkedControls();
            invalidate();
        }
    return AM_DragResult::KeepPointer;
}

void AM_View_ColourView::mouseUp(const vec2& point)
{
    if (isEditMode())
    {
        AM_ViewControl::mouseUp(point);
        return;
    }
    if (draggedElement >= 0 || hoveredElement >= 0 || mouseInside)
    {
        mouseInside = false;
        // Both indices are cleared before the refresh, because bindSliders highlights the row of
        // hoveredElement and would otherwise leave it highlighted.
        hoveredElement = draggedElement = -1;
        refreshLinkedControls();
        invalidate();
    }
}

bool AM_View_ColourView::mouseEnter(const vec2& previous, const vec2& point)
{
    mouseMoved(previous, point);
    return true;
}

void AM_View_ColourView::mouseMoved(const vec2&, const vec2& point)
{
    mousePoint = point;
    if (!mouseInside)
    {
        mouseInside = true;
        invalidate();
    }
    if (colour && colour->isGradient() && mainEditor)
    {
        const std::int32_t hit = findHandleAt(point);
        // A refresh lays out the whole editor and rebinds the sliders, so it runs when the hovered
        // handle changes and not on every move.
        if (hit != hoveredElement)
        {
            hoveredElement = hit;
            refreshLinkedControls();
            invalidate();
        }
    }
}

void AM_View_ColourView::mouseExited(const vec2&, const vec2&)
{
    mouseInside = false;
    invalidate();
}

void AM_View_ColourView::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    if (dy == 0 || !viewMan) return;
    AM_Colour* first = viewMan->findColour(nullptr);
    AM_Colour* c = colour;
    // Steps to the next colour for a positive dy and to the previous for a negative one; where the
    // list ends, in either direction, it continues from first. The main editor passes over colours
    // that are not persistent, and the limit of 300 stops the search when there are none to find.
    for (std::int32_t step = 0; step < 300; ++step)
    {
        AM_Colour* next = nullptr;
        if (c) next = static_cast<AM_Colour*>(dy > 0 ? c->getNext() : c->getPrevious());
        c = next ? next : first;
        if (!c) return;
        if (!mainEditor || c->isPersistent()) break;
    }
    setCurrentColour(c);
}

// --- blink ---------------------------------------------------------------------------------

void AM_View_ColourView::startBlink(AM_Colour* c)
{
    // A running blink is undone before anything else. If c is the colour already blinking, saving
    // it first could store the temporary grey as its original.
    if (blinkColour)
    {
        blinkColour->copyFrom(&blinkSaved, false);
        postColourChanged(blinkColour);
        rebuildPalette();
        invalidate();
    }
    if (!c)
    {
        blinkColour = nullptr;
        blinkCount = 0;
        rebuildPalette();
        invalidate();
        return;
    }
    blinkSaved.copyFrom(c, false);
    // timerTick reads the saved colour's value to choose the grey, so HSV has to be derived here.
    blinkSaved.rgbToHsv();
    blinkColour = c;
    blinkCount = kBlinkTicks;
}

void AM_View_ColourView::timerTick()
{
    if (blinkCount < 1 || !blinkColour) return;
    // blinkColour is still set at this point, so startBlink(nullptr) restores the original before
    // it clears the blink.
    if (--blinkCount == 0)
    {
        startBlink(nullptr);
        return;
    }
    // Counting down from 100, the colour turns grey at 90, 70, 50, 30 and 10 and returns at 80,
    // 60, 40 and 20; reaching 0 ends the blink through the branch above. Other ticks change
    // nothing.
    const std::int32_t phase = blinkCount % 20;
    if (phase != 10 && phase != 0) return;
    if (phase == 10)
    {
        // The choice uses the saved colour, because the live one may have been overwritten. A
        // value above 0.5 takes "grey40", otherwise "greyA0".
        AM_Colour* grey = viewMan ? viewMan->findColour(blinkSaved.getValue() > 0.5f ? "grey40" : "greyA0") : nullptr;
        if (grey) blinkColour->copyFrom(grey, false);
        if (blinkSaved.getAlpha() < 1.0f)
            blinkColour->setRGBAf(blinkColour->getRed(), blinkColour->getGreen(), blinkColour->getBlue(), 0.9f);
    }
    else
        blinkColour->copyFrom(&blinkSaved, false);
    postColourChanged(blinkColour);
    rebuildPalette();
    invalidate();
}

// --- messages ------------------------------------------------------------------------------

std::int32_t AM_View_ColourView::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                                void* data)
{
    switch (message)
    {
    case kMsg_ColourChanged:
    {
        auto* c = static_cast<AM_Colour*>(data);
        // A change to an element of the current gradient also alters what is drawn here, so
        // elements are matched through their parent.
        if (c && colour && (c == colour || (c->isGradientElement() && c->getParent() == colour))) invalidate();
        break;
    }
    case kMsg_ColourForMenu:
    {
        auto* c = dynamic_cast<AM_Colour*>(sender);
        if (!c || !data) break;
        AM_STD::logPrintf("Colour: %s", c->getName());
        // The sender is the colour offering itself, and data points to the number of the submenu
        // to fill. The colour travels as the entry's payload, which executeMenuCommand passes to
        // assignColour.
        if (c->isPersistent() && !c->isGradientElement() && viewMan)
        {
            AM_STD::logPrintf("Mutable!");
            const std::int32_t subMenu = *static_cast<const std::int32_t*>(data);
            viewMan->addPopupItem(subMenu, AM_EditMenuCmd_AssignColour, c->getName(), nullptr, 0, c);
        }
        break;
    }
    case kMsg_ShowColourSlot:
    {
        auto* picker = dynamic_cast<AM_ViewControl*>(sender);
        // A slot of 0 or more makes the sender the partner that later selections are reported to.
        // A negative one is a general announcement, which a view that is neither linked nor the
        // main editor ignores.
        if (argument >= 0)
        {
            selectionPartner = picker;
            partnerIndex = argument;
        }
        else if (!redLinked() && !mainEditor)
            return 0;
        auto* c = static_cast<AM_Colour*>(data);
        if (c)
        {
            // A linked main editor refuses colours that are not persistent; other views accept
            // any. The colour is set directly, not through selectColour, so the choice is not sent
            // back to the partner it came from.
            if (c->isPersistent() || !redLinked() || !mainEditor)
            {
                colour = c;
                showColourName();
                refreshLinkedControls();
                invalidate();
            }
        }
        else if (argument == 1)
        {
            colour = nullptr;
            showColourName();
            invalidate();
        }
        break;
    }
    case kMsg_TextInputDone:
        // A nonzero argument means the input was aborted, and finishRename receives it as such.
        if (renaming && sender == viewMan)
        {
            finishRename(argument != 0);
            return 0;
        }
        break;
    default: break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// --- skin text and edit mode ----------------------------------------------------------------

void AM_View_ColourView::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_ViewControl::setProperty(name, id, value);
    if (!name) return;
    // An unset value leaves no current colour. "MainEditor" counts by its presence: its value is
    // not looked at, which fits outputControl writing the property when the flag is on.
    if (std::strcmp(name, "editColour") == 0)
        colour = viewMan && value ? viewMan->findColour(value) : nullptr;
    else if (std::strcmp(name, "MainEditor") == 0)
        mainEditor = true;
}

void AM_View_ColourView::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    if (!file) return;
    // The property names must match those setProperty compares, or the setting is lost when the
    // skin is loaded again.
    if (colour)
        std::fprintf(file, "\nPROPERTY control='%s' name='editColour' id='0' value='%s'", getName(), colour->getName());
    if (mainEditor) std::fprintf(file, "\nPROPERTY control='%s' name='MainEditor' id='0' value='YES'", getName());
}

bool AM_View_ColourView::buildEditMenu(const vec2& point, bool openMenu)
{
    if (!viewMan) return false;
    if (openMenu)
    {
        viewMan->beginPopupMenu(this, point, AM_MenuType_EditMenu);
        viewMan->addPopupItem(0, 0, getName(), nullptr, 0, nullptr);
    }
    // The base class is told not to open a menu, so its entries join the one already begun here or
    // by the caller.
    AM_ViewControl::buildEditMenu(point, false);
    viewMan->addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    // The id holds the command in its low 16 bits and the item number, 1, above them;
    // executeMenuCommand takes them apart again.
    viewMan->addPopupItem(0, AM_EditMenuCmd_ControlSpecific | (1 << 16), "MainEditor", nullptr,
                         AM_PopupEntries::checkFlags(mainEditor), nullptr);
    if (openMenu) viewMan->showPopupMenu(0);
    return true;
}

void AM_View_ColourView::addEditMenuActions(AM_Menu::Menu& menu)
{
    menu.addSeparator();
    // The action captures this view, so the menu must not trigger it after the view is gone. It
    // flips the flag itself, without passing through executeMenuCommand.
    AM_Menu::Action* action = menu.addAction("MainEditor", [this] { mainEditor = !mainEditor; });
    action->setChecked(mainEditor);
}

bool AM_View_ColourView::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                            const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    // The unsigned type keeps the shift below from copying a sign bit into the item number. An id
    // of command | (1 << 16) gives item 1; a colour entry added with the bare command gives item
    // 0.
    const auto word = static_cast<std::uint32_t>(entry.id);
    const auto command = static_cast<std::int32_t>(word & 0xFFFFu);
    const auto item = static_cast<std::int32_t>(word >> 16);
    if (kind == AM_MenuType_EditMenu && command == AM_EditMenuCmd_ControlSpecific && item == 1)
        mainEditor = !mainEditor;
    else if (kind == AM_MenuType_ControlMenu && command == AM_EditMenuCmd_AssignColour)
    {
        assignColour(static_cast<AM_Colour*>(entry.payload), item);
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}
