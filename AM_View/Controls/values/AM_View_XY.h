#pragma once

#include <cstdint>
#include <optional>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

namespace AM_Menu
{
class Menu;
}

// The XY pad (skin type "XY"): a puck dragged over a square sets two real parameters, one
// per axis; the X port is bound to a pad axis ("X_1" … "X_4"), which the parameter manager
// applies through the meta slots of that pad's two meta groups (see AM_View_MetaRange).
//
// The wizard fills the meta slots of the pad's groups from one of four built-in tables and
// clears the rest; it exists only for the product named "Quint2" and reports on standard
// output. GUI thread only.
class AM_View_XY : public AM_ControlClass<AM_View_XY, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPortX = 0, kPortY = 1;
    static constexpr std::int32_t kWizards = 4;
    static constexpr const char* kWizardProduct = "Quint2";

    struct XYWizardTable
    {
        std::int32_t axis; // 0 X, 1 Y
        char module[8];
        char parameter[24];
        float upPercent, downPercent;
    };

    AM_View_XY(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "XY", .width = 167.0f, .height = 167.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void draw(AM_Context& context) override;
    // An attached object (a label, say) always counts its position from this control's.
    void addChildControl(AM_ViewControl* child, std::uint32_t layerMask, bool) override
    {
        AM_ViewControl::addChildControl(child, layerMask, true);
    }
    // The puck's centre at the engine's values; none while an axis has no range.
    std::optional<vec2> getValuePoint();
    // The MIDI-learn entries, then for the wizard's product the four wizards.
    void buildContextMenu(AM_Menu::Menu& menu);
    void runWizard(std::int32_t wizard);
    bool isWizardProduct();

    std::int32_t getPadNumber() const { return padNumber; }
    float xMin = -100.0f, xMax = 100.0f, xDefault = 0.0f, xValue = 0.0f;
    float yMin = -100.0f, yMax = 100.0f, yDefault = 0.0f, yValue = 0.0f;

private:
    void setEngineParameter(const AM_ParamInfo& parameter, float value);

    std::int32_t padNumber = -1;
    vec2 down{0, 0};
};
