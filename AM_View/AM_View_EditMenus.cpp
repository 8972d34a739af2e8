/*
 * Shows one row of an edit menu, a label on the left and its current value on the right, and lets
 * a press change that value. The show functions and bindChoice record what the row stands for
 * through point(), and draw() reads label and value afresh from the target each time. A press
 * opens a menu, flips a yes/no value, starts a rename or starts text input. Choices come back
 * through executeMenuCommand, edited text through receiveMessage. The target is not owned, so its
 * deletion message has to clear the pointer.
 */
#include "AM_View/AM_View_EditMenus.h"

#include <cstdio>
#include <cstring>

#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Context.h"
#include "AM_View/AM_Graphic.h"
#include "AM_View/AM_Menu.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
// The order matters: draw() fetches the text colour as slot 0 and the background as slot 1.
const AM_Name32 kRowColours[] = {AM_Name32("text"), AM_Name32("background")};
} // namespace

AM_View_EditMenus::AM_View_EditMenus(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds)
{
    declareResources(0, 0, nullptr, 0, nullptr, 2, kRowColours, 0, nullptr, false);
}

AM_ViewControl* AM_View_EditMenus::create(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    return new AM_View_EditMenus(viewMan, bounds);
}

// Common end of the show functions. It drops the pointer of an earlier bindChoice, so a row that
// now shows something else cannot write through it.
void AM_View_EditMenus::point(Shows what, AM_ViewControl* control, std::int32_t slot)
{
    shows = what;
    target = control;
    index = slot;
    choiceValue = nullptr;
    invalidate();
}

void AM_View_EditMenus::showColourSlot(AM_ViewControl* control, std::int32_t slot)
{
    point(Shows::ColourSlot, control, slot);
}

void AM_View_EditMenus::showGraphicSlot(AM_ViewControl* control, std::int32_t slot)
{
    point(Shows::GraphicSlot, control, slot);
}

void AM_View_EditMenus::showPort(AM_ViewControl* control, std::int32_t port)
{
    point(Shows::Port, control, port);
}

void AM_View_EditMenus::showName(AM_ViewControl* control, const char* text, std::int32_t length,
                                 const char* title)
{
    // The text is kept for the case without a control: getValueText prefers the control's own name
    // while there is a target.
    nameText = text ? text : "";
    maxLength = length;
    label = title ? title : "";
    point(Shows::Name, control, 0);
}

void AM_View_EditMenus::showProperty(AM_ViewControl* control, const AM_View_Property& property)
{
    // The record is copied, but its value pointer still leads to the original data, so reads and
    // the yes/no flip act on that data directly.
    record = property;
    point(Shows::Property, control, 0);
}

void AM_View_EditMenus::bindChoice(AM_ViewControl* owner, const char* title, std::int32_t* value,
                                   std::vector<std::string> names, std::int32_t first, std::int32_t last)
{
    // point() comes first because it resets choiceValue. The integer behind `value` stays the
    // caller's and has to outlive the binding; names[0] belongs to the value `first`.
    point(Shows::Choice, nullptr, 0);
    choiceOwner = owner;
    label = title ? title : "";
    choiceValue = value;
    choiceNames = std::move(names);
    choiceFirst = first;
    choiceLast = last;
}

std::string AM_View_EditMenus::getLabelText() const
{
    switch (shows)
    {
    case Shows::ColourSlot:
        if (!target) return "no colour object";
        // A slot number beyond the target's count gives "n/a" here and an empty value in
        // getValueText, so a row left pointing at a missing slot still draws.
        return index < target->getNumColours() ? target->getColourSlotName(index) : "n/a";
    case Shows::GraphicSlot:
        if (!target) return "no graphic object";
        return index < target->getNumGraphics() ? target->getGraphicSlotName(index) : "n/a";
    case Shows::Port:
    {
        if (!target) return "no parameters";
        AM_ParameterPort* port = target->getPort(index);
        return port && port->definition ? port->definition->name : "n/a";
    }
    case Shows::Name:
    case Shows::Choice:
        return label;
    case Shows::Property:
        return record.name;
    case Shows::Nothing:
        break;
    }
    return {};
}

std::string AM_View_EditMenus::getValueText() const
{
    switch (shows)
    {
    case Shows::ColourSlot:
    {
        if (!target || index >= target->getNumColours()) return {};
        const AM_Colour* c = target->getColour(index);
        return c ? c->getName() : "none";
    }
    case Shows::GraphicSlot:
    {
        if (!target || index >= target->getNumGraphics()) return {};
        const AM_Graphic* g = target->getGraphic(index);
        return g ? g->getName() : "none";
    }
    case Shows::Port:
    {
        // A missing port gives an empty value, while a port without a parameter reads "none".
        if (!target || !target->getPort(index)) return {};
        const AM_ParamInfo* p = target->getParamInfo(index);
        return p ? p->longName : "none";
    }
    case Shows::Name:
        return target ? target->getName() : nameText;
    case Shows::Property:
    {
        if (!target) return {};
        char text[64];
        formatPropertyValue(record, text, sizeof text);
        return text;
    }
    case Shows::Choice:
    {
        if (!choiceValue) return {};
        // With choiceFirst 2 and a current value of 4, i is 2 and the third name is shown. A value
        // without a name is shown as its number.
        const std::int32_t i = *choiceValue - choiceFirst;
        return i >= 0 && i < static_cast<std::int32_t>(choiceNames.size())
                   ? choiceNames[static_cast<std::size_t>(i)]
                   : std::to_string(*choiceValue);
    }
    case Shows::Nothing:
        break;
    }
    return {};
}

void AM_View_EditMenus::draw(AM_Context& context)
{
    if (AM_Colour* background = getColour(1))
    {
        context.setColour(background);
        context.fillRect(bounds);
    }
    const float half = bounds.width * 0.5f;
    if (AM_Colour* text = getColour(0)) context.setColour(text);
    const std::string left = getLabelText();
    const std::string right = getValueText();
    context.drawText(left.c_str(), {bounds.x + 2.0f, bounds.y, half - 4.0f, bounds.height}, 0, 1);
    if (shows == Shows::ColourSlot && target && index < target->getNumColours())
        if (AM_Colour* shown = target->getColour(index))
        {
            // A swatch of the slot's colour before its name.
            context.setColour(shown);
            // A square inset by 3 at top and bottom: a row 20 high gets a swatch of 14.
            context.fillRect({bounds.x + half, bounds.y + 3.0f, bounds.height - 6.0f, bounds.height - 6.0f});
            // Without this the value text would be drawn in the swatch's colour.
            if (AM_Colour* text = getColour(0)) context.setColour(text);
        }
    // The value starts one row height right of the middle, swatch or not, so the values of
    // different rows line up. A row 200 wide and 20 high leaves 80 for it.
    context.drawText(right.c_str(),
                     {bounds.x + half + bounds.height, bounds.y, half - bounds.height, bounds.height}, 0, 1);
}

bool AM_View_EditMenus::playMouseDown(const vec2& where, std::uint32_t)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    switch (shows)
    {
    case Shows::ColourSlot:
    case Shows::GraphicSlot:
    case Shows::Port:
    {
        if (!target) return false;
        // The target's slots may have changed since the row was pointed at it, so the number is
        // checked again before a menu is opened for it.
        const bool exists = shows == Shows::ColourSlot    ? index < target->getNumColours()
                            : shows == Shows::GraphicSlot ? index < target->getNumGraphics()
                                                          : target->getPort(index) != nullptr;
        if (!exists) return false;
        // The edited control owns the menu, so its edit commands carry the choice out.
        vm.beginMenu(target, where, kEditMenuKind);
        if (shows == Shows::ColourSlot)
            target->addColourChoices(0, index);
        else if (shows == Shows::GraphicSlot)
            target->addGraphicChoices(0, index);
        else
            target->addPortChoices(0, index);
        vm.showPopupMenu(0);
        return false;
    }
    case Shows::Name:
        if (target) target->startRename();
        return false;
    case Shows::Property:
        if (!target || !record.value) return false;
        if (record.kind == AM_View_Property::kYesNo)
        {
            // The flip is written straight into the property's data before propertyChanged is
            // called, so the control already finds the new value there.
            bool& on = *static_cast<bool*>(record.value);
            on = !on;
            target->propertyChanged(record.name);
            target->invalidate();
            invalidate();
            return false;
        }
        formatPropertyValue(record, editText, sizeof editText);
        // editText is passed as the start text and also as the last argument. receiveMessage
        // recognises the finished edit by that address. One byte is held back for the terminator.
        vm.startTextInput(this, static_cast<std::int32_t>(sizeof editText) - 1, editText, editText);
        return false;
    case Shows::Choice:
    {
        if (!choiceValue) return false;
        vm.beginMenu(this, where, kChoiceMenuKind);
        for (std::int32_t v = choiceFirst; v <= choiceLast; ++v)
        {
            const std::int32_t i = v - choiceFirst;
            const std::string text = i < static_cast<std::int32_t>(choiceNames.size())
                                         ? choiceNames[static_cast<std::size_t>(i)]
                                         : std::to_string(v);
            // The id holds the offset from choiceFirst in its upper 16 bits and 1 below: with
            // choiceFirst 3, value 5 gives 0x20001. The text ends with each turn of the loop while
            // the menu is shown afterwards, hence kOwnedText.
            vm.addMenuItem(0, (i << 16) | 1, text.c_str(), nullptr,
                           AM_MenuEntry::kOwnedText | AM_Menu::Action::kCheckable |
                               (v == *choiceValue ? AM_Menu::Action::kChecked : 0u),
                           nullptr);
        }
        vm.showPopupMenu(0);
        return false;
    }
    case Shows::Nothing:
        break;
    }
    return false;
}

bool AM_View_EditMenus::executeMenuCommand(const vec2& where, std::int32_t kind, std::int32_t entryNumber,
                                           const AM_MenuEntry& entry)
{
    // Other menu kinds and entry 0 are left to the base class.
    if (kind != kChoiceMenuKind || entryNumber == 0)
        return AM_ViewControl::executeMenuCommand(where, kind, entryNumber, entry);
    if (!choiceValue) return true;
    // Undoes the packing of playMouseDown: id 0x20001 shifted right gives 2, and with choiceFirst
    // 3 the value is 5. The unsigned cast keeps the shift free of sign bits.
    const std::int32_t value =
        choiceFirst + static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.id) >> 16);
    if (value <= choiceLast) *choiceValue = value;
    if (choiceOwner) choiceOwner->invalidate();
    invalidate();
    return true;
}

void AM_View_EditMenus::finishPropertyEdit()
{
    // The row may have been pointed elsewhere, or its target deleted, while the text was being
    // edited; the text is then dropped.
    if (!target || shows != Shows::Property) return;
    Property_string(target, record.name, editText);
    target->propertyChanged(record.name);
    target->invalidate();
    invalidate();
}

std::int32_t AM_View_EditMenus::receiveMessage(AM_Object* sender, std::uint32_t message,
                                               std::int32_t argument, void* data)
{
    // Clears the row before the target pointer can be used again. The message still goes on to the
    // base class below.
    if (message == kMsg_ControlDeleted && target && sender == static_cast<AM_Object*>(target))
    {
        target = nullptr;
        shows = Shows::Nothing;
        invalidate();
    }
    // The data address tells this row's own text input from a control's rename, which passes other
    // data.
    if (message == kMsg_NameEdited && data == editText)
    {
        // 0 is OK; anything else leaves the property as it was.
        if (argument == 0) finishPropertyEdit();
        return 0;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void provideEditMenusClass()
{
    // Asking first keeps a second call from registering the class again.
    if (!AM_View_ControlsRegistrar::providedClass("EditMenus", nullptr))
        AM_View_ControlsRegistrar::provideControlClass(&AM_View_EditMenus::typeRecord,
                                                       sizeof(AM_View_EditMenus));
}
