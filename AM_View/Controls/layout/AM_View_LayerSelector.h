#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/layout/LayerSelectionExtension.h"

// A row (or column) of text tabs, one per layer ("LayerSelector"). In pane mode the tabs
// are the layers of the pane in client slot 0, and a click switches every attached pane
// (up to eight); in parameter mode, with no pane, they are the values of the connected
// integer parameter. It can remember a default view in the preferences (under its name,
// key "default"), scroll with the wheel, skip the current tab, stand vertically, give
// tabs widths of their own and relabel any tab. GUI thread only.
namespace AM_Menu
{
class Menu;
}

class AM_View_LayerSelector : public AM_ControlClass<AM_View_LayerSelector, AM_FontControl>
{
public:
    static constexpr std::int32_t kLabelChars = 31;

    AM_View_LayerSelector(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "LayerSelector", .width = 200.0f, .height = 16.0f};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override
    {
        playMouseDown(point, modifiers);
    }
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool mouseEnter(const vec2& point, const vec2& previous) override;
    void mouseExited(const vec2& point, const vec2& previous) override;
    void draw(AM_Context& context) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;

    bool selectLayerByName(const char* name);
    void attachClientPane(AM_ViewControl* pane, std::int32_t slot);
    bool isThroughMidiLearn() const { return throughMidiLearn; }

    // --- model --------------------------------------------------------------------------
    std::int32_t tabCount();
    std::int32_t currentTab();
    std::string tabLabel(std::int32_t tab);
    void layout();
    // The tab under a point in editor coordinates, -1 for none.
    std::int32_t hitTab(const vec2& point);
    // The tab a click at the point means: with skipSelected, one further from the current.
    std::int32_t clickedTab(const vec2& point);
    // Opens the page of the tab under the point, as a click on it does, for a drag held over
    // the tab (a modulation source carried to a destination on another page). Whether the
    // page changed.
    bool openTabUnder(const vec2& point);
    const std::vector<AM_Rect>& getTabRects() const { return tabRects; }
    const std::vector<std::string>& getValueNames() const { return valueNames; }
    float getValueMin() const { return valueMin; }
    float getValueMax() const { return valueMax; }
    bool getHasNoneValue() const { return hasNoneValue; }
    AM_ViewControl* firstClient() const { return clients.clientPanes[0]; }
    // Replacement label of a tab, cut to 31 bytes at a whole character; empty clears it.
    void setCustomString(std::int32_t tab, const char* text);
    // The in-place relabel edit of a tab (what "Customise %s" starts) and its end.
    void beginRelabel(std::int32_t tab);
    char* relabelBuffer() { return editBuffer; }
    void storeDefaultView();
    std::optional<std::string> readDefaultView();
    void setFlags(bool skip, bool vert, bool scroll)
    {
        skipSelected = skip;
        vertical = vert;
        scrolling = scroll;
    }
    void setAlwaysSyncToPrefs(bool on) { alwaysSyncToPrefs = on; }
    void setMouseOverDisplay(bool on) { mouseOverDisplay = on; }
    // Builds the right-click menu of pane mode; public for the tests of its entry.
    void buildDefaultViewMenu(AM_Menu::Menu& menu);

private:
    bool hasOwnParameter();
    void sendValue(float v);
    void switchClients(std::int32_t layer);
    void equalLayout(std::int32_t n, const AM_Rect& area);
    void drawTab(AM_Context& context, const AM_Rect& slice, std::int32_t tab, bool current, float textOffset);

    float valueMin = 0.0f, valueMax = 16.0f, valueDefault = 0.0f, value = 0.0f;
    bool hasNoneValue = false;
    bool skipSelected = false, vertical = false, scrolling = false, mouseOverDisplay = false;
    bool throughMidiLearn = false, alwaysSyncToPrefs = false, groupUp = false, customSpacing = false;
    std::vector<std::string> valueNames;
    std::vector<std::string> customStrings;
    LayerSelectionExtension clients;
    float minTabWidth = 32.0f;
    std::vector<AM_Rect> tabRects;
    std::vector<float> textOffsets;
    std::int32_t editTab = -1;
    char editBuffer[33] = {};
};

// A drag that carries something to a control on another page: entering a tab of a layer
// selector while the button is held opens that tab's page, once per entry, so the drag can
// be dropped on any page. The drag's control keeps one and calls it on each step.
struct AM_DragOverTabs
{
    AM_View_LayerSelector* bar = nullptr; // not owned; the bar last met
    std::int32_t tab = -1;                // the tab under the pointer there

    void reset()
    {
        bar = nullptr;
        tab = -1;
    }
    // With the control under the pointer; whether a page opened.
    bool follow(AM_ViewControl* hit, const vec2& point);
};
