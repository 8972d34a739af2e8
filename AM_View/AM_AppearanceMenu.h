#pragma once

#include <cstdint>
#include <functional>

class AM_ViewMan;
namespace AM_Menu
{
class Menu;
}

// The editor's appearance menu: the skins the view manager knows (the current one ticked)
// with "make default", the display scale, the sixteen GUI scale steps (the current one
// ticked), "Text Antialiasing" and the "Gamma" choices. The appearance switch opens it,
// and a pane's right-click menu shows the same entries; each caller says what a choice
// does beyond the view manager's own change (the switch stores the skin and the scale in
// the plug-in state). GUI thread only.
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
    // The pane's menu leaves the skins out.
    bool withSkins = true;
};

// Step 1 is 0.5, step 16 is 2.0.
float scaleOfStep(std::int32_t step);
// The step whose scale equals the current GUI scale, 0 for none.
std::int32_t currentStep(AM_ViewMan& viewMan);
// The skin of the list that the editor shows, -1 for none.
std::int32_t currentSkin(AM_ViewMan& viewMan);

void build(AM_Menu::Menu& menu, AM_ViewMan& viewMan, const Hooks& hooks);

// What the entries do, for callers that run them from their own commands.
void chooseScale(AM_ViewMan& viewMan, std::int32_t step, bool keep);
void chooseSkin(AM_ViewMan& viewMan, std::int32_t theme);
// "AllViews"/"Text Antialiasing": "NO" when it was "YES", else "YES"; the editor redraws.
void toggleTextAntialiasing(AM_ViewMan& viewMan);
bool isTextAntialiasingOn(AM_ViewMan& viewMan);
} // namespace AM_AppearanceMenu
