/*
 * Shows and edits one aspect of a control in an inspector row: a colour, graphic or parameter
 * slot, a text, layer, integer, property or colour component. The edit methods bind the row
 * through point, which sets menuMode, and drawing, mouse, menus, timer and messages branch on that
 * mode. The row keeps plain pointers into what it edits, so it compares what they show on the
 * timer and drops them when the control is deleted. Edits are reported to the control or, for
 * colour components, to the boss. Such a report may fill the inspector again and bind the row
 * anew.
 */
#include "AM_View/editor/AM_View_EditMenus.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/editor/AM_ColourCommands.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The order is that of the row's colour slots, and the constructor reads an entry for each slot
// below kSlotCount, so slots and names must grow together. The names also form the theme's colour
// names: "Text" is looked up as "defaultText".
const AM_Name32 kRowColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Text"),
                                 AM_Name32("HiLite")};

// The colour a slider puts into its text slot while it edits a component.
const char* componentTextColour(std::int32_t component)
{
    // Follows the order of the component names in getLabelText: entry 4 belongs to Location, entry
    // 5 to Hue. A number outside 0 to 7 gets the first entry, as an unknown component is treated
    // as red.
    static const char* const kNames[] = {"trans red",   "trans green", "trans blue", "trans black",
                                         "trans white", "green",       "orange",     "trans white"};
    return component >= 0 && component < 8 ? kNames[component] : kNames[0];
}

bool isHsvComponent(std::int32_t component)
{
    return component >= AM_View_EditMenus::kHue && component <= AM_View_EditMenus::kValue;
}

// The caption keeps at most this many bytes of a text, cut at a character.
constexpr std::size_t kCaptionBytes = 62;
// In UTF-8 the bytes of a character after its first have the form 10xxxxxx. If the first byte to
// be cut off, t[n], is one of these, the cut would split a character, so n moves back to that
// character's first byte. With a two-byte character at bytes 61 and 62, n goes from 62 to 61 and
// the character is dropped whole. A null text gives an empty caption.
std::string captionOf(const char* text)
{
    std::string t = text ? text : "";
    if (t.size() <= kCaptionBytes) return t;
    std::size_t n = kCaptionBytes;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0u) == 0x80u)
        --n;
    return t.substr(0, n);
}

// The four channels a slider's "copy" keeps for "paste", for the whole process.
struct ComponentClipboard
{
    float rgba[4] = {};
    bool filled = false;
};
ComponentClipboard& componentClipboard()
{
    static ComponentClipboard clipboard;
    return clipboard;
}

// Six to nine characters, the first six hexadecimal digits.
bool looksLikeHexColour(const std::string& text)
{
    // Only the length and the first six characters are tested, so ff8800zz passes while #ff8800
    // fails at its first character. The cast to unsigned char is needed because isxdigit is
    // undefined for other negative values than EOF.
    if (text.size() < 6 || text.size() > 9) return false;
    return std::all_of(text.begin(), text.begin() + 6,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}
} // namespace

AM_View_EditMenus::AM_View_EditMenus(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    // On the timer chain: the row follows changes of what it shows (timerTick).
    declareResources(0, 0, nullptr, 0, nullptr, kSlotCount, kRowColours, 0, nullptr, true);
    // Without a view manager the row gets no theme colours and isn't registered. The destructor
    // makes the same test, so registering and removing stay paired.
    if (!viewMan) return;
    // Each slot starts with the theme's colour of its name ("defaultBorder" ...).
    for (std::int32_t i = 0; i < kSlotCount; ++i)
        if (AM_Colour* c = viewMan->findColour((std::string("default") + kRowColours[i].c_str()).c_str()))
            setColour(c, i);
    viewMan->addInspectorRow(this);
}

AM_View_EditMenus::~AM_View_EditMenus()
{
    if (viewMan) viewMan->removeInspectorRow(this);
}

// Drops the pointers into a control that is being deleted, without calling into it. The two roles
// are handled apart, because editInteger leaves target null and names its control in choiceOwner
// only. Setting the mode to nothing stops drawing, timer and mouse from using the old binding.
void AM_View_EditMenus::forgetControl(AM_ViewControl* control)
{
    if (!control || (target != control && choiceOwner != control)) return;
    if (target == control)
    {
        target = nullptr;
        colourView = nullptr;
        componentColour = nullptr;
        menuMode = k_EditmenuMode_Nothing;
    }
    // A bound integer lives in its owner (the skin root's grid, say): a new skin deletes
    // the old root, and the row must not edit what went with it.
    if (choiceOwner == control)
    {
        choiceOwner = nullptr;
        intValue = nullptr;
        if (menuMode == k_EditmenuMode_Integer) menuMode = k_EditmenuMode_Nothing;
    }
    // A row inside the control that goes goes with it: nothing of it is drawn again.
    for (const AM_Tree* up = getParent(); up; up = up->getParent())
        if (up == control) return;
    invalidate();
}

// Every edit method binds through here. It clears intValue and editsPropertyRecord, so callers set
// these after the call; editText, on the other hand, stores its buffer before it, since the
// caption is made here from text. Only the colour component mode keeps colourView and
// componentColour.
void AM_View_EditMenus::point(EditmenuMode what, AM_ViewControl* control, std::int32_t slot)
{
    if (what != k_EditmenuMode_ColourComponent)
    {
        colourView = nullptr;
        componentColour = nullptr;
    }
    menuMode = what;
    target = control;
    slotIndex = slot;
    intValue = nullptr;
    editsPropertyRecord = false;
    if (what == k_EditmenuMode_ColourSlot || what == k_EditmenuMode_GraphicSlot ||
        what == k_EditmenuMode_ParameterPort || what == k_EditmenuMode_Text)
    {
        referencePointer = observed();
        updateCaption();
    }
    invalidate();
}

// What the bound slot holds now, as an untyped pointer: timerTick compares it with
// referencePointer and updateCaption casts it back by menuMode, so the types returned here and the
// casts there must match. An index past the slots or a missing port counts as an empty slot and
// gives null.
const void* AM_View_EditMenus::observed() const
{
    if (!target) return nullptr;
    switch (menuMode)
    {
    case k_EditmenuMode_ColourSlot:
        return slotIndex < target->getNumColours() ? static_cast<const void*>(target->getColour(slotIndex))
                                                   : nullptr;
    case k_EditmenuMode_GraphicSlot:
        return slotIndex < target->getNumGraphics() ? static_cast<const void*>(target->getGraphic(slotIndex))
                                                    : nullptr;
    case k_EditmenuMode_ParameterPort:
        return target->getPort(slotIndex) ? static_cast<const void*>(target->getParamInfo(slotIndex))
                                          : nullptr;
    default:
        return nullptr;
    }
}

void AM_View_EditMenus::updateCaption()
{
    switch (menuMode)
    {
    case k_EditmenuMode_ColourSlot:
    case k_EditmenuMode_GraphicSlot:
    case k_EditmenuMode_ParameterPort:
    {
        const void* shown = observed();
        if (!shown)
            caption = " . ";
        else if (menuMode == k_EditmenuMode_ColourSlot)
            caption = captionOf(static_cast<const AM_Colour*>(shown)->getName());
        else if (menuMode == k_EditmenuMode_GraphicSlot)
            caption = captionOf(static_cast<const AM_Graphic*>(shown)->getName());
        else
        {
            // "module: parameter"; without the module's record the caption stays as it was.
            const auto* parameter = static_cast<const AM_ParamInfo*>(shown);
            AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
            if (const AM_ModuleTableEntry* module = vi ? vi->getModuleInfo(parameter->ownerIndex) : nullptr)
                caption = captionOf((std::string(module->shortName) + ": " + parameter->longName).c_str());
        }
        return;
    }
    case k_EditmenuMode_Text:
        caption = captionOf(text);
        // A rename that just ended: whoever lists the controls by name takes the new one.
        if (inTextEndGuard && target && text && std::strcmp(text, target->getName()) == 0)
            notifyBoss(kMsgToAnyKind, kMsg_ControlCreated, 0, target);
        return;
    default:
        return;
    }
}

// What the mode shows is compared with what was last seen, and the row is redrawn on a difference
// alone, so an idle row causes no drawing.
void AM_View_EditMenus::timerTick()
{
    switch (menuMode)
    {
    case k_EditmenuMode_ColourSlot:
    case k_EditmenuMode_GraphicSlot:
    case k_EditmenuMode_ParameterPort:
        if (const void* now = observed(); now != referencePointer)
        {
            referencePointer = now;
            updateCaption();
            invalidate();
        }
        return;
    case k_EditmenuMode_Text:
        // The caption may have been cut, so the text is cut the same way before comparing;
        // otherwise a text over 62 bytes would differ on every tick.
        if (captionOf(text) != caption)
        {
            updateCaption();
            invalidate();
        }
        return;
    case k_EditmenuMode_Integer:
        if (intValue && *intValue != lastSeenValue)
        {
            lastSeenValue = *intValue;
            invalidate();
        }
        return;
    case k_EditmenuMode_ColourComponent:
        if (getComponentColour())
        {
            const std::int32_t before = componentValue;
            syncComponentValue();
            if (componentValue != before) invalidate();
        }
        return;
    default:
        return;
    }
}

void AM_View_EditMenus::copySettingsTo(AM_View_EditMenus& other) const
{
    other.iterate = iterate;
    other.textAlign = textAlign;
    other.textFlags = textFlags;
    other.fontSize = fontSize;
    other.textOffsetY = textOffsetY;
}

bool AM_View_EditMenus::acceptsPaletteDrop(const vec2&, const char* type)
{
    // The type must match the objectType the colour view gives its palette cells, and this test is
    // also what allows dropPaletteItem to cast the payload to a colour.
    return menuMode == k_EditmenuMode_ColourSlot && type && std::strcmp(type, "Colour") == 0;
}

void AM_View_EditMenus::dropPaletteItem(const vec2& where, void* payload, const char* type)
{
    if (!target || !acceptsPaletteDrop(where, type)) return;
    auto* colour = static_cast<AM_Colour*>(payload);
    referencePointer = colour;
    if (slotIndex >= 0 && slotIndex < target->getNumColours()) target->setColour(colour, slotIndex);
    // fillInspector may point this row at something else, so the control is held in a local for
    // the call; the caption is then made from whatever the row is bound to.
    AM_ViewControl* shown = target;
    shown->fillInspector();
    updateCaption();
    invalidate();
}

void AM_View_EditMenus::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_ViewControl::setProperty(name, id, value);
    // The name alone turns iterate on, whatever the value says. outputProperties writes the
    // property only while it is on, so a missing property means off.
    if (name && std::strcmp(name, "iterate") == 0) iterate = true;
}

void AM_View_EditMenus::outputProperties(std::FILE* file)
{
    AM_ViewControl::outputProperties(file);
    if (iterate) std::fprintf(file, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'", getName());
}

void AM_View_EditMenus::cloned(AM_ViewControl* copy)
{
    if (auto* row = dynamic_cast<AM_View_EditMenus*>(copy)) copySettingsTo(*row);
}

void AM_View_EditMenus::editColourSlot(AM_ViewControl* control, std::int32_t slot)
{
    point(k_EditmenuMode_ColourSlot, control, slot);
}

void AM_View_EditMenus::editGraphicSlot(AM_ViewControl* control, std::int32_t slot)
{
    point(k_EditmenuMode_GraphicSlot, control, slot);
}

void AM_View_EditMenus::editParameterPort(AM_ViewControl* control, std::int32_t port)
{
    point(k_EditmenuMode_ParameterPort, control, port);
}

void AM_View_EditMenus::editText(AM_ViewControl* control, char* buffer, std::int32_t capacity,
                                 const char* title)
{
    text = buffer;
    textCapacity = capacity;
    if (title) setAttachedLabelText(title);
    point(k_EditmenuMode_Text, control, 0);
}

void AM_View_EditMenus::editLayer(AM_ViewControl* control, std::int32_t layer)
{
    point(k_EditmenuMode_Layer, control, layer);
}

// Chooses the way to edit by kind: an integer becomes an integer row, a text with room to write
// becomes a text row, and the rest, among them yes/no and decimal values, stay in property mode.
// In the first two cases editsPropertyRecord is set after the binding call, because point clears
// it; with it set, a change is reported under the property's name.
void AM_View_EditMenus::editProperty(AM_ViewControl* control, const AM_View_Property& property)
{
    if (control && property.value && property.kind == AM_View_Property::kInteger)
    {
        const auto first = static_cast<std::int32_t>(property.minimum);
        // A maximum below the minimum collapses the range to one value. The names are read up to
        // the range's length or the first empty name: 0 to 3 reads at most four.
        const auto last = std::max(first, static_cast<std::int32_t>(property.maximum));
        std::vector<std::string> names;
        if (property.nameList)
            for (std::int32_t i = 0; i <= last - first && property.nameList[i].c_str()[0] != 0; ++i)
                names.emplace_back(property.nameList[i].c_str());
        editInteger(control, property.name, static_cast<std::int32_t*>(property.value), std::move(names),
                    first, last);
        propertyRecord = property;
        editsPropertyRecord = true;
        return;
    }
    // A text the control gives no capacity for is never written to: it is only shown.
    const std::size_t capacity = control && property.value && property.kind == AM_View_Property::kText
                                     ? control->textPropertyCapacity(property)
                                     : 0;
    if (capacity > 0)
    {
        editText(control, static_cast<char*>(property.value),
                 static_cast<std::int32_t>(std::min<std::size_t>(capacity, INT32_MAX)), property.name);
        propertyRecord = property;
        editsPropertyRecord = true;
        return;
    }
    propertyRecord = property;
    point(k_EditmenuMode_Property, control, 0);
}

// Binds with a null target and keeps the control in choiceOwner, which writeInteger reports to.
// intValue is set after point, which clears it, and lastSeenValue is primed so that the first
// timerTick doesn't redraw for nothing.
void AM_View_EditMenus::editInteger(AM_ViewControl* owner, const char* title, std::int32_t* value,
                                    std::vector<std::string> names, std::int32_t first, std::int32_t last)
{
    point(k_EditmenuMode_Integer, nullptr, 0);
    choiceOwner = owner;
    if (title) setAttachedLabelText(title);
    intValue = value;
    if (value) lastSeenValue = *value;
    valueNames = std::move(names);
    valueMin = first;
    valueMax = last;
}

std::string AM_View_EditMenus::getLabelText() const
{
    switch (menuMode)
    {
    case k_EditmenuMode_ColourSlot:
        if (!target) return "no colour object";
        return slotIndex < target->getNumColours() ? target->getColourSlotName(slotIndex) : "n/a";
    case k_EditmenuMode_GraphicSlot:
        if (!target) return "no graphic object";
        return slotIndex < target->getNumGraphics() ? target->getGraphicSlotName(slotIndex) : "n/a";
    case k_EditmenuMode_ParameterPort:
    {
        if (!target) return "no parameters";
        AM_ParameterPort* port = target->getPort(slotIndex);
        return port && port->definition ? port->definition->name : "n/a";
    }
    case k_EditmenuMode_Text:
    case k_EditmenuMode_Integer:
    case k_EditmenuMode_Layer:
        return label;
    case k_EditmenuMode_Property:
        return propertyRecord.name;
    case k_EditmenuMode_ColourComponent:
    {
        static const char* const kNames[] = {"Red",      "Green", "Blue",       "Alpha",
                                             "Location", "Hue",   "Saturation", "Value"};
        return kNames[component >= kRed && component <= kValue ? component : kRed];
    }
    case k_EditmenuMode_Nothing:
        break;
    }
    return {};
}

std::string AM_View_EditMenus::getValueText() const
{
    switch (menuMode)
    {
    case k_EditmenuMode_ColourSlot:
    case k_EditmenuMode_GraphicSlot:
    case k_EditmenuMode_ParameterPort:
    case k_EditmenuMode_Text:
        return caption;
    case k_EditmenuMode_Layer:
    {
        const char* name = target ? target->getLayerName(slotIndex) : nullptr;
        if (!name) return {};
        return slotIndex == target->getCurrentLayer() ? std::string("* ") + name : std::string(name);
    }
    case k_EditmenuMode_Property:
    {
        if (!target) return {};
        char text[64];
        formatPropertyValue(propertyRecord, text, sizeof text);
        return text;
    }
    case k_EditmenuMode_Integer:
    {
        if (!intValue) return {};
        // Names are counted from valueMin: with a minimum of 1, value 3 shows valueNames[2]. A
        // value before or after the named ones shows as its number.
        const std::int32_t i = *intValue - valueMin;
        return i >= 0 && i < static_cast<std::int32_t>(valueNames.size())
                   ? valueNames[static_cast<std::size_t>(i)]
                   : std::to_string(*intValue);
    }
    case k_EditmenuMode_ColourComponent:
        return std::to_string(componentValue);
    case k_EditmenuMode_Nothing:
        break;
    }
    return {};
}

// The background goes first and the border last, over the content. The text colour is set before
// the branch because the bar in drawComponent fills with the colour in force. The border's
// rectangle is inset by half its width, 1.5 for a highlighted row and 0.5 otherwise, so the stroke
// stays inside the bounds.
void AM_View_EditMenus::draw(AM_Context& context)
{
    context.setFontSize(fontSize);
    if (AM_Colour* background = getColour(kSlotBackground))
    {
        context.setColour(background);
        context.fillRect(bounds);
    }
    setTextColour(context);
    if (menuMode == k_EditmenuMode_ColourComponent)
        drawComponent(context);
    else
        drawTexts(context);
    if (AM_Colour* border = getColour(kSlotBorder))
    {
        context.setColour(border);
        const float t = highlighted ? 3.0f : 1.0f;
        context.strokeRect({bounds.x + t * 0.5f, bounds.y + t * 0.5f, bounds.width - t, bounds.height - t},
                           t);
    }
}

void AM_View_EditMenus::setTextColour(AM_Context& context) const
{
    if (AM_Colour* ink = getColour(kSlotText))
        context.setColour(ink);
    else
        context.setColourRGBA32(0x000000FFu);
}

// The left half holds the label, the right half a square as wide as the row is high and then the
// value. In a row 200 wide and 20 high at x = 0 the label starts at 2, the swatch of 14 by 14 at
// 100 and the value at 120. The square's space stays reserved in modes without a swatch.
void AM_View_EditMenus::drawTexts(AM_Context& context)
{
    const float half = bounds.width * 0.5f;
    const std::string left = getLabelText();
    const std::string right = getValueText();
    if (menuMode == k_EditmenuMode_Layer && !(target && target->getLayerName(slotIndex)))
        AM_STD::logPrintf("eeek, layername is NULL");
    const float top = bounds.y + textOffsetY;
    context.drawText(left.c_str(), {bounds.x + 2.0f, top, half - 4.0f, bounds.height}, 0, textFlags);
    if (menuMode == k_EditmenuMode_ColourSlot && target && slotIndex < target->getNumColours())
        if (AM_Colour* shown = target->getColour(slotIndex))
        {
            // A swatch of the slot's colour before its name.
            context.setColour(shown);
            context.fillRect({bounds.x + half, bounds.y + 3.0f, bounds.height - 6.0f, bounds.height - 6.0f});
            setTextColour(context);
        }
    // Layer names and numbers stay left; names and captions take the row's alignment.
    const bool left_aligned = menuMode == k_EditmenuMode_Layer || menuMode == k_EditmenuMode_Property;
    context.drawText(right.c_str(),
                     {bounds.x + half + bounds.height, top, half - bounds.height, bounds.height},
                     left_aligned ? 0 : textAlign, textFlags);
}

// Returns true only where playMouseDrag carries the press on: for an integer without names and for
// a colour component without the context click. Presses that open a menu, flip a value or select a
// layer return false.
bool AM_View_EditMenus::playMouseDown(const vec2& where, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    switch (menuMode)
    {
    case k_EditmenuMode_ColourSlot:
    case k_EditmenuMode_GraphicSlot:
    case k_EditmenuMode_ParameterPort:
    {
        if (!target) return false;
        const bool exists = menuMode == k_EditmenuMode_ColourSlot    ? slotIndex < target->getNumColours()
                            : menuMode == k_EditmenuMode_GraphicSlot ? slotIndex < target->getNumGraphics()
                                                                     : target->getPort(slotIndex) != nullptr;
        if (!exists) return false;
        if (menuMode == k_EditmenuMode_ColourSlot) return showColourSlotMenu(where, modifiers);
        // The edited control owns the menu, so its edit commands carry the choice out.
        vm.beginPopupMenu(target, where, kEditMenuKind);
        if (menuMode == k_EditmenuMode_GraphicSlot)
            target->addGraphicChoices(0, slotIndex);
        else
            addPortMenuEnd(vm);
        vm.showPopupMenu(0);
        return false;
    }
    case k_EditmenuMode_Text:
        // The press of a double click, which starts the text input.
        return false;
    case k_EditmenuMode_Property:
        // Numbers follow the wheel and go back to their default on a double click.
        if (!target || !propertyRecord.value || propertyRecord.kind != AM_View_Property::kYesNo) return false;
        {
            // The value is written first, so that the control finds the new one when
            // propertyChanged names it; commitValue then redraws the control and the row.
            bool& on = *static_cast<bool*>(propertyRecord.value);
            on = !on;
            target->propertyChanged(propertyRecord.name);
            commitValue();
            return false;
        }
    case k_EditmenuMode_Integer:
    {
        if (!intValue) return false;
        // A yes/no row flips with every click and never opens a menu.
        if (valueMin == 0 && valueMax == 1)
        {
            writeInteger(*intValue == 0 ? 1 : 0);
            return false;
        }
        // A number without names follows the drag (playMouseDrag).
        if (valueNames.empty())
        {
            lastMousePos = where;
            return true;
        }
        vm.beginPopupMenu(this, where, kChoiceMenuKind);
        addValueNameItems();
        vm.showPopupMenu(0);
        return false;
    }
    case k_EditmenuMode_Layer:
        if (!target) return false;
        target->selectLayer(slotIndex);
        invalidate();
        return false;
    case k_EditmenuMode_ColourComponent:
    {
        AM_Colour* c = getComponentColour();
        if (!c) return false;
        // The undo entry is added at the press and commitValue adds none, so the many moves of a
        // drag share one entry. It also comes before the context menu, so a paste chosen there
        // falls under it.
        vm.addUndo(new AM_Colour_ChangeUndo("Change Colour Component", c));
        syncComponentValue();
        if (modifiers & kContextClick)
        {
            vm.beginPopupMenu(this, where, kComponentMenuKind);
            // The item number sits in the upper 16 bits of the id and the command in the lower:
            // executeMenuCommand shifts out 1 for copy and 2 for paste.
            vm.addPopupItem(0, AM_EditMenuCmd_ControlSpecific | (1 << 16), "copy", nullptr, 0, nullptr);
            if (componentClipboard().filled)
                vm.addPopupItem(0, AM_EditMenuCmd_ControlSpecific | (2 << 16), "paste", nullptr, 0, nullptr);
            vm.showPopupMenu(0);
            return false;
        }
        applyToGradient = (modifiers & kAltKey) != 0;
        lastMousePos = where;
        return true;
    }
    case k_EditmenuMode_Nothing:
        break;
    }
    return false;
}

void AM_View_EditMenus::addPortMenuEnd(AM_ViewMan& vm)
{
    // The control adds its choices itself, so comparing the menu's length before and after is how
    // the row learns that there were none.
    const std::int32_t before = vm.getMenuItemCount();
    target->addPortChoices(0, slotIndex);
    const AM_ParameterPort* port = target->getPort(slotIndex);
    // No module holds a parameter the port takes: the port's name, greyed.
    if (vm.getMenuItemCount() == before && port && port->definition)
        vm.addPopupItem(0, 0, port->definition->name, nullptr, AM_Menu::Action::kDisabled, nullptr);
    if (const AM_ParamInfo* connected = target->getParamInfo(slotIndex))
    {
        AM_STD::logPrintf("UNASSIGN");
        vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
        const std::string text = std::string("Unassign ") + connected->longName;
        // No parameter in the entry: the port lets go of the one it has.
        vm.addPopupItem(0, AM_EditMenuCmd_ConnectParameter | (slotIndex << 16), text.c_str(), nullptr,
                        AM_MenuEntry::kOwnedText, nullptr);
    }
}

bool AM_View_EditMenus::showColourSlotMenu(const vec2& where, std::uint32_t modifiers)
{
    AM_ViewMan& vm = *viewMan;
    AM_Menu::Menu menu(&vm);
    menu.addAction("None", true, [this] { assignColour(nullptr); });
    menu.addSeparator();
    if (AM_Colour* last = vm.getLastAssignedColour())
    {
        menu.addAction(last->getName(), true, [this, last] { assignColour(last); });
        menu.addSeparator();
    }
    AM_Menu::Menu* standard = menu.newSubMenu("Standard");
    AM_Menu::Menu* defaults = menu.newSubMenu("Default");

    // Every editable colour but gradient elements, which belong to their gradient; the
    // predefined (transient) ones go to "Standard". Groups are formed over all of them.
    std::vector<AM_Colour*> colours;
    const AM_ObjectHost& host = vm.getObjectHost();
    for (std::int32_t i = 0; i < host.getCount(); ++i)
    {
        const AM_ObjectHost::Entry& e = host.entryAt(i);
        if (!(e.flags & AM_Colour::kKindColour) || e.object == this) continue;
        auto* c = dynamic_cast<AM_Colour*>(e.object);
        if (c && !c->isGradientElement() && c->isEditable() &&
            std::find(colours.begin(), colours.end(), c) == colours.end())
            colours.push_back(c);
    }
    addColourMenuActions(menu, *defaults, standard, colours, [this](AM_Colour* c) { assignColour(c); });
    vm.showMenuAt(where, modifiers, menu);
    // If the choice has already been carried out when showMenuAt returns, this brings the caption
    // up to date at once instead of at the next tick.
    timerTick();
    return false;
}

// Carries out a choice from the slot menu, with null for "None". The bounds are tested here too,
// because the binding can have changed between showing the menu and the choice. A slot without a
// name takes no colour.
void AM_View_EditMenus::assignColour(AM_Colour* colour)
{
    if (!target || slotIndex < 0 || slotIndex >= target->getNumColours()) return;
    const char* slotName = target->getColourSlotName(slotIndex);
    if (!slotName || !*slotName) return;
    if (viewMan) viewMan->setLastAssignedColour(colour);
    invalidate();
    // The control's own assignment fills the inspector again, which rebinds this row: the
    // row is not touched after it.
    AM_ViewControl* shown = target;
    shown->applyColourAndRemember(colour, slotIndex);
}

bool AM_View_EditMenus::buildEditMenu(const vec2& where, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    // Only the top-level call begins and shows the menu. The base class is called with false, so
    // that it adds its entries to the menu that is already open.
    if (topLevel)
    {
        vm.beginPopupMenu(this, where, kEditMenuKind);
        vm.addPopupItem(0, 0, getName(), nullptr, AM_MenuEntry::kOwnedText, nullptr);
    }
    AM_ViewControl::buildEditMenu(where, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    vm.addPopupItem(0, AM_EditMenuCmd_ControlSpecific | (kIterateItem << 16), "iterate", nullptr,
                    AM_Menu::Action::kCheckable | (iterate ? AM_Menu::Action::kChecked : 0u), nullptr);
    if (topLevel) vm.showPopupMenu(0);
    return true;
}

void AM_View_EditMenus::doubleClick(const vec2& where, std::uint32_t modifiers)
{
    if (isEditMode() || !viewMan)
    {
        AM_ViewControl::doubleClick(where, modifiers);
        return;
    }
    // The addresses are compared below, not the letters: the row is a rename when its buffer is
    // the control's own name.
    if (menuMode == k_EditmenuMode_Text && text)
    {
        // A rename ends in the control itself, which keeps names unique (receiveMessage
        // passes the end on).
        if (target && text == target->getName()) beginNameEdit(target);
        // The view manager's beginTextInput: its text entry for a control is startTextInput.
        viewMan->startTextInput(this, textCapacity, text, text);
        return;
    }
    if (menuMode == k_EditmenuMode_Property && target && propertyRecord.value &&
        propertyRecord.kind == AM_View_Property::kFloat)
    {
        *static_cast<float*>(propertyRecord.value) = propertyRecord.defaultValue;
        target->propertyChanged(propertyRecord.name);
        commitValue();
    }
}

// Takes the entries this class adds and passes the rest to the base class, among them a component
// item that componentMenuCommand turns down. Ids are made unsigned before the shift, so a set top
// bit isn't carried down into the item number.
bool AM_View_EditMenus::executeMenuCommand(const vec2& where, std::int32_t kind, std::int32_t entryNumber,
                                           const AM_MenuEntry& entry)
{
    if (kind == kEditMenuKind && entryNumber != 0 &&
        static_cast<std::uint32_t>(entry.id) ==
            (static_cast<std::uint32_t>(AM_EditMenuCmd_ControlSpecific) | (kIterateItem << 16)))
    {
        iterate = !iterate;
        return true;
    }
    if (kind == kComponentMenuKind && entryNumber != 0 && menuMode == k_EditmenuMode_ColourComponent &&
        (static_cast<std::uint32_t>(entry.id) & 0xFFFFu) == AM_EditMenuCmd_ControlSpecific &&
        componentMenuCommand(static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.id) >> 16)))
        return true;
    if (kind != kChoiceMenuKind || entryNumber == 0)
        return AM_ViewControl::executeMenuCommand(where, kind, entryNumber, entry);
    if (!intValue) return true;
    // Undoes the packing of addValueNameItems, which puts the offset from valueMin in the upper 16
    // bits: with valueMin 1 the third entry has offset 2 and gives 3.
    const std::int32_t value =
        valueMin + static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.id) >> 16);
    if (value > valueMax) return true;
    writeInteger(value);
    // A chosen property may change which others the control lists: the inspector is
    // filled again, which may bind this row anew, so nothing of it is touched after.
    if (editsPropertyRecord && choiceOwner) choiceOwner->fillInspector();
    return true;
}

// Clicks, menu choices, drags and the wheel all store the integer through here, so this clamp
// covers them. A maximum below the minimum counts as the minimum, because std::clamp needs an
// ordered range. Setting lastSeenValue as well keeps timerTick from redrawing for the row's own
// change.
void AM_View_EditMenus::writeInteger(std::int32_t value)
{
    if (!intValue) return;
    *intValue = std::clamp(value, valueMin, std::max(valueMin, valueMax));
    lastSeenValue = *intValue;
    // The owner hears which of its integers the row changed.
    if (choiceOwner)
    {
        if (editsPropertyRecord) choiceOwner->propertyChanged(propertyRecord.name);
        choiceOwner->receiveMessage(this, kMsg_ViewStateChanged, 0, intValue);
        choiceOwner->invalidate();
    }
    invalidate();
}

// Returns the place of the checked entry counted from 1, or 0 if the present value lies outside
// the range: with valueMin 0 and value 2 it is 3.
std::int32_t AM_View_EditMenus::addValueNameItems()
{
    if (!viewMan || !intValue) return 0;
    std::int32_t checked = 0;
    for (std::int32_t v = valueMin; v <= valueMax; ++v)
    {
        const std::int32_t i = v - valueMin;
        // A value without a name shows its number.
        const std::string text = i < static_cast<std::int32_t>(valueNames.size())
                                     ? valueNames[static_cast<std::size_t>(i)]
                                     : std::to_string(v);
        if (v == *intValue) checked = i + 1;
        viewMan->addPopupItem(0, (i << 16) | 1, text.c_str(), nullptr,
                              AM_MenuEntry::kOwnedText | AM_Menu::Action::kCheckable |
                                  (v == *intValue ? AM_Menu::Action::kChecked : 0u),
                              nullptr);
    }
    return checked;
}

std::int32_t AM_View_EditMenus::receiveMessage(AM_Object* sender, std::uint32_t message,
                                               std::int32_t argument, void* data)
{
    if (message == kMsg_ControlDeleted) forgetControl(dynamic_cast<AM_ViewControl*>(sender));
    // Only a message about this very colour counts, and the row's own are skipped, since
    // commitValue sends them with componentValue already up to date.
    if (message == kMsg_ColourChanged && menuMode == k_EditmenuMode_ColourComponent && componentColour &&
        data == static_cast<void*>(componentColour) && sender != static_cast<AM_Object*>(this))
    {
        syncComponentValue();
        invalidate();
    }
    if (message == kMsg_TextInputDone)
    {
        // The control checks its new name (and may take the old one back) before the
        // caption shows it.
        if (target && text && data == text && text == target->getName())
            target->receiveMessage(this, kMsg_TextInputDone, argument, data);
        // The end of a text input this row started: the caption shows the new text. The
        // guard keeps the caption's update from starting another round of this.
        if (!isEditMode() && !inTextEndGuard)
        {
            // updateCaption tells the boss of a finished rename only while this flag is set, so
            // the flag both permits that notice and stops a nested one.
            inTextEndGuard = true;
            updateCaption();
            inTextEndGuard = false;
        }
        // A text property: the control takes the text the input left in its buffer.
        if (editsPropertyRecord && menuMode == k_EditmenuMode_Text && target && argument == 0 && data == text)
        {
            target->propertyChanged(propertyRecord.name);
            target->invalidate();
        }
        invalidate();
        return 0;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// --- the colour slider -----------------------------------------------------------------------

void AM_View_EditMenus::editColourComponent(AM_View_ColourView* view, AM_Colour* colour, std::int32_t kind,
                                            bool highlight)
{
    // An unknown kind falls back to red. The text slot takes a colour chosen by component, which
    // the bar in drawComponent then uses as its fill. With a null colour the last componentValue
    // is kept and the row draws a plain bar from it.
    point(k_EditmenuMode_ColourComponent, view, 0);
    colourView = view;
    componentColour = colour;
    component = kind >= kRed && kind <= kValue ? kind : kRed;
    hsvComponent = isHsvComponent(component);
    highlighted = highlight;
    applyToGradient = false;
    if (viewMan)
        if (AM_Colour* ink = viewMan->findColour(componentTextColour(component))) setColour(ink, kSlotText);
    if (colour) syncComponentValue();
}

float AM_View_EditMenus::readComponent() const
{
    const AM_Colour* c = getComponentColour();
    if (!c) return 0.0f;
    switch (component)
    {
    case kGreen:
        return c->getGreen();
    case kBlue:
        return c->getBlue();
    case kAlpha:
        return c->getAlpha();
    case kLocation:
        return c->getLocation();
    case kHue:
        return c->getHue();
    case kSaturation:
        return c->getSaturation();
    case kValue:
        return c->getValue();
    default:
        return c->getRed();
    }
}

void AM_View_EditMenus::syncComponentValue()
{
    // Adding 0.5 and cutting off rounds to the nearest: with a maximum of 255, 0.502 becomes
    // 128.51 and so 128. A value that isn't finite gives 0, because converting it to an integer
    // would be undefined.
    const float v = readComponent();
    // Hue is kept in degrees; to the nearest, so that float noise (19.99998) reads 20.
    const float scaled = (component == kHue ? v : v * static_cast<float>(getComponentMax())) + 0.5f;
    componentValue = std::isfinite(scaled) ? static_cast<std::int32_t>(std::clamp(scaled, 0.0f, 360.0f)) : 0;
}

// Writes componentValue to the colour and tells whoever shows it. Drag and wheel just add to
// componentValue and call this, so the clamp here is what ends their range. Without a colour only
// the redraws at the end remain, and that is what property rows call it for.
void AM_View_EditMenus::commitValue()
{
    AM_Colour* c = getComponentColour();
    componentValue = std::clamp(componentValue, 0, getComponentMax());
    if (c)
    {
        // The factor is 1/255, so 128 is stored as about 0.502, while hue is stored in degrees.
        // The exact comparison skips the write when the colour already holds this very value.
        const float v = component == kHue ? static_cast<float>(componentValue)
                                          : static_cast<float>(componentValue) * 0.003921569f;
        if (readComponent() != v)
        {
            float rgba[4];
            // setRGBAf takes four channels, so the present ones are read first and just the edited
            // one is replaced.
            c->getRGBAf(rgba);
            switch (component)
            {
            case kGreen:
                rgba[1] = v;
                break;
            case kBlue:
                rgba[2] = v;
                break;
            case kAlpha:
                rgba[3] = v;
                break;
            case kRed:
                rgba[0] = v;
                break;
            default:
                break;
            }
            // Depends on the order of the component numbers: red, green, blue, alpha, location,
            // then the HSV three. HSV is recomputed after a change of red, green or blue; alpha
            // has no part in it.
            if (component <= kAlpha)
            {
                c->setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
                // The colour view shows the HSV rows from these as well.
                if (component < kAlpha) c->rgbToHsv();
            }
            else if (component == kLocation)
                c->setLocation(v);
            else
                c->setHsv(component == kHue ? v : c->getHue(),
                          component == kSaturation ? v : c->getSaturation(),
                          component == kValue ? v : c->getValue());
            invalidate();
        }
        // In the HSV modes RGB follows from the HSV values just set, so this comes after the write
        // and before the channel is copied or anyone is told.
        if (hsvComponent) c->hsvToRgb();
        // For a drag begun with Alt held, the edited component also goes to the other elements of
        // the view's current colour; the edited colour itself is passed over.
        if (applyToGradient && colourView)
            if (AM_Colour* whole = colourView->getCurrentColour())
            {
                for (std::int32_t i = 0, n = whole->getNumElements(); i < n; ++i)
                    if (AM_Colour* e = whole->getElement(i); e && e != c)
                        AM_View_ColourView::copyColourChannel(*e, *c, component);
                colourView->refreshLinkedControls();
            }
        if (viewMan)
        {
            if (AM_InfoLine* line = viewMan->getInfoLine(1))
            {
                line->owner = this;
                line->setNameText("Colour Component");
                line->setValueText(std::to_string(componentValue).c_str());
            }
            viewMan->setInfoLineState(1, 0);
        }
        // Receivers may compare the colour in the message with the one they show, as
        // receiveMessage here does, so a change to an element is announced a second time in the
        // name of its gradient.
        notifyBoss(kMsgToAnyKind, kMsg_ColourChanged, 0, c);
        if (c->isGradientElement())
            if (auto* gradient = dynamic_cast<AM_Colour*>(c->getParent()))
                notifyBoss(kMsgToAnyKind, kMsg_ColourChanged, 0, gradient);
    }
    if (menuMode == k_EditmenuMode_Property && target) target->invalidate();
    if (colourView) colourView->invalidate();
    invalidate();
}

// Copy keeps the channels as floats and puts the hex text on the clipboard as well. Paste prefers
// a hex text from the clipboard, so a colour copied elsewhere can come in, and turns to the kept
// floats if there is none. An unknown item, or a row without a colour or view manager, gives
// false, and executeMenuCommand then asks the base class.
bool AM_View_EditMenus::componentMenuCommand(std::int32_t item)
{
    AM_Colour* c = getComponentColour();
    if (!c || !viewMan) return false;
    AM_ViewClipboard* clipboard = viewMan->getClipboard();
    ComponentClipboard& kept = componentClipboard();
    if (item == 1)
    {
        c->getRGBAf(kept.rgba);
        kept.filled = true;
        if (clipboard) clipboard->copyText(c->getHexText());
        return true;
    }
    if (item != 2) return false;
    std::optional<std::string> text = clipboard ? clipboard->pasteText() : std::nullopt;
    if (text && looksLikeHexColour(*text))
        c->setFromHexText(text->c_str());
    else if (kept.filled)
    {
        c->setRGBAf(kept.rgba[0], kept.rgba[1], kept.rgba[2], kept.rgba[3]);
        c->rgbToHsv();
    }
    syncComponentValue();
    notifyBoss(kMsgToAnyKind, kMsg_ColourChanged, 0, c);
    if (colourView) colourView->invalidate();
    invalidate();
    return true;
}

AM_DragResult AM_View_EditMenus::playMouseDrag(const vec2& where)
{
    // From y = 100 to 88 the move is 12 / 5 = 2.4, cut to 2 steps up, and the reference point
    // becomes 88. The sum is made in double, which holds it without overflow, before it is cut to
    // the integer's range.
    if (menuMode == k_EditmenuMode_Integer && intValue)
    {
        // One step per 5 units upwards; the rest of a move that made a step is dropped, so
        // the reference point moves only with a step.
        const float moved = std::trunc((lastMousePos.y - where.y) / 5.0f);
        if (std::isfinite(moved) && moved != 0.0f)
        {
            lastMousePos = where;
            writeInteger(static_cast<std::int32_t>(std::clamp(static_cast<double>(*intValue) + moved,
                                                              double{INT32_MIN}, double{INT32_MAX})));
        }
        return AM_DragResult::KeepPointer;
    }
    if (menuMode != k_EditmenuMode_ColourComponent || !getComponentColour())
        return AM_DragResult::KeepPointer;
    // One unit to the right adds one. The limit of 1000 per move keeps the addition from
    // overflowing, as commitValue brings componentValue back into range after each move.
    const float moved = std::trunc(where.x - lastMousePos.x);
    if (std::isfinite(moved))
        componentValue += static_cast<std::int32_t>(std::clamp(moved, -1000.0f, 1000.0f));
    lastMousePos = where;
    commitValue();
    return AM_DragResult::KeepPointer;
}

void AM_View_EditMenus::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers,
                                   const vec2& where, bool extra)
{
    if (menuMode == k_EditmenuMode_Integer && intValue && !isEditMode())
    {
        // Far turns saturate at the range's ends.
        writeInteger(static_cast<std::int32_t>(
            std::clamp(static_cast<std::int64_t>(*intValue) + dy, std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX})));
        return;
    }
    if (menuMode == k_EditmenuMode_Property && target && propertyRecord.value &&
        propertyRecord.kind == AM_View_Property::kFloat && !isEditMode())
    {
        // One property step per notch, within the property's range.
        float& stored = *static_cast<float*>(propertyRecord.value);
        // With a step of 0.1, two notches take 0.5 to 0.7. A sum that isn't finite leaves the
        // stored value alone.
        const float next = stored + static_cast<float>(dy) * propertyRecord.step;
        if (std::isfinite(next))
            stored = std::clamp(next, propertyRecord.minimum, std::max(propertyRecord.minimum, propertyRecord.maximum));
        target->propertyChanged(propertyRecord.name);
        target->invalidate();
        invalidate();
        return;
    }
    if (menuMode != k_EditmenuMode_ColourComponent || isEditMode())
    {
        AM_ViewControl::mouseWheel(dx, dy, modifiers, where, extra);
        return;
    }
    if (!getComponentColour()) return;
    componentValue += dy;
    commitValue();
}

// Alpha, location and a row without a colour are drawn as a bar, in the colour draw has set. The
// other components show a strip of the colours the slider can reach, made with a local sample so
// that the edited colour isn't touched, and a marker at the present value.
void AM_View_EditMenus::drawComponent(AM_Context& context)
{
    const AM_Rect strip{bounds.x + 1.0f, bounds.y + 1.0f, bounds.width - 2.0f, bounds.height - 2.0f};
    AM_Colour* c = getComponentColour();
    const bool bar = component == kAlpha || component == kLocation;
    if (bar || !c)
    {
        const float fraction =
            c ? readComponent() : static_cast<float>(componentValue) / static_cast<float>(getComponentMax());
        context.fillRect(
            AM_Rect{strip.x, strip.y, strip.width * std::clamp(fraction, 0.0f, 1.0f), strip.height});
        return;
    }
    AM_Colour sample;
    sample.setRGBAf(c->getRed(), c->getGreen(), c->getBlue(), 1.0f);
    if (hsvComponent) sample.setHsv(c->getHue(), c->getSaturation(), c->getValue());
    const std::int32_t n = static_cast<std::int32_t>(strip.width);
    const float range = component == kHue ? 360.0f : 1.0f;
    for (std::int32_t i = 0; i < n; ++i)
    {
        // Spreads the columns so that the first shows 0 and the last the full range: 181 columns
        // over 360 degrees go in steps of 2. A single column shows 0, which avoids dividing by
        // zero.
        const float v = n > 1 ? static_cast<float>(i) * range / static_cast<float>(n - 1) : 0.0f;
        switch (component)
        {
        case kGreen:
            sample.setRGBAf(sample.getRed(), v, sample.getBlue(), 1.0f);
            break;
        case kBlue:
            sample.setRGBAf(sample.getRed(), sample.getGreen(), v, 1.0f);
            break;
        case kHue:
            sample.setHsv(v, sample.getSaturation(), sample.getValue());
            break;
        case kSaturation:
            sample.setHsv(sample.getHue(), v, sample.getValue());
            break;
        case kValue:
            sample.setHsv(sample.getHue(), sample.getSaturation(), v);
            break;
        default:
            sample.setRGBAf(v, sample.getGreen(), sample.getBlue(), 1.0f);
            break;
        }
        if (hsvComponent) sample.hsvToRgb();
        context.setColour(&sample);
        context.fillRect(AM_Rect{strip.x + static_cast<float>(i), strip.y, 1.0f, strip.height});
    }
    // The marker is three units of black with one of white in the middle, so it stands out on
    // light and dark colours alike. For hue 90 in a strip 180 wide, m is 45.
    const float m = strip.width * (component == kHue ? readComponent() / 360.0f : readComponent());
    context.setColourRGBA32(0x000000FFu);
    context.fillRect(AM_Rect{strip.x + m - 2.0f, strip.y, 3.0f, strip.height});
    context.setColourRGBA32(0xFFFFFFFFu);
    context.fillRect(AM_Rect{strip.x + m - 1.0f, strip.y, 1.0f, strip.height});
}

void provideEditMenusClass()
{
    AM_View_EditMenus::provideControlClass();
}
