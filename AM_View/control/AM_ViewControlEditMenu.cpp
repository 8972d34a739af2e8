/*
 * Builds the right-click menu for a control in the skin editor and carries out the entry that was
 * picked. The building half walks the control's modules, ports, graphics, colours and layers,
 * giving each entry a packed command and, where needed, a payload pointer. The executing half
 * unpacks the command and casts the payload to the type it expects, with nothing to check it, so
 * an entry and its handler must be changed together. Both halves share the view manager's current
 * colour, current graphic and template control, and a process-wide module choice that decides
 * which parameters a crowded menu lists.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

// The skin editor's edit menu: what a right click on a control in edit mode offers, and
// the commands it carries out. The menu lives in the view manager's flat table; command
// words hold the command in their low 16 bits and a port, slot, module or layer in the
// high 16 bits.

namespace
{
constexpr std::uint32_t kCheckable = AM_Menu::Action::kCheckable;
constexpr std::uint32_t kChecked = AM_Menu::Action::kChecked;
// Passed wherever the text sits in a local buffer, which is gone once the building method returns.
constexpr std::uint32_t kCopied = AM_MenuEntry::kOwnedText;
constexpr std::uint32_t kSeparator = AM_MenuEntry::kSeparator;
constexpr std::uint32_t kAllSelected = AM_MenuEntry::kAllSelected;
constexpr std::uint32_t kDisabled = AM_MenuEntry::kDisabled;
// Above this many port and module pairs the parameter menus show one module at a time.
constexpr std::int32_t kMaxListedPairs = 100;
// One entry per bit of the 32-bit layerMask. The value 32 itself is one past the last bit and
// serves as the index of the "all layers" entry.
constexpr std::int32_t kMaxLayerBits = 32;

// Index 2 with code 5 gives 0x00020005. The code has to fit in 16 bits, or its upper bits would
// run into the index. Shifting as unsigned keeps a large index from overflowing a signed value.
std::int32_t word(std::int32_t index, std::int32_t code)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(index) << 16) |
                                     static_cast<std::uint32_t>(code));
}

// kCheckable is kept in both cases, so an entry that is off is still marked as one that can carry
// a tick.
std::uint32_t checkedIf(bool on)
{
    return on ? (kCheckable | kChecked) : kCheckable;
}

void separator(AM_ViewMan& vm, std::int32_t menu)
{
    vm.addPopupItem(menu, 0, "-", nullptr, kSeparator, nullptr);
}

// One value for the whole process, so a module chosen on one control also applies to the menus of
// the others. It starts at 0, which addParameterMenus treats as no choice made.
std::int32_t& editorSelectedModule()
{
    static std::int32_t module = 0;
    return module;
}

// Falls back to the short name when the long one is empty. It takes a reference, so callers have
// to rule out a null record first.
const char* moduleTitle(const AM_ModuleTableEntry& m)
{
    return m.longName[0] ? m.longName : m.shortName;
}

// The module records of the interface by index; null where the index has none.
std::vector<const AM_ModuleTableEntry*> listModules(AM_View_Interface& vi)
{
    std::vector<const AM_ModuleTableEntry*> list;
    const std::int32_t n = vi.getNumModules();
    // Null records are kept, so position i in the list stays module index i, the number that goes
    // into command words and that ownerIndex is compared with.
    for (std::int32_t i = 0; i < n; ++i)
        list.push_back(vi.getModuleInfo(i));
    return list;
}

// A port without a definition or a type list accepts nothing. The comparison uses the full kind
// value, not the reduced one from kindLow().
bool portAccepts(const AM_ParameterPort& port, const AM_ParamInfo& p)
{
    const AM_ViewPortDefinition* d = port.definition;
    if (!d || !d->types) return false;
    for (std::int32_t i = 0; i < d->numTypes; ++i)
        if (static_cast<std::uint32_t>(d->types[i]) == p.kind) return true;
    return false;
}

// Per-module counts of the parameters the port accepts.
std::vector<std::int32_t> countMatches(AM_View_Interface& vi, const AM_ParameterPort& port)
{
    std::vector<std::int32_t> perModule;
    std::vector<std::uint32_t> kinds;
    if (const AM_ViewPortDefinition* d = port.definition; d && d->types)
        for (std::int32_t i = 0; i < d->numTypes; ++i)
            kinds.push_back(static_cast<std::uint32_t>(d->types[i]));
    // The length of perModule is left to this call, so callers check it as well as their own
    // module count before they index it. A port without types asks with an empty kind list.
    vi.countParametersByKind(perModule, kinds);
    return perModule;
}

// The port's parameters of the module (every module where `module` is negative), each
// into the sub-menu its module was given.
void addPortParameters(AM_ViewMan& vm, AM_View_Interface& vi, const AM_ParameterPort& port,
                       std::int32_t portIndex, const std::vector<std::int32_t>& moduleMenus)
{
    const std::int32_t n = vi.getNumParams(false);
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_ParamInfo* p = vi.getParamInfo(i, false);
        if (!p || (p->flags & kParam_Internal) || !portAccepts(port, *p)) continue;
        // ownerIndex is used as an index into moduleMenus next, so a parameter whose owner lies
        // outside the list is dropped here.
        if (p->ownerIndex < 0 || p->ownerIndex >= static_cast<std::int32_t>(moduleMenus.size())) continue;
        const std::int32_t menu = moduleMenus[static_cast<std::size_t>(p->ownerIndex)];
        // Zero marks a module that was given no sub-menu. Menu 0 is the top level, so passing it
        // on would put the parameter there.
        if (menu <= 0) continue;
        // The port number travels in the command word and the parameter in the payload;
        // kEditParameter needs both. The tick goes by ParamID, so it marks what the port is
        // connected to now.
        vm.addPopupItem(menu, word(portIndex, AM_ViewControl::kEditParameter), p->longName, nullptr,
                       p->ParamID == port.parameter ? (kCheckable | kChecked) : 0,
                       const_cast<AM_ParamInfo*>(p));
    }
}

std::int32_t total(const std::vector<std::int32_t>& counts)
{
    std::int32_t sum = 0;
    for (std::int32_t c : counts)
        sum += c;
    return sum;
}

// Case matters here, unlike in the colour sort: "Default 1" does not start with "default".
bool nameStartsWith(const char* name, const char* prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}
} // namespace

std::int32_t AM_ViewControl::getEditorSelectedModule()
{
    return editorSelectedModule();
}

// The index is stored whatever it is; above 100 it is also logged with a stack trace. The range
// check comes later, in addParameterMenus, which falls back to module 0.
void AM_ViewControl::setEditorSelectedModule(std::int32_t index)
{
    editorSelectedModule() = index;
    if (index > 100)
    {
        AM_STD::logPrintf("setEditor_SelectedModule %d", index);
        printStackTrace();
    }
}

// With topLevel false the entries join a menu that another call has begun, and showing it is left
// to that caller. The result is false only when the control has no view manager.
bool AM_ViewControl::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel)
    {
        vm.beginPopupMenu(this, point, kEditMenuKind);
        vm.addPopupItem(0, 0, getName(), nullptr, kCopied, nullptr);
    }
    if (!vm.isEditModeOn()) return true;

    // Without an interface the module list is empty, so the module sub-menus get no entries and
    // the parameter menus are left out.
    AM_View_Interface* vi = vm.getViewInterface();
    const std::vector<const AM_ModuleTableEntry*> modules =
        vi ? listModules(*vi) : std::vector<const AM_ModuleTableEntry*>{};
    const auto moduleCount = static_cast<std::int32_t>(modules.size());

    if (container)
    {
        const std::int32_t create = vm.addSubMenu(0, "create control", nullptr, false);
        const AM_View_ControlsRegistrar* registrar = vm.getRegistrar();
        // Without a registrar the list head is null, addTypes adds nothing, and the sub-menus are
        // still created.
        const AM_ControlTypeEntry* first = registrar ? registrar->getFirstControlType() : nullptr;
        // Walks the whole linked list once per category, so types keep their list order within a
        // group. The type record becomes the payload whose factory kEditCreateControl calls.
        auto addTypes = [&](std::int32_t menu, std::int32_t category)
        {
            for (const AM_ControlTypeEntry* t = first; t; t = t->next)
                if (t->category == category)
                    vm.addPopupItem(menu, kEditCreateControl, t->typeName, nullptr, 0,
                                   const_cast<AM_ControlTypeEntry*>(t));
        };
        addTypes(create, 0);
        separator(vm, create);
        addTypes(create, 1);
        // Sub-menus in this order; their categories are 3, 2, 5, 4, 6 and 7.
        const struct
        {
            const char* title;
            std::int32_t category;
        } groups[] = {
            {"Curves and Graphs", 3}, {"Browsing", 2}, {"Gird and Rack", 5}, {"Layout", 4}, {"Other", 6},
            {"UI Editor", 7}};
        // Indexed by category number, so eight slots reach category 7. A group with a higher
        // category needs a larger array and a higher limit in the loop that fills the groups.
        std::int32_t groupMenu[8] = {};
        for (const auto& g : groups)
            groupMenu[g.category] = vm.addSubMenu(create, g.title, nullptr, false);
        for (std::int32_t category = 2; category <= 7; ++category)
            addTypes(groupMenu[category], category);
        separator(vm, create);
        const std::int32_t module = vm.addSubMenu(create, "module", nullptr, false);
        // A missing module is skipped but keeps its number: with modules 0 and 2 present, the
        // entries carry 0 and 2.
        for (std::int32_t i = 0; i < moduleCount; ++i)
            if (modules[static_cast<std::size_t>(i)])
                vm.addPopupItem(module, word(i, kEditControlsForModule),
                               moduleTitle(*modules[static_cast<std::size_t>(i)]), nullptr, 0, nullptr);
        separator(vm, create);
        const std::int32_t reassign = vm.addSubMenu(create, "reassign children", nullptr, false);
        for (std::int32_t i = 0; i < moduleCount; ++i)
            if (modules[static_cast<std::size_t>(i)])
                vm.addPopupItem(reassign, word(i, kEditReassignChildren),
                               moduleTitle(*modules[static_cast<std::size_t>(i)]), nullptr, 0, nullptr);
    }

    // The test for vi matters, since addParameterMenus dereferences the interface without checking
    // it.
    if (numPorts > 0 && vi) addParameterMenus(moduleCount, modules);

    if (numListenerPorts > 0)
    {
        const std::int32_t listeners = vm.addSubMenu(0, "Listeners", nullptr, false);
        for (std::int32_t i = 0; i < numListenerPorts; ++i)
        {
            const AM_ViewPortDefinition* d = getListenerPortDefinition(i);
            // Not const, because its address goes out with the message below. It exists for one
            // pass of the loop, so a receiver has to read it during the call and not keep the
            // pointer.
            std::int32_t sub = vm.addSubMenu(listeners, d ? d->name : "", nullptr, true);
            // The controls whose ports fit add themselves with their candidate ports.
            notifyAllControls(kMsg_MenuListenerTargets, i, &sub);
        }
    }

    if (numGraphicSlots > 0)
    {
        // Each slot has its own sub-menu, and the slot number is packed into the commands of the
        // entries below it, so a pick knows which slot to fill.
        const std::int32_t graphicsMenu = vm.addSubMenu(0, "Graphics", nullptr, false);
        for (std::int32_t i = 0; i < numGraphicSlots; ++i)
            addGraphicChoices(vm.addSubMenu(graphicsMenu, getGraphicSlotName(i), nullptr, true), i);
    }

    if (numColours > 0)
    {
        const std::int32_t coloursMenu = vm.addSubMenu(0, "Colours", nullptr, false);
        for (std::int32_t o = 0; o < numColours; ++o)
            addColourChoices(vm.addSubMenu(coloursMenu, getColourSlotName(o), nullptr, true), o);
    }

    // The mask says which of the parent's layers this control is in, so the names come from the
    // parent. With no parent or no name, bit 0 reads "Layer 1".
    const std::int32_t layerMenu = vm.addSubMenu(0, "LayerMask", nullptr, false);
    AM_ViewControl* parent = parentControl();
    for (std::int32_t i = 0; i < kMaxLayerBits; ++i)
    {
        const char* layerName = parent ? parent->getLayerName(i) : nullptr;
        char fallback[16];
        std::snprintf(fallback, sizeof fallback, "Layer %d", i + 1);
        // The fallback buffer is rewritten on the next pass, so the text needs kCopied. With a
        // mask of 0x9, bits 0 and 3 are set and the first and fourth entries are ticked.
        vm.addPopupItem(layerMenu, word(i, kEditLayerMask), layerName ? layerName : fallback, nullptr,
                       kCopied | checkedIf((layerMask >> i) & 1u), nullptr);
    }
    separator(vm, layerMenu);
    // Index 32 has no bit of its own; executeEditCommand takes 32 and above as a request to set
    // the whole mask.
    vm.addPopupItem(layerMenu, word(kMaxLayerBits, kEditLayerMask), "all layers", nullptr, 0, nullptr);

    if (numLayers > 0)
    {
        separator(vm, 0);
        // These are the layers the control itself holds, unlike the LayerMask entries, which name
        // the parent's.
        const std::int32_t layers = vm.addSubMenu(0, "Layers", nullptr, false);
        vm.addPopupItem(layers, kEditNewLayer, "Create New", nullptr, 0, nullptr);
        separator(vm, layers);
        // A layer without a name is left out, but the others keep their own index j in the
        // command.
        for (std::int32_t j = 0; j < numLayers; ++j)
            if (const char* layerName = getLayerName(j))
                vm.addPopupItem(layers, word(j, kEditSelectLayer), layerName, nullptr, kCopied, nullptr);
    }

    if (std::any_of(graphics.begin(), graphics.end(), [](const AM_Graphic* g) { return g != nullptr; }))
    {
        const std::int32_t fit = vm.addSubMenu(0, "size to fit", nullptr, false);
        // The graphic is the payload, and its width and height are read when the command runs. A
        // graphic used in two slots is listed twice.
        for (AM_Graphic* g : graphics)
            if (g) vm.addPopupItem(fit, kEditSizeToFit, g->getName(), nullptr, 0, g);
    }

    separator(vm, 0);
    vm.addPopupItem(0, kEditMarkTemplate, "mark as template", nullptr, 0, this);
    // The entries carry the template as payload, but their handlers ask the view manager for it
    // again, so they use whichever control is the template when the command runs.
    if (AM_ViewControl* model = vm.getTemplateControl())
    {
        // Used for both texts, hence kCopied on each. "style from " takes 11 characters, which
        // leaves 52 for the name before snprintf cuts it.
        char text[64];
        std::snprintf(text, sizeof text, "style from %s", model->getName());
        vm.addPopupItem(0, kEditStyleFromTemplate, text, nullptr, kCopied | kAllSelected, model);
        std::snprintf(text, sizeof text, "size from %s", model->getName());
        vm.addPopupItem(0, kEditSizeFromTemplate, text, nullptr, kCopied | kAllSelected, model);
    }
    separator(vm, 0);
    // One command covers both directions: index 0 brings the control to the front, any other index
    // sends it to the back.
    vm.addPopupItem(0, kEditOrder, "bring to front", nullptr, 0, nullptr);
    vm.addPopupItem(0, word(1, kEditOrder), "send to back", nullptr, 0, nullptr);
    // The tick shows kFixed, the flag that kEditLocked toggles and that makes mouseDown refuse to
    // start a drag.
    if (!(controlFlags & kNoHandles))
        vm.addPopupItem(0, kEditLocked, "locked", nullptr, checkedIf(controlFlags & kFixed), nullptr);
    vm.addPopupItem(0, kEditRename, "Rename Control", nullptr, 0, nullptr);
    if (firstChildControl()) vm.addPopupItem(0, kEditSelectChildren, "Select Children", nullptr, 0, nullptr);

    if (topLevel) vm.showPopupMenu(0);
    return true;
}

// Needs a view manager and an interface, both dereferenced unchecked; buildEditMenu tests for
// them. A small set is listed by port and then by module, while a larger one shows the ports of a
// single module.
void AM_ViewControl::addParameterMenus(std::int32_t moduleCount,
                                       const std::vector<const AM_ModuleTableEntry*>& modules)
{
    AM_ViewMan& vm = *viewMan;
    AM_View_Interface& vi = *vm.getViewInterface();
    const std::int32_t parameters = vm.addSubMenu(0, "Parameters", nullptr, false);
    // Covers range, null record and hasParameters together, so code that passes this test may
    // dereference modules[i].
    auto selectable = [&](std::int32_t i)
    {
        const AM_ModuleTableEntry* m =
            i >= 0 && i < moduleCount ? modules[static_cast<std::size_t>(i)] : nullptr;
        return m && m->hasParameters != 0;
    };

    // 20 modules with 5 ports make 100 pairs and are still listed in full; 21 modules make 105 and
    // switch to one module at a time.
    if (moduleCount * numPorts <= kMaxListedPairs)
    {
        for (std::int32_t j = 0; j < numPorts; ++j)
        {
            const AM_ParameterPort& port = ports[static_cast<std::size_t>(j)];
            const char* portName = port.definition ? port.definition->name : "";
            const std::vector<std::int32_t> counts = countMatches(vi, port);
            // A port with nothing to offer stays visible as a disabled entry, so the list still
            // shows all of the control's ports.
            if (total(counts) == 0)
            {
                vm.addPopupItem(parameters, 0, portName, nullptr, kDisabled, nullptr);
                continue;
            }
            const std::int32_t portMenu = vm.addSubMenu(parameters, portName, nullptr, true);
            std::vector<std::int32_t> moduleMenus(static_cast<std::size_t>(moduleCount), 0);
            // Bounded by both lists, since counts may be shorter than the module list. Modules
            // passed over keep menu 0, which addPortParameters skips.
            for (std::int32_t i = 0; i < moduleCount && i < static_cast<std::int32_t>(counts.size()); ++i)
                if (counts[static_cast<std::size_t>(i)] > 0 && selectable(i))
                    moduleMenus[static_cast<std::size_t>(i)] = vm.addSubMenu(
                        portMenu, moduleTitle(*modules[static_cast<std::size_t>(i)]), nullptr, false);
            addPortParameters(vm, vi, port, j, moduleMenus);
        }
        return;
    }

    // Too many pairs to list: one module at a time, chosen with "Select Module".
    std::int32_t shown = getEditorSelectedModule();
    // With no module chosen, the menu follows the control's connections. Later ports overwrite
    // earlier ones, so ports connected to modules 3 and 5, in that order, show module 5.
    if (shown < 1)
    {
        shown = 0;
        for (std::int32_t j = 0; j < numPorts; ++j)
            if (const AM_ParamInfo* p = getParamInfo(j)) shown = p->ownerIndex;
    }
    // The stored choice or a parameter's owner can lie outside the present module list; module 0
    // stands in then, which keeps the indexing below in range.
    if (shown >= moduleCount || shown < 0) shown = 0;
    char title[64];
    const AM_ModuleTableEntry* current = modules.empty() ? nullptr : modules[static_cast<std::size_t>(shown)];
    std::snprintf(title, sizeof title, "Module: %s", current ? moduleTitle(*current) : "");
    // A heading: kEditNothing is accepted by executeEditCommand and changes nothing.
    vm.addPopupItem(parameters, kEditNothing, title, nullptr, kCopied, nullptr);
    for (std::int32_t j = 0; j < numPorts; ++j)
    {
        const AM_ParameterPort& port = ports[static_cast<std::size_t>(j)];
        const char* portName = port.definition ? port.definition->name : "";
        const std::vector<std::int32_t> counts = countMatches(vi, port);
        if (shown >= static_cast<std::int32_t>(counts.size()) || counts[static_cast<std::size_t>(shown)] == 0)
        {
            vm.addPopupItem(parameters, 0, portName, nullptr, kDisabled, nullptr);
            continue;
        }
        std::vector<std::int32_t> moduleMenus(static_cast<std::size_t>(moduleCount), 0);
        // Only the shown module gets a menu number, so addPortParameters drops the parameters of
        // the others and lists the rest directly under the port's name.
        moduleMenus[static_cast<std::size_t>(shown)] = vm.addSubMenu(parameters, portName, nullptr, true);
        addPortParameters(vm, vi, port, j, moduleMenus);
    }
    separator(vm, parameters);
    const std::int32_t select = vm.addSubMenu(parameters, "Select Module", nullptr, false);
    // Picking an entry just stores the index, so the new module appears the next time the menu is
    // built.
    for (std::int32_t i = 0; i < moduleCount; ++i)
        if (selectable(i))
            vm.addPopupItem(select, word(i, kEditSelectModule),
                           moduleTitle(*modules[static_cast<std::size_t>(i)]), nullptr,
                           i == shown ? (kCheckable | kChecked) : 0, nullptr);
}

void AM_ViewControl::addColourChoices(std::int32_t menu, std::int32_t slot)
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    // Skin and built-in colours; gradient elements belong to their gradient.
    std::vector<AM_Colour*> found;
    // Candidates come from the shared object host, which also holds other kinds of objects. The
    // flag filters them, the cast confirms the type, and the search in found keeps a colour listed
    // twice from being offered twice.
    AM_ObjectHost& host = vm.getObjectHost();
    for (std::int32_t i = 0; i < host.getCount(); ++i)
    {
        const AM_ObjectHost::Entry& e = host.entryAt(i);
        if (!(e.flags & AM_Colour::kKindColour) || e.object == this) continue;
        auto* colour = dynamic_cast<AM_Colour*>(e.object);
        if (colour && !colour->getParent() && std::find(found.begin(), found.end(), colour) == found.end())
            found.push_back(colour);
    }
    // Names differing only in case compare equal here, and the stable sort leaves such colours in
    // host order.
    std::stable_sort(found.begin(), found.end(),
                     [](const AM_Colour* a, const AM_Colour* b)
                     { return strcasecmp(a->getName(), b->getName()) < 0; });

    // The same word serves all entries of this slot; the payload alone tells the colours apart,
    // and "None" has a null payload that empties the slot.
    const std::int32_t command = word(slot, kEditColour);
    vm.addPopupItem(menu, command, "None", nullptr, 0, nullptr);
    separator(vm, menu);
    // The colour applied last, put near the top for quick reuse. It can appear again in its usual
    // group below.
    if (AM_Colour* current = vm.getCurrentColour())
    {
        vm.addPopupItem(menu, command, current->getName(), nullptr, 0, current);
        separator(vm, menu);
    }
    const std::int32_t standard = vm.addSubMenu(menu, "Standard", nullptr, false);
    const std::int32_t defaults = vm.addSubMenu(menu, "Default", nullptr, false);
    AM_Colour* inSlot = getColour(slot);
    // The name is tested before the flag, so a skin colour whose name begins with "default" still
    // goes under Default.
    for (AM_Colour* c : found)
    {
        const char* name = c->getName();
        // Mutable (skin) colours are the ones a skin's author picks most: straight in.
        const std::int32_t target = nameStartsWith(name, "default") || nameStartsWith(name, "WireC")
                                        ? defaults
                                    : !c->hasFlags(AM_GuiObject::kFlagTransient) ? menu
                                                                                 : standard;
        vm.addPopupItem(target, command, name, nullptr, c == inSlot ? (kCheckable | kChecked) : 0, c);
    }
}

void AM_ViewControl::addGraphicChoices(std::int32_t menu, std::int32_t slot)
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    const std::int32_t command = word(slot, kEditGraphic);
    vm.addPopupItem(menu, command, "None", nullptr, 0, nullptr);
    separator(vm, menu);
    if (AM_Graphic* current = vm.getCurrentGraphic())
    {
        vm.addPopupItem(menu, command, current->getName(), nullptr, 0, current);
        separator(vm, menu);
    }
    // The same command word is handed on, so graphics added there must carry an AM_Graphic pointer
    // as payload for kEditGraphic.
    vm.addGraphicsToMenu(menu, command);
}

// Lists one port's parameters straight into a given menu, by module and with no limit on pairs.
// The menu numbers follow the scheme of addParameterMenus, with 0 for a module that has no match.
void AM_ViewControl::addPortChoices(std::int32_t menu, std::int32_t portIndex)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    AM_ParameterPort* port = getPort(portIndex);
    if (!vi || !port) return;
    const std::vector<const AM_ModuleTableEntry*> modules = listModules(*vi);
    const std::vector<std::int32_t> counts = countMatches(*vi, *port);
    std::vector<std::int32_t> moduleMenus(modules.size(), 0);
    for (std::size_t i = 0; i < modules.size() && i < counts.size(); ++i)
        if (counts[i] > 0 && modules[i] && modules[i]->hasParameters)
            moduleMenus[i] = viewMan->addSubMenu(menu, moduleTitle(*modules[i]), nullptr, false);
    addPortParameters(*viewMan, *vi, *port, portIndex, moduleMenus);
}

// The edit is begun while name still holds the old text; starting the text input first could let
// that text be overwritten.
void AM_ViewControl::startRename()
{
    // The dialog edits the name in place; the edit remembers the name to fall back to.
    beginNameEdit(this);
    if (viewMan) viewMan->startTextInput(this, 32, name, name);
}

// True means the command is known, even if a missing payload or view manager left nothing to do.
// Only an unknown command gives false.
bool AM_ViewControl::executeEditCommand(const vec2& point, const AM_MenuEntry& entry)
{
    // Unsigned, so the shift below brings in zeros and index lies between 0 and 65535.
    const auto command = static_cast<std::uint32_t>(entry.id);
    const auto index = static_cast<std::int32_t>(command >> 16);
    AM_ViewMan* vm = viewMan;
    switch (static_cast<std::int32_t>(command & 0xFFFFu))
    {
    case kEditCreateControl:
    {
        const auto* type = static_cast<const AM_ControlTypeEntry*>(entry.payload);
        if (!type || !type->factory || !vm) return true;
        // The factory wants a position relative to this control: a click at 130, 80 in a control
        // whose bounds start at 100, 50 places the new one at 30, 30.
        const AM_Rect place{point.x - bounds.x, point.y - bounds.y, type->defaultWidth, type->defaultHeight};
        AM_ViewControl* created = type->factory(vm, place);
        if (!created) return true;
        // The all-ones mask puts the child in all 32 layers, so it shows whichever layer is
        // selected.
        addChildControl(created, 0xFFFFFFFFu, true);
        created->setEditMode(true);
        created->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        invalidate();
        if (labelAlignMode(type->labelPlacement) != 0) created->createLabel(type->labelPlacement);
        // Sent last, so receivers find the control already added, in edit mode and labelled.
        notifyAllControls(kMsg_ControlCreated, 0, created);
        return true;
    }
    case kEditRename:
        AM_STD::logPrintf("AM_EditMenuCmd_RenameControl, ok");
        startRename();
        return true;
    case kEditControlsForModule:
        if (vm) vm->createControlsForModule(this, index);
        return true;
    case kEditGraphic:
    {
        auto* graphic = static_cast<AM_Graphic*>(entry.payload);
        setGraphic(graphic, index);
        // Choosing "None" passes null here too, and the next graphics menu then has no current
        // graphic to offer.
        if (vm) vm->setCurrentGraphic(graphic);
        return true;
    }
    case kEditParameter:
        connectParameterPort(index, static_cast<const AM_ParamInfo*>(entry.payload));
        return true;
    case kEditSelectModule:
        setEditorSelectedModule(index);
        return true;
    case kEditSelectChildren:
        if (vm)
            for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
                if (c->isVisible(false)) vm->selectControl(c, true, 0);
        return true;
    case kEditLocked:
        controlFlags ^= kFixed;
        return true;
    case kEditOrder:
        // With siblings A, X, B, C and this control as X, B moves first, giving A, B, X, C, and
        // then C, giving A, B, C, X.
        if (index == 0)
        {
            // Each following sibling moves in front, so the control ends last (drawn on top).
            while (AM_Tree* following = getNext())
                following->insertBefore(this);
        }
        else
        {
            // Each pass moves the control one place towards the start: A, B, X becomes A, X, B and
            // then X, A, B. The loop ends when nothing precedes it.
            while (AM_Tree* previous = getPrevious())
                insertBefore(previous);
        }
        invalidate();
        return true;
    case kEditSelectLayer:
        selectLayer(index);
        return true;
    case kEditNewLayer:
        addLayer();
        return true;
    case kEditLayerMask:
        // Tested first because shifting a 32-bit value by 32 is undefined.
        if (index >= kMaxLayerBits)
            layerMask = 0xFFFFFFFFu;
        else if (index >= 0)
        {
            // The last layer a control is in cannot be taken away.
            const std::uint32_t bit = 1u << index;
            // From mask 0x5, toggling bit 0x4 leaves 0x1; toggling 0x1 after that changes nothing.
            if (layerMask != bit) layerMask ^= bit;
        }
        return true;
    case kEditColour:
        applyColourAndRemember(static_cast<AM_Colour*>(entry.payload), index);
        return true;
    case kEditMarkTemplate:
        if (vm) vm->setTemplateControl(this);
        return true;
    case kEditStyleFromTemplate:
        if (AM_ViewControl* model = vm ? vm->getTemplateControl() : nullptr; model && model != this)
            copyAppearanceFrom(model);
        return true;
    case kEditSizeFromTemplate:
        if (AM_ViewControl* model = vm ? vm->getTemplateControl() : nullptr)
            resizeWithUndo("size from template", model->getBounds().width, model->getBounds().height);
        return true;
    case kEditNothing:
        return true;
    case kEditListener:
        // The payload must be an AM_ParameterPort, so the controls that answer
        // kMsg_MenuListenerTargets have to attach one to their entries.
        setListenerPort(index, static_cast<AM_ParameterPort*>(entry.payload));
        return true;
    case kEditSizeToFit:
        if (auto* graphic = static_cast<AM_Graphic*>(entry.payload))
            resizeWithUndo("size to fit", graphic->getWidth(), graphic->getHeight());
        return true;
    case kEditReassignChildren:
        if (AM_ViewControl* child = firstChildControl()) child->reassignModule(index, true);
        return true;
    default:
        return false;
    }
}

// The undo record is made before the resize so that it holds the old bounds. resizeBy takes
// differences: going from 100 wide to 120 passes 20.
void AM_ViewControl::resizeWithUndo(const char* text, float width, float height)
{
    if (!viewMan) return;
    viewMan->addUndo(new AM_ViewControl_BoundsUndo(this, text, 1));
    resizeBy(0.0f, 0.0f, width - bounds.width, height - bounds.height, false);
    viewMan->commitUndo();
}

// The slot is set before the inspector is filled, so the inspector shows the new colour. A null
// colour empties the slot and the remembered colour alike.
void AM_ViewControl::applyColourAndRemember(AM_Colour* colour, std::int32_t index)
{
    setColour(colour, index);
    fillInspector();
    if (viewMan) viewMan->setCurrentColour(colour);
}

void AM_ViewMan::openEditMenu(AM_ViewControl* control, const vec2& point)
{
    if (control) control->buildEditMenu(point, true);
}

// A name's position is its mode number, and connectClonePorts adds modes 1 to 16 to a ParamID, so
// the table must not be reordered. A mode out of range gives null.
const char* AM_ViewMan::getCloningModeName(std::int32_t mode)
{
    static const char* const kNames[kNumCloningModes] = {
        "empty instance", "Param +1",  "Param +2",  "Param +3",  "Param +4",  "Param +5",
        "Param +6",       "Param +7",  "Param +8",  "Param +9",  "Param +10", "Param +11",
        "Param +12",      "Param +13", "Param +14", "Param +15", "Param +16", "next Module"};
    return mode >= 0 && mode < kNumCloningModes ? kNames[mode] : nullptr;
}
