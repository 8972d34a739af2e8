/*
 * Holds a popup menu as a tree of owned items, builds it into the view manager's popup table and
 * routes the chosen id back to the matching action. Building hands out the ids, so dispatch and
 * find give meaningful answers only after build has run over the tree. One counter passes by
 * reference through all submenus and alternatives, which keeps their numbers distinct. Two lookups
 * for modulation menus stand at the end.
 */
#include "AM_View/objects/AM_Menu.h"

#include <algorithm>

#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace AM_Menu
{
namespace
{
// The view manager's table is built with this command code, so every action id ends in
// it and no action id is 0 (the id of "nothing chosen").
constexpr std::int32_t kIdShift = 16;

// Folds ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 characters,
// stay as they are.
unsigned char lower(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// Compares bytes as unsigned, so non-ASCII text sorts after ASCII. When one text begins with the
// other, the shorter comes first: "Pan" before "Panel".
bool lessNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        const unsigned char ca = lower(a[i]);
        const unsigned char cb = lower(b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}
} // namespace

std::string translate(AM_ViewMan* viewMan, std::string text, bool noTranslate)
{
    // Without a view manager there is no locale to ask, so the text is used as given.
    if (!viewMan || noTranslate) return text;
    return AM_Locale::getString(viewMan->getRuntime().locale.get(), text);
}

Item::Item(AM_ViewMan* viewMan, std::string t, bool noTranslate, AM_Graphic* i)
    : text(translate(viewMan, std::move(t), noTranslate)), icon(i)
{
}

void Separator::build(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t, std::int32_t&)
{
    viewMan.addPopupItem(parent, 0, "-", nullptr, Action::kSeparator, nullptr);
}

Action::Action(AM_ViewMan* viewMan, std::string t, bool noTranslate, AM_Graphic* i, Callback c)
    : Item(viewMan, std::move(t), noTranslate, i), callback(std::move(c))
{
}

// The alternative keeps its address, as only its owning pointer moves; pointers to the moved
// action itself do not follow it to the new object.
Action::Action(Action&& other) noexcept
    : alternative(std::move(other.alternative)), callback(std::move(other.callback)), flags(other.flags),
      id(other.id)
{
    text = std::move(other.text);
    icon = other.icon;
}

bool Action::dispatch(std::int32_t chosen)
{
    if (chosen == id)
    {
        // The check mark flips before the callback runs, so the callback already sees the new
        // state.
        if (flags & kCheckable) flags ^= kChecked;
        if (callback) callback();
        return true;
    }
    return alternative ? alternative->dispatch(chosen) : false;
}

Action* Action::find(std::int32_t chosen)
{
    if (chosen == id) return this;
    return alternative ? alternative->find(chosen) : nullptr;
}

void Action::build(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t command, std::int32_t& counter)
{
    const std::int32_t n = counter++;
    // The running number fills the upper 16 bits and the command the lower ones: number 2 with
    // command 0x0111 gives 0x00020111. Numbers above 65535 would lose their upper bits and repeat
    // earlier ids.
    id = static_cast<std::int32_t>((static_cast<std::uint32_t>(n) << kIdShift) |
                                   (static_cast<std::uint32_t>(command) & 0xFFFFu));
    viewMan.addPopupItem(parent, id, text.c_str(), icon, flags, nullptr, icon);
    // The alternative follows its main action directly, under the same parent and with the next
    // number.
    if (alternative) alternative->build(viewMan, parent, command, counter);
}

void Action::setEnabled(bool enabled)
{
    if (enabled)
        flags &= ~kDisabled;
    else
        flags |= kDisabled;
}

void Action::setChecked(bool checked)
{
    // Even setChecked(false) makes the action checkable, so from then on each choice of it toggles
    // the mark.
    flags |= kCheckable;
    if (checked)
        flags |= kChecked;
    else
        flags &= ~kChecked;
}

void Action::setHasAlternative(bool has)
{
    if (has)
    {
        flags &= ~kIsAlternative;
        flags |= kHasAlternative;
    }
    else
        flags &= ~kHasAlternative;
}

// Takes ownership of next and destroys any earlier alternative, so pointers to that one end here.
// The returned pointer stays owned by this action.
Action* Action::setAlternative(std::unique_ptr<Action> next)
{
    flags &= ~kIsAlternative;
    flags |= kHasAlternative;
    alternative = std::move(next);
    if (!alternative) return nullptr;
    if (alternative->flags & kHasAlternative) alternative->setHasAlternative(false);
    alternative->flags |= kIsAlternative;
    return alternative.get();
}

Menu::Menu(AM_ViewMan* vm) : viewMan(vm) {}

Menu::Menu(AM_ViewMan* vm, std::string title, bool noTranslate) : Item(vm, std::move(title), noTranslate, nullptr), viewMan(vm)
{
}

Menu::Menu(Menu&& other) noexcept
    : items(std::move(other.items)), viewMan(other.viewMan), closeCallback(std::move(other.closeCallback))
{
    text = other.text;
    icon = other.icon;
    // A moved-from std::function may still hold its target; resetting it makes sure only the new
    // menu reports a close.
    other.items.clear();
    other.closeCallback = nullptr;
}

Menu& Menu::operator=(Menu&& other) noexcept
{
    if (this == &other) return *this;
    items = std::move(other.items);
    other.items.clear();
    closeCallback = std::move(other.closeCallback);
    other.closeCallback = nullptr;
    viewMan = other.viewMan;
    text = other.text;
    icon = other.icon;
    return *this;
}

Menu::~Menu()
{
    // Dropped without being called: destroying a menu does not count as closing it. What the
    // callback captured is released while the items still exist.
    closeCallback = nullptr;
    items.clear();
}

Item* Menu::addItem(std::unique_ptr<Item> item)
{
    // Null items are refused because dispatch, find, build and sort use each item without a check.
    if (!item) return nullptr;
    items.push_back(std::move(item));
    return items.back().get();
}

void Menu::addSeparator()
{
    items.push_back(std::make_unique<Separator>());
}

Action* Menu::addAction(std::string t, bool noTranslate, AM_Graphic* i, Action::Callback c)
{
    return appendAction(Action(viewMan, std::move(t), noTranslate, i, std::move(c)));
}

Action* Menu::addAction(std::string t, bool noTranslate, Action::Callback c)
{
    return addAction(std::move(t), noTranslate, nullptr, std::move(c));
}

Action* Menu::addAction(std::string t, AM_Graphic* i, Action::Callback c)
{
    return addAction(std::move(t), false, i, std::move(c));
}

Action* Menu::addAction(std::string t, Action::Callback c)
{
    return addAction(std::move(t), false, nullptr, std::move(c));
}

Action* Menu::appendAction(Action&& action)
{
    // Each action gets its own heap object, so the returned pointer stays good when the vector
    // grows, until the menu drops the item.
    auto stored = std::make_unique<Action>(std::move(action));
    Action* result = stored.get();
    items.push_back(std::move(stored));
    return result;
}

Menu* Menu::newSubMenu(std::string title, bool noTranslate)
{
    Menu sub(viewMan, std::move(title), noTranslate);
    // The local menu is moved to the heap, and the pointer returned is to that stored menu, not to
    // the local one.
    return addSubMenu(std::move(sub));
}

Menu* Menu::addSubMenu(Menu&& menu)
{
    auto stored = std::make_unique<Menu>(std::move(menu));
    Menu* result = stored.get();
    items.push_back(std::move(stored));
    return result;
}

void Menu::appendItemsOf(Menu& other)
{
    // Appending to the list being walked would invalidate the loop's iterators.
    if (&other == this) return;
    for (auto& item : other.items)
        items.push_back(std::move(item));
    // The moves leave null pointers behind, which later loops over the other menu would follow.
    // Its close callback stays with it.
    other.items.clear();
}

// The search stops at the first item that handles the id, but the close callback runs either way
// and learns whether something was chosen. A submenu that is searched runs its own callback before
// its parent's.
bool Menu::dispatch(std::int32_t chosen)
{
    bool handled = false;
    for (auto& item : items)
        if (item->dispatch(chosen))
        {
            handled = true;
            break;
        }
    // The callback may close whatever the menu stood for; a copy keeps it alive meanwhile.
    if (closeCallback)
    {
        CloseCallback call = closeCallback;
        call(handled);
    }
    return handled;
}

// Searches in the same order as dispatch but runs no callback and changes no check mark.
Action* Menu::find(std::int32_t chosen)
{
    for (auto& item : items)
        if (Action* a = item->find(chosen)) return a;
    return nullptr;
}

void Menu::build(AM_ViewMan& vm, std::int32_t parent, std::int32_t command, std::int32_t& counter)
{
    // The items hang under the id the view manager returns here. The submenu itself uses no
    // number: an action, a submenu of two actions and another action get 0, 1 and 2, and 3 when
    // the counter starts at 0.
    const std::int32_t sub = vm.addSubMenu(parent, text.c_str(), icon, true, icon);
    for (auto& item : items)
        item->build(vm, sub, command, counter);
}

void Menu::sort(bool recursive)
{
    // Items with equal texts keep their order. Separators are sorted like the rest, so they do not
    // hold groups together.
    std::stable_sort(items.begin(), items.end(),
                     [](const std::unique_ptr<Item>& a, const std::unique_ptr<Item>& b) {
                         return lessNoCase(a->getText(), b->getText());
                     });
    if (recursive)
        for (auto& item : items)
            item->sort(true);
}

const AM_NamedValueList* findModulationMenu(std::string_view name, std::string_view product)
{
    return AM_NamedValueLists::find(product, name);
}

const AM_NamedValueEntry* findClosestSourceName(const AM_NamedValueList& definition, std::string_view typed)
{
    // Scores from 64 up never win: the typed text matched too far into the name.
    std::int32_t best = 64;
    const AM_NamedValueEntry* kept = nullptr;
    for (const AM_NamedValueEntry& entry : definition.entries)
    {
        const std::int32_t score = AM_STD::abbreviationMatch(entry.name, typed);
        // Zero counts as no match, and lower scores are better. The comparison is strict, so among
        // scores 5, 3 and 3 the second entry is kept. The result points into the definition's
        // entries and is null when none qualifies.
        if (score > 0 && score < best)
        {
            best = score;
            kept = &entry;
        }
    }
    return kept;
}
} // namespace AM_Menu
