/*
 * Keeps the font, size, alignments and vertical offset of a text-drawing control and exposes them
 * as skin property, inspector records and menu entries. Construction and destruction register and
 * unregister a user of the shared font list, whose nodes the control points at without owning
 * them. The menus make a round trip: buildFontMenus describes the choices, buildEditMenu turns
 * them into popup items, and the four-argument executeMenuCommand turns a picked item back into a
 * MenuEntry for the two-argument one, which applies it. The size table must have static lifetime,
 * because popup items carry addresses into it.
 */
#include "AM_View/control/AM_FontControl.h"

#include <cstring>

#include "AM_View/graphics/AM_Font.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

// Whole numbers only: the menu label is made by a cast to int, and the tick compares floats
// exactly, so a fraction would be cut from its label.
const float AM_FontControl::menuSizes[kNumMenuSizes] = {6.0f,  7.0f,  8.0f,  9.0f,  10.0f, 11.0f, 12.0f, 13.0f,
                                                         14.0f, 18.0f, 22.0f, 28.0f, 36.0f, 48.0f, 72.0f};

namespace
{
std::int32_t gFontControls = 0;

// The position in each list is the stored alignment value, 0 to 2, so reordering the names would
// change the meaning of saved settings.
const AM_Name32 kHorizontalNames[] = {AM_Name32("left"), AM_Name32("center"), AM_Name32("right"), AM_Name32()};
const AM_Name32 kVerticalNames[] = {AM_Name32("top"), AM_Name32("center"), AM_Name32("bottom"), AM_Name32()};

// The record keeps the address of the control's field, not a copy of its value, so it must not be
// used after the control is gone.
AM_View_Property floatProperty(const char* name, float* value, float minimum, float maximum, float defaultValue)
{
    AM_View_Property r;
    r.kind = AM_View_Property::kFloat;
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.value = value;
    r.minimum = minimum;
    r.maximum = maximum;
    r.defaultValue = defaultValue;
    r.step = 1.0f;
    return r;
}
} // namespace

AM_FontControl::AM_FontControl(AM_ViewMan* vm, const AM_Rect& rect) : AM_ViewControl(vm, rect)
{
    // Without a view manager the member initialisers stand; they equal the fallbacks passed here
    // (1, 1, 9 and -2), so the two sets should be changed together.
    if (vm)
    {
        fontAlignment = vm->getPreferenceInt("Font", "FontAlignment", 1);
        fontVAlignment = vm->getPreferenceInt("Font", "FontVAlignment", 1);
        fontSize = vm->getPreferenceFloat("Font", "FontSize", 9.0f);
        fontVOffset = vm->getPreferenceFloat("Font", "FontVOffset", -2.0f);
    }
    // The list is shared by the font controls of every editor: only the first loads it.
    AM_FontList::addUser(vm ? vm->getFontsFolder() : std::string());
    ++gFontControls;
}

AM_FontControl::~AM_FontControl()
{
    --gFontControls;
    // Balances the addUser call that the constructor makes even without a view manager.
    AM_FontList::removeUser();
}

std::int32_t AM_FontControl::liveCount() { return gFontControls; }

void AM_FontControl::setProperty(const char* name, std::int32_t index, const char* value)
{
    if (name && std::strcmp(name, "font") == 0)
    {
        // Goes through the virtual setter, so a subclass that overrides setFont also sees fonts
        // set by the skin. The result may be null, either from an unknown name or from an empty
        // list, and that replaces the previous font.
        setFont(value ? AM_FontList::find(value) : AM_FontList::head());
        if (!font) AM_STD::logPrintf("%s - Font unavailable: %s", getName(), value ? value : "");
    }
    // "font" goes on too, so the base announces the change like that of any other property.
    AM_ViewControl::setProperty(name, index, value);
}

void AM_FontControl::outputProperties(std::FILE* file)
{
    // A control without a font writes no font line, so reading the output back does not ask for an
    // empty name.
    if (file && font)
        std::fprintf(file, "\nPROPERTY control='%s' name='font' id='0' value='%s'", getName(), font->getName());
    AM_ViewControl::outputProperties(file);
}

std::int32_t AM_FontControl::describeProperties(AM_View_Property* records)
{
    // The caller provides room for at least four records. The returned count tells a subclass
    // where its own records begin.
    records[0] = floatProperty("FontSize", &fontSize, 7.0f, 100.0f, 9.0f);
    records[1] = floatProperty("FontVOffset", &fontVOffset, -20.0f, 20.0f, -2.0f);
    records[2] = integerProperty("FontAlignment", &fontAlignment, kHorizontalNames, 0.0f, 2.0f, 1.0f);
    records[3] = integerProperty("FontVAlignment", &fontVAlignment, kVerticalNames, 0.0f, 2.0f, 1.0f);
    return kNumFontProperties;
}

std::vector<AM_FontControl::Submenu> AM_FontControl::buildFontMenus() const
{
    std::vector<Submenu> menus(2);
    menus[0].title = "Font";
    for (AM_Tree* t = AM_FontList::head(); t; t = t->getNext())
    {
        // The cast is unchecked and relies on the list holding nothing but AM_Font nodes.
        auto* f = static_cast<AM_Font*>(t);
        // Ticked by identity, not by name; with no font set, no entry is ticked.
        menus[0].entries.push_back({f->getName(), kFontCommand, f, 0.0f, f == font});
    }
    menus[1].title = "Font Size";
    // A size outside the table ticks nothing: 9.0 ticks "9px", while 9.5 set in the inspector
    // leaves the submenu without a tick.
    for (const float size : menuSizes)
        menus[1].entries.push_back(
            {std::to_string(static_cast<int>(size)) + "px", kFontSizeCommand, nullptr, size, size == fontSize});
    return menus;
}

bool AM_FontControl::executeMenuCommand(std::uint32_t menuId, const MenuEntry* chosen)
{
    if (!chosen) return true;
    // The lower 16 bits select the font group and the upper bits the kind of entry.
    // kFontSizeCommand is 0x10017: its lower half 0x17 is 23, equal to kFontCommand, and its upper
    // half is 1, so it passes here and takes the size branch below.
    if (menuId != kContextMenuId || (chosen->command & 0xFFFF) != kFontCommand) return false;
    if ((chosen->command >> 16) == 1)
        setFontSize(chosen->size);
    else
        setFont(chosen->font);
    // The base setters only store their value, so the redraw is requested here.
    invalidate();
    return true;
}

bool AM_FontControl::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kContextMenuId);
    // Passes false even at top level, because this method has already begun the menu and runs it
    // itself once the submenus are in place.
    AM_ViewControl::buildEditMenu(point, false);
    for (const Submenu& menu : buildFontMenus())
    {
        const std::int32_t sub = vm.addSubMenu(0, menu.title.c_str(), nullptr, true);
        for (const MenuEntry& e : menu.entries)
        {
            // The size rides in the table by address: its entries outlive the menu.
            void* size = nullptr;
            // The entries looped over are temporaries that die with the loop, so the address has
            // to come from the static table: "12px" carries the address of menuSizes[6]. Font
            // entries match nothing here and keep a null value.
            for (const float& s : menuSizes)
                if (e.command == kFontSizeCommand && s == e.size) size = const_cast<float*>(&s);
            // Every entry is checkable, but only the current font or size is also checked.
            const std::uint32_t tick =
                AM_Menu::Action::kCheckable | (e.ticked ? static_cast<std::uint32_t>(AM_Menu::Action::kChecked) : 0u);
            // Font names are the files' and are shown as they are.
            vm.addPopupItem(sub, static_cast<std::int32_t>(e.command), e.label.c_str(), size,
                           AM_MenuEntry::kOwnedText | AM_MenuEntry::kAllSelected | tick, e.font);
        }
    }
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_FontControl::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                        const AM_MenuEntry& entry)
{
    const auto command = static_cast<std::uint32_t>(entry.id);
    // Entry number 0, other menus and other commands are left to the base. The mask lets both font
    // and size commands through.
    if (entryNumber == 0 || kind != kContextMenuId || (command & 0xFFFFu) != kFontCommand)
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    MenuEntry chosen;
    chosen.command = command;
    chosen.font = static_cast<AM_Font*>(entry.payload);
    if (command == kFontSizeCommand)
    {
        // A size entry without a value is treated as handled and changes nothing; going on would
        // apply the MenuEntry default of 0.
        if (!entry.value) return true;
        chosen.size = *static_cast<const float*>(entry.value);
    }
    // The cast and the MenuEntry pointer select the two-argument overload, which is virtual, so a
    // subclass can intercept the choice.
    return executeMenuCommand(static_cast<std::uint32_t>(kind), &chosen);
}

void AM_FontControl::copyAttributesTo(AM_FontControl& copy) const
{
    // These four are written straight to the fields, bypassing the copy's virtual setters; only
    // the font goes through one. A subclass that reacts in setFontSize, for instance, is not told
    // here.
    copy.fontAlignment = fontAlignment;
    copy.fontVAlignment = fontVAlignment;
    copy.fontSize = fontSize;
    copy.fontVOffset = fontVOffset;
    copy.setFont(font);
}
