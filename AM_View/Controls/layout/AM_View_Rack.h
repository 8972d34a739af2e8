#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/panes/AM_GridRackClient.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "ObjectLibrary/AM_Name32.h"

class AM_Colour;
class AM_Graphic;

// The racks' background: the graphic, the fill, and a 0.8 wide outline half a unit in.
void drawRackBackground(AM_Context& context, const AM_Rect& bounds, AM_Graphic* graphic, AM_Colour* fill,
                        AM_Colour* border);

// A vertical, scrollable list of units. A unit is one of the control's 32 layers; each
// child pane belongs to units by its layer mask. The panes of the shown units are stacked
// top to bottom without gaps, in child order, and glide towards their places at every
// timer tick: 75 % of the distance per tick after a unit change, 35 % once settled, all of
// it while scrolling (a pane within 10 units jumps). The wheel and a drag of the strip at
// the right edge scroll. Units are shown, hidden and selected by name (kMsg_UnitState from the
// engine interface, setUnitState); a selected unit is brought into view. GUI thread only.
class AM_View_Rack : public AM_ControlClass<AM_View_Rack, AM_ViewControl>, public AM_GridPanelRackClient
{
public:
    static constexpr std::int32_t kMaxUnits = 32;
    static constexpr float kGlideAfterChange = 0.75f;
    static constexpr float kGlideSettled = 0.35f;
    static constexpr float kWheelStep = 30.0f;
    static constexpr float kScrollStrip = 12.0f;
    enum UnitState : std::int32_t
    {
        kHide = 0,
        kShow = 1,
        kSelect = 2,
    };
    enum AutoScroll : std::int32_t
    {
        kNoAutoScroll = 0,
        kCentreSelected = 1, // "auto scroll"
        kSelectedOnTop = 2,  // "selected on top"
    };
    static constexpr std::int32_t kOwnEntries = 5;

    AM_View_Rack(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Rack", .width = 200.0f, .height = 400.0f, .category = 5};

    // The layout step, run at every tick while the rack is visible.
    virtual void arrangeUnits();
    // Hides, shows or selects the unit of that name; other names do nothing.
    virtual void setUnitState(const char* unitName, std::int32_t state);
    // The module grid's client face: the module's unit by its state (hide, show, select).
    void setModuleShown(const std::string& moduleName, std::int32_t mode) override
    {
        setUnitState(moduleName.c_str(), mode);
    }
    // The unit's index, -1 for none.
    std::int32_t findUnit(const char* name) const;

    std::uint32_t getShownUnits() const { return shownUnits; }
    float getScrollOffset() const { return scrollOffset; }
    float getContentHeight() const { return contentHeight; }
    float getGlide() const { return glide; }
    bool doesContentFit() const { return contentFits; }
    const char* getSelectedUnit() const { return selectedUnit.c_str(); }
    std::int32_t autoScroll = kCentreSelected;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void timerTick() override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    AM_ViewControl* getWheelTarget() override { return this; }
    bool passesWheel(const vec2&) override { return false; }
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    void draw(AM_Context& context) override;
    // The children are painted clipped to the rack's bounds.
    void drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                  bool siblings) override;
    bool paintsItself() const override { return true; }
    // Children follow the rack only in the shown units.
    ChildVisibility childVisibility() const override { return {shownUnits, false}; }
    void addChildControl(AM_ViewControl* child, std::uint32_t layerMask, bool offset) override;
    void selectLayer(std::int32_t index) override;
    const char* getLayerName(std::int32_t index) const override;
    bool addLayer() override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;

private:
    void bringIntoView(std::int32_t unit);
    void clampScroll();

    std::array<AM_Name32, kMaxUnits> unitNames;
    std::uint32_t shownUnits = 0xFFFFFFFFu;
    bool movable = false;
    bool allowSwapping = true;
    bool hideOnInit = false;
    bool contentFits = false;
    float contentHeight = 0.0f;
    float scrollOffset = 0.0f;
    float glide = 0.0f;
    vec2 lastPointer{0.0f, 0.0f};
    AM_Name32 selectedUnit;
};
