#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

struct AM_PreferenceEntry;

// The editor's preferences page (skin type "PreferencesMenu"): the user preferences of the
// instance's store, each a name and a value box, grouped under headers. A press on a value
// box opens a menu of the preference's allowed values; the choice is written to the store
// and saved, and "Graphics Gamma" (graphics decoded again), "DefaultUISize" (the editor
// rescaled at once) and "DefaultSkin" (the skin applied) take effect at once.
//
// Skins shape the list: "AddToGroup" gathers sections into named groups ("NC_" before the
// group starts a grid column), "PreferenceDisplayName" and "ValueDisplayName" rename
// preferences and values ("All" for every preference), the two ignore lists hide sections
// and preferences. The list is rebuilt from the store each time the page is shown. It
// draws as one scrolling column with a scrollbar, or as a grid of 1 to 5 columns of which
// only the last scrolls.
//
// While shown the page hides the browser overlays ("PresetBrowserOVL", "TagPane",
// "GeneralLinkOVL") that were visible and shows them again when it hides. The layout
// values shared by every page of the process (row gap, column gap, header height) are
// process-wide, as the skins set them. GUI thread only.
class AM_View_PreferencesMenu : public AM_ControlClass<AM_View_PreferencesMenu, AM_FontControl>
{
public:
    static constexpr const char* kInfoControlName = "PreferencesMenuInfo";
    static constexpr std::int32_t kValueEntries = 5;
    static constexpr std::int32_t kNumOverlays = 3;
    static const char* const kOverlayNames[kNumOverlays];

    struct Item
    {
        AM_PreferenceEntry* entry = nullptr;
        std::string displayName;
        // The display name when set, else the name.
        std::string label() const;
    };
    struct PreferencesMenuGroup
    {
        virtual ~PreferencesMenuGroup() = default;
        std::string name;
        std::vector<std::string> members;
        std::vector<Item> items;
        bool expanded = true;
        bool newColumn = false;
        AM_Rect buttonRect;
    };
    struct GridCell
    {
        PreferencesMenuGroup* group = nullptr;
        const Item* item = nullptr;
        std::int32_t column = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    struct ValueBox
    {
        AM_Rect rect; // relative to the control's corner
        AM_PreferenceEntry* entry = nullptr;
    };

    AM_View_PreferencesMenu(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_PreferencesMenu() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "PreferencesMenu", .width = 430.0f, .height = 12.0f, .labelPlacement = kLabel_BelowLeft};

    // Hides the named overlays under the root that are visible (remembering which in
    // `hidden`) when `shown`, else shows again those it hid that are still hidden.
    static void closeBrowserOverlays(AM_ViewMan& viewMan, bool shown, std::array<bool, kNumOverlays>& hidden);

    // The list model, rebuilt from the store.
    void rebuildList();
    const std::vector<std::unique_ptr<PreferencesMenuGroup>>& getGroups() const { return groups; }
    const std::vector<std::unique_ptr<PreferencesMenuGroup>>& getGroupDefinitions() const
    {
        return groupDefinitions;
    }
    // The value text shown for a preference's value, after "ValueDisplayName".
    std::string valueText(const char* preference, const char* value) const;
    // The value box text of an entry: "-select-" for a value outside its list.
    std::string boxText(const AM_PreferenceEntry& entry) const;

    // The layout step: the control's width, the list area and the row height.
    void layoutStep();
    float contentHeight() const;
    void clampScroll();
    void computeGridCells();
    const std::vector<GridCell>& getGridCells() const { return gridCells; }
    const std::vector<ValueBox>& getValueBoxes() const { return valueBoxes; }
    float getScrollOffset() const { return scrollOffset; }
    void setScrollOffset(float offset) { scrollOffset = offset; }
    AM_PreferenceEntry* getCurrentEditPreference() const { return currentEditPreference; }
    const std::array<bool, kNumOverlays>& getOverlaysHidden() const { return overlaysHidden; }

    void visibilitySet(bool shown) override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool passesWheel(const vec2&) override { return false; }
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;
    void draw(AM_Context& context) override;
    // A clone starts with a new control's font settings.
    void copyAttributesTo(AM_FontControl& copy) const override;
    void outputProperties(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    // Layout fields, the skins' and the inspector's.
    float headerWidth = 200.0f;
    float headerFontSize = 10.0f;
    std::int32_t padding = 1;
    float scrollSpeed = 10.0f;
    std::int32_t nameTextAlignment = 0;
    std::int32_t headerTextAlignment = 0;
    std::int32_t valueTextAlignment = 0;
    std::int32_t headerTextVOffset = 0;
    float propertyNameWidth = 100.0f;
    float propertyNameOffsetX = 10.0f;
    float valueWidth = 100.0f;
    float scrollbarWidth = 15.0f;
    float scrollbarOffsetX = 0.0f;
    float expandButtonSizeFactor = 1.0f;
    float rowHeightFactor = 1.2f;
    bool showExpandButtons = false;
    float headerUnderlineLength = 0.0f;
    float headerUnderlineWidth = 2.0f;
    float headerUnderlineOffsetY = 0.0f;
    std::int32_t gridColumnCount = 0;
    float gridColumnDistance = 10.0f;
    float groupHeaderPreferenceDistance = -1.0f;
    float listX = 0.0f;
    float listY = 0.0f;
    float listWidth = 0.0f;
    float listHeight = 0.0f;

    // Shared by every page of the process.
    static float gapYRow;
    static float gapXColumn;
    static float headerHeight;
    static float rowHeight;

private:
    bool openValueMenu(const vec2& point, AM_PreferenceEntry* entry);
    void writeChoice(std::int32_t index);
    float firstRowGap() const
    {
        return groupHeaderPreferenceDistance >= 0.0f ? groupHeaderPreferenceDistance : gapYRow;
    }
    bool gridMode() const { return gridColumnCount >= 1; }
    bool scrollbarShown() const { return gridColumnCount < 2 || gridOverflow; }
    float handleLengthFor(float trackSpan) const;
    void drawHeader(AM_Context& context, PreferencesMenuGroup& group, float x, float y);
    void drawRow(AM_Context& context, const Item& item, float x, float y);
    void drawBox(AM_Context& context, const AM_Rect& rect, AM_Colour* fillColour);
    void drawScrollbar(AM_Context& context, float x);
    void noteBaseLatency(const Item& item);

    std::vector<std::unique_ptr<PreferencesMenuGroup>> groups;
    std::vector<std::unique_ptr<PreferencesMenuGroup>> groupDefinitions;
    struct DisplayName
    {
        std::string name;
        std::string display;
    };
    std::vector<DisplayName> preferenceDisplayNames;
    struct ValueName
    {
        std::string preference;
        std::string value;
        std::string display;
    };
    std::vector<ValueName> valueDisplayNames;
    std::vector<std::string> sectionIgnoreList;
    std::vector<std::string> preferenceIgnoreList;
    AM_PreferenceEntry* currentEditPreference = nullptr;
    std::array<bool, kNumOverlays> overlaysHidden{};

    float scrollOffset = 0.0f;
    float trackTop = 0.0f;
    float trackBottom = 0.0f;
    float trackLength = 0.0f;
    float handleTop = 0.0f;
    float handleLength = 0.0f;
    float grabOffset = 0.0f;
    bool draggingScrollbar = false;
    std::vector<ValueBox> valueBoxes;
    std::vector<GridCell> gridCells;
    std::int32_t gridHeight = 0;
    bool gridOverflow = false;
    bool overflowWarned = false;
    // The resolved colours of the current draw.
    AM_Colour* borderColour = nullptr;
    AM_Colour* valueTextColour = nullptr;
    AM_Colour* headerTextColour = nullptr;
    AM_Colour* headerColour = nullptr;
    AM_Colour* nameColour = nullptr;
};
