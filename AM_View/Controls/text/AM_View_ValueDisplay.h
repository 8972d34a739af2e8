#pragma once

#include <cstdint>
#include <string>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// The value of one parameter or meter as text (skin type "ValueDisplay"), drawn in the
// font of its font control base. The editor timer polls the engine value and redraws the
// display only when it changed; a hidden display is not polled. Four text formats: the
// number with a count of decimals ("None"), the parameter's display text ("Generic"), its
// display text in one of its alternative units ("Alterantive", the name skins carry), and
// seconds that switch to milliseconds below one second ("Seconds"). A text parameter always
// shows its text. With a "DisplayValue" graphic the display draws the value as that
// graphic's frame instead of text. GUI thread only.
class AM_View_ValueDisplay : public AM_ControlClass<AM_View_ValueDisplay, AM_FontControl>
{
public:
    static constexpr std::int32_t kValuePort = 0;
    enum TextFormat : std::int32_t
    {
        kFormatNone = 0,
        kFormatGeneric = 1,
        kFormatAlternative = 2,
        kFormatSeconds = 3,
    };
    enum ColourSlot : std::int32_t
    {
        kColourBackground = 0,
        kColourBorder = 1,
        kColourText = 2,
    };
    enum GraphicSlot : std::int32_t
    {
        kGraphicBackground = 0,
        kGraphicValue = 1,
    };

    AM_View_ValueDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "ValueDisplay", .width = 64.0f, .height = 12.0f, .labelPlacement = kLabel_BelowLeft};

    // Port 0 takes the range and default of its parameter and starts the timer.
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    // Reads the engine value while visible; a changed value redraws.
    void timerTick() override;
    void draw(AM_Context& context) override;
    // The text the display shows now (empty without a parameter or for a data block).
    std::string valueText();
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    void preferenceChanged(const char* name, const char* value) override;
    // Standalone: the "Alt. Format" submenu (in the "Alterantive" format of a parameter
    // with alternative units), then the font entries.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    // Nothing chosen is handled; the "Alt. Format" actions run through the menu model.
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;

    std::int32_t getTextFormat() const { return textFormat; }
    void setTextFormat(std::int32_t format) { textFormat = format; }
    std::int32_t getDecimalPlaces() const { return decimalPlaces; }
    void setDecimalPlaces(std::int32_t places) { decimalPlaces = places; }
    std::int32_t getAltUnit() const { return altUnit; }
    bool isAltUnitSet() const { return altUnitSet; }
    float getLastValue() const { return lastValue; }
    // The frame position the "DisplayValue" graphic gets: 0 over an empty range.
    float graphicPosition() const;

    static const char* formatName(std::int32_t format);
    static std::int32_t formatFromName(const char* name);

private:
    // Re-evaluates the format after a connection or a "Text Format" change.
    void refreshFormat(const AM_ParamInfo* info);

    float minValue = 0.0f;
    float maxValue = 0.0f;
    float lastValue = 0.0f;
    std::int32_t decimalPlaces = 0;
    std::int32_t textFormat = kFormatNone;
    std::int32_t altUnit = 0;
    bool altUnitSet = false;
};
