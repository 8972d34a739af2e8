/*
 * Ties the panes of a stacked rack to groups of module names and stores those groups in one
 * parameter block. Blocks arriving through setParameterValue are decoded into the groups, and
 * local edits go out through groupsToAudioMan, with the storing flag keeping the rack from
 * decoding its own send. Clicks and name edits come in through the hooks set by attachTo, find
 * their group by the name of the enclosing member and may drive the grid through the selection
 * delegate. setSelection picks the panes to show. The selected group has no field of its own: the
 * on state of its pane's button is the record.
 */
#include "AM_View/Controls/layout/AM_View_Groups.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace AM_View_Groups
{
namespace
{
const std::int32_t kBlockKinds[] = {4};
const AM_ViewPortDefinition kGroupsPorts[] = {{0, "Groups Description", 1, kBlockKinds}};
constexpr std::int32_t kNameLimit = 12;

// The control and every control inside it, depth first.
void visitTree(AM_ViewControl* control, const std::function<void(AM_ViewControl*)>& visit)
{
    // The callback runs before the children are read, and a sibling link is read after that
    // sibling's subtree was visited, so a callback must not delete or move controls.
    visit(control);
    for (AM_ViewControl* c = control->firstChildControl(); c; c = c->nextControl())
        visitTree(c, visit);
}
} // namespace

Control::Control(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r, 1, kGroupsPorts)
{
    // Names count from 1 and indexes from 0, so index 0 starts as "Group 1".
    for (std::int32_t i = 0; i < maxGroups; ++i)
        groups[i].name = "Group " + std::to_string(i + 1);
    tmpGroup.name = "GroupTmp";
}

Control::~Control()
{
    // The members' controls outlive this part of the rack while the control base goes:
    // none may call it, nor ask it what it is, from here on.
    for (AM_ViewControl* member = firstChildControl(); member; member = member->nextControl())
        if (std::string_view(member->getName()).substr(0, 5) == "Group" && groupFromName(member->getName()))
            visitTree(member,
                      [this](AM_ViewControl* c)
                      {
                          if (auto* button = dynamic_cast<AM_View_Button*>(c);
                              button && button->getMenuDelegate() == this)
                              button->setMenuDelegate(nullptr);
                          else if (auto* input = dynamic_cast<AM_View_TextInput*>(c))
                          {
                              // Empty values replace the lambdas from attachTo, which hold a
                              // pointer to this rack.
                              input->setMouseHook({});
                              input->setMouseDelegate({});
                              input->setCommitCallback({});
                          }
                      });
}

std::int32_t Control::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                     void* data)
{
    // The grid can go in edit mode: the rack then works without a delegate.
    if (message == kMsg_ControlDeleted && sender && sender == delegateObject)
    {
        selectionDelegate = nullptr;
        delegateObject = nullptr;
    }
    if (message != kMsg_SkinSetUp)
        return AM_View_StackedRack::receiveMessage(sender, message, argument, data);
    attachGroupDelegates();
    const std::int32_t result = AM_View_StackedRack::receiveMessage(sender, message, argument, data);
    // The panes are all there now: only those of the groups in use stay (the stacked rack
    // would show every child until a grid chooses).
    refreshFilter();
    return result;
}

void Control::refreshFilter()
{
    // The grid's selection is matched against the groups again; without a grid the last
    // selection that was no group stands for it.
    if (selectionDelegate)
        selectionDelegate->groupsChanged();
    else
        setSelection(tmpGroup.elements);
}

void Control::setSelectionDelegate(SelectionDelegate* delegate)
{
    selectionDelegate = delegate;
    // Null for a null delegate and for one that is no AM_Object. receiveMessage cannot recognise
    // the deletion of the latter, so such a delegate has to be detached by a call with null.
    delegateObject = dynamic_cast<const AM_Object*>(delegate);
}

std::int32_t Control::setParameterValue(std::int32_t port, const void* value)
{
    if (port != kPortDescription) return AM_View_StackedRack::setParameterValue(port, value);
    // The rack's own block coming back while it sends.
    if (storing) return 0;
    const AM_ParamInfo* p = getParamInfo(kPortDescription);
    if (!p) return 0;
    // The old groups go before anything is decoded, so a null value leaves them cleared instead of
    // mixing old and new.
    clearGroups();
    // The parameter's maximum is taken as the block's size in bytes, with a negative one counting
    // as 0. encodeGroups is given the same size in groupsToAudioMan, so both directions agree on
    // the length.
    const auto size = static_cast<std::size_t>(std::max(p->maxValue, 0.0f));
    if (size <= 4) return 0;
    if (value) decodeGroups(static_cast<const std::uint8_t*>(value), size, groups, port);
    updateGroupLabels();
    // The stored groups decide which panes show (a preset loaded, an undo, another editor's
    // change).
    refreshFilter();
    return AM_View_StackedRack::setParameterValue(port, value);
}

bool Control::groupsToAudioMan()
{
    storing = true;
    // The destructor clears the flag on each way out, the early returns included. A flag left set
    // would make setParameterValue ignore all later blocks.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{storing};
    const AM_ParamInfo* p = getParamInfo(kPortDescription);
    if (!p) return false;
    const auto size = static_cast<std::size_t>(std::max(p->maxValue, 0.0f));
    // No value means that the groups do not fit the block's size; nothing is sent then.
    std::optional<std::vector<std::uint8_t>> block = encodeGroups(groups, size);
    if (!block) return false;
    setAndSendParameterValue(kPortDescription, block->data());
    return true;
}

void Control::clearGroups()
{
    // The temporary group is left alone: it holds a selection, not stored data.
    for (Group& g : groups)
        g.clear();
}

bool Control::removeElement(const std::string& name)
{
    for (Group& g : groups)
        removeFirstElement(g, name);
    removeFirstElement(tmpGroup, name);
    // The answer tells whether the block was sent, not whether the name was in a group.
    return groupsToAudioMan();
}

AM_ViewControl* Control::paneOf(std::int32_t group)
{
    // The prefix is tested first because groupFromName logs names that belong to no group, and
    // this search runs often. The first matching member wins; callers have to expect null when a
    // group has no pane.
    for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
        if (std::string_view(c->getName()).substr(0, 5) == "Group")
            if (const std::optional<std::int32_t> g = groupFromName(c->getName()); g && *g == group) return c;
    return nullptr;
}

void Control::attachTo(AM_ViewControl* control, std::int32_t group)
{
    if (auto* button = dynamic_cast<AM_View_Button*>(control))
    {
        button->setMenuDelegate(this);
        return;
    }
    auto* input = dynamic_cast<AM_View_TextInput*>(control);
    if (!input) return;
    // A click selects the group; a double click renames it.
    input->setDoubleClickToEdit(true);
    // The lambdas set here capture this rack, so a control that gets them must lose them again in
    // the destructor. The hook passes the press to menuRequested, which sends a secondary click on
    // a field to the group's menu.
    input->setMouseHook(
        [this](AM_View_TextInput& field, const vec2& point, std::uint32_t modifiers)
        {
            bool result = false;
            const bool taken = menuRequested(result, &field, point, modifiers);
            return AM_View_TextInput::HookResult{taken, result};
        });
    AM_View_TextInput::MouseDelegate mouse;
    mouse.down = [this](AM_View_TextInput& field, const vec2& point, std::uint32_t)
    {
        // The modifiers are dropped on purpose of the branch taken: 0 leads onGroupControlClick to
        // select or deselect, never to the menu.
        onGroupControlClick(&field, point, 0);
        return true;
    };
    input->setMouseDelegate(std::move(mouse));
    input->setCommitCallback([this](AM_View_TextInput& field, const std::string& text, bool aborted)
                             { onGroupNameEdited(field, text, aborted); });
    input->setMaxLength(kNameLimit);
    // This also runs for the temporary group. updateGroupLabels covers only the numbered groups,
    // so the temporary group's field gets its text here.
    input->setText(groupRecord(group)->name);
}

void Control::attachGroupDelegates()
{
    for (AM_ViewControl* member = firstChildControl(); member; member = member->nextControl())
    {
        // Members of other names take no part, as every group lookup says in the log.
        const std::optional<std::int32_t> g = groupFromName(member->getName());
        if (!g) continue;
        visitTree(member, [&](AM_ViewControl* c) { attachTo(c, *g); });
    }
}

void Control::updateGroupLabels()
{
    // The fields do not follow the records by themselves, so this has to run after groups are
    // renamed, decoded or moved to other indexes.
    for (std::int32_t i = 0; i < maxGroups; ++i)
        if (AM_ViewControl* pane = paneOf(i))
            visitTree(pane,
                      [&](AM_ViewControl* c)
                      {
                          if (auto* input = dynamic_cast<AM_View_TextInput*>(c))
                              input->setText(groups[i].name);
                      });
}

void Control::setGroupButton(std::int32_t group, bool on)
{
    AM_ViewControl* pane = paneOf(group);
    if (!pane) return;
    // Only direct children of the pane are looked at, unlike the full tree walk that attaches the
    // delegates, so a button has to sit directly in the pane to show the group's state.
    for (AM_ViewControl* c = pane->firstChildControl(); c; c = c->nextControl())
        if (auto* button = dynamic_cast<AM_View_Button*>(c))
        {
            // The button's own on and off values are used, as they need not be 1 and 0;
            // isGroupButtonOff compares with the same on value.
            const float v = on ? button->getOnValue() : button->getOffValue();
            button->setParameterValue(AM_View_Button::kValuePort, &v);
            if (!isEditMode()) button->showHint();
            button->invalidate();
        }
}

bool Control::isGroupButtonOff(std::int32_t group)
{
    AM_ViewControl* pane = paneOf(group);
    // The first button found decides. A group without a pane or a button counts as off, so
    // onDelegateKey passes over it.
    for (AM_ViewControl* c = pane ? pane->firstChildControl() : nullptr; c; c = c->nextControl())
        if (auto* button = dynamic_cast<AM_View_Button*>(c))
            return button->getButtonValue() != button->getOnValue();
    return true;
}

void Control::allButtonsOff()
{
    for (std::int32_t i = 0; i < maxGroups; ++i)
        setGroupButton(i, false);
}

void Control::setSelection(const std::vector<std::string>& names)
{
    allButtonsOff();
    tmpGroup.elements.clear();
    std::vector<std::string> filter;
    std::int32_t inUse = 0;
    for (std::int32_t i = 0; i < maxGroups; ++i)
        if (groups[i].inUse())
        {
            filter.push_back(filterName(i));
            ++inUse;
        }
    // Groups not in use are left out of the comparison, so an empty slot cannot pass for the
    // selection.
    const bool matches =
        std::any_of(groups.begin(), groups.end(),
                    [&](const Group& g) { return g.inUse() && sameElements(g.elements, names); });
    if (!names.empty() && !matches)
    {
        // With groups 0 and 2 in use and a selection equal to neither, the panes of 0, 2 and the
        // temporary group show. With all groups in use the selection is still kept, so "Update To
        // Selection" can copy it, but the temporary pane is left out because no slot is free for a
        // new group.
        tmpGroup.elements = names;
        if (inUse < maxGroups) filter.emplace_back(kTmpFilterName);
    }
    setFilter(filter, kModePlain);
}

bool Control::menuRequested(bool& result, AM_ViewControl* control, const vec2& position,
                            std::uint32_t modifiers)
{
    const bool button = dynamic_cast<AM_View_Button*>(control) != nullptr;
    const bool field = dynamic_cast<AM_View_TextInput*>(control) != nullptr;
    // Buttons are taken with any modifiers, fields only when Secondary is the sole one. The rack's
    // own filter button keeps the behaviour of the stacked rack.
    if (control != getFilterButton() && (button || (field && modifiers == AM_Modifier::Secondary)))
    {
        result = false;
        return onGroupControlClick(control, position, modifiers, &result);
    }
    return AM_View_StackedRack::menuRequested(result, control, position, modifiers);
}

bool Control::onGroupControlClick(AM_ViewControl* control, const vec2& point, std::uint32_t modifiers,
                                  bool* menuResult)
{
    // The member that holds the control gives its group.
    AM_ViewControl* member = control;
    // Climbs to the direct child of the rack, since only that member's name carries the group. A
    // control that is not inside the rack ends with null and is judged by its own name.
    while (member && member->parentControl() != this)
        member = member->parentControl();
    const std::optional<std::int32_t> g = groupFromName(member ? member->getName() : control->getName());
    if (!g) return false;
    if (!(modifiers & AM_Modifier::Secondary))
    {
        if (*g == kTmpGroup)
        {
            // The lowest free slot is used; with none free the click is not taken. The slot gets
            // its name before updateToSelection, which sends the block with that name in it.
            const auto free =
                std::find_if(groups.begin(), groups.end(), [](const Group& x) { return !x.inUse(); });
            if (free == groups.end()) return false;
            const auto i = static_cast<std::int32_t>(free - groups.begin());
            groups[i].name = newGroupName(groups);
            updateGroupLabels();
            updateToSelection(i);
            // updateToSelection already switched this on, but then called selectModules.
            // setSelection turns all buttons off, so the state is set again in case the grid
            // answered with it.
            setGroupButton(i, true);
            if (viewMan) viewMan->setActiveControl(this, 0);
            return true;
        }
        if (!selectionDelegate) return false;
        if (isGroupButtonOff(*g))
        {
            // A group's button works as a toggle: a click while it is off selects the modules, a
            // click while it is on selects nothing. Here the button goes on after selectModules
            // for the same reason as above, as a setSelection in between would clear it.
            allButtonsOff();
            selectionDelegate->selectModules(groups[*g].elements);
            setGroupButton(*g, true);
        }
        else
        {
            setGroupButton(*g, false);
            selectionDelegate->selectModules({});
        }
        return true;
    }
    if (*g == kTmpGroup) return false;
    AM_Menu::Menu menu(viewMan, "");
    buildGroupMenu(menu, *g);
    if (viewMan) viewMan->showMenuAt(point, 0, menu);
    if (menuResult) *menuResult = true;
    return true;
}

void Control::buildGroupMenu(AM_Menu::Menu& menu, std::int32_t group)
{
    AM_Menu::Action* update =
        menu.addAction("Update To Selection", [this, group] { updateToSelection(group); });
    // Updating from an empty temporary group would empty the chosen group.
    update->setEnabled(!tmpGroup.elements.empty());
    menu.addSeparator();
    menu.addAction("Delete", [this, group] { deleteGroup(group); });
}

void Control::updateToSelection(std::int32_t i)
{
    if (i < 0 || i >= maxGroups) return;
    // The elements move before setSelection runs: it then finds them in a group in use, so the
    // temporary group stays empty and its pane is not shown. The button follows, because
    // setSelection switches all of them off.
    groups[i].elements = tmpGroup.elements;
    tmpGroup.elements.clear();
    setSelection(groups[i].elements);
    allButtonsOff();
    setGroupButton(i, true);
    groupsToAudioMan();
    if (selectionDelegate) selectionDelegate->selectModules(groups[i].elements);
}

void Control::deleteGroup(std::int32_t i)
{
    if (i < 0 || i >= maxGroups) return;
    // The undo entry is added before the groups change and committed after the block is sent, so
    // the whole deletion falls into one step.
    if (viewMan) viewMan->addUndo(new AM_ViewControl_ParameterUndoPort(viewMan, "Change Parameter", 0, this));
    // Groups stay in their order: deleting index 1 of four moves 2 to 1 and 3 to 2, and the last
    // slot is then cleared. The panes do not move, so the labels have to be written again.
    for (std::int32_t k = i; k + 1 < maxGroups; ++k)
        groups[k] = groups[k + 1];
    groups[maxGroups - 1].clear();
    updateGroupLabels();
    if (selectionDelegate) selectionDelegate->groupsChanged();
    groupsToAudioMan();
    if (viewMan) viewMan->commitUndo();
}

void Control::onGroupNameEdited(AM_View_TextInput& input, const std::string& text, bool aborted)
{
    AM_ViewControl* member = &input;
    while (member && member->parentControl() != this)
        member = member->parentControl();
    const std::optional<std::int32_t> g = groupFromName(member ? member->getName() : input.getName());
    if (!g) return;
    if (aborted)
    {
        input.setText(groupRecord(*g)->name);
        return;
    }
    // A new name for the temporary group changes tmpGroup alone; the block sent below is encoded
    // from the numbered groups only.
    groupRecord(*g)->name = text;
    input.setText(text);
    input.invalidate();
    groupsToAudioMan();
}

bool Control::onDelegateKey(std::int32_t key, std::uint32_t modifiers)
{
    if (key != AM_KeyCode::Backspace || !(modifiers & AM_Modifier::Alt)) return false;
    for (std::int32_t i = 0; i < maxGroups; ++i)
        if (!isGroupButtonOff(i))
        {
            // One deletion per key press: the later groups have moved down, so index i now stands
            // for another group. The key counts as taken even when no group was on.
            deleteGroup(i);
            break;
        }
    return true;
}

bool Control::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    return onDelegateKey(code, modifiers);
}

void Control::draw(AM_Context& context)
{
    // A member added or renamed while editing gets its hooks and its group here, at the next draw.
    if (isEditMode()) attachGroupDelegates();
    AM_View_StackedRack::draw(context);
}
} // namespace AM_View_Groups
