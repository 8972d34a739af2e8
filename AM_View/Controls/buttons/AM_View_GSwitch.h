#pragma once

#include <cstdint>
#include <memory>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

namespace AM_Menu
{
class Menu;
}

// The appearance switch (skin type "GSwitch"): a small button whose press opens the
// appearance menu. Its ports are bound at construction to the core module's skin-file
// ("GFile") and scale ("GScale") parameters, so the choices are kept with the plug-in
// state: a scale step goes out as its distance from 100 % in tenths (150 % is 5). Without
// the core module the ports stay unconnected and only the view manager changes. GUI
// thread only.
//
// The skin's name goes to the state before the skin is switched: the switch replaces the
// control tree, this switch with it.
class AM_View_GSwitch : public AM_ControlClass<AM_View_GSwitch, AM_ViewControl>
{
public:
    static constexpr std::int32_t kFilePort = 0;
    static constexpr std::int32_t kScalePort = 1;

    AM_View_GSwitch(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "GSwitch", .width = 16.0f, .height = 16.0f, .labelPlacement = kLabel_BelowLeft};

    // The press's menu as a menu model, with the same entries and effects; keepScale is
    // what Shift held at the press gives: the scale the user asked for even when it does
    // not fit the screen.
    void buildMenu(AM_Menu::Menu& menu, bool keepScale);
    // The press shows the appearance menu in the view manager's popup table (owner value
    // 0) with the old command words, which executeMenuCommand carries out; the edit menu's
    // scale-step and container commands are not the switch's to take.
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;

private:
    void scaleChosen(std::int32_t step);
    void skinChosen(std::int32_t theme);

    bool scaleKeepFlag = false;
    // The menu's choices arrive in a later event, when the switch may be gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
