// The module selector's context click over a real library and engine: the module's list
// spans the library's domains, the menu offers the presets of each, and the chosen one is
// installed and loaded into the engine.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/Controls/presets/AM_View_ModuleSelector.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "tests/AM_View/Controls/presets/PresetBrowserRig.h"

namespace
{
struct ChosenModules : AM_ModuleSelectorDelegate
{
    std::vector<std::int32_t> chosen;
    void moduleSelected(std::int32_t id) override { chosen.push_back(id); }
    void drawModule(AM_Context&, const AM_Rect&, std::int32_t) override {}
};

// The popup table as a user reads it: each preset entry with the sub-menus above it
// ("Local/Bass/Pad"), separators left out.
std::vector<std::string> menuPaths(const AM_ViewMan& vm)
{
    std::map<std::int32_t, std::string> titles{{0, ""}};
    std::vector<std::string> paths;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        if (e->isSeparator()) continue;
        const std::string& above = titles[e->parentMenu()];
        const std::string path = above.empty() ? e->text : above + "/" + e->text;
        if (e->flags & AM_MenuEntry::kSubMenu)
            titles[e->id] = path;
        else
            paths.push_back(path);
    }
    return paths;
}

std::int32_t entryOf(const AM_ViewMan& vm, const std::string& text)
{
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = vm.getMenuEntry(i); e->text && text == e->text) return i;
    return 0;
}

class ModuleSelectorPresets : public PresetBrowserRig
{
protected:
    ModuleSelectorPresets()
    {
        // The rig's module stands for a module whose preset list is the library's list.
        vi.setModuleLongName(0, "Presets");
        browserRigLibrary::EngineRig source;
        source.plugIn.set("ENV1", "Atk", 37.0f);
        std::vector<char> state;
        source.plugIn.getStateInfo(state, "Presets");
        write("User/Warm.kpz", std::string(state.data(), state.size()));
        scanFolder("User");
        rig.plugIn.set("ENV1", "Atk", 1.0f);
        selector = new AM_View_ModuleSelector(&vm, {0, 0, 200, 100});
        vm.getSkinRoot()->addChildControl(selector, 0xFFFFFFFFu, false);
        selector->setEditMode(false);
        selector->setDelegate(&modules);
        button = new AM_StateButton::Control(&vm, {4, 4, 56, 14});
        selector->addChildControl(button, 0xFFFFFFFFu, false);
        button->setNumStates(3);
        button->setCurrentState(1);
        button->setUserData("ModuleID", std::int32_t{0});
    }
    ChosenModules modules;
    AM_View_ModuleSelector* selector = nullptr;
    AM_StateButton::Control* button = nullptr;
};
} // namespace

// The list holds the domains "Local" and "User": each is a sub-menu of its presets, its
// folders as sub-menus within. Choosing a preset installs the module, then loads the
// preset into the engine; the list still shows the folder it showed.
TEST_F(ModuleSelectorPresets, AContextClickLoadsAPresetFromAnyDomain)
{
    list.showFolder(at(u"\\Local\\Bass"), false);
    const std::size_t shown = list.getItemList().size();
    ASSERT_GT(shown, 0u);
    selector->setSlideState(1);
    ASSERT_TRUE(selector->delegateMouseDown(button, {10, 10}, AM_Modifier::Secondary));
    const std::vector<std::string> paths = menuPaths(vm);
    for (const char* expected : {"Local/Bass/Pad", "Local/Bass/Sub", "Local/Lead/Saw", "User/Warm"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), expected), paths.end()) << expected;
    EXPECT_EQ(list.getShownFolderPath(), u"\\Local\\Bass");
    EXPECT_EQ(list.getItemList().size(), shown);

    const std::int32_t warm = entryOf(vm, "Warm");
    ASSERT_NE(warm, 0);
    vm.finishPopupMenu(warm);
    EXPECT_EQ(modules.chosen, std::vector<std::int32_t>{0});
    EXPECT_EQ(rig.plugIn.value("ENV1", "Atk"), 37.0f) << "the engine has the preset";
}

// Out of sight, or for a module placed already, a context click offers nothing.
TEST_F(ModuleSelectorPresets, AContextClickNeedsTheSelectorInAndAFreeModule)
{
    list.showFolder(at(u"\\Local\\Bass"), false);
    EXPECT_FALSE(selector->delegateMouseDown(button, {10, 10}, AM_Modifier::Secondary)) << "slid out";
    selector->setSlideState(1);
    button->setCurrentState(0);
    EXPECT_FALSE(selector->delegateMouseDown(button, {10, 10}, AM_Modifier::Secondary)) << "placed";
    EXPECT_EQ(vm.getMenuItemCount(), 0);
    EXPECT_TRUE(modules.chosen.empty());
}
