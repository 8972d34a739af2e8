#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AM_View/control/AM_Animation.h"
#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/panes/AM_GridRackClient.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"

class AM_View_ScrollView;

// A container that stacks a chosen, ordered subset of its children (module panes), one
// after the other, vertically or horizontally, within margins and a spacing, and
// animates every change through the editor's animation manager: members that move glide,
// members that join slide in, members that leave slide out and hide, and the rack grows
// or shrinks to its content, telling its parent with kMsg_BoundsChanged. Which children are
// members, and in which order, another control decides with setFilter (the module grid
// does, by names matched against each child's memberKey). A user-side filter hides the
// members named in the "Filter" property while the attached filter button is on; its
// state is the preference "StackedRack"/"<name>_Filter". Until a first setFilter every
// child is a member, in child order, once the skin is built. Inside a scroll view the rack
// keeps a newly revealed member in view. GUI thread only; the rack owns none of its
// members (they are its children in the control tree).
class AM_View_StackedRack : public AM_ControlClass<AM_View_StackedRack, AM_ViewControl>,
                            public AM_View_MenuDelegate,
                            public AM_GridRackClient
{
public:
    enum Direction : std::int32_t
    {
        kVertical = 0,
        kHorizontal = 1,
    };
    // How setFilter animates: 0 plain, 1 page change to the left, 2 to the right, 3 from
    // above, 4 from below, 5 at once.
    enum Mode : std::int32_t
    {
        kModePlain = 0,
        kModePageLeft = 1,
        kModePageRight = 2,
        kModeFromAbove = 3,
        kModeFromBelow = 4,
        kModeImmediate = 5,
    };
    enum Hints : std::int32_t
    {
        kNoHints = 0,
        kGridHint = 1,
        kCrosshairsHint = 2,
        kFxGridHint = 3,
    };

    AM_View_StackedRack(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_StackedRack() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "StackedRack", .width = 200.0f, .height = 400.0f, .category = 5};

    // The children whose member key is one of the names, in the names' order, become the
    // members and are laid out. Answers the key of the one member that joined, when
    // exactly one did and the rack is visible.
    std::optional<std::string> setFilter(const std::vector<std::string>& names, std::int32_t mode);
    // The filter button's press: the user-side filter flips, is stored and applied. The
    // press is never taken, so the button then switches itself.
    bool toggleFilter(AM_ViewControl* sender);
    // The filter button's presses arrive here first: the filter flips and the click is
    // left to the button, which then switches itself.
    bool menuRequested(bool& result, AM_ViewControl* control, const vec2& position,
                       std::uint32_t modifiers) override;
    // Lays out again when a member is not where the stacking puts it.
    void relayoutIfMisplaced();
    // The module grid's client side: setFilter with the grid's slide direction as the
    // page change, the children's control names in child order, and relayoutIfMisplaced.
    std::optional<std::string> showModules(const std::vector<std::string>& names,
                                           std::int32_t direction) override;
    std::vector<std::string> memberControlNames() const override;
    void relayoutMembers() override { relayoutIfMisplaced(); }
    // The key a child's name is matched by: the text after the last space, or the last
    // two words when the last one is a single character, or the whole name.
    virtual std::string_view memberKey(std::string_view name) const;
    // Scrolls the enclosing scroll view to show the member of that key.
    void scrollToMember(const char* name);
    // Snaps to whole device pixels at the view manager's drawing scale.
    float snapToPixel(float value, float origin) const;

    const std::vector<AM_ViewControl*>& getMembers() const { return members; }
    const std::vector<std::string_view>& getFilterNames() const { return filterNames; }
    bool isFilterOn() const { return filterOn; }
    AM_ViewControl* getFilterButton() const { return filterButton; }
    // Attaches the button (the rack then gets its presses through toggleFilter) and
    // shows the filter's state on it; null detaches.
    void attachFilterButton(AM_ViewControl* button);
    const std::string& getFilterPreferenceKey();
    float getHintAlpha() const { return hintAlpha; }
    AM_ViewControl* parentScrollView() const;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    void drawOverlay(AM_Context& context, const AM_Rect& rect) override;
    // The children are painted clipped to the rack's bounds.
    void drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                  bool siblings) override;
    bool paintsItself() const override { return true; }
    // Non-members never show; the members are shown (and laid out at once) by the next
    // tick after the rack shows.
    ChildVisibility childVisibility() const override { return {0u, false}; }
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    void preferenceChanged(const char* name, const char* value) override;
    // While the "Filter" property names members, the rack keeps its filter state as
    // "StackedRack"/"<name>_Filter" (default "NO") and follows changes made elsewhere (the
    // same rack in another editor of the product).
    void getPreferenceRegistrations(std::vector<PreferenceRegistration>& list) const override;
    bool isPreferenceHandled(const char* key) const override;
    // The edit menu adds "Attach Filter On-Off Button": every on-off button of the editor,
    // the attached one marked (entry code kAttachButton, the button as the entry's data).
    static constexpr std::int32_t kAttachButton = 16;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;
    void propertyChanged(const char* name) override;

    // Skin and inspector settings.
    std::int32_t direction = kHorizontal;
    float marginLeft = 8.0f;
    float marginRight = 8.0f;
    float marginTop = 8.0f;
    float marginBottom = 8.0f;
    float subviewSpacing = 8.0f;
    std::array<char, 256> filterText{};
    std::int32_t userHints = kNoHints;
    // Set by the module grid: revealing a member scrolls back to the start.
    bool scrollToStart = false;

protected:
    // For a rack class with parameter ports of its own.
    AM_View_StackedRack(AM_ViewMan* viewMan, const AM_Rect& bounds, std::int32_t numPorts,
                        const AM_ViewPortDefinition* ports);
    void layoutMembers(AM_ViewControl* focus, std::int32_t mode, const std::vector<AM_ViewControl*>& joining,
                       const std::vector<AM_ViewControl*>& leaving);
    std::vector<AM_ViewControl*> collectMembers(const std::vector<std::string>& names) const;
    void parseFilterList();
    // The "Filter" text split at commas, each piece trimmed, empty ones dropped.
    std::vector<std::string_view> splitFilterText() const;
    // The preference key, as getFilterPreferenceKey builds it on first need.
    std::string filterKeyText() const;
    void showFilterOnButton();
    void forget(AM_ViewControl* control);
    void showHint(const vec2& point);
    // The apply function, doing nothing once a later layout pass began (or the rack went).
    AM::Animation::Entry::Apply ofThisPass(AM::Animation::Entry::Apply apply) const;

    std::vector<AM_ViewControl*> members;
    std::vector<AM_ViewControl*> previousMembers;
    std::vector<std::string> memberOrder;
    std::vector<std::string_view> filterNames;
    std::string filterPreferenceKey;
    bool filterOn = false;
    bool relayoutPending = false;
    AM_ViewControl* filterButton = nullptr; // not owned
    std::map<AM_ViewControl*, std::pair<float, float>> targetOffsets;
    std::int32_t hintClickCount = 0;
    std::optional<std::chrono::steady_clock::time_point> hintFirstClick;
    std::optional<std::chrono::steady_clock::time_point> hintShownAt;
    AM_Rect hintRect{};
    float hintAlpha = 0.0f;
    // Counts the layout passes; the animations of a pass hold it.
    std::shared_ptr<std::uint64_t> passToken = std::make_shared<std::uint64_t>(0);
};
