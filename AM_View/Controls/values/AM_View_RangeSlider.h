#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"

class AM_View_RangeSlider;

// A view that shows only a selected part of its content (a wave, a timeline) and lets a
// range slider choose that part. The client's range always starts at 0.
class iRangeSliderClient
{
public:
    // A client that goes first leaves its slider without a dangling slot.
    virtual ~iRangeSliderClient();
    virtual float getRangeMaximum() = 0;
    virtual float getMinimumSpan() = 0;
    // The slider's new selection; the client redraws to show it.
    virtual void setRange(float minimum, float maximum) = 0;

    AM_View_RangeSlider* slider = nullptr;
};

// Two handles on one track selecting [valueMin, valueMax] of a larger range. It serves the
// parameters on its ports (the two handle values, optionally the same selection as a zoom
// exponent and a scroll position, and two pins: a fixed upper value and a fixed width) and
// up to eight clients at once. Mouse, wheel and keys move it; a press beside the handles of
// a "Slidable" slider pages by one range width, animated by the editor timer.
//
// Every change of both handles goes through setMinMax, which refuses a range outside the
// parameters or the clients' limits. Clients are plain pointers into the control tree: a
// client control deleted in edit mode is dropped when its deletion message arrives, and a
// client object deleted otherwise disconnects itself. GUI thread only.
class AM_View_RangeSlider : public AM_ControlClass<AM_View_RangeSlider, AM_ViewControl>
{
public:
    enum Port : std::int32_t
    {
        kPortMin = 0,
        kPortMax = 1,
        kPortZoom = 2,
        kPortScroll = 3,
        kPortFixedMax = 4,
        kPortFixedBar = 5,
    };
    enum ColourSlot : std::int32_t
    {
        kColourBackground = 0,
        kColourBorder = 1,
        kColourValue = 2,
        kColourBar = 3,
        kColourShade = 4,
    };
    enum GraphicSlot : std::int32_t
    {
        kGraphicBackground = 0,
        kGraphicMin = 1,
        kGraphicMax = 2,
        kGraphicFixedMax = 3,
    };
    enum DragMode : std::int32_t
    {
        kDragBar = 0,
        kDragLower = 1,
        kDragUpper = 2,
        kDragNothing = 3,
    };
    static constexpr std::size_t kMaxClients = 8;
    static constexpr std::int32_t kCmdToggleClient = 16;

    AM_View_RangeSlider(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_RangeSlider() override;
    static constexpr AM_ControlTypeFields typeFields{.typeName = "RangeSlider",
                                                     .width = 24.0f,
                                                     .height = 103.0f,
                                                     .labelPlacement = kLabel_BelowCentred,
                                                     .category = 1};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    std::optional<vec2> getPointerReturnPoint() override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    void outputProperties(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    // The base entries, then "Range Slider Clients": every client control of the tree,
    // ticked when it is one of this slider's; choosing one connects or disconnects it.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;

    // The one way both handles change: refused (logged, nothing changes) when outside the
    // parameters or the limits; every client but `source` hears the new range.
    void setMinMax(float newMin, float newMax, const void* source);
    // Clears the client's slots; with `thenConnect` it takes the first empty one and the
    // selection becomes the client's full range.
    void disconnectClient(iRangeSliderClient* client, bool thenConnect);
    bool hasClient(const iRangeSliderClient* client) const;
    void startAutoSlide(float distance);
    // Sends the selection as zoom and scroll, when both ports are connected.
    void sendZoomScroll();
    // The smallest distance kept between the handles while one is dragged.
    float minimumSpan() const;

    float getValueMin() const { return valueMin; }
    float getValueMax() const { return valueMax; }
    float getZoom() const { return zoom; }
    std::int32_t getDragMode() const { return dragMode; }
    std::int32_t getSelectedElement() const { return selectedElement; }
    bool isAutoSliding() const { return autoSliding; }
    void setVertical(bool on) { vertical = on; }
    void setSlidable(bool on) { slidable = on; }
    void setDragMiddle(bool on) { dragMiddle = on; }
    void setGlueDistance(float pixels) { glueDistance = pixels; }
    const std::array<iRangeSliderClient*, kMaxClients>& getClients() const { return clients; }

    AM_Rect trackRect() const;
    AM_Rect lowerHandleRect() const;
    AM_Rect upperHandleRect() const;
    AM_Rect barRect() const;

private:
    float span() const { return upperMax - lowerMin; }
    float trackLength() const;
    float currentMin();
    float currentMax();
    bool portConnected(std::int32_t port) const;
    void sendPort(std::int32_t port, float value);
    void applyZoomScroll();
    void moveHandles(float delta, std::int32_t mode);
    void takeLimitsFrom(iRangeSliderClient* client);
    void tellClients(const void* except);
    // Empties the slot, clearing the client's slider when it is this one.
    void releaseSlot(std::size_t i);
    void recordUndoOnce();
    void noteAdjustment(const char* text);

    bool vertical = true;
    bool flipTriangles = false;
    bool dragMiddle = false;
    bool slidable = false;
    bool isScrollbar = false;
    float triangleHeight = 6.0f;
    float glueDistance = 12.0f;
    float startMin = 0.0f, startMax = 0.0f;
    float lowerMin = 0.0f, upperMin = 100.0f, lowerMax = 0.0f, upperMax = 100.0f;
    float minimumSpanOfClient = 0.0f;
    std::int32_t dragMode = kDragNothing;
    // The press point and fine flag; the handles move from startMin and startMax.
    AM_ValueDrag drag;
    vec2 grabOffset{0, 0};
    bool mouseHeld = false;
    float valueMin = 0.0f, valueMax = 100.0f;
    float zoom = 1.0f, scroll = 0.0f;
    bool sendingZoomScroll = false;
    float rightHandleFixed = -1.0f;
    float fixedBarWidth = -1.0f;
    std::array<iRangeSliderClient*, kMaxClients> clients{};
    // The controls the clients are, kept at connection: the deletion message comes when the
    // client part of a deleted control is gone already.
    std::array<AM_Object*, kMaxClients> clientControls{};
    float autoSlideSpeed = 0.0f, autoSlideTarget = 0.0f, autoSlideDistance = 0.0f;
    bool autoSliding = false;
    bool fullRangeToggled = false;
    float savedMin = 0.0f, savedMax = 0.0f;
    std::int32_t selectedElement = 0;
    std::int32_t tickCount = 0;
    std::int32_t lastAdjustTick = -1;
};
