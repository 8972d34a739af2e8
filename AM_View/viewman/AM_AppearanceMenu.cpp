/*
 * Reads the skins, scale, antialiasing and gamma from the view manager into one ordered list of
 * entries and renders that list either as menu actions with callbacks or as popup items with
 * command codes. The list is a snapshot: ticks and disabled states are worked out while it is
 * made, so a menu shows the state of the moment it was built. Both renderers walk it front to back
 * and rely on its order, because the gamma title has to open its submenu before the choices
 * arrive. No state is kept here; choices are applied straight to the view manager.
 */
#include "AM_View/viewman/AM_AppearanceMenu.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "AM_View/viewman/AM_GuiScale.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"

namespace
{
constexpr const char* kSection = "AllViews";
// Serves both as the preference's key and as the menu label, so rewording the label would also
// lose the stored setting.
constexpr const char* kAntialiasing = "Text Antialiasing";
// The position in this array is the gamma value handed to the view manager, so the order matters;
// the loop that lists the choices counts to 5 on its own.
constexpr const char* kGammaTitles[] = {"brighter", "bright", "neutral", "dark", "darker"};
} // namespace

namespace AM_AppearanceMenu
{
float scaleOfStep(std::int32_t step)
{
    // Steps count from 1 and the table from 0. A step outside the table, such as the 0 that
    // currentStep gives for no match, yields the neutral scale 1.0.
    return step >= 1 && step <= AM_GuiScale::kSteps ? AM_GuiScale::scaleSteps[step - 1] : 1.0f;
}

std::int32_t currentStep(AM_ViewMan& vm)
{
    // Scales are floats, so a step matches within 0.001 instead of exactly. A scale between two
    // steps matches none, and the menu then ticks no step.
    for (std::int32_t k = 1; k <= AM_GuiScale::kSteps; ++k)
        if (std::fabs(scaleOfStep(k) - vm.getUserScale()) < 0.001f) return k;
    return 0;
}

std::int32_t currentSkin(AM_ViewMan& vm)
{
    const AM_ViewMan::Theme* current = vm.findThemeByPath();
    const std::vector<AM_ViewMan::Theme>& themes = vm.getThemes();
    // Skins are compared by address, not by name, so two skins with the same name stay distinct. A
    // null current skin equals no element and ends in -1.
    for (std::size_t k = 0; k < themes.size(); ++k)
        if (&themes[k] == current) return static_cast<std::int32_t>(k);
    return -1;
}

bool isTextAntialiasingOn(AM_ViewMan& vm)
{
    const std::optional<std::string> value = vm.getPreference(kSection, kAntialiasing, 0);
    // A preference that was never stored counts as on; a stored value counts as on only when it is
    // exactly YES. The first toggle of an unset preference therefore stores NO.
    return !value || *value == "YES";
}

void toggleTextAntialiasing(AM_ViewMan& vm)
{
    vm.setPreference(kSection, kAntialiasing, isTextAntialiasingOn(vm) ? "NO" : "YES", 0, 0, true);
    vm.invalidateAll();
}

void chooseScale(AM_ViewMan& vm, std::int32_t step, bool keep)
{
    vm.setUserScale(scaleOfStep(step), keep);
}

void chooseSkin(AM_ViewMan& vm, std::int32_t theme)
{
    vm.switchTheme(theme);
}

std::vector<Entry> entries(AM_ViewMan& vm, const Options& options)
{
    std::vector<Entry> list;
    // The returned reference points into the growing vector, so it may be used only until the next
    // add.
    const auto add = [&list](Entry::Kind kind, std::int32_t index, std::string label) -> Entry&
    {
        Entry& e = list.emplace_back();
        e.kind = kind;
        e.index = index;
        e.label = std::move(label);
        return e;
    };
    const auto separator = [&add] { add(Entry::Kind::Separator, 0, "-"); };
    const std::vector<AM_ViewMan::Theme>& themes = vm.getThemes();
    // The empty test keeps a minSkins of 0 from leaving a lone separator at the top.
    if (!themes.empty() && themes.size() >= options.minSkins)
    {
        const std::int32_t current = currentSkin(vm);
        for (std::size_t k = 0; k < themes.size(); ++k)
        {
            const auto theme = static_cast<std::int32_t>(k);
            Entry& e = add(Entry::Kind::Skin, theme, themes[k].name);
            e.checkable = true;
            e.checked = theme == current;
        }
        separator();
        if (options.withMakeDefault)
        {
            add(Entry::Kind::MakeDefault, 0, "make default");
            separator();
        }
    }
    const float dpi = vm.getDpiScale();
    char title[64];
    std::snprintf(title, sizeof title, "Display scale: %d%%", static_cast<int>(std::lround(dpi * 100.0f)));
    add(Entry::Kind::DisplayScale, 0, title).enabled = false;
    separator();
    const AM_ViewControl* root = vm.getSkinRoot();
    const float rootW = root ? root->getBounds().width : 0.0f;
    const float rootH = root ? root->getBounds().height : 0.0f;
    // With a display scale of 1.5, a root 800 wide is labelled and tested as 1200 when sizes are
    // in pixels, else as 800.
    const float pixels = options.sizeInPixels ? dpi : 1.0f;
    // The label scales the size by its step itself.
    const auto width = static_cast<std::int32_t>(std::lround(rootW * pixels));
    const auto height = static_cast<std::int32_t>(std::lround(rootH * pixels));
    float screenW = 0.0f, screenH = 0.0f;
    // When the screen size is not wanted or cannot be had, every step stays enabled.
    const bool screenKnown = options.disablePastScreen && vm.getSafeViewSize(screenW, screenH);
    const std::int32_t step = currentStep(vm);
    for (std::int32_t k = 1; k <= AM_GuiScale::kSteps; ++k)
    {
        const float factor = scaleOfStep(k);
        Entry& e = add(Entry::Kind::Scale, k, vm.getScaleLabel(k - 1, width, height));
        e.checkable = true;
        e.checked = k == step;
        // Both sides must be strictly smaller than the screen: a root 1000 wide at step factor 2.0
        // and 1.5 pixels per unit needs 3000, so a 2560 wide screen disables that step.
        e.enabled = !screenKnown || (factor * rootW * pixels < screenW && factor * rootH * pixels < screenH);
    }
    if (options.withTextEntries)
    {
        separator();
        Entry& aa = add(Entry::Kind::TextAntialiasing, 0, kAntialiasing);
        aa.checkable = true;
        aa.checked = isTextAntialiasingOn(vm);
        add(Entry::Kind::GammaMenu, 0, "Gamma");
        const std::int32_t chosen = vm.getGraphicsGamma();
        for (std::int32_t g = 0; g < 5; ++g)
        {
            Entry& e = add(Entry::Kind::Gamma, g, kGammaTitles[g]);
            e.checkable = true;
            e.checked = g == chosen;
        }
    }
    return list;
}

void build(AM_Menu::Menu& menu, AM_ViewMan& vm, const Hooks& hooks)
{
    AM_ViewMan* viewMan = &vm;
    Options options;
    // The largest possible minimum, which no skin list reaches, drops the skins together with
    // their make default entry.
    if (!hooks.withSkins) options.minSkins = static_cast<std::size_t>(-1);
    AM_Menu::Menu* gamma = nullptr;
    for (const Entry& e : entries(vm, options))
    {
        // Stays null for separators and the gamma title, which is why those cases continue past
        // the lines that use it.
        AM_Menu::Action* a = nullptr;
        switch (e.kind)
        {
        case Entry::Kind::Separator: menu.addSeparator(); continue;
        case Entry::Kind::GammaMenu: gamma = menu.newSubMenu(e.label.c_str()); continue;
        case Entry::Kind::Skin:
            // The action holds its own copy of the hooks, so the caller's object may go once the
            // menu is built; the view manager is held by pointer and must outlive the action.
            a = menu.addAction(e.label, true,
                               [viewMan, theme = e.index, hooks]
                               {
                                   if (hooks.skinChosen) hooks.skinChosen(theme);
                                   chooseSkin(*viewMan, theme);
                               });
            break;
        case Entry::Kind::MakeDefault:
            a = menu.addAction(e.label, [viewMan] { viewMan->makeCurrentSkinDefault(); });
            break;
        case Entry::Kind::DisplayScale: a = menu.addAction(e.label, true, nullptr); break;
        case Entry::Kind::Scale:
            a = menu.addAction(e.label, true,
                               [viewMan, k = e.index, hooks]
                               {
                                   if (hooks.scaleChosen) hooks.scaleChosen(k);
                                   // keepScale is asked when the entry is chosen, not when the
                                   // menu is built; without that hook the answer is false.
                                   chooseScale(*viewMan, k, hooks.keepScale && hooks.keepScale());
                               });
            break;
        case Entry::Kind::TextAntialiasing:
            a = menu.addAction(e.label, [viewMan] { toggleTextAntialiasing(*viewMan); });
            break;
        case Entry::Kind::Gamma:
            if (!gamma) continue;
            a = gamma->addAction(e.label, [viewMan, g = e.index] { viewMan->setGraphicsGamma(g); });
            break;
        }
        if (e.checkable) a->setChecked(e.checked);
        if (!e.enabled) a->setEnabled(false);
    }
}

void addPopupEntries(AM_ViewMan& vm, std::int32_t subMenu, const Options& options)
{
    std::int32_t gamma = subMenu;
    using Kind = Entry::Kind;
    for (const AM_AppearanceMenu::Entry& e : entries(vm, options))
    {
        // Labels live in a temporary list that is gone after the loop, so entries start out with
        // owned text.
        std::uint32_t flags = AM_MenuEntry::kOwnedText |
                              (e.checkable ? AM_PopupEntries::checkFlags(e.checked) : 0u) |
                              (e.enabled ? 0u : AM_MenuEntry::kDisabled);
        const char* text = e.label.c_str();
        std::int32_t code = 0;
        std::int32_t menu = subMenu;
        switch (e.kind)
        {
        case Kind::Separator:
            AM_PopupEntries::addSeparator(vm, subMenu);
            continue;
        case Kind::GammaMenu:
            gamma = vm.addSubMenu(subMenu, text, nullptr, true);
            continue;
        case Kind::Skin:
            // Skin names may be longer than an owned label: the view manager's list outlives the menu.
            if (const AM_ViewMan::Theme* theme = vm.getTheme(e.index)) text = theme->name.c_str();
            flags &= ~AM_MenuEntry::kOwnedText;
            code = AM_PopupEntries::command(kSkinCommand, e.index);
            break;
        case Kind::MakeDefault:
            // Shares the skins' command; only the index tells it from a list position.
            code = AM_PopupEntries::command(kSkinCommand, kMakeDefaultIndex);
            break;
        case Kind::DisplayScale:
            break;
        case Kind::Scale:
            code = AM_PopupEntries::command(kScaleCommand, e.index);
            break;
        case Kind::TextAntialiasing:
            code = AM_PopupEntries::command(kAntialiasingCommand, 0);
            break;
        case Kind::Gamma:
            code = AM_PopupEntries::command(kGammaCommand, e.index);
            menu = gamma;
            break;
        }
        vm.addPopupItem(menu, code, text, nullptr, flags, nullptr);
    }
}
} // namespace AM_AppearanceMenu
