#pragma once

#include <cstdint>
#include <cstdio>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_View_Grid;

// The meta pad (skin type "MetaXY"): one drag moves up to four parameters horizontally
// (the X ports 0..3) and up to four vertically (the Y ports 4..7), each relative to its
// value at the press. Besides the plain pad it shows a pan-and-width bracket, a grab
// handle with four direction indicators, or a scan-mix fan over a scanned module's
// channels. GUI thread only.
class AM_View_MetaXY : public AM_ControlClass<AM_View_MetaXY, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPorts = 8, kPairs = 4;
    enum DisplayMode : std::int32_t
    {
        kDisplayNone = 0,
        kDisplayPanWidth = 1,
        kDisplayGrab = 2,
        kDisplayScan = 3
    };

    AM_View_MetaXY(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_MetaXY() override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "MetaXY", .width = 28.0f, .height = 28.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    // The base entries, then the "Display Mode" sub-menu with the current mode checked.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    static constexpr std::int32_t kCmdDisplayMode = 16, kFirstDisplayModeEntry = 3;
    static constexpr std::int32_t kEntrySelectionX = 1, kEntrySelectionY = 2;
    // The "Value To String X" and "… Y" entries (command 16); each converter's entry
    // carries it, "None" carries nothing.
    static constexpr std::int32_t kEntryValueToStringX = 8, kEntryValueToStringY = 12;
    // Disconnects the axis (0 X, 1 Y) and connects the first port parameters of the
    // controls selected in the skin editor to its ports, in the order they answer.
    void assignFromSelection(std::int32_t axis);
    // The answer selected controls give to the pad's query.
    static constexpr std::int32_t kAssignQuery = 88;
    // The inspector's eleven rows.
    std::int32_t describeProperties(AM_View_Property* records) override;

    // The scanned module's channel: fixed by `manualChannel`, else the channel of the grid
    // cell holding X port 1's module; −1 when none does.
    std::int32_t scanChannel();
    // The pan-and-width bracket as fractions 0..1 of the bounds.
    void panWidthFractions(float& a, float& b);

    float portValue[kPorts]{};
    float portMin[kPorts], portMax[kPorts];
    vec2 pressPos{0, 0}, mousePos{0, 0};
    float dragScaleX = 1.0f, dragScaleY = 1.0f;
    float controlSensitivityX = 1.0f, controlSensitivityY = 1.0f;
    bool fineDrag = false, alternateInvert = false, dragging = false;
    bool inverseFan = false, centeredSingleNupsie = false, fanToSingleNupsie = false;
    // Cleared when that grid is deleted.
    AM_View_Grid* cachedGrid = nullptr;
    float nupsieHeight = 8.0f;
    std::int32_t manualChannel = 0;
    std::int32_t shownChannel = -1;
    float grabGlow = 0.0f;
    std::int32_t displayMode = kDisplayNone;
    float displayLineWidth = 1.5f;
    float displayPaddingSides = 0.0f, displayPaddingHigh = 0.0f;
    // 1 X, 2 Y while a query for the selection is out; one for the process, as the answers
    // come back through the view host.
    static inline std::int32_t assignMode = 0;
    static inline AM_View_MetaXY* assigningPad = nullptr;

private:
    bool connected(std::int32_t port) { return getParamInfo(port) != nullptr; }
    float engineValue(std::int32_t port);
    // Limited to the port's range, set and sent; answers the value sent.
    float setPort(std::int32_t port, float value);
    // The parameter's name and value in info line 0, by the converter of its axis' first
    // port; nothing without one.
    void showDragInfo(std::int32_t port, float value);
    void dragStep(const vec2& point);
    void drawPanWidth(AM_Context& context);
    void drawGrab(AM_Context& context);
    void drawScan(AM_Context& context);
};
