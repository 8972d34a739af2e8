#pragma once

#include <cstdint>
#include <cstdio>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// The record the engine publishes for a marker meter ("MultiMeter": eight marker positions
// 0..divisor, 255 for none) or a lamp grid ("SurroundVU": two 4-bit levels per byte, high
// nibble the upper lamp).
struct AM_MultiMeterRecord
{
    std::uint8_t bytes[8];
    std::uint32_t divisor;
};

// An engine level (skin type "Meter"): a bar of one parameter, horizontal or vertical,
// unipolar or bipolar, optionally a multi-frame graphic and a moving handle; or one lamp of
// a running light; or up to eight markers from a "MultiMeter" record; or a 2 x 8 lamp grid
// from a "SurroundVU" record. With "ModuleUpdate" every change of the value re-sends the
// parameters of the value's module. Polled from the editor timer. GUI thread only.
class AM_View_Meter : public AM_ControlClass<AM_View_Meter, AM_ViewControl>
{
public:
    enum Port : std::int32_t
    {
        kPortValue = 0,
        kPortMultiMeter = 1,
        kPortSurroundVU = 2,
    };
    enum ColourSlot : std::int32_t
    {
        kColourBackground = 0,
        kColourBorder = 1,
        kColourValue = 2, // "Value2" .. "Value8" follow
    };
    enum GraphicSlot : std::int32_t
    {
        kGraphicBackground = 0,
        kGraphicValue = 1,
        kGraphicHandle = 2,
    };
    // The edit menu's toggles: the command word's high half, its low half the
    // control-specific command.
    enum Toggle : std::int32_t
    {
        kToggleVertical = 1,
        kToggleModuleUpdate = 2,
        kToggleDimming = 3,
        kToggleRunningLight = 4,
    };

    AM_View_Meter(AM_ViewMan* viewMan, const AM_Rect& bounds);
    // Flag bytes 0x00 and 0x17: one made by the editor gets a name label centred below it.
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Meter", .width = 103.0f, .height = 16.0f, .labelPlacement = kLabel_BelowCentred};

    // Port 0 takes its parameter's range before the base binds it.
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    // Every port answers the meter's value.
    void* getPortComplexData(std::int32_t port) override;
    float getPortParameterValue(std::int32_t) const { return value; }
    std::int32_t setParameterValue(std::int32_t port, const void* newValue) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    void setProperty(const char* name, std::int32_t id, const char* text) override;
    void outputProperties(std::FILE* file) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    // A duplicate keeps direction and dimming; a running-light lamp's duplicate is the
    // chain's next lamp, on the same parameter with the window that follows this one's.
    void copyAppearanceFrom(AM_ViewControl* other) override;

    float getValue() const { return value; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    bool isVertical() const { return vertical; }
    bool isModuleUpdate() const { return moduleUpdate; }
    bool isDimming() const { return dimming; }
    bool isRunningLight() const { return runningLight; }
    float getRunningStep() const { return runningStep; }
    float getRunningRange() const { return runningRange; }
    std::int32_t getCountdown() const { return countdown; }
    const std::uint8_t* getCachedRecord() const { return cachedRecord; }
    std::uint32_t getCachedDivisor() const { return cachedDivisor; }
    // Whether a value lies in this lamp's window [step, step + range).
    bool inRunningWindow(float v) const;
    // The share of the bar, 0..1: 0 over an empty range.
    float barPosition() const;

private:
    bool portConnected(std::int32_t port);
    // Polls a record port; false when the tick ends here.
    bool pollRecord(std::int32_t port, bool withDivisor);
    void resendModule(const AM_ParamInfo& info);

    float minimum = 0.0f;
    float maximum = 1.0f;
    float value = 0.0f;
    std::uint8_t cachedRecord[8] = {};
    std::uint32_t cachedDivisor = 0;
    std::int32_t countdown = 0;
    bool vertical = false;
    bool moduleUpdate = false;
    bool dimming = false;
    bool runningLight = false;
    float runningStep = 0.0f;
    float runningRange = 1.0f;
};
