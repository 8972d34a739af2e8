/*
 * Carries out the commands that skins and menus refer to by four-character code. One table gives
 * the codes their menu names, and executeGuiAction picks the work by code, either through a helper
 * that maps the code to a message, list option or alignment mode, or by direct comparison.
 * Commands that change controls or parameters add their undo records before the change and commit
 * once at the end, so one undo takes back the whole command. Most helpers return quietly when the
 * interface, selection or list they need is absent.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "AM_View/viewman/AM_GuiActionOpen.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "DovuvUzuzuzuFrame/AM_IParaManEngine.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// A four-character code read as a multi-character constant: first character highest.
constexpr std::uint32_t fourCC(const char (&c)[5])
{
    // "undo" gives 0x756E646F. The casts through unsigned char keep a character above 0x7F from
    // sign-extending into the higher bytes. The parameter type accepts only four characters and
    // the terminator, so a code of another length does not compile.
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

// One row of the menu table: the code that is stored and compared, and the text shown for it.
struct NamedCode
{
    std::uint32_t code;
    const char* name;
};

// The order is the menu's: skins store codes, menus show names in this order.
constexpr NamedCode kActions[] = {
    {fourCC("nepr"), "next preset"},
    {fourCC("pvpr"), "prev preset"},
    {fourCC("undo"), "undo"},
    {fourCC("redo"), "redo"},
    {fourCC("xfrm"), "transform"},
    {fourCC("xarr"), "array"},
    {fourCC("alnt"), "align top"},
    {fourCC("alnl"), "align left"},
    {fourCC("alnr"), "align right"},
    {fourCC("alnb"), "align bottom"},
    {fourCC("_web"), "go website"},
    {fourCC("rmaM"), "clear all MIDI assigns"},
    {fourCC("mmCC"), "message box confirm"},
    {fourCC("mmDC"), "message box abort"},
    {fourCC("mmAC"), "message box disagree"},
    {fourCC("smpe"), "set all params for MPE"},
    {fourCC("tgsj"), "toggle show junk"},
    {fourCC("tgef"), "toggle show empty folders"},
    {fourCC("tgti"), "toggle tag inspector"},
    {fourCC("folU"), "folder up"},
    {fourCC("cleF"), "clear folder"},
    {fourCC("resP"), "restore preset"},
    {fourCC("pbSD"), "preset browser - show directory"},
    {fourCC("pbSS"), "preset browser - show search"},
    {fourCC("_pst"), "submit to ostra"},
};
} // namespace

const std::vector<AM_ViewMan::GuiAction>& AM_ViewMan::getGuiActions()
{
    // Menus keep pointers to these records as payloads, so the table never moves.
    static const std::vector<GuiAction> table = [] {
        // Runs once, on the first call; later calls return the same vector. Nothing may be added
        // to it afterwards, because growth would move the records that menu items point to.
        std::vector<GuiAction> out;
        out.reserve(std::size(kActions));
        for (const NamedCode& a : kActions)
        {
            GuiAction record;
            record.code = a.code;
            // A name too long for the field is cut, leaving the last byte for the terminator.
            std::strncpy(record.name, a.name, sizeof record.name - 1);
            out.push_back(record);
        }
        return out;
    }();
    return table;
}

// Each item carries the address of its record as payload, so a chosen item leads back to the code.
// The const_cast only fits the payload's type: the records are shared by all menus and must not be
// changed through it.
void AM_ViewMan::addGuiActionsToMenu(std::int32_t subMenu, std::int32_t command)
{
    for (const GuiAction& action : getGuiActions())
        addPopupItem(subMenu, command, action.name, nullptr, 0, const_cast<GuiAction*>(&action));
}

namespace
{
// The alignment modes of alignToRect for the four align actions.
std::int32_t alignMode(std::uint32_t code)
{
    // Zero means that the code is no align action. executeGuiAction tests the result as a
    // condition, so no real mode may be zero.
    if (code == fourCC("alnt")) return 2;
    if (code == fourCC("alnb")) return 4;
    if (code == fourCC("alnl")) return 12;
    if (code == fourCC("alnr")) return 24;
    return 0;
}

// `wanted` must equal the parameter's display text exactly, including case and spaces.
struct MpeSetting
{
    const char* module;
    const char* parameter;
    const char* wanted;
};

// Sorted by module, parameter and wanted text, the order the settings are applied in.
constexpr MpeSetting kMpeSettings[] = {
    {"MPE", "Status", "On"},  {"PCore", "CtrlA", "CC 74 Sound 5"}, {"VCC", "Mode", "poly"},
    {"VCC", "PB", "MPE"},     {"VCC", "PBD", "MPE"},               {"Voice", "Logic", "P5Poly"},
};

// Switches the instrument to MPE in one undo step: each parameter goes to the value whose
// display text is the wanted one, so the settings hold whatever value numbering the
// parameter uses.
void setAllParametersForMpe(AM_ViewMan& vm)
{
    AM_View_Interface* vi = vm.getViewInterface();
    if (!vi) return;
    for (const MpeSetting& setting : kMpeSettings)
    {
        const AM_ParamInfo* parameter = vi->findParameter(setting.module, setting.parameter);
        if (!parameter)
        {
            // A missing parameter is logged and skipped; the remaining settings are still applied.
            AM_STD::logPrintf("MPE Set All Action: did not find param %s::%s", setting.module, setting.parameter);
            continue;
        }
        // Only stepped parameters have display texts worth walking value by value.
        if (!(parameter->maxValue - parameter->minValue <= 65536.0f)) continue;
        // Only whole numbers inside the range are tried: a range from 0.5 to 3.7 gives 1, 2 and 3.
        const auto first = static_cast<std::int32_t>(std::ceil(parameter->minValue));
        const auto last = static_cast<std::int32_t>(std::floor(parameter->maxValue));
        for (std::int32_t v = first; v <= last; ++v)
        {
            AM_View_Interface::ValueString text;
            vi->getParameterDisplayForValue(text, parameter->ParamID, static_cast<float>(v), 0);
            if (text.text() != setting.wanted) continue;
            // An undo record needs a control and its port, so the first control connected to the
            // parameter stands for it. The record is added before the parameter is set, while the
            // old value is still in place. With no connected control the value is set all the
            // same, but without an undo record.
            const auto connected = vi->getConnectedControls(parameter->ParamID, false);
            if (connected.empty())
                AM_STD::logPrintf("MPE Set All Action: did not find control for param %s::%s", setting.module,
                                  setting.parameter);
            else
                vm.addUndo(new AM_ViewControl_ParameterUndoPort(&vm, "set mpe values",
                                                             static_cast<std::uint32_t>(connected.front().second->port),
                                                             connected.front().first));
            const float value = static_cast<float>(v);
            vi->view_setParameter(parameter->ParamID, &value);
        }
    }
    // Committed once after the loop, so all the settings form a single undo step.
    vm.commitUndo();
}
} // namespace

namespace
{
// Size of the step count that executeGuiAction sets when Alt is held; its sign gives the
// direction, positive for next and negative for previous.
constexpr std::int32_t kHeldPresetSteps = 100;
constexpr const char* kMainPresetList = "Presets";

// The preset browser's commands: every view of the list named "Presets" hears them.
std::uint32_t presetBrowserMessage(std::uint32_t code)
{
    // Zero means that the code is not a browser command, and executeGuiAction then goes on to its
    // next test.
    if (code == fourCC("folU")) return 112;
    if (code == fourCC("cleF")) return 113;
    if (code == fourCC("resP")) return 114;
    if (code == fourCC("pbSD")) return 124;
    if (code == fourCC("pbSS")) return 125;
    return 0;
}

using ListAction = std::function<void(ModulePresetList&)> AM_View_Interface::PresetListAccess::*;

// Returns a pointer to a member that itself holds a callable, so choosing the option needs neither
// an interface nor a list yet. Null means that the code is not a list option.
ListAction presetListOption(std::uint32_t code)
{
    if (code == fourCC("tgsj")) return &AM_View_Interface::PresetListAccess::toggleShowJunk;
    if (code == fourCC("tgef")) return &AM_View_Interface::PresetListAccess::hideEmptyFolders;
    if (code == fourCC("tgti")) return &AM_View_Interface::PresetListAccess::toggleTagInspector;
    return nullptr;
}

// A null or empty name selects the main list. `action` must not be null, as it is applied without
// a test. Nothing happens if the list is not found or the callable behind the member is empty.
void runOnPresetList(AM_ViewMan& vm, const char* listName, ListAction action)
{
    AM_View_Interface* vi = vm.getViewInterface();
    if (!vi) return;
    ModulePresetList* list = vi->findModulePresetList(listName && *listName ? listName : kMainPresetList);
    const auto& run = vi->getPresetListAccess().*action;
    if (list && run) run(*list);
}

// Moves the selection by the transform tools' offsets and, unless both scales are 100 %,
// scales it: one undo step either way.
void transformSelection(AM_ViewMan& vm)
{
    // The offsets and scales come from the skin's root view, so nothing happens unless that root
    // is an AM_RootView and something is selected.
    AM_ViewControl* first = vm.getSelection();
    const auto* tools = dynamic_cast<const AM_RootView*>(vm.getSkinRoot());
    if (!first || !tools) return;
    // Scales are percentages, and one that differs from 100 is enough: 150 and 100 scale by 1.5
    // and 1.0. The flag also chooses which kind of bounds record is made.
    const bool scales = tools->getTransformW() != 100 || tools->getTransformH() != 100;
    // A scaled control's children move and grow with it: they get records of their own.
    first->recordBoundsUndo(scales ? "scale" : "move", scales ? 0 : 1, scales, false);
    // The bounds were recorded above, before this first change. The move comes before the scaling,
    // and both fall under the one commit below.
    first->moveBy(static_cast<float>(tools->getTransformX()), static_cast<float>(tools->getTransformY()), false, true);
    if (scales)
        first->scaleBy(static_cast<float>(tools->getTransformW()) / 100.0f,
                       static_cast<float>(tools->getTransformH()) / 100.0f, false, true);
    vm.commitUndo();
}

// Repeats the step from the selection's prototype to the selection until the array
// holds the tools' count of copies, prototype and selection included.
void arraySelection(AM_ViewMan& vm)
{
    AM_ViewControl* selected = vm.getSelection();
    const AM_ViewControl* prototype = selected ? selected->getPrototype() : nullptr;
    const auto* tools = dynamic_cast<const AM_RootView*>(vm.getSkinRoot());
    if (!prototype || !tools) return;
    const std::int32_t count = tools->getCloneArrayCount();
    AM_STD::logPrintf("doing %d clones now...", static_cast<int>(count));
    // The step is measured once, before the loop. Each copy is made from the one before it, so the
    // same step keeps the spacing even: with the prototype at x 10 and the selection at 40, dx is
    // 30 and the copies follow at 70, 100 and 130.
    const float dx = selected->getBounds().x - prototype->getBounds().x;
    const float dy = selected->getBounds().y - prototype->getBounds().y;
    // Starts at 2 because the prototype and the selection already count: a count of 5 makes three
    // copies, and a count of 2 or less makes none.
    for (std::int32_t i = 2; i < count; ++i)
    {
        AM_ViewControl* copy = selected->clone(false, nullptr, dx, dy);
        if (!copy) break;
        // The old selection is cleared first so that the new copy alone becomes selected. It is
        // then read back as the source of the next copy, and the loop ends if nothing is selected.
        vm.updateSelection(nullptr, false);
        vm.setActiveControl(copy, 0);
        selected = vm.getSelection();
        if (!selected) break;
    }
}
} // namespace

// The list name may be null or empty, which means the main preset list.
void AM_ViewMan::loadAdjacentPreset(const char* listName, bool forward)
{
    runOnPresetList(*this, listName,
                    forward ? &AM_View_Interface::PresetListAccess::loadNextPreset
                            : &AM_View_Interface::PresetListAccess::loadPreviousPreset);
}

// Tests run in order and the first match wins; a code without a match does nothing. `text` depends
// on the action: a list name for the preset steps, a path or link for the open actions, and unused
// by the others. The codes "_dir" and "_lnk" are handled here but are not in the menu table, so
// addGuiActionsToMenu does not offer them.
void AM_ViewMan::executeGuiAction(std::uint32_t code, const char* text, std::intptr_t /*extra*/)
{
    if (code == fourCC("nepr") || code == fourCC("pvpr"))
    {
        // The first preset loads right here, with or without Alt. Alt additionally sets
        // presetStepCount to 100 or -100 for the steps that follow.
        const bool forward = code == fourCC("nepr");
        // Alt keeps stepping: the timer loads one more preset a tick.
        if (input.lastMouseFlags & AM_Modifier::Alt)
            presetStepCount = forward ? kHeldPresetSteps : -kHeldPresetSteps;
        loadAdjacentPreset(text, forward);
    }
    else if (const std::uint32_t message = presetBrowserMessage(code))
    {
        // The message carries the address of this local string, so a receiver must read or copy it
        // during the call and not keep the pointer.
        std::string listName = kMainPresetList;
        if (AM_GuiObject* root = getRootView()) root->notifyBoss(kMsgToAll, message, 0, &listName);
    }
    else if (const ListAction option = presetListOption(code))
        runOnPresetList(*this, kMainPresetList, option);
    else if (code == fourCC("xfrm"))
        transformSelection(*this);
    else if (code == fourCC("xarr"))
        arraySelection(*this);
    else if (code == fourCC("_dir"))
    {
        if (text) AM_GuiActionOpen::openLocal(text);
    }
    else if (code == fourCC("_lnk") || code == fourCC("_web"))
        AM_GuiActionOpen::openLink(text);
    else if (code == fourCC("undo"))
        undo();
    else if (code == fourCC("redo"))
        redo();
    else if (code == fourCC("rmaM"))
        clearAllMidiAssigns();
    else if (code == fourCC("smpe"))
        setAllParametersForMpe(*this);
    else if (const std::int32_t mode = alignMode(code))
    {
        // The first selected control is the reference; one undo step covers the whole row.
        if (!isMultipleSelection()) return;
        // Every selected control gets its record before any of them moves. The single commit after
        // the alignment joins the records into one step.
        AM_ViewControl* first = getSelection();
        for (AM_ViewControl* c = first; c; c = c->getNextSelected())
            addUndo(new AM_ViewControl_BoundsUndo(c, "move", 0));
        // Taken as a copy, so the reference stays fixed while the alignment changes the bounds of
        // controls.
        const AM_Rect reference = first->getBounds();
        first->alignToRect(reference, mode, true);
        commitUndo();
    }
    else if (code == fourCC("_pst"))
    {
        AM_View_Interface* vi = getViewInterface();
        if (!vi) return;
        // The product name must match exactly; for any other product the action logs a line and
        // stops before it touches a parameter.
        AM_ParaManPluginInfo info;
        vi->getPluginInfo(info);
        if (std::strcmp(info.names.product.c_str(), "Halvane") != 0)
        {
            AM_STD::logText("not Halvane");
            return;
        }
        const AM_ParamInfo* parameter = vi->findParameter("FDN", "Params");
        if (!parameter) return;
        const auto* block = static_cast<const char*>(vi->getParameterValueComplex(parameter->ParamID, false));
        // The parameter's maximum serves as the length of its data block: a maximum of 512 gives
        // 512, while zero or less falls back to 256.
        const std::size_t length = parameter->maxValue > 0.0f ? static_cast<std::size_t>(parameter->maxValue) : 256u;
        const std::string address =
            AM_GuiActionOpen::submissionAddress(AM_GuiActionOpen::submissionCode(block, length));
        // An empty address means there is nothing to submit, so no link is opened.
        if (address.empty()) return;
        AM_STD::logPrintf("%s", address.c_str());
        AM_GuiActionOpen::openLink(address.c_str());
    }
}
