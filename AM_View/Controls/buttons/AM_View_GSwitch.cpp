/*
 * Offers the appearance menu in two forms that share their effects. A press fills the view
 * manager's popup table, and the chosen entry comes back to executeMenuCommand as a packed command
 * and index; buildMenu instead fills a menu model with hooks that call back into the switch. Both
 * send scale and skin choices through the same two helpers, which write to the connected parameter
 * ports. Both also share one flag, set when the menu is made and cleared when a scale choice reads
 * it. A skin choice must send its name before the skin is changed.
 */
#include "AM_View/Controls/buttons/AM_View_GSwitch.h"
#include "AM_View/control/AM_Modifiers.h"

#include "AM_View/viewman/AM_AppearanceMenu.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_GuiScale.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
const std::int32_t kSkinFileKinds[] = {1540};
const std::int32_t kScaleKinds[] = {kParamKind_Int};
// The first number of each entry must agree with kFilePort and kScalePort, by which the ports are
// addressed elsewhere.
const AM_ViewPortDefinition kSwitchPorts[] = {{0, "File", 1, kSkinFileKinds}, {1, "Scale", 1, kScaleKinds}};
const AM_Name32 kSwitchColours[] = {AM_Name32("Background"), AM_Name32("Border")};
const AM_Name32 kSwitchGraphics[] = {AM_Name32("GSwitchBackground")};
// Steps count from 50 %; the state keeps 100 % as 0.
constexpr std::int32_t kStepOfFullSize = 6;
// The menu of the press, which is not an edit menu.
constexpr std::int32_t kSwitchMenuKind = 0;
} // namespace

AM_View_GSwitch::AM_View_GSwitch(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 2, kSwitchPorts, 0, nullptr, 2, kSwitchColours, 1, kSwitchGraphics, false);
    setDefaultName(getObjectId());
    AM_View_Interface* vi = vm ? vm->getViewInterface() : nullptr;
    // Indexed by port number, so the order must follow kSwitchPorts: the file parameter first,
    // then the scale.
    const char* const parameters[] = {"GFile", "GScale"};
    // Without an interface the loop ends at once; a parameter that is not found leaves just its
    // own port unconnected.
    for (std::int32_t port = 0; port < 2 && vi; ++port)
        if (const AM_ParamInfo* p = vi->findParameter("PCore", parameters[port]))
            connectParameterPort(port, p);
}

// Only records the choice in the parameter: step 11 is sent as 5, step 6 as 0 and step 1 as -5. An
// unconnected port, whose parameter number is negative, sends nothing.
void AM_View_GSwitch::scaleChosen(std::int32_t step)
{
    const auto sent = static_cast<float>(step - kStepOfFullSize);
    if (const AM_ParameterPort* p = getPort(kScalePort); p && p->parameter >= 0)
        setAndSendParameterValue(kScalePort, &sent);
}

// Sends the theme's name rather than its index, so the value passed is a C string, unlike the
// float of the scale port. An index without a theme sends nothing.
void AM_View_GSwitch::skinChosen(std::int32_t theme)
{
    const AM_ViewMan::Theme* chosen = viewMan ? viewMan->getTheme(theme) : nullptr;
    const AM_ParameterPort* p = getPort(kFilePort);
    if (chosen && p && p->parameter >= 0) setAndSendParameterValue(kFilePort, chosen->name.c_str());
}

void AM_View_GSwitch::buildMenu(AM_Menu::Menu& menu, bool keepScale)
{
    if (!viewMan) return;
    // Kept in the member because the keepScale hook is asked only later, when an entry is chosen.
    scaleKeepFlag = keepScale;
    AM_AppearanceMenu::Hooks hooks;
    // Each hook holds this weak reference beside the plain pointer and must test it before
    // touching any member; it expires when the switch is destroyed.
    const std::weak_ptr<bool> present = alive;
    hooks.scaleChosen = [this, present](std::int32_t step)
    {
        if (!present.expired()) scaleChosen(step);
    };
    hooks.keepScale = [this, present]
    {
        if (present.expired()) return false;
        // Reading clears the flag, so Shift counts for one scale choice only.
        const bool keep = scaleKeepFlag;
        scaleKeepFlag = false;
        return keep;
    };
    hooks.skinChosen = [this, present](std::int32_t theme)
    {
        if (!present.expired()) skinChosen(theme);
    };
    AM_AppearanceMenu::build(menu, *viewMan, hooks);
}

bool AM_View_GSwitch::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    // Has to be set before the menu runs, since executeMenuCommand reads it when a scale is
    // chosen.
    scaleKeepFlag = (modifiers & AM_Modifier::Shift) != 0;
    // The entries belong between beginning and running the popup. The kind given here is the one
    // executeMenuCommand later compares to recognise this menu.
    viewMan->beginPopupMenu(this, point, kSwitchMenuKind);
    AM_AppearanceMenu::addPopupEntries(*viewMan, 0, AM_AppearanceMenu::Options{});
    viewMan->runMenu(0);
    return false;
}

bool AM_View_GSwitch::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                         const AM_MenuEntry& entry)
{
    using namespace AM_AppearanceMenu;
    const std::int32_t command = AM_PopupEntries::kindOf(entry.id);
    const std::int32_t index = AM_PopupEntries::itemOf(entry.id);
    // Returning true ends these edit-menu commands without any effect and keeps them from the base
    // class.
    if (kind == kEditMenuKind && entryNumber != 0 &&
        ((command == kScaleCommand && index == 1) || command == kCmdChooseContainer))
        return true;
    if (kind != kSwitchMenuKind || entryNumber == 0 || !viewMan)
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    AM_ViewMan& vm = *viewMan;
    switch (command)
    {
    case kScaleCommand:
    {
        // Checked before anything is sent, so an index outside 1 to kSteps reaches neither the
        // parameter nor the view.
        if (index < 1 || index > AM_GuiScale::kSteps) return false;
        scaleChosen(index);
        // Copied and cleared before the scale changes, so no member of the switch is used after
        // chooseScale.
        const bool keep = scaleKeepFlag;
        scaleKeepFlag = false;
        chooseScale(vm, index, keep);
        return true;
    }
    case kSkinCommand:
        if (index == kMakeDefaultIndex)
            vm.makeCurrentSkinDefault();
        else
        {
            // The switch goes with the old skin: the name is sent first, nothing after.
            skinChosen(index);
            chooseSkin(vm, index);
        }
        return true;
    case kAntialiasingCommand:
        toggleTextAntialiasing(vm);
        return true;
    case kGammaCommand:
        vm.setGraphicsGamma(index);
        return true;
    default:
        return false;
    }
}

// Painted from back to front: graphic, fill, border. A missing resource just skips its layer.
void AM_View_GSwitch::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* fill = getColour(0))
    {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(1))
    {
        context.setColour(border);
        // The half-pixel inset keeps a line one unit wide inside the bounds: for a width of 16 its
        // centre runs from 0.5 to 15.5, so it covers 0 to 16.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
}
