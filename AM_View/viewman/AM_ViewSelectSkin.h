#pragma once

#include <cstdint>

class AM_ViewMan;

namespace AM_ViewThemes
{
// Asks for the theme at that list position; the view manager's next GUI tick switches to
// it (switchTheme), so a menu or control that asked is not torn down under its own call.
// Until then pointer presses are refused and the controls about to go hear no preference.
void selectSkin(AM_ViewMan& viewMan, std::int32_t position);
} // namespace AM_ViewThemes
