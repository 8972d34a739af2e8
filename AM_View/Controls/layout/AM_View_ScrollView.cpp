/*
 * Shows one child through a window and slides it along one axis, with a scroll bar beside it or
 * laid over it. Wheel, drag and animation change the position held in the bar, then placeContent
 * turns that position into the child's coordinates. Lengths flow the other way: the content's
 * kMsg_BoundsChanged leads to takeContentLength, which may pull the position back. The bar's
 * rectangles come from layoutBar, at kMsg_SkinSetUp and after a change of direction, size or bar
 * place, while the handle is recomputed when painted. The free function drawClippedSubtree paints
 * the view and the controls below it.
 */
#include "AM_View/Controls/layout/AM_View_ScrollView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "AM_View/control/AM_Animation.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_LayoutBase.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/layout/AM_BrowserPaneTables.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// The order is the numbering of ScrollViewColour, which getColour is indexed with, so the two have
// to change together.
const AM_Name32 kScrollViewColours[] = {AM_Name32("Content Background"), AM_Name32("Content Frame"),
                                        AM_Name32("Scroll Background"), AM_Name32("Scroll Frame"),
                                        AM_Name32("Scroll Handle")};
const AM_Name32 kScrollViewGraphics[] = {AM_Name32("Content Background")};
enum ScrollViewColour : std::int32_t
{
    kContentBackground = 0,
    kContentFrame = 1,
    kScrollBackground = 2,
    kScrollFrame = 3,
    kScrollHandle = 4,
};

float scrollViewAxisLength(const AM_Rect& r, bool vertical) { return vertical ? r.height : r.width; }

bool scrollBarHolds(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// Wheel focus "on controls & scrollbars": the wheel over the content is the controls'.
constexpr std::int32_t kWheelOnBarsOnly = 2;
constexpr const char* kScrollHorizontalKey = "Scroll Horizontal";
// The preference's own default, kept in memory only, as the editor keeps it.
constexpr const char* kScrollHorizontalDefault = "invert sliders only";
constexpr std::int32_t kTransientPreference = 4;
} // namespace

AM_View_ScrollView::AM_View_ScrollView(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    declareResources(0, 0, nullptr, 0, nullptr, 5, kScrollViewColours, 1, kScrollViewGraphics, false);
    setGraphic(nullptr, 0);
    setDefaultName(getObjectId());
    container = true;
    origin = {bounds.x, bounds.y};
    syncBar();
    updateContentRect();
    setTimerActive(true);
    // The wheel asks the view manager for the answer at every event; listening keeps a
    // horizontal view among the preference's followers.
    addPreferenceHandler(kScrollHorizontalKey, [this](const char*) { invalidate(); });
}

void AM_View_ScrollView::getPreferenceRegistrations(std::vector<PreferenceRegistration>& list) const
{
    if (direction == kHorizontal)
        list.push_back({kScrollHorizontalKey, 0, kScrollHorizontalDefault, kScopeAll, kTransientPreference});
}

AM_ViewControl* AM_View_ScrollView::getContent() const { return firstChildControl(); }

// The property records point at this view's own fields, so an edited value reaches the bar through
// this copy.
void AM_View_ScrollView::syncBar()
{
    bar.orientation = direction;
    bar.visibilityMode = visibility;
    bar.drawOverContent = barPosition;
    bar.roundedHandle = handleStyle;
}

// The bar's strip is cut from the right of a vertical view or the bottom of a horizontal one; an
// overlaid bar costs no room. With bounds of 100 x 100 and a scrollSize of 16, a vertical view
// shows 84 x 100.
void AM_View_ScrollView::updateContentRect()
{
    contentRect = bounds;
    if (barPosition == kNextToView)
    {
        if (direction == kVertical)
            contentRect.width -= scrollSize;
        else
            contentRect.height -= scrollSize;
    }
    bar.viewRect.width = contentRect.width;
    bar.viewRect.height = contentRect.height;
}

void AM_View_ScrollView::layoutBar(bool directionChanged)
{
    syncBar();
    updateContentRect();
    const AM_Rect& b = bounds;
    bar.barRect = direction == kVertical ? AM_Rect{b.x + b.width - scrollSize, b.y, scrollSize, b.height}
                                         : AM_Rect{b.x, b.y + b.height - scrollSize, b.width, scrollSize};
    const AM_Rect& r = bar.barRect;
    // The track is inset by 2.5 on each side, so a bar of 16 x 100 has a track of 11 x 95. Being 5
    // shorter than the bar along the axis matters in takeContentLength.
    bar.trackRect = {r.x + 2.5f, r.y + 2.5f, r.width - 5.0f, r.height - 5.0f};
    bar.handleDirty = true;
    if (AM_ViewControl* content = getContent(); content && !content->nextControl())
    {
        const AM_Rect& c = content->getBounds();
        // After a change of direction the content goes back to the corner and takes the whole
        // rectangle, as its old length belonged to the other axis. Otherwise that length is kept
        // and just the cross size follows the view.
        if (directionChanged)
        {
            content->moveBy(contentRect.x - c.x, contentRect.y - c.y, false, false);
            content->setLayoutSize(contentRect.width, contentRect.height);
        }
        else if (direction == kHorizontal)
            content->setLayoutSize(c.width, contentRect.height);
        else
            content->setLayoutSize(contentRect.width, c.height);
    }
    invalidate();
}

// The place is worked out afresh from origin and position, not added to the last place, so
// rounding errors don't pile up. At scale 1.5, origin 10 and position 7.3 round to 10 and 7.33,
// and the content goes to 2.67. A missing view manager or a scale of 0 counts as scale 1.
void AM_View_ScrollView::placeContent()
{
    AM_ViewControl* content = getContent();
    if (!content) return;
    const float s = viewMan && viewMan->getGuiScale() > 0.0f ? viewMan->getGuiScale() : 1.0f;
    const bool vertical = direction == kVertical;
    const float home = vertical ? origin.y : origin.x;
    const float wanted = std::floor(s * home + 0.5f) / s - std::floor(s * bar.position + 0.5f) / s;
    const AM_Rect& c = content->getBounds();
    const float now = vertical ? c.y : c.x;
    if (wanted != now) content->moveBy(vertical ? 0.0f : wanted - now, vertical ? wanted - now : 0.0f, false, false);
    invalidate();
}

void AM_View_ScrollView::scrollTo(float position)
{
    bar.setPosition(position);
    placeContent();
}

// Start and target are captured by value and each step sets the position from them: between 100
// and 300, a value of 0.5 gives 200. A position set by other means meanwhile is overwritten by the
// next step. Without a view manager nothing can run the animation, so the view jumps.
void AM_View_ScrollView::scrollAnimated(float target)
{
    if (!viewMan) return scrollTo(target);
    AM::Animation::Manager& manager = viewMan->getRuntime().animations;
    const float from = bar.position;
    auto entry = manager.add(
        this,
        [from, target](AM_ViewControl* control, float value)
        {
            auto* view = static_cast<AM_View_ScrollView*>(control);
            view->bar.setPosition(from + (target - from) * value);
            view->placeContent();
        },
        AM::Animation::easeOutCubic, nullptr);
    entry->durationMs = kScrollAnimationMs;
    manager.start(std::move(entry));
}

// Keeps the position in range when the content shrinks. With a track of 95 and position 200, a new
// length of 250 leaves 50 beyond the position, so it is pulled back to 155; a length of 80 gives
// 0. The content isn't moved here: callers run placeContent afterwards.
void AM_View_ScrollView::takeContentLength(float length)
{
    if (bar.contentLength == length) return;
    bar.contentLength = length;
    bar.handleDirty = true;
    const float track = scrollViewAxisLength(bar.trackRect, direction == kVertical);
    if (length - bar.position <= track) bar.position = std::max(0.0f, length - track);
}

std::int32_t AM_View_ScrollView::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                                void* data)
{
    const std::int32_t result = AM_ViewControl::receiveMessage(sender, message, argument, data);
    if (message == kMsg_SkinSetUp)
    {
        // The origin has to be current before placeContent, which measures from it. The content
        // hears the direction last, when its size and place are settled.
        origin = {bounds.x, bounds.y};
        if (AM_ViewControl* content = getContent())
            takeContentLength(scrollViewAxisLength(content->getBounds(), direction == kVertical));
        layoutBar(false);
        placeContent();
        if (AM_ViewControl* content = getContent()) content->receiveMessage(this, kMsg_Direction, direction, nullptr);
    }
    else if (message == kMsg_BoundsChanged)
    {
        AM_ViewControl* content = getContent();
        placeContent();
        // Another sender's change merely places the content again. The content's own may alter
        // length and position, hence the second placeContent.
        if (content && sender == content)
        {
            takeContentLength(scrollViewAxisLength(content->getBounds(), direction == kVertical));
            placeContent();
            // takeContentLength measures against the track, which is shorter than the visible
            // length, so content that fits can be left scrolled: a length of 98 in a view of 100
            // with a track of 95 may rest at 3. Such content goes back to 0 here. The first test
            // keeps a zero length out of the division.
            if (bar.contentLength > 0.0f && visibleLength() / bar.contentLength >= 1.0f && bar.position != 0.0f)
            {
                bar.position = 0.0f;
                bar.handleDirty = true;
                placeContent();
            }
        }
    }
    return result;
}

// The names compared here have to match those in describeProperties. Direction, size and bar place
// change the geometry and need layoutBar; the rest need just the copy in the bar.
void AM_View_ScrollView::propertyChanged(const char* name)
{
    AM_ViewControl::propertyChanged(name);
    if (!name) return;
    if (std::strcmp(name, "Scroll Direction") == 0)
    {
        layoutBar(true);
        if (AM_ViewControl* content = getContent()) content->receiveMessage(this, kMsg_Direction, direction, nullptr);
    }
    else if (std::strcmp(name, "Scroll Size") == 0 || std::strcmp(name, "Scroll Position") == 0)
        layoutBar(false);
    else
        syncBar();
}

// The records hold the addresses of the fields. The caller's array needs room for seven of them
// plus whatever addResizeProperties appends.
std::int32_t AM_View_ScrollView::describeProperties(AM_View_Property* records)
{
    using namespace AM_BrowserPaneTables;
    records[0] = integerProperty("Scroll Direction", &direction, kScrollDirectionNames, 0, 1, 0);
    records[1] = floatProperty("Scroll Size", &scrollSize, 0, 99, 16, 1.0f);
    records[2] = integerProperty("Scroll Visible", &visibility, kScrollVisibleNames, 0, 2, 1);
    records[3] = integerProperty("Scroll Position", &barPosition, kScrollPositionNames, 0, 1, 0);
    records[4] = integerProperty("Scroll Handle Style", &handleStyle, kScrollHandleStyleNames, 0, 1, 1);
    records[5] = yesNoProperty("Hide on Init", &hideOnInit, false);
    records[6] = floatProperty("Mouse Wheel Scroll Speed", &wheelSpeed, 0.2f, 99, 1, 0.1f);
    return 7 + addResizeProperties(records + 7);
}

bool AM_View_ScrollView::playMouseDown(const vec2& point, std::uint32_t)
{
    bool captured = false;
    const float before = bar.position;
    bar.mouseDown(point, captured);
    if (bar.position != before) placeContent();
    return captured;
}

AM_DragResult AM_View_ScrollView::playMouseDrag(const vec2& point)
{
    if (bar.dragging && bar.mouseDrag(point)) placeContent();
    return AM_DragResult::KeepPointer;
}

void AM_View_ScrollView::playMouseUp(const vec2& point)
{
    if (!bar.dragging) return;
    if (bar.mouseDrag(point)) placeContent();
    bar.dragging = false;
    bar.pressed = false;
}

void AM_View_ScrollView::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t, const vec2& point, bool)
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    if (vm.getRuntime().wheelFocusMode == kWheelOnBarsOnly && !scrollBarHolds(bar.barRect, point)) return;
    const bool wheelMode = vm.getMouseWheelMode();
    if (wheelMode && (direction == kVertical ? dy : dx) == 0) return;
    // A speed near zero leaves the bar's former step in force.
    if (wheelSpeed >= 0.001f) bar.step = wheelSpeed;
    const float before = bar.position;
    if (bar.scrollBy(4 * dx, 4 * dy, vm.getScrollHorizontal(false), wheelMode) && bar.position != before)
        placeContent();
}

// Null as long as no wheel gesture has begun here, and also when the content fits.
AM_ViewControl* AM_View_ScrollView::getWheelTarget()
{
    return wheelFocus && bar.contentLength > visibleLength() ? this : nullptr;
}

void AM_View_ScrollView::beginWheelGesture()
{
    AM_ViewControl::beginWheelGesture();
    wheelFocus = true;
}

void AM_View_ScrollView::endWheelGesture()
{
    AM_ViewControl::endWheelGesture();
    wheelFocus = false;
}

// Runs before the children are painted, so a bar beside the content can be drawn here, while an
// overlaid one waits for drawOverlay or the content would cover it. Without visible content the
// background is left out too.
void AM_View_ScrollView::draw(AM_Context& context)
{
    AM_ViewControl* content = getContent();
    if (!content || !content->isVisible(false)) return;
    context.pushClip();
    AM_Layout::drawLayoutBackground(context, contentRect, getGraphic(0), getColour(kContentBackground),
                                    getColour(kContentFrame));
    if (barPosition == kNextToView) drawBar(context);
    context.popClip();
}

void AM_View_ScrollView::drawOverlay(AM_Context& context, const AM_Rect&)
{
    if (barPosition == kOverlay) drawBar(context);
}

void AM_View_ScrollView::drawBar(AM_Context& context)
{
    AM_Colour* handle = getColour(kScrollHandle);
    if (!handle) return;
    const float visible = visibleLength();
    const bool longer = bar.contentLength > visible;
    // Content slightly shorter than the view still gets an empty track: with 100 visible, a length
    // of 97 paints nothing, 98 to 100 the track, 101 the track and the handle.
    if (visibility == kIfRequired && bar.contentLength <= visible - 3.0f) return;
    if (bar.handleDirty) bar.updateHandle();
    context.pushClip();
    context.intersectClip(bar.barRect);
    if (AM_Colour* track = getColour(kScrollBackground))
    {
        context.setColour(track);
        context.fillRect(bar.trackRect);
    }
    if (AM_Colour* frame = getColour(kScrollFrame))
    {
        context.setColour(frame);
        context.strokeRect(bar.trackRect, 1.0f);
    }
    // kAlways shows the handle even when the content fits. kOnScroll needs bar.shown, which
    // timerTick keeps up to date, but its track stays painted.
    const bool drawHandle = visibility == kAlways || (visibility == kIfRequired && longer) ||
                            (visibility == kOnScroll && bar.shown && longer);
    if (drawHandle) AM_ScrollBar::draw(context, handle, bar.handleRect, handleStyle == 1, direction == kHorizontal);
    context.popClip();
}

void drawClippedSubtree(AM_ViewControl& self, AM_Context& context, const AM_Rect& dirty, bool content,
                        bool decorations, bool siblings)
{
    const AM_Rect& b = self.getBounds();
    if (self.isVisible(true))
    {
        const bool meetsClip = rectsTouch(b, dirty);
        if (meetsClip || self.isEditMode())
        {
            if (meetsClip && content) self.draw(context);
            if (meetsClip && decorations) self.drawEditDecorations(context);
            context.pushClip();
            context.intersectClip(b);
            // The siblings argument is false because this loop walks them itself; with true, the
            // last of three children would be painted three times.
            for (AM_ViewControl* child = self.firstChildControl(); child; child = child->nextControl())
                child->drawTree(context, dirty, content, decorations, false);
            context.popClip();
            if (meetsClip && (content || decorations)) self.drawOverlay(context, dirty);
        }
    }
    if (!siblings) return;
    if (AM_ViewControl* next = self.nextControl())
    {
        if (next->paintsItself())
            next->drawTree(context, dirty, content, decorations, true);
        else
            next->AM_ViewControl::drawTree(context, dirty, content, decorations, true);
    }
}

void AM_View_ScrollView::drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                                  bool siblings)
{
    drawClippedSubtree(*this, context, dirty, content, decorations, siblings);
}

// bar.shown is flipped when it disagrees with the elapsed time, so a tick that changes nothing
// asks for no repaint.
void AM_View_ScrollView::timerTick()
{
    using namespace std::chrono;
    const auto since = duration_cast<milliseconds>(steady_clock::now() - bar.lastScrollTime).count();
    const bool passed = since - bar.showDuration >= 0;
    if (passed && bar.shown)
    {
        bar.shown = false;
        invalidate();
    }
    else if (!passed && !bar.shown)
    {
        bar.shown = true;
        invalidate();
    }
}
