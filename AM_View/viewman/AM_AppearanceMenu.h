#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AM_ViewMan;
namespace AM_Menu
{
class Menu;
}

// The editor's appearance menu: the skins the view manager knows (the current one ticked)
// with "make default", the display scale, the sixteen GUI scale steps (the current one
// ticked), "Text Antialiasing" and the "Gamma" choices. `entries` makes the one list both
// menus show: the appearance switch renders it as a menu model (`build`), a pane's
// right-click menu as popup items with commands. Each caller says what a choice does
// beyond the view manager's own change (the switch stores the skin and the scale in the
// plug-in state). GUI thread only.
namespace AM_AppearanceMenu
{
struct Hooks
{
    // Before the view manager takes the step (1 .. 16); `keep` is what the caller asks
    // to hand on with it (Shift held when the menu opened).
    std::function<void(std::int32_t step)> scaleChosen;
    std::function<bool()> keepScale;
    // Before the view manager switches to the skin at that list position: the switch
    // replaces the whole control tree, the caller's control included.
    std::function<void(std::int32_t theme)> skinChosen;
    // False leaves the skins (and "make default") out.
    bool withSkins = true;
};

// Step 1 is 0.5, step 16 is 2.0.
float scaleOfStep(std::int32_t step);
// The step whose scale equals the current GUI scale, 0 for none.
std::int32_t currentStep(AM_ViewMan& viewMan);
// The skin of the list that the editor shows, -1 for none.
std::int32_t currentSkin(AM_ViewMan& viewMan);

// One entry of the appearance menu, whatever renders it: the switch's menu model and the
// pane's popup items are both drawn from this list, so the two menus cannot drift apart.
struct Entry
{
    enum class Kind
    {
        Separator,
        Skin,             // index: position in the view manager's skin list
        MakeDefault,
        DisplayScale,     // the disabled "Display scale" line
        Scale,            // index: step 1 .. 16
        TextAntialiasing,
        GammaMenu,        // opens the "Gamma" submenu; the Gamma entries after it belong to it
        Gamma,            // index: gamma choice 0 .. 4
    };
    Kind kind = Kind::Separator;
    std::int32_t index = 0;
    std::string label;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
};

// What differs between the switch's menu and the pane's right-click menu.
struct Options
{
    // The pane lists the skins only when there is a choice (two or more).
    std::size_t minSkins = 1;
    bool withMakeDefault = true;
    // "Text Antialiasing" and "Gamma" (the MIDI-learn editor leaves them out of the pane's menu).
    bool withTextEntries = true;
    // The pane's labels and screen test use the editor's size in pixels (display scale applied).
    bool sizeInPixels = false;
    // Steps whose editor would not fit the screen are disabled; Shift held lifts that.
    bool disablePastScreen = false;
};

std::vector<Entry> entries(AM_ViewMan& viewMan, const Options& options);

void build(AM_Menu::Menu& menu, AM_ViewMan& viewMan, const Hooks& hooks);

// The list as entries of the view manager's popup table, with the old menus' command words
// (the entry's index in the high half): scale steps kind 5, skins kind 27 ("make default"
// is index 999), "Text Antialiasing" kind 35, the gamma choices kind 36.
constexpr std::int32_t kScaleCommand = 5;
constexpr std::int32_t kSkinCommand = 27;
constexpr std::int32_t kMakeDefaultIndex = 999;
constexpr std::int32_t kAntialiasingCommand = 35;
constexpr std::int32_t kGammaCommand = 36;
void addPopupEntries(AM_ViewMan& viewMan, std::int32_t subMenu, const Options& options);

// What the entries do, for callers that run them from their own commands.
void chooseScale(AM_ViewMan& viewMan, std::int32_t step, bool keep);
void chooseSkin(AM_ViewMan& viewMan, std::int32_t theme);
// "AllViews"/"Text Antialiasing": "NO" when it was "YES", else "YES"; the editor redraws.
void toggleTextAntialiasing(AM_ViewMan& viewMan);
bool isTextAntialiasingOn(AM_ViewMan& viewMan);
} // namespace AM_AppearanceMenu
