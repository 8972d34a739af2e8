/*
 * Fills the editor's appearance menu from the view manager's state and carries out what its
 * entries do. The ticks are set while build runs, so they show the state of that moment and do not
 * follow later changes. The entries' actions run after build has returned: they hold the view
 * manager's address, so it must outlive the menu, and a copy of the hooks, so the caller's Hooks
 * object need not.
 */
#include "AM_View/AM_AppearanceMenu.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "AM_View/AM_GuiScale.h"
#include "AM_View/AM_Menu.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_ViewMan.h"

namespace
{
constexpr const char* kSection = "AllViews";
constexpr const char* kAntialiasing = "Text Antialiasing";
constexpr const char* kGammaTitles[] = {"brighter", "bright", "neutral", "dark", "darker"};
} // namespace

namespace AM_AppearanceMenu
{
float scaleOfStep(std::int32_t step)
{
    // Steps count from 1, the table from 0; a step outside the range gives the neutral scale 1.0.
    return step >= 1 && step <= AM_GuiScale::kSteps ? AM_GuiScale::scaleSteps[step - 1] : 1.0f;
}

std::int32_t currentStep(AM_ViewMan& vm)
{
    // The scales are floats, hence the tolerance. A scale between two steps answers 0, which ticks
    // no entry because the menu's steps start at 1.
    for (std::int32_t k = 1; k <= AM_GuiScale::kSteps; ++k)
        if (std::fabs(scaleOfStep(k) - vm.getUserScale()) < 0.001f) return k;
    return 0;
}

std::int32_t currentSkin(AM_ViewMan& vm)
{
    const AM_ViewMan::Theme* current = vm.findThemeByPath();
    const std::vector<AM_ViewMan::Theme>& themes = vm.getThemes();
    // The match is by address, so it holds only while findThemeByPath answers a pointer into this
    // same list; a null answer gives -1.
    for (std::size_t k = 0; k < themes.size(); ++k)
        if (&themes[k] == current) return static_cast<std::int32_t>(k);
    return -1;
}

bool isTextAntialiasingOn(AM_ViewMan& vm)
{
    const std::optional<std::string> value = vm.getPreference(kSection, kAntialiasing, 0);
    // An unset preference counts as on, so the first toggle stores "NO". A stored value other than
    // "YES" counts as off.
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

void build(AM_Menu::Menu& menu, AM_ViewMan& vm, const Hooks& hooks)
{
    AM_ViewMan* viewMan = &vm;
    if (hooks.withSkins)
    {
        const std::vector<AM_ViewMan::Theme>& themes = vm.getThemes();
        const std::int32_t current = currentSkin(vm);
        for (std::size_t k = 0; k < themes.size(); ++k)
        {
            // The action keeps the list position, not the theme, and so relies on the list keeping
            // its order until the entry is chosen.
            const auto theme = static_cast<std::int32_t>(k);
            AM_Menu::Action* a = menu.addAction(themes[k].name, true,
                                                [viewMan, theme, hooks]
                                                {
                                                    if (hooks.skinChosen) hooks.skinChosen(theme);
                                                    chooseSkin(*viewMan, theme);
                                                });
            a->setChecked(theme == current);
        }
        if (!themes.empty())
        {
            menu.addSeparator();
            menu.addAction("make default", [viewMan] { viewMan->makeCurrentSkinDefault(); });
            menu.addSeparator();
        }
    }
    char title[64];
    std::snprintf(title, sizeof title, "Display scale: %d%%",
                  static_cast<int>(std::lround(vm.getDpiScale() * 100.0f)));
    menu.addAction(title, true, nullptr)->setEnabled(false);
    menu.addSeparator();
    // Without a skin root the scale labels are requested for a size of 0 by 0.
    const AM_ViewControl* root = vm.getSkinRoot();
    const std::int32_t width = root ? static_cast<std::int32_t>(root->getBounds().width) : 0;
    const std::int32_t height = root ? static_cast<std::int32_t>(root->getBounds().height) : 0;
    const std::int32_t step = currentStep(vm);
    // Labels are indexed from 0, so step k takes label k - 1, while its action hands on k itself.
    for (std::int32_t k = 1; k <= AM_GuiScale::kSteps; ++k)
    {
        AM_Menu::Action* a =
            menu.addAction(vm.getScaleLabel(k - 1, width, height), true,
                           [viewMan, k, hooks]
                           {
                               if (hooks.scaleChosen) hooks.scaleChosen(k);
                               // keepScale is asked when the entry is chosen, after scaleChosen
                               // has run; without that hook the scale is set with keep false.
                               chooseScale(*viewMan, k, hooks.keepScale && hooks.keepScale());
                           });
        a->setChecked(k == step);
    }
    menu.addSeparator();
    menu.addAction(kAntialiasing, [viewMan] { toggleTextAntialiasing(*viewMan); })
        ->setChecked(isTextAntialiasingOn(vm));
    AM_Menu::Menu* gamma = menu.newSubMenu("Gamma");
    const std::int32_t chosen = vm.getGraphicsGamma();
    // The position in kGammaTitles is the gamma value itself, so reordering the titles changes
    // what they set: "neutral" is 2.
    for (std::int32_t g = 0; g < 5; ++g)
        gamma->addAction(kGammaTitles[g], [viewMan, g] { viewMan->setGraphicsGamma(g); })
            ->setChecked(g == chosen);
}
} // namespace AM_AppearanceMenu
