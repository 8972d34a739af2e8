/*
 * Holds the state of the curve row as fixed arrays addressed by slot number, with the class
 * interface around them. A slot's entry in positions and its geometry in slots share one index,
 * and a slot number says nothing about where the curve stands on the line. Left-to-right order is
 * not stored: order() works it out from positions on each call, so a changed position leaves no
 * sorted list to repair. Input, parameter values and timer ticks come in through the overrides,
 * while the public model methods take slot numbers directly.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/curves/spline/UNO_ModuleDescriptor.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

namespace AM_Menu
{
// Named here only for a reference parameter, so the declaration is enough; code that calls into
// the menu needs its full definition.
class Menu;
}

// The curve selector (skin type "UnoSplineSelect") beside the spline wave editor: the
// active curves of one module as dots on a 0 .. 100 morph line with a small preview of each
// below. The user selects, drags, adds (empty, duplicated, morphed, pasted), deletes,
// distributes and reverses curves, and sets the morph position. Previews are fetched one
// slot at a time through the "RenderCurve" port. GUI thread only.
class AM_View_UnoSplineSelect : public AM_ControlClass<AM_View_UnoSplineSelect, AM_ViewControl>
{
public:
    // Unscoped with a fixed base, so the enumerators convert by themselves to the std::int32_t
    // port arguments below. They count from 0 without gaps, which makes kPortCount 4; a new port
    // must go before it.
    enum Port : std::int32_t
    {
        kPortDescriptor,
        kPortPositions,
        kPortRenderCurve,
        kPortMorph,
        kPortCount
    };
    enum class AddMode
    {
        Empty,
        Duplicate,
        Paste,
        Morphed
    };
    static constexpr std::int32_t kColourCount = 12, kGraphicCount = 7;

    AM_View_UnoSplineSelect(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_UnoSplineSelect() override;
    // Designated initialisers must follow the order in which the fields are declared in
    // AM_ControlTypeFields.
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "UnoSplineSelect", .width = 200.0f, .height = 16.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    // The empty body replaces the base class's handling, so turning the wheel over this control
    // does nothing here.
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseMoved(const vec2& previous, const vec2& point) override;
    void mouseExited(const vec2& previous, const vec2& point) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    bool checkKeyFocus() override { return true; }
    void timerTick() override;
    void draw(AM_Context& context) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    // The model.
    UnoSpline::Array readCurve(std::int32_t slot);
    void addCurve(float position, AddMode mode);
    void deleteCurve(std::int32_t slot);
    void nudgeCurve(std::int32_t slot, float delta);
    void placeCurve(std::int32_t slot, float target, float direction);
    void distributeEvenly();
    void reverseOrder();
    void fillContextMenu(AM_Menu::Menu& menu, const vec2& point, std::int32_t hit);
    std::int32_t hitTest(const vec2& point, bool previewsOnly) const;
    std::int32_t linePosition(float x) const;
    void layout();
    void layoutPreviews();
    void fetchCurvePreview(std::int32_t slot);
    // Static, so it works from the curve passed in and cannot reach the slots or the cache of a
    // control.
    static std::vector<vec2> flattenCurve(const UnoSpline::Array& curve);
    // Label i of the legend: whole values as "%d", the others as "%f".
    static std::string legendLabel(std::int32_t i, std::int32_t divisions);
    void showCurveInfo(std::int32_t slot, const char* name);

    std::int32_t activeCount() const;
    std::int32_t getSelected() const { return selected; }
    // There is no range check. The slot must lie in 0 .. kMaxCurvePositions - 1, so test
    // getSelected() for -1 before passing it on: the cast would turn -1 into a huge index.
    const CurvePositionEntry& entry(std::int32_t slot) const
    {
        return positions[static_cast<std::size_t>(slot)];
    }
    CurvePositionEntry& entry(std::int32_t slot) { return positions[static_cast<std::size_t>(slot)]; }
    std::int32_t getEntryCount() const { return entryCount; }
    const AM_Rect& previewRect(std::int32_t slot) const { return slots[static_cast<std::size_t>(slot)].rect; }
    vec2 dotCentre(std::int32_t slot) const { return slots[static_cast<std::size_t>(slot)].dot; }
    // Returns the live cache, not a copy; references into it can dangle once the control resizes a
    // vector.
    const std::vector<std::vector<vec2>>& getCache() const { return cache; }
    std::int32_t getBoundSlot() const { return boundSlot; }
    const ModuleDescriptor& getDescriptor() const { return descriptor; }

    // Properties.
    float legendHeight = 10, legendFontSize = 8;
    std::int32_t legendDivisions = 10;
    float lineY = 20, lineMarginX = 50, lineRadius = 2, lineWidth = 2;
    std::int32_t lineStyle = 0;
    float pointRadius = 4, connectorsHeight = 20, connectorsLineWidth = 2, previewsHeight = 50;
    float maxPreviewWidth = 100, minPreviewWidth = 100, frontScale = 110, previewMarginX = 8,
          previewMarginY = 8;

private:
    struct Slot
    {
        vec2 dot{0.0f, 0.0f};
        AM_Rect rect{};
        float targetX = 0.0f, targetWidth = 0.0f;
        // Starts true, so a new slot counts as dirty before anything has been stored for it.
        bool dirty = true;
    };
    void sendPositions();
    void select(std::int32_t slot);
    void drawPreview(AM_Context& ctx, std::int32_t slot);
    void recordUndo();
    // Reads entryCount entries from the start of positions, so entryCount must not exceed
    // kMaxCurvePositions.
    std::vector<std::int32_t> order() const { return orderCurvesByPosition(positions.data(), entryCount); }

    ModuleDescriptor descriptor;
    std::array<CurvePositionEntry, kMaxCurvePositions> positions{};
    // Same type as positions, so the whole table can be saved or put back by one assignment.
    std::array<CurvePositionEntry, kMaxCurvePositions> pressPositions{};
    std::int32_t entryCount = kMaxCurvePositions;
    std::array<Slot, kMaxCurvePositions> slots{};
    // Starts empty, unlike the fixed arrays above, so its size must be checked before it is
    // indexed by slot.
    std::vector<std::vector<vec2>> cache;
    // The value -1 lies outside the slot range and stands for no slot; front starts at 0, which is
    // a real slot.
    std::int32_t selected = -1, front = 0, boundSlot = -1, countdown = 0;
    AM_Rect band{};
    float cy = 0.0f;
    bool inside = false, inZone = false, frontHover = false;
    std::int32_t hoveredPosition = -1, hoveredPreview = -1;
    vec2 pressPoint{0.0f, 0.0f};
    bool armed = false, pressOnPreview = false, pastLimit = false;
};
