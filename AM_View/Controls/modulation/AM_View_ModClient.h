#pragma once

#include <cstdint>

#include "AM_View/control/AM_ViewControl.h"

class AM_Colour;
class AM_View_ModAssigner;
namespace AM_Menu
{
class Menu;
}

// The modulation side of a knob or slider: a small circular spot inside the control
// (the matrix spot) that shows the parameter is a target of the mod matrix, lets the
// user pick one of its modulations and edits that modulation's depth by drag, wheel and
// reset; the modulation part of the context menu; and the selection the modulation
// assigners make for the whole editor when the user points at a source.
//
// The selection is the Depth parameter of one matrix slot (activeDepthParameter) and
// the assigner it came from (sourceControl). The matrix is read and written through the
// view interface's mod-matrix model; depths go to the engine through view_setParameter.
// Derived controls call the depth operations from their own mouse, wheel and draw
// handlers and draw the amount in drawModulationAmount. GUI thread only.
class AM_View_ModClient : public AM_ViewControl
{
public:
    // The context menu's MIDI-learn commands of the port-0 parameter (index << 16 |
    // AM_EditMenuCmd_ControlSpecific): 200 starts learning, 201 removes its assignment.
    static constexpr std::int32_t kCmdLearnValue = 200, kCmdUnlearnValue = 201;

    AM_View_ModClient(AM_ViewMan* viewMan, const AM_Rect& bounds);

    const AM_ParamInfo* activeDepthParameter = nullptr;
    AM_View_ModAssigner* sourceControl = nullptr;
    float matrixSpotX = 90.0f;
    float matrixSpotY = 10.0f;
    float matrixSpotRadius = 8.0f;
    float matrixSpotActiveRadius = 10.0f;
    vec2 lastDragPoint{0.0f, 0.0f};
    bool matrixSpotEnabled = true;
    bool modDepthDragging = false;
    bool fineModDrag = false;
    float shownDepth = 0.0f;
    std::int32_t wheelDepthParameter = -1;

    vec2 matrixSpotCentre() const;
    float matrixSpotDrawRadius() const { return bounds.width * matrixSpotRadius * 0.01f; }
    bool hitMatrixSpot(const vec2& point) const;
    bool isModulatable() const;
    float currentDepth() const;
    // Makes the depth and assigner the selection; redraws when either changed.
    void selectModulation(const AM_ParamInfo* depth, AM_View_ModAssigner* assigner);

    // A press on the spot of a modulated control with a selection starts a depth drag.
    bool beginModDepthChange(const vec2& point, std::uint32_t modifiers);
    // Adds amount (x 0.01 when fine) to the selected depth, within its range.
    void setModDepthFromDrag(float amount);
    // A wheel step over the spot; true when it changed the depth instead of the value.
    bool dragModDepth(const vec2& point, std::int32_t dy, std::uint32_t modifiers);
    // A double click on the spot: the selected depth to its default; every spot hit is taken.
    bool resetParameter(const vec2& point, std::uint32_t modifiers);
    // The modulation entries for the port-0 parameter; false when there are none.
    bool buildModulationMenu(AM_Menu::Menu& menu);
    // One new modulation from the source to the parameter position, in a free or prepared
    // module; false (nothing changed) without one.
    bool addModulation(std::int32_t source, std::int32_t target);
    void drawModulationBeam(AM_Context& context);
    std::int32_t declareMatrixSpotProperties(AM_View_Property* records);
    // Runs a chosen learn or unlearn entry of a control's context menu on the control's
    // port-0 parameter; false for any other entry. Static so that value controls outside
    // this family (the value display, the D-pad) share the one path.
    static bool runValueLearnCommand(AM_ViewControl& control, std::int32_t kind, std::int32_t entryNumber,
                                     const AM_MenuEntry& entry);

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void beginWheelGesture() override;
    void endWheelGesture() override;
    // The amount of the selected modulation, then the base's lock overlay.
    void drawLockOverlay(AM_Context& context) override;
    AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) override;
    // The amount of modulation on the control's own scale; nothing here.
    virtual void drawModulationAmount(AM_Context& context, float depth, bool half, const AM_Colour* colour,
                                      const AM_Colour* secondColour);

private:
    // "Remove Modulation" (single) or "Remove All Modulation": one undo step; the source's
    // assigners follow the matrix.
    void removeModulations(const std::vector<struct AM_ModMatrixAssignment>& slots, bool single);
    AM_Colour* namedColour(const char* first, const char* fallback) const;
};
