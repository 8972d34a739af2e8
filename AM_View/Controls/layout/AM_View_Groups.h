#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/panes/AM_ParameterGroups.h"
#include "AM_View/Controls/layout/AM_View_StackedRack.h"

namespace AM_Menu
{
class Menu;
}
class AM_View_Button;
class AM_View_TextInput;

namespace AM_View_Groups
{
// The groups rack (skin type "Groups"): a stacked rack whose members are the panes of up
// to four named groups of module-grid modules and of a temporary group that holds the
// grid's selection while it matches no group. Members belong to a group by their names
// ("Group1 …", "GroupTmp …"); the buttons and name fields inside them report to the
// rack. It shows the panes of the groups in use (and the temporary one while a group is
// free), selects a group's modules in the grid on a click, makes a group of the
// selection, renames, updates and deletes groups, and keeps them in the data block of
// its "Groups Description" parameter, so they travel with the preset. The module grid
// attaches itself as the selection delegate. GUI thread only.
class Control : public AM_ControlClass<Control, AM_View_StackedRack>, public RackFace
{
public:
    static constexpr std::int32_t kPortDescription = 0;

    Control(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~Control() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Groups", .width = 200.0f, .height = 100.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    // Port 0: the stored groups replace the rack's (the rack's own echo aside).
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    void draw(AM_Context& context) override;
    std::string_view memberKey(std::string_view name) const override { return filterKeyOfName(name); }

    // The grid's side.
    void setSelection(const std::vector<std::string>& names) override;
    bool removeElement(const std::string& name) override;
    void setSelectionDelegate(SelectionDelegate* delegate) override;
    SelectionDelegate* getSelectionDelegate() const { return selectionDelegate; }

    // A group member's button (any click) or name field (a right click).
    bool menuRequested(bool& result, AM_ViewControl* control, const vec2& position,
                       std::uint32_t modifiers) override;
    // A click on a group's control: the temporary group's makes a group of the selection,
    // a group's selects or deselects its modules, a right click opens the group's menu.
    // Answers whether it was taken; `menuResult` is the menu's answer.
    bool onGroupControlClick(AM_ViewControl* control, const vec2& point, std::uint32_t modifiers,
                             bool* menuResult = nullptr);
    // "Update To Selection" (disabled while the temporary group is empty), a separator,
    // "Delete".
    void buildGroupMenu(AM_Menu::Menu& menu, std::int32_t group);
    void onGroupNameEdited(AM_View_TextInput& input, const std::string& text, bool aborted);
    // Alt+Backspace deletes the first selected group.
    bool onDelegateKey(std::int32_t key, std::uint32_t modifiers);

    // Stores the groups in the parameter; false when none is connected or they do not fit.
    bool groupsToAudioMan();
    void clearGroups();
    void updateToSelection(std::int32_t group);
    // One undo step: the later groups move down one place.
    void deleteGroup(std::int32_t group);
    // The members' buttons and name fields report to the rack; the fields show the names.
    void attachGroupDelegates();
    void updateGroupLabels();
    void setGroupButton(std::int32_t group, bool on);
    bool isGroupButtonOff(std::int32_t group);
    void allButtonsOff();

    const std::array<Group, maxGroups>& getGroups() const { return groups; }
    std::array<Group, maxGroups>& editGroups() { return groups; }
    const Group& getTmpGroup() const { return tmpGroup; }
    bool isStoring() const { return storing; }

private:
    // The first member whose name gives the group.
    AM_ViewControl* paneOf(std::int32_t group);
    Group* groupRecord(std::int32_t index) { return index == kTmpGroup ? &tmpGroup : &groups[index]; }
    void attachTo(AM_ViewControl* control, std::int32_t group);
    // Shows the panes of the groups in use and, for a selection that is no group, the
    // temporary one.
    void refreshFilter();

    std::array<Group, maxGroups> groups;
    Group tmpGroup;
    bool storing = false;
    SelectionDelegate* selectionDelegate = nullptr; // not owned
    // The delegate's control, kept to know its deletion notice.
    const AM_Object* delegateObject = nullptr;
};
} // namespace AM_View_Groups
