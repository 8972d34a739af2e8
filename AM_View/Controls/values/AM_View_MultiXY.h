#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "ObjectLibrary/AM_Name32.h"

namespace AM_Menu
{
class Menu;
}

// The multi-XY pad (skin type "MultiXY"): eight round handles, each moving an X and a Y
// parameter, one of them focused. The focus lives in the engine's "FocusedXY" parameter
// when that port is bound. A handle can be switched off through its State port. The
// context menu lists the entries the engine publishes as a data block ("Context Menu":
// 32-byte entries of a command word and a 28-byte text); choosing one writes the 4-byte
// command word to the "Command" block. What the engine does with the word is its own.
// GUI thread only.
class AM_View_MultiXY : public AM_ControlClass<AM_View_MultiXY, AM_ViewControl>
{
public:
    static constexpr std::int32_t kHandles = 8;
    static constexpr std::int32_t kPortFocused = 0;
    static constexpr std::int32_t kPortMenu = 3 * kHandles + 1;
    static constexpr std::int32_t kPortCommand = 3 * kHandles + 2;
    static constexpr std::int32_t kPortCount = 3 * kHandles + 3;
    static constexpr std::size_t kMenuEntrySize = 32;
    static constexpr std::size_t kMenuTextSize = 28;
    // Handle states.
    static constexpr std::int32_t kOff = 0, kOn = 1, kFocused = 2, kAbsent = 3;

    AM_View_MultiXY(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_MultiXY() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "MultiXY", .width = 128.0f, .height = 128.0f, .labelPlacement = kLabel_BelowLeft};

    static std::int32_t statePort(std::int32_t handle) { return 1 + handle; }
    static std::int32_t xPort(std::int32_t handle) { return kHandles + 1 + 2 * handle; }
    static std::int32_t yPort(std::int32_t handle) { return kHandles + 2 + 2 * handle; }

    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    // The edit menu: the pad's name as its first entry, then the entries every control has.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    // Command 0 (the name entry) is taken and does nothing; the rest is the base's.
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    bool isMidiLearnable() const override { return true; }

    std::int32_t getHandleState(std::int32_t handle);
    std::int32_t getFocusedHandle();
    void focusHandle(std::int32_t handle);
    // Bottom first, top last.
    std::vector<std::int32_t> getDrawOrder();
    // The handle's centre relative to the pad's origin.
    vec2 handleCentre(std::int32_t handle);
    std::int32_t hitHandle(const vec2& point);
    void setHandleValues(std::int32_t handle, float vx, float vy);
    // The play-mode context menu: "Enable XY" entries, then the engine's table.
    void buildContextMenu(AM_Menu::Menu& menu);
    // Adds `count` entries of the engine's table; `bytes` holds at least count × 32.
    void addMenuTable(AM_Menu::Menu& menu, const std::uint8_t* bytes, std::size_t count);
    void callCommand(std::uint32_t command, const std::string& text);

    // "CUT2" and "RES2" give "CUT/RES 2"; see the source for the rules.
    static std::string combineAxisNames(const std::string& a, const std::string& b);

    float handleRadius = 10.0f;
    float borderOffset = 0.0f;
    bool allowDisable = false;
    bool allowHandleDrag[kHandles] = {true, true, true, true, true, true, true, true};

private:
    float axisMargin() const { return borderOffset + handleRadius; }
    float portValue(std::int32_t port);
    bool portBound(std::int32_t port);
    void focusSingleHandle();
    void dragHandleTo(const vec2& point);

    std::vector<AM_ViewPortDefinition> portTable;
    std::vector<AM_Name32> portNames;
    std::vector<AM_Name32> colourNames;
    std::vector<AM_Name32> graphicNames;
    bool dragging = false;
    std::int32_t draggedHandle = 0;
    vec2 downHandle{0, 0};
    // The dragged handle's two values from the press, its point and the fine flag.
    AM_ValueDrag across{.orientation = AM_ValueDrag::Orientation::Horizontal};
    AM_ValueDrag up{.orientation = AM_ValueDrag::Orientation::Vertical};
    std::int32_t focusedHandle = 0;
};
