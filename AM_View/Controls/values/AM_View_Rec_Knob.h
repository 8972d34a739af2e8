#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"

// The record knob (skin type "Rec_Knob"): a small knob that edits its own value (port 0)
// and, dragged with Alt, records its drag into a row of step parameters instead: the
// step-0 parameter on port 2 plus step x recParamOffset identifiers, at the step after
// the one the step counter (port 3) reports, written from the timer while the drag runs.
// A write goes only to an existing float or axis parameter: the computed identifier may
// name any parameter, and a text or data block would read the float as something else.
// Port 1 chooses an entry by name and shows it in the attached label ("..." for "none").
// GUI thread only.
class AM_View_Rec_Knob : public AM_ControlClass<AM_View_Rec_Knob, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPortValue = 0, kPortMenu = 1, kPortRecParam = 2, kPortRecStep = 3;
    static constexpr std::int32_t kMaxOffset = 16;
    // The edit menu's offset entries: command word (1 << 16) | 5, the entry's object
    // the chosen offset's row.
    static constexpr std::int32_t kCmdOffset = 5;

    AM_View_Rec_Knob(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Rec_Knob", .width = 28.0f, .height = 28.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void addChildControl(AM_ViewControl* child, std::uint32_t layerMask, bool offset) override;
    void timerTick() override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void draw(AM_Context& context) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void outputControl(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;

    // Sends recValue to the step parameter of recStep, once per change of step or value.
    void writeRecordedValue();

    float minValue = 0.0f, maxValue = 100.0f, defaultValue = 50.0f, value = 50.0f;
    float menuValue = 0.0f;
    std::vector<std::string> valueNames;
    bool hasName = true;
    AM_ValueDrag drag;            // its step follows the knob's size
    std::int32_t recordState = 0; // 0 idle, 1 recording started, 2 recording running
    float recValue = 0.0f;
    std::int32_t recStep = 0;
    std::int32_t recParamOffset = 0;
    std::int32_t lastRecStep = -1;
    float lastRecValue = 0.0f;

private:
    struct OffsetRow
    {
        std::int32_t offset;
        char name[12];
    };
    static const OffsetRow kOffsetRows[kMaxOffset];
    // The label's text for the current Menu entry.
    const char* entryText() const;
};
