#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"

namespace AM_Menu
{
class Menu;
}

// The snapshot dial (skin type "SnapshotDial"): an endless dial of N segments, one per
// snapshot. A snapshot is one of N copies of a set of engine parameters laid out with a
// constant identifier stride; entry j names its parameter in snapshot 0 (s_parameter)
// and in snapshot 1 (s_offset), so snapshot k's copy is s_parameter + stride x k.
//
// Turning the dial (drag, wheel) moves port 0 through 0..N and, with autoSelect, selects
// the snapshot under it. Selecting tells every control (kMsg_RebindPorts through the view
// manager) to show snapshot k's parameter where snapshot 0's is bound; the ports do the
// rebinding. The segment menu copies a snapshot into the scrap book, pastes it, and fills
// the snapshots between the current one and another by linear interpolation, one undo
// record per parameter written. Port 2 ("Edit Snapshot") may ask for a snapshot from the
// engine; the request is applied at the next tick. GUI thread only.
class AM_View_SnapshotDial : public AM_ControlClass<AM_View_SnapshotDial, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPortValue = 0, kPortMeter = 1, kPortEdit = 2;
    static constexpr std::int32_t kMaxParameters = 64;
    // Vertical pointer travel (or Shift wheel units) of one revolution.
    static constexpr float kRevolution = 336.0f;

    struct SnapshotParameter
    {
        std::int32_t s_parameter = -1;
        std::int32_t s_offset = -1;
    };

    AM_View_SnapshotDial(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "SnapshotDial", .width = 129.0f, .height = 129.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void* getPortComplexData(std::int32_t port) override { return port == kPortValue ? &value : &meterValue; }
    void timerTick() override;

    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    void draw(AM_Context& context) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    // The edit menu: "Add SnapShotParam" by module, and once entries exist "Remove
    // SnapShotParam" and "Set AliasParam" (the 64 identifiers after an entry's first).
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    // The edit commands on the entries: append, remove (the last entry takes the removed
    // one's place) and set entry j's snapshot-1 identifier, checking its stride.
    void addSnapshotParameter(std::int32_t id);
    void removeSnapshotParameter(std::int32_t id);
    void setAliasParameter(std::int32_t j, std::int32_t id);
    void outputControl(std::FILE* file) override;

    // The segment under a point, -1 on the centre (within 54 % of the radius).
    std::int32_t snapshotAtPoint(const vec2& point) const;
    void selectSnapshot(std::int32_t k);
    // Turns the dial by c pixels of travel.
    void turn(float c);
    // The travel of a drag from the height lastY to the point: a pixel a pixel up.
    static float dragTravel(float lastY, const vec2& point)
    {
        const AM_ValueDrag drag =
            AM_ValueDrag::perPixels(AM_ValueDrag::Orientation::Vertical, 1.0f, {0.0f, lastY}, 0.0f, false);
        return drag.moved(point);
    }
    // The travel of so many wheel notches on a dial of that many snapshots: a snapshot a
    // notch, or a pixel a notch with the fine modifier.
    static float wheelTravel(float notches, bool fine, float count)
    {
        return fine ? AM_ValueDrag{.fine = true, .fineFactor = 1.0f}.change(notches)
                    : AM_ValueDrag{.travelPixels = count, .travelSpan = kRevolution}.change(notches);
    }
    // The press menus: on the centre the auto-select switch, the MIDI and assign entries;
    // on segment k copy, paste and the two interpolations.
    void buildCentreMenu(AM_Menu::Menu& menu);
    void buildSegmentMenu(AM_Menu::Menu& menu, std::int32_t k);
    void copySnapshot();
    void pasteSnapshot();
    // Counter-clockwise fills from the current snapshot to the target, clockwise from
    // the target to the current one.
    void interpolate(bool counterClockwise);
    // Entry j's identifier in snapshot k; -1 when the entry has none.
    std::int32_t parameterOf(std::int32_t j, std::int32_t k) const;

    float snapshotCount = 8.0f;
    float value = 0.0f;
    float meterValue = 0.0f;
    std::int32_t editRequest = -1;
    std::int32_t currentSnapshot = 0;
    std::int32_t interpolationTarget = 0;
    std::int32_t menuTarget = 0;
    bool autoSelect = true;
    std::int32_t snapshotParameterCount = 0;
    std::array<SnapshotParameter, kMaxParameters> snapshotParameters{};
    std::array<float, kMaxParameters> scrapBook{};
    bool scrapBookFilled = false;
    float lastPointerY = 0.0f;
    // A press that keeps the gesture (the centre's) turns the dial by its drag and release.
    bool turning = false;

private:
    // The engine parameter a copy, paste or interpolation may touch: present, not the
    // first parameter of the list and of a plain kind.
    const AM_ParamInfo* editableParameter(std::int32_t id) const;
    // The walk of copy, paste and interpolation: entry j's parameter in snapshot k, for
    // every entry up to the first without one, leaving out those it may not touch.
    void forEachEntry(std::int32_t k,
                      const std::function<void(std::int32_t j, const AM_ParamInfo& info)>& visit);
    void sendOnPort(std::int32_t port, float v);
};
