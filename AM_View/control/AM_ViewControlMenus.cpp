/*
 * Builds the context menu entries of a control and carries out what is chosen from them. Popup
 * entries go to the view manager with a packed id that comes back through executeMenuCommand,
 * while AM_Menu actions carry their work in a lambda. The lock and learn entries of both kinds
 * start from a parameter list that may hold nulls, and they share the same tests for what can be
 * locked or learned. The modulation queries take their candidates from collectMenuParameters and
 * turn a name or index into a source number before they ask a parameter whether it accepts it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Locking and learning are barred by different flags. As far as the flags go, an instance setting
// can be learned but not locked, and a kParam_NoMidiLearn parameter can be locked but not learned.
constexpr std::uint32_t kLockBlockers = kParam_Hidden | kParam_DisplayOnly | kParam_InstanceSetting; // 0x8500
constexpr std::uint32_t kLearnBlockers = kParam_Hidden | kParam_DisplayOnly | kParam_NoMidiLearn;
constexpr std::uint32_t kCheckable = AM_Menu::Action::kCheckable;
constexpr std::uint32_t kChecked = AM_Menu::Action::kChecked;
constexpr const char* kWheelSection = "All";
constexpr const char* kWheelKey = "MouseWheel Raster";
// The wheel switch is command 34 with index 1.
constexpr std::int32_t kWheelCommand = (1 << 16) | AM_ViewControl::kCmdWheelRaster;

// Packs a popup id with the index in the upper 16 bits and the command code in the lower 16. Index
// 2 with code 34 gives 0x00020022, which executeMenuCommand takes apart again with word & 0xFFFF
// and word >> 16. A code wider than 16 bits would run into the index.
std::int32_t command(std::int32_t index, std::int32_t code)
{
    return (index << 16) | code;
}

bool isLocked(const AM_ParamInfo& p)
{
    return (p.flags & kParam_Locked) != 0;
}

void toggleWheelRaster(AM_ViewMan& viewMan)
{
    // The state is read back from the preference each time and the opposite word is written. A
    // preference that was never set reads as off, so the first toggle writes "YES".
    const bool rastered = AM_ViewControl::isWheelRastered(viewMan);
    viewMan.setPreference(kWheelSection, kWheelKey, rastered ? "NO" : "YES", 0, 1, true);
}

// When the control tree holds this pane, addMidiLearnMenuItems and addMidiLearnActions stop after
// the lock entry. addMidiLearnEntries does not ask.
bool hasLearnPane(const AM_ViewMan& viewMan)
{
    AM_ViewControl* root = viewMan.getRootControl();
    return root && root->findByName("MidiLearnPane") != nullptr;
}

// The learnable parameters of the list with their list indexes.
std::vector<std::pair<std::int32_t, AM_ParamInfo*>> learnable(AM_ParamInfo* const* parameters,
                                                              std::int32_t count)
{
    // The index kept is the position in the full list, with nulls and unlearnable entries counted.
    // From { null, A, B } with only B learnable comes the single pair (2, B).
    std::vector<std::pair<std::int32_t, AM_ParamInfo*>> found;
    for (std::int32_t i = 0; i < count; ++i)
        if (parameters[i] && AM_ViewControl::isLearnable(*parameters[i]))
            found.emplace_back(i, parameters[i]);
    return found;
}

// What the lock entry needs to know about a whole list. The locked field means something only when
// any is set, since without a lockable parameter no lock entry is shown.
struct LockState
{
    bool any = false;
    bool locked = false;
};

LockState lockState(AM_ParamInfo* const* parameters, std::int32_t count)
{
    LockState state;
    for (std::int32_t i = 0; i < count; ++i)
        if (parameters[i] && AM_ViewControl::isLockable(*parameters[i]))
        {
            // One locked parameter is enough to make the group read as locked. Two lockable
            // parameters with one of them locked show "Locked", and choosing that entry asks for
            // both to be unlocked.
            state.any = true;
            state.locked = state.locked || isLocked(*parameters[i]);
        }
    return state;
}

// Flat learn entries: one parameter as two top-level items, several in two sub-menus.
void addLearnItems(AM_ViewMan& vm, std::int32_t parent,
                   const std::vector<std::pair<std::int32_t, AM_ParamInfo*>>& list)
{
    // The list must not be empty: with no parameters the code below would still add two sub-menus
    // with nothing in them. Both callers test for that first.
    if (list.size() == 1)
    {
        const auto [index, p] = list.front();
        // The record travels as the payload, and executeMenuCommand takes the parameter id from
        // there. The index packed into the command is not read for the learn commands.
        vm.addPopupItem(parent, command(index, AM_ViewControl::kCmdMidiLearn), "MidiLearn", nullptr, 0, p);
        vm.addPopupItem(parent, command(index, AM_ViewControl::kCmdMidiUnlearn), "MidiUnLearn", nullptr, 0,
                        p);
        return;
    }
    const std::int32_t learn = vm.addSubMenu(parent, "MidiLearn", nullptr, false);
    const std::int32_t unlearn = vm.addSubMenu(parent, "MidiUnLearn", nullptr, false);
    for (const auto& [index, p] : list)
    {
        vm.addPopupItem(learn, command(index, AM_ViewControl::kCmdMidiLearn), p->longName, nullptr, 0, p);
        vm.addPopupItem(unlearn, command(index, AM_ViewControl::kCmdMidiUnlearn), p->longName, nullptr, 0, p);
    }
}

// The source index a query is about: the record's when it is a valid index, else the
// position of the name among the interface's source names; -1 when neither.
std::int32_t sourceIndex(AM_View_Interface* vi, const char* name, const std::int32_t* index)
{
    if (!vi) return -1;
    const std::int32_t count = vi->getModulatorCount();
    // An index outside the range does not end the query; the name is tried next. With 8 sources,
    // an index of 9 and a name found at position 3, the result is 3.
    if (index && *index >= 0 && *index < count) return *index;
    if (!name) return -1;
    const std::vector<AM_Name32>& names = vi->getModulatorList();
    // The search ends at the shorter of the name list and the reported count, so a match cannot
    // give an index that the range test above would have refused.
    for (std::size_t i = 0; i < names.size() && static_cast<std::int32_t>(i) < count; ++i)
        if (std::strcmp(names[i].c_str(), name) == 0) return static_cast<std::int32_t>(i);
    return -1;
}

bool accepts(const AM_ParamInfo& p, std::int32_t index)
{
    return AM_ParamInfo::isMappedValue(p, index);
}
} // namespace

// Gives one slot per port, up to kMaxMenuParameters. An unconnected port or a missing interface
// leaves a null in its slot instead of shortening the list, so the position still equals the port
// number and users of the list have to test each entry.
std::vector<AM_ParamInfo*> AM_ViewControl::collectMenuParameters() const
{
    std::vector<AM_ParamInfo*> list;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const std::int32_t n = std::min(numPorts, kMaxMenuParameters);
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_ParameterPort& port = ports[static_cast<std::size_t>(i)];
        // The interface hands out its own records; locking writes their flag.
        list.push_back(vi && port.parameter >= 0
                           ? const_cast<AM_ParamInfo*>(vi->getParamInfo(port.parameter, false))
                           : nullptr);
    }
    return list;
}

bool AM_ViewControl::isLearnable(const AM_ParamInfo& p)
{
    const std::uint32_t kind = p.kindLow();
    if (kind == 3 || kind == 4 || kind == 5) return false;
    if (p.flags & kLearnBlockers) return false;
    // Equal ends leave nothing to control, so a range of 0 to 0 is refused while 0 to 1 passes. A
    // limit that is not a number counts as a usable range.
    return std::isnan(p.minValue) || std::isnan(p.maxValue) || p.minValue != p.maxValue;
}

bool AM_ViewControl::isLockable(const AM_ParamInfo& p)
{
    return p.kindLow() != kParamKind_Meter && !(p.flags & kLockBlockers);
}

bool AM_ViewControl::isWheelRastered(AM_ViewMan& vm)
{
    const std::optional<std::string> value = vm.getPreference(kWheelSection, kWheelKey, 0);
    return value && *value == "YES";
}

// The fullest form is lock, separator, learn entries, separator, wheel switch. The lock entry
// covers the whole list at once, while the learn entries are made for each parameter.
void AM_ViewControl::addMidiLearnMenuItems(std::int32_t parent, AM_ViewMan& vm,
                                           AM_ParamInfo* const* parameters, std::int32_t count)
{
    const LockState lock = lockState(parameters, count);
    if (lock.any)
        vm.addPopupItem(parent, kCmdLock, lock.locked ? "Locked" : "Lock", nullptr,
                        lock.locked ? (kCheckable | kChecked) : kCheckable, nullptr);
    const auto list = learnable(parameters, count);
    // Leaving here also drops the wheel switch, so a control without learnable parameters gets the
    // lock entry at most.
    if (hasLearnPane(vm) || list.empty()) return;
    if (lock.any) vm.addPopupItem(parent, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    addLearnItems(vm, parent, list);
    // A single learnable parameter without a lock entry gets no separator; its two learn items are
    // followed directly by the wheel switch.
    if (list.size() > 1 || lock.any)
        vm.addPopupItem(parent, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    vm.addPopupItem(parent, kWheelCommand, "MouseWheel is rastered", nullptr,
                    isWheelRastered(vm) ? (kCheckable | kChecked) : kCheckable, nullptr);
}

// The bare learn entries, without the lock entry or the wheel switch. An empty list adds nothing.
void AM_ViewControl::addMidiLearnEntries(AM_ViewMan& vm, AM_ParamInfo* const* parameters, std::int32_t count)
{
    const auto list = learnable(parameters, count);
    if (!list.empty()) addLearnItems(vm, 0, list);
}

// Offers the same choices as addMidiLearnMenuItems, but each action does its own work instead of
// sending a command. The lambdas hold plain pointers to the control and the view manager, so both
// must live as long as the menu. Parameters are captured by id, so their records need not.
void AM_ViewControl::addMidiLearnActions(AM_Menu::Menu& menu, AM_ViewMan& vm, AM_ViewControl* control,
                                         AM_ParamInfo* const* parameters, std::int32_t count)
{
    const LockState lock = lockState(parameters, count);
    if (lock.any)
    {
        // The state is fixed when the menu is built, and choosing the action asks for its
        // opposite. setPortsLocked then goes over the control's own ports, not over the list
        // passed in here.
        const bool locked = lock.locked;
        AM_Menu::Action* a = menu.addAction(locked ? "Locked" : "Lock",
                                            [control, locked]
                                            {
                                                if (control) control->setPortsLocked(!locked);
                                            });
        a->setChecked(locked);
    }
    const auto list = learnable(parameters, count);
    if (hasLearnPane(vm) || list.empty()) return;
    AM_ViewMan* viewMan = &vm;
    if (lock.any) menu.addSeparator();
    if (list.size() == 1)
    {
        const std::int32_t id = list.front().second->ParamID;
        menu.addAction("MidiLearn", [viewMan, id] { viewMan->midiLearn(id); });
        menu.addAction("MidiUnLearn", [viewMan, id] { viewMan->midiUnlearn(id); });
    }
    else
    {
        AM_Menu::Menu* learn = menu.newSubMenu("MidiLearn", menu.getViewMan() == nullptr);
        AM_Menu::Menu* unlearn = menu.newSubMenu("MidiUnLearn", menu.getViewMan() == nullptr);
        for (const auto& [index, p] : list)
        {
            const std::int32_t id = p->ParamID;
            learn->addAction(p->longName, true, [viewMan, id] { viewMan->midiLearn(id); });
            unlearn->addAction(p->longName, true, [viewMan, id] { viewMan->midiUnlearn(id); });
        }
    }
    if (list.size() > 1 || lock.any) menu.addSeparator();
    AM_Menu::Action* wheel =
        menu.addAction("MouseWheel is rastered", [viewMan] { toggleWheelRaster(*viewMan); });
    // Checkable only as a mark: the preference, not the action, holds the state.
    wheel->setFlags(isWheelRastered(vm) ? kChecked : 0);
}

// Builds a chooser of graphics: "none" first, then the editable graphics grouped by folder. The
// callback gets null for "none". It is copied into each action and may be empty, which is why
// every lambda tests it before the call.
void AM_ViewControl::addItemListMenu(AM_ViewControl* owner, AM_Menu::Menu& menu,
                                     std::function<void(AM_Graphic*)> choose, AM_Graphic* current,
                                     bool enabled)
{
    AM_Menu::Action* none = menu.addAction("none", true,
                                           [choose]
                                           {
                                               if (choose) choose(nullptr);
                                           });
    none->setEnabled(enabled);
    if (!current) none->setFlags(none->getFlags() | kChecked);

    // An owner decides alone which view manager is used; the menu's own is taken only without an
    // owner. If the result is null, no graphics are listed.
    AM_ViewMan* vm = owner ? owner->getViewMan() : menu.getViewMan();
    // The folders are gathered in a menu of their own, so the sort further down orders them
    // without moving "none", which is already in the target menu.
    AM_Menu::Menu folders(vm);
    std::vector<AM_Menu::Menu*> folderMenus(AM_ViewMan::kNumGraphicFolders, nullptr);
    // Folder numbers start at 1, so slot 0 stays null. The range test on each graphic's folder
    // keeps a value of 0, or one past the end, from reaching an empty slot or leaving the vector.
    for (std::int32_t f = 1; f < AM_ViewMan::kNumGraphicFolders; ++f)
        folderMenus[static_cast<std::size_t>(f)] =
            folders.newSubMenu(AM_ViewMan::getGraphicFolderName(f), true);
    if (vm)
        for (AM_Tree* t = vm->getFirstGraphic(); t; t = t->getNext())
        {
            auto* g = dynamic_cast<AM_Graphic*>(t);
            if (!g || !g->hasFlags(AM_GuiObject::kFlagEditable)) continue;
            const std::int32_t folder = g->getPath();
            if (folder < 1 || folder >= AM_ViewMan::kNumGraphicFolders) continue;
            // A graphic whose first child is a graphic too is listed with that child as its icon;
            // otherwise it stands for itself. The callback gets the parent graphic in both cases.
            AM_Tree* first = g->getFirstChild();
            AM_Graphic* icon = first ? dynamic_cast<AM_Graphic*>(first) : nullptr;
            AM_Menu::Action* a =
                folderMenus[static_cast<std::size_t>(folder)]->addAction(g->getName(), true, icon ? icon : g,
                                                                         [choose, g]
                                                                         {
                                                                             if (choose) choose(g);
                                                                         });
            a->setEnabled(enabled);
            if (g == current) a->setChecked(true);
        }
    folders.sort(true);
    menu.appendItemsOf(folders);
}

// The address of the caller's pane pointer is stored in every action, and choosing one writes
// through it. That variable must therefore outlive the menu, as must the control and the panes
// listed.
void AM_ViewControl::addAttachPaneMenuItem(AM_ViewControl* control, AM_Menu::Menu& menu, AM_View_Pane*& pane)
{
    AM_Menu::Menu* sub = menu.newSubMenu("Attach Pane", true);
    AM_ViewMan* vm = control ? control->getViewMan() : menu.getViewMan();
    // The sub-menu has been added by now, so without a view manager it stays in the menu with no
    // entries.
    if (!vm) return;
    // The registry also holds panes of skins that are going away; only live ones that
    // can switch layers are worth attaching.
    AM_ObjectHost& host = vm->getObjectHost();
    AM_View_Pane** target = &pane;
    for (std::int32_t i = 0; i < host.getCount(); ++i)
    {
        auto* candidate = dynamic_cast<AM_View_Pane*>(host.entryAt(i).object);
        // The control itself may be a pane in the registry; comparing it with the candidate keeps
        // it from being attached to itself.
        if (!candidate || candidate == control || candidate->isDisposing() || candidate->isGenerated() ||
            candidate->getNumLayers() <= 1)
            continue;
        AM_Menu::Action* a = sub->addAction(candidate->getName(), true,
                                            [control, candidate, target]
                                            {
                                                *target = candidate;
                                                if (control) control->invalidate();
                                            });
        a->setChecked(pane == candidate);
    }
}

// Lets the user pick the converter that words the value of port 0. Building the menu can already
// change the port, because one without a converter is given the generic one, and
// showParameterValue uses it from then on.
void AM_ViewControl::addValueToStringMenuItem(AM_ViewControl* control, AM_Menu::Menu& menu)
{
    AM_Menu::Menu* sub = menu.newSubMenu("Value To String", true);
    AM_ViewMan* vm = control ? control->getViewMan() : nullptr;
    AM_ParameterPort* port = control ? control->getPort(0) : nullptr;
    if (!vm || !port || !vm->getRegistrar())
    {
        AM_STD::logPrintf("Value To String: %s has no port for a value text",
                          control ? control->getName() : "(none)");
        return;
    }
    // A port without a converter shows its value as the generic one would, so the menu
    // says so by marking that one.
    if (!port->converter) port->converter = vm->findConverter("generic");
    for (const AM_ValueToString::Converter* c : vm->getRegistrar()->listConverters())
    {
        AM_Menu::Action* a = sub->addAction(c->name(), true,
                                            [control, c]
                                            {
                                                // The port is looked up again when the action runs.
                                                // A pointer kept from building the menu could be
                                                // stale if the control's port list has changed
                                                // since.
                                                if (AM_ParameterPort* p = control->getPort(0))
                                                    p->converter = c;
                                                control->invalidate();
                                            });
        // Converters are compared by name, so another instance with the same name is marked as
        // well. If the generic converter was not found, the port still has none and no entry is
        // marked.
        a->setChecked(port->converter && port->converter->name() == c->name());
    }
}

// The popup counterpart of addValueToStringMenuItem. "None" sends the caller's code without a
// payload, while each converter entry sends kCmdChooseContainer with index 1 and the converter as
// its payload. The port is only read here, so one without a converter has "None" marked.
void AM_ViewControl::addControlTypeMenu(AM_ViewControl* control, const char* title, std::int32_t code)
{
    AM_ViewMan* vm = control ? control->getViewMan() : nullptr;
    if (!vm) return;
    constexpr std::uint32_t kCopied = AM_MenuEntry::kOwnedText;
    const AM_ParameterPort* port = control->getPort(0);
    const AM_ValueToString::Converter* current = port ? port->converter : nullptr;
    const std::int32_t sub = vm->addSubMenu(0, title ? title : "", nullptr, true);
    vm->addPopupItem(sub, code, "None", nullptr, kCopied | kCheckable | (current ? 0 : kChecked), nullptr);
    if (!vm->getRegistrar()) return;
    for (const AM_ValueToString::Converter* c : vm->getRegistrar()->listConverters())
        vm->addPopupItem(sub, command(1, kCmdChooseContainer), c->name().c_str(), nullptr,
                         kCopied | (c == current ? (kCheckable | kChecked) : 0),
                         const_cast<AM_ValueToString::Converter*>(c));
}

// Covers every port, also those past the kMaxMenuParameters limit of the menus. Empty ports and
// parameters that cannot be locked are logged and passed over, so a mixed control still has its
// lockable parameters changed.
void AM_ViewControl::setPortsLocked(bool lock)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    for (std::int32_t i = 0; i < numPorts; ++i)
    {
        const AM_ParameterPort& port = ports[static_cast<std::size_t>(i)];
        auto* p = vi && port.parameter >= 0
                      ? const_cast<AM_ParamInfo*>(vi->getParamInfo(port.parameter, false))
                      : nullptr;
        if (!p)
            AM_STD::logPrintf("Port %d empty", i);
        else if (!isLockable(*p))
            AM_STD::logPrintf("CAN NOT LOCK %s", p->longName);
        else
        {
            AM_STD::logPrintf("LOCKING %s", p->longName);
            vi->lockParameter(p, lock);
        }
    }
    invalidate();
}

bool AM_ViewControl::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                        const AM_MenuEntry& entry)
{
    // Entry number 0 is answered with true before the kind or the entry is looked at.
    if (entryNumber == 0) return true;
    if (kind == kEditMenuKind) return executeEditCommand(point, entry);
    if (kind != 0) return false;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // The id is made unsigned so that the right shifts below bring in zeros even when its top bit
    // is set.
    const auto word = static_cast<std::uint32_t>(entry.id);
    // Not every entry carries a parameter here; addControlTypeMenu, for one, stores a converter.
    // The pointer may be followed only in the cases whose entries are known to hold a parameter
    // record.
    const auto* p = static_cast<const AM_ParamInfo*>(entry.payload);
    switch (static_cast<std::int32_t>(word & 0xFFFFu))
    {
    // This command splits the upper half into two bytes: an upper half of 0x0503 passes 5 and then
    // 3.
    case kCmdAssignMeta:
        return assignMetaParameter(static_cast<std::int32_t>(word >> 24),
                                   static_cast<std::int32_t>((word >> 16) & 0xFFu));
    case kCmdSetValue:
    {
        if (!p || !vi) return false;
        // The upper half is read as a signed 16-bit number, so 0xFFF4 there means -12. Values from
        // -32768 to 32767 can be carried this way.
        const auto value = static_cast<std::int16_t>(word >> 16);
        AM_STD::logPrintf("setting Param %d to %d", p->ParamID, static_cast<std::int32_t>(value));
        const float v = value;
        vi->view_setParameter(p->ParamID, &v);
        return false;
    }
    case kCmdMidiLearn:
        if (p && viewMan) viewMan->midiLearn(p->ParamID);
        return true;
    case kCmdMidiUnlearn:
        if (p && viewMan) viewMan->midiUnlearn(p->ParamID);
        return true;
    case kCmdLock:
        // The mark shows the state at the time the menu was built: a checked entry unlocks and an
        // unchecked one locks.
        setPortsLocked((entry.flags & kChecked) == 0);
        invalidate();
        return true;
    case kCmdWheelRaster:
        // The index must be 1, as in kWheelCommand; the same code with another index changes
        // nothing.
        if ((word >> 16) == 1 && viewMan) toggleWheelRaster(*viewMan);
        return false;
    default:
        return false;
    }
}

// Answers whether one of the control's source selectors takes the given source; no value is read
// or changed. With 8 sources, an index of 12 goes to the parameters as 12, where sourceIndex would
// drop it and try the name. A negative or absent index leaves the decision to the name.
bool AM_ViewControl::getMappedValue(std::int32_t kind, const char* name, const std::int32_t* index)
{
    if (kind != 0) return false;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return false;
    // A record's index is taken as it is, also past the number of sources.
    const std::int32_t source = index && *index >= 0 ? *index : sourceIndex(vi, name, nullptr);
    if (source < 0) return false;
    for (const AM_ParamInfo* p : collectMenuParameters())
        if (p && (p->flags & kParam_ModSourceSelector) && accepts(*p, source)) return true;
    return false;
}

// Here the kind must be 1, and a target marked kParam2_CoreAutomatable is passed over.
// getModulationDestination makes no such exception.
bool AM_ViewControl::acceptsModulationDestination(std::int32_t kind, const char* name,
                                                  const std::int32_t* index)
{
    if (kind != 1) return false;
    const std::int32_t source = sourceIndex(viewMan ? viewMan->getViewInterface() : nullptr, name, index);
    if (source < 0) return false;
    for (const AM_ParamInfo* p : collectMenuParameters())
        if (p && (p->flags & kParam_ModTarget) && !(p->flags2 & kParam2_CoreAutomatable) &&
            accepts(*p, source))
            return true;
    return false;
}

void AM_ViewControl::setModulationSource(std::int32_t kind, const char* name, const std::int32_t* index)
{
    if (kind != 0 || !viewMan) return;
    AM_View_Interface* vi = viewMan->getViewInterface();
    const std::int32_t source = sourceIndex(vi, name, index);
    // A source of 0 or more also proves that there is an interface, since sourceIndex gives -1
    // without one. That is why vi is used further down without a test.
    if (source < 0) return;
    const AM_ParamInfo* target = nullptr;
    for (const AM_ParamInfo* p : collectMenuParameters())
    {
        if (!p) continue;
        if ((p->flags & kParam_ModSourceSelector) && accepts(*p, source))
        {
            target = p;
            break;
        }
        // Ports are tried in order, and a modulation target that accepts the source before any
        // selector does ends the search with nothing set.
        if ((p->flags & kParam_ModTarget) && accepts(*p, source))
        {
            AM_STD::logPrintf("%s doesn't know how to actually handle %s", getName(), name ? name : "");
            return;
        }
    }
    if (!target) return;
    // The undo step is made while the parameter still has its old value, so it has to stay ahead
    // of the write below.
    viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Modulation Source", target, this));
    const float value = static_cast<float>(source);
    vi->view_setParameter(target->ParamID, &value);
}

const AM_ParamInfo* AM_ViewControl::getModulationDestination(std::int32_t kind, const char* name,
                                                             const std::int32_t* index)
{
    if (kind != 1) return nullptr;
    // An unknown source is not refused here. With -1 the first modulation target is returned
    // whatever it accepts; a known source must also be accepted by it.
    const std::int32_t source = sourceIndex(viewMan ? viewMan->getViewInterface() : nullptr, name, index);
    for (const AM_ParamInfo* p : collectMenuParameters())
        if (p && (p->flags & kParam_ModTarget) && (source < 0 || accepts(*p, source))) return p;
    return nullptr;
}

AM_ViewControl* AM_ViewControl::findParentRack() const
{
    // The search starts at the parent, so a rack never finds itself. An ancestor without a type
    // entry ends it with null, even if a rack lies further up.
    for (AM_ViewControl* c = parentControl(); c; c = c->parentControl())
    {
        const AM_ControlTypeEntry* type = c->getTypeName();
        if (!type) return nullptr;
        if (std::strcmp(type->typeName, "Rack") == 0 || std::strcmp(type->typeName, "StackedRack") == 0)
            return c;
    }
    return nullptr;
}

// Visits this control, its later siblings and everything below them, each control before its
// children. One call on the first child therefore covers the whole level. Matches are appended to
// what the list already holds, and a null type name matches nothing.
void AM_ViewControl::collectControlsOfType(const char* typeName, std::vector<AM_ViewControl*>& list)
{
    for (AM_ViewControl* c = this; c; c = c->nextControl())
    {
        const AM_ControlTypeEntry* type = c->getTypeName();
        if (type && typeName && std::strcmp(type->typeName, typeName) == 0) list.push_back(c);
        if (AM_ViewControl* child = c->firstChildControl()) child->collectControlsOfType(typeName, list);
    }
}

std::string AM_ViewControl::localize(const std::string& text) const
{
    return AM_Menu::translate(viewMan, text, false);
}

std::string AM_ViewControl::formatBoundsText(float x, float y, float width, float height)
{
    char text[96];
    // Numbers are rounded to whole ones: 10.4, 20, 99.6 and 50 give "x/y 10/20 w/h 100x50". Very
    // large values are cut off at the end of the buffer instead of running past it.
    std::snprintf(text, sizeof text, "x/y %.0f/%.0f w/h %.0fx%.0f", x, y, width, height);
    return text;
}
