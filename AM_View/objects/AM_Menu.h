#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AM_View/control/AM_Modifiers.h"

class AM_Graphic;
class AM_ViewMan;
struct AM_NamedValueEntry;
struct AM_NamedValueList;

// One entry of the view manager's flat popup table. Entry 0 is the main menu; the low 16
// bits of the flags hold the number of the sub-menu an entry belongs to.
struct AM_MenuEntry
{
    static constexpr std::uint32_t kSubMenuMask = 0xFFFF;
    static constexpr std::uint32_t kSubMenu = 0x10000;
    static constexpr std::uint32_t kSeparator = 0x80000;
    static constexpr std::uint32_t kOwnedText = 0x100000;
    static constexpr std::uint32_t kAllSelected = 0x200000;
    static constexpr std::uint32_t kDisabled = 0x400000;
    static constexpr std::uint32_t kIsAlternative = 0x800000;
    static constexpr std::uint32_t kHasAlternative = 0x1000000;
    // The modifier bit that shows alternatives.
    static constexpr std::uint32_t kControlKey = AM_Modifier::Control;
    // Copied texts are kept in buffers of this size.
    static constexpr std::size_t kOwnedTextSize = 64;

    const char* text = nullptr;
    std::uint32_t flags = 0;
    std::int32_t id = 0; // the command word, or a sub-menu entry's sub-menu number
    void* payload = nullptr;
    void* value = nullptr;
    // The graphic the entry shows as its icon. Apart from the value, which many controls
    // use for their own data (an option's name, a number, a tree node): only what was
    // added as an icon is ever drawn as one.
    AM_Graphic* icon = nullptr;
    std::unique_ptr<char[]> ownedText;

    std::int32_t parentMenu() const { return static_cast<std::int32_t>(flags & kSubMenuMask); }
    // An action titled "-" shows as a separator line too.
    bool isSeparator() const;
    // Alternatives show only when the menu was opened with Control held, the actions
    // they stand for only when it was not.
    bool isShownWith(std::uint32_t modifiers) const;
};

// The menu model: every context menu of the editor is built as a small tree of these
// objects, handed to the view manager (`showMenu`, `showMenuAt`), which moves it into a
// copy of its own, lays its entries into the flat popup table with `build`, shows the
// popup and hands the chosen entry's id back through `dispatch`, which runs the chosen
// action's callback. All of that happens inside the caller's showMenu call, so callbacks
// must not rely on the caller's menu object: it is left empty by the move.
//
// Texts are translated through the view manager's locale at construction unless the
// caller says they are names of objects (parameters, panes, graphics). GUI thread only.
namespace AM_Menu
{
class Action;

class Item
{
public:
    Item(AM_ViewMan* viewMan, std::string text, bool noTranslate, AM_Graphic* icon);
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // True when this item (or one below it) carries the id and handled it.
    virtual bool dispatch(std::int32_t id) = 0;
    virtual Action* find(std::int32_t id) = 0;
    // Adds this item's entries to the view manager's popup table under sub-menu `parent`;
    // every action takes the next number of `counter` for its id.
    virtual void build(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t command, std::int32_t& counter) = 0;
    virtual void sort(bool recursive) { (void)recursive; }
    // Message 37 reaches every top-level item just before the menu shows, so an item can
    // bring its text or check mark up to date.
    virtual void receiveMessage(std::uint32_t message) { (void)message; }

    const std::string& getText() const { return text; }
    void setText(std::string t) { text = std::move(t); }
    AM_Graphic* getIcon() const { return icon; }
    void setIcon(AM_Graphic* i) { icon = i; }

protected:
    Item() = default;
    std::string text;
    AM_Graphic* icon = nullptr;
};

class Separator : public Item
{
public:
    Separator() = default;
    bool dispatch(std::int32_t) override { return false; }
    Action* find(std::int32_t) override { return nullptr; }
    void build(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t command, std::int32_t& counter) override;
};

class Action : public Item
{
public:
    static constexpr std::uint32_t kCheckable = 0x20000;
    static constexpr std::uint32_t kChecked = 0x40000;
    static constexpr std::uint32_t kSeparator = 0x80000;
    static constexpr std::uint32_t kAllSelected = 0x200000;
    static constexpr std::uint32_t kDisabled = 0x400000;
    static constexpr std::uint32_t kIsAlternative = 0x800000;
    static constexpr std::uint32_t kHasAlternative = 0x1000000;

    using Callback = std::function<void()>;

    Action(AM_ViewMan* viewMan, std::string text, bool noTranslate, AM_Graphic* icon, Callback callback);
    // Takes over another action's text, icon, alternative, callback, flags and id.
    Action(Action&& other) noexcept;

    bool dispatch(std::int32_t id) override;
    Action* find(std::int32_t id) override;
    void build(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t command, std::int32_t& counter) override;

    void setEnabled(bool enabled);
    // Unchecking keeps the action checkable.
    void setChecked(bool checked);
    void setHasAlternative(bool has);
    // Takes ownership; the alternative shows in place of this action when the menu is
    // opened with Control held. Answers the attached alternative.
    Action* setAlternative(std::unique_ptr<Action> alternative);
    Action* getAlternative() const { return alternative.get(); }

    std::uint32_t getFlags() const { return flags; }
    void setFlags(std::uint32_t f) { flags = f; }
    std::int32_t getId() const { return id; }
    bool isChecked() const { return (flags & kChecked) != 0; }
    void setCallback(Callback c) { callback = std::move(c); }

private:
    std::unique_ptr<Action> alternative;
    Callback callback;
    std::uint32_t flags = 0;
    std::int32_t id = 0;
};

class Menu : public Item
{
public:
    using CloseCallback = std::function<void(bool handled)>;

    Menu() = default;
    explicit Menu(AM_ViewMan* viewMan);
    Menu(AM_ViewMan* viewMan, std::string title, bool noTranslate = false);
    // Takes over the title, icon, view manager, items and close callback; the other menu
    // is left without items.
    Menu(Menu&& other) noexcept;
    Menu& operator=(Menu&& other) noexcept;
    ~Menu() override;

    Item* addItem(std::unique_ptr<Item> item);
    void addSeparator();
    // The action stays owned by the menu; callers adjust its flags through the pointer.
    Action* addAction(std::string text, bool noTranslate, AM_Graphic* icon, Action::Callback callback);
    Action* addAction(std::string text, bool noTranslate, Action::Callback callback);
    Action* addAction(std::string text, AM_Graphic* icon, Action::Callback callback);
    Action* addAction(std::string text, Action::Callback callback);
    Action* appendAction(Action&& action);
    // A sub-menu with this menu's view manager and the (translated) title.
    Menu* newSubMenu(std::string title, bool noTranslate = false);
    // Moves the given menu's contents into a new sub-menu; the given menu is left empty.
    Menu* addSubMenu(Menu&& menu);
    // Moves every item of the other menu to the end of this one.
    void appendItemsOf(Menu& other);
    void setCloseCallback(CloseCallback c) { closeCallback = std::move(c); }

    bool dispatch(std::int32_t id) override;
    Action* find(std::int32_t id) override;
    void build(AM_ViewMan& viewMan, std::int32_t parent, std::int32_t command, std::int32_t& counter) override;
    // By text without regard to letter case; equal texts keep their order.
    void sort(bool recursive) override;

    const std::vector<std::unique_ptr<Item>>& getItems() const { return items; }
    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    AM_ViewMan* getViewMan() const { return viewMan; }

private:
    std::vector<std::unique_ptr<Item>> items;
    AM_ViewMan* viewMan = nullptr;
    CloseCallback closeCallback;
};

// The definitions of source menus are the process-wide named value lists, which products
// fill at library load.
using MenuDefinition = AM_NamedValueList;
using MenuDefinitionEntry = AM_NamedValueEntry;

// The text the item shows: translated through the view manager's locale unless told not to.
std::string translate(AM_ViewMan* viewMan, std::string text, bool noTranslate);

// The product's menu definition of that name (the modulation sources' "ModulationMenu"),
// else the one registered for every product; null when neither exists.
const AM_NamedValueList* findModulationMenu(std::string_view name, std::string_view product);
// The entry the typed text abbreviates best: the smallest abbreviation score above 0 and
// below 64, the earlier entry on a tie; null when no entry scores.
const AM_NamedValueEntry* findClosestSourceName(const AM_NamedValueList& definition, std::string_view text);
} // namespace AM_Menu
