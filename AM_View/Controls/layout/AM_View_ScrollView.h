#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/layout/AM_ScrollBar.h"

// A control that gives others the rectangle its content is shown in (a rack inside a
// scroll view sizes itself to it).
class IContentRect
{
public:
    virtual AM_Rect getContentRect() const = 0;

protected:
    ~IContentRect() = default;
};

// The paint step of a container that clips its children to its own bounds: itself (when
// it meets the dirty rectangle), its edit decorations, its children clipped to its
// bounds, then its drawOverlay; and, when asked, its later siblings. A container that is
// not met still paints its children while it is editable.
void drawClippedSubtree(AM_ViewControl& self, AM_Context& context, const AM_Rect& dirty, bool content,
                        bool decorations, bool siblings);

// A window onto one child control (the content) that scrolls it along one axis: by the
// wheel, by dragging the scroll bar's handle, and animated for other controls
// (scrollAnimated, through the editor's animation manager). The scroll state is an
// AM_ScrollBar; the content is moved so that its coordinate along the axis is the view's
// origin minus the position, both rounded to whole device pixels. The content tells the
// view its new size with kMsg_BoundsChanged and the view takes it as the content length; the
// view tells the content its direction with kMsg_Direction. GUI thread only.
class AM_View_ScrollView : public AM_ControlClass<AM_View_ScrollView, AM_ViewControl>,
                           public IContentRect,
                           public AM_Layout::ResizeSetable
{
public:
    enum Direction : std::int32_t
    {
        kVertical = 0,
        kHorizontal = 1, // "Horizonal" in skin files
    };
    enum Visibility : std::int32_t
    {
        kAlways = 0,
        kIfRequired = 1,
        kOnScroll = 2,
    };
    enum BarPosition : std::int32_t
    {
        kNextToView = 0,
        kOverlay = 1,
    };
    static constexpr float kScrollAnimationMs = 200.0f;

    AM_View_ScrollView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "ScrollView", .width = 100.0f, .height = 100.0f, .category = 1};

    AM_Rect getContentRect() const override { return contentRect; }
    AM_ViewControl* getContent() const;
    const AM_ScrollBar& getScrollBar() const { return bar; }
    float getScrollPosition() const { return bar.position; }
    std::int32_t getDirection() const { return direction; }
    // The visible length along the axis (the content rectangle's).
    float visibleLength() const { return direction == kVertical ? contentRect.height : contentRect.width; }
    // Sets the position (snapped, clamped) and moves the content.
    void scrollTo(float position);
    // Animates the position from where it is to the target over 200 ms (ease-out cubic).
    void scrollAnimated(float target);
    // Moves the content to the origin minus the position, in whole device pixels.
    void placeContent();

    // Message 75 takes the origin and the content's length and lays the bar out; 76 from
    // the content takes its new length (and scrolls back to 0 once it fits).
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void propertyChanged(const char* name) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    // A horizontal view follows "Scroll Horizontal" of "All"; a vertical one nothing.
    void getPreferenceRegistrations(std::vector<PreferenceRegistration>& list) const override;

    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    // Four times the notches times the wheel speed per event; with the wheel focus on
    // controls and scroll bars only over the bar.
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    // The view keeps the wheel while its content is longer than it shows.
    AM_ViewControl* getWheelTarget() override;
    bool passesWheel(const vec2&) override { return false; }
    void beginWheelGesture() override;
    void endWheelGesture() override;
    bool hasWheelFocus() const { return wheelFocus; }

    void draw(AM_Context& context) override;
    void drawOverlay(AM_Context& context, const AM_Rect& rect) override;
    // Itself, its decorations, then the content clipped to the view's bounds.
    void drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations, bool siblings) override;
    bool paintsItself() const override { return true; }
    // Shows the bar of "OnScroll" for 300 ms after a scroll.
    void timerTick() override;

    // Skin and inspector settings.
    std::int32_t direction = kVertical;
    float scrollSize = 16.0f;
    std::int32_t visibility = kIfRequired;
    std::int32_t barPosition = kNextToView;
    std::int32_t handleStyle = 1; // 0 square, 1 rounded
    bool hideOnInit = false;      // kept for the skin, not read
    float wheelSpeed = 1.0f;

private:
    // The content rectangle, the bar and track rectangles; then the content's cross size
    // (or, after a change of direction, its whole rectangle).
    void layoutBar(bool directionChanged);
    void updateContentRect();
    void takeContentLength(float length);
    void drawBar(AM_Context& context);
    void syncBar();

    AM_ScrollBar bar;
    AM_Rect contentRect{};
    vec2 origin{0.0f, 0.0f};
    bool wheelFocus = false;
};
