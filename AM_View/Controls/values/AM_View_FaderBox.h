#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// Sixteen small faders in one control (skin type "FaderBox16"), each bound to its own
// parameter, with one of them highlighted from a seventeenth ("Hilite Step", for
// example a sequencer's position). Values are drawn by pressing and sweeping across the
// faders: every press, drag and release sets the fader under the pointer, so no drag
// state lives between events. The highlight follows port 0 at each timer tick.
// GUI thread only.
class AM_View_FaderBox : public AM_ControlClass<AM_View_FaderBox, AM_ViewControl>
{
public:
    static constexpr std::int32_t kFaders = 16;
    static constexpr std::int32_t kPortHilite = 0;
    // The edit menu's "vertical" entry.
    static constexpr std::int32_t kEntryVertical = 1;

    AM_View_FaderBox(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "FaderBox16", .width = 161.0f, .height = 103.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    // The faders carry no data block: every port answers with the first fader's value.
    void* getPortComplexData(std::int32_t) override { return &value[0]; }
    void timerTick() override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void draw(AM_Context& context) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void outputControl(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;

    // The fader whose cell holds the point along the cell axis; -1 in a gap or outside.
    std::int32_t faderAt(const vec2& point) const;
    AM_Rect cellRect(std::int32_t i) const;
    // Sets the fader under the point from the point's position across the cell.
    void applyPoint(const vec2& point);

    std::int32_t faderCount = kFaders;
    float minValue[kFaders] = {};
    float maxValue[kFaders] = {};
    float defaultValue[kFaders] = {};
    float value[kFaders] = {};
    bool vertical = true;
    std::int32_t hiliteIndex = -1;

private:
    float cellPitch() const;
};
